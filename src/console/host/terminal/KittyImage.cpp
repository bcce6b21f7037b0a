/*
 * Builds kitty graphics protocol commands that send the framebuffer, scaled by a whole factor, as
 * 24-bit RGB encoded in base64. kittyCommand wraps a payload in one or more escape-delimited
 * pieces, each flagged with whether more follow. kittyShowImage transmits and places the whole
 * scaled screen, kittyUpdateImage replaces a rectangle of an image already placed, and
 * kittyDeleteImage removes it by id. The base64 text is built pixel by pixel from a precomputed
 * table holding each palette colour's four digits.
 */
#include "console/host/terminal/KittyImage.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/Verify.h"
#include "console/Palette.h"

namespace keldoran {
namespace {

constexpr std::string_view kStart = "\x1b_G";
constexpr std::string_view kEnd = "\x1b\\";

// Rejects a region outside the scaled screen before any row is read, since the loops index the
// framebuffer directly.
void verifyRegion(int scale, const PixelRect& region) {
  verify(scale >= 1 && !region.empty() && region.left >= 0 && region.top >= 0 &&
             region.right < kScreenWidth * scale && region.bottom < kScreenHeight * scale,
         "a kitty image region inside the scaled screen");
}

}  // namespace

// Standard base64 with '=' padding: each 3 bytes become 4 digits. One leftover byte gives two
// digits and "==", and two leftover bytes give three digits and "=".
std::string base64Of(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    const std::uint32_t group = static_cast<std::uint8_t>(bytes[at]) << 16 |
                                static_cast<std::uint8_t>(bytes[at + 1]) << 8 |
                                static_cast<std::uint8_t>(bytes[at + 2]);
    out += kDigits[group >> 18];
    out += kDigits[(group >> 12) & 63];
    out += kDigits[(group >> 6) & 63];
    out += kDigits[group & 63];
  }
  const std::size_t left = bytes.size() - at;
  if (left > 0) {
    std::uint32_t group = static_cast<std::uint8_t>(bytes[at]) << 16;
    if (left == 2) group |= static_cast<std::uint8_t>(bytes[at + 1]) << 8;
    out += kDigits[group >> 18];
    out += kDigits[(group >> 12) & 63];
    out += left == 2 ? kDigits[(group >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Splits the payload into pieces of kKittyChunkBytes. The first piece carries `keys` and later
// ones carry `continuationKeys`, and every piece but the last says m=1. Because the loop is a
// do-while, an empty payload still sends one piece.
std::string kittyCommand(std::string_view keys, std::string_view payload,
                         std::string_view continuationKeys) {
  std::string out;
  out.reserve(payload.size() + (payload.size() / kKittyChunkBytes + 1) * 16 + keys.size());
  std::size_t at = 0;
  do {
    const std::string_view chunk = payload.substr(at, kKittyChunkBytes);
    at += chunk.size();
    const bool last = at >= payload.size();
    // out is empty only before the first piece, which is how that piece is told apart.
    const std::string_view chunkKeys = out.empty() ? keys : continuationKeys;
    out += kStart;
    if (!chunkKeys.empty()) {
      out += chunkKeys;
      out += ',';
    }
    out += last ? "m=0" : "m=1";
    out += ';';
    out += chunk;
    out += kEnd;
  } while (at < payload.size());
  return out;
}

// Scaling is nearest-neighbour: scaled pixel (x, y) takes source pixel (x / scale, y / scale), so
// with scale 2 the scaled pixels 4 and 5 both come from source pixel 2. Only the low four bits
// pick the palette colour.
std::string rgbOf(const Framebuffer& pixels, int scale, const PixelRect& scaledRegion) {
  verifyRegion(scale, scaledRegion);
  const int width = scaledRegion.right - scaledRegion.left + 1;
  std::string rgb;
  rgb.reserve(static_cast<std::size_t>(width) * 3 *
              static_cast<std::size_t>(scaledRegion.bottom - scaledRegion.top + 1));
  for (int y = scaledRegion.top; y <= scaledRegion.bottom; ++y) {
    const std::uint8_t* row = pixels.row(y / scale);
    for (int x = scaledRegion.left; x <= scaledRegion.right; ++x) {
      const Rgb colour = kPalette[row[x / scale] & 0x0F];
      rgb += static_cast<char>(colour.red);
      rgb += static_cast<char>(colour.green);
      rgb += static_cast<char>(colour.blue);
    }
  }
  return rgb;
}

namespace {

// Three RGB bytes are four base64 digits: each palette colour's digits, ready to copy.
const std::array<std::array<char, 4>, 16>& base64Colours() {
  static const auto table = [] {
    std::array<std::array<char, 4>, 16> digits{};
    for (std::size_t colour = 0; colour < kPalette.size(); ++colour) {
      const Rgb rgb = kPalette[colour];
      const std::string text = base64Of(std::string{
          static_cast<char>(rgb.red), static_cast<char>(rgb.green), static_cast<char>(rgb.blue)});
      std::copy(text.begin(), text.end(), digits[colour].begin());
    }
    return digits;
  }();
  return table;
}

// The base64 of rgbOf(), straight from the colour indices.
std::string base64RgbOf(const Framebuffer& pixels, int scale, const PixelRect& scaledRegion) {
  verifyRegion(scale, scaledRegion);
  const auto& digits = base64Colours();
  const int width = scaledRegion.right - scaledRegion.left + 1;
  // Three RGB bytes per pixel make exactly four base64 digits with no padding, so appending each
  // pixel's four digits gives the same text as base64Of(rgbOf(...)). That text is 4 * width *
  // height bytes.
  std::string text(static_cast<std::size_t>(width) * 4 *
                       static_cast<std::size_t>(scaledRegion.bottom - scaledRegion.top + 1),
                   '\0');
  char* out = text.data();
  for (int y = scaledRegion.top; y <= scaledRegion.bottom; ++y) {
    const std::uint8_t* row = pixels.row(y / scale);
    for (int x = scaledRegion.left; x <= scaledRegion.right; ++x) {
      const auto& colour = digits[row[scale == 1 ? x : x / scale] & 0x0F];
      std::memcpy(out, colour.data(), 4);
      out += 4;
    }
  }
  return text;
}

}  // namespace

std::string kittyShowImage(const Framebuffer& pixels, int scale, std::uint32_t imageId,
                           int offsetXPixels, int offsetYPixels) {
  // The whole screen at this scale; for example, with scale 2 the keys say s = 2 * kScreenWidth
  // and v = 2 * kScreenHeight.
  const PixelRect all{0, 0, kScreenWidth * scale - 1, kScreenHeight * scale - 1};
  const std::string keys =
      "a=T,f=24,q=2,C=1,i=" + std::to_string(imageId) + ",s=" + std::to_string(all.right + 1) +
      ",v=" + std::to_string(all.bottom + 1) + ",X=" + std::to_string(offsetXPixels) +
      ",Y=" + std::to_string(offsetYPixels);
  return kittyCommand(keys, base64RgbOf(pixels, scale, all));
}

std::string kittyUpdateImage(const Framebuffer& pixels, int scale, std::uint32_t imageId,
                             const PixelRect& scaledRegion) {
  // Frame 1 edited in place: the placement stays, only the rectangle's pixels are sent.
  const std::string keys = "a=f,r=1,f=24,q=2,i=" + std::to_string(imageId) +
                           ",x=" + std::to_string(scaledRegion.left) +
                           ",y=" + std::to_string(scaledRegion.top) +
                           ",s=" + std::to_string(scaledRegion.right - scaledRegion.left + 1) +
                           ",v=" + std::to_string(scaledRegion.bottom - scaledRegion.top + 1);
  // Every piece says it edits a frame; a piece without the action would load a new image.
  return kittyCommand(keys, base64RgbOf(pixels, scale, scaledRegion),
                      "a=f,r=1,q=2,i=" + std::to_string(imageId));
}

// A single piece with no payload, addressed by the image id.
std::string kittyDeleteImage(std::uint32_t imageId) {
  return std::string(kStart) + "a=d,d=I,q=2,i=" + std::to_string(imageId) + std::string(kEnd);
}

}  // namespace keldoran
