/*
 * Checks how one graphics cell becomes one terminal cell: a printed character, a blank in one
 * colour, or an upper-half block with an upper and a lower colour. Each case paints pixels of the
 * cell at kRow, kColumn on a screen reset to graphics mode. graphicsRendition and mergedRendition
 * are checked against hand-worked results. graphicsRendition and halfBlockRendition are checked
 * against countedRendition, a pixel-by-pixel restatement of the rule, over random cells.
 * CellColourCounts kept up to date through changes is compared with counts made afresh.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "host/terminal/CellRendition.h"
#include "host/terminal/RowFolding.h"
#include "screen/Font.h"
#include "screen/Screen.h"

namespace keldoran::test {
namespace {

// Row and column count from 1, so the pixel origin steps back one cell. Column 7 starts 6 glyph
// widths from the left, and row 4 starts 3 glyph heights from the top.
constexpr int kRow = 4;
constexpr int kColumn = 7;
constexpr int kLeft = (kColumn - 1) * kGlyphWidth;
constexpr int kTop = (kRow - 1) * kGlyphHeight;

// Paints pixels only; the cell's recorded character is left as it was.
void fillCell(Screen& screen, std::uint8_t colour) {
  for (int y = 0; y < kGlyphHeight; ++y) {
    for (int x = 0; x < kGlyphWidth; ++x) screen.pixels().set(kLeft + x, kTop + y, colour);
  }
}

void printInCell(Screen& screen, std::uint8_t character, std::uint8_t foreground) {
  // Records the character with background 0 as well as drawing it, so the cell and its pixels
  // agree the way printing leaves them.
  screen.cell(kRow, kColumn) = Cell{character, foreground, 0, true};
  const Glyph& glyph = glyphOf(character);
  for (int y = 0; y < kGlyphHeight; ++y) {
    for (int x = 0; x < kGlyphWidth; ++x) {
      // A glyph row is a byte with the leftmost pixel in the high bit, so x 0 reads bit 7. Pixels
      // without ink get colour 0.
      screen.pixels().set(kLeft + x, kTop + y, ((glyph[y] >> (7 - x)) & 1) ? foreground : 0);
    }
  }
}

// Draws the cell from sixteen lines of eight hexadecimal colour digits, one per pixel.
void drawCell(Screen& screen, const std::array<const char*, kGlyphHeight>& lines, int row = kRow) {
  for (int y = 0; y < kGlyphHeight; ++y) {
    for (int x = 0; x < kGlyphWidth; ++x) {
      // Each character is one hexadecimal digit, so 'c' is 12 and 'f' is 15.
      const char digit = lines[static_cast<std::size_t>(y)][x];
      // The row parameter lets the merged-row test draw a second cell below; the column stays
      // kColumn.
      screen.pixels().set(kLeft + x, (row - 1) * kGlyphHeight + y,
                          static_cast<std::uint8_t>(std::stoi(std::string(1, digit), nullptr, 16)));
    }
  }
}

// Sets the first ink pixel of the printed glyph to another colour.
void breakInk(Screen& screen, std::uint8_t colour) {
  // Goes by the character recorded in the cell, so after the change the pixels no longer match
  // that character.
  const Glyph& glyph = glyphOf(screen.cell(kRow, kColumn).character);
  for (int y = 0; y < kGlyphHeight; ++y) {
    for (int x = 0; x < kGlyphWidth; ++x) {
      if ((glyph[y] >> (7 - x)) & 1) {
        screen.pixels().set(kLeft + x, kTop + y, colour);
        return;
      }
    }
  }
}

struct RenditionCase {
  std::string name;
  std::function<void(Screen&)> draw;
  TerminalCell expected;
};

TEST(CellRenditionTest, GraphicsCellsKeepThinLinesAndPrintedText) {
  const RenditionCase cases[] = {
      {"uniform cell is one colour", [](Screen& s) { fillCell(s, 5); }, {U' ', kAnyColour, 5}},
      {"one-pixel vertical line shows in both halves",
       [](Screen& s) {
         fillCell(s, 1);
         // Sixteen pixels run down column 3, eight in each half, so both halves show 14 and the
         // cell becomes a blank of 14.
         for (int y = 0; y < kGlyphHeight; ++y) s.pixels().set(kLeft + 3, kTop + y, 14);
       },
       {U' ', kAnyColour, 14}},
      {"one-pixel horizontal line in the upper half",
       [](Screen& s) {
         fillCell(s, 1);
         for (int x = 0; x < kGlyphWidth; ++x) s.pixels().set(kLeft + x, kTop + 3, 14);
       },
       {kUpperHalfBlock, 14, 1}},
      {"one-pixel horizontal line in the lower half",
       [](Screen& s) {
         fillCell(s, 1);
         for (int x = 0; x < kGlyphWidth; ++x) s.pixels().set(kLeft + x, kTop + 12, 14);
       },
       {kUpperHalfBlock, 1, 14}},
      {"steep diagonal line through the cell",
       [](Screen& s) {
         // x = y/2 puts eight of the sixteen pixels in each half, which is enough for both halves
         // to show the line.
         for (int y = 0; y < kGlyphHeight; ++y) s.pixels().set(kLeft + y / 2, kTop + y, 15);
       },
       {U' ', kAnyColour, 15}},
      {"line clipping a corner by half a half",
       [](Screen& s) {
         // kLineWorthPixels pixels step up and left from the bottom-right corner. The upper half's
         // expected 0 is the colour left by reset.
         for (int i = 0; i < kLineWorthPixels; ++i)
           s.pixels().set(kLeft + 7 - i, kTop + 15 - i, 12);
       },
       {kUpperHalfBlock, 0, 12}},
      {"a stray pixel is not a line",
       [](Screen& s) {
         fillCell(s, 1);
         // A single pixel is below a line's worth, so the cell keeps its fill.
         s.pixels().set(kLeft + 2, kTop + 2, 14);
       },
       {U' ', kAnyColour, 1}},
      {"two filled halves",
       [](Screen& s) {
         for (int y = 0; y < kGlyphHeight; ++y) {
           for (int x = 0; x < kGlyphWidth; ++x) s.pixels().set(kLeft + x, kTop + y, y < 8 ? 4 : 2);
         }
       },
       {kUpperHalfBlock, 4, 2}},
      {"lines of two colours in one half leave it to its commonest colour",
       [](Screen& s) {
         // Three colours are present. 0 is commonest overall and in the upper half, and both 12
         // (row 1) and 10 (rows 4 and 5) span all eight columns with six pixels or more. With two
         // crossing colours, the half keeps 0.
         for (int x = 0; x < kGlyphWidth; ++x) {
           s.pixels().set(kLeft + x, kTop + 1, 12);
           s.pixels().set(kLeft + x, kTop + 4, 10);
           s.pixels().set(kLeft + x, kTop + 5, 10);
         }
       },
       {U' ', kAnyColour, 0}},
      // Cells of the results chart: bars of one colour in an outline of another on blue.
      {"a bar end covering two columns with its outline's corner shows no bar",
       [](Screen& s) {
         // 1 is the background with 98 pixels. In the upper half, 4 (16 pixels) and 6 (8 pixels)
         // both span eight rows, so two colours cross and the half keeps 1. The lower half has
         // only two 4s and four 6s, too few to cross.
         drawCell(s, {"44611111", "44611111", "44611111", "44611111", "44611111", "44611111",
                      "44611111", "44611111", "44611111", "66611111", "11111111", "11111111",
                      "11111111", "11111111", "11111111", "11111111"});
       },
       {U' ', kAnyColour, 1}},
      {"a bar end covering most of the cell shows the bar, its outline nowhere",
       [](Screen& s) {
         // The upper half's commonest colour is 6 with 42 pixels. Since that is not the background
         // 1, the half shows 6 and the outline c is ignored.
         drawCell(s, {"666666c1", "666666c1", "666666c1", "666666c1", "666666c1", "666666c1",
                      "666666c1", "ccccccc1", "11111111", "11111111", "11111111", "11111111",
                      "11111111", "11111111", "11111111", "11111111"});
       },
       {kUpperHalfBlock, 6, 1}},
      {"a bar starting beside the axis leaves the axis the half it hardly covers",
       [](Screen& s) {
         // Background 1 has 57 pixels. In the upper half the commonest colour is 1, and only the
         // axis 7 crosses with eight pixels down eight rows; 8 has five pixels and 0 spans two
         // rows. So the upper half shows 7. The lower half's commonest is 0 with 40 pixels.
         drawCell(s, {"11711111", "11711111", "11711111", "11711111", "11711111", "11788888",
                      "11700000", "11700000", "11700000", "11700000", "11700000", "11700000",
                      "11700000", "11700000", "11700000", "11700000"});
       },
       {kUpperHalfBlock, 7, 0}},
      {"a bar's outline stays with the half the bar leaves",
       [](Screen& s) {
         // 4 fills 64 pixels and is the background. In the upper half the outline row of 6 is
         // outnumbered by 1, so that half shows 1.
         drawCell(s, {"11111111", "11111111", "11111111", "11111111", "11111111", "11111111",
                      "11111111", "66666666", "44444444", "44444444", "44444444", "44444444",
                      "44444444", "44444444", "44444444", "44444444"});
       },
       {kUpperHalfBlock, 1, 4}},
      {"a bar's top corner leaves no outline above the bar's end",
       [](Screen& s) {
         // The upper half holds four c pixels, too few to cross. In the lower half both 6 and c
         // span eight rows, so two colours cross and the half keeps the background 1.
         drawCell(s, {"11111111", "11111111", "11111111", "11111111", "11111111", "11111111",
                      "11111111", "cccc1111", "666c1111", "666c1111", "666c1111", "666c1111",
                      "666c1111", "666c1111", "666c1111", "666c1111"});
       },
       {U' ', kAnyColour, 1}},
      {"the axes' corner with a tick under it stays the axes' colour",
       [](Screen& s) {
         // 7 is the only crossing colour in both halves. Above, the vertical axis crosses; below,
         // the axis crosses with its six-pixel horizontal run. The three a pixels are too few.
         drawCell(s, {"11711111", "11711111", "11711111", "11711111", "11711111", "11711111",
                      "11711111", "11711111", "11711111", "11711111", "11711111", "11711111",
                      "11777777", "11a11111", "11a11111", "11a11111"});
       },
       {U' ', kAnyColour, 7}},
      {"a brown half crossed by a yellow and a blue line stays brown",
       [](Screen& s) {
         // 6 is the background with 104 pixels and is also the upper half's commonest. e and 1
         // both cross there, so the half keeps 6.
         drawCell(s, {"eeeeeeee", "eeeeeeee", "11111111", "66666666", "66666666", "66666666",
                      "66666666", "66666666", "66666666", "66666666", "66666666", "66666666",
                      "66666666", "66666666", "66666666", "66666666"});
       },
       {U' ', kAnyColour, 6}},
      {"colours 8 to 15 are counted like 0 to 7",
       [](Screen& s) {
         for (int y = 0; y < kGlyphHeight; ++y) {
           for (int x = 0; x < kGlyphWidth; ++x)
             s.pixels().set(kLeft + x, kTop + y, y < 8 ? 11 : 8);
         }
         // Four pixels of 3 stay under 11's sixty in the upper half, so the upper half still shows
         // 11 over the background 8.
         for (int x = 0; x < 4; ++x) s.pixels().set(kLeft + x, kTop, 3);
       },
       {kUpperHalfBlock, 11, 8}},
      {"a whole half of one colour outweighs a split half",
       [](Screen& s) {
         for (int y = 0; y < kGlyphHeight; ++y) {
           for (int x = 0; x < kGlyphWidth; ++x)
             s.pixels().set(kLeft + x, kTop + y, y >= 8 ? 15 : (x < 4 ? 7 : 2));
         }
       },
       {kUpperHalfBlock, 2, 15}},
      {"printed text shows its character",
       [](Screen& s) { printInCell(s, 'A', 14); },
       {U'A', 14, 0}},
      {"printed text keeps the colour drawn around its glyph",
       [](Screen& s) {
         printInCell(s, 'A', 14);
         const Glyph& glyph = glyphOf('A');
         for (int y = 0; y < kGlyphHeight; ++y) {
           for (int x = 0; x < kGlyphWidth; ++x) {
             // Only pixels without ink become 3, so the glyph still matches and just its
             // background changes.
             if (((glyph[y] >> (7 - x)) & 1) == 0) s.pixels().set(kLeft + x, kTop + y, 3);
           }
         }
       },
       {U'A', 14, 3}},
      {"a printed control byte shows its picture",
       [](Screen& s) { printInCell(s, 0x01, 15); },
       {U'\u263A', 15, 0}},
      {"a printed blank is its background",
       [](Screen& s) { printInCell(s, ' ', 15); },
       {U' ', kAnyColour, 0}},
  };
  // Each case gets a fresh screen with foreground 15 and background 0.
  for (const RenditionCase& c : cases) {
    Screen screen;
    screen.reset(DisplayMode::GraphicsMode, 15, 0);
    c.draw(screen);
    const TerminalCell shown = graphicsRendition(screen, kRow, kColumn);
    // The fields are compared one by one so a failure names the one that differs.
    EXPECT_EQ(shown.glyph, c.expected.glyph) << c.name;
    EXPECT_EQ(shown.foreground, c.expected.foreground) << c.name;
    EXPECT_EQ(shown.background, c.expected.background) << c.name;
  }
}

// Two graphics-only rows merged into one terminal row: each row's cell makes one half, by the
// same rule, with a line across a whole cell as the line's worth.
TEST(CellRenditionTest, MergedRowsKeepLinesAndLeaveEdgesToTheirShapes) {
  // Whole-cell patterns: each merged case draws one cell at kRow and the other at kRow+1.
  constexpr std::array<const char*, kGlyphHeight> kBlue = {
      "11111111", "11111111", "11111111", "11111111", "11111111", "11111111",
      "11111111", "11111111", "11111111", "11111111", "11111111", "11111111",
      "11111111", "11111111", "11111111", "11111111"};
  constexpr std::array<const char*, kGlyphHeight> kRed = {
      "44444444", "44444444", "44444444", "44444444", "44444444", "44444444",
      "44444444", "44444444", "44444444", "44444444", "44444444", "44444444",
      "44444444", "44444444", "44444444", "44444444"};
  constexpr std::array<const char*, kGlyphHeight> kOutlineAtTheBottom = {
      "11111111", "11111111", "11111111", "11111111", "11111111", "11111111",
      "11111111", "11111111", "11111111", "11111111", "11111111", "11111111",
      "11111111", "11111111", "11111111", "66666666"};
  constexpr std::array<const char*, kGlyphHeight> kLineAcross = {
      "11111111", "11111111", "11111111", "11111111", "11111111", "11111111",
      "11111111", "ffffffff", "11111111", "11111111", "11111111", "11111111",
      "11111111", "11111111", "11111111", "11111111"};
  constexpr std::array<const char*, kGlyphHeight> kBarEnd = {
      "44611111", "44611111", "44611111", "44611111", "44611111", "44611111",
      "44611111", "44611111", "44611111", "44611111", "44611111", "44611111",
      "44611111", "44611111", "44611111", "66611111"};
  struct MergedCase {
    const char* name;
    std::array<const char*, kGlyphHeight> upper;
    std::array<const char*, kGlyphHeight> lower;
    TerminalCell expected;
  };
  const MergedCase cases[] = {
      {"a line alone across a cell shows in its half",
       kLineAcross,
       kBlue,
       {kUpperHalfBlock, 15, 1}},
      {"an outline above a bar stays with the blue",
       kOutlineAtTheBottom,
       kRed,
       {kUpperHalfBlock, 1, 4}},
      {"a bar end covering two columns shows no bar", kBarEnd, kBlue, {U' ', kAnyColour, 1}},
  };
  for (const MergedCase& c : cases) {
    Screen screen;
    screen.reset(DisplayMode::GraphicsMode, 15, 0);
    drawCell(screen, c.upper, kRow);
    drawCell(screen, c.lower, kRow + 1);
    // Compares the whole terminal cell, kAnyColour included for blanks.
    EXPECT_EQ(mergedRendition(screen, {kRow, kRow + 1}, kColumn), c.expected) << c.name;
  }
}

// Overdrawing one ink pixel breaks the match between the recorded character and the pixels. The
// cell must then be shown from its pixels, with 14 kept in one half.
TEST(CellRenditionTest, TextDrawnOverShowsAsPixels) {
  Screen screen;
  screen.reset(DisplayMode::GraphicsMode, 15, 0);
  printInCell(screen, 'H', 14);
  breakInk(screen, 4);
  const TerminalCell shown = graphicsRendition(screen, kRow, kColumn);
  EXPECT_NE(shown.glyph, U'H');
  EXPECT_TRUE(shown.foreground == 14 || shown.background == 14) << "the ink stays visible";
}

// Packs each pixel row into one word, a byte per pixel, with x 0 in the lowest byte. Colours 3 and
// 5 at x 0 and 1 give 0x0503.
CellLines cellLines(const Screen& screen) {
  CellLines lines{};
  for (int y = 0; y < kGlyphHeight; ++y) {
    for (int x = 0; x < kGlyphWidth; ++x) {
      lines[y] |= std::uint64_t{screen.pixels().at(kLeft + x, kTop + y)} << (8 * x);
    }
  }
  return lines;
}

// The rule spelled out pixel by pixel: the commonest colour is the background (the lower index
// on a tie). In a cell of two colours a half shows the other colour where it has a line's worth
// of pixels. In a cell of more, a half shows its commonest colour, unless that is the background
// and exactly one other colour spans six of its eight columns or rows with six pixels or more.
TerminalCell countedRendition(const Screen& screen) {
  struct Extent {
    int count = 0;
    // Bounding box of one colour within one half. Top and bottom use y % 8, so both halves measure
    // rows 0 to 7.
    int left = kGlyphWidth, right = -1, top = kGlyphHeight, bottom = -1;
  };
  std::array<std::array<Extent, 16>, 2> halves{};
  std::array<int, 16> whole{};
  for (int y = 0; y < kGlyphHeight; ++y) {
    for (int x = 0; x < kGlyphWidth; ++x) {
      const std::uint8_t colour = screen.pixels().at(kLeft + x, kTop + y);
      Extent& extent = halves[y / 8][colour];
      ++extent.count;
      extent.left = std::min(extent.left, x);
      extent.right = std::max(extent.right, x);
      extent.top = std::min(extent.top, y % 8);
      extent.bottom = std::max(extent.bottom, y % 8);
      ++whole[colour];
    }
  }
  std::uint8_t background = 0;
  int colours = 0;
  for (std::uint8_t colour = 0; colour < 16; ++colour) {
    // The strict comparison, starting from 0, keeps the lower index on a tie.
    if (whole[colour] > whole[background]) background = colour;
    if (whole[colour] > 0) ++colours;
  }
  std::array<std::uint8_t, 2> shown{background, background};
  for (std::size_t half = 0; half < 2; ++half) {
    const auto& extents = halves[half];
    std::uint8_t commonest = 0;
    std::vector<std::uint8_t> others;
    std::vector<std::uint8_t> crossing;
    for (std::uint8_t colour = 0; colour < 16; ++colour) {
      const Extent& e = extents[colour];
      if (e.count > extents[commonest].count) commonest = colour;
      if (colour == background || e.count == 0) continue;
      others.push_back(colour);
      // Crossing needs six pixels and a span of six columns or six rows.
      if (e.count >= 6 && (e.right - e.left + 1 >= 6 || e.bottom - e.top + 1 >= 6)) {
        crossing.push_back(colour);
      }
    }
    // colours counts the whole cell, so a half with a single colour still falls under this rule
    // when the cell has two.
    if (colours <= 2) {
      // With at most two colours in the cell, others holds at most the one non-background colour.
      if (!others.empty() && extents[others[0]].count >= kLineWorthPixels) shown[half] = others[0];
    } else {
      // The half's commonest colour wins, unless it is the background and exactly one colour
      // crosses the half.
      shown[half] = commonest != background || crossing.size() != 1 ? commonest : crossing[0];
    }
  }
  // Equal halves collapse to a blank whose foreground is unused.
  if (shown[0] == shown[1]) return {U' ', kAnyColour, shown[0]};
  return {kUpperHalfBlock, shown[0], shown[1]};
}

// Cells of one, two and three colours in random places, sparse and dense, as lines and fills
// leave them: the rendition is always what counting every pixel gives.
TEST(CellRenditionTest, AgreesWithCountingEveryPixel) {
  // A fixed seed lets a failing trial number be reproduced.
  std::mt19937 random(1234);
  for (int trial = 0; trial < 20000; ++trial) {
    Screen screen;
    screen.reset(DisplayMode::GraphicsMode, 15, 0);
    // Trials cycle through one, two and three colours. Random colours may coincide, which gives
    // fewer distinct ones.
    const int colourCount = 1 + trial % 3;
    std::array<std::uint8_t, 3> colours{};
    for (std::uint8_t& colour : colours) colour = static_cast<std::uint8_t>(random() % 16);
    // A density out of 64 ranges from no other pixels to nearly all.
    const unsigned density = random() % 64;
    for (int y = 0; y < kGlyphHeight; ++y) {
      for (int x = 0; x < kGlyphWidth; ++x) {
        const bool other = random() % 64 < density;
        std::uint8_t colour = colours[0];
        // With three colours, the other pixels split at random between colours[1] and colours[2].
        if (other && colourCount > 1) colour = colours[colourCount == 3 ? 1 + random() % 2 : 1];
        screen.pixels().set(kLeft + x, kTop + y, colour);
      }
    }
    const TerminalCell expected = countedRendition(screen);
    // Checks the rule both from colour counts and through the screen, so both paths must match the
    // pixel count.
    ASSERT_EQ(halfBlockRendition(CellColourCounts::of(cellLines(screen)), cellLines(screen)),
              expected)
        << "trial " << trial << ", from the colour counts";
    const TerminalCell shown = graphicsRendition(screen, kRow, kColumn);
    ASSERT_EQ(shown, expected) << "trial " << trial << ": glyph " << static_cast<int>(shown.glyph)
                               << " " << static_cast<int>(shown.foreground) << "/"
                               << static_cast<int>(shown.background) << ", counted "
                               << static_cast<int>(expected.glyph) << " "
                               << static_cast<int>(expected.foreground) << "/"
                               << static_cast<int>(expected.background);
  }
}

// Counts kept up to date through changes of a few pixels, of whole lines and of the whole cell
// stay what counting the changed cell afresh gives.
TEST(CellColourCountsTest, ChangesKeepTheCountsOfTheNewPixels) {
  std::mt19937 random(99);
  CellLines lines{};
  // All-zero lines are one colour, 0, throughout.
  CellColourCounts counts = CellColourCounts::of(lines);
  ASSERT_EQ(counts, CellColourCounts::ofOneColour(0));
  for (int trial = 0; trial < 20000; ++trial) {
    CellLines changed = lines;
    unsigned changedLines = 0;
    // Every fourth trial changes up to 128 pixels, as many as the cell holds, so whole-cell
    // rewrites occur. The other trials change up to 12.
    const unsigned pixels = 1 + random() % (trial % 4 == 0 ? 128 : 12);
    const auto colour = static_cast<std::uint64_t>(random() % 16);
    for (unsigned pixel = 0; pixel < pixels; ++pixel) {
      const unsigned line = random() % kGlyphHeight;
      const unsigned shift = 8 * (random() % kGlyphWidth);
      // Clears the pixel's byte, then puts in the new colour. On every third trial, all changed
      // pixels take the same colour.
      const std::uint64_t now = (changed[line] & ~(std::uint64_t{0xFF} << shift)) |
                                (trial % 3 == 0 ? colour : random() % 16) << shift;
      // A row sets its bit only when its word actually changes, so repainting a pixel with its own
      // colour marks nothing.
      if (now != changed[line]) changedLines |= 1u << line;
      changed[line] = now;
    }
    // change needs both the old and the new lines, so lines is updated only after the call.
    counts.change(lines, changed, changedLines);
    lines = changed;
    ASSERT_EQ(counts, CellColourCounts::of(lines)) << "trial " << trial;
  }
}

}  // namespace
}  // namespace keldoran::test
