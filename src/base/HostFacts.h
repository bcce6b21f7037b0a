#pragma once

#include <optional>
#include <string>

namespace keldoran {

// The machine and the display a run was measured on, as its report names them: the host's
// description fills the machine's fields, the run's display the rest.
struct HostFacts {
  std::string processorModel;
  unsigned coreCount = 0;
  std::string operatingSystem;
  std::string kernel;
  std::string display;                 // "headless", "terminal" or "window"
  std::string displayDetail;           // the terminal's TERM, or the window's video driver
  std::optional<int> terminalColumns;  // both or neither: the terminal's size when live
  std::optional<int> terminalRows;
  std::string driveFileSystem;
  std::string driveDevice;  // the mount's source, such as /dev/vda1 or tmpfs
  std::string displayPath;  // "kitty" or "sixel" when a terminal showed pixels; empty for cells

  bool operator==(const HostFacts&) const = default;
};

}  // namespace keldoran
