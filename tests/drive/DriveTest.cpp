/*
 * Checks Drive, which presents a host directory as a drive whose backslash paths resolve against a
 * current directory. The tests cover the path rules, the error code each refused operation
 * returns, and refusals to follow links or write into files the run did not make. They also cover
 * removing what a run created, together with the scratch lock and record, buffered writing and
 * line reading, and failures on a full or read-only tmpfs. Most tests share the DriveTest tree and
 * drive_, which starts at the root. A Result equal to std::nullopt means success, so ASSERT_FALSE
 * on a result asserts that the call worked.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ErrorCodePrinter.h"
#include "ScratchDirectory.h"
#include "console/drive/Drive.h"

namespace keldoran {
namespace {

namespace fs = std::filesystem;
using test::ScratchDirectory;

std::string contentsOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the bytes are on disk before the
// next line runs.
void writeHostFile(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// A drive over a scratch tree: \A\B, \C, the empty \E, \D holding F.TXT, and \F.TXT.
class DriveTest : public ::testing::Test {
 protected:
  // drive_ has already been constructed over the still-empty root by the time this body builds the
  // tree; the tests call it only afterwards.
  DriveTest() {
    fs::create_directories(root() / "A" / "B");
    fs::create_directories(root() / "C");
    fs::create_directories(root() / "E");
    fs::create_directories(root() / "D");
    writeHostFile(root() / "D" / "F.TXT", "x");
    writeHostFile(root() / "F.TXT", "x");
  }
  const fs::path& root() const { return scratch_.path(); }

  ScratchDirectory scratch_;
  // Declared after scratch_ so the directory exists when the drive is built; root and start are
  // both the scratch root.
  Drive drive_{scratch_.path(), scratch_.path()};
};

// One changeDirectory case; a default-constructed result means success.
struct PathCase {
  const char* start;
  std::string path;
  const char* expected;  // the current directory afterwards
  Drive::Result result;
};

// Traced examples: from \A, ..\..\..\C climbs to the root, stays there on the extra .., then
// enters C; from \A\B, a lone backslash goes to the root. A failing case leaves the current
// directory where it started.
TEST_F(DriveTest, ChangeDirectoryFollowsTheOldPathRules) {
  const PathCase cases[] = {
      {"\\", "A", "\\A", {}},
      {"\\A", "B", "\\A\\B", {}},
      {"\\A\\B", "\\C", "\\C", {}},
      {"\\A\\B", "..", "\\A", {}},
      {"\\A\\B", "..\\..", "\\", {}},
      {"\\", "..", "\\", {}},
      {"\\A", "..\\..\\..\\C", "\\C", {}},
      {"\\A\\B", "\\", "\\", {}},
      {"\\", "A\\B\\", "\\A\\B", {}},
      {"\\", "A\\.\\B", "\\A\\B", {}},
      {"\\", ".", "\\", {}},
      {"\\A", "X", "\\A", ErrorCode::PathNotFound},
      {"\\A", "a", "\\A", ErrorCode::PathNotFound},  // names are used as written
      {"\\", "F.TXT", "\\", ErrorCode::PathNotFound},
      {"\\", "", "\\", ErrorCode::PathNotFound},
      // Names the host cannot hold as one name are refused, even where the host has a path.
      {"\\", "A/B", "\\", ErrorCode::PathNotFound},
      {"\\A\\B", "../..", "\\A\\B", ErrorCode::PathNotFound},
      {"\\", std::string("A\0B", 3), "\\", ErrorCode::PathNotFound},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " then " + c.path);
    // Every case first sets its own start, so no case depends on the outcome of the one before.
    ASSERT_EQ(drive_.setCurrentDirectory(c.start), std::nullopt);
    EXPECT_EQ(drive_.changeDirectory(c.path), c.result);
    EXPECT_EQ(drive_.currentDirectory(), c.expected);
  }
}

// From \A, ..\..\M goes up to the root, the second .. stays there, and M is made at the root;
// ..\F.TXT likewise names the root's F.TXT.
TEST_F(DriveTest, RelativeOperationsResolveAgainstTheCurrentDirectory) {
  ASSERT_EQ(drive_.changeDirectory("A"), std::nullopt);
  EXPECT_EQ(drive_.makeDirectory("N"), std::nullopt);
  EXPECT_TRUE(fs::is_directory(root() / "A" / "N"));
  EXPECT_EQ(drive_.makeDirectory("..\\..\\M"), std::nullopt);
  EXPECT_TRUE(fs::is_directory(root() / "M"));
  EXPECT_EQ(drive_.removeDirectory("\\A\\N"), std::nullopt);
  EXPECT_FALSE(fs::exists(root() / "A" / "N"));
  EXPECT_EQ(drive_.deleteFile("..\\F.TXT"), std::nullopt);
  EXPECT_FALSE(fs::exists(root() / "F.TXT"));
}

// The start directory counts only when it lies inside the root by whole path components. root/ST
// shares the text prefix of root/S but is not under it, so that drive starts at the root, as does
// a start above the root.
TEST(DriveStartTest, StartsInTheStartDirectoryOnlyInsideTheRoot) {
  ScratchDirectory scratch;
  fs::create_directories(scratch.path() / "R" / "S" / "T");
  fs::path root = scratch.path() / "R";
  EXPECT_EQ(Drive(root, root / "S" / "T").currentDirectory(), "\\S\\T");
  EXPECT_EQ(Drive(root, root).currentDirectory(), "\\");
  EXPECT_EQ(Drive(root, scratch.path()).currentDirectory(), "\\");
  EXPECT_EQ(Drive(root / "S", root / "ST").currentDirectory(), "\\");
  // A root given with a trailing slash or through "." is the same directory.
  EXPECT_EQ(Drive(root.string() + "/", root / "S" / "." / "T").currentDirectory(), "\\S\\T");
}

// Each operation takes the drive to act on, so one table can run against a fresh drive or a shared
// one.
struct RefusalCase {
  const char* name;
  std::function<Drive::Result(Drive&)> operation;
  ErrorCode expected;
};

// The same missing directory maps to different codes by operation: deleteFile gives FileNotFound
// where openForReading gives PathNotFound.
TEST_F(DriveTest, RefusalsCarryTheirOperationsErrorCodes) {
  const RefusalCase cases[] = {
      {"make existing directory", [](Drive& d) { return d.makeDirectory("A"); },
       ErrorCode::PathFileAccessError},
      {"make over a file", [](Drive& d) { return d.makeDirectory("F.TXT"); },
       ErrorCode::PathFileAccessError},
      {"make in missing directory", [](Drive& d) { return d.makeDirectory("X\\Y"); },
       ErrorCode::PathNotFound},
      {"enter missing directory", [](Drive& d) { return d.changeDirectory("X"); },
       ErrorCode::PathNotFound},
      {"remove non-empty directory", [](Drive& d) { return d.removeDirectory("D"); },
       ErrorCode::PathFileAccessError},
      {"remove missing directory", [](Drive& d) { return d.removeDirectory("X"); },
       ErrorCode::PathNotFound},
      {"remove the root", [](Drive& d) { return d.removeDirectory("\\"); },
       ErrorCode::PathFileAccessError},
      {"remove the current directory",
       [](Drive& d) {
         (void)d.changeDirectory("E");
         // The change into E succeeds first, so this removes the current directory by its absolute
         // name, which is still refused.
         return d.removeDirectory("\\E");
       },
       ErrorCode::PathFileAccessError},
      {"delete missing file", [](Drive& d) { return d.deleteFile("X.TXT"); },
       ErrorCode::FileNotFound},
      {"delete in missing directory", [](Drive& d) { return d.deleteFile("X\\F.TXT"); },
       ErrorCode::FileNotFound},
      {"delete a directory", [](Drive& d) { return d.deleteFile("E"); },
       ErrorCode::PathFileAccessError},
      {"delete refused name", [](Drive& d) { return d.deleteFile("D/F.TXT"); },
       ErrorCode::FileNotFound},
      {"read missing file", [](Drive& d) { return d.openForReading("X.TXT"); },
       ErrorCode::FileNotFound},
      {"read in missing directory", [](Drive& d) { return d.openForReading("X\\F.TXT"); },
       ErrorCode::PathNotFound},
      {"read through a file", [](Drive& d) { return d.openForReading("F.TXT\\G"); },
       ErrorCode::PathNotFound},
      {"read a directory", [](Drive& d) { return d.openForReading("E"); },
       ErrorCode::PathFileAccessError},
      {"write in missing directory", [](Drive& d) { return d.openForWriting("X\\F.TXT"); },
       ErrorCode::PathNotFound},
      {"write over a directory", [](Drive& d) { return d.openForWriting("E"); },
       ErrorCode::PathFileAccessError},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh drive per case keeps the change into E in one case from carrying into the next.
    Drive drive(root(), root());
    EXPECT_EQ(c.operation(drive), c.expected);
  }
  // Nothing was removed on the way.
  EXPECT_TRUE(fs::exists(root() / "D" / "F.TXT"));
  // Refused removals and deletions must have left D's file and the empty E in place.
  EXPECT_TRUE(fs::is_directory(root() / "E"));
}

// Sets up a directory link LD, a file link LF.TXT, a named pipe P, and a directory NEW made by the
// drive into which the host then puts THEIRS.TXT. Every changing operation on these must be
// refused; the NEW case shows that a directory the run made does not make the files inside it the
// run's.
TEST_F(DriveTest, NothingThatChangesTheDriveFollowsALinkOrReusesAFileOfSomeoneElses) {
  fs::create_directory_symlink(root() / "D", root() / "LD");
  fs::create_symlink(root() / "D" / "F.TXT", root() / "LF.TXT");
  ASSERT_EQ(::mkfifo((root() / "P").c_str(), 0600), 0);
  // Made through the drive, so NEW counts as made by the run.
  ASSERT_FALSE(drive_.makeDirectory("\\NEW"));
  writeHostFile(root() / "NEW" / "THEIRS.TXT", "theirs");
  const RefusalCase cases[] = {
      {"enter a linked directory", [](Drive& d) { return d.changeDirectory("LD"); },
       ErrorCode::PathNotFound},
      {"make in a linked directory", [](Drive& d) { return d.makeDirectory("LD\\N"); },
       ErrorCode::PathNotFound},
      {"write in a linked directory", [](Drive& d) { return d.openForWriting("LD\\N.TXT"); },
       ErrorCode::PathNotFound},
      {"write through a link to a file", [](Drive& d) { return d.openForWriting("LF.TXT"); },
       ErrorCode::PathFileAccessError},
      {"write to a pipe, which would wait for a reader",
       [](Drive& d) { return d.openForWriting("P"); }, ErrorCode::PathFileAccessError},
      {"write over a file someone put into a directory the run made",
       [](Drive& d) { return d.openForWriting("NEW\\THEIRS.TXT"); },
       ErrorCode::PathFileAccessError},
      {"delete in a linked directory", [](Drive& d) { return d.deleteFile("LD\\F.TXT"); },
       ErrorCode::FileNotFound},
      {"delete a link", [](Drive& d) { return d.deleteFile("LF.TXT"); },
       ErrorCode::PathFileAccessError},
      {"delete a pipe", [](Drive& d) { return d.deleteFile("P"); }, ErrorCode::PathFileAccessError},
      {"remove a linked directory", [](Drive& d) { return d.removeDirectory("LD"); },
       ErrorCode::PathNotFound},
  };
  // All cases share drive_; after each one the current directory must still be the root, so the
  // refused change into LD moved nothing.
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.operation(drive_), c.expected);
    EXPECT_EQ(drive_.currentDirectory(), "\\");
  }
  // The link targets, the pipe and the user's file must be untouched after every refusal.
  EXPECT_EQ(ScratchDirectory::entries(root() / "D"), std::set<std::string>{"F.TXT"});
  EXPECT_EQ(contentsOf(root() / "D" / "F.TXT"), "x");
  EXPECT_EQ(contentsOf(root() / "NEW" / "THEIRS.TXT"), "theirs");
  EXPECT_TRUE(fs::is_symlink(root() / "LD"));
  EXPECT_TRUE(fs::is_symlink(root() / "LF.TXT"));
  EXPECT_TRUE(fs::is_fifo(root() / "P"));
  // Reading is no change: it follows a link as the host does.
  EXPECT_EQ(drive_.openForReading("LF.TXT"), std::nullopt);
}

// F.TXT existed before, so opening it for writing empties it without recording it; NEW, NEW\SUB
// and C\MADE.TXT are recorded. removeCreated takes SUB and MADE.TXT, keeps NEW because the host
// put THEIRS.TXT into it, and keeps F.TXT and the pre-existing C.
TEST_F(DriveTest, RemovingWhatTheRunMadeLeavesWhatWasThereBefore) {
  ASSERT_FALSE(drive_.holdsCreated());
  ASSERT_FALSE(drive_.makeDirectory("\\NEW"));
  ASSERT_FALSE(drive_.makeDirectory("\\NEW\\SUB"));
  ASSERT_FALSE(drive_.openForWriting("\\F.TXT"));  // there before: emptied, not made
  // Closes the emptied F.TXT; the half-written MADE.TXT is still open when removeCreated runs.
  ASSERT_FALSE(drive_.closeAll());
  ASSERT_FALSE(drive_.openForWriting("\\C\\MADE.TXT"));
  ASSERT_FALSE(drive_.writeText("half written"));
  EXPECT_TRUE(drive_.holdsCreated());
  // A file someone else put into a directory of ours keeps that directory.
  writeHostFile(root() / "NEW" / "THEIRS.TXT", "theirs");

  drive_.removeCreated();
  EXPECT_FALSE(drive_.holdsCreated());
  EXPECT_FALSE(fs::exists(root() / "C" / "MADE.TXT"));
  EXPECT_FALSE(fs::exists(root() / "NEW" / "SUB"));
  EXPECT_TRUE(fs::exists(root() / "NEW" / "THEIRS.TXT"));
  EXPECT_TRUE(fs::exists(root() / "F.TXT"));
  EXPECT_TRUE(fs::exists(root() / "C"));
}

// Removing \S through the drive drops it from what the run made, so the S the host makes
// afterwards survives removeCreated.
TEST_F(DriveTest, WhatTheRunRemovedItselfIsNoLongerItsToRemove) {
  ASSERT_FALSE(drive_.makeDirectory("\\S"));
  ASSERT_FALSE(drive_.removeDirectory("\\S"));
  EXPECT_FALSE(drive_.holdsCreated());
  // Someone else makes the same name afterwards: it is theirs.
  fs::create_directory(root() / "S");
  drive_.removeCreated();
  EXPECT_TRUE(fs::exists(root() / "S"));
}

// With DriveWait::No a second lock attempt fails at once instead of waiting. removeCreated
// releases drive_'s lock, letting other take it, after which drive_ is refused in turn. The final
// listing is the original tree, so neither lock leaves a file behind.
TEST_F(DriveTest, OneDriveAtATimeHoldsTheScratchAndTheLockLeavesNothing) {
  Drive other(root(), root());
  ASSERT_TRUE(drive_.lockScratch(Drive::DriveWait::No));
  EXPECT_FALSE(other.lockScratch(Drive::DriveWait::No));
  drive_.removeCreated();
  EXPECT_TRUE(other.lockScratch(Drive::DriveWait::No));
  EXPECT_FALSE(drive_.lockScratch(Drive::DriveWait::No));
  other.removeCreated();
  EXPECT_EQ(ScratchDirectory::entries(root()),
            (std::set<std::string>{"A", "C", "D", "E", "F.TXT"}));
}

TEST_F(DriveTest, TheRecordNamesWhatTheRunWillMakeAndStaysWhileSomethingOfItStays) {
  const fs::path record = root() / std::string(Drive::kScratchRecordName);
  const std::string_view entries[] = {"SUB"};
  const ScratchTree trees[] = {{"NEW", entries}, {"C", entries}};  // C was there before
  ASSERT_TRUE(drive_.lockScratch(Drive::DriveWait::No));
  // claimScratch writes the record: kScratchRecordText, then each tree not yet present followed by
  // CR LF; C existed, so only NEW is listed.
  ASSERT_EQ(drive_.claimScratch(trees), std::nullopt);
  EXPECT_EQ(contentsOf(record), std::string(Drive::kScratchRecordText) + "NEW\r\n");
  ASSERT_FALSE(drive_.makeDirectory("\\NEW"));
  ASSERT_FALSE(drive_.makeDirectory("\\NEW\\SUB"));
  writeHostFile(root() / "NEW" / "THEIRS.TXT", "theirs");
  // THEIRS.TXT keeps NEW, so only SUB goes and the record naming NEW stays.
  drive_.removeCreated();
  EXPECT_FALSE(fs::exists(root() / "NEW" / "SUB"));
  ASSERT_TRUE(fs::exists(record)) << "names NEW, which could not be removed";

  // The next run tidies NEW only once it holds nothing but what the run makes.
  for (const bool usersFileThere : {true, false}) {
    // First pass: THEIRS.TXT stays, so the next claim leaves NEW. Second pass: the file is gone,
    // NEW is empty, and claiming removes it. Either way removeCreated deletes the record.
    if (!usersFileThere) fs::remove(root() / "NEW" / "THEIRS.TXT");
    // Restores the record each pass, since the previous pass's removeCreated deleted it.
    writeHostFile(record, std::string(Drive::kScratchRecordText) + "NEW\r\n");
    Drive next(root(), root());
    ASSERT_TRUE(next.lockScratch(Drive::DriveWait::No));
    ASSERT_EQ(next.claimScratch(trees), std::nullopt);
    EXPECT_EQ(fs::exists(root() / "NEW" / "THEIRS.TXT"), usersFileThere);
    EXPECT_EQ(fs::exists(root() / "NEW"), usersFileThere);
    next.removeCreated();
    EXPECT_FALSE(fs::exists(record));
  }
}

// A deploy tool switching a link: the root is renamed, and maybe a link to another folder takes
// its name, right after the record is made. Everything still lands in the root held from the
// start and goes from there; what stays is named where it is now.
TEST(DriveRootTest, ARootRenamedOrReplacedByALinkMidRunKeepsTheScratchInItself) {
  for (const bool linkTakesItsName : {false, true}) {
    for (const bool usersFileStays : {false, true}) {
      SCOPED_TRACE(std::string(linkTakesItsName ? "replaced by a link" : "renamed") +
                   (usersFileStays ? ", a file of the user's stays" : ""));
      ScratchDirectory scratch;
      const fs::path named = scratch.path() / "drive";
      const fs::path moved = scratch.path() / "moved";
      const fs::path other = scratch.path() / "other";
      fs::create_directories(named);
      fs::create_directories(other);
      Drive drive(named, named);
      bool swapped = false;
      // The hook runs before host calls; returning 0 injects no error. On the first MakeDirectory
      // call it renames the root to moved and, in the link variant, puts a link to other under the
      // old name.
      drive.injectFaults([&](Drive::HostCall call) {
        if (call == Drive::HostCall::MakeDirectory && !swapped) {
          swapped = true;
          fs::rename(named, moved);
          if (linkTakesItsName) fs::create_directory_symlink(other, named);
        }
        return 0;
      });
      const std::string_view entries[] = {"SUB", "SUB\\F.TXT"};
      const ScratchTree trees[] = {{"NEW", entries}};
      ASSERT_TRUE(drive.lockScratch(Drive::DriveWait::No));
      ASSERT_EQ(drive.claimScratch(trees), std::nullopt);
      ASSERT_EQ(drive.makeDirectory("\\NEW"), std::nullopt);
      ASSERT_TRUE(swapped);
      // Everything from here runs after the root moved, and all of it must land under moved, never
      // in other.
      ASSERT_EQ(drive.changeDirectory("\\NEW"), std::nullopt);
      ASSERT_EQ(drive.makeDirectory("SUB"), std::nullopt);
      ASSERT_EQ(drive.openForWriting("SUB\\F.TXT"), std::nullopt);
      ASSERT_EQ(drive.writeText("data"), std::nullopt);
      ASSERT_EQ(drive.closeAll(), std::nullopt);
      ASSERT_EQ(drive.openWholeForReading("SUB\\F.TXT", 100), std::nullopt);
      std::string line;
      ASSERT_EQ(drive.readLine(line), std::nullopt);
      EXPECT_EQ(line, "data");
      EXPECT_EQ(ScratchDirectory::entries(other), std::set<std::string>{});
      if (usersFileStays) writeHostFile(moved / "NEW" / "THEIRS.TXT", "theirs");

      // removeCreated returns text about what stayed. It is empty when everything went; otherwise
      // it starts with "could not remove" and the moved NEW path, and names KELDORAN.TAG under
      // moved.
      const std::string stayed = drive.removeCreated();
      EXPECT_EQ(ScratchDirectory::entries(other), std::set<std::string>{});
      if (usersFileStays) {
        EXPECT_EQ(stayed.rfind("could not remove " + (moved / "NEW").string() + " (", 0), 0u)
            << stayed;
        EXPECT_NE(stayed.find((moved / "KELDORAN.TAG").string()), std::string::npos) << stayed;
      } else {
        EXPECT_EQ(stayed, "");
        // With no user file, moved is left empty, the record included.
        EXPECT_EQ(ScratchDirectory::entries(moved), std::set<std::string>{});
      }
    }
  }
}

// Writes are buffered: after "AB" and CR LF the file is still 0 bytes, and only closeAll writes
// them out.
TEST_F(DriveTest, WrittenBytesReachTheDiskWhenTheBufferFillsOrTheFileCloses) {
  ASSERT_EQ(drive_.openForWriting("C\\OUT.DAT"), std::nullopt);
  ASSERT_EQ(drive_.writeText("AB"), std::nullopt);
  ASSERT_EQ(drive_.writeText("\r\n"), std::nullopt);
  EXPECT_EQ(fs::file_size(root() / "C" / "OUT.DAT"), 0u);
  ASSERT_EQ(drive_.closeAll(), std::nullopt);
  EXPECT_EQ(contentsOf(root() / "C" / "OUT.DAT"), "AB\r\n");

  // Opening empties the file; one write call per character, as the disk test makes them.
  ASSERT_EQ(drive_.openForWriting("\\C\\OUT.DAT"), std::nullopt);
  EXPECT_EQ(fs::file_size(root() / "C" / "OUT.DAT"), 0u);
  std::string expected;
  // kFileBufferBytes + 10 one-byte writes fill the buffer once, so exactly kFileBufferBytes bytes
  // reach the file and the last 10 wait for closeAll. The bytes cycle through 97 values starting
  // at 0x21.
  for (std::size_t i = 0; i < Drive::kFileBufferBytes + 10; ++i) {
    std::string unit(1, static_cast<char>(0x21 + i % 97));
    expected += unit;
    ASSERT_EQ(drive_.writeText(unit), std::nullopt);
  }
  EXPECT_EQ(fs::file_size(root() / "C" / "OUT.DAT"), Drive::kFileBufferBytes);
  ASSERT_EQ(drive_.closeAll(), std::nullopt);
  EXPECT_EQ(contentsOf(root() / "C" / "OUT.DAT"), expected);
  // A second closeAll with nothing open still succeeds.
  EXPECT_EQ(drive_.closeAll(), std::nullopt);
}

TEST_F(DriveTest, ReadLineTakesEachKindOfLineEnd) {
  // A CR LF split across the read buffer's edge is still one line end.
  std::string start = "AB\r\nC\rD\nE\r\n\r\n\x81\x1a\r\n";
  // start is 17 bytes, so start plus longLine is kFileBufferBytes - 1 bytes: the CR lands as the
  // buffer's last byte and the LF as the next buffer's first. "C" then CR and "D" then LF show
  // that a lone CR or LF also ends a line; the final F with no line end is still a line.
  std::string longLine(Drive::kFileBufferBytes - 1 - start.size(), 'L');
  writeHostFile(root() / "IN.TXT", start + longLine + "\r\nF");
  ASSERT_EQ(drive_.openForReading("IN.TXT"), std::nullopt);
  std::vector<std::string> lines;
  for (;;) {
    bool atEnd = false;
    ASSERT_EQ(drive_.atEndOfFile(atEnd), std::nullopt);
    if (atEnd) break;
    std::string line;
    ASSERT_EQ(drive_.readLine(line), std::nullopt);
    lines.push_back(line);
  }
  // The bytes 0x81 and 0x1a come back unchanged as a line of their own.
  EXPECT_EQ(lines, (std::vector<std::string>{"AB", "C", "D", "E", "", "\x81\x1a", longLine, "F"}));
  std::string line = "stale";
  // Reading past the end succeeds and clears the line, overwriting "stale" with an empty string.
  EXPECT_EQ(drive_.readLine(line), std::nullopt);
  EXPECT_EQ(line, "");
  EXPECT_EQ(drive_.closeAll(), std::nullopt);
}

TEST_F(DriveTest, AnEmptyFileIsAtItsEndAtOnce) {
  writeHostFile(root() / "EMPTY.TXT", "");
  ASSERT_EQ(drive_.openForReading("EMPTY.TXT"), std::nullopt);
  bool atEnd = false;
  EXPECT_EQ(drive_.atEndOfFile(atEnd), std::nullopt);
  EXPECT_TRUE(atEnd);
}

TEST_F(DriveTest, OpeningAnotherFileWritesOutTheOneStillOpen) {
  ASSERT_EQ(drive_.openForWriting("ONE.DAT"), std::nullopt);
  ASSERT_EQ(drive_.writeText("one"), std::nullopt);
  // Opening ONE.DAT for reading first writes out the still-buffered "one", so the read sees it.
  ASSERT_EQ(drive_.openForReading("ONE.DAT"), std::nullopt);
  std::string line;
  ASSERT_EQ(drive_.readLine(line), std::nullopt);
  EXPECT_EQ(line, "one");
}

TEST_F(DriveTest, ADiskWithNoRoomFailsAtCloseWithDiskFull) {
  // Every Write host call fails with ENOSPC. writeText still succeeds because the byte only goes
  // into the buffer; the failure surfaces as DiskFull when closeAll flushes.
  drive_.injectFaults(
      [](Drive::HostCall call) { return call == Drive::HostCall::Write ? ENOSPC : 0; });
  ASSERT_EQ(drive_.openForWriting("FULL.DAT"), std::nullopt);
  EXPECT_EQ(drive_.writeText("x"), std::nullopt);
  EXPECT_EQ(drive_.closeAll(), ErrorCode::DiskFull);
  // The file is closed all the same.
  EXPECT_EQ(drive_.closeAll(), std::nullopt);
}

// A small tmpfs mounted over a scratch directory, for a really full or read-only disk.
class SmallDisk {
 public:
  // On mount failure the errno text is kept and mounted_ stays false, so the test can skip instead
  // of failing.
  SmallDisk(const fs::path& at, const char* options) : at_(at) {
    fs::create_directories(at_);
    if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, options) != 0) {
      failure_ = std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    // MNT_DETACH unmounts lazily, so teardown goes through even while the mount is still busy.
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& failure() const { return failure_; }
  bool makeReadOnly() {
    // Remounts the same tmpfs read-only in place, keeping what was written before.
    return ::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  fs::path at_;
  bool mounted_ = false;
  std::string failure_;
};

// The root is the 16k tmpfs and the start is its parent, outside it, so the drive starts at the
// root. Up to 64 Ki one-byte writes run until one fails. The error may come from a flush while
// writing or from closeAll, and either way must be DiskFull; the second closeAll shows the file
// was closed regardless.
TEST(DriveDiskTest, AFullDiskFailsWithDiskFull) {
  ScratchDirectory scratch;
  SmallDisk disk(scratch.path() / "disk", "size=16k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << disk.failure();
  Drive drive(scratch.path() / "disk", scratch.path());
  ASSERT_EQ(drive.openForWriting("BIG.DAT"), std::nullopt);
  Drive::Result failure;
  for (int i = 0; i < 64 * 1024 && !failure; ++i) failure = drive.writeText("x");
  if (!failure) failure = drive.closeAll();
  EXPECT_EQ(failure, ErrorCode::DiskFull);
  EXPECT_EQ(drive.closeAll(), std::nullopt);
}

// The tree is made before the remount. Every change then fails with PermissionDenied, while
// changeDirectory, which writes nothing, still succeeds.
TEST(DriveDiskTest, AWriteProtectedDiskFailsWithPermissionDenied) {
  ScratchDirectory scratch;
  SmallDisk disk(scratch.path() / "disk", "size=16k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << disk.failure();
  fs::create_directories(scratch.path() / "disk" / "D");
  writeHostFile(scratch.path() / "disk" / "F.TXT", "x");
  ASSERT_TRUE(disk.makeReadOnly());
  Drive drive(scratch.path() / "disk", scratch.path());
  EXPECT_EQ(drive.makeDirectory("N"), ErrorCode::PermissionDenied);
  EXPECT_EQ(drive.removeDirectory("D"), ErrorCode::PermissionDenied);
  EXPECT_EQ(drive.openForWriting("F.TXT"), ErrorCode::PermissionDenied);
  EXPECT_EQ(drive.deleteFile("F.TXT"), ErrorCode::PermissionDenied);
  EXPECT_EQ(drive.changeDirectory("D"), std::nullopt);
}

}  // namespace
}  // namespace keldoran
