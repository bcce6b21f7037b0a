#pragma once

#include <filesystem>
#include <string>

namespace keldoran {

// What a report says about the machine it ran on.
struct HostDescription {
  std::string processorModel;
  unsigned coreCount = 0;
  std::string operatingSystem;
  std::string kernel;
  std::string driveFileSystem;
  std::string driveDevice;  // the mount's source, such as /dev/vda1 or tmpfs
};

HostDescription describeHost(const std::filesystem::path& driveRoot);

}  // namespace keldoran
