#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ReportSamples.h"
#include "compare/Comparison.h"
#include "figures/Statistics.h"
#include "report/UtcInstant.h"

namespace keldoran::test {

// A processor-only run at `utcSeconds` whose runs scored `values`; a warned run says, and its
// samples show, that other programs took the processor; any other says nothing and was quiet.
inline Report processorRunAt(std::int64_t utcSeconds, const std::vector<double>& values,
                             bool warned = false) {
  Report report = fullRunReport(values.front(), 0, 0, 0);
  report.runMode = "cpu";
  report.test(Workload::Video).reset();
  report.test(Workload::Disk).reset();
  report.overall.reset();
  report.overallStatistics.reset();
  report.overallInterval.reset();
  report.overallWarnings.clear();
  report.advice.reset();
  report.warnings.clear();
  report.test(Workload::Processor)->warnings.clear();
  if (warned)
    report.test(Workload::Processor)->warnings = {
        "CPU: other programs used 48% of 2 cores in 1 of 3 runs"};
  for (ReportedSamples& samples : report.test(Workload::Processor)->samples) {
    samples.otherProcessorShare = warned ? 0.48 : 0.01;
    samples.stealShare = 0.0;
  }
  report.runs = static_cast<int>(values.size());
  report.test(Workload::Processor)->statistics = statisticsOf(values);
  report.utcSeconds = utcSeconds;
  report.dateTime = dateTimeTextOf(utcSeconds, 0);
  return report;
}

// Five runs a little apart around `median`: the interval each run's point carries.
inline std::vector<double> fiveAround(double median) {
  return {median * 0.995, median * 0.998, median, median * 1.002, median * 1.006};
}

}  // namespace keldoran::test
