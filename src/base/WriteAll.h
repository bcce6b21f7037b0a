#pragma once

#include <string_view>

namespace keldoran {

// Writes every byte to the descriptor, across short writes and interrupted calls;
// async-signal-safe. False when the descriptor refuses (errno tells why).
bool writeAll(int fd, std::string_view bytes);

}  // namespace keldoran
