// The exit statuses and the settings check of the real binary, run headless as a script runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "ShellRun.h"

namespace {

namespace fs = std::filesystem;

using Outcome = keldoran::test::ShellOutcome;

class ExitStatusTest : public ::testing::Test {
 protected:
  ExitStatusTest() { fs::create_directories(work_ / "drive"); }

  Outcome run(const std::string& environment, const std::string& arguments,
              const std::string& input = "") {
    return keldoran::test::runShell(
        work_, "env KELDORAN_DRIVE=drive " + environment + " '" KELDORAN_BINARY "' " + arguments,
        input);
  }

  keldoran::test::ScratchDirectory scratch_;
  fs::path work_ = scratch_.path();
};

TEST_F(ExitStatusTest, EachWayOutHasItsStatus) {
  struct Case {
    const char* what;
    std::string environment;
    std::string arguments;
    std::string input;
    int status;
    std::string shown;
    std::string errors = "";
  };
  const auto unknown = [](const std::string& word) {
    return "keldoran: unknown option \"" + word + "\"; keldoran --help lists the options\n";
  };
  // A word one edit from an option gets that option, as a mistyped setting gets its setting.
  const auto near = [](const std::string& word, const std::string& option) {
    return "keldoran: unknown option \"" + word + "\"; did you mean " + option + "?\n";
  };
  const Case cases[] = {
      {"completed run", "", "-cpu", "", 0, "*** CPU Score:"},
      {"help", "", "-help", "", 0, "Command Line Help"},
      {"help by question mark", "", "-?", "", 0, "Command Line Help"},
      {"help by two minus signs", "", "--help", "", 0, "Command Line Help"},
      {"help by its letter", "", "-h", "", 0, "Command Line Help"},
      // A mistyped word is named in one line; the help follows.
      {"unknown option", "", "-nonsense", "", 2, "Command Line Help", unknown("-nonsense")},
      {"two minus signs", "", "--cpu", "", 2, "Command Line Help", near("--cpu", "-cpu")},
      {"no leading character", "", "cpu", "", 2, "Command Line Help", near("cpu", "-cpu")},
      {"a letter too many", "", "-cpuu", "", 2, "Command Line Help", near("-cpuu", "-cpu")},
      {"two letters swapped", "", "-vidoe", "", 2, "Command Line Help", near("-vidoe", "-video")},
      {"two words", "", "-cpu -video", "", 2, "Command Line Help", unknown("-cpu -video")},
      {"escape during a test", "", "-cpu", "\x1b", 0, "*** Testing Aborted By User ***"},
      {"version", "", "--version", "", 0, "keldoran " KELDORAN_VERSION "\n"},
      // A mistyped setting is said and ignored; the run goes on.
      {"mistyped setting", "KELDORAN_RUN=5", "-cpu", "", 0,
       "*** CPU Score:", "keldoran: unknown setting KELDORAN_RUN; did you mean KELDORAN_RUNS?\n"},
      {"mistyped setting and option", "KELDORAN_RUN=5", "-cpuu", "", 2, "Command Line Help",
       "keldoran: unknown setting KELDORAN_RUN; did you mean KELDORAN_RUNS?\n" +
           near("-cpuu", "-cpu")},
  };
  for (const Case& c : cases) {
    const Outcome outcome = run(c.environment, c.arguments, c.input);
    EXPECT_EQ(outcome.exitStatus, c.status) << c.what;
    if (c.shown.empty()) {
      EXPECT_EQ(outcome.output, "") << c.what;
    } else {
      EXPECT_NE(outcome.output.find(c.shown), std::string::npos)
          << c.what << ": " << outcome.output;
    }
    EXPECT_EQ(outcome.errors, c.errors) << c.what;
  }
}

// Whatever speaks against the figures comes before them: the last line of a single test is its
// score, the last five of a full run its four scores and the advice. A processor clock that
// stands still makes the processor test's work seem to have had no processor, a warning on any
// machine at any load.
TEST_F(ExitStatusTest, TheFiguresCloseTheSummaryWhenAWarningIsPresent) {
  const std::string frozen = "LD_PRELOAD='" STILL_PROCESSOR_CLOCK "'";
  const auto lastLines = [](const std::string& output, std::size_t count) {
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    if (lines.size() < count) return lines;
    return std::vector<std::string>(lines.end() - static_cast<long>(count), lines.end());
  };
  const Outcome single = run(frozen, "-cpu");
  ASSERT_EQ(single.exitStatus, 0) << single.errors;
  EXPECT_NE(single.output.find("\nWarning: CPU: processor shared (CPU time 0% of wall time)\n"),
            std::string::npos)
      << single.output;
  const std::vector<std::string> last = lastLines(single.output, 1);
  ASSERT_EQ(last.size(), 1u) << single.output;
  EXPECT_TRUE(std::regex_match(last[0], std::regex("CPU Score: [0-9]+"))) << single.output;

  const Outcome full = run(frozen, "");
  ASSERT_EQ(full.exitStatus, 0) << full.errors;
  EXPECT_NE(full.output.find("\nWarning: CPU: processor shared"), std::string::npos) << full.output;
  const std::vector<std::string> figures = lastLines(full.output, 5);
  ASSERT_EQ(figures.size(), 5u) << full.output;
  const char* patterns[] = {"Processor  Speed: [0-9]+", "Video Card Speed: [0-9]+",
                            "Hard Disk  Speed: [0-9]+", "Overall Speed: [0-9]+", "Advice: .+"};
  for (std::size_t line = 0; line < 5; ++line)
    EXPECT_TRUE(std::regex_match(figures[line], std::regex(patterns[line]))) << full.output;
}

TEST_F(ExitStatusTest, TheViewerWithoutADocumentAnywhereFails) {
  // A copy of the program alone in a directory has no installed document to fall back on.
  fs::create_directory(work_ / "alone");
  fs::copy_file(KELDORAN_BINARY, work_ / "alone" / "keldoran");
  const std::string command =
      "cd '" + work_.string() + "' && printf p | alone/keldoran -doc 2>errors";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
  const int status = ::pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NE(output.find("OOPS! Could not find the README.DOC File..."), std::string::npos)
      << output;
}

TEST_F(ExitStatusTest, TheFatalErrorScreenStaysAsItWasAndTheStatusSaysFailed) {
  fs::permissions(work_ / "drive", fs::perms::owner_read | fs::perms::owner_exec);
  if (::geteuid() == 0) fs::create_directory(work_ / "drive" / "~KLDTMP~");  // root ignores modes
  const Outcome outcome = run("", "-hdisk");
  EXPECT_EQ(outcome.exitStatus, 1);
  const std::string screen =
      "CRITICAL ERROR!\nRun-Time error # 75 at line # 74 has occured.\n"
      "Halting the program. Please report to the author!\n";
  EXPECT_EQ(outcome.output.substr(0, screen.size()), screen);
}

// Names and values from the environment and the command line come back in its lines shown as
// escapes: an OSC sequence in them never retitles the terminal the line is read in.
TEST_F(ExitStatusTest, NoLineShowsAControlByteFromOutsideRaw) {
  struct Case {
    const char* what;
    std::string environment;
    std::string arguments;
    int status;
  };
  const std::string osc = "\x1b]0;pwned\x07";
  const Case cases[] = {
      {"unknown setting name", "'KELDORAN_" + osc + "=1'", "-cpu", 0},
      {"refused value", "'KELDORAN_CLOCK=" + osc + "'", "-cpu", 2},
      {"unknown option", "", "'-" + osc + "'", 2},
      {"report path", "'KELDORAN_REPORT=" + osc + "/r.json'", "-cpu", 2},
      {"history path", "'KELDORAN_HISTORY=" + osc + "/h.db'", "-cpu", 3},
  };
  // A file where the history's folder would be made.
  std::ofstream(work_ / osc) << "not a folder";
  for (const Case& c : cases) {
    const Outcome outcome = run(c.environment, c.arguments);
    EXPECT_EQ(outcome.exitStatus, c.status) << c.what << ": " << outcome.errors;
    EXPECT_NE(outcome.errors.find("\\x1b]0;pwned\\x07"), std::string::npos)
        << c.what << ": " << outcome.errors;
    for (const std::string& said : {outcome.output, outcome.errors})
      EXPECT_EQ(said.find_first_of("\x1b\x07"), std::string::npos) << c.what << ": " << said;
  }
}

// A write over the file size limit fails like a full disk, instead of ending the program by
// SIGXFSZ: the disk test on its error screen, the history with status 3 and one line.
TEST_F(ExitStatusTest, AWriteOverTheFileSizeLimitIsAnOrdinaryFailure) {
  struct Case {
    const char* what;
    std::string environment;
    std::string arguments;
    int status;
    std::string shownFirst;
    std::string said;
  };
  const Case cases[] = {
      {"disk test", "", "-hdisk", 1, "CRITICAL ERROR!\nRun-Time error # 61 at line #", ""},
      {"history", "KELDORAN_HISTORY=h.db", "-cpu", 3, "*** CPU Score:", "keldoran: history h.db"},
  };
  for (const Case& c : cases) {
    const Outcome outcome =
        keldoran::test::runShell(work_, "ulimit -f 8 && env KELDORAN_DRIVE=drive " + c.environment +
                                            " '" KELDORAN_BINARY "' " + c.arguments);
    EXPECT_EQ(outcome.exitStatus, c.status) << c.what << ": " << outcome.errors;
    EXPECT_EQ(outcome.output.substr(0, c.shownFirst.size()), c.shownFirst) << c.what;
    EXPECT_EQ(outcome.errors.substr(0, c.said.size()), c.said) << c.what;
    EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'),
              c.said.empty() ? 0 : 1)
        << c.what << ": " << outcome.errors;
  }
}

