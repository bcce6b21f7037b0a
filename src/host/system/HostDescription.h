#pragma once

#include <filesystem>

#include "base/HostFacts.h"

namespace keldoran {

// The machine's fields of the host facts: processor, cores, system, and the drive's file system
// and device; the display's fields stay empty.
HostFacts describeHost(const std::filesystem::path& driveRoot);

}  // namespace keldoran
