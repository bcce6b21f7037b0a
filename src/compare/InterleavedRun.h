#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "report/Report.h"

namespace keldoran {

// Which side of a comparison a run belongs to.
enum class Side { Baseline, Candidate };

// Two programs run in turn, one round each, so that the machine's drift falls on both alike.
struct InterleavedPlan {
  int rounds = 10;
  std::filesystem::path baselineProgram;
  std::filesystem::path candidateProgram;
  std::vector<std::string> arguments;     // the keldoran option, or none for the full run
  std::vector<std::string> environment;   // NAME=value, handed to both sides as they are
  std::filesystem::path reportDirectory;  // where each run writes its report
};

// One side's report of one round.
struct RoundReport {
  int round = 0;  // from 1
  Side side = Side::Baseline;
  std::filesystem::path file;
  Report report;
};

struct InterleavedReports {
  std::vector<Report> baseline;   // by round
  std::vector<Report> candidate;  // by round
};

// Whether the rounds go on after a run: a stop comes into force once the round is whole.
enum class AfterRun { GoOn, Stop };

// Called after each run with what has been measured so far.
using RoundProgress = std::function<AfterRun(const RoundReport&, const InterleavedReports&)>;

// Which side runs first in a round: the baseline in odd rounds, the candidate in even ones.
Side firstSideOf(int round);

// Runs every round, or the rounds until progress says stop, headless and recording nothing in
// the history; on the first failure, what went wrong in a few words (the program, the round, its
// exit status or the reason).
std::variant<InterleavedReports, std::string> runInterleaved(const InterleavedPlan& plan,
                                                             const RoundProgress& progress);

// The stop signal that ended the last runInterleaved early, or 0.
int heldStopSignal();

}  // namespace keldoran
