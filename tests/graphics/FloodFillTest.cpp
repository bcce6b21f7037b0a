/*
 * Tests Painter::floodFill against pictures drawn pixel by pixel by local helpers that never use
 * the painter. Each case draws a set-up picture and builds the expected one by applying its change
 * to a copy. It then fills from a seed with colour 2 and checks two things: that the picture
 * matches exactly, and that the returned rectangle bounds exactly the pixels that changed. Seeds
 * off the screen, up to the int limits, must change nothing and return an empty rectangle.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "ChangedPixels.h"
#include "console/graphics/Painter.h"

namespace keldoran {
namespace {

constexpr std::uint8_t kBorder = 1;
constexpr std::uint8_t kFill = 2;

// Pictures are set up pixel by pixel here, independently of the painter.
void paintRect(Framebuffer& picture, int left, int top, int right, int bottom,
               std::uint8_t colour) {
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      // Clips to the screen, so shapes may extend past it, as the frame starting at x = -5 does.
      if (Framebuffer::contains(x, y)) picture.set(x, y, colour);
    }
  }
}

void paintFrame(Framebuffer& picture, int left, int top, int right, int bottom,
                std::uint8_t colour) {
  paintRect(picture, left, top, right, top, colour);
  paintRect(picture, left, bottom, right, bottom, colour);
  paintRect(picture, left, top, left, bottom, colour);
  paintRect(picture, right, top, right, bottom, colour);
}

// Every pixel of the rectangle that is not border becomes fill.
void fillExceptBorder(Framebuffer& picture, int left, int top, int right, int bottom) {
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      // Pixels of any colour but the border become fill, since the cases expect only the border
      // colour to stop the fill.
      if (picture.at(x, y) != kBorder) picture.set(x, y, kFill);
    }
  }
}

struct FloodCase {
  std::string name;
  std::function<void(Framebuffer&)> setUp;
  int seedX = 0;
  int seedY = 0;
  std::function<void(Framebuffer&)> expectedChange;  // applied to the set-up picture
  // One case passes the fill colour here, so that the fill colour itself stops the fill like any
  // border.
  std::uint8_t borderColour = kBorder;
};

void box(Framebuffer& picture) {
  paintFrame(picture, 10, 10, 30, 30, kBorder);
}
void wideBox(Framebuffer& picture) {
  paintFrame(picture, 10, 10, 50, 40, kBorder);
}

const FloodCase kFloodCases[] = {
    {"FillsTheInsideOfABox", box, 20, 20,
     [](Framebuffer& p) { fillExceptBorder(p, 11, 11, 29, 29); }},
    {"SeedRunAlreadyFilledStillExaminesBothRows",
     [](Framebuffer& p) {
       box(p);
       // The seed's row already holds the fill colour, yet the rows above and below it must still
       // be filled.
       paintRect(p, 11, 20, 29, 20, kFill);
     },
     20, 20, [](Framebuffer& p) { fillExceptBorder(p, 11, 11, 29, 29); }},
    {"RowsBesideAnUnchangedSeedRunThatChangeNothingGoNoFurther",
     [](Framebuffer& p) {
       box(p);
       // Rows 19 to 21 are already fill, so the fill changes nothing and must not pass through
       // them to the empty rows beyond.
       paintRect(p, 11, 19, 29, 21, kFill);
     },
     20, 20, [](Framebuffer&) {}},
    {"RunThatChangedNothingGoesNoFurther",
     [](Framebuffer& p) {
       box(p);
       // Row 15 is already fill and nothing is painted there, so rows 11 to 14 above it stay
       // untouched.
       paintRect(p, 11, 15, 29, 15, kFill);
     },
     20, 20, [](Framebuffer& p) { fillExceptBorder(p, 11, 16, 29, 29); }},
    {"OnlyTheBorderColourStops",
     [](Framebuffer& p) {
       box(p);
       paintRect(p, 11, 15, 29, 15, 3);
       // Colours 3, 4 and 15 are not the border colour, so the expected picture paints over them.
       paintRect(p, 25, 11, 25, 29, 4);
       paintRect(p, 12, 12, 12, 12, 15);
     },
     20, 20, [](Framebuffer& p) { fillExceptBorder(p, 11, 11, 29, 29); }},
    {"OverhangToTheRightIsExaminedBackUpwards",
     [](Framebuffer& p) {
       wideBox(p);
       // A wall at x = 30 from the top down to row 30 leaves rows 31 to 39 open, so a fill seeded
       // on the left must pass under the wall and climb back up on the right.
       paintRect(p, 30, 10, 30, 30, kBorder);
     },
     20, 15, [](Framebuffer& p) { fillExceptBorder(p, 11, 11, 49, 39); }},
    {"OverhangToTheLeftIsExaminedBackUpwards",
     [](Framebuffer& p) {
       wideBox(p);
       paintRect(p, 30, 10, 30, 30, kBorder);
     },
     40, 15, [](Framebuffer& p) { fillExceptBorder(p, 11, 11, 49, 39); }},
    {"OverhangIsExaminedBackDownwards",
     [](Framebuffer& p) {
       wideBox(p);
       // Here the wall runs from row 20 to the bottom, so a fill seeded at the lower left must go
       // over it and come back down on the right.
       paintRect(p, 30, 20, 30, 40, kBorder);
     },
     20, 35, [](Framebuffer& p) { fillExceptBorder(p, 11, 11, 49, 39); }},
    {"ScreenEdgesBoundTheFill", [](Framebuffer& p) { paintFrame(p, -5, 100, 100, 200, kBorder); },
     50, 150, [](Framebuffer& p) { fillExceptBorder(p, 0, 101, 99, 199); }},
    {"UniformScreenFillsCompletely", [](Framebuffer& p) { p.clear(7); }, 320, 240,
     [](Framebuffer& p) { p.clear(kFill); }},
    {"SeedOutsideABoxFillsAroundIt",
     [](Framebuffer& p) { paintFrame(p, 100, 100, 200, 200, kBorder); }, 50, 50,
     [](Framebuffer& p) {
       fillExceptBorder(p, 0, 0, kScreenWidth - 1, kScreenHeight - 1);
       // Everything outside the frame becomes fill, while its inside keeps colour 0.
       paintRect(p, 101, 101, 199, 199, 0);
     }},
    {"SeedOnTheBorderPaintsNothing", box, 10, 20, [](Framebuffer&) {}},
    {"FillColourServesAsBorder",
     [](Framebuffer& p) {
       paintFrame(p, 10, 10, 30, 30, kFill);
       // The colour-3 square is overwritten because only the fill colour, acting as border, stops
       // the fill.
       paintRect(p, 15, 15, 16, 16, 3);
     },
     20, 20, [](Framebuffer& p) { paintRect(p, 11, 11, 29, 29, kFill); }, kFill},
    {"SerpentineAcrossTheWholeScreenFillsEveryPassage",
     [](Framebuffer& p) {
       // Walls every other column, open alternately at the bottom and the top.
       for (int x = 1; x < kScreenWidth; x += 2) {
         // Alternate walls stop one row short of the bottom or start one row below the top, so
         // each one-column passage joins the next at one end only.
         const bool openAtBottom = (x / 2) % 2 == 0;
         paintRect(p, x, openAtBottom ? 0 : 1, x,
                   openAtBottom ? kScreenHeight - 2 : kScreenHeight - 1, kBorder);
       }
     },
     0, 0, [](Framebuffer& p) { fillExceptBorder(p, 0, 0, kScreenWidth - 1, kScreenHeight - 1); }},
};

void PrintTo(const FloodCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class FloodFillTest : public testing::TestWithParam<FloodCase> {};

TEST_P(FloodFillTest, PaintsExactlyTheRegionAndReportsWhatChanged) {
  const FloodCase& testCase = GetParam();
  Framebuffer picture;
  testCase.setUp(picture);
  Framebuffer expected = picture;
  testCase.expectedChange(expected);
  const Framebuffer before = picture;

  Painter painter(picture);
  const PixelRect changed =
      painter.floodFill(testCase.seedX, testCase.seedY, kFill, testCase.borderColour);

  EXPECT_TRUE(picture == expected)
      << "first wrong pixels within " << describe(changedPixels(expected, picture));
  // The reported rectangle must equal the changed area exactly, neither larger nor smaller, and an
  // unchanged picture must report an empty one.
  EXPECT_EQ(changed, changedPixels(before, picture))
      << describe(changed) << " vs " << describe(changedPixels(before, picture));
}

INSTANTIATE_TEST_SUITE_P(Cases, FloodFillTest, testing::ValuesIn(kFloodCases),
                         [](const testing::TestParamInfo<FloodCase>& info) {
                           return info.param.name;
                         });

TEST(FloodFillSeedTest, SeedOffTheScreenPaintsNothing) {
  // Seeds lie one pixel past each edge and at the int limits, where a neighbour one step away
  // would fall outside int range.
  const std::pair<int, int> seeds[] = {{-1, 0},      {kScreenWidth, 5},  {5, kScreenHeight},
                                       {0, -1},      {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX},
                                       {INT_MIN, 0}, {0, INT_MAX}};
  for (auto [x, y] : seeds) {
    Framebuffer picture;
    Painter painter(picture);
    EXPECT_TRUE(painter.floodFill(x, y, kFill, kBorder).empty()) << x << "," << y;
    // A default Framebuffer is the untouched picture, so not one pixel may be written.
    EXPECT_TRUE(picture == Framebuffer{}) << x << "," << y;
  }
}

}  // namespace
}  // namespace keldoran
