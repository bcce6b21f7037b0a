#include "bench/InterferenceWatch.h"

#include <algorithm>

namespace keldoran {

std::optional<InterferenceShares> interferenceBetween(const ProcessorTimes& start,
                                                      const ProcessorTimes& end,
                                                      double wallSeconds) {
  // A core taken off or put on line between the readings leaves nothing to divide by.
  if (start.coreCount == 0 || start.coreCount != end.coreCount || !(wallSeconds > 0.0))
    return std::nullopt;
  // Counters that went backwards were reset or misread: they say nothing of the span.
  if (end.busySeconds < start.busySeconds || end.stealSeconds < start.stealSeconds ||
      end.ownSeconds < start.ownSeconds)
    return std::nullopt;
  const double capacity = wallSeconds * static_cast<double>(start.coreCount);
  if (capacity < kFewestCountSteps * std::max(start.stepSeconds, end.stepSeconds))
    return std::nullopt;
  const double others = (end.busySeconds - start.busySeconds) - (end.ownSeconds - start.ownSeconds);
  const double steal = end.stealSeconds - start.stealSeconds;
  // The counters tick coarsely: a share a little below zero or above the whole is rounding.
  return InterferenceShares{std::clamp(others / capacity, 0.0, 1.0),
                            std::clamp(steal / capacity, 0.0, 1.0)};
}

// Each reading follows its clock reading, so that both spans are equally long.
void InterferenceWatch::start(Console& console) {
  startSeconds_ = console.preciseSeconds();
  startTimes_ = console.machineProcessorTimes();
}

void InterferenceWatch::stop(Console& console, TestSamples& samples) {
  const double wallSeconds = console.preciseSeconds() - startSeconds_;
  const std::optional<ProcessorTimes> endTimes = console.machineProcessorTimes();
  if (!startTimes_ || !endTimes) return;
  if (const auto shares = interferenceBetween(*startTimes_, *endTimes, wallSeconds)) {
    samples.otherProcessorShare = shares->otherPrograms;
    samples.stealShare = shares->steal;
    samples.coreCount = endTimes->coreCount;
  }
}

}  // namespace keldoran
