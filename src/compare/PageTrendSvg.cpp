/*
 * Draws one trend of the history page as SVG text. pageTrendSvg takes the series' runs from the
 * listing, gives each an equal slot across the plot, and builds a ValueAxis over the medians,
 * intervals and levels. It then appends, in drawing order, change bands, gridlines with their
 * labels, dashed levels, change lines linked to their anchors, points over one interval path, the
 * base line, time labels and a note when the axis is logarithmic. A run's x comes from its place
 * in the series, not from its time.
 */
#include "compare/PageTrendSvg.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "compare/AxisScale.h"
#include "compare/FigureText.h"
#include "compare/SvgText.h"
#include "compare/TimeLabels.h"

namespace keldoran {
namespace {

// The plot spans x 72 to 700 of 720 and y 10 to 170 of 204; the 34 pixels beneath it hold the time
// labels.
constexpr double kWidthPixels = 720;
constexpr double kLeftPixels = 72;
constexpr double kPlotWidthPixels = 628;
constexpr double kTopPixels = 10;
constexpr double kPlotHeightPixels = 160;
constexpr double kHeightPixels = 204;
constexpr int kMostAxisSteps = 5;
constexpr double kFontPixels = 11;  // the trend's font-size
// Past 200 runs, only points of runs that warned keep a hover title.
constexpr std::size_t kMostTitledRuns = 200;
// The circle's r is 3.5; with its outline it reaches 4.5, the distance an interval end must pass
// for a bar to be drawn.
constexpr double kPointPixels = 4.5;  // a point's radius with its outline

// A point's coordinate to a tenth of a pixel, finer than a screen shows: thousands of points stay
// small.
std::string pixelText(double pixels) {
  return fixedDecimalsText(pixels, 1);
}
constexpr const char* kChangeColour = "#c0392b";

// The runs of the trend's series that hold its score, in the listing's (time) order.
std::vector<std::size_t> seriesRunsOf(const HistoryListing& listing, const PageTrend& trend) {
  std::vector<std::size_t> runs;
  // Only runs whose score(trend.score) yields a value are kept, so later code dereferences it
  // without checking.
  for (std::size_t run = 0; run < listing.runs.size(); ++run)
    if (listing.runs[run].setup == trend.setup && listing.runs[run].score(trend.score))
      runs.push_back(run);
  return runs;
}

// Where values stand up the plot: a readable linear axis, or a log one over a power of ten.
struct ValueAxis {
  std::vector<double> ticks;
  bool logarithmic = false;
  AxisScale linear;

  // The first tick maps to the plot's bottom (170) and the last to its top (10): with linear ticks
  // 0 to 100, value 25 gives 10 + 160 × 75 / 100 = 130; with log ticks 1 to 100, value 10 lands
  // halfway, at 90.
  double yOf(double value) const {
    const auto scaled = [this](double v) { return logarithmic ? std::log(v) : v; };
    const double low = scaled(ticks.front());
    const double high = scaled(ticks.back());
    return kTopPixels + kPlotHeightPixels * (high - scaled(value)) / (high - low);
  }
  std::string labelOf(double tick) const {
    if (!logarithmic) return axisLabel(linear, tick);
    // Log ticks from 1 up show no decimals; below 1 they show enough decimals for the first digit:
    // 0.05 gives ceil(1.30) = 2 decimals, so "0.05".
    return fixedDecimalsText(tick, tick >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(tick))));
  }
};

ValueAxis valueAxisOf(double lowest, double highest) {
  ValueAxis axis;
  // When spansADecade holds, logAxisTicks gives the ticks and linear stays default.
  if (spansADecade(lowest, highest)) {
    axis.logarithmic = true;
    axis.ticks = logAxisTicks(lowest, highest);
    return axis;
  }
  axis.linear = readableAxis(lowest, highest, kMostAxisSteps);
  // lround absorbs floating error in the step count: low 0, high 100 and step 20 give 5 steps, so
  // six ticks 0, 20, …, 100.
  const auto steps = std::lround((axis.linear.high - axis.linear.low) / axis.linear.step);
  for (long step = 0; step <= steps; ++step)
    axis.ticks.push_back(axis.linear.low + axis.linear.step * static_cast<double>(step));
  return axis;
}

ValueAxis axisOfTrend(const HistoryListing& listing, const PageTrend& trend,
                      const std::vector<std::size_t>& runs) {
  // The caller checks that runs is not empty before this call, so front() has a run to start from.
  double lowest = listing.runs[runs.front()].score(trend.score)->median;
  double highest = lowest;
  const auto include = [&](double value) {
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
  };
  for (const std::size_t run : runs) {
    const ListedScore& score = *listing.runs[run].score(trend.score);
    include(score.median);
    // Interval ends and levels are included too, so the axis is built over every value drawn, not
    // only the medians.
    if (score.interval95) {
      include(score.interval95->lower);
      include(score.interval95->upper);
    }
  }
  for (const PageLevel& level : trend.levels) include(level.level);
  return valueAxisOf(lowest, highest);
}

