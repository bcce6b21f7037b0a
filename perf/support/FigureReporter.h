#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace keldoran::perf {

// Prints the runs as usual and keeps, for the figures, each run's real time under its name
// ("function" or "function/arguments"), its processor time under "name/cpu", and each of its
// counters under "name/counter".
class FigureReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const std::string name =
          run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
      values_[name] = run.GetAdjustedRealTime();
      values_[name + "/cpu"] = run.GetAdjustedCPUTime();
      for (const auto& [counter, value] : run.counters) values_[name + "/" + counter] = value;
    }
  }

  // 0 when the run was left out (a filter, say): the figure then reads "not measured".
  double get(const std::string& key) const {
    const auto found = values_.find(key);
    return found == values_.end() ? 0 : found->second;
  }

 private:
  std::map<std::string, double> values_;
};

}  // namespace keldoran::perf
