/*
 * Tests the disk benchmark on a scratch directory that serves as the console's drive. The first
 * test runs the DiskScript step by step, checking the current directory, the files about to be
 * deleted and the entries after each step. Whole runs of runDiskTest then go through MemoryHost
 * with an in-process or a real command interpreter, and the progress bar, the final directory and
 * the final contents of the drive are checked. DiskStop adds user entries and covers stop signals,
 * a closed window, a lost window system, leftovers of killed runs, entries planted mid-run, and a
 * failure injected at each drive call.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "InProcessCommandLauncher.h"
#include "MemoryHost.h"
#include "ScratchDirectory.h"
#include "base/StopSignal.h"
#include "bench/AbortScreen.h"
#include "bench/DiskScript.h"
#include "bench/DiskTest.h"
#include "bench/ScoreFormulas.h"
#include "bench/TestScreenFrame.h"
#include "console/drive/Drive.h"
#include "host/command/ProcessCommandLauncher.h"

namespace keldoran {
namespace {

namespace fs = std::filesystem;
using test::InProcessCommandLauncher;
using test::MemoryHost;
using test::ScratchDirectory;

// The drive's root and the start directory; every other setting keeps its default.
ConsoleSettings settingsFor(const fs::path& root, const fs::path& start) {
  ConsoleSettings settings;
  settings.driveRoot = root;
  settings.startDirectory = start;
  return settings;
}

// Entries under the drive's root that no scratch tree of the script names.
std::vector<std::string> unlistedEntries(const fs::path& root) {
  // Each tree's top directory is listed, and so is every entry joined beneath it with slashes.
  // Backslashes are turned into slashes to match generic_string, so directory D with entry A\B
  // gives "D/A/B".
  std::set<std::string> listed;
  for (const ScratchTree& tree : scratchTrees()) {
    const std::string top = std::string(tree.directory);
    listed.insert(top);
    for (std::string_view entry : tree.entries) {
      std::string relative = top + "/" + std::string(entry);
      std::replace(relative.begin(), relative.end(), '\\', '/');
      listed.insert(relative);
    }
  }
  std::vector<std::string> unlisted;
  // Every path under the root, relative to it, that the listing lacks is reported, so an empty
  // result means everything present belongs to some scratch tree.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = entry.path().lexically_relative(root).generic_string();
    if (!listed.contains(relative)) unlisted.push_back(relative);
  }
  return unlisted;
}

// Drive paths as the console reports them, with backslashes and the root as a lone backslash.
const std::string kRoot = "\\";
const std::string kScratch = "\\~KLDTMP~";
const std::string kTemp = "\\~~KDTEMP";

// level(0) is \~KLDTMP~\30, and level(2) is \~KLDTMP~\30\3.1\3.2, one \3.n part per depth.
std::string level(int depth) {
  std::string path = kScratch + "\\30";
  for (int link = 1; link <= depth; ++link) path += "\\3." + std::to_string(link);
  return path;
}

TEST(DiskScript, EveryStepLeavesTheCurrentDirectoryAndFilesAsTheScriptSays) {
  const std::vector<std::string> expected{
      kRoot,    kRoot,    kRoot,    kScratch, kScratch, kScratch, kScratch, kScratch, kScratch,
      kScratch, kScratch, kScratch, kScratch, kScratch, kScratch, level(0), level(0), level(1),
      level(1), level(2), level(2), level(3), level(3), level(4), level(4), level(5), level(5),
      level(6), level(6), level(7), level(7), level(8), level(8), level(9), level(0), level(1),
      level(2), level(3), level(4), level(4), level(4), level(5), level(6), level(7), level(8),
      level(9), level(8), level(7), level(6), level(6), level(6), level(5), level(4), level(3),
      level(2), level(1), level(0), level(8), level(8), level(7), level(7), level(6), level(6),
      level(5), level(5), level(4), level(4), level(3), level(3), level(2), level(2), level(1),
      level(1), level(0), level(0), kScratch, kScratch, kScratch, kScratch, kScratch, kScratch,
      kScratch, kScratch, kScratch, kScratch, kScratch, kScratch, kRoot,    kRoot,    kTemp,
      kRoot,    kTemp,    kRoot,    kTemp,    kRoot,    kTemp,    kRoot,    kTemp,    kRoot,
      kTemp,    kRoot,    kTemp,    kRoot,    kRoot,    kRoot,    kTemp,    kRoot,    kTemp,
      kRoot,    kRoot,    kRoot,    kRoot,    kRoot,    kRoot,    kRoot,
  };
  ScratchDirectory root;
  InProcessCommandLauncher interpreter;
  // Commands go to InProcessCommandLauncher, which records each command line along with the state
  // before and after it.
  MemoryHost host(settingsFor(root.path(), root.path()), &interpreter);
  drawFrame(host.console(), FrameVariant::Disk);
  DiskScriptRunner runner(host.console());

  ASSERT_EQ(diskScript().size(), expected.size());
  std::vector<std::size_t> deletedSizes;
  std::set<int> codes;
  for (std::size_t index = 0; index < expected.size(); ++index) {
    const DiskStep& step = diskScript()[index];
    // The file a DeleteFile step removes is read before the step runs, while it still exists.
    if (step.operation == DiskOperation::DeleteFile) {
      const std::string content = ScratchDirectory::contentOf(root.hostPath(step.argument));
      deletedSizes.push_back(content.size());
      // In a TEST.DAT file every third byte is data and the two after it are \r and \n, so bytes 0
      // and 3 are data, 1 and 4 are \r, and 2 and 5 are \n. Every data byte must lie in 0x21 to
      // 0x81.
      const bool lines = step.argument.ends_with("\\TEST.DAT");
      for (std::size_t at = 0; at < content.size(); ++at) {
        const int code = static_cast<unsigned char>(content[at]);
        if (lines && at % 3 != 0) {
          ASSERT_EQ(code, at % 3 == 1 ? '\r' : '\n') << step.argument << " byte " << at;
        } else {
          ASSERT_TRUE(code >= 0x21 && code <= 0x81) << step.argument << " byte " << at;
          codes.insert(code);
        }
      }
    }
    runner.run(step);
    // The message counts steps from 1.
    ASSERT_EQ(host.console().drive().currentDirectory(), expected[index]) << "step " << index + 1;
    // What a killed run may leave is exactly what the next run knows to tidy.
    ASSERT_EQ(unlistedEntries(root.path()), std::vector<std::string>{}) << "step " << index + 1;
  }
  // The sizes of the deleted files, in the order they were deleted.
  EXPECT_EQ(deletedSizes, (std::vector<std::size_t>{3001, 3001, 9003, 3002}));
  // Data bytes seen across all deleted files; a count of 97 means every code from 0x21 to 0x81
  // appeared at least once.
  EXPECT_EQ(codes.size(), 97u);  // 0x21 to 0x81, both ends included
  EXPECT_EQ(runner.cellColumn(), 65.0f);
  // The script removes everything it makes, so the root ends empty.
  EXPECT_TRUE(ScratchDirectory::entries(root.path()).empty());

  ASSERT_EQ(interpreter.calls.size(), 28u);
  for (const InProcessCommandLauncher::Call& call : interpreter.calls) {
    // Each of the 28 command lines must change something the launcher records.
    EXPECT_NE(call.before, call.after) << call.line << " changed nothing";
  }
}

// run returns what host.runProgram returns. The tests here read true as the program having been
// ended by a trap or a signal, and false as runDiskTest having returned, with result_ set.
class DiskRun : public ::testing::Test {
 protected:
  bool run(MemoryHost& host) {
    return host.runProgram(
        [&] { result_ = runDiskTest(host.console(), MeasurementRule{ClockKind::Ticks}); });
  }

  ScratchDirectory root_;
  InProcessCommandLauncher interpreter_;
  // Stays empty when the run is ended before runDiskTest returns.
  std::optional<TestResult> result_;
};

TEST_F(DiskRun, FillsTheTrackAndLeavesNothingBehind) {
  MemoryHost host(settingsFor(root_.path(), root_.path()), &interpreter_);
  host.clock.stepPerReading = 0.01;
  std::vector<int> cellColumns;
  int clockLines = 0;
  // Counts presents whose damage is exactly CellRect{2, 1, 2, 14}, and records the column of each
  // single-cell present on row 21 that holds 0xDB.
  host.display.onPresent = [&](const Screen& screen, const ScreenDamage& damage) {
    const CellRect& cells = damage.cells;
    if (cells == CellRect{2, 1, 2, 14}) ++clockLines;
    if (cells.firstRow == 21 && cells.lastRow == 21 && cells.firstColumn == cells.lastColumn &&
        screen.cell(21, cells.firstColumn).character == 0xDB) {
      cellColumns.push_back(cells.firstColumn);
    }
  };
  host.keys.pending.push_back("\x1b");

  ASSERT_FALSE(run(host));
  EXPECT_TRUE(host.failures.empty());

  std::vector<int> everyColumn;
  // Columns 17 through 65: 49 cells, each expected once and in order.
  for (int column = 17; column <= 65; ++column) everyColumn.push_back(column);
  EXPECT_EQ(cellColumns, everyColumn);
  EXPECT_EQ(clockLines, 3 + 50);
  const Screen& screen = host.console().screen();
  // The cells on either side of the filled columns hold 0xB3.
  EXPECT_EQ(screen.cell(21, 16), (Cell{0xB3, 9, 1, true}));
  EXPECT_EQ(screen.cell(21, 66), (Cell{0xB3, 9, 1, true}));
  for (int column = 17; column <= 65; ++column) {
    EXPECT_EQ(screen.cell(21, column), (Cell{0xDB, 3, 1, true})) << "column " << column;
  }

  EXPECT_EQ(interpreter_.calls.size(), 28u);
  EXPECT_TRUE(ScratchDirectory::entries(root_.path()).empty());
  EXPECT_EQ(host.console().drive().currentDirectory(), "\\");
  EXPECT_EQ(host.keys.collections, 0);
  EXPECT_EQ(host.console().pendingKeyCount(), 1u);
  ASSERT_TRUE(result_);
  // The score must come from the measured tick seconds through diskScore.
  EXPECT_EQ(result_->score, diskScore(result_->timing.tickSeconds));
}

TEST_F(DiskRun, RunsItsDirectoryCommandsThroughTheRealInterpreter) {
  // A real interpreter process, from the build-provided KELDORAN_COMMAND_PROGRAM, runs the
  // directory commands instead of the in-process one.
  ProcessCommandLauncher interpreter(KELDORAN_COMMAND_PROGRAM);
  MemoryHost host(settingsFor(root_.path(), root_.path()), &interpreter);

  ASSERT_FALSE(run(host));
  EXPECT_TRUE(host.failures.empty());
  EXPECT_TRUE(ScratchDirectory::entries(root_.path()).empty());
  EXPECT_EQ(host.console().drive().currentDirectory(), "\\");
  // The interpreter printed nothing over the frame.
  EXPECT_EQ(host.row(13).substr(23, 32), "      Testing Hard Drive...     ");
  // The bar's 49 filled cells must be intact, so the real interpreter wrote nothing over them.
  EXPECT_EQ(host.row(21).substr(16, 49), std::string(49, '\xDB'));
}

// Starting two levels down, the run must end at the drive's root and leave the user's SUB\DEEP in
// place.
TEST_F(DiskRun, StartedFromASubdirectoryEndsAtTheRoot) {
  fs::create_directories(root_.path() / "SUB" / "DEEP");
  MemoryHost host(settingsFor(root_.path(), root_.path() / "SUB" / "DEEP"), &interpreter_);
  ASSERT_EQ(host.console().drive().currentDirectory(), "\\SUB\\DEEP");

  ASSERT_FALSE(run(host));
  EXPECT_EQ(host.console().drive().currentDirectory(), "\\");
  EXPECT_EQ(ScratchDirectory::entries(root_.path()), (std::set<std::string>{"SUB"}));
  EXPECT_EQ(ScratchDirectory::entries(root_.path() / "SUB"), (std::set<std::string>{"DEEP"}));
}

TEST_F(DiskRun, ALeftOverScratchDirectoryFailsAtOnceWithNothingCreated) {
  fs::create_directory(root_.path() / "~KLDTMP~");
  MemoryHost host(settingsFor(root_.path(), root_.path()), &interpreter_);

  ASSERT_TRUE(run(host));
  ASSERT_EQ(host.failures.size(), 1u);
  EXPECT_EQ(host.failures[0].first, ErrorCode::PathFileAccessError);
  EXPECT_EQ(host.failures[0].second, 74);
  EXPECT_EQ(ScratchDirectory::entries(root_.path()), (std::set<std::string>{"~KLDTMP~"}));
  EXPECT_TRUE(ScratchDirectory::entries(root_.path() / "~KLDTMP~").empty());
  EXPECT_EQ(host.console().drive().currentDirectory(), "\\");
  EXPECT_TRUE(interpreter_.calls.empty());
  EXPECT_FALSE(result_);
}

}  // namespace
}  // namespace keldoran

namespace keldoran {
namespace {

// The drive's root holds a file and a directory of the user's; the test stops at a present.
class DiskStop : public DiskRun {
 protected:
  // User entries placed in the root before each test; every check below expects them still there
  // afterwards.
  DiskStop() {
    fs::create_directory(root_.path() / "mine");
    std::ofstream(root_.path() / "mine.txt") << "mine";
  }
  std::set<std::string> userEntries() const { return {"mine", "mine.txt"}; }
};

// For each stopAt, SIGTERM is recorded at that present while stop signals are held. The run must
// end by that signal with only the user's entries left and no signal still held.
TEST_F(DiskStop, AStopSignalRemovesWhatTheRunMadeAndEndsByTheSignal) {
  // Counted from the first made directory, these presents fall among the directories, the files
  // and the two trees.
  for (const int stopAt : {1, 10, 30, 50, 70, 90}) {
    MemoryHost host(settingsFor(root_.path(), root_.path()), &interpreter_);
    int presents = 0;
    bool wasHeld = false;
    host.display.onPresent = [&](const Screen&, const ScreenDamage&) {
      // What the handler does when the signal arrives while scratch exists.
      if (stopSignalsHeld() && ++presents == stopAt) {
        wasHeld = true;
        recordStopSignal(SIGTERM);
      }
    };
    ASSERT_TRUE(run(host)) << stopAt;
    EXPECT_TRUE(wasHeld) << stopAt;
    EXPECT_EQ(host.lastEnd.signalNumber, SIGTERM) << stopAt;
    EXPECT_TRUE(host.failures.empty()) << stopAt;
    EXPECT_EQ(ScratchDirectory::entries(root_.path()), userEntries()) << stopAt;
    EXPECT_FALSE(stopSignalsHeld()) << "nothing left to protect";
  }
}

TEST_F(DiskStop, NoSignalIsHeldOnceTheTestHasRemovedItsScratch) {
  MemoryHost host(settingsFor(root_.path(), root_.path()), &interpreter_);
  ASSERT_FALSE(run(host));
  EXPECT_FALSE(stopSignalsHeld());
}

// The window is closed at the 30th present. The armed abort handler shows the abort screen, and
// the run ends as completed with no signal, no result and its scratch gone.
TEST_F(DiskStop, ClosingTheWindowAbortsTheTestAfterRemovingItsScratch) {
  MemoryHost host(settingsFor(root_.path(), root_.path()), &interpreter_);
  host.console().armAbort([&host] { showAbortScreen(host.console()); });
  int presents = 0;
  host.display.onPresent = [&](const Screen&, const ScreenDamage&) {
    if (++presents == 30) host.keys.windowClosed = true;
  };
  ASSERT_TRUE(run(host));
  EXPECT_EQ(host.lastEnd.status, ExitStatus::Completed);
  EXPECT_EQ(host.lastEnd.signalNumber, 0);
  EXPECT_EQ(host.row(1).substr(0, 31), "*** Testing Aborted By User ***");
  EXPECT_EQ(ScratchDirectory::entries(root_.path()), userEntries());
  EXPECT_FALSE(result_);
}

// Everything under a directory, links not followed, with the content of each file.
std::map<std::string, std::string> everythingUnder(const fs::path& directory) {
  std::map<std::string, std::string> found;
  if (!fs::exists(directory)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    const std::string relative = entry.path().lexically_relative(directory).generic_string();
    if (entry.is_symlink()) {
      found[relative] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      found[relative] = ScratchDirectory::contentOf(entry.path());
    } else {
      found[relative] = entry.is_directory() ? "directory" : "other";
    }
  }
  return found;
}

// As with a closed window, but the end status is WindowLost and no stop signal is left held.
TEST_F(DiskStop, LosingTheWindowSystemEndsTheRunAfterRemovingItsScratch) {
  MemoryHost host(settingsFor(root_.path(), root_.path()), &interpreter_);
  int presents = 0;
  host.display.onPresent = [&](const Screen&, const ScreenDamage&) {
    if (++presents == 30) host.keys.windowSystemLost = true;
  };
  ASSERT_TRUE(run(host));
  EXPECT_EQ(host.lastEnd.status, ExitStatus::WindowLost);
  EXPECT_EQ(ScratchDirectory::entries(root_.path()), userEntries());
  EXPECT_FALSE(stopSignalsHeld());
  EXPECT_FALSE(result_);
}

// When runCompletes is true, the next run tidies what was left and completes with only the user's
// entries remaining. Otherwise it must fail with PathFileAccessError, change nothing in the
// scratch or elsewhere, and keep the record only if the user wrote it.
TEST_F(DiskStop, ScratchOfAKilledRunIsRemovedAndAnythingNotProvablyOursStays) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> leave;
    bool runCompletes;
  };
  const ScratchDirectory elsewhere;
  const fs::path record = root_.path() / std::string(Drive::kScratchRecordName);
  // What a run killed before the end of its script leaves: its record and part of its trees.
  const auto killedRun = [&](const fs::path& root) {
    fs::create_directories(root / "~KLDTMP~" / "30" / "3.1" / "3.2");
    fs::create_directories(root / "~KLDTMP~" / "7");
    std::ofstream(root / "~KLDTMP~" / "TEST6.DAT") << "xyz";
    fs::create_directories(root / "~~KDTEMP");
    std::ofstream(root / "~~KDTEMP" / "TEST.DAT") << "x\r\n";
    // The record is kScratchRecordText followed by each tree's name, each name ending in \r\n.
    std::ofstream(record) << Drive::kScratchRecordText << "~KLDTMP~\r\n~~KDTEMP\r\n";
  };
  const Case cases[] = {
      {"a tree a killed run left", killedRun, true},
      {"a record cut short, by a run killed as it wrote it",
       [&](const fs::path&) { std::ofstream(record) << Drive::kScratchRecordText.substr(0, 5); },
       true},
      {"a directory no record names",
       [](const fs::path& root) { fs::create_directories(root / "~KLDTMP~" / "1"); }, false},
      {"a record and a file of the user's",
       [&](const fs::path& root) {
         killedRun(root);
         std::ofstream(root / "~KLDTMP~" / "30" / "NOTES.TXT") << "mine";
       },
       false},
      {"a record and a link out of the drive",
       [&](const fs::path& root) {
         killedRun(root);
         fs::remove_all(root / "~KLDTMP~" / "30");
         // Builds 3.1 through 3.9 elsewhere and links it in at 30, so that following the link
         // would reach paths shaped like the script's levels.
         fs::path chain = elsewhere.path();
         for (int link = 1; link <= 9; ++link)
           fs::create_directory(chain /= "3." + std::to_string(link));
         fs::create_directory_symlink(elsewhere.path(), root / "~KLDTMP~" / "30");
       },
       false},
      {"a record and a pipe",
       [&](const fs::path& root) {
         killedRun(root);
         ASSERT_EQ(::mkfifo((root / "~KLDTMP~" / "8").c_str(), 0600), 0);
       },
       false},
      {"a record in other words",
       [&](const fs::path& root) {
         killedRun(root);
         std::ofstream(record) << "my own notes\r\n~KLDTMP~\r\n";
       },
       false},
  };
  for (const Case& c : cases) {
    c.leave(root_.path());
    const auto scratchAndElsewhere = [&] {
      return std::pair(everythingUnder(root_.path() / "~KLDTMP~"),
                       everythingUnder(elsewhere.path()));
    };
    const auto before = scratchAndElsewhere();
    // Read before the run, which may remove the record.
    const std::string recordBefore = fs::exists(record) ? ScratchDirectory::contentOf(record) : "";
    MemoryHost host(settingsFor(root_.path(), root_.path()), &interpreter_);
    // run returns false when the test completes, so !run must match runCompletes.
    ASSERT_EQ(!run(host), c.runCompletes) << c.what;
    if (c.runCompletes) {
      EXPECT_EQ(ScratchDirectory::entries(root_.path()), userEntries()) << c.what;
    } else {
      ASSERT_EQ(host.failures.size(), 1u) << c.what;
      EXPECT_EQ(host.failures[0].first, ErrorCode::PathFileAccessError) << c.what;
      EXPECT_EQ(scratchAndElsewhere(), before) << c.what;
      // A record not in our words is the user's file and stays; ours are tidied with the rest.
      const bool usersRecord = recordBefore.starts_with("my own");
      EXPECT_EQ(fs::exists(record), usersRecord) << c.what;
    }
    // Clears the scratch trees and the record so that the next case starts with only the user's
    // entries.
    fs::remove_all(root_.path() / "~KLDTMP~");
    fs::remove_all(root_.path() / "~~KDTEMP");
    fs::remove(record);
  }
}

// Someone plants an entry in or beside the scratch while the test runs. The step that meets it
// fails, nothing outside the drive changes, and everything the run made goes, with any link or
// pipe planted inside its own directories; what holds data of someone else's stays, and so do the
// run's directories holding it, with the record naming them and a line saying so.
TEST_F(DiskStop, AnEntryPlantedWhileTheTestRunsIsNeitherFollowedNorTakenForTheRunsOwn) {
  const ScratchDirectory elsewhere;
  const fs::path outsideFile = elsewhere.path() / "outside.txt";
  const fs::path outsideDirectory = elsewhere.path() / "outside";
  std::ofstream(outsideFile) << "24 bytes of outside data";
  fs::create_directory(outsideDirectory);
  const fs::path record = root_.path() / std::string(Drive::kScratchRecordName);
  // The record a run writes for the two trees it makes.
  const std::string recordText =
      std::string(Drive::kScratchRecordText) + "~KLDTMP~\r\n~~KDTEMP\r\n";
  using Plant = std::function<void(const fs::path&)>;
  // A file of someone else's, with content the run never writes.
  const auto theirs = [](const fs::path& file) { std::ofstream(file) << "theirs"; };
  struct Case {
    const char* what;
    const char* plantedOnceThere;  // the entry whose making the plant waits for
    Plant plant;
    ErrorCode failure;
    std::map<std::string, std::string> left;  // under the root, besides the user's entries
  };
  const Case cases[] = {
      {"a link to an outside file at a file's name",
       "~KLDTMP~",
       [&](const fs::path& root) { fs::create_symlink(outsideFile, root / "~KLDTMP~/TEST5.DAT"); },
       ErrorCode::PathFileAccessError,
       {}},
      {"a link to an outside directory at a directory's name",
       "~KLDTMP~",
       [&](const fs::path& root) {
         fs::create_directory_symlink(outsideDirectory, root / "~KLDTMP~/30");
       },
       ErrorCode::PathFileAccessError,
       {}},
      {"a link to an outside directory in place of the run's current one",
       "~KLDTMP~/30",
       [&](const fs::path& root) {
         fs::remove(root / "~KLDTMP~/30");
         fs::create_directory_symlink(outsideDirectory, root / "~KLDTMP~/30");
       },
       ErrorCode::PathNotFound,
       {}},
      {"a pipe at a file's name",
       "~KLDTMP~",
       [](const fs::path& root) {
         ASSERT_EQ(::mkfifo((root / "~KLDTMP~/TEST5.DAT").c_str(), 0600), 0);
       },
       ErrorCode::PathFileAccessError,
       {}},
      {"a file in the root where a directory is to be made",
       "~KLDTMP~",
       [&](const fs::path& root) { theirs(root / "~~KDTEMP"); },
       ErrorCode::PathFileAccessError,
       {{"~~KDTEMP", "theirs"}}},
      {"a file in place of a directory the run made",
       "~~KDTEMP",
       [&](const fs::path& root) {
         fs::remove(root / "~~KDTEMP");
         theirs(root / "~~KDTEMP");
       },
       ErrorCode::PathNotFound,
       {{"~~KDTEMP", "theirs"}}},
      {"a file in a directory the run made, where it is to make one",
       "~KLDTMP~",
       [&](const fs::path& root) { theirs(root / "~KLDTMP~/5"); },
       ErrorCode::PathFileAccessError,
       {{"~KLDTMP~", "directory"},
        {"~KLDTMP~/5", "theirs"},
        {std::string(Drive::kScratchRecordName), recordText}}},
  };
  // Snapshots of the outside tree and of the root with only the user's entries, compared after
  // every case.
  const auto outsideBefore = everythingUnder(elsewhere.path());
  const auto usersBefore = everythingUnder(root_.path());
  for (const Case& c : cases) {
    MemoryHost host(settingsFor(root_.path(), root_.path()), &interpreter_);
    bool planted = false;
    bool outsideChanged = false;
    // Checked at every present, so even a change that is later undone is caught. The plant runs
    // once, at the first present after its awaited entry exists.
    host.display.onPresent = [&](const Screen&, const ScreenDamage&) {
      // Not even for a while: what the run would make out there it could also remove again.
      outsideChanged = outsideChanged || everythingUnder(elsewhere.path()) != outsideBefore;
      if (planted || !fs::exists(root_.path() / c.plantedOnceThere)) return;
      c.plant(root_.path());
      planted = true;
    };
    ASSERT_TRUE(run(host)) << c.what;
    ASSERT_TRUE(planted) << c.what;
    EXPECT_EQ(host.failures, (std::vector{std::pair(c.failure, 74)})) << c.what;
    EXPECT_FALSE(outsideChanged) << c.what;
    EXPECT_EQ(everythingUnder(elsewhere.path()), outsideBefore) << c.what;
    // The root must hold the user's entries plus exactly what the case says stays.
    auto expected = usersBefore;
    expected.insert(c.left.begin(), c.left.end());
    EXPECT_EQ(everythingUnder(root_.path()), expected) << c.what;
    // Only what is the run's own and stays is said.
    const std::string& said = host.console().scratchLeft();
    // The record stays only when run's directories hold someone else's data; then the line must
    // name both that directory and the record.
    if (c.left.contains(std::string(Drive::kScratchRecordName))) {
      EXPECT_NE(said.find((root_.path() / "~KLDTMP~").string()), std::string::npos) << said;
      EXPECT_NE(said.find(record.string()), std::string::npos) << said;
    } else {
      EXPECT_EQ(said, "") << c.what;
    }
    // Removes whatever the case left so the next case starts clean.
    for (const fs::path& made : {fs::path("~KLDTMP~"), fs::path("~~KDTEMP"), record.filename()})
      fs::remove_all(root_.path() / made);
  }
}

// Every host call of the disk test that changes the drive, made to fail in turn with one errno.
class DiskFault : public DiskStop, public ::testing::WithParamInterface<int> {};

TEST_P(DiskFault, EveryFailingDriveCallLeavesTheDriveAsFoundAndTheNextRunCompletes) {
  // The root as found, holding only the user's entries.
  const auto found = everythingUnder(root_.path());
  int calls = 0;
  {
    MemoryHost host(settingsFor(root_.path(), root_.path()), &interpreter_);
    // A first run with no fault counts the host calls that change the drive.
    host.console().drive().injectFaults([&](Drive::HostCall) { return ++calls, 0; });
    ASSERT_FALSE(run(host));
  }
  // The record's write and removal, 22 directories made and removed, and four files.
  ASSERT_GE(calls, 3 + 22 + 22 + 4 * 4) << "calls counted";
  // ENOSPC must be reported as DiskFull, and every other injected errno, here EIO, as
  // DeviceIoError.
  const ErrorCode expected = GetParam() == ENOSPC ? ErrorCode::DiskFull : ErrorCode::DeviceIoError;
  // Each counted call in turn is made to fail with the test's errno, while every other call
  // succeeds.
  for (int failing = 1; failing <= calls; ++failing) {
    {
      MemoryHost host(settingsFor(root_.path(), root_.path()), &interpreter_);
      int call = 0;
      host.console().drive().injectFaults(
          [&](Drive::HostCall) { return ++call == failing ? GetParam() : 0; });
      const bool ended = run(host);
      if (failing < calls) {
        ASSERT_TRUE(ended) << "call " << failing;
        ASSERT_EQ(host.failures.size(), 1u) << "call " << failing;
        EXPECT_EQ(host.failures[0], std::pair(expected, 74)) << "call " << failing;
        EXPECT_EQ(everythingUnder(root_.path()), found) << "call " << failing;
        EXPECT_EQ(host.console().scratchLeft(), "") << "call " << failing;
      } else {
        // The last call removes the record once the score is in: the run stands, the next tidies,
        // and the line for standard error names the record and the reason.
        ASSERT_FALSE(ended);
        const fs::path record = root_.path() / std::string(Drive::kScratchRecordName);
        EXPECT_TRUE(fs::exists(record));
        const std::string& said = host.console().scratchLeft();
        EXPECT_NE(said.find(record.string()), std::string::npos) << said;
        EXPECT_NE(said.find(std::generic_category().message(GetParam())), std::string::npos)
            << said;
      }
    }
    // After each faulted run, a fresh run must complete and leave the drive as found, tidying a
    // record left by a failed final removal.
    MemoryHost next(settingsFor(root_.path(), root_.path()), &interpreter_);
    ASSERT_FALSE(run(next)) << "after call " << failing;
    ASSERT_EQ(everythingUnder(root_.path()), found) << "after call " << failing;
  }
}

// Each errno gets a readable name in the test's name.
INSTANTIATE_TEST_SUITE_P(Errors, DiskFault, ::testing::Values(ENOSPC, EIO),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == ENOSPC ? "DiskFull" : "InputOutput");
                         });

}  // namespace
}  // namespace keldoran
