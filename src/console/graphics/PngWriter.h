#pragma once

#include <filesystem>

#include "console/graphics/Framebuffer.h"

namespace keldoran {

// Saves the screen as a 640x480 PNG with the 16-colour palette. The picture appears whole or not
// at all: it is written beside the target and renamed into place. False on any failure.
bool writePng(const Framebuffer& framebuffer, const std::filesystem::path& path);

}  // namespace keldoran
