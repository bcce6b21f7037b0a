#pragma once

#include <filesystem>
#include <optional>

#include "console/host/ProcessorMeter.h"

namespace keldoran {

// The machine's processor times from /proc/stat below `root` ("/" on a real run, a directory of
// made-up files in tests), this process's own from /proc/self/stat there; counted in ticks of
// `ticksPerSecond`. None when either file is missing or unreadable.
std::optional<ProcessorTimes> readProcessorTimes(const std::filesystem::path& root,
                                                 long ticksPerSecond);

// The running machine's processor times.
class SystemProcessorMeter : public ProcessorMeter {
 public:
  std::optional<ProcessorTimes> read() override;
};

}  // namespace keldoran
