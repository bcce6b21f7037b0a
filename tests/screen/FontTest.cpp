#include <gtest/gtest.h>

#include <algorithm>

#include "screen/Font.h"

namespace keldoran {
namespace {

bool blank(const Glyph& glyph) {
  return std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t row) { return row == 0; });
}

TEST(FontTest, EveryCodeHasAGlyphExceptTheBlanks) {
  for (int code = 0; code < 256; ++code) {
    const bool blankCode = code == 0x00 || code == 0x20 || code == 0xFF;
    EXPECT_EQ(blank(glyphOf(static_cast<std::uint8_t>(code))), blankCode) << "code " << code;
  }
}

// The screens join these characters into frames and bars, so they must reach the cell's edges.
TEST(FontTest, FrameAndBlockCharactersReachTheCellEdges) {
  const Glyph& fullBlock = glyphOf(0xDB);
  EXPECT_TRUE(std::all_of(fullBlock.begin(), fullBlock.end(),
                          [](std::uint8_t row) { return row == 0xFF; }));
  const Glyph& horizontal = glyphOf(0xC4);
  EXPECT_TRUE(std::any_of(horizontal.begin(), horizontal.end(),
                          [](std::uint8_t row) { return row == 0xFF; }));
  for (std::uint8_t vertical : {0xB3, 0xBF, 0xDA}) {
    // A vertical stroke touching the bottom edge; 0xB3 also touches the top.
    EXPECT_NE(glyphOf(vertical)[15], 0) << int{vertical};
  }
  EXPECT_NE(glyphOf(0xB3)[0], 0);
  EXPECT_NE(glyphOf(0xC0)[0], 0);
  EXPECT_NE(glyphOf(0xD9)[0], 0);
}

TEST(FontTest, DistinctCharactersLookDistinct) {
  EXPECT_NE(glyphOf('A'), glyphOf('B'));
  EXPECT_NE(glyphOf(0xB0), glyphOf(0xB1));
  EXPECT_NE(glyphOf(0xBF), glyphOf(0xDA));
}

}  // namespace
}  // namespace keldoran
