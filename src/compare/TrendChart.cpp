#include "compare/TrendChart.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "compare/SvgText.h"
#include "figures/MedianInterval.h"
#include "figures/Statistics.h"

namespace keldoran {
namespace {

constexpr double kWidthPixels = 760;  // room for a date centred under either end
constexpr double kLeftPixels = 90;
constexpr double kPlotWidthPixels = 600;
constexpr double kTitlePixels = 64;
constexpr double kPanelPixels = 130;  // each score's plot
constexpr double kPanelGapPixels = 44;
constexpr double kDateRowPixels = 30;
constexpr std::size_t kMostDateLabels = 5;
constexpr const char* kColours[] = {"#4c72b0", "#dd8452", "#55a868", "#c44e52"};

// One run's point in a panel.
struct TrendPoint {
  std::size_t run = 0;
  double median = 0.0;
  std::optional<MedianInterval> interval95;  // only with more than one value
};

std::vector<TrendPoint> pointsOf(std::span<const NamedReport> runs, ComparedScore score) {
  std::vector<TrendPoint> points;
  for (std::size_t run = 0; run < runs.size(); ++run) {
    const auto values = scoreValuesOf(runs[run].report, score);
    if (!values || values->empty()) continue;
    if (!std::all_of(values->begin(), values->end(), [](double v) { return std::isfinite(v); }))
      continue;
    TrendPoint point{run, statisticsOf(*values).median, std::nullopt};
    if (values->size() > 1) point.interval95 = medianIntervalOf(*values);
    points.push_back(point);
  }
  return points;
}

std::string line(double x1, double y1, double x2, double y2, const std::string& style) {
  return "<line x1=\"" + svgNumber(x1) + "\" y1=\"" + svgNumber(y1) + "\" x2=\"" + svgNumber(x2) +
         "\" y2=\"" + svgNumber(y2) + "\" " + style + "/>\n";
}

std::string label(double x, double y, const std::string& anchor, const std::string& text) {
  return "<text x=\"" + svgNumber(x) + "\" y=\"" + svgNumber(y) + "\" text-anchor=\"" + anchor +
         "\" dominant-baseline=\"middle\">" + text + "</text>\n";
}

std::string valueText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// One score's panel: each run's median and interval, and the baseline's median when given.
struct Panel {
  ComparedScore score;
  std::vector<TrendPoint> points;
  std::optional<double> baselineMedian;
};

std::vector<Panel> panelsOf(std::span<const NamedReport> runs, const NamedReport* baseline) {
  std::vector<Panel> panels;
  for (const ComparedScore score : kComparedScores) {
    Panel panel{score, pointsOf(runs, score), std::nullopt};
    if (panel.points.empty()) continue;
    const auto values = baseline ? scoreValuesOf(baseline->report, score) : std::nullopt;
    if (values && !values->empty() && std::isfinite(statisticsOf(*values).median))
      panel.baselineMedian = statisticsOf(*values).median;
    panels.push_back(std::move(panel));
  }
  return panels;
}

// A panel drawn from `top` down, its runs placed across by `xOf`.
std::string panelSvg(const Panel& panel, double top,
                     const std::function<double(std::size_t)>& xOf) {
  std::string svg;
  double low = panel.baselineMedian.value_or(panel.points.front().median);
  double high = low;
  for (const TrendPoint& point : panel.points) {
    low = std::min({low, point.median, point.interval95 ? point.interval95->lower : point.median});
    high =
        std::max({high, point.median, point.interval95 ? point.interval95->upper : point.median});
  }
  const double margin = high > low ? (high - low) * 0.1 : std::max(std::abs(high) * 0.05, 1.0);
  low -= margin;
  high += margin;
  const auto yOf = [&](double value) { return top + kPanelPixels * (high - value) / (high - low); };
  const char* colour = kColours[static_cast<std::size_t>(panel.score)];
  svg += "<text x=\"" + svgNumber(kLeftPixels) + "\" y=\"" + svgNumber(top - 16) +
         "\" font-weight=\"bold\">" + scoreLabel(panel.score) + "</text>\n";
  for (int step = 0; step <= 2; ++step) {
    const double value = low + (high - low) * step / 2.0;
    svg += line(kLeftPixels, yOf(value), kLeftPixels + kPlotWidthPixels, yOf(value),
                "stroke=\"#dddddd\"");
    svg += label(kLeftPixels - 6, yOf(value), "end", valueText(value));
  }
  if (panel.baselineMedian)
    svg += line(kLeftPixels, yOf(*panel.baselineMedian), kLeftPixels + kPlotWidthPixels,
                yOf(*panel.baselineMedian), "stroke=\"#333333\" stroke-dasharray=\"4 3\"");
  std::string trail;
  for (const TrendPoint& point : panel.points)
    trail += (trail.empty() ? "M" : "L") + svgNumber(xOf(point.run)) + " " +
             svgNumber(yOf(point.median));
  svg +=
      "<path d=\"" + trail + "\" stroke=\"" + colour + "\" stroke-width=\"1.5\" fill=\"none\"/>\n";
  for (const TrendPoint& point : panel.points) {
    const double x = xOf(point.run);
    if (point.interval95) {
      const std::string left = svgNumber(x - 3);
      const std::string right = svgNumber(x + 3);
      const std::string below = svgNumber(yOf(point.interval95->lower));
      const std::string above = svgNumber(yOf(point.interval95->upper));
      svg += "<path d=\"M" + svgNumber(x) + " " + below + "V" + above + "M" + left + " " + below +
             "H" + right + "M" + left + " " + above + "H" + right +
             "\" stroke=\"black\" stroke-width=\"1\" fill=\"none\"/>\n";
    }
    svg += "<circle cx=\"" + svgNumber(x) + "\" cy=\"" + svgNumber(yOf(point.median)) +
           "\" r=\"3\" fill=\"" + colour + "\"/>\n";
  }
  return svg;
}

}  // namespace

std::string trendSvg(std::span<const NamedReport> runs, const NamedReport* baseline) {
  const std::vector<Panel> panels = panelsOf(runs, baseline);
  const double heightPixels = kTitlePixels +
                              static_cast<double>(std::max<std::size_t>(panels.size(), 1)) *
                                  (kPanelPixels + kPanelGapPixels) -
                              kPanelGapPixels + kDateRowPixels;
  std::string svg =
      svgOpening(kWidthPixels, heightPixels, kLeftPixels,
                 "Scores over the runs (median, 95% interval)" +
                     (baseline ? " against " + svgText(baseline->name) : std::string()));
  if (panels.empty()) return svg + label(kLeftPixels, 60, "start", "no recorded runs") + "</svg>\n";

  const auto xOf = [&](std::size_t run) {
    if (runs.size() < 2) return kLeftPixels + kPlotWidthPixels / 2;
    return kLeftPixels +
           kPlotWidthPixels * static_cast<double>(run) / static_cast<double>(runs.size() - 1);
  };
  for (std::size_t index = 0; index < panels.size(); ++index)
    svg +=
        panelSvg(panels[index],
                 kTitlePixels + static_cast<double>(index) * (kPanelPixels + kPanelGapPixels), xOf);
  // A few dates under the last panel, evenly spread, the first and the last among them.
  const double dateRow = kTitlePixels +
                         static_cast<double>(panels.size()) * (kPanelPixels + kPanelGapPixels) -
                         kPanelGapPixels + 24;
  const std::size_t labels = std::min(runs.size(), kMostDateLabels);
  for (std::size_t index = 0; index < labels; ++index) {
    const std::size_t run = labels < 2 ? 0 : index * (runs.size() - 1) / (labels - 1);
    std::string when = runs[run].report.dateTime.substr(0, 16);
    if (when.size() > 10 && when[10] == 'T') when[10] = ' ';
    svg += label(xOf(run), dateRow, "middle", svgText(when));
  }
  return svg + "</svg>\n";
}

}  // namespace keldoran
