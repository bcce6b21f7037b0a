#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "ScratchDirectory.h"
#include "console/graphics/Painter.h"
#include "console/graphics/PngWriter.h"
#include "screen/Palette.h"

namespace keldoran {
namespace {

struct DecodedPng {
  bool ok = false;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int colourType = -1;
  std::vector<Rgb> palette;
  Framebuffer pixels;
};

// Reads a palette PNG back with libpng, one palette index per pixel.
DecodedPng readPng(const std::filesystem::path& path) {
  DecodedPng decoded;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return decoded;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    decoded.ok = false;
    return decoded;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  decoded.width = png_get_image_width(png, info);
  decoded.height = png_get_image_height(png, info);
  decoded.colourType = png_get_color_type(png, info);
  png_colorp palette = nullptr;
  int entries = 0;
  if (png_get_PLTE(png, info, &palette, &entries) != 0) {
    for (int index = 0; index < entries; ++index) {
      decoded.palette.push_back({palette[index].red, palette[index].green, palette[index].blue});
    }
  }
  if (decoded.width == kScreenWidth && decoded.height == kScreenHeight) {
    png_set_packing(png);
    png_read_update_info(png, info);
    for (int y = 0; y < kScreenHeight; ++y) png_read_row(png, decoded.pixels.row(y), nullptr);
    decoded.ok = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return decoded;
}

class PngWriterTest : public ::testing::Test {
 protected:
  std::size_t filesInDirectory() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(directory_),
                                                  std::filesystem::directory_iterator()));
  }

  keldoran::test::ScratchDirectory scratch_;
  std::filesystem::path directory_ = scratch_.path();
};

TEST_F(PngWriterTest, RoundTripKeepsSizePaletteAndEveryPixel) {
  Framebuffer picture;
  Painter painter(picture);
  for (int colour = 0; colour < 16; ++colour) {
    painter.fillBox(colour * 40, 0, colour * 40 + 39, 479, static_cast<std::uint8_t>(colour));
  }
  painter.drawCircle(321, 239, 150, 15);
  painter.drawLine(0, 479, 639, 1, 14);
  painter.paintGlyph(30, 80, 'K', 9);
  const std::filesystem::path path = directory_ / "screen.png";

  ASSERT_EQ(writePng(picture, path), std::nullopt);

  const DecodedPng decoded = readPng(path);
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.width, 640u);
  EXPECT_EQ(decoded.height, 480u);
  EXPECT_EQ(decoded.colourType, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(decoded.palette, std::vector<Rgb>(kPalette.begin(), kPalette.end()));
  EXPECT_TRUE(decoded.pixels == picture);
  EXPECT_EQ(filesInDirectory(), 1u);
}

TEST_F(PngWriterTest, ReplacesAnEarlierPictureWhole) {
  const std::filesystem::path path = directory_ / "screen.png";
  Framebuffer first;
  first.clear(4);
  ASSERT_EQ(writePng(first, path), std::nullopt);
  Framebuffer second;
  Painter(second).drawLine(0, 0, 639, 479, 12);
  ASSERT_EQ(writePng(second, path), std::nullopt);
  EXPECT_TRUE(readPng(path).pixels == second);
  EXPECT_EQ(filesInDirectory(), 1u);
}

TEST_F(PngWriterTest, FailsWithoutLeavingAnythingBehind) {
  Framebuffer picture;
  EXPECT_EQ(writePng(picture, directory_ / "missing" / "screen.png"), "No such file or directory");
  EXPECT_EQ(writePng(picture, directory_), "Is a directory");
  std::filesystem::create_directory(directory_ / "taken.png");
  EXPECT_EQ(writePng(picture, directory_ / "taken.png"), "Is a directory");
  EXPECT_TRUE(std::filesystem::is_directory(directory_ / "taken.png"));
  EXPECT_EQ(filesInDirectory(), 1u);
}

}  // namespace
}  // namespace keldoran
