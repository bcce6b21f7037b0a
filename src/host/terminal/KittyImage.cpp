/*
 * Builds kitty graphics commands that show, update and delete an image of the 16-colour screen
 * scaled by a whole factor. Pixels become RGB bytes through the palette: small regions go as
 * base64 digits taken straight from a per-colour table, large ones are zlib-deflated and then
 * base64-encoded. kittyCommand cuts the payload into pieces, each wrapped between kStart and kEnd.
 */
#include "host/terminal/KittyImage.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "base/Verify.h"
#include "host/terminal/PixelLayout.h"
#include "screen/Palette.h"

namespace keldoran {
namespace {

constexpr std::string_view kStart = "\x1b_G";
constexpr std::string_view kEnd = "\x1b\\";

// Region bounds are inclusive: right and bottom are the last pixel, so a region of one pixel has
// left equal to right.
void verifyRegion(int scale, const PixelRect& region) {
  verify(scale >= 1 && scale <= kLargestPixelScale && !region.empty() && region.left >= 0 &&
             region.top >= 0 && region.right < kScreenWidth * scale &&
             region.bottom < kScreenHeight * scale,
         "a kitty image region inside the scaled screen");
}

}  // namespace

std::string base64Of(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // The length is fixed up front and filled with '=': four digits per started group of three
  // bytes, so 4 bytes give (4+2)/3*4 = 8 characters, and padding the tail leaves unwritten stays
  // '='.
  std::string text((bytes.size() + 2) / 3 * 4, '=');
  char* out = text.data();
  std::size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    const std::uint32_t group = static_cast<std::uint8_t>(bytes[at]) << 16 |
                                static_cast<std::uint8_t>(bytes[at + 1]) << 8 |
                                static_cast<std::uint8_t>(bytes[at + 2]);
    out[0] = kDigits[group >> 18];
    out[1] = kDigits[(group >> 12) & 63];
    out[2] = kDigits[(group >> 6) & 63];
    out[3] = kDigits[group & 63];
    out += 4;
  }
  // One leftover byte yields two digits and "=="; two leftover bytes yield three digits and one
  // '='.
  const std::size_t left = bytes.size() - at;
  if (left > 0) {
    std::uint32_t group = static_cast<std::uint8_t>(bytes[at]) << 16;
    if (left == 2) group |= static_cast<std::uint8_t>(bytes[at + 1]) << 8;
    out[0] = kDigits[group >> 18];
    out[1] = kDigits[(group >> 12) & 63];
    if (left == 2) out[2] = kDigits[(group >> 6) & 63];
  }
  return text;
}

