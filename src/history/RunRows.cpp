/*
 * Writes one run row, and the setup row it refers to, per add through three statements prepared
 * once. Every public add ends in the private one, which inserts the setup by its digest, reads
 * back that setup's id whether the row is new or was there already, and then inserts the run. A
 * run that conflicts returns no id and is not counted. The statements are reset before each row,
 * so nothing bound for one row reaches the next.
 */
#include "history/RunRows.h"

#include "history/StoredReport.h"
#include "report/ReportWriter.h"

namespace keldoran {
namespace {

// None when the report has no test of the workload, so that score's column is bound NULL.
std::optional<double> scoreOf(const Report& report, Workload workload) {
  const auto& test = report.test(workload);
  return test ? std::optional<double>(test->score) : std::nullopt;
}

}  // namespace

const char* sideText(ComparisonSide side) {
  return side == ComparisonSide::Baseline ? "baseline" : "candidate";
}

// A row already there is left as it is; a run added says so by its id.
RunRows::RunRows(HistoryStore& store)
    : addSetup_(store.prepare(
          "INSERT INTO setups(digest, setup) VALUES(?1, ?2) ON CONFLICT DO NOTHING;")),
      findSetup_(store.prepare("SELECT id FROM setups WHERE digest = ?1;")),
      addRun_(store.prepare(
          "INSERT INTO runs(host, utcSeconds, runMode, clock, display, cpu, video, disk, overall,"
          " digest, setupId, run, comparisonId, side)"
          " VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14) ON CONFLICT DO NOTHING"
          " RETURNING id;")) {}

std::optional<std::string> RunRows::add(const Report& report, const std::string& host,
                                        const std::optional<ComparisonLink>& link) {
  // The report's own text names it: the same report, however it came, is the same digest.
  const StoredReport stored = storedReportOf(report);
  return add(host, &report, stored.setup, stored.run, digestOf(compactReportText(report)), link);
}

std::optional<std::string> RunRows::add(const Report& report, const std::string& host,
                                        std::int64_t digest) {
  const StoredReport stored = storedReportOf(report);
  return add(host, &report, stored.setup, stored.run, digest, std::nullopt);
}

std::optional<std::string> RunRows::addUnreadable(std::string_view text, const std::string& host,
                                                  std::int64_t digest) {
  // With no report, parameters 2 to 9 are never bound and so are stored as NULL, because each add
  // starts by resetting and clearing the bindings.
  return add(host, nullptr, "", text, digest, std::nullopt);
}

std::optional<std::string> RunRows::add(const std::string& host, const Report* report,
                                        std::string_view setup, std::string_view run,
                                        std::int64_t digest,
                                        const std::optional<ComparisonLink>& link) {
  if (auto reason = overlongText("host name", host)) return reason;
  // A statement that failed to prepare gives its own reason before any statement is used.
  for (const auto* statement : {&addSetup_, &findSetup_, &addRun_})
    if (!(*statement)->ready()) return (*statement)->failure();
  // Clearing the earlier bindings keeps one row's scores or comparison link from carrying over
  // into a row that binds none.
  addSetup_->reset();
  findSetup_->reset();
  addRun_->reset();
  const std::int64_t setupDigest = digestOf(setup);
  addSetup_->whole(1, setupDigest);
  addSetup_->bytes(2, setup);
  // The setup insert ignores a conflict, so the lookup below finds the id both when this call
  // added the setup and when an earlier one did.
  if (addSetup_->step() != StepOutcome::Done) return addSetup_->failure();
  findSetup_->whole(1, setupDigest);
  const StepOutcome found = findSetup_->step();
  // Done without a row means no setup has this digest, even though one was just inserted.
  if (found == StepOutcome::Done) return std::string("its setup was not kept");
  if (found != StepOutcome::Row) return findSetup_->failure();
  const std::int64_t setupId = findSetup_->wholeColumn(0);
  findSetup_->reset();  // an unfinished read would keep a table from being dropped
  addRun_->text(1, host);
  if (report != nullptr) {
    addRun_->whole(2, report->utcSeconds);
    addRun_->text(3, report->runMode);
    addRun_->text(4, report->clock);
    addRun_->text(5, report->host.display);
    addRun_->number(6, scoreOf(*report, Workload::Processor));
    addRun_->number(7, scoreOf(*report, Workload::Video));
    addRun_->number(8, scoreOf(*report, Workload::Disk));
    addRun_->number(9, report->overall);
  }
  addRun_->whole(10, digest);
  addRun_->whole(11, setupId);
  addRun_->bytes(12, run);
  if (link) {
    addRun_->whole(13, link->comparisonId);
    addRun_->text(14, sideText(link->side));
  }
  const StepOutcome added = addRun_->step();
  if (added == StepOutcome::Failed) return addRun_->failure();
  // Row is the RETURNING id of a new run. Done means the run conflicted with one already there,
  // which is not a failure and does not add to the count.
  if (added == StepOutcome::Row) ++addedCount_;
  addRun_->reset();  // SQLite finishes the insert only once its statement is reset or done
  return std::nullopt;
}

}  // namespace keldoran
