/*
 * Tests unknownSettingWarnings, which takes environment entries of the form NAME=value and returns
 * one warning line for each KELDORAN_ name that no program reads. Each table row is first checked
 * alone, so a failure names its entry. A mixed list then checks that warnings keep the order of
 * their entries and that foreign variables add nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Environment.h"

namespace keldoran {
namespace {

// A KELDORAN_ variable neither program reads gets one line, with the setting it most likely
// meant; the settings, the preloaded helpers' variables and every other variable get none.
TEST(UnknownSettings, EachMistypedNameGetsOneLineWithTheNearestSetting) {
  // One environment entry and the single line it must produce.
  struct Case {
    std::string entry;
    std::string warning;  // empty: none
  };
  // The suggestion ignores case, as in KELDORAN_runs, and survives a missing underscore, as in
  // KELDORAN_MINSECONDS. The prefix counts only at the start, so PATH_KELDORAN_RUN is foreign, and
  // KELDORAN_ alone gets no suggestion.
  const Case cases[] = {
      {"KELDORAN_RUN=5", "unknown setting KELDORAN_RUN; did you mean KELDORAN_RUNS?"},
      {"KELDORAN_HISTROY=x.db", "unknown setting KELDORAN_HISTROY; did you mean KELDORAN_HISTORY?"},
      {"KELDORAN_runs=5", "unknown setting KELDORAN_runs; did you mean KELDORAN_RUNS?"},
      {"KELDORAN_MINSECONDS=2",
       "unknown setting KELDORAN_MINSECONDS; did you mean KELDORAN_MIN_SECONDS?"},
      {"KELDORAN_FOO=1", "unknown setting KELDORAN_FOO"},
      {"KELDORAN_=1", "unknown setting KELDORAN_"},
      {"KELDORAN_RUNS=5", ""},
      {"KELDORAN_HISTORY=", ""},
      {"KELDORAN_TEST_STOP_AFTER=~KLDTMP~", ""},
      {"KELDORAN_SPIN_MICROSECONDS=100", ""},
      {"KELDORAN_WAIT_FSYNC=1", ""},
      {"KELDORAN=/usr/bin/keldoran", ""},
      {"HOME=/root", ""},
      {"PATH_KELDORAN_RUN=1", ""},
  };
  for (const Case& c : cases) {
    // Wrapped in a one-entry list so each case's output can only be its own line or nothing.
    const std::vector<std::string> entries{c.entry};
    const std::vector<std::string> expected =
        c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning};
    EXPECT_EQ(unknownSettingWarnings(entries), expected) << c.entry;
  }
  // TERM sits between the two mistyped names to show that it is skipped and that the order of the
  // other two is kept.
  const std::vector<std::string> several{"KELDORAN_RUN=5", "TERM=xterm", "KELDORAN_CLOCKS=x"};
  EXPECT_EQ(
      unknownSettingWarnings(several),
      (std::vector<std::string>{"unknown setting KELDORAN_RUN; did you mean KELDORAN_RUNS?",
                                "unknown setting KELDORAN_CLOCKS; did you mean KELDORAN_CLOCK?"}));
}

}  // namespace
}  // namespace keldoran
