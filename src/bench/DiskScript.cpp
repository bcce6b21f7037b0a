/*
 * Holds the disk test as a fixed table of 115 file-system steps and runs them one by one through
 * the Console, updating a progress row after each. The script builds scratch directories under the
 * root, walks down and back up through them, and writes and deletes files of random characters. It
 * then removes everything deepest first and ends in the root. The clock spans every step from the
 * second on. A second table lists, for each scratch directory, everything the script makes there.
 */
#include "bench/DiskScript.h"

#include <array>
#include <cmath>
#include <string>

#include "bench/TestScreenFrame.h"

namespace keldoran {
namespace {

using enum DiskOperation;
using enum DiskThen;

// Removal goes deepest first, each directory from its parent after a Shell CD, because a directory
// must be empty to be removed: 3.9 goes first from inside 3.8, and 3.1 goes last from inside 30.
constexpr std::array<DiskStep, 115> kScript{{
    {ChangeDirectory, "\\", NextCellNext},  // 1
    {StartClock, "", Nothing},
    {MakeDirectory, "~KLDTMP~", Nothing},
    {ChangeDirectory, "~KLDTMP~", Nothing},
    {MakeDirectory, "1", Nothing},
    {MakeDirectory, "2", ClockCellNext},
    {MakeDirectory, "3", Nothing},
    {MakeDirectory, "4", ClockCellNext},
    {MakeDirectory, "5", Nothing},
    {MakeDirectory, "6", ClockCellNext},  // 10
    {MakeDirectory, "7", Nothing},
    {MakeDirectory, "8", ClockCellNext},
    {MakeDirectory, "9", Nothing},
    {MakeDirectory, "10", ClockCellNext},
    {MakeDirectory, "30", Nothing},
    {ChangeDirectory, "30", ClockCellNext},
    {MakeDirectory, "3.1", Nothing},
    {ChangeDirectory, "3.1", ClockCellNext},
    {MakeDirectory, "3.2", Nothing},
    {ChangeDirectory, "3.2", Nothing},  // 20
    {MakeDirectory, "3.3", ClockCellNext},
    {ChangeDirectory, "3.3", Nothing},
    {MakeDirectory, "3.4", ClockCellNext},
    {ChangeDirectory, "3.4", Nothing},
    {MakeDirectory, "3.5", ClockCellNext},
    {ChangeDirectory, "3.5", Nothing},
    {MakeDirectory, "3.6", ClockCellNext},
    {ChangeDirectory, "3.6", Nothing},
    {MakeDirectory, "3.7", ClockCellNext},
    {ChangeDirectory, "3.7", Nothing},  // 30
    {MakeDirectory, "3.8", ClockCellNext},
    {ChangeDirectory, "3.8", Nothing},
    {MakeDirectory, "3.9", ClockCellNext},
    {ChangeDirectory, "3.9", Nothing},
    {ChangeDirectory, "\\~KLDTMP~\\30", ClockCellNext},
    {ChangeDirectory, "3.1", Clock},
    {ChangeDirectory, "3.2", CellNext},
    {ChangeDirectory, "3.3", Clock},
    {ChangeDirectory, "3.4", Nothing},
    {WriteCharacters, "\\~KLDTMP~\\TEST5.DAT", Nothing},  // 40
    {DeleteFile, "\\~KLDTMP~\\TEST5.DAT", CellNext},
    {ChangeDirectory, "3.5", Clock},
    {ChangeDirectory, "3.6", CellNext},
    {ChangeDirectory, "3.7", Clock},
    {ChangeDirectory, "3.8", CellNext},
    {ChangeDirectory, "3.9", Clock},
    {Shell, "CD..", CellNext},
    {Shell, "CD..", Clock},
    {Shell, "CD..", Nothing},
    {WriteCharacters, "\\~KLDTMP~\\TEST6.DAT", Nothing},  // 50
    {DeleteFile, "\\~KLDTMP~\\TEST6.DAT", CellNext},
    {Shell, "CD..", Clock},
    {Shell, "CD..", CellNext},
    {Shell, "CD..", Clock},
    {Shell, "CD..", CellNext},
    {Shell, "CD..", Clock},
    {Shell, "CD..", ClockCellNext},
    {Shell, "CD\\~KLDTMP~\\30\\3.1\\3.2\\3.3\\3.4\\3.5\\3.6\\3.7\\3.8", Nothing},
    {RemoveDirectory, "3.9", ClockCellNext},
    {Shell, "CD\\~KLDTMP~\\30\\3.1\\3.2\\3.3\\3.4\\3.5\\3.6\\3.7", CellNext},  // 60
    {RemoveDirectory, "3.8", Clock},
    {Shell, "CD\\~KLDTMP~\\30\\3.1\\3.2\\3.3\\3.4\\3.5\\3.6", CellNext},
    {RemoveDirectory, "3.7", ClockCellNext},
    {Shell, "CD\\~KLDTMP~\\30\\3.1\\3.2\\3.3\\3.4\\3.5", Nothing},
    {RemoveDirectory, "3.6", ClockCellNext},
    {Shell, "CD\\~KLDTMP~\\30\\3.1\\3.2\\3.3\\3.4", CellNext},
    {RemoveDirectory, "3.5", ClockCellNext},
    {Shell, "CD\\~KLDTMP~\\30\\3.1\\3.2\\3.3", Nothing},
    {RemoveDirectory, "3.4", ClockCellNext},
    {Shell, "CD\\~KLDTMP~\\30\\3.1\\3.2", Nothing},  // 70
    {RemoveDirectory, "3.3", ClockCellNext},
    {Shell, "CD\\~KLDTMP~\\30\\3.1", Nothing},
    {RemoveDirectory, "3.2", Nothing},
    {Shell, "CD\\~KLDTMP~\\30", Nothing},
    {RemoveDirectory, "3.1", Nothing},
    {ChangeDirectory, "\\~KLDTMP~", ClockCellNext},
    {RemoveDirectory, "1", Nothing},
    {RemoveDirectory, "2", ClockCellNext},
    {RemoveDirectory, "3", Nothing},
    {RemoveDirectory, "4", ClockCellNext},  // 80
    {RemoveDirectory, "5", Nothing},
    {RemoveDirectory, "6", ClockCellNext},
    {RemoveDirectory, "7", Nothing},
    {RemoveDirectory, "8", ClockCellNext},
    {RemoveDirectory, "9", Nothing},
    {RemoveDirectory, "10", ClockCellNext},
    {RemoveDirectory, "30", ClockCellNext},
    {Shell, "CD\\", Nothing},
    {MakeDirectory, "~~KDTEMP", Nothing},
    {ChangeDirectory, "~~KDTEMP", Nothing},  // 90
    {Shell, "CD..", ClockCellNext},
    {ChangeDirectory, "~~KDTEMP", Nothing},
    {Shell, "CD..", ClockCellNext},
    {ChangeDirectory, "~~KDTEMP", Nothing},
    {Shell, "CD..", Clock},
    {ChangeDirectory, "~~KDTEMP", Nothing},
    {Shell, "CD..", ClockCellNext},
    {ChangeDirectory, "~~KDTEMP", Nothing},
    {Shell, "CD..", Clock},
    {ChangeDirectory, "~~KDTEMP", Nothing},  // 100
    {Shell, "CD..", ClockCellNext},
    {ChangeDirectory, "~~KDTEMP", Nothing},
    {Shell, "CD..", ClockCell},
    {WriteLines, "~~KDTEMP\\TEST.DAT", Nothing},
    {DeleteFile, "\\~~KDTEMP\\TEST.DAT", Next},
    {ChangeDirectory, "~~KDTEMP", Nothing},
    {Shell, "CD..", ClockCellNext},
    {ChangeDirectory, "~~KDTEMP", Nothing},
    {Shell, "CD..", ClockCellNext},
    {WritePairs, "~~KDTEMP\\TEST3.DAT", Nothing},  // 110
    {DeleteFile, "\\~~KDTEMP\\TEST3.DAT", Nothing},
    {RemoveDirectory, "~~KDTEMP", Clock},
    {ChangeDirectory, "\\", ClockCell},
    {RemoveDirectory, "~KLDTMP~", Nothing},
    {StopClock, "", Nothing},  // 115
}};

// Every file and directory the script makes under ~KLDTMP~, relative to it, files first and then
// deepest first, so removing them in this order empties each directory before it is removed.
constexpr std::array<std::string_view, 22> kMainTreeEntries{{
    "TEST5.DAT",
    "TEST6.DAT",
    "30\\3.1\\3.2\\3.3\\3.4\\3.5\\3.6\\3.7\\3.8\\3.9",
    "30\\3.1\\3.2\\3.3\\3.4\\3.5\\3.6\\3.7\\3.8",
    "30\\3.1\\3.2\\3.3\\3.4\\3.5\\3.6\\3.7",
    "30\\3.1\\3.2\\3.3\\3.4\\3.5\\3.6",
    "30\\3.1\\3.2\\3.3\\3.4\\3.5",
    "30\\3.1\\3.2\\3.3\\3.4",
    "30\\3.1\\3.2\\3.3",
    "30\\3.1\\3.2",
    "30\\3.1",
    "30",
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    "10",
}};
// The two files the script writes and deletes under ~~KDTEMP.
constexpr std::array<std::string_view, 2> kSecondTreeEntries{{"TEST.DAT", "TEST3.DAT"}};
// Pairs each scratch directory's root name with its entries.
constexpr std::array<ScratchTree, 2> kScratchTrees{{
    {"~KLDTMP~", kMainTreeEntries},
    {"~~KDTEMP", kSecondTreeEntries},
}};

}  // namespace

// A view of the static table, valid for the whole program.
std::span<const DiskStep> diskScript() {
  return kScript;
}

std::span<const ScratchTree> scratchTrees() {
  return kScratchTrees;
}

// Each step does its one Console or stopwatch operation and then its screen action; the two clock
// steps draw too.
void DiskScriptRunner::run(const DiskStep& step) {
  switch (step.operation) {
    case ChangeDirectory:
      console_.changeDirectory(step.argument);
      break;
    case MakeDirectory:
      console_.makeDirectory(step.argument);
      break;
    case RemoveDirectory:
      console_.removeDirectory(step.argument);
      break;
    case Shell:
      console_.runCommand(step.argument);
      break;
    case WriteCharacters:
      // lastUnit 3000 gives 3001 writes, since the loop in writeUnits runs until the counter
      // passes it.
      writeUnits(step.argument, 3000, 1, LineEnd::Continue);
      break;
    case WriteLines:
      writeUnits(step.argument, 3000, 1, LineEnd::End);
      break;
    case WritePairs:
      // 1501 units of two characters, 3002 characters in all.
      writeUnits(step.argument, 1500, 2, LineEnd::Continue);
      break;
    case DeleteFile:
      console_.deleteFile(step.argument);
      break;
    case StartClock:
      stopwatch_.start(console_);
      break;
    case StopClock:
      stopwatch_.stop(console_);
      break;
  }
  showProgress(step.then);
}

// Opens the file, writes lastUnit + 1 units of random characters with one writeText each, then
// closes everything open.
void DiskScriptRunner::writeUnits(std::string_view path, float lastUnit, int charactersPerUnit,
                                  LineEnd lineEnd) {
  console_.openForWriting(path);
  std::string unit(static_cast<std::size_t>(charactersPerUnit), ' ');
  // Small whole numbers are exact in a float, so counting 1 through 3001 loses nothing.
  float counter = 0.0f;
  do {
    counter += 1;
    for (char& character : unit) {
      // Each code is the random value times 96 plus 33, rounded to nearest under the default mode:
      // 0.5 gives 81, the letter Q.
      const double code = std::nearbyint(static_cast<double>(console_.nextRandom()) * 96.0 + 33.0);
      character = static_cast<char>(static_cast<unsigned char>(code));
    }
    console_.writeText(unit, lineEnd);
  } while (!(counter > lastUnit));
  // The file is left in place; a later DeleteFile step in the script removes it.
  console_.closeAll();
}

// cellColumn_ is a float advanced in whole steps and rounded to an int only for drawing.
void DiskScriptRunner::showProgress(DiskThen then) {
  const auto cell = [&] {
    // Captures by reference, so each call draws at the column as it stands at that moment.
    drawProgressCell(console_, static_cast<int>(std::nearbyint(cellColumn_)));
  };
  switch (then) {
    case Nothing:
      break;
    case Clock:
      // Redraws the clock line and leaves the column where it is.
      showClockLine(console_);
      break;
    case ClockCell:
      showClockLine(console_);
      cell();
      break;
    case ClockCellNext:
      showClockLine(console_);
      cell();
      cellColumn_ += 1;
      break;
    case CellNext:
      cell();
      cellColumn_ += 1;
      break;
    case Next:
      cellColumn_ += 1;
      break;
    // Skips a column, draws, then moves on: the first step draws at 17, leaving 16 blank, and the
    // next ClockCellNext (step 6) draws at 18.
    case NextCellNext:
      cellColumn_ += 1;
      cell();
      cellColumn_ += 1;
      break;
  }
}

}  // namespace keldoran