// A folder of the user's at the test's scratch name keeps the fixed screen; one line after it says
// which path stopped the test and why, and the folder stays as it was.
TEST_F(ExitStatusTest, AFolderOfTheUsersAtTheScratchNameIsNamedAfterTheScreen) {
  const fs::path folder = work_ / "drive" / "~KLDTMP~";
  fs::create_directory(folder);
  std::ofstream(folder / "notes.txt") << "mine\n";
  const Outcome outcome = run("", "-hdisk");
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_NE(outcome.output.find("Run-Time error # 75 at line # 74 has occured."), std::string::npos)
      << outcome.output;
  EXPECT_EQ(outcome.errors, "keldoran: cannot make the directory " + (work_ / "drive").string() +
                                "/~KLDTMP~: something of that name is there already, not made by "
                                "this run; look at it and remove it by hand\n");
  EXPECT_TRUE(fs::exists(folder / "notes.txt"));
}

TEST_F(ExitStatusTest, AnUnknownSettingValueIsOneLineAndNothingRuns) {
  struct Case {
    std::string setting;
    std::string value;
    std::string accepted;
  };
  const Case cases[] = {
      {"KELDORAN_CLOCK", "precice", "ticks, precise"},
      {"KELDORAN_DISPLAY", "windw", "auto, terminal, window, none"},
      {"KELDORAN_DRIVE", "/nonexistent-drive", "directory"},
      // A report that could never be written is refused before the run, not after it.
      {"KELDORAN_REPORT", "/nonexistent-dir/r.json", "existing directory"},
      {"KELDORAN_REPORT", "drive", "JSON file"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = run(c.setting + "=" + c.value, "-cpu");
    EXPECT_EQ(outcome.exitStatus, 2) << c.setting;
    EXPECT_EQ(outcome.output, "") << c.setting;
    EXPECT_EQ(outcome.errors.find('\n'), outcome.errors.size() - 1) << outcome.errors;
    for (const std::string& part : {c.setting, c.value, c.accepted}) {
      EXPECT_NE(outcome.errors.find(part), std::string::npos) << outcome.errors;
    }
  }
  // Empty is unset: the default.
  EXPECT_EQ(run("KELDORAN_CLOCK= KELDORAN_DISPLAY=", "-cpu").exitStatus, 0);
}

}  // namespace
