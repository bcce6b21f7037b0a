#pragma once

#include <string>

#include "figures/PairedVerdict.h"

namespace keldoran {

// Which clock's kind decided a verdict of both clocks: "work" (processor time) or "waiting" (the
// monotonic clock, when it changed alone or beyond the work); empty for the same or no verdict.
std::string decidingKindOf(const ClockVerdicts& clocks, VerdictWord word);

// The verdict with what each clock saw: "slower (waiting: wall 0.900, 0.880-0.920; work
// unchanged)", "slower (work: 0.940, 0.925-0.953; wall 0.938, 0.910-0.960)".
std::string clockVerdictText(const ClockVerdicts& clocks, VerdictWord word);

// The smallest change each kind could have seen: "work 2.0%, waiting 9.5%", or "work 2.0%,
// waiting: not measurable at this load"; empty without an interval on the work.
std::string smallestChangeByKindText(const ClockVerdicts& clocks, double thresholdFraction);

}  // namespace keldoran
