#include <gtest/gtest.h>

#include <string>

#include "host/terminal/ShrunkPicture.h"

namespace keldoran::test {
namespace {

std::string shrinkName(PixelShrink shrink) {
  return std::to_string(shrink.numerator) + "/" + std::to_string(shrink.denominator);
}

ShrunkPicture shrunkWhole(PixelShrink shrink, const Framebuffer& screen) {
  ShrunkPicture picture(shrink);
  picture.follow(screen, {0, 0, kScreenWidth - 1, kScreenHeight - 1});
  return picture;
}

int countIn(const ShrunkPicture& picture, int fromX, int fromY, int toX, int toY,
            std::uint8_t colour) {
  int count = 0;
  for (int y = fromY; y <= toY; ++y)
    for (int x = fromX; x <= toX; ++x) count += picture.pixels().at(x, y) == colour ? 1 : 0;
  return count;
}

// A line one pixel thin, at every offset inside a cell and in either colour against the other,
// shows exactly once across every shrunk row or column: never dropped, never doubled.
TEST(ShrunkPictureTest, AThinLineShowsOnceInEveryRowAndColumnAtEveryShrink) {
  const std::pair<std::uint8_t, std::uint8_t> colourPairs[] = {{1, 14}, {14, 1}};
  for (const PixelShrink shrink : kPixelShrinks) {
    for (const auto& [paper, ink] : colourPairs) {
      for (int offset = 0; offset < kGlyphWidth; ++offset) {  // every phase of each shrink
        SCOPED_TRACE(shrinkName(shrink) + " ink " + std::to_string(ink) + " offset " +
                     std::to_string(offset));
        Framebuffer vertical;
        vertical.clear(paper);
        Framebuffer horizontal = vertical;
        for (int y = 0; y < kScreenHeight; ++y) vertical.set(96 + offset, y, ink);
        for (int x = 0; x < kScreenWidth; ++x) horizontal.set(x, 192 + offset, ink);
        const ShrunkPicture across = shrunkWhole(shrink, vertical);
        const ShrunkPicture down = shrunkWhole(shrink, horizontal);
        const int width = across.widthPixels();
        const int height = across.heightPixels();
        for (int y = 0; y < height; ++y) ASSERT_EQ(countIn(across, 0, y, width - 1, y, ink), 1);
        for (int x = 0; x < width; ++x) ASSERT_EQ(countIn(down, x, 0, x, height - 1, ink), 1);
      }
    }
  }
}

// Brought up to date where the screen changed, the picture is the one shrunk afresh, even where
// the change gave a cell another paper or made a pixel beside it, across a cell's edge, thin.
TEST(ShrunkPictureTest, FollowingAChangeGivesThePictureShrunkAfresh) {
  // Speckles of three colours, so that runs of one pixel and of more lie everywhere.
  std::uint32_t state = 12345;
  const auto speckle = [&state] {
    state = state * 1103515245u + 12345u;
    const std::uint8_t colours[] = {0, 4, 9};
    return colours[(state >> 16) % 3];
  };
  for (const PixelShrink shrink : kPixelShrinks) {
    SCOPED_TRACE(shrinkName(shrink));
    Framebuffer screen;
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) screen.set(x, y, speckle());
    ShrunkPicture picture = shrunkWhole(shrink, screen);
    // Most of one cell; pixels on either side of cells' edges; the screen's last pixel.
    const PixelRect changes[] = {{81, 33, 87, 46},     {88, 96, 88, 96},     {87, 100, 87, 101},
                                 {200, 111, 202, 111}, {300, 112, 300, 112}, {639, 479, 639, 479}};
    for (const PixelRect& changed : changes) {
      SCOPED_TRACE("changed from " + std::to_string(changed.left) + "," +
                   std::to_string(changed.top));
      for (int y = changed.top; y <= changed.bottom; ++y)
        for (int x = changed.left; x <= changed.right; ++x) screen.set(x, y, 14);
      const PixelRect recomputed = picture.follow(screen, changed);
      EXPECT_FALSE(recomputed.empty());
      ASSERT_EQ(picture.pixels(), shrunkWhole(shrink, screen).pixels());
    }
  }
}

// Text on the chart is yellow on blue with black holes, where the blue fill did not reach inside
// the letters. A hole must not spread over the letter's strokes: a shrunk pixel is black only
// where every pixel it covers is, and yellow where it covers only the letter (strokes or hole).
TEST(ShrunkPictureTest, TheHolesInsideLettersDoNotEatTheirStrokes) {
  // A letter P, 8x16: strokes two pixels wide, bars one high, a hole two wide and three high.
  const char* const letter[kGlyphHeight] = {"........", "XXXXXX..", ".XX##XX.", ".XX##XX.",
                                            ".XX##XX.", ".XXXXX..", ".XX.....", ".XX.....",
                                            ".XX.....", "XXXX....", "........", "........",
                                            "........", "........", "........", "........"};
  constexpr std::uint8_t kPaper = 1, kInk = 14, kHole = 0;
  Framebuffer screen;
  screen.clear(kPaper);
  for (int column = 0; column < kScreenColumns; ++column) {  // every phase of each shrink
    for (int y = 0; y < kGlyphHeight; ++y) {
      for (int x = 0; x < kGlyphWidth; ++x) {
        const char pixel = letter[y][x];
        if (pixel != '.') screen.set(column * kGlyphWidth + x, 32 + y, pixel == 'X' ? kInk : kHole);
      }
    }
  }
  for (const PixelShrink shrink : kPixelShrinks) {
    SCOPED_TRACE(shrinkName(shrink));
    const ShrunkPicture picture = shrunkWhole(shrink, screen);
    // The source pixels a shrunk pixel covers, from the first to before the next one's first.
    const auto firstSource = [&](int shrunk) {
      return shrunk * shrink.denominator / shrink.numerator;
    };
    for (int y = 0; y < picture.heightPixels(); ++y) {
      for (int x = 0; x < picture.widthPixels(); ++x) {
        bool paper = false, ink = false;
        for (int sy = firstSource(y); sy < firstSource(y + 1); ++sy) {
          for (int sx = firstSource(x); sx < firstSource(x + 1); ++sx) {
            const std::uint8_t colour = screen.at(sx, sy);
            paper |= colour == kPaper;
            ink |= colour == kInk;
          }
        }
        const std::uint8_t shown = picture.pixels().at(x, y);
        if (shown == kHole) {
          ASSERT_FALSE(paper || ink) << "shrunk pixel " << x << "," << y;
        }
        if (ink && !paper) {
          ASSERT_EQ(shown, kInk) << "shrunk pixel " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace keldoran::test
