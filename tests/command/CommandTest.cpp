/*
 * Runs the external command program through `ProcessCommandLauncher` and checks how it handles
 * directory changes on a drive root. A table of start directories, command lines, expected final
 * directories and expected output runs against two roots, one with plain names and one full of
 * quotes, shell characters and control characters. Text with shell characters must be taken as
 * literal names and never run. Another test drives a `Drive` through nested directories and feeds
 * each command's final directory back as the drive's current one. The launcher must report that it
 * cannot start when the program is missing, cannot run, or does not answer in the expected form.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "ErrorCodePrinter.h"
#include "ScratchDirectory.h"
#include "console/drive/Drive.h"
#include "host/command/ProcessCommandLauncher.h"

namespace keldoran {
namespace {

namespace fs = std::filesystem;
using test::ScratchDirectory;

// One command: the starting directory in backslash form, the line typed, the directory it must
// leave, and the exact output.
struct CommandCase {
  const char* start;
  std::string line;
  std::string finalDirectory;
  std::string output;
};

// The cases run in order against the same tree, and each one starts from its own `start`, not from
// where the previous case ended.
const CommandCase kCommandCases[] = {
    {"\\A\\B", "CD..", "\\A", ""},
    {"\\A\\B", "cd ..", "\\A", ""},
    {"\\", "CD..", "\\", ""},
    {"\\A", "CD..\\..\\..", "\\", ""},
    {"\\A\\B", "CD\\", "\\", ""},
    {"\\", "CD\\A\\B", "\\A\\B", ""},
    {"\\A\\B", "CD \\C", "\\C", ""},
    {"\\A", "CD B", "\\A\\B", ""},
    {"\\", "  chdir\tA  ", "\\A", ""},
    {"\\A\\B", "CD", "\\A\\B", "C:\\A\\B\n"},
    {"\\", "Cd ", "\\", "C:\\\n"},
    {"\\A", "CD X", "\\A", "Invalid directory\n"},
    {"\\A", "CD A/../..", "\\A", "Invalid directory\n"},
    {"\\", "CD a b$;'\"-x", "\\a b$;'\"-x", ""},
    {"\\", "CD line\nbreak", "\\line\nbreak", ""},
    {"\\A", "DIR", "\\A", "Bad command or file name\n"},
    {"\\A", "CDX", "\\A", "Bad command or file name\n"},
    {"\\A", "echo hi; touch PWNED", "\\A", "Bad command or file name\n"},
    {"\\A", "CD $(touch PWNED)", "\\A", "Invalid directory\n"},
    {"\\A", "", "\\A", ""},
};

// A drive root holding \A\B, \C and two directories with awkward names.
void buildTree(const fs::path& root) {
  // The awkward names match two of the `CD` cases, so those cases can succeed.
  fs::create_directories(root / "A" / "B");
  fs::create_directories(root / "C");
  fs::create_directories(root / "a b$;'\"-x");
  fs::create_directories(root / "line\nbreak");
}

class CommandTest : public ::testing::TestWithParam<std::string> {
 protected:
  ScratchDirectory scratch_;
  // The program path comes from the build.
  ProcessCommandLauncher launcher_{KELDORAN_COMMAND_PROGRAM};
};

TEST_P(CommandTest, CarriesOutTheDirectoryCommandsOfTheOldShell) {
  // The second root name holds quotes, `$`, a backquote, a backslash, a newline and a tab.
  fs::path root = scratch_.path() / GetParam();
  buildTree(root);
  for (const CommandCase& c : kCommandCases) {
    SCOPED_TRACE(std::string(c.start) + " then " + c.line);
    CommandOutcome outcome = launcher_.run(root, c.start, c.line);
    ASSERT_EQ(outcome.status, LaunchStatus::Ran);
    EXPECT_EQ(outcome.finalDirectory, c.finalDirectory);
    EXPECT_EQ(outcome.output, c.output);
  }
  // Nothing was handed to a shell, nothing was made.
  EXPECT_FALSE(fs::exists(root / "PWNED"));
  EXPECT_FALSE(fs::exists(root / "A" / "PWNED"));
  // The scratch directory still holds only the drive root.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch_.path()), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(DriveRoots, CommandTest,
                         ::testing::Values("plain", "-x y'\"$;\\ `z`\nw\t"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // The instances are named by index because the hostile root name cannot
                           // be used in a test name.
                           return info.index == 0 ? "Plain" : "Hostile";
                         });

// The disk test's shell steps: the directory each command leaves is the drive's from then on.
TEST(CommandDiskScriptTest, ShellStepsMoveTheDrivesCurrentDirectory) {
  ScratchDirectory scratch;
  Drive drive(scratch.path(), scratch.path().parent_path());
  ProcessCommandLauncher launcher(KELDORAN_COMMAND_PROGRAM);
  auto shell = [&](const std::string& line) {
    // Each step starts in the drive's current directory.
    CommandOutcome outcome = launcher.run(drive.root(), drive.currentDirectory(), line);
    ASSERT_EQ(outcome.status, LaunchStatus::Ran);
    EXPECT_EQ(outcome.output, "");
    // The directory the command leaves becomes the drive's current directory, as the disk test
    // does.
    ASSERT_EQ(drive.setCurrentDirectory(outcome.finalDirectory), std::nullopt);
  };

  ASSERT_EQ(drive.makeDirectory("~KLDTMP~"), std::nullopt);
  ASSERT_EQ(drive.changeDirectory("~KLDTMP~"), std::nullopt);
  ASSERT_EQ(drive.makeDirectory("30"), std::nullopt);
  ASSERT_EQ(drive.changeDirectory("30"), std::nullopt);
  // levels[k] is the path k levels below \~KLDTMP~\30, so levels[9] ends in 3.9.
  std::vector<std::string> levels = {"\\~KLDTMP~\\30"};
  for (int k = 1; k <= 9; ++k) {
    std::string name = "3." + std::to_string(k);
    ASSERT_EQ(drive.makeDirectory(name), std::nullopt);
    ASSERT_EQ(drive.changeDirectory(name), std::nullopt);
    levels.push_back(levels.back() + "\\" + name);
  }
  ASSERT_EQ(drive.currentDirectory(), levels[9]);
  // Relative `CD..` climbs one level at a time, from 3.9 back to 30.
  for (int k = 8; k >= 0; --k) {
    shell("CD..");
    ASSERT_EQ(drive.currentDirectory(), levels[k]);
  }
  // Absolute `CD` goes straight to each level, which is then left empty by removing its child.
  for (int k = 8; k >= 0; --k) {
    shell("CD" + levels[k]);
    ASSERT_EQ(drive.currentDirectory(), levels[k]);
    ASSERT_EQ(drive.removeDirectory("3." + std::to_string(k + 1)), std::nullopt);
  }
  ASSERT_EQ(drive.changeDirectory("\\~KLDTMP~"), std::nullopt);
  ASSERT_EQ(drive.removeDirectory("30"), std::nullopt);
  shell("CD\\");
  ASSERT_EQ(drive.currentDirectory(), "\\");
  ASSERT_EQ(drive.makeDirectory("~~KDTEMP"), std::nullopt);
  // Repeating the step checks that the first `CD..` does not leave a state the next one depends
  // on.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(drive.changeDirectory("~~KDTEMP"), std::nullopt);
    shell("CD..");
    ASSERT_EQ(drive.currentDirectory(), "\\");
  }
  ASSERT_EQ(drive.removeDirectory("~~KDTEMP"), std::nullopt);
  ASSERT_EQ(drive.removeDirectory("~KLDTMP~"), std::nullopt);
  // Every directory made was removed, so the scratch directory is empty again.
  EXPECT_TRUE(fs::is_empty(scratch.path()));
}

TEST(CommandLauncherTest, AProgramThatCannotRunOrAnswerProperlyCannotStart) {
  ScratchDirectory scratch;
  fs::path notExecutable = scratch.path() / "plain-file";
  std::ofstream(notExecutable) << "CD..";
  fs::path killsItself = scratch.path() / "kills-itself";
  std::ofstream(killsItself) << "#!/bin/sh\nkill -9 $$\n";
  fs::permissions(killsItself, fs::perms::owner_all);
  // Each program here fails in a different way: it is missing, is a plain file, is a directory,
  // exits with failure, prints a reply without the separator, or is killed by a signal.
  const fs::path programs[] = {
      scratch.path() / "missing",
      notExecutable,
      scratch.path(),
      "/bin/false",
      "/bin/echo",  // exits cleanly but without the report's separator
      killsItself,
  };
  for (const fs::path& program : programs) {
    SCOPED_TRACE(program.string());
    ProcessCommandLauncher launcher(program);
    EXPECT_EQ(launcher.run(scratch.path(), "\\", "CD..").status, LaunchStatus::CannotStart);
  }
}

TEST(CommandLauncherTest, TheInterpreterRefusesAMalformedCurrentDirectory) {
  ScratchDirectory scratch;
  ProcessCommandLauncher launcher(KELDORAN_COMMAND_PROGRAM);
  // A current directory without a leading backslash, or one that contains `/..`, is refused before
  // any command runs.
  EXPECT_EQ(launcher.run(scratch.path(), "A", "CD").status, LaunchStatus::CannotStart);
  EXPECT_EQ(launcher.run(scratch.path(), "\\A/..", "CD").status, LaunchStatus::CannotStart);
}

}  // namespace
}  // namespace keldoran
