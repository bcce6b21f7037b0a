#pragma once

namespace keldoran {

// The most runs of one benchmark the program takes, and so the most values a report holds a score.
inline constexpr int kMostRuns = 1000;
// The most rounds of an interleaved comparison of two programs, given or with --run auto, and so
// the most a recorded comparison holds.
inline constexpr int kMostRounds = 1000;
// The most timed repetitions of one test in one run: a guard against a clock that never moves.
inline constexpr int kMostRepetitions = 100000;

}  // namespace keldoran
