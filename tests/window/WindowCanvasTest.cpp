/*
 * Tests that WindowCanvas writes screen pixels and font-drawn text cells into a plain memory
 * surface at several scales, pixel widths and surface sizes. Each case fills a buffer with a
 * marker byte and gives every row padding past its last pixel. The canvas draws into that buffer,
 * and surfaceHolds then walks every surface pixel. Pixels inside the returned rectangle, scaled
 * up, must hold the palette value of the screen pixel they cover. All other pixels and all padding
 * bytes must still hold the marker.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/window/WindowCanvas.h"
#include "screen/Font.h"

namespace keldoran {
namespace {

// A pixel reads as untouched only when every one of its bytes still holds this value.
constexpr std::uint8_t kUntouched = 0xA5;

// Distinct pixel values per colour, using every byte of the pixel.
SurfaceColours testColours() {
  SurfaceColours colours{};
  for (std::uint32_t i = 0; i < colours.size(); ++i)
    colours[i] = 0x01020304u * (i + 1) ^ 0x00800000u;
  return colours;
}

struct CanvasCase {
  int scale;
  int bytesPerPixel;
  int widthPixels;  // of the surface
  int heightPixels;
};

// A surface in plain memory, with a padded pitch so writes past a row's end show up.
class CanvasTest : public ::testing::TestWithParam<CanvasCase> {
 protected:
  void SetUp() override {
    const CanvasCase& c = GetParam();
    // Twelve spare bytes per row: at 640 pixels of 4 bytes, the pitch is 2572 and bytes 2560 to
    // 2571 must stay untouched.
    pitch_ = c.widthPixels * c.bytesPerPixel + 12;
    memory_.assign(static_cast<std::size_t>(pitch_) * c.heightPixels, kUntouched);
  }

  WindowCanvas canvas() {
    const CanvasCase& c = GetParam();
    // Each call builds a new canvas over the same memory, so drawing from one call is seen by the
    // next.
    return WindowCanvas({memory_.data(), pitch_, c.bytesPerPixel, c.widthPixels, c.heightPixels},
                        c.scale, colours_);
  }

  // The bytes of one surface pixel, or nullopt when untouched.
  std::optional<std::uint32_t> pixelAt(int x, int y) const {
    const int bytes = GetParam().bytesPerPixel;
    const std::uint8_t* at = memory_.data() + static_cast<std::size_t>(y) * pitch_ + x * bytes;
    std::uint32_t value = 0;
    bool untouched = true;
    for (int b = 0; b < bytes; ++b) {
      // Bytes are joined low byte first, matching how expectedValue masks the colour down to the
      // pixel's width.
      value |= static_cast<std::uint32_t>(at[b]) << (8 * b);
      untouched = untouched && at[b] == kUntouched;
    }
    if (untouched) return std::nullopt;
    return value;
  }

  std::uint32_t expectedValue(std::uint8_t colour) const {
    const int bytes = GetParam().bytesPerPixel;
    // The four-byte case is kept apart because shifting a 32-bit 1u by 32 is undefined. Three
    // bytes give (1u << 24) - 1 = 0xFFFFFF.
    const std::uint32_t mask = bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
    return colours_[colour] & mask;
  }

  // Every surface pixel: inside the drawn screen rectangle it has `colourAt`, elsewhere untouched.
  template <typename ColourAt>
  ::testing::AssertionResult surfaceHolds(const PixelRect& drawn, ColourAt colourAt) const {
    const CanvasCase& c = GetParam();
    for (int y = 0; y < c.heightPixels; ++y) {
      for (int x = 0; x < c.widthPixels; ++x) {
        // Dividing by the scale maps a surface pixel back to its screen pixel: at scale 3, surface
        // x 5 is screen x 1.
        const int sx = x / c.scale;
        const int sy = y / c.scale;
        // The scaled-screen bound matters for surfaces larger than the screen: in the 700x1000
        // case at scale 2, rows 960 to 999 lie below the screen and must stay untouched.
        const bool inside = x < kScreenWidth * c.scale && y < kScreenHeight * c.scale &&
                            sx >= drawn.left && sx <= drawn.right && sy >= drawn.top &&
                            sy <= drawn.bottom;
        const auto got = pixelAt(x, y);
        if (inside && got != expectedValue(colourAt(sx, sy))) {
          return ::testing::AssertionFailure() << "surface pixel (" << x << "," << y << ") wrong";
        }
        if (!inside && got.has_value()) {
          return ::testing::AssertionFailure() << "surface pixel (" << x << "," << y << ") written";
        }
      }
      // Every byte between the row's last pixel and the pitch is padding that no draw may reach.
      for (int b = c.widthPixels * c.bytesPerPixel; b < pitch_; ++b) {
        if (memory_[static_cast<std::size_t>(y) * pitch_ + b] != kUntouched) {
          return ::testing::AssertionFailure() << "row padding of row " << y << " written";
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  SurfaceColours colours_ = testColours();
  int pitch_ = 0;
  std::vector<std::uint8_t> memory_;
};

TEST_P(CanvasTest, DrawsExactlyTheGraphicsRectangle) {
  Framebuffer pixels;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x)
      pixels.set(x, y, static_cast<std::uint8_t>((x * 3 + y) % 16));
  }
  const PixelRect rect{3, 2, 201, 150};  // odd start and odd width
  const PixelRect drawn = canvas().drawPixels(pixels, rect);
  EXPECT_TRUE(surfaceHolds(drawn, [&](int x, int y) { return pixels.at(x, y); }));
  const PixelRect visible = canvas().visible();
  // The result is the request clipped to the visible part, so the 150x100 surface at scale 1 cuts
  // the right and bottom edges.
  EXPECT_EQ(drawn, (PixelRect{3, 2, std::min(201, visible.right), std::min(150, visible.bottom)}));
}

TEST_P(CanvasTest, WholeScreenIsClippedToTheSurface) {
  Framebuffer pixels;
  pixels.clear(9);
  const PixelRect drawn = canvas().drawPixels(pixels, {0, 0, kScreenWidth - 1, kScreenHeight - 1});
  EXPECT_EQ(drawn, canvas().visible());
  EXPECT_TRUE(surfaceHolds(drawn, [](int, int) { return 9; }));
}

TEST_P(CanvasTest, TextCellsUseTheFontInTheirColours) {
  Screen screen;
  screen.reset(DisplayMode::TextMode, 7, 0);
  screen.cell(2, 3) = {'A', 14, 1, true};
  screen.cell(2, 4) = {0xDB, 12, 3, true};
  screen.cell(3, 3) = {0xB3, 15, 0, true};
  const PixelRect drawn = canvas().drawCells(screen, {2, 3, 3, 4});
  // Rows 2 to 3 and columns 3 to 4 with 8x16 glyphs give left (3-1)*8 = 16, top (2-1)*16 = 16,
  // right 4*8-1 = 31 and bottom 3*16-1 = 47.
  EXPECT_EQ(drawn, (PixelRect{16, 16, 31, 47}));
  EXPECT_TRUE(surfaceHolds(drawn, [&](int x, int y) {
    const Cell& cell = screen.cell(y / 16 + 1, x / 8 + 1);
    // Bit 7 of a glyph row is its leftmost pixel: x = 17 is bit 6 of the second cell's column.
    const bool ink = (glyphOf(cell.character)[y % 16] >> (7 - x % 8)) & 1;
    return ink ? cell.foreground : cell.background;
  }));
}

INSTANTIATE_TEST_SUITE_P(Surfaces, CanvasTest,
                         ::testing::Values(CanvasCase{1, 4, 640, 480}, CanvasCase{2, 4, 1280, 960},
                                           CanvasCase{3, 2, 1920, 1440},
                                           CanvasCase{2, 3, 1280, 960}, CanvasCase{1, 4, 150, 100},
                                           CanvasCase{2, 4, 700, 1000}),
                         [](const ::testing::TestParamInfo<CanvasCase>& info) {
                           const CanvasCase& c = info.param;
                           return "Scale" + std::to_string(c.scale) + "Bytes" +
                                  std::to_string(c.bytesPerPixel) + "Size" +
                                  std::to_string(c.widthPixels) + "x" +
                                  std::to_string(c.heightPixels);
                         });

}  // namespace
}  // namespace keldoran
