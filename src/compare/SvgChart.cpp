#include "compare/SvgChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "compare/SvgText.h"

namespace keldoran {
namespace {

constexpr double kWidthPixels = 720;
constexpr double kLeftPixels = 60;
constexpr double kTopPixels = 40;
constexpr double kPlotWidthPixels = 640;
constexpr double kPlotHeightPixels = 280;
constexpr const char* kColours[] = {"#4c72b0", "#dd8452", "#55a868", "#c44e52",
                                    "#8172b3", "#937860", "#da8bc3", "#8c8c8c"};

// A bar's error bar, relative to the baseline's median: the baseline's own median interval, and
// for every other report the interval of its ratio that the table gives.
struct RelativeBounds {
  double low = 0.0;
  double high = 0.0;
};

std::optional<RelativeBounds> errorBarOf(const ScoreVerdict& figure, double baselineMedian) {
  if (figure.verdict) {
    if (!figure.verdict->interval95) return std::nullopt;
    return RelativeBounds{figure.verdict->interval95->low, figure.verdict->interval95->high};
  }
  if (!figure.medianInterval95) return std::nullopt;
  return RelativeBounds{figure.medianInterval95->lower / baselineMedian,
                        figure.medianInterval95->upper / baselineMedian};
}

// The vertical scale: ratios from 0 to `top`, a quarter above the highest bar or error bar.
struct ChartScale {
  double top = 1.0;

