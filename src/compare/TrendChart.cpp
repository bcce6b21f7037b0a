/*
 * Draws the history chart as one SVG string. trendSvg hands the runs' reports, then the
 * baseline's, to runSetupsOf, so setups.ofRun[i] is run i's setup and its last entry is the
 * baseline's. A Panel is built for each score that at least one run measured with all values
 * finite, and the panels are stacked downward. The total height is worked out before any drawing,
 * from the panel count and the legend rows. Below the last panel comes a row of time labels from
 * timeLabelsOf, then the legend.
 */
#include "compare/TrendChart.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "compare/AxisScale.h"
#include "compare/RunSetups.h"
#include "compare/SvgText.h"
#include "compare/TimeLabels.h"
#include "figures/MedianInterval.h"
#include "figures/Statistics.h"

namespace keldoran {
namespace {

constexpr double kWidthPixels = 760;
constexpr double kLeftPixels = 90;
// The plot spans x from 90 to 690, which leaves 70 pixels on the right of the 760-pixel drawing.
constexpr double kPlotWidthPixels = 600;
constexpr double kTitlePixels = 64;
constexpr double kPanelPixels = 130;  // each score's plot
constexpr double kPanelGapPixels = 44;
constexpr double kDateRowPixels = 30;
constexpr double kLegendRowPixels = 18;
constexpr int kMostAxisSteps = 5;
constexpr double kFontPixels = 12;  // svgOpening's
// One colour per setup; setups beyond them take them again, and their legend still tells them.
constexpr const char* kColours[] = {"#4c72b0", "#dd8452", "#55a868", "#c44e52",
                                    "#8172b3", "#937860", "#da8bc3", "#8c8c8c"};

// One run's point in a panel.
struct TrendPoint {
  std::size_t run = 0;
  // An index into the setups, taken from setups.ofRun at the run's own index; it picks the point's
  // colour and the line it joins.
  std::size_t setup = 0;
  double median = 0.0;
  std::optional<MedianInterval> interval95;  // only with more than one value
};

// A run is skipped when it has no values for this score, has an empty list, or has any non-finite
// value. A point's run is therefore its index in `runs`, and indices can be missing.
std::vector<TrendPoint> pointsOf(std::span<const NamedReport> runs, const RunSetups& setups,
                                 ScoreKind score) {
  std::vector<TrendPoint> points;
  for (std::size_t run = 0; run < runs.size(); ++run) {
    const auto values = scoreValuesOf(runs[run].report, score);
    if (!values || values->empty()) continue;
    if (!std::all_of(values->begin(), values->end(), [](double v) { return std::isfinite(v); }))
      continue;
    TrendPoint point{run, setups.ofRun[run], statisticsOf(*values).median, std::nullopt};
    // A single value gives a point with no error bar.
    if (values->size() > 1) point.interval95 = medianIntervalOf(*values);
    points.push_back(point);
  }
  return points;
}

// `style` is pasted in as raw attribute markup.
std::string line(double x1, double y1, double x2, double y2, const std::string& style) {
  return "<line x1=\"" + svgNumber(x1) + "\" y1=\"" + svgNumber(y1) + "\" x2=\"" + svgNumber(x2) +
         "\" y2=\"" + svgNumber(y2) + "\" " + style + "/>\n";
}

// `text` goes in unescaped, so callers pass report text through svgText first.
std::string label(double x, double y, const std::string& anchor, const std::string& text) {
  return "<text x=\"" + svgNumber(x) + "\" y=\"" + svgNumber(y) + "\" text-anchor=\"" + anchor +
         "\" dominant-baseline=\"middle\">" + text + "</text>\n";
}

const char* colourOf(std::size_t setup) {
  // Colours wrap around: with eight colours, setup 9 is drawn like setup 1.
  return kColours[setup % std::size(kColours)];
}

}  // namespace

namespace {

struct Panel {
  ScoreKind score;
  std::vector<TrendPoint> points;
  // Left empty when there is no baseline, or its values are empty, or its median is not finite.
  std::optional<double> baselineMedian;
};

// Where a run stands across the plot.
double xOfRun(std::size_t run, std::size_t runs) {
  // A lone run stands mid-plot at 390, which also avoids dividing by runs - 1 = 0.
  if (runs < 2) return kLeftPixels + kPlotWidthPixels / 2;
  // For example, with 5 runs, run 2 stands at 90 + 600 × 2 / 4 = 390.
  return kLeftPixels + kPlotWidthPixels * static_cast<double>(run) / static_cast<double>(runs - 1);
}

// One score's panel: its readable axis, the baseline's dashed median, a line for each setup and
// each run's median with its interval.
std::string panelSvg(const Panel& panel, double top, std::size_t runs, std::size_t setupCount) {
  std::string svg;
  // Precondition: the panel has points; trendSvg drops panels without any. The range then widens
  // to hold every median, every interval and the baseline's median.
  double lowest = panel.baselineMedian.value_or(panel.points.front().median);
  double highest = lowest;
  for (const TrendPoint& point : panel.points) {
    lowest =
        std::min({lowest, point.median, point.interval95 ? point.interval95->lower : point.median});
    highest = std::max(
        {highest, point.median, point.interval95 ? point.interval95->upper : point.median});
  }
  // yOf puts axis.high at the panel's top and axis.low 130 pixels lower.
  const AxisScale axis = readableAxis(lowest, highest, kMostAxisSteps);
  const auto yOf = [&](double value) {
    return top + kPanelPixels * (axis.high - value) / (axis.high - axis.low);
  };
  svg += "<text x=\"" + svgNumber(kLeftPixels) + "\" y=\"" + svgNumber(top - 16) +
         "\" font-weight=\"bold\">" + scoreLabel(panel.score) + "</text>\n";
  // Rounding absorbs floating error. For example, (1.0 − 0.0) / 0.2 may come out just under 5, yet
  // still gives 5 steps and six gridlines.
  const auto steps = static_cast<int>(std::lround((axis.high - axis.low) / axis.step));
  for (int step = 0; step <= steps; ++step) {
    const double value = axis.low + axis.step * step;
    svg += line(kLeftPixels, yOf(value), kLeftPixels + kPlotWidthPixels, yOf(value),
                "stroke=\"#dddddd\"");
    svg += label(kLeftPixels - 6, yOf(value), "end", axisLabel(axis, value));
  }
  if (panel.baselineMedian)
    svg += line(kLeftPixels, yOf(*panel.baselineMedian), kLeftPixels + kPlotWidthPixels,
                yOf(*panel.baselineMedian), "stroke=\"#333333\" stroke-dasharray=\"4 3\"");
  // One line for each setup: only runs that measured alike are joined.
  for (std::size_t setup = 0; setup < setupCount; ++setup) {
    std::string trail;
    for (const TrendPoint& point : panel.points)
      if (point.setup == setup)
        trail += (trail.empty() ? "M" : "L") + svgNumber(xOfRun(point.run, runs)) + " " +
                 svgNumber(yOf(point.median));
    // A trail with no 'L' has a single point, so that setup gets no line here, only its circle.
    if (trail.find('L') != std::string::npos)
      svg += "<path d=\"" + trail + "\" stroke=\"" + colourOf(setup) +
             "\" stroke-width=\"1.5\" fill=\"none\"/>\n";
  }
  for (const TrendPoint& point : panel.points) {
    const double x = xOfRun(point.run, runs);
    if (point.interval95) {
      const std::string left = svgNumber(x - 3);
      const std::string right = svgNumber(x + 3);
      const std::string below = svgNumber(yOf(point.interval95->lower));
      const std::string above = svgNumber(yOf(point.interval95->upper));
      // One vertical stroke from the lower bound to the upper, then a 6-pixel cap across each end.
      svg += "<path d=\"M" + svgNumber(x) + " " + below + "V" + above + "M" + left + " " + below +
             "H" + right + "M" + left + " " + above + "H" + right +
             "\" stroke=\"black\" stroke-width=\"1\" fill=\"none\"/>\n";
    }
    // The circle is drawn after its bar, so it sits on top.
    svg += "<circle cx=\"" + svgNumber(x) + "\" cy=\"" + svgNumber(yOf(point.median)) +
           "\" r=\"3\" fill=\"" + colourOf(point.setup) + "\"/>\n";
  }
  return svg;
}

// The legend: each setup once, in its colour, and the baseline's line.
std::string legendSvg(const RunSetups& setups, const NamedReport* baseline, double legendRow) {
  std::string svg;
  const std::vector<std::string> descriptions = setupDescriptions(setups);
  for (std::size_t setup = 0; setup < descriptions.size(); ++setup) {
    // A 12-pixel swatch, centred on the row's middle.
    svg += "<rect x=\"" + svgNumber(kLeftPixels) + "\" y=\"" + svgNumber(legendRow - 6) +
           "\" width=\"12\" height=\"12\" fill=\"" + colourOf(setup) + "\"/>\n";
    svg += label(kLeftPixels + 18, legendRow, "start",
                 "setup " + setupName(setup) + ": " + svgText(descriptions[setup]));
    legendRow += kLegendRowPixels;
  }
  // The baseline's setup is the last entry of ofRun, because trendSvg adds the baseline's report
  // last.
  if (baseline) {
    svg += line(kLeftPixels, legendRow, kLeftPixels + 12, legendRow,
                "stroke=\"#333333\" stroke-dasharray=\"4 3\"");
    svg += label(kLeftPixels + 18, legendRow, "start",
                 svgText(baseline->name) + ", setup " + setupName(setups.ofRun.back()));
  }
  return svg;
}

}  // namespace

std::string trendSvg(std::span<const NamedReport> runs, const NamedReport* baseline) {
  std::vector<const Report*> reports;
  for (const NamedReport& run : runs) reports.push_back(&run.report);
  // The baseline goes after every run, so the run indices into setups.ofRun stay the same as in
  // `runs`.
  if (baseline != nullptr) reports.push_back(&baseline->report);
  const RunSetups setups = runSetupsOf(reports);
  std::vector<Panel> panels;
  for (const ScoreKind score : kScoreKinds) {
    Panel panel{score, pointsOf(runs, setups, score), std::nullopt};
    if (panel.points.empty()) continue;
    const auto values = baseline ? scoreValuesOf(baseline->report, score) : std::nullopt;
    // The baseline's line is drawn only when its median is finite.
    if (values && !values->empty() && std::isfinite(statisticsOf(*values).median))
      panel.baselineMedian = statisticsOf(*values).median;
    panels.push_back(std::move(panel));
  }

  // For example, two panels give 64 + 2 × 174 − 44 = 368. With no panels, the space of one is
  // still kept.
  const double plotsBottom = kTitlePixels +
                             static_cast<double>(std::max<std::size_t>(panels.size(), 1)) *
                                 (kPanelPixels + kPanelGapPixels) -
                             kPanelGapPixels;
  // With no panels, no legend is drawn (see the early return below), so it gets no rows.
  const std::size_t legendRows = panels.empty() ? 0 : setups.described.size() + (baseline ? 1 : 0);
  // Ten pixels are left below the last legend row.
  const double heightPixels =
      plotsBottom + kDateRowPixels + static_cast<double>(legendRows) * kLegendRowPixels + 10;
  std::string svg =
      svgOpening(kWidthPixels, heightPixels, kLeftPixels,
                 "Scores over the runs (median, 95% interval; times in UTC)" +
                     (baseline ? " against " + svgText(baseline->name) : std::string()));
  // With no panels, only the title and a notice are drawn.
  if (panels.empty()) return svg + label(kLeftPixels, 60, "start", "no recorded runs") + "</svg>\n";
  for (std::size_t index = 0; index < panels.size(); ++index)
    svg += panelSvg(panels[index],
                    kTitlePixels + static_cast<double>(index) * (kPanelPixels + kPanelGapPixels),
                    runs.size(), setups.described.size());
  // The runs' times under the last panel.
  const double dateRow = plotsBottom + 24;
  // Every run gets an x, including runs without points. timeLabelsOf skips runs whose report names
  // no instant.
  std::vector<std::optional<std::int64_t>> instants;
  std::vector<double> xs;
  for (std::size_t run = 0; run < runs.size(); ++run) {
    instants.push_back(runs[run].report.utcSeconds);
    xs.push_back(xOfRun(run, runs.size()));
  }
  // The labels may use the drawing's full width, from 0 to 760, and not just the plot.
  for (const TimeLabel& time : timeLabelsOf(instants, xs, {0, kWidthPixels, kFontPixels}))
    svg += label(time.x, dateRow, "middle", svgText(time.text));
  // The legend starts 22 pixels below the row of times.
  return svg + legendSvg(setups, baseline, dateRow + 22) + "</svg>\n";
}

}  // namespace keldoran
