#pragma once

#include <string>

#include "screen/Framebuffer.h"
#include "screen/Geometry.h"

namespace keldoran {

// A sixel image (DCS q ... ST) of a rectangle of the framebuffer scaled by a whole factor;
// `scaledRegion` is in scaled pixels. Colour registers are the palette's colours, defined for the
// colours drawn. Every pixel is set, so the image covers what stood there; but with `shown`, the
// pixels equal to it are left unset, and the terminal keeps what it shows there.
std::string sixelImage(const Framebuffer& pixels, int scale, const PixelRect& scaledRegion,
                       const Framebuffer* shown = nullptr);

}  // namespace keldoran
