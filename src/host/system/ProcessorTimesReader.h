#pragma once

#include <filesystem>
#include <optional>

#include "host/ProcessorMeter.h"

namespace keldoran {

// The machine's processor times from /proc/stat below `root` ("/" on a real run, a directory of
// made-up files in tests), counted there in ticks of `ticksPerSecond`; the program's own are left
// at 0. None when the file is missing or unreadable.
std::optional<ProcessorTimes> readMachineProcessorTimes(const std::filesystem::path& root,
                                                        long ticksPerSecond);

// The running machine's processor times, with this process's own and its waited-for children's
// to the microsecond.
class SystemProcessorMeter : public ProcessorMeter {
 public:
  std::optional<ProcessorTimes> read() override;
};

}  // namespace keldoran
