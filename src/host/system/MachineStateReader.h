#pragma once

#include <ctime>
#include <filesystem>

#include "figures/MachineState.h"

namespace keldoran {

// Reads the machine's state from the host's /proc and /sys below `root` ("/" on a real run, a
// directory of made-up files in tests); what a file does not say stays empty.
MachineState readMachineState(const std::filesystem::path& root, std::time_t now);

}  // namespace keldoran
