#pragma once

#include <string>
#include <variant>

#include "history/RunHistory.h"

namespace keldoran {

// What copying one history into another did: its runs (the rounds of comparisons not among them)
// and its comparisons, each new or there already.
struct CopyCounts {
  RecordCounts runs;
  RecordCounts comparisons;
};

// Copies every host's runs and comparisons of `from` into `into`: a host's runs in one
// transaction, each comparison with its rounds in one. What is there already (a run by its
// digest, a comparison by its rounds) is not copied again, so a copy broken off or made twice
// copies each run once. On failure the one line naming the history that failed.
std::variant<CopyCounts, std::string> copyHistory(RunHistory& from, RunHistory& into);

}  // namespace keldoran