std::string lineSvg(double x1, double y1, double x2, double y2, const std::string& attributes) {
  return "<line x1=\"" + svgNumber(x1) + "\" y1=\"" + svgNumber(y1) + "\" x2=\"" + svgNumber(x2) +
         "\" y2=\"" + svgNumber(y2) + "\" " + attributes + "/>\n";
}

std::string textSvg(double x, double y, const char* anchor, const std::string& markup) {
  return "<text x=\"" + svgNumber(x) + "\" y=\"" + svgNumber(y) + "\" text-anchor=\"" + anchor +
         "\">" + markup + "</text>\n";
}

// A run's hover title: when, its median and interval, and its warnings.
std::string pointTitle(const ListedRun& run, const ListedScore& score) {
  std::string title = svgText(runMinuteText(run)) + " UTC: " + scoreText(score.median);
  if (score.interval95)
    title += ", 95 % interval " + scoreText(score.interval95->lower) + " to " +
             scoreText(score.interval95->upper);
  // Each warning goes on its own line of the title after "warned: ".
  for (const std::string& warning : run.warnings) title += "\nwarned: " + svgText(warning);
  return title;
}

// The runs' times under the plot.
std::string dateLabelsSvg(const HistoryListing& listing, const std::vector<std::size_t>& runs,
                          const std::function<double(std::size_t)>& xOf) {
  std::vector<std::optional<std::int64_t>> instants;
  std::vector<double> xs;
  for (std::size_t place = 0; place < runs.size(); ++place) {
    instants.push_back(listing.runs[runs[place]].utcSeconds);
    xs.push_back(xOf(place));
  }
  std::string svg;
  // timeLabelsOf picks which runs get labels and where, given the width 0 to 720 and the font
  // size.
  for (const TimeLabel& time : timeLabelsOf(instants, xs, {0, kWidthPixels, kFontPixels}))
    svg += textSvg(time.x, kTopPixels + kPlotHeightPixels + 20, "middle", svgText(time.text));
  return svg;
}

// Every run's point marked with its instant and median, hollow when it warned of interference; the
// intervals as one path beneath them. Each point has its hover title while the series is short, one
// with warnings always: a page of thousands of runs stays small.
std::string pointsSvg(const HistoryListing& listing, const PageTrend& trend,
                      const std::vector<std::size_t>& runs,
                      const std::function<double(std::size_t)>& xOf, const ValueAxis& axis) {
  std::string bars;
  std::string points;
  for (std::size_t place = 0; place < runs.size(); ++place) {
    const ListedRun& run = listing.runs[runs[place]];
    const ListedScore& score = *run.score(trend.score);
    const std::string x = pixelText(xOf(place));
    const double y = axis.yOf(score.median);
    // A bar that would not reach out of its point draws nothing.
    if (score.interval95 && (axis.yOf(score.interval95->lower) > y + kPointPixels ||
                             axis.yOf(score.interval95->upper) < y - kPointPixels))
      bars += "M" + x + " " + pixelText(axis.yOf(score.interval95->lower)) + "V" +
              pixelText(axis.yOf(score.interval95->upper));
    // binary_search needs warnedRuns sorted ascending.
    const bool warned =
        std::binary_search(trend.warnedRuns.begin(), trend.warnedRuns.end(), runs[place]);
    points += std::string("<circle") + (warned ? " class=\"warned\"" : "") + " data-run=\"" +
              svgText(runInstantText(run)) + "\" data-value=\"" + scoreText(score.median) +
              "\" cx=\"" + x + "\" cy=\"" + pixelText(y) + "\" r=\"3.5\"";
    // A point gets a title when its run warned, or when the series has at most 200 runs.
    points += !run.warnings.empty() || runs.size() <= kMostTitledRuns
                  ? "><title>" + pointTitle(run, score) + "</title></circle>\n"
                  : "/>\n";
  }
  if (bars.empty()) return points;
  // The path comes before the points so that the circles are drawn over the bars.
  return "<path class=\"intervals\" d=\"" + bars + "\" stroke=\"#333333\"/>\n" + points;
}

}  // namespace

