#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ChangedPixels.h"
#include "console/graphics/Painter.h"
#include "screen/Font.h"

namespace keldoran {
namespace {

constexpr std::uint8_t kInk = 9;

// Which pixels an operation on a blank screen must set to kInk.
using PixelSet = std::function<bool(int x, int y)>;

struct ShapeCase {
  std::string name;
  std::function<PixelRect(Painter&)> draw;
  PixelSet expected;
};

PixelSet inRect(int left, int top, int right, int bottom) {
  return [=](int x, int y) { return x >= left && x <= right && y >= top && y <= bottom; };
}
PixelSet either(PixelSet a, PixelSet b) {
  return [=](int x, int y) { return a(x, y) || b(x, y); };
}
PixelSet none() {
  return [](int, int) { return false; };
}

const ShapeCase kShapeCases[] = {
    // Lines
    {"LineAcrossTheWholeRangeOfX",
     [](Painter& p) { return p.drawLine(INT_MIN, 7, INT_MAX, 7, kInk); },
     inRect(0, 7, kScreenWidth - 1, 7)},
    {"LineAcrossTheWholeRangeOfY",
     [](Painter& p) { return p.drawLine(3, INT_MAX, 3, INT_MIN, kInk); },
     inRect(3, 0, 3, kScreenHeight - 1)},
    {"DiagonalBetweenTheExtremes",
     [](Painter& p) { return p.drawLine(INT_MIN, INT_MIN, INT_MAX, INT_MAX, kInk); },
     [](int x, int y) { return x == y; }},
    {"ShallowHugeLineStepsExactlyAtZero",
     [](Painter& p) { return p.drawLine(INT_MIN, 100, INT_MAX, 101, kInk); },
     inRect(0, 101, kScreenWidth - 1, 101)},
    {"LinePartlyOffScreenStopsAtTheEdge",
     [](Painter& p) { return p.drawLine(-50, 20, 700, 20, kInk); },
     inRect(0, 20, kScreenWidth - 1, 20)},
    {"LineWhollyLeftOfTheScreen", [](Painter& p) { return p.drawLine(-10, -10, -1, 500, kInk); },
     none()},
    {"LinePassingTheCornerOutside", [](Painter& p) { return p.drawLine(-10, 5, 5, -10, kInk); },
     none()},
    {"LineOfOnePoint", [](Painter& p) { return p.drawLine(639, 479, 639, 479, kInk); },
     inRect(639, 479, 639, 479)},
    {"LineAtTheExtremesWhollyOff",
     [](Painter& p) { return p.drawLine(INT_MIN, INT_MIN, INT_MIN, INT_MAX, kInk); }, none()},
    // Boxes
    {"BoxPartlyOffScreen", [](Painter& p) { return p.drawBox(100, 50, -10, -10, kInk); },
     either(inRect(0, 50, 100, 50), inRect(100, 0, 100, 50))},
    {"BoxWithCornersInEitherOrder", [](Painter& p) { return p.drawBox(30, 10, 20, 40, kInk); },
     [](int x, int y) {
       return (x >= 20 && x <= 30 && (y == 10 || y == 40)) ||
              (y >= 10 && y <= 40 && (x == 20 || x == 30));
     }},
    {"BoxAroundTheWholeScreenIsOffScreen",
     [](Painter& p) { return p.drawBox(INT_MIN, INT_MIN, INT_MAX, INT_MAX, kInk); }, none()},
    {"BoxWithOnlyItsLongEdgesOnScreen",
     [](Painter& p) { return p.drawBox(INT_MIN, 10, INT_MAX, 20, kInk); },
     either(inRect(0, 10, kScreenWidth - 1, 10), inRect(0, 20, kScreenWidth - 1, 20))},
    {"BoxWithOnlyItsSidesOnScreen",
     [](Painter& p) { return p.drawBox(10, INT_MAX, 20, INT_MIN, kInk); },
     either(inRect(10, 0, 10, kScreenHeight - 1), inRect(20, 0, 20, kScreenHeight - 1))},
    // Filled boxes
    {"FilledBoxCoveringEverything",
     [](Painter& p) { return p.fillBox(INT_MAX, INT_MAX, INT_MIN, INT_MIN, kInk); },
     inRect(0, 0, kScreenWidth - 1, kScreenHeight - 1)},
    {"FilledBoxOverTheCorner", [](Painter& p) { return p.fillBox(-5, -5, 3, 3, kInk); },
     inRect(0, 0, 3, 3)},
    {"FilledBoxOverTheFarCorner", [](Painter& p) { return p.fillBox(630, 470, 9999, 9999, kInk); },
     inRect(630, 470, kScreenWidth - 1, kScreenHeight - 1)},
    {"FilledBoxOffScreen", [](Painter& p) { return p.fillBox(640, 0, 700, 479, kInk); }, none()},
    {"FilledBoxOfOnePixelRow", [](Painter& p) { return p.fillBox(5, 9, 1, 9, kInk); },
     inRect(1, 9, 5, 9)},
    // Circles
    {"CircleOfRadiusZeroIsItsCentre", [](Painter& p) { return p.drawCircle(5, 6, 0, kInk); },
     inRect(5, 6, 5, 6)},
    {"CircleOfNegativeRadiusDrawsNothing",
     [](Painter& p) { return p.drawCircle(100, 100, -5, kInk); }, none()},
    {"CircleOfRadiusOne", [](Painter& p) { return p.drawCircle(10, 10, 1, kInk); },
     [](int x, int y) { return std::abs(x - 10) + std::abs(y - 10) == 1; }},
    {"CircleWhollyOffScreen", [](Painter& p) { return p.drawCircle(-400, 240, 300, kInk); },
     none()},
    {"CircleAroundTheWholeScreen", [](Painter& p) { return p.drawCircle(320, 240, 1000, kInk); },
     none()},
};

void PrintTo(const ShapeCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class ShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTest, DrawsExactlyTheExpectedPixelsAndReportsThem) {
  Framebuffer picture;
  Painter painter(picture);
  const PixelRect changed = GetParam().draw(painter);
  int wrong = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool inked = picture.at(x, y) == kInk;
      if (inked != GetParam().expected(x, y) && ++wrong <= 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << (inked ? " drawn" : " missing");
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(changed, changedPixels(Framebuffer{}, picture)) << describe(changed);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShapeTest, testing::ValuesIn(kShapeCases),
                         [](const testing::TestParamInfo<ShapeCase>& info) {
                           return info.param.name;
                         });

// Clipping keeps exactly the pixels of the whole line: a shifted line shows the shifted pixels.
TEST(LineClippingTest, ShiftedLinesKeepTheirPixels) {
  struct Line {
    int x1, y1, x2, y2;
  };
  const Line lines[] = {{0, 0, 639, 479}, {5, 400, 600, 17},  {100, 0, 117, 479},
                        {639, 3, 0, 8},   {320, 479, 313, 0}, {10, 10, 400, 250}};
  const std::pair<int, int> shifts[] = {{-300, 0},   {0, -250},   {400, 300},
                                        {-1000, 20}, {-333, 177}, {250, -400}};
  for (const Line& line : lines) {
    Framebuffer whole;
    Painter(whole).drawLine(line.x1, line.y1, line.x2, line.y2, kInk);
    Framebuffer reversed;
    Painter(reversed).drawLine(line.x2, line.y2, line.x1, line.y1, kInk);
    EXPECT_TRUE(whole == reversed) << "line " << line.x1 << "," << line.y1 << " reversed";
    EXPECT_EQ(whole.at(line.x1, line.y1), kInk);
    EXPECT_EQ(whole.at(line.x2, line.y2), kInk);
    for (auto [dx, dy] : shifts) {
      Framebuffer shifted;
      Painter(shifted).drawLine(line.x1 + dx, line.y1 + dy, line.x2 + dx, line.y2 + dy, kInk);
      int wrong = 0;
      for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
          const bool expected =
              Framebuffer::contains(x - dx, y - dy) && whole.at(x - dx, y - dy) == kInk;
          wrong += (shifted.at(x, y) == kInk) != expected;
        }
      }
      EXPECT_EQ(wrong, 0) << "line " << line.x1 << "," << line.y1 << " shifted by " << dx << ","
                          << dy;
    }
  }
}

// Circles of every radius used, centred on and off the screen, hold a fill seeded inside them.
TEST(CircleTest, OutlineHoldsAFillSeededInside) {
  constexpr std::uint8_t kFill = 4;
  const std::pair<int, int> centres[] = {{320, 240}, {0, 0},     {-150, 240},
                                         {700, 500}, {639, 100}, {300, -40}};
  for (auto [cx, cy] : centres) {
    for (int radius = 1; radius <= 300; ++radius) {
      Framebuffer picture;
      Painter painter(picture);
      painter.drawCircle(cx, cy, radius, kInk);
      const int seedX = std::clamp(cx, 0, kScreenWidth - 1);
      const int seedY = std::clamp(cy, 0, kScreenHeight - 1);
      const long long seedDistanceSquared =
          1LL * (seedX - cx) * (seedX - cx) + 1LL * (seedY - cy) * (seedY - cy);
      const bool seedInside = seedDistanceSquared < 1LL * (radius - 1) * (radius - 1);
      if (seedInside) painter.floodFill(seedX, seedY, kFill, kInk);
      int outside = 0;
      int offRing = 0;
      int filled = 0;
      for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
          const std::uint8_t colour = picture.at(x, y);
          const bool inBox = std::abs(x - cx) <= radius && std::abs(y - cy) <= radius;
          if (colour != 0 && !inBox) ++outside;
          if (colour == kFill) ++filled;
          if (colour == kInk) {
            const double distance = std::hypot(x - cx, y - cy);
            if (std::abs(distance - radius) > 1.0) ++offRing;
          }
        }
      }
      ASSERT_EQ(outside, 0) << "centre " << cx << "," << cy << " radius " << radius;
      ASSERT_EQ(offRing, 0) << "centre " << cx << "," << cy << " radius " << radius;
      if (seedInside) {
        ASSERT_GT(filled, 0) << "centre " << cx << "," << cy << " radius " << radius;
      }
    }
  }
}

