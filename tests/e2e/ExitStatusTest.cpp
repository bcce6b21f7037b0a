// The exit statuses and the settings check of the real binary, run headless as a script runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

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
  };
  const Case cases[] = {
      {"completed run", "", "-cpu", "", 0, "*** CPU Score:"},
      {"help", "", "-help", "", 0, "Command Line Help"},
      {"help by question mark", "", "-?", "", 0, "Command Line Help"},
      {"unknown option", "", "-nonsense", "", 2, "Command Line Help"},
      {"two minus signs", "", "--cpu", "", 2, "Command Line Help"},
      {"no leading character", "", "cpu", "", 2, "Command Line Help"},
      {"a letter too many", "", "-cpuu", "", 2, "Command Line Help"},
      {"escape during a test", "", "-cpu", "\x1b", 0, "*** Testing Aborted By User ***"},
      {"version", "", "--version", "", 0, "keldoran " KELDORAN_VERSION "\n"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = run(c.environment, c.arguments, c.input);
    EXPECT_EQ(outcome.exitStatus, c.status) << c.what;
    EXPECT_NE(outcome.output.find(c.shown), std::string::npos) << c.what << ": " << outcome.output;
    EXPECT_EQ(outcome.errors, "") << c.what;
  }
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
