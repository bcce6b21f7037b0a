// The history page as a real browser shows it: a made-to-order history is imported and its page
// written by keldoran-compare, then headless Chromium gives the page's DOM and a screenshot.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "PageHistory.h"
#include "ScratchDirectory.h"
#include "ShellRun.h"
#include "report/ReportWriter.h"

namespace keldoran {
namespace {

// Builds a history of 36 processor runs with known medians, two level steps and one warned run,
// imports it with keldoran-compare, writes its HTML page and has headless Chromium dump the page's
// DOM and screenshot it once per suite. The DOM test checks each run's point, each change's line
// and its linked section of causes. The screenshot test finds the drawn points and change lines by
// colour and checks that their pixel positions follow the medians and the run order. Every
// expectation is derived from the constants and helpers below, so changing a level or run count
// moves the checks with it.
constexpr std::int64_t kFirstInstant = 1797156000;  // 2026-12-13 10:00 UTC
constexpr std::int64_t kHour = 3600;
constexpr int kRuns = 36;
constexpr int kWarnedRun = 20;  // slowed to 60 % by other programs: drawn, not fitted
// The processor score's levels: down 10 % after run 12, back up after run 24.
constexpr int kLastRunsOfLevels[] = {11, 23};
// The source revision changes with the second step, and nothing else does anywhere.
const std::string kRevisions[] = {"1111111", "2222222"};

// Runs 0–11 sit at 1000000, runs 12–23 at 900000 and runs 24–35 at 990000. Run 20 returns 600000
// before the range checks, so it falls far below its level.
double levelOf(int run) {
  if (run == kWarnedRun) return 600000;
  return run <= kLastRunsOfLevels[0] ? 1000000 : run <= kLastRunsOfLevels[1] ? 900000 : 990000;
}

// The level with a little noise, the same every time.
double medianOf(int run) {
  // The factor (run*7 % 5) − 2 lies in −2..2, so each median is within ±0.4 % of its level. For
  // example, run 12 gives 84 % 5 = 4, so 900000 × 1.004 = 903600.
  return levelOf(run) * (1 + 0.002 * ((run * 7 % 5) - 2));
}

std::string instantOf(int run) {
  // Keeps the first 19 characters of the formatted instant and appends "Z". The result must match
  // the page's data-run and data-before/after values exactly.
  return dateTimeTextOf(kFirstInstant + run * kHour, 0).substr(0, 19) + "Z";
}

std::string chromium(const std::string& arguments) {
  // The $(mktemp …) and $PWD parts need shell expansion. Each call gets a fresh profile directory
  // under the scratch directory, and timeout kills Chromium after 300 s.
  return "timeout 300 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
         "--disable-background-networking --disable-component-update --disable-sync "
         "--user-data-dir=\"$(mktemp -d \"$PWD/profile.XXXXXX\")\" " +
         arguments;
}

class HistoryPageInBrowser : public ::testing::Test {
 protected:
  // Imports the history, writes its page, and has Chromium render it once for the whole suite.
  static void SetUpTestSuite() {
    // Every file, the history database h.db, page.html and shot.png live in this one directory. It
    // is deleted only in TearDownTestSuite.
    scratch_ = new test::ScratchDirectory();
    std::string files;
    for (int run = 0; run < kRuns; ++run) {
      Report report = test::processorRunAt(kFirstInstant + run * kHour,
                                           test::fiveAround(medianOf(run)), run == kWarnedRun);
      // Runs up to 23 get the first revision and runs 24 onward the second. Only the second level
      // change should therefore list a cause.
      report.sourceRevision = kRevisions[run <= kLastRunsOfLevels[1] ? 0 : 1];
      const std::string name = "run" + std::to_string(run) + ".json";
      scratch_->writeFile(name, reportFileText(report));
      files += " " + name;
    }
    const std::string compare = std::string("KELDORAN_HISTORY=h.db ") + KELDORAN_COMPARE_BINARY;
    // All 36 files are imported by one command, in run order.
    imported_ = test::runShell(scratch_->path(), compare + " --import --host box" + files);
    // --last 1000 exceeds the run count, so every run is on the page.
    written_ = test::runShell(scratch_->path(),
                              compare + " --history --host box --last 1000 --html page.html");
    // The DOM dump and the screenshot run even if importing or writing failed. Their exit statuses
    // are checked only by the tests that use them.
    dom_ = test::runShell(scratch_->path(), chromium("--dump-dom file://$PWD/page.html"));
    shot_ = test::runShell(scratch_->path(), chromium("--window-size=800,720 "
                                                      "--hide-scrollbars "
                                                      "--screenshot=$PWD/shot.png "
                                                      "file://$PWD/page.html"));
  }
  static void TearDownTestSuite() { delete scratch_; }

