#include <gtest/gtest.h>

#include <string>

#include "console/host/terminal/ShrunkPicture.h"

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
// the change made another colour the rarest in a cell it only partly covers.
TEST(ShrunkPictureTest, FollowingAChangeGivesThePictureShrunkAfresh) {
  for (const PixelShrink shrink : kPixelShrinks) {
    SCOPED_TRACE(shrinkName(shrink));
    Framebuffer screen;
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        screen.set(x, y, static_cast<std::uint8_t>((x / 3 + y / 5) % 3 == 0 ? 4 : 0));
    ShrunkPicture picture = shrunkWhole(shrink, screen);
    // Most of one cell becomes colour 4, so 0 is now its rarest; then one pixel elsewhere.
    const PixelRect changes[] = {{81, 33, 87, 46}, {639, 479, 639, 479}};
    for (const PixelRect& changed : changes) {
      for (int y = changed.top; y <= changed.bottom; ++y)
        for (int x = changed.left; x <= changed.right; ++x) screen.set(x, y, 4);
      const PixelRect recomputed = picture.follow(screen, changed);
      EXPECT_FALSE(recomputed.empty());
      EXPECT_EQ(picture.pixels(), shrunkWhole(shrink, screen).pixels());
    }
  }
}

}  // namespace
}  // namespace keldoran::test