TEST(CircleTest, HugeCircleIsDrawnPreciselyWhereItCrossesTheScreen) {
  // Centre far to the left; the outline crosses the screen as an almost straight column at x = 100.
  constexpr int kRadius = 1 << 30;
  Framebuffer picture;
  Painter painter(picture);
  const PixelRect changed = painter.drawCircle(100 - kRadius, 240, kRadius, kInk);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      ASSERT_EQ(picture.at(x, y) == kInk, x == 100) << x << "," << y;
    }
  }
  EXPECT_EQ(changed, (PixelRect{100, 0, 100, kScreenHeight - 1}));
}

TEST(GlyphTest, PaintsGlyphInColourAndTheRestOfTheCellBlack) {
  for (std::uint8_t character :
       {std::uint8_t{'A'}, std::uint8_t{0xDB}, std::uint8_t{' '}, std::uint8_t{0xB0}}) {
    Framebuffer picture;
    picture.clear(5);
    Painter painter(picture);
    const PixelRect changed = painter.paintGlyph(3, 80, character, 14);
    const PixelRect cell = pixelsOf(CellRect{3, 80, 3, 80});
    const Glyph& glyph = glyphOf(character);
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const bool inCell = x >= cell.left && x <= cell.right && y >= cell.top && y <= cell.bottom;
        std::uint8_t expected = 5;
        if (inCell) expected = (glyph[y - cell.top] & (0x80 >> (x - cell.left))) ? 14 : 0;
        ASSERT_EQ(picture.at(x, y), expected)
            << "character " << int{character} << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(changed, cell);
  }
}

