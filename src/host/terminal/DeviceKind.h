#pragma once

namespace keldoran {

// A file descriptor that is a terminal, or a pipe or file.
enum class DeviceKind { Terminal, Stream };

}  // namespace keldoran
