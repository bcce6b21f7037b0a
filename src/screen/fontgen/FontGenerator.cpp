// Build-time tool: reads an 8x16 bitmap font with a Unicode encoding (PCF, gzip or plain, through
// FreeType) and writes a C++ source defining glyphOf() for all 256 code-page-437 bytes.
// Usage: keldoran_fontgen FONT.pcf[.gz] OUTPUT.cpp
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "screen/Cp437.h"

namespace keldoran {
namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Glyph = std::array<std::uint8_t, kCellHeight>;

// One bitmap font opened through FreeType, at its one fixed size.
class BitmapFont {
 public:
  explicit BitmapFont(const std::string& path) {
    if (FT_Init_FreeType(&library_) != 0) throw FontError("cannot start FreeType");
    if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) {
      FT_Done_FreeType(library_);
      throw FontError("cannot open " + path + " as a font");
    }
    try {
      if (face_->num_fixed_sizes < 1 || FT_Select_Size(face_, 0) != 0)
        throw FontError("not a bitmap font");
      if (face_->available_sizes[0].height != kCellHeight)
        throw FontError("font is not 16 pixels high");
      if (FT_Select_Charmap(face_, FT_ENCODING_UNICODE) != 0)
        throw FontError("font has no Unicode encoding");
      fontAscent_ = static_cast<int>(face_->size->metrics.ascender / 64);
    } catch (...) {
      FT_Done_Face(face_);
      FT_Done_FreeType(library_);
      throw;
    }
  }
  ~BitmapFont() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  BitmapFont(const BitmapFont&) = delete;
  BitmapFont& operator=(const BitmapFont&) = delete;

  // 0 when the font has no glyph for the code point.
  unsigned glyphIndexOf(char32_t codePoint) const { return FT_Get_Char_Index(face_, codePoint); }

  // The glyph placed in its 8x16 cell by its bearing and the font's ascent.
  Glyph cellOf(unsigned index) const {
    if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT) != 0) throw FontError("cannot load a glyph");
    const FT_GlyphSlot slot = face_->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO) throw FontError("glyph is not a bitmap");
    const int width = static_cast<int>(bitmap.width);
    const int height = static_cast<int>(bitmap.rows);
    const int left = slot->bitmap_left;
    const int top = fontAscent_ - slot->bitmap_top;
    if (left < 0 || left + width > kCellWidth || top < 0 || top + height > kCellHeight)
      throw FontError("glyph does not fit an 8x16 cell");
    Glyph cell{};
    for (int y = 0; y < height; ++y) {
      const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
      for (int x = 0; x < width; ++x) {
        if ((row[x / 8] >> (7 - x % 8)) & 1)
          cell[top + y] |= static_cast<std::uint8_t>(0x80 >> (left + x));
      }
    }
    return cell;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  int fontAscent_ = 0;
};

bool isBlankCodePoint(char32_t codePoint) {
  return codePoint == 0x20 || codePoint == 0xA0;
}

std::string generate(const BitmapFont& font, const std::string& fontName) {
  std::ostringstream out;
  out << "// Generated at build time from " << fontName << "; do not edit.\n"
      << "#include \"screen/Font.h\"\n\n"
      << "namespace keldoran {\nnamespace {\n\n"
      << "constexpr std::array<Glyph, 256> kGlyphs = {{\n";
  int missing = 0;
  for (int code = 0; code < 256; ++code) {
    char32_t codePoint = unicodeOfCp437(static_cast<std::uint8_t>(code));
    Glyph cell{};
    const unsigned index = font.glyphIndexOf(codePoint);
    if (index != 0) cell = font.cellOf(index);
    const bool blank =
        std::all_of(cell.begin(), cell.end(), [](std::uint8_t row) { return row == 0; });
    if (blank && !isBlankCodePoint(codePoint)) {
      std::cerr << "keldoran_fontgen: " << fontName
                << (index != 0 ? " has a blank glyph" : " has no glyph") << " for code 0x"
                << std::hex << code << " (U+" << static_cast<std::uint32_t>(codePoint) << ")"
                << std::dec << "\n";
      ++missing;
    }
    out << "    {{";
    char hex[8];
    for (int row = 0; row < kCellHeight; ++row) {
      std::snprintf(hex, sizeof hex, "0x%02X", cell[row]);
      out << hex << (row + 1 < kCellHeight ? ", " : "");
    }
    out << "}},  // 0x" << std::hex << code << std::dec << "\n";
  }
  if (missing > 0) throw FontError(std::to_string(missing) + " code-page-437 glyphs missing");
  out << "}};\n\n}  // namespace\n\n"
      << "const Glyph& glyphOf(std::uint8_t code) { return kGlyphs[code]; }\n\n"
      << "}  // namespace keldoran\n";
  return out.str();
}

}  // namespace
}  // namespace keldoran

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: keldoran_fontgen FONT.pcf[.gz] OUTPUT.cpp\n";
    return 2;
  }
  try {
    const keldoran::BitmapFont font(argv[1]);
    std::string source =
        keldoran::generate(font, std::filesystem::path(argv[1]).filename().string());
    // Written whole to a temporary name first, so a failed run leaves no half file behind.
    std::filesystem::path output(argv[2]);
    std::filesystem::path temporary = output;
    temporary += ".tmp";
    {
      std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
      file << source;
      if (!file.flush()) throw keldoran::FontError("cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, output);
  } catch (const std::exception& error) {
    std::cerr << "keldoran_fontgen: " << argv[1] << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}