TEST(ScrollTest, ScrollingRowsOneToFifteenLeavesTheRestAlone) {
  Framebuffer picture;
  Painter painter(picture);
  for (int row = 1; row <= kGraphicsModeRows; ++row) {
    const PixelRect rowPixels = pixelsOf(CellRect{row, 1, row, kScreenColumns});
    painter.fillBox(rowPixels.left, rowPixels.top, rowPixels.right, rowPixels.bottom,
                    static_cast<std::uint8_t>(row % 15 + 1));
    painter.paintGlyph(row, row, static_cast<std::uint8_t>('A' + row), 15);
  }
  const Framebuffer before = picture;
  const PixelRect changed = painter.scrollTextRows(1, 15);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      std::uint8_t expected = before.at(x, y);
      if (y < 14 * kGlyphHeight)
        expected = before.at(x, y + kGlyphHeight);
      else if (y < 15 * kGlyphHeight)
        expected = 0;
      ASSERT_EQ(picture.at(x, y), expected) << x << "," << y;
    }
  }
  EXPECT_EQ(changed, changedPixels(before, picture));
}

// Doing the same thing twice changes nothing the second time, and reports nothing.
TEST(ChangedAreaTest, RepeatingAnOperationReportsNothing) {
  const std::pair<std::string, std::function<PixelRect(Painter&)>> operations[] = {
      {"line", [](Painter& p) { return p.drawLine(-20, 30, 500, 400, kInk); }},
      {"box", [](Painter& p) { return p.drawBox(10, 10, 700, 300, kInk); }},
      {"filled box", [](Painter& p) { return p.fillBox(10, 10, 200, 300, kInk); }},
      {"circle", [](Painter& p) { return p.drawCircle(320, 240, 100, kInk); }},
      {"flood fill", [](Painter& p) { return p.floodFill(0, 0, kInk, 3); }},
      {"glyph", [](Painter& p) { return p.paintGlyph(30, 1, 'Q', kInk); }},
      {"clear", [](Painter& p) { return p.clear(); }},
  };
  for (const auto& [name, operation] : operations) {
    Framebuffer picture;
    Painter painter(picture);
    const Framebuffer before = picture;
    const PixelRect first = operation(painter);
    EXPECT_EQ(first, changedPixels(before, picture)) << name << " " << describe(first);
    const Framebuffer afterFirst = picture;
    const PixelRect second = operation(painter);
    EXPECT_TRUE(second.empty()) << name << " " << describe(second);
    EXPECT_TRUE(picture == afterFirst) << name;
  }
}