std::string kittyCommand(std::string_view keys, std::string_view payload,
                         std::string_view continuationKeys) {
  std::string out;
  // Room for the payload, about 16 bytes of framing per piece, and the first piece's keys.
  out.reserve(payload.size() + (payload.size() / kKittyChunkBytes + 1) * 16 + keys.size());
  std::size_t at = 0;
  // A do-while, so an empty payload still sends one command, with m=0.
  do {
    const std::string_view chunk = payload.substr(at, kKittyChunkBytes);
    at += chunk.size();
    const bool last = at >= payload.size();
    // Only the first piece carries the full keys; out is empty exactly until it is written. Every
    // piece but the last says m=1 so the terminal waits for more: two and a half pieces' worth go
    // as m=1, m=1, m=0.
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

namespace {

// Inclusive bounds: a region 8 pixels wide and 16 high is 8 * 3 * 16 = 384 bytes.
std::size_t rgbBytesOf(const PixelRect& region) {
  return static_cast<std::size_t>(region.right - region.left + 1) * 3 *
         static_cast<std::size_t>(region.bottom - region.top + 1);
}

// Writes rgbBytesOf(region) bytes: the region's colours, row by row.
void writeRgb(const Framebuffer& pixels, int scale, const PixelRect& scaledRegion,
              std::uint8_t* out) {
  for (int y = scaledRegion.top; y <= scaledRegion.bottom; ++y) {
    // Scaled coordinates map back to screen pixels by division, so each screen pixel repeats scale
    // times across and down; the low four bits pick one of the 16 palette colours.
    const std::uint8_t* row = pixels.row(y / scale);
    for (int x = scaledRegion.left; x <= scaledRegion.right; ++x) {
      const Rgb colour = kPalette[row[scale == 1 ? x : x / scale] & 0x0F];
      *out++ = colour.red;
      *out++ = colour.green;
      *out++ = colour.blue;
    }
  }
}

}  // namespace

std::string rgbOf(const Framebuffer& pixels, int scale, const PixelRect& scaledRegion) {
  verifyRegion(scale, scaledRegion);
  std::string rgb(rgbBytesOf(scaledRegion), '\0');
  writeRgb(pixels, scale, scaledRegion, reinterpret_cast<std::uint8_t*>(rgb.data()));
  return rgb;
}

namespace {

// Three RGB bytes are four base64 digits: each palette colour's digits, ready to copy.
const std::array<std::array<char, 4>, 16>& base64Colours() {
  // Three bytes make exactly four base64 digits with no padding, so a pixel's digits never depend
  // on its neighbours and can simply be laid side by side.
  static const auto kTable = [] {
    std::array<std::array<char, 4>, 16> digits{};
    for (std::size_t colour = 0; colour < kPalette.size(); ++colour) {
      const Rgb rgb = kPalette[colour];
      const std::string text = base64Of(std::string{
          static_cast<char>(rgb.red), static_cast<char>(rgb.green), static_cast<char>(rgb.blue)});
      std::copy(text.begin(), text.end(), digits[colour].begin());
    }
    return digits;
  }();
  return kTable;
}

// The base64 of rgbOf(), straight from the colour indices.
std::string base64RgbOf(const Framebuffer& pixels, int scale, const PixelRect& scaledRegion) {
  const auto& digits = base64Colours();
  const int width = scaledRegion.right - scaledRegion.left + 1;
  // Four digits per pixel, the same length base64Of gives for three bytes per pixel.
  std::string text(static_cast<std::size_t>(width) * 4 *
                       static_cast<std::size_t>(scaledRegion.bottom - scaledRegion.top + 1),
                   '\0');
  char* out = text.data();
  for (int y = scaledRegion.top; y <= scaledRegion.bottom; ++y) {
    const std::uint8_t* row = pixels.row(y / scale);
    for (int x = scaledRegion.left; x <= scaledRegion.right; ++x) {
      std::memcpy(out, digits[row[scale == 1 ? x : x / scale] & 0x0F].data(), 4);
      out += 4;
    }
  }
  return text;
}

// Below this many RGB bytes, deflating costs more than sending the bytes saves.
constexpr std::size_t kDeflateFromBytes = 32 * 1024;

struct Payload {
  std::string base64;
  bool deflated = false;
  // The key that says how the pixels are packed.
  std::string keys() const { return deflated ? ",f=24,o=z" : ",f=24"; }
};

// The RGB bytes, deflated when large: a few colours in runs shrink to a small part, and the
// terminal reads and parses that much less. One stream kept and reset, and buffers kept.
Payload payloadOf(const Framebuffer& pixels, int scale, const PixelRect& scaledRegion) {
  verifyRegion(scale, scaledRegion);
  struct Deflater {
    z_stream stream{};
    Deflater() { verify(deflateInit(&stream, 1) == Z_OK, "a zlib stream"); }
    ~Deflater() { deflateEnd(&stream); }
  };
  // Per thread and kept between calls: the stream is reset rather than set up again, and the
  // buffers keep their capacity.
  static thread_local Deflater deflater;
  static thread_local std::vector<std::uint8_t> rgb;
  static thread_local std::string packed;
  z_stream& stream = deflater.stream;

  // Small regions skip zlib: a 100 by 100 pixel region is 30000 RGB bytes, under the 32768-byte
  // threshold, and goes as plain base64.
  if (rgbBytesOf(scaledRegion) < kDeflateFromBytes)
    return {base64RgbOf(pixels, scale, scaledRegion)};
  rgb.resize(rgbBytesOf(scaledRegion));
  writeRgb(pixels, scale, scaledRegion, rgb.data());
  deflateReset(&stream);
  // deflateBound is the most the output can take, so a single deflate call with Z_FINISH can end
  // the stream.
  packed.resize(deflateBound(&stream, static_cast<uLong>(rgb.size())));
  stream.next_in = rgb.data();
  stream.avail_in = static_cast<uInt>(rgb.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  verify(deflate(&stream, Z_FINISH) == Z_STREAM_END, "the pixels deflated whole");
  return {base64Of(std::string_view(packed.data(), stream.total_out)), true};
}

}  // namespace

std::string kittyShowImage(const Framebuffer& pixels, int scale, const PixelRect& scaledRegion,
                           std::uint32_t imageId, int offsetXPixels, int offsetYPixels) {
  const Payload payload = payloadOf(pixels, scale, scaledRegion);
  // s and v are the region's width and height in scaled pixels, X and Y pixel offsets inside the
  // cell where the image starts; q=2 asks the terminal for no reply.
  const std::string keys = "a=T" + payload.keys() + ",q=2,C=1,i=" + std::to_string(imageId) +
                           ",s=" + std::to_string(scaledRegion.right - scaledRegion.left + 1) +
                           ",v=" + std::to_string(scaledRegion.bottom - scaledRegion.top + 1) +
                           ",X=" + std::to_string(offsetXPixels) +
                           ",Y=" + std::to_string(offsetYPixels);
  return kittyCommand(keys, payload.base64);
}

std::string kittyUpdateImage(const Framebuffer& pixels, int scale, std::uint32_t imageId,
                             const PixelRect& scaledRegion) {
  // Frame 1 edited in place: the placement stays, only the rectangle's pixels are sent.
  const Payload payload = payloadOf(pixels, scale, scaledRegion);
  // x and y place the rectangle inside the image in scaled pixels, so the same region bounds both
  // locate and size it.
  const std::string keys = "a=f,r=1" + payload.keys() + ",q=2,i=" + std::to_string(imageId) +
                           ",x=" + std::to_string(scaledRegion.left) +
                           ",y=" + std::to_string(scaledRegion.top) +
                           ",s=" + std::to_string(scaledRegion.right - scaledRegion.left + 1) +
                           ",v=" + std::to_string(scaledRegion.bottom - scaledRegion.top + 1);
  // Every piece says it edits a frame; a piece without the action would load a new image.
  return kittyCommand(keys, payload.base64, "a=f,r=1,q=2,i=" + std::to_string(imageId));
}

std::string kittyDeleteImage(std::uint32_t imageId) {
  // One command without a payload, so no pieces are needed; i names the image by the id it was
  // shown with.
  return std::string(kStart) + "a=d,d=I,q=2,i=" + std::to_string(imageId) + std::string(kEnd);
}

}  // namespace keldoran
