#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/Framebuffer.h"
#include "screen/Geometry.h"

namespace keldoran {

// The kitty graphics protocol's largest piece of base64 payload in one escape sequence.
inline constexpr std::size_t kKittyChunkBytes = 4096;

// Wraps a payload into kitty graphics commands: the first carries `keys`, the others
// `continuationKeys`; every one but the last says m=1, the last m=0.
std::string kittyCommand(std::string_view keys, std::string_view payload,
                         std::string_view continuationKeys = {});

std::string base64Of(std::string_view bytes);

// The RGB bytes, row by row, of a rectangle of the framebuffer scaled by a whole factor;
// `scaledRegion` is in scaled pixels.
std::string rgbOf(const Framebuffer& pixels, int scale, const PixelRect& scaledRegion);

// The pixels go as RGB, deflated by zlib (o=z) when large.
// Sends the scaled pixels `scaledRegion` (usually the whole scaled screen) as image `id` and
// places it at the cursor, the pixel offsets inside the cursor's cell, leaving the cursor where it
// is; the terminal answers nothing.
std::string kittyShowImage(const Framebuffer& pixels, int scale, const PixelRect& scaledRegion,
                           std::uint32_t imageId, int offsetXPixels, int offsetYPixels);

// Replaces a rectangle of image `id` in place.
std::string kittyUpdateImage(const Framebuffer& pixels, int scale, std::uint32_t imageId,
                             const PixelRect& scaledRegion);

// Deletes image `id` and frees its data.
std::string kittyDeleteImage(std::uint32_t imageId);

}  // namespace keldoran
