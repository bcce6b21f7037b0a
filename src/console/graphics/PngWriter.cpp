/*
 * Encodes the framebuffer with libpng as a palette PNG held in memory, then hands the bytes to
 * writeWholeFile. writePng first checks that every pixel indexes the palette. encode then writes a
 * 4-bit palette image, two pixels per byte, through a callback that appends to a std::string. A
 * libpng error longjmps back into encode, which then returns false, and warnings are dropped.
 */
#include "console/graphics/PngWriter.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <string>

#include "base/WholeFile.h"
#include "screen/Palette.h"

namespace keldoran {
namespace {

void ignoreWarning(png_structp, png_const_charp) {}

// Quietly back to the setjmp in encode(); the caller learns of the failure from the result.
[[noreturn]] void abandon(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

// The picture as PNG bytes; false when libpng reports an error.
bool encode(const Framebuffer& framebuffer, std::string& bytes) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, abandon, ignoreWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // libpng reports errors by longjmp; nothing here owns resources that need unwinding.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  // Output is appended to `bytes` by appendBytes; flushNothing is enough because no data is
  // buffered outside that string.
  png_set_write_fn(png, &bytes, appendBytes, flushNothing);
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 4, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::array<png_color, kPalette.size()> palette{};
  for (std::size_t index = 0; index < kPalette.size(); ++index) {
    palette[index] = {kPalette[index].red, kPalette[index].green, kPalette[index].blue};
  }
  png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  std::array<png_byte, kScreenWidth / 2> packed{};
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::uint8_t* row = framebuffer.row(y);
    for (int x = 0; x < kScreenWidth; x += 2) {
      // The left pixel goes in the high nibble, since 4-bit PNG rows put the first pixel in the
      // high-order bits; e.g. pixels 3 then 12 pack to 0x3C.
      packed[x / 2] = static_cast<png_byte>(((row[x] & 0x0F) << 4) | (row[x + 1] & 0x0F));
    }
    png_write_row(png, packed.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::optional<std::string> writePng(const Framebuffer& framebuffer,
                                    const std::filesystem::path& path) {
  for (std::uint8_t colour : framebuffer.pixels()) {
    // Every pixel must index kPalette, the table written as the PLTE chunk, and a bad one is
    // reported before any bytes are made.
    if (colour >= kPalette.size()) return "a pixel's colour is outside the palette";
  }
  std::string bytes;
  if (!encode(framebuffer, bytes)) return "the picture could not be encoded";
  // The file is written only once encoding has finished; writeWholeFile's own result, none or a
  // reason, is passed on.
  return writeWholeFile(path, bytes);
}

}  // namespace keldoran