// Clearing reports the bounding rectangle of what was there, however it is scattered.
TEST(ChangedAreaTest, ClearingReportsTheAreaOfScatteredPixels) {
  const std::vector<std::vector<std::pair<int, int>>> scatterings = {
      {{5, 100}, {600, 300}},
      {{300, 10}, {310, 400}, {5, 200}, {630, 250}},
      {{0, 479}},
      {{639, 0}, {0, 0}},
  };
  for (const auto& pixels : scatterings) {
    Framebuffer picture;
    for (auto [x, y] : pixels) picture.set(x, y, kInk);
    const Framebuffer before = picture;
    const PixelRect changed = Painter(picture).clear();
    EXPECT_TRUE(picture == Framebuffer{});
    EXPECT_EQ(changed, changedPixels(before, picture)) << describe(changed);
  }
}

TEST(ChangedAreaTest, ScrollingABlankScreenOrClearingItReportsNothing) {
  Framebuffer picture;
  Painter painter(picture);
  EXPECT_TRUE(painter.scrollTextRows(1, 30).empty());
  EXPECT_TRUE(painter.clear().empty());
  EXPECT_TRUE(painter.fillBox(0, 0, 639, 479, 0).empty());
  EXPECT_EQ(painter.clear(3), (PixelRect{0, 0, 639, 479}));
}

// For each text row, the stretch of cells holding pixels that differ between two pictures.
CellSpans changedCells(const Framebuffer& before, const Framebuffer& after) {
  CellSpans cells;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (before.at(x, y) != after.at(x, y)) cells.addPixels(y, x, x);
    }
  }
  return cells;
}

// Random drawing: the painter names the changed cells row by row, exactly, except that a fill
// across the whole width may name more cells in the rows it did not look at.
TEST(ChangedAreaTest, NamesTheChangedCellsOfEachRow) {
  std::mt19937 random(7);
  Framebuffer picture;
  Painter painter(picture);
  const auto x = [&random] { return static_cast<int>(random() % 700) - 30; };
  const auto y = [&random] { return static_cast<int>(random() % 540) - 30; };
  const auto colour = [&random] { return static_cast<std::uint8_t>(random() % 16); };
  const std::pair<std::string, std::function<void()>> operations[] = {
      {"line", [&] { painter.drawLine(x(), y(), x(), y(), colour()); }},
      {"box", [&] { painter.drawBox(x(), y(), x(), y(), colour()); }},
      {"circle", [&] { painter.drawCircle(x(), y(), static_cast<int>(random() % 150), colour()); }},
      {"flood fill", [&] { painter.floodFill(x(), y(), colour(), colour()); }},
      {"glyph",
       [&] {
         painter.paintGlyph(1 + static_cast<int>(random() % 30),
                            1 + static_cast<int>(random() % 80),
                            static_cast<std::uint8_t>(random() % 256), colour());
       }},
      {"scroll", [&] { painter.scrollTextRows(1 + static_cast<int>(random() % 15), 30); }},
      {"filled box", [&] { painter.fillBox(x(), y(), x(), y(), colour()); }},
      {"full-width fill", [&] { painter.fillBox(-1, y(), 640, y(), colour()); }},
  };
  for (int trial = 0; trial < 1500; ++trial) {
    const auto& [name, operation] =
        operations[static_cast<std::size_t>(trial) % std::size(operations)];
    const Framebuffer before = picture;
    operation();
    const CellSpans changed = changedCells(before, picture);
    const CellSpans& named = painter.changedCells();
    const bool mayNameMore = name == "full-width fill";
    for (int row = 1; row <= kGraphicsModeRows; ++row) {
      const CellSpans::Span expected = changed.row(row);
      const CellSpans::Span got = named.row(row);
      if (!mayNameMore) {
        ASSERT_EQ(got, expected) << name << ", trial " << trial << ", row " << row;
      } else if (!expected.empty()) {
        ASSERT_LE(got.firstColumn, expected.firstColumn) << name << ", trial " << trial;
        ASSERT_GE(got.lastColumn, expected.lastColumn) << name << ", trial " << trial;
      }
    }
  }
}

}  // namespace
}  // namespace keldoran