  // Each test stops here if the page could not be built, before reading any of Chromium's results.
  void SetUp() override {
    ASSERT_EQ(imported_.exitStatus, 0) << imported_.errors;
    ASSERT_EQ(written_.exitStatus, 0) << written_.errors;
  }

  static inline test::ScratchDirectory* scratch_ = nullptr;
  static inline test::ShellOutcome imported_, written_, dom_, shot_;
};

// Each trend picture of the DOM, by its score.
std::map<std::string, std::string> trendsOf(const std::string& dom) {
  std::map<std::string, std::string> trends;
  // [\s\S] matches newlines, which "." does not in std::regex's ECMAScript grammar. The lazy *?
  // ends each match at the first </svg>. Pictures with the same data-score are concatenated.
  const std::regex trend("<svg class=\"trend\"[^>]*data-score=\"([a-z]+)\"[\\s\\S]*?</svg>");
  for (auto match = std::sregex_iterator(dom.begin(), dom.end(), trend);
       match != std::sregex_iterator(); ++match)
    trends[(*match)[1]] += match->str();
  return trends;
}

// An attribute of each element that has both named attributes, keyed by the first's value.
std::map<std::string, double> attributeBy(const std::string& svg, const std::string& element,
                                          const std::string& key, const std::string& value) {
  std::map<std::string, double> found;
  // The \b keeps, for example, "line" from matching "<linearGradient".
  const std::regex tag("<" + element + "\\b[^>]*>");
  for (auto match = std::sregex_iterator(svg.begin(), svg.end(), tag);
       match != std::sregex_iterator(); ++match) {
    std::smatch keyed;
    std::smatch valued;
    const std::string text = match->str();
    // The leading space before the value attribute stops "cx" from matching inside a longer name
    // such as "data-cx". A repeated key keeps the last element's value, and a non-numeric value
    // makes std::stod throw.
    if (std::regex_search(text, keyed, std::regex(key + "=\"([^\"]*)\"")) &&
        std::regex_search(text, valued, std::regex(" " + value + "=\"([^\"]*)\"")))
      found[keyed[1]] = std::stod(valued[1]);
  }
  return found;
}

TEST_F(HistoryPageInBrowser, TheDomHoldsOnePointPerRunAndEachChangeBetweenItsTwoRuns) {
  ASSERT_EQ(dom_.exitStatus, 0) << dom_.errors;
  const auto trends = trendsOf(dom_.output);
  ASSERT_EQ(trends.size(), 1u);  // processor runs only
  const std::string& cpu = trends.at("cpu");
  // Circles lacking data-run are skipped. The rest must appear in document order, oldest run
  // first.
  const std::regex point("<circle[^>]* data-run=\"([^\"]*)\"");
  std::vector<std::string> marked;
  for (auto match = std::sregex_iterator(cpu.begin(), cpu.end(), point);
       match != std::sregex_iterator(); ++match)
    marked.push_back((*match)[1]);
  std::vector<std::string> expected;
  for (int run = 0; run < kRuns; ++run) expected.push_back(instantOf(run));
  EXPECT_EQ(marked, expected);
  // Requires class="warned" to come directly before data-run on the warned run's circle.
  EXPECT_NE(cpu.find("<circle class=\"warned\" data-run=\"" + instantOf(kWarnedRun)),
            std::string::npos);

  const auto xOfRun = attributeBy(cpu, "circle", "data-run", "cx");
  // Each change line is keyed by the run before it, and its x1 is read for comparison with the
  // circles' cx.
  const auto changeX = attributeBy(cpu, "line", "data-before", "x1");
  const auto changeAfter = std::regex("data-before=\"([^\"]*)\" data-after=\"([^\"]*)\"");
  std::vector<std::pair<std::string, std::string>> changes;
  for (auto match = std::sregex_iterator(cpu.begin(), cpu.end(), changeAfter);
       match != std::sregex_iterator(); ++match)
    changes.emplace_back((*match)[1], (*match)[2]);
  const std::vector<std::pair<std::string, std::string>> truth{
      {instantOf(kLastRunsOfLevels[0]), instantOf(kLastRunsOfLevels[0] + 1)},
      {instantOf(kLastRunsOfLevels[1]), instantOf(kLastRunsOfLevels[1] + 1)}};
  // The changes are expected between runs 11 and 12 and between runs 23 and 24, and nowhere else.
  EXPECT_EQ(changes, truth);
  for (const auto& [before, after] : changes) {
    // The change line must lie strictly between the two runs' points, not on either one.
    EXPECT_GT(changeX.at(before), xOfRun.at(before)) << before;
    EXPECT_LT(changeX.at(before), xOfRun.at(after)) << before;
  }
}

// What each change's section lists as changed: its rows, before and after.
std::vector<std::vector<std::string>> causeRowsOf(const std::string& section) {
  std::vector<std::vector<std::string>> rows;
  // Only rows of exactly three plain-text cells match; cells containing markup are skipped.
  const std::regex row("<tr><td>([^<]*)</td><td>([^<]*)</td><td>([^<]*)</td></tr>");
  for (auto match = std::sregex_iterator(section.begin(), section.end(), row);
       match != std::sregex_iterator(); ++match)
    rows.push_back({(*match)[1], (*match)[2], (*match)[3]});
  return rows;
}

TEST_F(HistoryPageInBrowser, EachChangeLinksToASectionListingExactlyWhatChangedThere) {
  ASSERT_EQ(dom_.exitStatus, 0) << dom_.errors;
  const std::string& dom = dom_.output;
  const std::regex link("<a href=\"#([^\"]+)\">");
  std::vector<std::string> anchors;
  for (auto match = std::sregex_iterator(dom.begin(), dom.end(), link);
       match != std::sregex_iterator(); ++match)
    anchors.push_back((*match)[1]);
  // Counts every in-page link in the whole DOM, not only those inside the trend picture.
  ASSERT_EQ(anchors.size(), 2u);
  const std::vector<std::vector<std::vector<std::string>>> causes{
      {}, {{"source revision", kRevisions[0], kRevisions[1]}}};
  for (std::size_t change = 0; change < anchors.size(); ++change) {
    // The linked section must exist with its id as the first attribute after the class. It runs to
    // the first </section>; if none follows, substr takes the rest of the DOM.
    const std::size_t start = dom.find("<section class=\"change\" id=\"" + anchors[change] + "\"");
    ASSERT_NE(start, std::string::npos) << anchors[change];
    const std::string section = dom.substr(start, dom.find("</section>", start) - start);
    EXPECT_EQ(causeRowsOf(section), causes[change]) << section;
    // The revision change expects a "keldoran-compare --run" command in its section; the level
    // change with no cause must have none.
    EXPECT_EQ(section.find("<code>keldoran-compare --run") != std::string::npos, change == 1)
        << section;
  }
}

// x and y hold sums of pixel coordinates until blobsOf divides them into the centre. width and
// height are the bounding box.
struct Blob {
  double x = 0;
  double y = 0;
  int pixels = 0;
  int width = 0;
  int height = 0;
};

// The pieces of the screenshot painted in `colour` (or nearly: an edge is smoothed), each by its
// centre.
std::vector<Blob> blobsOf(const std::vector<unsigned char>& rgb, int width, int height,
                          const unsigned char (&colour)[3]) {
  // Marks pixels already taken by a blob so each pixel is counted in at most one blob.
  std::vector<int> seen(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  const auto matches = [&](int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
    // Each channel may differ by up to 40, which admits anti-aliased edge pixels. The unsigned
    // chars promote to int, so the difference can be negative before abs.
    return std::abs(rgb[at] - colour[0]) <= 40 && std::abs(rgb[at + 1] - colour[1]) <= 40 &&
           std::abs(rgb[at + 2] - colour[2]) <= 40;
  };
  std::vector<Blob> blobs;
  for (int startY = 0; startY < height; ++startY)
    for (int startX = 0; startX < width; ++startX) {
      // Scans in raster order; each unseen matching pixel starts a new blob.
      if (seen[startY * width + startX] || !matches(startX, startY)) continue;
      std::vector<std::pair<int, int>> stack{{startX, startY}};
      // Pixels are marked when pushed, not when popped, so none enters the stack twice.
      seen[startY * width + startX] = 1;
      Blob blob;
      int left = startX, right = startX, top = startY, bottom = startY;
      while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        blob.x += x;
        blob.y += y;
        ++blob.pixels;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
        // Diagonal neighbours count, so a point whose edge pixels touch only at corners stays one
        // blob.
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1},
                                     {1, -1}, {-1, 1}}) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= width || ny >= height || seen[ny * width + nx] ||
              !matches(nx, ny))
            continue;
          seen[ny * width + nx] = 1;
          stack.emplace_back(nx, ny);
        }
      }
      blob.x /= blob.pixels;
      blob.y /= blob.pixels;
      blob.width = right - left + 1;
      blob.height = bottom - top + 1;
      blobs.push_back(blob);
    }
  return blobs;
}

