#pragma once

#include <string>

#include "console/Geometry.h"
#include "console/graphics/Framebuffer.h"

namespace keldoran {

// A sixel image (DCS q ... ST) of a rectangle of the framebuffer scaled by a whole factor;
// `scaledRegion` is in scaled pixels. Colour registers 0-15 are the palette's colours; every
// pixel is set, so the image covers what stood there.
std::string sixelImage(const Framebuffer& pixels, int scale, const PixelRect& scaledRegion);

}  // namespace keldoran
