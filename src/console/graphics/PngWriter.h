#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "screen/Framebuffer.h"

namespace keldoran {

// Saves the screen as a 640x480 PNG with the 16-colour palette, whole or not at all (see
// writeWholeFile). The reason when it fails, else none.
std::optional<std::string> writePng(const Framebuffer& framebuffer,
                                    const std::filesystem::path& path);

}  // namespace keldoran