  double yOf(double ratio) const {
    return kTopPixels + kPlotHeightPixels * (1.0 - std::clamp(ratio / top, 0.0, 1.0));
  }
};

// The scores the baseline has a median above 0 for, and the scale their bars need.
ChartScale scaleOf(const Comparison& comparison, std::vector<ScoreKind>& shownScores) {
  double highestRatio = 1.0;
  for (const ScoreKind score : kScoreKinds) {
    if (comparison.reports.empty()) break;
    const auto& baseline = comparison.reports.front().score(score);
    if (!baseline || !(baseline->median > 0.0)) continue;
    shownScores.push_back(score);
    for (const ReportVerdicts& report : comparison.reports) {
      const auto& figure = report.score(score);
      if (!figure) continue;
      const auto bar = errorBarOf(*figure, baseline->median);
      const double top = bar ? bar->high : figure->median / baseline->median;
      if (std::isfinite(top)) highestRatio = std::max(highestRatio, top);
    }
  }
  return ChartScale{std::ceil(highestRatio * 4.0 + 0.5) / 4.0};
}

// Grid lines at quarters, or at whole multiples of them when the scale is tall, and the dashed
// line of a ratio of 1.
std::string gridOf(const ChartScale& scale) {
  std::string svg;
  const double gridStep = 0.25 * std::ceil(scale.top / 0.25 / 8.0);
  for (double ratio = 0.0; ratio <= scale.top + 1e-9; ratio += gridStep) {
    const std::string y = svgNumber(scale.yOf(ratio));
    svg += "<line x1=\"" + svgNumber(kLeftPixels) + "\" y1=\"" + y + "\" x2=\"" +
           svgNumber(kLeftPixels + kPlotWidthPixels) + "\" y2=\"" + y +
           "\" stroke=\"#dddddd\"/>\n<text x=\"" + svgNumber(kLeftPixels - 6) + "\" y=\"" + y +
           "\" text-anchor=\"end\" dominant-baseline=\"middle\">" + svgNumber(ratio) + "</text>\n";
  }
  const std::string one = svgNumber(scale.yOf(1.0));
  return svg + "<line x1=\"" + svgNumber(kLeftPixels) + "\" y1=\"" + one + "\" x2=\"" +
         svgNumber(kLeftPixels + kPlotWidthPixels) + "\" y2=\"" + one +
         "\" stroke=\"#333333\" stroke-dasharray=\"4 3\"/>\n";
}

// One report's bar of one score at `x`, with its error bar.
std::string barOf(const ScoreVerdict& figure, double baselineMedian, double x, double barWidth,
                  std::size_t index, const ChartScale& scale) {
  const double top = scale.yOf(figure.median / baselineMedian);
  std::string svg = "<rect x=\"" + svgNumber(x) + "\" y=\"" + svgNumber(top) + "\" width=\"" +
                    svgNumber(barWidth * 0.9) + "\" height=\"" + svgNumber(scale.yOf(0.0) - top) +
                    "\" fill=\"" + kColours[index % std::size(kColours)] + "\"/>\n";
  if (const auto bar = errorBarOf(figure, baselineMedian)) {
    const double middle = x + barWidth * 0.45;
    const std::string low = svgNumber(scale.yOf(bar->low));
    const std::string high = svgNumber(scale.yOf(bar->high));
    const std::string left = svgNumber(middle - barWidth * 0.15);
    const std::string right = svgNumber(middle + barWidth * 0.15);
    svg += "<path d=\"M" + svgNumber(middle) + " " + low + "V" + high + "M" + left + " " + low +
           "H" + right + "M" + left + " " + high + "H" + right +
           "\" stroke=\"black\" stroke-width=\"1.5\" fill=\"none\"/>\n";
  }
  return svg;
}

// A group of bars for each score shown, one bar a report, the score's name under it.
std::string barsOf(const Comparison& comparison, const std::vector<ScoreKind>& shownScores,
                   const ChartScale& scale) {
  std::string svg;
  const std::size_t reportCount = std::max<std::size_t>(comparison.reports.size(), 1);
  const double groupWidth = kPlotWidthPixels / std::max<std::size_t>(shownScores.size(), 1);
  const double barWidth = groupWidth * 0.8 / static_cast<double>(reportCount);
  for (std::size_t group = 0; group < shownScores.size(); ++group) {
    const ScoreKind score = shownScores[group];
    const double baselineMedian = comparison.reports.front().score(score)->median;
    const double groupLeft = kLeftPixels + groupWidth * static_cast<double>(group);
    for (std::size_t index = 0; index < comparison.reports.size(); ++index) {
      const auto& figure = comparison.reports[index].score(score);
      if (!figure) continue;
      const double x = groupLeft + groupWidth * 0.1 + barWidth * static_cast<double>(index);
      svg += barOf(*figure, baselineMedian, x, barWidth, index, scale);
    }
    svg += "<text x=\"" + svgNumber(groupLeft + groupWidth / 2) + "\" y=\"" +
           svgNumber(kTopPixels + kPlotHeightPixels + 18) + "\" text-anchor=\"middle\">" +
           scoreLabel(score) + "</text>\n";
  }
  return svg;
}

// Each report's colour and name, then a small note line for each warning of each report.
std::string legendOf(const Comparison& comparison, const std::vector<std::string>& notes,
                     double legendBottom) {
  std::string svg;
  for (std::size_t index = 0; index < comparison.reports.size(); ++index) {
    const double y = kTopPixels + kPlotHeightPixels + 40 + 16 * static_cast<double>(index);
    svg += "<rect x=\"" + svgNumber(kLeftPixels) + "\" y=\"" + svgNumber(y - 10) +
           "\" width=\"12\" height=\"12\" fill=\"" + kColours[index % std::size(kColours)] +
           "\"/>\n<text x=\"" + svgNumber(kLeftPixels + 18) + "\" y=\"" + svgNumber(y) + "\">" +
           svgText(comparison.reports[index].shown.name) + (index == 0 ? " (baseline)" : "") +
           "</text>\n";
  }
  for (std::size_t index = 0; index < notes.size(); ++index)
    svg += "<text x=\"" + svgNumber(kLeftPixels) + "\" y=\"" +
           svgNumber(legendBottom + 14 * static_cast<double>(index)) +
           "\" font-size=\"10\" fill=\"#a33\">" + svgText(notes[index]) + "</text>\n";
  return svg;
}

}  // namespace

std::string verdictSvg(const Comparison& comparison) {
  std::vector<ScoreKind> shownScores;
  const ChartScale scale = scaleOf(comparison, shownScores);
  std::vector<std::string> notes;
  for (const ReportVerdicts& report : comparison.reports)
    for (const std::string& warning : report.shown.warnings)
      notes.push_back(report.shown.name + " warned: " + warning);
  const double legendBottom =
      kTopPixels + kPlotHeightPixels + 40 + 16 * static_cast<double>(comparison.reports.size());
  const double heightPixels = legendBottom + 14 * static_cast<double>(notes.size());
  return svgOpening(kWidthPixels, heightPixels, kLeftPixels,
                    "Scores relative to the baseline (median, 95% interval)") +
         gridOf(scale) + barsOf(comparison, shownScores, scale) +
         legendOf(comparison, notes, legendBottom) + "</svg>\n";
}

}  // namespace keldoran
