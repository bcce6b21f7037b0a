/*
 * Checks Settings::read against variable lookups served from a map. Unset or empty names take
 * defaults, every accepted value is kept as given, and an unknown value gives an exact one-line
 * message. readFrom returns null for any name absent from the map, so each case controls exactly
 * which variables exist.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <variant>

#include "console/host/system/Settings.h"

namespace keldoran {
namespace {

// The returned c_str points into the map, which outlives the read call because the lambda captures
// it by reference.
std::variant<Settings, std::string> readFrom(const std::map<std::string, std::string>& given) {
  return Settings::read([&given](const char* name) -> const char* {
    const auto found = given.find(name);
    return found == given.end() ? nullptr : found->second.c_str();
  });
}

// The second map gives empty values, which must give the same defaults as the names being absent.
TEST(Settings, UnsetOrEmptySettingsTakeTheirDefaults) {
  for (const auto& given :
       {std::map<std::string, std::string>{},
        std::map<std::string, std::string>{{"KELDORAN_DISPLAY", ""}, {"KELDORAN_CLOCK", ""}}}) {
    const auto read = readFrom(given);
    // The streamed message is evaluated only when the assertion fails, so std::get of the error
    // string runs only when it is the held alternative.
    ASSERT_TRUE(std::holds_alternative<Settings>(read)) << std::get<std::string>(read);
    const Settings& settings = std::get<Settings>(read);
    EXPECT_EQ(settings.value("KELDORAN_DISPLAY"), "auto");
    EXPECT_EQ(settings.value("KELDORAN_CLOCK"), "ticks");
    EXPECT_EQ(settings.value("KELDORAN_DRIVE"), "");
    EXPECT_EQ(settings.value("KELDORAN_REPORT"), "");
  }
}

TEST(Settings, EveryAcceptedValueIsTakenAsGiven) {
  // KELDORAN_DRIVE is accepted only for an existing directory, which the temporary directory
  // provides.
  const std::string directory = std::filesystem::temp_directory_path().string();
  const std::map<std::string, std::string> cases[] = {
      {{"KELDORAN_DISPLAY", "auto"}, {"KELDORAN_CLOCK", "ticks"}},
      {{"KELDORAN_DISPLAY", "terminal"}, {"KELDORAN_CLOCK", "precise"}},
      {{"KELDORAN_DISPLAY", "window"}, {"KELDORAN_DRIVE", directory}},
      {{"KELDORAN_DISPLAY", "none"}, {"KELDORAN_REPORT", "any/path.json"}},
      {{"KELDORAN_HISTORY", "off"}},
      {{"KELDORAN_HISTORY", "any/history.db"}},
  };
  for (const auto& given : cases) {
    const auto read = readFrom(given);
    ASSERT_TRUE(std::holds_alternative<Settings>(read)) << std::get<std::string>(read);
    // Only the names given in a case are compared; the others are covered by the defaults test.
    for (const auto& [name, value] : given) EXPECT_EQ(std::get<Settings>(read).value(name), value);
  }
}

// Matching is exact and case-sensitive: "Window" and "tick" are rejected like misspellings.
TEST(Settings, AnUnknownValueIsOneLineNamingSettingValueAndTheAcceptedValues) {
  struct Case {
    std::string name;
    std::string value;
    std::string message;
  };
  const Case cases[] = {
      {"KELDORAN_CLOCK", "precice",
       "KELDORAN_CLOCK=precice: not an accepted value (accepted: ticks, precise)"},
      {"KELDORAN_DISPLAY", "windw",
       "KELDORAN_DISPLAY=windw: not an accepted value (accepted: auto, terminal, window, none)"},
      {"KELDORAN_DISPLAY", "Window",
       "KELDORAN_DISPLAY=Window: not an accepted value (accepted: auto, terminal, window, none)"},
      {"KELDORAN_CLOCK", "tick",
       "KELDORAN_CLOCK=tick: not an accepted value (accepted: ticks, precise)"},
      {"KELDORAN_DRIVE", "/no/such/drive",
       "KELDORAN_DRIVE=/no/such/drive: not an accepted value (accepted: the path of an existing "
       "directory)"},
      {"KELDORAN_HISTORY", "/tmp",
       "KELDORAN_HISTORY=/tmp: not an accepted value (accepted: the path of a SQLite file (not a "
       "directory), or off)"},
  };
  for (const Case& c : cases) {
    const auto read = readFrom({{c.name, c.value}});
    // Streams the rejected value so a wrongly accepted case is named.
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.value;
    EXPECT_EQ(std::get<std::string>(read), c.message);
  }
}

}  // namespace
}  // namespace keldoran
