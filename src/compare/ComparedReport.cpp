/*
 * Turns a report that was read into the figures a side-by-side comparison shows, and passes every
 * piece of report text through visibleText before keeping it. Both entry points, one for a file
 * and one for text already read, hand their parse outcome to the local helper. That helper passes
 * a failure reason through unchanged and otherwise builds the ComparedReport.
 */
#include "compare/ComparedReport.h"

#include "base/VisibleText.h"
#include "compare/ReportWarnings.h"
#include "report/ReportFile.h"
#include "report/ReportReader.h"

namespace keldoran {
namespace {

std::variant<ComparedReport, std::string> compared(const std::string& name,
                                                   std::variant<Report, std::string> outcome) {
  // A report that could not be read yields only its reason, moved out of the variant, and never a
  // partly filled ComparedReport.
  if (auto* reason = std::get_if<std::string>(&outcome)) return std::move(*reason);
  return comparedReportOf(name, std::get<Report>(outcome));
}

}  // namespace

ComparedReport comparedReportOf(const std::string& name, const Report& report) {
  ComparedReport compared;
  compared.name = visibleText(name);
  compared.formatVersion = report.formatVersion;
  compared.runMode = visibleText(report.runMode);
  compared.clock = visibleText(report.clock);
  compared.display = visibleText(report.host.display);
  if (!report.host.displayDetail.empty())
    compared.display += " (" + visibleText(report.host.displayDetail) + ")";
  // Pixels and cells cost the video test differently, so the path belongs to the display.
  if (!report.host.displayPath.empty())
    compared.display += ", " + visibleText(report.host.displayPath);
  compared.runs = report.runs;
  for (const Workload workload : kWorkloads) {
    const auto& test = report.test(workload);
    // A workload the report did not run leaves its slot empty rather than holding a zero score.
    if (!test) continue;
    ComparedFigure figure{test->score, std::nullopt};
    // A single value has no spread, so the coefficient stays empty unless at least two run values
    // were kept.
    if (test->statistics.values.size() > 1)
      figure.coefficientOfVariation = test->statistics.coefficientOfVariation;
    compared.workloadFigures[indexOf(workload)] = figure;
  }
  if (report.overall) {
    ComparedFigure overall{*report.overall, std::nullopt};
    // Unlike the workloads, the overall spread is gated on the report's run count and on its
    // having statistics at all, not on how many values those statistics hold.
    if (report.runs > 1 && report.overallStatistics)
      overall.coefficientOfVariation = report.overallStatistics->coefficientOfVariation;
    compared.overall = overall;
  }
  for (const std::string& warning : warningsOf(report))
    compared.warnings.push_back(visibleText(warning));
  return compared;
}

std::variant<ComparedReport, std::string> parseComparedReport(const std::string& name,
                                                              const std::string& text) {
  return compared(name, parseReport(text));
}

std::variant<ComparedReport, std::string> readComparedReport(const std::filesystem::path& file) {
  return compared(file.string(), readReportFile(file));
}

}  // namespace keldoran
