#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "PageHistory.h"
#include "ScratchDirectory.h"
#include "compare/HistoryPage.h"
#include "compare/HistoryTask.h"
#include "compare/PageTrendSvg.h"
#include "compare/TrendsOfListing.h"

namespace keldoran {
namespace {

constexpr std::int64_t kFirstInstant = 1797156000;  // 2026-12-13 10:00 UTC
constexpr std::int64_t kHour = 3600;

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

std::vector<std::string> matchesOf(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  const std::regex expression(pattern);
  for (auto match = std::sregex_iterator(text.begin(), text.end(), expression);
       match != std::sregex_iterator(); ++match)
    found.push_back((*match)[1]);
  return found;
}

// The page's trends as the history task makes them: the history's one fit of the runs listed.
std::vector<PageTrend> trendsOf(const HistoryListing& listing,
                                const std::vector<NamedReport>& runs) {
  std::vector<RecordedRun> recorded;
  for (const NamedReport& run : runs)
    recorded.push_back({run.name, run.report.dateTime, run.report});
  return pageTrendsOf(listing, recorded, seriesFitsOf(recorded, {listing.thresholdFraction}));
}

// A little noise around a level, the same every time.
double around(double level, std::size_t run) {
  return level * (1 + 0.002 * static_cast<double>(static_cast<int>(run * 7 % 5) - 2));
}

// Two setups' runs taken in turn; setup A's processor score falls 10 % after its sixth run, and one
// run after the fall warned of other programs, scoring half; setup B's fourth run warned of
// something else.
std::vector<NamedReport> steppedHistory() {
  std::vector<NamedReport> runs;
  for (std::size_t run = 0; run < 12; ++run) {
    const bool warned = run == 9;
    const double level = warned ? 500000 : run < 6 ? 1000000 : 900000;
    runs.push_back({"box", test::processorRunAt(kFirstInstant + static_cast<std::int64_t>(2 * run) * kHour,
                                                test::fiveAround(around(level, run)), warned)});
    Report ticks = test::processorRunAt(kFirstInstant + static_cast<std::int64_t>(2 * run + 1) * kHour,
                                        {around(150000, run)});
    ticks.clock = "ticks";
    ticks.preciseMinimumSeconds.reset();
    if (run == 3) ticks.test(Workload::Processor)->warnings = {"CPU: the runs' values vary by 4%"};
    runs.push_back({"box", ticks});
  }
  return runs;
}

TEST(PageTrends, FindsASeriesStepAmongAnotherSeriesRunsAndLeavesTheWarnedRunOutOfTheFit) {
  const auto runs = steppedHistory();
  const HistoryListing listing = historyListingOf({"box", "h.db", true}, runs, nullptr, {});
  ASSERT_EQ(listing.setups.size(), 2u);
  const std::vector<PageTrend> trends = trendsOf(listing, runs);
  ASSERT_EQ(trends.size(), 2u);  // the processor score of each setup
  const PageTrend& stepped = trends[0];
  EXPECT_EQ(stepped.setup, 0u);
  ASSERT_EQ(stepped.changes.size(), 1u);
  // Listing places: setup A's sixth run is the listing's eleventh, its seventh the thirteenth.
  EXPECT_EQ(stepped.changes[0].change.lastRunBefore, 10u);
  EXPECT_EQ(stepped.changes[0].change.firstRunAfter, 12u);
  EXPECT_NEAR(stepped.changes[0].change.ratio, 0.9, 0.005);
  ASSERT_EQ(stepped.levels.size(), 2u);
  EXPECT_EQ(stepped.levels[0].firstRun, 0u);
  EXPECT_EQ(stepped.levels[1].lastRun, 22u);
  EXPECT_NEAR(stepped.levels[1].level, 900000, 900000 * 0.005);  // the warned half left out
  // Only the run other programs disturbed is drawn hollow, as it alone is left out of the fit.
  EXPECT_EQ(stepped.warnedRuns, (std::vector<std::size_t>{18}));
  EXPECT_TRUE(trends[1].changes.empty());
  EXPECT_EQ(trends[1].levels.size(), 1u);
  EXPECT_TRUE(trends[1].warnedRuns.empty());
  const std::string svg = pageTrendSvg(listing, stepped, "c-");
  EXPECT_EQ(occurrences(svg, "class=\"warned\""), 1u);
}

// Times under a trend, as the history picture's: days when the runs span several, else the time of
// day, the first naming the day; never the same twice.
TEST(PageTrendSvg, DatesUnderTheTrendDoNotRepeat) {
  struct DateCase {
    std::int64_t apart;
    std::vector<std::string> labels;
  };
  const std::vector<DateCase> cases{
      {6 * kHour, {"Dec 13 2026", "Dec 14", "Dec 15", "Dec 16"}},
      {kHour, {"Dec 13 10:00", "12:00", "14:00", "16:00", "18:00", "20:00"}},
      {20, {"Dec 13 10:00", "10:01", "10:02", "10:03"}},
  };
  for (const DateCase& dateCase : cases) {
    std::vector<NamedReport> runs;
    for (std::int64_t run = 0; run < 12; ++run)
      runs.push_back({"box", test::processorRunAt(kFirstInstant + run * dateCase.apart,
                                                  test::fiveAround(1000000))});
    const HistoryListing listing = historyListingOf({"box", "h.db", true}, runs, nullptr, {});
    const std::string svg = pageTrendSvg(listing, {0, ScoreKind::Processor, {}, {}, {}}, "c-");
    EXPECT_EQ(matchesOf(svg, "text-anchor=\"middle\">([^<]*)<"), dateCase.labels)
        << dateCase.apart;
  }
}

// A page of one host whose every text from the reports, the history and the change tries markup.
std::string hostilePage() {
  std::vector<NamedReport> runs;
  for (std::int64_t run = 0; run < 4; ++run) {
    Report report = test::processorRunAt(kFirstInstant + run * kHour, test::fiveAround(1000000),
                                         run == 2);
    report.host.displayDetail = "<script>alert(1)</script>";
    if (run == 2) report.test(Workload::Processor)->warnings = {"</svg><script>alert(2)</script>"};
    runs.push_back({"box", report});
  }
  HistoryComparison compared;
  compared.host = "box";
  compared.utcSeconds = kFirstInstant + 5 * kHour;
  compared.rounds = 2;
  compared.baselineProgram = "</svg>";
  compared.candidateProgram = "<script>alert(3)</script>";
  HostPage page{historyListingOf({"<b>box</b>", "/tmp/</svg>.db", true}, runs, nullptr, {},
                                 std::vector<HistoryComparison>{compared}),
                {}};
  page.trends = trendsOf(page.listing, runs);
  page.trends.front().changes.push_back(
      {{1, 2, 1, 2, 0.9, std::nullopt}, {{"kernel", "<script>", "</svg>"}}, "--run 10 <a> </svg>"});
  return historyPageHtml(std::vector<HostPage>{page});
}

TEST(HistoryPage, ShowsEveryTextFromTheReportsAsTextNeverAsMarkup) {
  const std::string html = hostilePage();
  EXPECT_EQ(occurrences(html, "<script"), 1u);  // the page's own
  EXPECT_EQ(occurrences(html, "</svg>"), occurrences(html, "<svg "));
  EXPECT_EQ(occurrences(html, "<b>"), 0u);
  for (const std::string shown :
       {"&lt;script&gt;alert(1)&lt;/script&gt;", "&lt;/svg&gt;&lt;script&gt;alert(2)",
        "&lt;script&gt;alert(3)&lt;/script&gt;", "<td>&lt;script&gt;</td><td>&lt;/svg&gt;</td>",
        "<code>--run 10 &lt;a&gt; &lt;/svg&gt;</code>", "&lt;b&gt;box&lt;/b&gt;"})
    EXPECT_NE(html.find(shown), std::string::npos) << shown;
}

// Nothing the page names is fetched: links only lead within it, and nothing has a source.
TEST(HistoryPage, LoadsNothingFromElsewhere) {
  const auto runs = steppedHistory();
  HostPage page{historyListingOf({"box", "h.db", true}, runs, nullptr, {}), {}};
  page.trends = trendsOf(page.listing, runs);
  const std::string html = historyPageHtml(std::vector<HostPage>{page});
  for (const std::string fetches : {"http:", "https:", "src=", "url(", "@import", "xlink"})
    EXPECT_EQ(html.find(fetches), std::string::npos) << fetches;
  const auto links = matchesOf(html, "href=\"([^\"]*)\"");
  ASSERT_EQ(links.size(), 1u);  // setup A's one change
  EXPECT_NE(html.find("id=\"" + links.front().substr(1) + "\""), std::string::npos);
}

// --all-hosts: every host of the history has its part of the page, with its own runs only.
TEST(HistoryPage, AllHostsGiveEachHostItsPartOfOnePage) {
  test::ScratchDirectory scratch;
  HistoryPlace place;
  place.choice = HistoryChoice::File;
  place.file = scratch.path() / "h.db";
  {
    auto opened = RunHistory::open(place);
    ASSERT_TRUE(std::holds_alternative<RunHistory>(opened)) << std::get<std::string>(opened);
    for (std::int64_t run = 0; run < 5; ++run)
      ASSERT_FALSE(std::get<RunHistory>(opened).record(
          test::processorRunAt(kFirstInstant + run * kHour, test::fiveAround(1000000 + run)),
          run < 3 ? "alpha" : "beta"));
  }
  CompareCommand command;
  command.task = CompareTask::History;
  command.allHosts = true;
  command.htmlPath = (scratch.path() / "page.html").string();
  const CompareOutcome outcome = listHistoryTask(command, place);
  ASSERT_EQ(outcome.status, CompareExitStatus::Compared) << outcome.complaints().front();
  const std::string html = test::ScratchDirectory::contentOf(command.htmlPath);
  EXPECT_EQ(matchesOf(html, "<h2>([^<]*)</h2>"), (std::vector<std::string>{"alpha", "beta"}));
  const std::size_t beta = html.find("<h2>beta</h2>");
  EXPECT_EQ(occurrences(html.substr(0, beta), "<circle "), 3u);
  EXPECT_EQ(occurrences(html.substr(beta), "<circle "), 2u);
}

}  // namespace
}  // namespace keldoran
