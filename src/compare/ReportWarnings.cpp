#include "compare/ReportWarnings.h"

#include <cstdlib>
#include <string_view>
#include <unordered_map>

namespace keldoran {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// A warning cut into the words around its figures: "used 48% of 2 cores" is the words "used ",
// "% of ", " cores" and the figures "48" and "2". A figure may hold a point or thousands' commas.
struct WarningShape {
  std::vector<std::string> words;  // one more than the figures
  std::vector<std::string> figures;
};

WarningShape shapeOf(std::string_view line) {
  WarningShape shape{{""}, {}};
  std::size_t at = 0;
  while (at < line.size()) {
    if (!isDigit(line[at])) {
      shape.words.back() += line[at++];
      continue;
    }
    std::size_t end = at + 1;
    while (end < line.size() &&
           (isDigit(line[end]) || ((line[end] == '.' || line[end] == ',') &&
                                   end + 1 < line.size() && isDigit(line[end + 1]))))
      ++end;
    shape.figures.emplace_back(line.substr(at, end - at));
    shape.words.emplace_back();
    at = end;
  }
  return shape;
}

double valueOf(const std::string& figure) {
  std::string digits;
  for (const char c : figure)
    if (c != ',') digits += c;
  return std::strtod(digits.c_str(), nullptr);
}

// One kind of warning over the reports: its words, each figure's lowest and highest (as written
// and as a value), and the reports that gave it.
struct GatheredWarning {
  std::vector<std::string> words;
  std::vector<std::string> lowest;
  std::vector<std::string> highest;
  std::vector<double> lowestValue;
  std::vector<double> highestValue;
  std::size_t reports = 0;
  std::size_t lastReport = 0;  // from 1; 0 before any
};

// The words of a kind as one key: each word's length before it, so no two shapes share one.
std::string keyOf(const std::vector<std::string>& words) {
  std::string key;
  for (const std::string& word : words) key += std::to_string(word.size()) + ':' + word;
  return key;
}

void widen(GatheredWarning& kind, const WarningShape& shape) {
  for (std::size_t figure = 0; figure < shape.figures.size(); ++figure) {
    const double value = valueOf(shape.figures[figure]);
    if (value < kind.lowestValue[figure]) {
      kind.lowest[figure] = shape.figures[figure];
      kind.lowestValue[figure] = value;
    }
    if (value > kind.highestValue[figure]) {
      kind.highest[figure] = shape.figures[figure];
      kind.highestValue[figure] = value;
    }
  }
}

std::string textOf(const GatheredWarning& warning) {
  std::string text = warning.words.front();
  for (std::size_t figure = 0; figure < warning.lowest.size(); ++figure) {
    text += warning.lowest[figure];
    if (warning.lowestValue[figure] != warning.highestValue[figure])
      text += "-" + warning.highest[figure];
    text += warning.words[figure + 1];
  }
  return text;
}

}  // namespace

std::vector<std::string> warningsOf(const Report& report) {
  std::vector<std::string> warnings;
  for (const Workload workload : kWorkloads)
    if (const auto& test = report.test(workload))
      warnings.insert(warnings.end(), test->warnings.begin(), test->warnings.end());
  warnings.insert(warnings.end(), report.overallWarnings.begin(), report.overallWarnings.end());
  warnings.insert(warnings.end(), report.warnings.begin(), report.warnings.end());
  return warnings;
}

std::vector<std::string> gatheredWarnings(std::span<const Report* const> reports,
                                          std::string_view unit) {
  // Each kind found by its words in one look-up, so many reports' warnings cost no more than
  // reading them.
  std::vector<GatheredWarning> gathered;
  std::unordered_map<std::string, std::size_t> kinds;
  for (std::size_t report = 1; report <= reports.size(); ++report) {
    for (const std::string& line : warningsOf(*reports[report - 1])) {
      WarningShape shape = shapeOf(line);
      const auto [found, isNew] = kinds.try_emplace(keyOf(shape.words), gathered.size());
      if (isNew) {
        std::vector<double> values;
        for (const std::string& figure : shape.figures) values.push_back(valueOf(figure));
        gathered.push_back({shape.words, shape.figures, shape.figures, values, values, 0, 0});
      }
      GatheredWarning& kind = gathered[found->second];
      widen(kind, shape);
      if (kind.lastReport != report) ++kind.reports;
      kind.lastReport = report;
    }
  }
  std::vector<std::string> lines;
  for (const GatheredWarning& warning : gathered) {
    std::string line = textOf(warning);
    if (reports.size() > 1)
      line += " (" + std::to_string(warning.reports) + " of " + std::to_string(reports.size()) +
              " " + std::string(unit) + ")";
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace keldoran
