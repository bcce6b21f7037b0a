#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "history/HistoryStore.h"
#include "report/Report.h"

namespace keldoran {

// Which side of an interleaved comparison a recorded run was.
enum class ComparisonSide { Baseline, Candidate };

// The comparison a run was one round of, and its side there.
struct ComparisonLink {
  std::int64_t comparisonId = 0;
  ComparisonSide side = ComparisonSide::Baseline;
};

// The word the history keeps for a side: "baseline" or "candidate".
const char* sideText(ComparisonSide side);

// Adds rows of runs in the caller's transaction, its statements prepared once for as many rows as
// come; a run's setup is added once, whoever recorded it first, and a report already there is
// not added again. Each add gives the database's reason when it fails.
class RunRows {
 public:
  explicit RunRows(HistoryStore& store);

  std::optional<std::string> add(const Report& report, const std::string& host,
                                 const std::optional<ComparisonLink>& link = std::nullopt);
  // Keeps the digest a report was recorded under before, so it is still found the same.
  std::optional<std::string> add(const Report& report, const std::string& host,
                                 std::int64_t digest);
  // A text that is no readable report, kept as it was found so that reading names it damaged.
  std::optional<std::string> addUnreadable(std::string_view text, const std::string& host,
                                           std::int64_t digest);

  // How many adds made a new row: a report already there is not one.
  std::size_t addedCount() const { return addedCount_; }

 private:
  std::optional<std::string> add(const std::string& host, const Report* report,
                                 std::string_view setup, std::string_view run, std::int64_t digest,
                                 const std::optional<ComparisonLink>& link);

  std::unique_ptr<HistoryStatement> addSetup_;
  std::unique_ptr<HistoryStatement> findSetup_;
  std::unique_ptr<HistoryStatement> addRun_;
  std::size_t addedCount_ = 0;
};

}  // namespace keldoran
