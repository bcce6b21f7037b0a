#include "compare/SvgChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "compare/FigureText.h"
#include "compare/SvgText.h"
#include "compare/VerdictFormats.h"
#include "compare/WrappedText.h"
#include "figures/MedianInterval.h"

namespace keldoran {
namespace {

constexpr double kWidthPixels = 720;
constexpr double kLeftPixels = 60;
constexpr double kTopPixels = 40;
constexpr double kPlotWidthPixels = 640;
constexpr double kPlotHeightPixels = 280;
constexpr double kLabelFontPixels = 10;  // the verdicts over the bars and the notes
constexpr double kLabelRowPixels = 12;
constexpr const char* kColours[] = {"#4c72b0", "#dd8452", "#55a868", "#c44e52",
                                    "#8172b3", "#937860", "#da8bc3", "#8c8c8c"};

// A report's error bar: the interval of its ratio that the table gives, none for the baseline.
struct RelativeBounds {
  double low = 0.0;
  double high = 0.0;
};

std::optional<RelativeBounds> errorBarOf(const ScoreVerdict& figure) {
  if (!figure.verdict || !figure.verdict->interval95) return std::nullopt;
  return RelativeBounds{figure.verdict->interval95->low, figure.verdict->interval95->high};
}

// What a report's bar is labelled with: the table's verdict, and why it gives none, in short.
std::vector<std::string> verdictLabelOf(const Comparison& comparison, const ScoreVerdict& figure) {
  if (!figure.verdict) return {};
  const std::string cell = verdictCellText(figure);
  if (cell != "-") return {cell};
  if (!figure.verdict->ratio) return {"no verdict"};
  if (!figure.verdict->interval95)
    return {"no verdict", comparison.rounds > 0 ? "too few rounds" : "one run a side"};
  if (comparison.rounds == 0 && comparison.driftPairsKnown < comparison.driftPairsNeeded)
    return {"no verdict", "drift unknown"};
  return {"no verdict"};
}

double labelPixels(const std::string& text) {
  return static_cast<double>(text.size()) * kLabelFontPixels * 0.6;
}

// The vertical scale: ratios from 0 to `top`, with room above the highest bar or error bar for
// its verdict.
struct ChartScale {
  double top = 1.0;