TEST_F(HistoryPageInBrowser, TheScreenshotShowsEachRunWhereItsMedianPutsIt) {
  ASSERT_EQ(shot_.exitStatus, 0) << shot_.errors;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  const std::string shot = (scratch_->path() / "shot.png").string();
  ASSERT_NE(png_image_begin_read_from_file(&image, shot.c_str()), 0) << image.message;
  // The format is set before PNG_IMAGE_SIZE and finish_read, so the buffer is sized for, and
  // filled with, 3-byte RGB pixels.
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, matching blobsOf's (y*width + x)*3 indexing.
  ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0) << image.message;
  const int width = static_cast<int>(image.width);
  const int height = static_cast<int>(image.height);

  // The points' colour, in pieces no larger than a point: a heading's rule is not a point.
  std::vector<Blob> points;
  for (const Blob& blob : blobsOf(rgb, width, height, {0x1f, 0x5f, 0xa8}))
    if (blob.width <= 12 && blob.height <= 12 && blob.pixels >= 8) points.push_back(blob);
  std::sort(points.begin(), points.end(), [](const Blob& a, const Blob& b) { return a.x < b.x; });
  ASSERT_EQ(points.size(), static_cast<std::size_t>(kRuns));

  // Left to right in time, evenly apart; up the picture by the median, on one linear scale.
  const double spacing = (points.back().x - points.front().x) / (kRuns - 1);
  EXPECT_GT(spacing, 8);
  // Uses runs 0 and 12: 996000 − 903600 = 92400 score apart. Run 0 stands higher, so its y is
  // smaller and the ratio is negative.
  const double pixelsPerScore =
      (points[0].y - points[kLastRunsOfLevels[0] + 1].y) / (medianOf(0) - medianOf(kLastRunsOfLevels[0] + 1));
  EXPECT_LT(pixelsPerScore, 0);  // a higher score stands higher
  for (int run = 0; run < kRuns; ++run) {
    EXPECT_NEAR(points[run].x, points.front().x + spacing * run, 1.0) << run;
    // Every point, the warned run's included, must lie within 1.5 px of one linear scale through
    // run 0.
    EXPECT_NEAR(points[run].y, points[0].y + pixelsPerScore * (medianOf(run) - medianOf(0)), 1.5)
        << run;
  }
  // Each change's line stands halfway between its two runs' points, and only there.
  std::vector<double> changes;
  for (const Blob& blob : blobsOf(rgb, width, height, {0xc0, 0x39, 0x2b}))
    if (blob.height > 100) changes.push_back(blob.x);
  std::sort(changes.begin(), changes.end());
  ASSERT_EQ(changes.size(), std::size(kLastRunsOfLevels));
  for (std::size_t change = 0; change < changes.size(); ++change) {
    const int last = kLastRunsOfLevels[change];
    EXPECT_NEAR(changes[change], (points[last].x + points[last + 1].x) / 2, 1.0) << last;
  }
}

}  // namespace
}  // namespace keldoran
