#include <gtest/gtest.h>

#include <vector>

#include "host/window/DamageBands.h"

namespace keldoran {
namespace {

std::vector<PixelRect> rectanglesOf(const DamageBands& bands) {
  std::array<PixelRect, DamageBands::kBands> out{};
  const std::size_t count = bands.rectangles(out);
  return {out.begin(), out.begin() + static_cast<std::ptrdiff_t>(count)};
}

struct BandsCase {
  const char* name;
  std::vector<PixelRect> added;
  std::vector<PixelRect> expected;
};

class DamageBandsTest : public ::testing::TestWithParam<BandsCase> {};

TEST_P(DamageBandsTest, CollectsChangesAsFewTightRectangles) {
  DamageBands bands;
  for (const PixelRect& rect : GetParam().added) bands.add(rect);
  EXPECT_EQ(rectanglesOf(bands), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamageBandsTest,
    ::testing::Values(BandsCase{"Nothing", {}, {}},
                      BandsCase{"OnePixel", {{5, 7, 5, 7}}, {{5, 7, 5, 7}}},
                      // A full-width fill spanning bands comes back as one rectangle.
                      BandsCase{"WholeScreen", {{0, 0, 639, 479}}, {{0, 0, 639, 479}}},
                      // Two changes in one band join; the band holds their union.
                      BandsCase{"SameBand", {{10, 1, 20, 2}, {30, 5, 40, 6}}, {{10, 1, 40, 6}}},
                      // A diagonal stays a staircase, not its bounding box.
                      BandsCase{"Diagonal",
                                {{0, 0, 0, 0}, {20, 20, 20, 20}, {40, 40, 40, 40}},
                                {{0, 0, 0, 0}, {20, 20, 20, 20}, {40, 40, 40, 40}}},
                      // Bands of one width that touch are one rectangle; a gap keeps them apart.
                      BandsCase{"TouchingBandsJoin",
                                {{8, 10, 100, 20}, {8, 21, 100, 40}, {8, 60, 100, 60}},
                                {{8, 10, 100, 40}, {8, 60, 100, 60}}},
                      BandsCase{"OffScreenRowsAreDropped",
                                {{0, -30, 9, 3}, {0, 470, 9, 900}},
                                {{0, 0, 9, 3}, {0, 470, 9, 479}}}),
    [](const ::testing::TestParamInfo<BandsCase>& info) { return info.param.name; });

TEST(DamageBandsClearTest, ClearForgetsEverything) {
  DamageBands bands;
  bands.addRow(100, 3, 9);
  EXPECT_FALSE(bands.empty());
  bands.clear();
  EXPECT_TRUE(bands.empty());
  EXPECT_TRUE(rectanglesOf(bands).empty());
}

}  // namespace
}  // namespace keldoran
