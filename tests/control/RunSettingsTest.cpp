/*
 * Checks the parsers that turn setting text into a run count, the automatic-runs switch and the
 * time limits. Each accepts only plain text within its range and yields no value for anything
 * else, so the caller's default decides.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "control/RunSettings.h"

namespace keldoran {
namespace {

TEST(RunSettings, RunCountIsAWholeNumberFromOneToAThousand) {
  // Rejected forms include a sign, a blank, trailing letters, a fraction and a number too big for
  // an int.
  const std::pair<std::string, std::optional<int>> cases[] = {
      {"", std::nullopt},  // the default is the settings table's
      {"1", 1},
      {"3", 3},
      {"1000", 1000},
      {"0", std::nullopt},
      {"1001", std::nullopt},
      {"-2", std::nullopt},
      {"abc", std::nullopt},
      {"3x", std::nullopt},
      {"+3", std::nullopt},
      {" 3", std::nullopt},
      {"2.5", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(runCountSetting(text), expected) << text;
}

TEST(RunSettings, AutomaticRunsAreTheWordAutoAlone) {
  EXPECT_TRUE(isAutomaticRunsSetting("auto"));
  // Only the exact lowercase word matches; other case, a trailing blank or a longer word do not.
  for (const char* text : {"", "AUTO", "auto ", "automatic", "3"})
    EXPECT_FALSE(isAutomaticRunsSetting(text)) << text;
}

TEST(RunSettings, MaximumSecondsAreWholeFromOneToADay) {
  const std::pair<std::string, std::optional<int>> cases[] = {
      {"", std::nullopt},
      {"1", 1},
      {"86400", 86400},
      {"0", std::nullopt},
      {"86401", std::nullopt},
      {"-5", std::nullopt},
      {"1.5", std::nullopt},
      {"5m", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(maximumSecondsSetting(text), expected) << text;
}

TEST(RunSettings, MinimumSecondsArePositiveAndAtMostAnHour) {
  // Unlike the whole-number settings this one takes fractions, but an exponent, nan and inf are
  // refused, and 0 fails the lower bound.
  const std::pair<std::string, std::optional<double>> cases[] = {
      {"", std::nullopt},     {"1", 1.0},
      {"0.5", 0.5},           {"3600", 3600.0},
      {"0", std::nullopt},    {"-1", std::nullopt},
      {"3601", std::nullopt}, {"fast", std::nullopt},
      {"1e3", std::nullopt},  {"nan", std::nullopt},
      {"inf", std::nullopt},  {"1s", std::nullopt},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(minimumSecondsSetting(text), expected) << text;
}

}  // namespace
}  // namespace keldoran
