/*
 * Tests how settings reach the program. readRunConfiguration is fed a map through a name lookup,
 * and the tests check the defaults it fills in, the typed values it accepts, the host variables it
 * passes on and the one-line refusal it gives for each bad value. Later tests read files from the
 * source tree and compare them with the program's own tables. The README must hold the settings
 * table, and each setting must be named in the document and the manual page. The manual's EXIT
 * STATUS section must name each exit code.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "base/ExitStatus.h"
#include "base/SettingNames.h"
#include "control/RunConfiguration.h"
#include "control/SettingsTable.h"

namespace keldoran {
namespace {

// Passed as the directory the program started in. An unset drive falls back to it without any
// check that it exists, so this made-up path is accepted as a default even though a set
// KELDORAN_DRIVE naming a missing directory is refused.
const std::filesystem::path kStart = "/where/it/started";

// Wraps the map as the lookup readRunConfiguration calls. A name the map lacks yields nullptr,
// which the reader treats as unset. The returned pointers point into the map's strings, so the map
// must outlive the call.
std::variant<RunConfiguration, std::string> readFrom(
    const std::map<std::string, std::string>& given) {
  return readRunConfiguration(
      [&given](const char* name) -> const char* {
        const auto found = given.find(name);
        return found == given.end() ? nullptr : found->second.c_str();
      },
      kStart);
}

// A refusal is recorded as a non-fatal failure carrying the reader's message. The caller then gets
// a default RunConfiguration so the test can go on checking fields.
RunConfiguration accepted(const std::map<std::string, std::string>& given) {
  const auto read = readFrom(given);
  if (const auto* refusal = std::get_if<std::string>(&read)) ADD_FAILURE() << *refusal;
  return std::holds_alternative<RunConfiguration>(read) ? std::get<RunConfiguration>(read)
                                                        : RunConfiguration{};
}

TEST(RunConfiguration, UnsetOrEmptySettingsTakeTheirDefaults) {
  // The empty map and the map of empty values must give the same defaults, so an empty value
  // counts as unset.
  for (const auto& given : {std::map<std::string, std::string>{},
                            std::map<std::string, std::string>{{"KELDORAN_DISPLAY", ""},
                                                               {"KELDORAN_CLOCK", ""},
                                                               {"KELDORAN_DRIVE", ""},
                                                               {"KELDORAN_RUNS", ""},
                                                               {"KELDORAN_MIN_SECONDS", ""}}}) {
    const RunConfiguration configuration = accepted(given);
    EXPECT_EQ(configuration.display, DisplaySetting::Auto);
    EXPECT_EQ(configuration.measurement.clock, ClockKind::Ticks);
    // One second is the default minimum time, and RUNS defaults to a fixed single run with
    // automaticRuns left empty.
    EXPECT_EQ(configuration.measurement.minimumSeconds, 1.0);
    EXPECT_EQ(configuration.runs, 1);
    EXPECT_EQ(configuration.drive, kStart);
    EXPECT_EQ(configuration.startDirectory, kStart);
    EXPECT_TRUE(configuration.screenshotPath.empty());
    EXPECT_TRUE(configuration.reportPath.empty());
    EXPECT_FALSE(configuration.automaticRuns);
  }
}

TEST(RunConfiguration, EveryAcceptedValueArrivesTyped) {
  // The system temporary directory exists on any host running the tests, so it passes the
  // existing-directory check on KELDORAN_DRIVE.
  const std::filesystem::path directory = std::filesystem::temp_directory_path();
  const RunConfiguration configuration = accepted({{"KELDORAN_DISPLAY", "window"},
                                                   {"KELDORAN_CLOCK", "precise"},
                                                   {"KELDORAN_DRIVE", directory.string()},
                                                   {"KELDORAN_SCREENSHOT", "/tmp/shot.png"},
                                                   {"KELDORAN_REPORT", "/dev/stdout"},
                                                   {"KELDORAN_RUNS", "7"},
                                                   {"KELDORAN_MIN_SECONDS", "0.5"}});
  EXPECT_EQ(configuration.display, DisplaySetting::Window);
  EXPECT_EQ(configuration.measurement.clock, ClockKind::Precise);
  EXPECT_EQ(configuration.measurement.minimumSeconds, 0.5);
  EXPECT_EQ(configuration.drive, directory);
  EXPECT_EQ(configuration.screenshotPath, "/tmp/shot.png");
  EXPECT_EQ(configuration.reportPath, "/dev/stdout");
  EXPECT_EQ(configuration.runs, 7);

  // The remaining display words are each given alone. Every other setting is then unset, so only
  // the display field is under test.
  for (const auto& [word, setting] :
       {std::pair{"auto", DisplaySetting::Auto}, std::pair{"terminal", DisplaySetting::Terminal},
        std::pair{"none", DisplaySetting::None}}) {
    EXPECT_EQ(accepted({{"KELDORAN_DISPLAY", word}}).display, setting) << word;
  }
  EXPECT_EQ(accepted({{"KELDORAN_CLOCK", "ticks"}}).measurement.clock, ClockKind::Ticks);
  // With RUNS=auto the third field follows KELDORAN_MAX_SECONDS. It is 300 when unset and 45 here,
  // and the first two fields keep their defaults.
  EXPECT_EQ(accepted({{"KELDORAN_RUNS", "auto"}}).automaticRuns, (AutomaticRuns{0.01, 5, 300.0}));
  EXPECT_EQ(accepted({{"KELDORAN_RUNS", "auto"}, {"KELDORAN_MAX_SECONDS", "45"}}).automaticRuns,
            (AutomaticRuns{0.01, 5, 45.0}));
  // A fixed count has no time limit, but a limit it cannot use is still checked.
  EXPECT_FALSE(accepted({{"KELDORAN_RUNS", "3"}, {"KELDORAN_MAX_SECONDS", "45"}}).automaticRuns);
  // The word off selects HistoryChoice::Off. Any other accepted value is kept as the history
  // file's path as written, relative or not.
  EXPECT_EQ(accepted({{"KELDORAN_HISTORY", "off"}}).history.choice, HistoryChoice::Off);
  EXPECT_EQ(accepted({{"KELDORAN_HISTORY", "any/history.db"}}).history.file, "any/history.db");
  // Unset, the history is the default file in the home the environment names.
  EXPECT_EQ(accepted({{"HOME", "/home/ann"}}).history.file,
            "/home/ann/.local/share/keldoran/history.db");
  // XDG_DATA_HOME wins over HOME, and keldoran/history.db is joined under it without the
  // .local/share part.
  EXPECT_EQ(accepted({{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/data"}}).history.file,
            "/data/keldoran/history.db");
  // When neither HOME nor XDG_DATA_HOME is set and KELDORAN_HISTORY is unset, there is no default
  // file and the choice is Nowhere.
  EXPECT_EQ(accepted({}).history.choice, HistoryChoice::Nowhere);
}

// The back-ends get what the environment says of the terminal and the window system from the one
// reading, never from the environment themselves.
TEST(RunConfiguration, TheHostsVariablesArriveWithTheSettings) {
  // Each host variable is copied through as given, with no check of its value.
  const HostVariables host = accepted({{"TERM", "xterm-kitty"},
                                       {"COLORTERM", "truecolor"},
                                       {"TMUX", "/tmp/tmux-0/default,1,0"},
                                       {"STY", "1234.pts-0"},
                                       {"DISPLAY", ":0"},
                                       {"WAYLAND_DISPLAY", "wayland-0"}})
                                 .host;
  EXPECT_EQ(host.term, "xterm-kitty");
  EXPECT_EQ(host.colourTerm, "truecolor");
  EXPECT_EQ(host.tmux, "/tmp/tmux-0/default,1,0");
  EXPECT_EQ(host.screenSession, "1234.pts-0");
  EXPECT_EQ(host.display, ":0");
  EXPECT_EQ(host.waylandDisplay, "wayland-0");
  // An unset host variable arrives as an empty string rather than as a refusal.
  EXPECT_EQ(accepted({}).host.term, "");
}

TEST(RunConfiguration, AnUnknownValueIsOneLineNamingSettingValueAndTheAcceptedValues) {
  struct Case {
    std::map<std::string, std::string> given;
    std::string message;
  };
  // The words are matched whole and case-sensitively, so Window and tick are refused. Each message
  // has the form NAME=value, then the fixed phrase, then the accepted values in parentheses.
  const Case cases[] = {
      {{{"KELDORAN_CLOCK", "precice"}},
       "KELDORAN_CLOCK=precice: not an accepted value (accepted: ticks, precise, processor)"},
      {{{"KELDORAN_DISPLAY", "windw"}},
       "KELDORAN_DISPLAY=windw: not an accepted value (accepted: auto, terminal, window, none)"},
      {{{"KELDORAN_DISPLAY", "Window"}},
       "KELDORAN_DISPLAY=Window: not an accepted value (accepted: auto, terminal, window, none)"},
      {{{"KELDORAN_CLOCK", "tick"}},
       "KELDORAN_CLOCK=tick: not an accepted value (accepted: ticks, precise, processor)"},
      {{{"KELDORAN_DRIVE", "/no/such/drive"}},
       "KELDORAN_DRIVE=/no/such/drive: not an accepted value (accepted: the path of an existing "
       "directory)"},
      {{{"KELDORAN_RUNS", "0"}},
       "KELDORAN_RUNS=0: not an accepted value (accepted: a whole number from 1 to 1000, or "
       "auto)"},
      {{{"KELDORAN_RUNS", "auto"}, {"KELDORAN_MAX_SECONDS", "0"}},
       "KELDORAN_MAX_SECONDS=0: not an accepted value (accepted: whole seconds from 1 to 86400)"},
      {{{"KELDORAN_MAX_SECONDS", "5m"}},
       "KELDORAN_MAX_SECONDS=5m: not an accepted value (accepted: whole seconds from 1 to 86400)"},
      {{{"KELDORAN_MIN_SECONDS", "-1"}},
       "KELDORAN_MIN_SECONDS=-1: not an accepted value (accepted: seconds above 0 and at most "
       "3600, such as 1 or 0.5)"},
      {{{"KELDORAN_HISTORY", "/tmp"}},
       "KELDORAN_HISTORY=/tmp: not an accepted value (accepted: the path of a SQLite file (not a "
       "directory), a postgresql:// URL, or off)"},
      // Named as a folder that is not there yet: refused alike, before a folder is made.
      {{{"KELDORAN_HISTORY", "new/"}},
       "KELDORAN_HISTORY=new/: not an accepted value (accepted: the path of a SQLite file (not a "
       "directory), a postgresql:// URL, or off)"},
      {{{"KELDORAN_HISTORY", "new/."}},
       "KELDORAN_HISTORY=new/.: not an accepted value (accepted: the path of a SQLite file (not a "
       "directory), a postgresql:// URL, or off)"},
      // A file written after the run: its folder must be there, and it must not be one.
      {{{"KELDORAN_REPORT", "/no/such/folder/r.json"}},
       "KELDORAN_REPORT=/no/such/folder/r.json: not an accepted value (accepted: the path of a "
       "JSON file to write, in an existing directory)"},
      {{{"KELDORAN_REPORT", "/tmp"}},
       "KELDORAN_REPORT=/tmp: not an accepted value (accepted: the path of a JSON file to write, "
       "in an existing directory)"},
      {{{"KELDORAN_REPORT", "/tmp/new/"}},
       "KELDORAN_REPORT=/tmp/new/: not an accepted value (accepted: the path of a JSON file to "
       "write, in an existing directory)"},
      {{{"KELDORAN_SCREENSHOT", "/no/such/folder/s.png"}},
       "KELDORAN_SCREENSHOT=/no/such/folder/s.png: not an accepted value (accepted: the path of a "
       "PNG file to write, in an existing directory)"},
      // The first setting in reading order is the one refused.
      {{{"KELDORAN_RUNS", "abc"}, {"KELDORAN_CLOCK", "x"}},
       "KELDORAN_CLOCK=x: not an accepted value (accepted: ticks, precise, processor)"},
  };
  // ASSERT stops the loop at the first case the reader accepts, with the expected message as
  // context. That keeps std::get from throwing on the wrong alternative.
  for (const Case& c : cases) {
    const auto read = readFrom(c.given);
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.message;
    EXPECT_EQ(std::get<std::string>(read), c.message);
  }
}

// Reads a file under the source tree named by KELDORAN_SOURCE_DIR. If the file cannot be opened,
// nothing is streamed and the result is an empty string.
std::string sourceFileText(const char* name) {
  std::ifstream file(std::filesystem::path(KELDORAN_SOURCE_DIR) / name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The README's table is the one a reader trusts: it must say what the parser does.
TEST(SettingsTable, TheReadmeTableIsTheTableTheParserReads) {
  // The table text comes from settingsTableText, the same rows the parser reads.
  const std::string table = settingsTableText();
  // The newlines on both sides make the table match only as whole lines. A table that differs only
  // in a first or last cell does not count as found.
  EXPECT_NE(sourceFileText("README.md").find("\n" + table + "\n"), std::string::npos)
      << "README.md should hold, as one table:\n"
      << table;
}

// The names a mistyped setting is checked against, which keldoran-compare shares, are the rows'.
TEST(SettingsTable, TheKnownNamesAreTheRows) {
  // The comparison is ordered, so kSettingNames must list the rows' names in the rows' order, not
  // just the same set.
  std::vector<std::string_view> rows;
  for (const SettingRow& row : settingRows()) rows.push_back(row.name);
  EXPECT_EQ(rows, std::vector<std::string_view>(kSettingNames.begin(), kSettingNames.end()));
}

TEST(SettingsTable, TheDocumentAndTheManualPageNameEverySetting) {
  const std::string document = sourceFileText("README.DOC");
  const std::string manual = sourceFileText("keldoran.1.in");
  // An empty file would make every find below fail with a per-setting message. Asserting here
  // first names the real cause.
  ASSERT_FALSE(document.empty());
  ASSERT_FALSE(manual.empty());
  for (const SettingRow& row : settingRows()) {
    EXPECT_NE(document.find(row.name), std::string::npos) << row.name;
    EXPECT_NE(manual.find(row.name), std::string::npos) << row.name;
  }
}

// A script reads the manual's EXIT STATUS to learn every status the program can end with.
TEST(ManualPage, TheExitStatusSectionNamesEveryStatus) {
  const std::string manual = sourceFileText("keldoran.1.in");
  // ".SH " opens a section in the manual source, so the EXIT STATUS section runs from here to the
  // next one.
  const std::size_t section = manual.find(".SH EXIT STATUS");
  ASSERT_NE(section, std::string::npos);
  // If no later section exists, find returns npos. npos minus section still exceeds the remaining
  // length, so substr takes the rest of the file.
  const std::string exitStatus = manual.substr(section, manual.find(".SH ", section + 1) - section);
  for (const ExitStatus status : {ExitStatus::Completed, ExitStatus::Failed, ExitStatus::BadSetting,
                                  ExitStatus::OutputNotWritten, ExitStatus::WindowLost}) {
    // Each code must stand alone on a ".B code" line, where exitCodeOf gives the number printed.
    EXPECT_NE(exitStatus.find(".B " + std::to_string(exitCodeOf(status)) + "\n"), std::string::npos)
        << exitCodeOf(status);
  }
  // Signal endings have no ExitStatus value, so the text describing them is looked for as written.
  EXPECT_NE(exitStatus.find("128 \" + signal"), std::string::npos);
}

}  // namespace
}  // namespace keldoran
