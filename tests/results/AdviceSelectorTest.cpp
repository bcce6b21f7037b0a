/*
 * Tests adviceFor, which picks one advice sentence for a processor, video card and disk score. The
 * cases sit on either side of each bound and cover the order that breaks ties between equal
 * levels. A sweep then checks that every pick is non-empty and short enough. The expected
 * sentences are written out here, so a change in wording or in level fails the tests.
 */
#include <gtest/gtest.h>

#include "CaseName.h"
#include "results/AdviceSelector.h"

namespace keldoran {
namespace {

// Going by the cases, the processor has three levels with bounds at 400, 700 and 1000. The video
// card has three, at 300, 500 and 800, and the disk has two, at 250 and 500.
constexpr std::string_view kAllClear = "This system is configured for optimal speed.";
constexpr std::string_view kCpu1 = "You could buy a faster CPU for optimal speed.";
constexpr std::string_view kCpu2 = "You need a faster CPU for improved performances.";
constexpr std::string_view kCpu3 = "You really need to buy a faster CPU!";
constexpr std::string_view kVideo1 = "The Video Card should be a little faster.";
constexpr std::string_view kVideo2 = "The Video Card slows the overall system speed.";
constexpr std::string_view kVideo3 = "The Video Card must be changed!";
constexpr std::string_view kDisk1 = "The Hard Disk Drive is a bit too slow.";
constexpr std::string_view kDisk2 = "You should buy a faster Hard Disk Drive.";

struct AdviceCase {
  float cpu;
  float video;
  float disk;
  std::string_view advice;
};

// gtest prints a failing case's scores with this instead of raw bytes; the advice is left out.
void PrintTo(const AdviceCase& c, std::ostream* out) {
  *out << "cpu " << c.cpu << ", video " << c.video << ", disk " << c.disk;
}

class AdviceSelectorTest : public ::testing::TestWithParam<AdviceCase> {};

TEST_P(AdviceSelectorTest, PicksTheNeediestComponent) {
  const AdviceCase& c = GetParam();
  EXPECT_EQ(adviceFor(c.cpu, c.video, c.disk), c.advice);
}

// The most severe level wins. At 800, 400 and 300, the processor is at level 1, the video card at
// level 2 and the disk at level 1, so the video advice is chosen.
INSTANTIATE_TEST_SUITE_P(
    LevelsAndTies, AdviceSelectorTest,
    ::testing::Values(AdviceCase{1200, 900, 600, kAllClear}, AdviceCase{350, 350, 100, kCpu3},
                      AdviceCase{500, 350, 100, kCpu2}, AdviceCase{800, 700, 600, kCpu1},
                      AdviceCase{800, 400, 300, kVideo2}, AdviceCase{1100, 700, 600, kVideo1},
                      AdviceCase{1100, 200, 100, kVideo3}, AdviceCase{1100, 850, 200, kDisk2},
                      AdviceCase{1100, 850, 300, kDisk1},
                      // Scores across midnight are -1: the slowest there is.
                      AdviceCase{-1, -1, -1, kCpu3}, AdviceCase{1100, 900, -1, kDisk2}),
    test::PrintedCaseName{});

// A score on a bound takes the level of the range above it, never a milder one than a faster
// score would get; the video gap from 500 to 600 belongs to the range above it too.
INSTANTIATE_TEST_SUITE_P(
    BoundValues, AdviceSelectorTest,
    ::testing::Values(AdviceCase{399, 900, 600, kCpu3}, AdviceCase{400, 900, 600, kCpu2},
                      AdviceCase{700, 900, 600, kCpu1}, AdviceCase{999, 900, 600, kCpu1},
                      AdviceCase{1000, 900, 600, kAllClear}, AdviceCase{1200, 299, 600, kVideo3},
                      AdviceCase{1200, 300, 600, kVideo2}, AdviceCase{1200, 500, 600, kVideo1},
                      AdviceCase{1200, 550, 600, kVideo1}, AdviceCase{1200, 600, 600, kVideo1},
                      AdviceCase{1200, 800, 600, kAllClear}, AdviceCase{1200, 900, 249, kDisk2},
                      AdviceCase{1200, 900, 250, kDisk1}, AdviceCase{1200, 900, 500, kAllClear},
                      // Equal levels: the processor before the video card before the disk.
                      AdviceCase{400, 300, 100, kCpu2}, AdviceCase{1200, 500, 250, kVideo1}),
    test::PrintedCaseName{});

// Thirteen scores on both sides of the bounds, plus -1 and a far 5000, give 13 × 13 × 13 = 2197
// combinations. 48 is the length of the longest sentence, the second processor one.
TEST(AdviceSelectorLengthTest, EveryTextFitsBehindTheAdviceLabel) {
  const float scores[] = {-1, 100, 299, 300, 450, 500, 550, 650, 750, 800, 999, 1000, 5000};
  for (float cpu : scores) {
    for (float video : scores) {
      for (float disk : scores) {
        const std::string_view advice = adviceFor(cpu, video, disk);
        EXPECT_FALSE(advice.empty()) << cpu << ' ' << video << ' ' << disk;
        EXPECT_LE(advice.size(), 48u);
      }
    }
  }
}

}  // namespace
}  // namespace keldoran
