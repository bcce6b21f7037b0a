/*
 * Lays reports side by side: one row each for run mode, clock, display and run count. Then, for
 * every score any report holds, there is its value and its ratio to the first report. rowsOf
 * builds the rows once for the terminal table and once for CSV. The two differ in labels, number
 * format and what a missing cell shows, and in whether the coefficient of variation rides in the
 * score's cell or gets its own row. compareTable pads the rows into aligned columns; compareCsv
 * passes each field through csvField.
 */
#include "compare/CompareTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "base/Workload.h"
#include "compare/CellText.h"
#include "compare/FigureText.h"
#include "figures/Statistics.h"

namespace keldoran {
namespace {

// A figure the reports may hold: its row's label, its CSV name and which score it is.
struct ComparedRow {
  std::string_view label;
  std::string_view csvName;
  std::optional<Workload> workload;  // none: the overall score

  // The overall score lives in its own field of the report, each workload's behind report.figure.
  const std::optional<ComparedFigure>& of(const ComparedReport& report) const {
    return workload ? report.figure(*workload) : report.overall;
  }
};

// Each workload's score in the order of a full run, then the overall.
std::vector<ComparedRow> comparedScores() {
  std::vector<ComparedRow> scores;
  for (const Workload workload : kWorkloads)
    scores.push_back({namesOf(workload).shortName, reportKeyOf(workload), workload});
  scores.push_back({kOverallName, kOverallReportKey, std::nullopt});
  return scores;
}

std::string numberText(double value) {
  // %.15g gives up to 15 significant digits without trailing zeros, so 1234.5 prints as 1234.5; 32
  // bytes hold any such text.
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

// The ratio cell: empty or "-" without both figures; a first score of 0 has no ratio to it.
std::string ratioCell(std::span<const ComparedReport> reports, std::size_t index,
                      const ComparedRow& score, bool forCsv) {
  // The ratio is this report's score over the first's: 220 against 200 gives ratioText(1.1). The
  // first report's own cell is its score over itself.
  const auto& first = score.of(reports.front());
  const auto& mine = score.of(reports[index]);
  if (!first || !mine) return forCsv ? "" : "-";
  // A first score of zero leaves nothing to divide by, so the cell says why instead of holding a
  // number.
  if (first->score == 0.0) return forCsv ? "" : "n/a (first is 0)";
  return ratioText(mine->score / first->score);
}

// One labelled row of cells, one cell per report.
struct Row {
  std::string label;
  std::vector<std::string> cells;
};

std::vector<Row> rowsOf(std::span<const ComparedReport> reports, bool forCsv) {
  std::vector<Row> rows;
  // Each row gets exactly one cell per report, so compareTable and compareCsv can index row.cells
  // by report.
  const auto add = [&](std::string label, auto cellOf) {
    Row row{std::move(label), {}};
    for (std::size_t index = 0; index < reports.size(); ++index) row.cells.push_back(cellOf(index));
    rows.push_back(std::move(row));
  };
  add(forCsv ? "runMode" : "Run mode", [&](std::size_t i) { return reports[i].runMode; });
  add(forCsv ? "clock" : "Clock", [&](std::size_t i) { return reports[i].clock; });
  add(forCsv ? "display" : "Display", [&](std::size_t i) { return reports[i].display; });
  add(forCsv ? "runs" : "Runs", [&](std::size_t i) { return std::to_string(reports[i].runs); });
  for (const ComparedRow& score : comparedScores()) {
    const bool anyHasIt = std::any_of(reports.begin(), reports.end(), [&](const ComparedReport& r) {
      return score.of(r).has_value();
    });
    // A score that no report measured gets no rows at all.
    if (!anyHasIt) continue;
    const std::string missing = forCsv ? "" : "-";
    const auto scoreCell = [&](std::size_t i) {
      const auto& figure = score.of(reports[i]);
      if (!figure) return missing;
      std::string cell = forCsv ? scoreText(figure->score) : numberText(figure->score);
      // The table folds the coefficient of variation into the score cell. CSV gives it a column of
      // its own, the score's name followed by CV, empty where it is missing.
      if (!forCsv && figure->coefficientOfVariation)
        cell += " (CV " + percentText(*figure->coefficientOfVariation) + ")";
      return cell;
    };
    const auto ratio = [&](std::size_t i) { return ratioCell(reports, i, score, forCsv); };
    if (forCsv) {
      const std::string name(score.csvName);
      add(name, scoreCell);
      add(name + "CV", [&](std::size_t i) {
        const auto& figure = score.of(reports[i]);
        return figure && figure->coefficientOfVariation
                   ? fractionText(*figure->coefficientOfVariation)
                   : std::string();
      });
      add(name + "Ratio", ratio);
    } else {
      add(std::string(score.label), scoreCell);
      add("  ratio to first", ratio);
    }
  }
  return rows;
}

}  // namespace

std::string compareTable(std::span<const ComparedReport> reports) {
  const std::vector<Row> rows = rowsOf(reports, false);
  // The label column is as wide as the longest label, and each report's column is as wide as its
  // name or its widest cell. The padding subtractions below therefore never go below zero.
  std::size_t labelWidth = 0;
  for (const Row& row : rows) labelWidth = std::max(labelWidth, row.label.size());
  std::vector<std::size_t> widths;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    std::size_t width = reports[i].name.size();
    for (const Row& row : rows) width = std::max(width, row.cells[i].size());
    widths.push_back(width);
  }
  const auto line = [&](const std::string& label, const auto& cellAt) {
    std::string text = label + std::string(labelWidth - label.size(), ' ');
    for (std::size_t i = 0; i < widths.size(); ++i) {
      const std::string cell = cellAt(i);
      text += "  " + cell;
      // Two blanks precede each cell, and every cell but the last is padded to its column, so
      // lines end without trailing blanks.
      if (i + 1 < widths.size()) text += std::string(widths[i] - cell.size(), ' ');
    }
    return text + "\n";
  };
  // The header line has an empty label over the label column and the report names over theirs.
  std::string table = line("", [&](std::size_t i) { return reports[i].name; });
  for (const Row& row : rows) table += line(row.label, [&](std::size_t i) { return row.cells[i]; });
  return table;
}

std::string compareCsv(std::span<const ComparedReport> reports) {
  // The header row starts with "field", then each report's name, quoted through csvField like
  // every other field.
  std::string csv = "field";
  for (const ComparedReport& report : reports) csv += "," + csvField(report.name);
  csv += "\n";
  for (const Row& row : rowsOf(reports, true)) {
    csv += csvField(row.label);
    for (const std::string& cell : row.cells) csv += "," + csvField(cell);
    csv += "\n";
  }
  return csv;
}

}  // namespace keldoran
