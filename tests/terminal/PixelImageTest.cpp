#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "host/terminal/KittyImage.h"
#include "host/terminal/PixelLayout.h"
#include "host/terminal/RowDifference.h"
#include "host/terminal/SixelImage.h"

namespace keldoran::test {
namespace {

// The sixel colour registers of the palette colours used, in percent.
std::string sixelPalette(const std::vector<int>& colours) {
  static const char* const kRegisters[16] = {
      "0;0;0",     "0;0;67",     "0;67;0",     "0;67;67",    "67;0;0",    "67;0;67",
      "67;33;0",   "67;67;67",   "33;33;33",   "33;33;100",  "33;100;33", "33;100;100",
      "100;33;33", "100;33;100", "100;100;33", "100;100;100"};
  std::string text;
  for (int colour : colours) text += "#" + std::to_string(colour) + ";2;" + kRegisters[colour];
  return text;
}

struct SixelCase {
  std::string name;
  int scale;
  PixelRect region;          // scaled pixels
  std::vector<int> colours;  // the registers defined: those the region uses
  std::string body;          // after the header and the palette, before ST
};

class SixelImageTest : public ::testing::TestWithParam<SixelCase> {};

TEST_P(SixelImageTest, EncodesTheRegionInPaletteColours) {
  // Top-left 2x2: blue, green / blue, white; the pixel right of them is red.
  Framebuffer pixels;
  pixels.set(0, 0, 1);
  pixels.set(1, 0, 2);
  pixels.set(0, 1, 1);
  pixels.set(1, 1, 15);
  pixels.set(2, 0, 4);
  const SixelCase& c = GetParam();
  const int width = c.region.right - c.region.left + 1;
  const int height = c.region.bottom - c.region.top + 1;
  EXPECT_EQ(sixelImage(pixels, c.scale, c.region), "\x1bP0;1;0q\"1;1;" + std::to_string(width) +
                                                       ";" + std::to_string(height) +
                                                       sixelPalette(c.colours) + c.body + "\x1b\\");
}

INSTANTIATE_TEST_SUITE_P(
    Images, SixelImageTest,
    ::testing::Values(
        // Colour 1 sets both rows at x 0 (B = ?+3); 2 the top row at x 1; 15 the bottom row there.
        SixelCase{"TwoByTwo", 1, {0, 0, 1, 1}, {1, 2, 15}, "#1B$#2?@$#15?A"},
        // A region away from the corner starts at its own left edge: red, then black.
        SixelCase{"OffsetRegion", 1, {2, 0, 3, 0}, {0, 4}, "#0?@$#4@"},
        // Scale 2: every pixel twice across and down; the blue column is rows 0-3 of x 0-1.
        SixelCase{"ScaledTwice", 2, {0, 0, 3, 3}, {1, 2, 15}, "#1NN$#2??BB$#15??KK"},
        // Seven rows need a second band, joined by '-'; runs of four or more are repeated.
        SixelCase{"SecondBandAndRepeats", 1, {4, 0, 9, 6}, {0}, "#0!6~-#0!6@"}),
    [](const ::testing::TestParamInfo<SixelCase>& info) { return info.param.name; });

TEST(SixelImageTest, PixelsAsShownAreLeftUnsetAndTheirColoursUndefined) {
  Framebuffer shown;
  shown.set(1, 0, 2);
  Framebuffer pixels = shown;
  pixels.set(3, 1, 4);  // the one change: red at x 3 of the second row
  // Green at x 1 is as shown: neither set nor defined; red's line starts after three empty sixels.
  EXPECT_EQ(sixelImage(pixels, 1, {0, 0, 4, 1}, &shown),
            "\x1bP0;1;0q\"1;1;5;2" + sixelPalette({4}) + "#4???A\x1b\\");
  // Nothing changed: an image of no colours, which sets no pixel.
  EXPECT_EQ(sixelImage(shown, 1, {0, 0, 4, 1}, &shown), "\x1bP0;1;0q\"1;1;5;2\x1b\\");
}

// Rows of 21 pixels: two whole words of eight and a tail of five.
TEST(RowDifferenceTest, FindsTheFirstAndLastDifferingPixelInWordsAndTail) {
  const std::pair<std::vector<std::size_t>, std::optional<std::pair<std::size_t, std::size_t>>>
      cases[] = {{{}, std::nullopt},   {{0}, {{0, 0}}},      {{20}, {{20, 20}}},
                 {{7, 8}, {{7, 8}}},   {{3, 17}, {{3, 17}}}, {{16, 18}, {{16, 18}}},
                 {{0, 20}, {{0, 20}}}, {{9}, {{9, 9}}}};
  for (const auto& [changed, expected] : cases) {
    std::vector<std::uint8_t> before(21, 3);
    std::vector<std::uint8_t> now = before;
    for (std::size_t at : changed) now[at] = 12;
    const auto stretch = differingStretch(now.data(), before.data(), now.size());
    ASSERT_EQ(stretch.has_value(), expected.has_value()) << changed.size();
    if (stretch) {
      EXPECT_EQ(std::make_pair(stretch->first, stretch->last), *expected) << changed.front();
    }
  }
}

TEST(KittyImageTest, Base64MatchesTheStandardVectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {std::string("\xff\x00\x80", 3), "/wCA"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(base64Of(bytes), text) << text;
}

TEST(KittyImageTest, APayloadOverOneChunkIsSplitWithMoreFlags) {
  const std::string payload = std::string(4096, 'A') + std::string(904, 'B');
  const std::string command = kittyCommand("a=T,i=7", payload);
  EXPECT_EQ(command, "\x1b_Ga=T,i=7,m=1;" + std::string(4096, 'A') + "\x1b\\" + "\x1b_Gm=0;" +
                         std::string(904, 'B') + "\x1b\\");
  EXPECT_EQ(kittyCommand("a=T", "QUJD"), "\x1b_Ga=T,m=0;QUJD\x1b\\");
  EXPECT_EQ(kittyCommand("a=f,i=7", std::string(4100, 'C'), "a=f,i=7"),
            "\x1b_Ga=f,i=7,m=1;" + std::string(4096, 'C') + "\x1b\\\x1b_Ga=f,i=7,m=0;CCCC\x1b\\");
}

// The bytes a kitty payload carries: base64, then zlib's inflate.
std::string inflatedPayload(const std::string& base64) {
  static const std::string kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string packed;
  std::uint32_t bits = 0;
  int count = 0;
  for (char digit : base64) {
    if (digit == '=') break;
    bits = bits << 6 | static_cast<std::uint32_t>(kDigits.find(digit));
    if ((count += 6) >= 8) packed += static_cast<char>(bits >> (count -= 8) & 0xFF);
  }
  std::string bytes(std::size_t{1280} * 960 * 3, '\0');
  uLongf size = bytes.size();
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(bytes.data()), &size,
                       reinterpret_cast<const Bytef*>(packed.data()), packed.size()),
            Z_OK);
  bytes.resize(size);
  return bytes;
}

TEST(KittyImageTest, TheWholeScreenIsSentScaledInExactPaletteColours) {
  Framebuffer pixels;
  pixels.set(0, 0, 12);      // light red FF 55 55
  pixels.set(639, 479, 14);  // yellow FF FF 55
  for (int x = 0; x < 640; ++x) pixels.set(x, 200, static_cast<std::uint8_t>(x % 16));
  const std::string command = kittyShowImage(pixels, 2, {0, 0, 1279, 959}, 5, 3, 4);
  EXPECT_EQ(command.rfind("\x1b_Ga=T,f=24,o=z,q=2,C=1,i=5,s=1280,v=960,X=3,Y=4,m=", 0), 0u);

  // Joined again, the chunks give the scaled RGB bytes deflated; only the last says m=0.
  std::string joined;
  std::size_t chunks = 0;
  for (std::size_t at = 0; (at = command.find("\x1b_G", at)) != std::string::npos; ++chunks) {
    const std::size_t data = command.find(';', at) + 1;
    const std::size_t end = command.find("\x1b\\", data);
    EXPECT_LE(end - data, kKittyChunkBytes);
    const bool last = command.find("\x1b_G", end) == std::string::npos;
    EXPECT_EQ(command.substr(data - 4, 3), last ? "m=0" : "m=1");
    joined += command.substr(data, end - data);
    at = end;
  }
  EXPECT_GT(chunks, 1u);
  const std::string rgb = rgbOf(pixels, 2, {0, 0, 1279, 959});
  EXPECT_EQ(inflatedPayload(joined), rgb);
  EXPECT_EQ(rgb.substr(0, 6), "\xff\x55\x55\xff\x55\x55");
  EXPECT_EQ(rgb.substr(1280 * 3, 3), "\xff\x55\x55");  // the second scaled row repeats the first
  EXPECT_EQ(rgb.substr(rgb.size() - 3), "\xff\xff\x55");
}

TEST(KittyImageTest, AnUpdateSendsOnlyItsRectangleIntoFrameOne) {
  Framebuffer pixels;
  pixels.set(10, 20, 9);
  const std::string command = kittyUpdateImage(pixels, 1, 5, {10, 20, 11, 20});
  // Small: plain RGB, cheaper than deflating it.
  EXPECT_EQ(command, "\x1b_Ga=f,r=1,f=24,q=2,i=5,x=10,y=20,s=2,v=1,m=0;" +
                         base64Of("\x55\x55\xff" + std::string(3, '\0')) + "\x1b\\");
  EXPECT_EQ(kittyDeleteImage(5), "\x1b_Ga=d,d=I,q=2,i=5\x1b\\");
}

struct PlacementCase {
  std::string name;
  PixelProtocol protocol;
  int columns;
  int rows;
  CellPixels cell;
  std::optional<PixelPlacement> expected;
  PixelSize largestImage{};
};

class PixelPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PixelPlacementTest, ScalesByTheLargestWholeFactorAndCentres) {
  const PlacementCase& c = GetParam();
  EXPECT_EQ(pixelPlacementOf(c.protocol, c.columns, c.rows, c.cell, c.largestImage), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, PixelPlacementTest,
    ::testing::Values(
        // 80x24 of 10x20 = 800x480: scale 1, 80 pixels spare either side = 8 columns.
        PlacementCase{"KittyExactHeight",
                      PixelProtocol::Kitty,
                      80,
                      24,
                      {10, 20},
                      PixelPlacement{1, 640, 480, 1, 9, 0, 0, {10, 20}, {1, 1}}},
        // A sixel image must end above the last row, so 24 rows of 20 are too few for 640x480.
        PlacementCase{"SixelNeedsASpareRowSoShrinks",
                      PixelProtocol::Sixel,
                      80,
                      24,
                      {10, 20},
                      PixelPlacement{1, 560, 420, 2, 13, 0, 0, {10, 20}, {7, 8}}},
        // 200x60 of 7x17 = 1400x1020 (sixel 1003 high): scale 2, centred with a pixel remainder.
        PlacementCase{"KittyOffsetInsideACell",
                      PixelProtocol::Kitty,
                      200,
                      60,
                      {7, 17},
                      PixelPlacement{2, 1280, 960, 2, 9, 4, 13, {7, 17}, {1, 1}}},
        PlacementCase{"SixelOnCellCorners",
                      PixelProtocol::Sixel,
                      200,
                      60,
                      {7, 17},
                      PixelPlacement{2, 1280, 960, 2, 9, 0, 0, {7, 17}, {1, 1}}},
        // The terminal's largest sixel (xterm: 1000x1000) keeps the scale at 1, centred.
        PlacementCase{"SixelLargestImage",
                      PixelProtocol::Sixel,
                      200,
                      60,
                      {7, 17},
                      PixelPlacement{1, 640, 480, 16, 55, 0, 0, {7, 17}, {1, 1}},
                      PixelSize{1000, 1000}},
        // 80x24 of 80x200 = 6400x4800: the scale stops at the largest any screen holds.
        PlacementCase{"KittyLargestScale",
                      PixelProtocol::Kitty,
                      80,
                      24,
                      {80, 200},
                      PixelPlacement{8, 5120, 3840, 3, 9, 0, 80, {80, 200}, {1, 1}}},
        PlacementCase{"SixelLargestScale",
                      PixelProtocol::Sixel,
                      80,
                      24,
                      {80, 200},
                      PixelPlacement{8, 5120, 3840, 2, 9, 0, 0, {80, 200}, {1, 1}}},
        // A text area larger than any screen is a mistaken answer: cells.
        PlacementCase{
            "LargerThanAnyScreen", PixelProtocol::Kitty, 80, 24, {300, 300}, std::nullopt},
        // Smaller than 640x480: shrunk by the largest fraction that fits; 80x30 of 6x13 is
        // 480x390, 480x377 for sixel, so 3/4.
        PlacementCase{"SixelShrunk",
                      PixelProtocol::Sixel,
                      80,
                      30,
                      {6, 13},
                      PixelPlacement{1, 480, 360, 1, 1, 0, 0, {6, 13}, {3, 4}}},
        PlacementCase{"KittyShrunkAndCentred",
                      PixelProtocol::Kitty,
                      80,
                      30,
                      {6, 13},
                      PixelPlacement{1, 480, 360, 2, 1, 0, 2, {6, 13}, {3, 4}}},
        // 80x24 of 8x16 = 640x384: 512x384 (4/5) fills the height.
        PlacementCase{"KittyShrunkFourFifths",
                      PixelProtocol::Kitty,
                      80,
                      24,
                      {8, 16},
                      PixelPlacement{1, 512, 384, 1, 9, 0, 0, {8, 16}, {4, 5}}},
        // A largest image below 640x480 shrinks the picture too.
        PlacementCase{"SixelLargestImageShrinks",
                      PixelProtocol::Sixel,
                      200,
                      60,
                      {7, 17},
                      PixelPlacement{1, 560, 420, 18, 61, 0, 0, {7, 17}, {7, 8}},
                      PixelSize{600, 600}},
        // Half of 640x480 is the least: 80x29 of 4x8 is 320x232.
        PlacementCase{"TooSmall", PixelProtocol::Kitty, 80, 29, {4, 8}, std::nullopt},
        PlacementCase{"CellSizeUnknown", PixelProtocol::Kitty, 80, 24, {0, 0}, std::nullopt}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

TEST(PixelLayoutTest, ARefusalSaysWhatTheTerminalHasAndWhatWouldGivePixels) {
  EXPECT_EQ(pixelRefusalOf(PixelProtocol::Sixel, 80, 30, {6, 13}), "");
  EXPECT_EQ(pixelRefusalOf(PixelProtocol::Kitty, 80, 29, {4, 8}),
            "the terminal's 320x232 pixels are smaller than the 320x240 the graphics screen needs "
            "at least; a larger font or window gives pixels");
  EXPECT_EQ(pixelRefusalOf(PixelProtocol::Sixel, 80, 30, {4, 8}),
            "the terminal's 320x232 pixels (less a row kept free) are smaller than the 320x240 the "
            "graphics screen needs at least; a larger font or window gives pixels");
  EXPECT_EQ(pixelRefusalOf(PixelProtocol::Sixel, 80, 30, {10, 20}, {300, 300}),
            "the terminal takes images of at most 300x300 pixels, less than the 320x240 the "
            "graphics screen needs at least");
  EXPECT_NE(pixelRefusalOf(PixelProtocol::Kitty, 80, 30, {}).find("did not say"),
            std::string::npos);
  EXPECT_EQ(pixelRefusalOf(PixelProtocol::Kitty, 80, 30, {300, 300}),
            "the terminal says its text area exceeds 16384 pixels a side (24000x9000 in cells of "
            "300x300), more than any screen");
}

// What the terminal said of its area is what the line after the run repeats: the size it said, not
// one made again from cells of whole pixels.
TEST(PixelLayoutTest, ARefusalNamesTheAreaTheTerminalSaid) {
  const struct {
    const char* name;
    PixelProtocol protocol;
    int width, height, columns, rows;
    const char* says;
  } cases[] = {
      {"more than any screen", PixelProtocol::Kitty, 100000, 100000, 80, 24,
       "the terminal says its text area exceeds 16384 pixels a side (100000x100000), more than "
       "any screen"},
      {"just too small for kitty", PixelProtocol::Kitty, 319, 239, 80, 30,
       "the terminal's 319x239 pixels are smaller than the 320x240 the graphics screen needs at "
       "least; a larger font or window gives pixels"},
      {"just too small for sixel", PixelProtocol::Sixel, 319, 239, 80, 30,
       "the terminal's 319x239 pixels (less a row kept free) are smaller than the 320x240 the "
       "graphics screen needs at least; a larger font or window gives pixels"},
      {"large enough but not in whole cells", PixelProtocol::Kitty, 320, 250, 100, 25,
       "the terminal's 300x250 pixels in whole cells of 3x10 are smaller than the 320x240 the "
       "graphics screen needs at least; a larger font or window gives pixels"},
  };
  for (const auto& given : cases) {
    const CellPixels cell = cellPixelsOf(given.width, given.height, given.columns, given.rows);
    EXPECT_EQ(pixelRefusalOf(given.protocol, given.columns, given.rows, cell), given.says)
        << given.name;
  }
}

TEST(PixelLayoutTest, CellSizeAndScaledRectangles) {
  EXPECT_EQ(cellPixelsOf(1000, 500, 100, 25), (CellPixels{10, 20, 1000, 500}));
  EXPECT_FALSE(cellPixelsOf(0, 0, 80, 24).known());
  // What terminals have said about themselves: more than any screen, so unknown.
  EXPECT_FALSE(cellPixelsOf(2147483647, 2147483647, 80, 24).known());
  EXPECT_FALSE(cellPixelsOf(100000, 100000, 80, 24).known());
  EXPECT_FALSE(cellPixelsOf(65535, 65535, 80, 24).known());
  EXPECT_EQ(cellPixelsOf(6400, 4800, 80, 24), (CellPixels{80, 200, 6400, 4800}));
  EXPECT_EQ(scaledRectOf({1, 2, 3, 4}, 3), (PixelRect{3, 6, 11, 14}));
  EXPECT_EQ(scaledRectOf({-5, 470, 700, 500}, 1), (PixelRect{0, 470, 639, 479}));
  EXPECT_TRUE(scaledRectOf({}, 2).empty());
}

}  // namespace
}  // namespace keldoran::test
