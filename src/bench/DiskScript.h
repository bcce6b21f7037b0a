#pragma once

#include <span>
#include <string_view>

#include "bench/Stopwatch.h"
#include "console/Console.h"

namespace keldoran {

enum class DiskOperation {
  ChangeDirectory,
  MakeDirectory,
  RemoveDirectory,
  Shell,            // the argument is a command line for the command interpreter
  WriteCharacters,  // 3001 random characters, one write each
  WriteLines,       // 3001 lines of one random character, one write each
  WritePairs,       // 1501 units of two random characters, one write each
  DeleteFile,
  StartClock,
  StopClock,
};

// The screen actions after a step: clock line, progress cell, next column ("Next").
enum class DiskThen { Nothing, Clock, ClockCell, ClockCellNext, CellNext, Next, NextCellNext };

struct DiskStep {
  DiskOperation operation;
  std::string_view argument;
  DiskThen then;
};

// The 115 steps of the disk test, in order.
std::span<const DiskStep> diskScript();

// The script's scratch directories in the drive's root, and everything it makes in them.
std::span<const ScratchTree> scratchTrees();

// Carries out script steps one by one, keeping the progress column and the two clock readings.
class DiskScriptRunner {
 public:
  static constexpr float kFirstCellColumn = 16.0f;

  explicit DiskScriptRunner(Console& console) : console_(console) {}

  void run(const DiskStep& step);

  const Stopwatch& stopwatch() const { return stopwatch_; }
  float cellColumn() const { return cellColumn_; }

 private:
  void writeUnits(std::string_view path, float lastUnit, int charactersPerUnit, LineEnd lineEnd);
  void showProgress(DiskThen then);

  Console& console_;
  Stopwatch stopwatch_;
  float cellColumn_ = kFirstCellColumn;
};

}  // namespace keldoran