  double yOf(double ratio) const {
    return kTopPixels + kPlotHeightPixels * (1.0 - std::clamp(ratio / top, 0.0, 1.0));
  }
};

// How wide a bar is, each report's bar of a score side by side.
double barWidthOf(const Comparison& comparison, std::size_t shownScores) {
  const double groupWidth =
      kPlotWidthPixels / static_cast<double>(std::max<std::size_t>(shownScores, 1));
  return groupWidth * 0.8 /
         static_cast<double>(std::max<std::size_t>(comparison.reports.size(), 1));
}

double widestLineOf(const std::vector<std::string>& label) {
  double widest = 0.0;
  for (const std::string& line : label) widest = std::max(widest, labelPixels(line));
  return widest;
}

// How far a verdict's label reaches above its bar: rows across the bar, or its longest line
// upright where the bar is narrower than it.
double labelHeightOf(const std::vector<std::string>& label, double barWidth) {
  if (widestLineOf(label) <= barWidth)
    return kLabelRowPixels * static_cast<double>(label.size()) + 4;
  return widestLineOf(label) + 4;
}

// The scores the baseline has a median above 0 for, and the scale their bars need.
ChartScale scaleOf(const Comparison& comparison, std::vector<ScoreKind>& shownScores) {
  for (const ScoreKind score : kScoreKinds) {
    if (comparison.reports.empty()) break;
    const auto& baseline = comparison.reports.front().score(score);
    if (baseline && baseline->median > 0.0) shownScores.push_back(score);
  }
  const double barWidth = barWidthOf(comparison, shownScores.size());
  double top = 1.25;
  for (const ScoreKind score : shownScores) {
    const double baselineMedian = comparison.reports.front().score(score)->median;
    for (const ReportVerdicts& report : comparison.reports) {
      const auto& figure = report.score(score);
      if (!figure) continue;
      const auto bar = errorBarOf(*figure);
      const double highest = bar ? std::max(bar->high, figure->median / baselineMedian)
                                 : figure->median / baselineMedian;
      if (!std::isfinite(highest)) continue;
      // The label's pixels above the bar, as a share of the plot, set how far above it the top is.
      const double labelShare = std::min(
          labelHeightOf(verdictLabelOf(comparison, *figure), barWidth) / kPlotHeightPixels, 0.5);
      top = std::max(top, std::max(highest * 1.05, highest / (1.0 - labelShare)));
    }
  }
  return ChartScale{std::ceil(top * 4.0) / 4.0};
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

// A verdict's label over its bar: across it, or upright where the bar is narrower than it.
std::string verdictLabelSvg(const std::vector<std::string>& label, double middle, double above,
                            double barWidth) {
  std::string svg;
  const bool across = widestLineOf(label) <= barWidth;
  for (std::size_t line = 0; line < label.size(); ++line) {
    const double fromTop = static_cast<double>(label.size() - line) * kLabelRowPixels;
    if (across) {
      svg += "<text class=\"verdict\" x=\"" + svgNumber(middle) + "\" y=\"" +
             svgNumber(above - fromTop + kLabelRowPixels - 3) + "\" font-size=\"" +
             svgNumber(kLabelFontPixels) + "\" text-anchor=\"middle\">" + svgText(label[line]) +
             "</text>\n";
      continue;
    }
    const double x =
        middle + (static_cast<double>(line) - (label.size() - 1) / 2.0) * kLabelRowPixels + 3;
    svg += "<text class=\"verdict\" transform=\"translate(" + svgNumber(x) + " " +
           svgNumber(above - 4) + ") rotate(-90)\" font-size=\"" + svgNumber(kLabelFontPixels) +
           "\">" + svgText(label[line]) + "</text>\n";
  }
  return svg;
}

// One report's bar of one score at `x`, with its error bar and the table's verdict over it.
std::string barOf(const Comparison& comparison, const ScoreVerdict& figure, double baselineMedian,
                  double x, double barWidth, std::size_t index, const ChartScale& scale) {
  const double top = scale.yOf(figure.median / baselineMedian);
  std::string svg = "<rect x=\"" + svgNumber(x) + "\" y=\"" + svgNumber(top) + "\" width=\"" +
                    svgNumber(barWidth * 0.9) + "\" height=\"" + svgNumber(scale.yOf(0.0) - top) +
                    "\" fill=\"" + kColours[index % std::size(kColours)] + "\"/>\n";
  const double middle = x + barWidth * 0.45;
  double above = top;
  if (const auto bar = errorBarOf(figure)) {
    const std::string low = svgNumber(scale.yOf(bar->low));
    const std::string high = svgNumber(scale.yOf(bar->high));
    const std::string left = svgNumber(middle - barWidth * 0.15);
    const std::string right = svgNumber(middle + barWidth * 0.15);
    svg += "<path d=\"M" + svgNumber(middle) + " " + low + "V" + high + "M" + left + " " + low +
           "H" + right + "M" + left + " " + high + "H" + right +
           "\" stroke=\"black\" stroke-width=\"1.5\" fill=\"none\"/>\n";
    above = std::min(above, scale.yOf(bar->high));
  }
  const std::vector<std::string> label = verdictLabelOf(comparison, figure);
  if (!label.empty()) svg += verdictLabelSvg(label, middle, above, barWidth);
  return svg;
}

// A group of bars for each score shown, one bar a report, the score's name under it.
std::string barsOf(const Comparison& comparison, const std::vector<ScoreKind>& shownScores,
                   const ChartScale& scale) {
  std::string svg;
  const double groupWidth = kPlotWidthPixels / std::max<std::size_t>(shownScores.size(), 1);
  const double barWidth = barWidthOf(comparison, shownScores.size());
  for (std::size_t group = 0; group < shownScores.size(); ++group) {
    const ScoreKind score = shownScores[group];
    const double baselineMedian = comparison.reports.front().score(score)->median;
    const double groupLeft = kLeftPixels + groupWidth * static_cast<double>(group);
    for (std::size_t index = 0; index < comparison.reports.size(); ++index) {
      const auto& figure = comparison.reports[index].score(score);
      if (!figure) continue;
      const double x = groupLeft + groupWidth * 0.1 + barWidth * static_cast<double>(index);
      svg += barOf(comparison, *figure, baselineMedian, x, barWidth, index, scale);
    }
    svg += "<text x=\"" + svgNumber(groupLeft + groupWidth / 2) + "\" y=\"" +
           svgNumber(kTopPixels + kPlotHeightPixels + 18) + "\" text-anchor=\"middle\">" +
           scoreLabel(score) + "</text>\n";
  }
  return svg;
}

// A small line under the legend: what the table says beneath it, or a report's warning.
struct NoteLine {
  std::string text;
  const char* colour = "#333333";
};

// The table's notes broken to its 80 columns, then each report's warnings.
std::vector<NoteLine> noteLinesOf(const Comparison& comparison) {
  std::vector<NoteLine> lines;
  for (const std::string& note : verdictNotes(comparison)) {
    const std::string wrapped = wrappedAtBlanks(note, 0, 2);
    for (std::size_t start = 0, end = 0; start < wrapped.size(); start = end + 1) {
      end = wrapped.find('\n', start);
      lines.push_back({wrapped.substr(start, end - start)});
    }
  }
  for (const ReportVerdicts& report : comparison.reports)
    for (const std::string& warning : report.shown.warnings)
      lines.push_back({report.shown.name + " warned: " + warning, "#aa3333"});
  return lines;
}

// Each report's colour and name, then the note lines.
std::string legendOf(const Comparison& comparison, const std::vector<NoteLine>& notes,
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
           svgNumber(legendBottom + 14 * static_cast<double>(index)) + "\" font-size=\"" +
           svgNumber(kLabelFontPixels) + "\" fill=\"" + notes[index].colour +
           "\" xml:space=\"preserve\">" + svgText(notes[index].text) + "</text>\n";
  return svg;
}

// The title, with what the intervals hold when the runs were too few for 95 %.
std::string titleOf(const Comparison& comparison) {
  if (comparison.leastCoverage >= kIntervalConfidence)
    return "Scores relative to the baseline (median, 95% interval)";
  return "Scores relative to the baseline (median; intervals hold at least " +
         fixedDecimalsText(std::floor(comparison.leastCoverage * 100.0), 0) + "%, not 95%)";
}

}  // namespace

std::string verdictSvg(const Comparison& comparison) {
  std::vector<ScoreKind> shownScores;
  const ChartScale scale = scaleOf(comparison, shownScores);
  const std::vector<NoteLine> notes = noteLinesOf(comparison);
  const double legendBottom =
      kTopPixels + kPlotHeightPixels + 40 + 16 * static_cast<double>(comparison.reports.size());
  const double heightPixels = legendBottom + 14 * static_cast<double>(notes.size());
  return svgOpening(kWidthPixels, heightPixels, kLeftPixels, titleOf(comparison)) + gridOf(scale) +
         barsOf(comparison, shownScores, scale) + legendOf(comparison, notes, legendBottom) +
         "</svg>\n";
}

}  // namespace keldoran