std::string pageTrendSvg(const HistoryListing& listing, const PageTrend& trend,
                         std::string_view anchor) {
  const std::vector<std::size_t> runs = seriesRunsOf(listing, trend);
  std::string svg = "<svg class=\"trend\" width=\"" + svgNumber(kWidthPixels) + "\" height=\"" +
                    svgNumber(kHeightPixels) + "\" viewBox=\"0 0 " + svgNumber(kWidthPixels) +
                    " " + svgNumber(kHeightPixels) +
                    "\" font-family=\"sans-serif\" font-size=\"11\" data-score=\"" +
                    scoreKey(trend.score) + "\">\n";
  // An empty series gives an empty svg element of full size; the return also keeps axisOfTrend and
  // the divisions by runs.size() from running on no runs.
  if (runs.empty()) return svg + "</svg>\n";
  // Where each listed run stands across: its place among the series' runs.
  std::vector<std::size_t> placeOf(listing.runs.size(), 0);
  for (std::size_t place = 0; place < runs.size(); ++place) placeOf[runs[place]] = place;
  const auto xOf = [&](std::size_t place) {
    // Each run takes the middle of its slot: with 4 runs the slots are 157 pixels wide, so the
    // first run sits at 72 + 628 × 0.5 / 4 = 150.5 and the last at 621.5.
    return kLeftPixels +
           kPlotWidthPixels * (static_cast<double>(place) + 0.5) / static_cast<double>(runs.size());
  };
  const auto xOfRun = [&](std::size_t run) { return xOf(placeOf[run]); };
  // Half a slot, 78.5 pixels with 4 runs, so a level line reaches the outer edges of its first and
  // last runs' slots.
  const double halfStep = kPlotWidthPixels / static_cast<double>(runs.size()) / 2;
  const ValueAxis axis = axisOfTrend(listing, trend, runs);
  const double bottom = kTopPixels + kPlotHeightPixels;

  // A change that is not sharp gets a shaded band between the runs it could lie between; the band
  // is drawn first so that everything else lies over it.
  for (const PageChange& page : trend.changes)
    if (const ChangePoint& change = page.change; !change.isSharp())
      svg += "<rect class=\"change-range\" x=\"" + svgNumber(xOfRun(change.earliestLastRunBefore)) +
             "\" y=\"" + svgNumber(kTopPixels) + "\" width=\"" +
             svgNumber(xOfRun(change.latestFirstRunAfter) - xOfRun(change.earliestLastRunBefore)) +
             "\" height=\"" + svgNumber(kPlotHeightPixels) + "\" fill=\"#f6d5d1\"/>\n";
  for (const double tick : axis.ticks) {
    svg += lineSvg(kLeftPixels, axis.yOf(tick), kLeftPixels + kPlotWidthPixels, axis.yOf(tick),
                   "stroke=\"#dddddd\"");
    // Labels are right-aligned 6 pixels left of the plot and lowered 4 pixels to sit level with
    // their gridline.
    svg += textSvg(kLeftPixels - 6, axis.yOf(tick) + 4, "end", axis.labelOf(tick));
  }
  for (const PageLevel& level : trend.levels)
    svg += lineSvg(xOfRun(level.firstRun) - halfStep, axis.yOf(level.level),
                   xOfRun(level.lastRun) + halfStep, axis.yOf(level.level),
                   "class=\"level\" stroke=\"#555555\" stroke-width=\"1.5\" "
                   "stroke-dasharray=\"6 3\"");
  for (std::size_t index = 0; index < trend.changes.size(); ++index) {
    const ChangePoint& change = trend.changes[index].change;
    // Halfway between the last run before and the first run after: places 1 and 2 of 4 are at
    // 307.5 and 464.5, so the line is at 386.
    const double x = (xOfRun(change.lastRunBefore) + xOfRun(change.firstRunAfter)) / 2;
    // Changes are numbered from 1, in the link ("#" + anchor + "1" for the first) and in the title
    // alike.
    svg += "<a href=\"#" + std::string(anchor) + std::to_string(index + 1) + "\">" +
           lineSvg(x, kTopPixels, x, bottom,
                   "class=\"change\" stroke=\"" + std::string(kChangeColour) +
                       "\" stroke-width=\"2\" data-before=\"" +
                       svgText(runInstantText(listing.runs[change.lastRunBefore])) +
                       "\" data-after=\"" +
                       svgText(runInstantText(listing.runs[change.firstRunAfter])) + "\"") +
           "<title>change " + std::to_string(index + 1) + ": " + ratioText(change.ratio) +
           " times the level before</title></a>\n";
  }
  svg += pointsSvg(listing, trend, runs, xOf, axis);
  // The base line is drawn after the points, along the plot's bottom at y 170.
  svg += lineSvg(kLeftPixels, bottom, kLeftPixels + kPlotWidthPixels, bottom,
                 "stroke=\"#888888\"");
  svg += dateLabelsSvg(listing, runs, xOf);
  // The note sits inside the plot's top-left corner.
  if (axis.logarithmic) svg += textSvg(kLeftPixels + 4, kTopPixels + 10, "start", "log axis");
  return svg + "</svg>\n";
}

}  // namespace keldoran
