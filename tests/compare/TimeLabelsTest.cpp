#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "PageHistory.h"
#include "compare/TrendChart.h"

namespace keldoran {
namespace {

constexpr std::int64_t kFirstInstant = 1797156000;  // 2026-12-13 10:00 UTC
constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 24 * kHour;

struct DrawnLabel {
  double x = 0.0;
  std::string text;
};

// The time labels under the history picture: its texts centred on a run.
std::vector<DrawnLabel> timeLabelsIn(const std::string& svg) {
  std::vector<DrawnLabel> labels;
  const std::regex centred("<text x=\"([0-9.]+)\"[^>]*text-anchor=\"middle\"[^>]*>([^<]*)<");
  for (auto match = std::sregex_iterator(svg.begin(), svg.end(), centred);
       match != std::sregex_iterator(); ++match)
    labels.push_back({std::stod((*match)[1]), (*match)[2]});
  return labels;
}

struct SpanCase {
  const char* name;
  std::int64_t apart;  // between two runs
  int runs;
  std::vector<std::string> firstLabels;  // the first two, or the only one
};

// Whatever the runs span, each tick has one label said as finely as the span needs, the first
// naming the day or year around it; no two are equal, and at the picture's 12 pixels none overlaps
// another, measured as wide as the widest sans-serif characters (0.6 em) would draw them.
TEST(TimeLabels, OneLabelPerTickFormattedToTheSpanNeverOverlapping) {
  const std::vector<SpanCase> cases{
      {"seconds apart", 20, 12, {"Dec 13 10:00", "10:01"}},
      {"seconds apart, a few", 20, 3, {"Dec 13 10:00:00", "10:00:20"}},
      // The first run's hour gives way to the next tick's, which names the day.
      {"minutes apart", 3 * kMinute, 300, {"Dec 13 12:00", "15:00"}},
      {"hours apart", kHour, 12, {"Dec 13 10:00", "12:00"}},
      {"hours, past midnight", kHour, 30, {"Dec 13 12:00", "18:00"}},
      {"days apart", 6 * kHour, 40, {"Dec 13 2026", "Dec 15"}},
      // Twelve-hour ticks would say 16:00 on two days: days are said instead.
      {"a quarter day apart", 6 * kHour, 12, {"Dec 13 2026", "Dec 14"}},
      {"months", 7 * kDay, 60, {"Jan 2027", "Mar"}},
      {"years", 30 * kDay, 80, {"2027", "2028"}},
      {"a single run", 0, 1, {"Dec 13 10:00"}},
  };
  for (const SpanCase& spanCase : cases) {
    std::vector<NamedReport> runs;
    for (int run = 0; run < spanCase.runs; ++run)
      runs.push_back({"box", test::processorRunAt(kFirstInstant + run * spanCase.apart,
                                                  test::fiveAround(1000000 + 1000 * run))});
    const std::vector<DrawnLabel> labels = timeLabelsIn(trendSvg(runs, nullptr));
    ASSERT_GE(labels.size(), spanCase.firstLabels.size()) << spanCase.name;
    std::vector<std::string> first;
    std::set<std::string> distinct;
    for (std::size_t index = 0; index < labels.size(); ++index) {
      if (index < spanCase.firstLabels.size()) first.push_back(labels[index].text);
      distinct.insert(labels[index].text);
      if (index == 0) continue;
      const double halfWidths =
          0.6 * 12 *
          static_cast<double>(labels[index - 1].text.size() + labels[index].text.size()) / 2;
      EXPECT_GT(labels[index].x - labels[index - 1].x, halfWidths)
          << spanCase.name << ": " << labels[index - 1].text << " | " << labels[index].text;
    }
    EXPECT_EQ(first, spanCase.firstLabels) << spanCase.name;
    EXPECT_EQ(distinct.size(), labels.size()) << spanCase.name;
  }
}

}  // namespace
}  // namespace keldoran
