// Reports made apart judged on both clocks where both kept them: which kind of time changed, in
// every form, through the gate, within each clock's drift; and a change in level the history
// places between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CaseName.h"
#include "PageHistory.h"
#include "ReportSamples.h"
#include "ScratchDirectory.h"
#include "compare/EarlierRuns.h"
#include "compare/ReportsTask.h"
#include "compare/SessionDrift.h"
#include "compare/SvgChart.h"
#include "figures/Statistics.h"
#include "history/RunHistory.h"
#include "report/UtcInstant.h"

namespace keldoran {
namespace {

// Each run's fastest repetition as a fraction of the usual 7.088 ms: a quiet machine's spread.
const std::vector<double> kRunSpread{1.0, 1.01, 0.99, 1.005, 0.995, 1.002, 0.998, 1.0};

// A quiet CPU-alone report of `runs` runs whose work took `workFactor` times the usual time and
// whose wall clock `wallFactor` times; scored by the wall clock, as the precise clock scores.
Report cpuReport(double workFactor, double wallFactor, std::size_t runs = kRunSpread.size()) {
  std::vector<double> work, wall, scores;
  for (std::size_t run = 0; run < runs; ++run) {
    work.push_back(0.00702 * kRunSpread[run] * workFactor);
    wall.push_back(0.007088 * kRunSpread[run] * wallFactor);
    scores.push_back(7.088 / wall.back());
  }
  Report report = test::processorRunAt(0, scores);
  test::timeRuns(report, Workload::Processor, work, wall);
  report.test(Workload::Processor)->score = statisticsOf(scores).median;
  return report;
}

// The same as a report before both clocks were kept (format 4): its score is all there is.
Report oneClockOf(Report report) {
  report.formatVersion = 4;
  for (ReportedSamples& run : report.test(Workload::Processor)->samples)
    run.repetitionWallSeconds = run.repetitionProcessorSeconds = {};
  return report;
}

struct Judged {
  CompareOutcome outcome;
  std::string text;
};

Judged judged(CompareFormat format, const Report& baseline, const Report& candidate,
              std::optional<double> gatePercent = std::nullopt,
              std::optional<double> driftPercent = 1.0, const DriftHistory& history = {}) {
  CompareCommand command;
  command.format = format;
  command.driftPercent = driftPercent;
  command.failIfSlowerPercent = gatePercent;
  command.gatedScores = {ScoreKind::Processor};
  Judged result;
  judgeReports(command, {{"a.json", baseline}, {"b.json", candidate}}, std::nullopt, history,
               result.outcome);
  for (const Said& piece : result.outcome.said)
    if (piece.channel == Said::Channel::Output) result.text += piece.text;
  return result;
}

struct ApartCase {
  const char* name;
  Report candidate;  // against a baseline of the usual times on both clocks
  const char* verdict;
  const char* decidedBy;   // empty: no kind decided, or one clock only
  CompareExitStatus gate;  // --fail-if-slower 5
  const char* gateLine;    // a part of its line; empty when it says nothing
};

class ApartClocks : public ::testing::TestWithParam<ApartCase> {};

TEST_P(ApartClocks, NameTheKindOfTimeThatChangedInEveryFormAndGateOnEither) {
  const ApartCase& given = GetParam();
  const Report baseline = cpuReport(1.0, 1.0);
  const bool bothClocks = given.candidate.formatVersion >= 5;

  const auto json =
      nlohmann::json::parse(judged(CompareFormat::Json, baseline, given.candidate).text);
  const auto& cpu = json["reports"][1]["scores"]["cpu"];
  EXPECT_EQ(cpu["verdict"], given.verdict) << cpu.dump();
  EXPECT_EQ(cpu.value("decidedBy", ""), given.decidedBy) << cpu.dump();
  EXPECT_EQ(cpu.contains("work") && cpu.contains("wall"), bothClocks) << cpu.dump();

  const std::string table = judged(CompareFormat::Table, baseline, given.candidate).text;
  const std::string word = std::string(given.verdict) +
                           (*given.decidedBy ? std::string(" (") + given.decidedBy + ")" : "");
  EXPECT_NE(table.find("  " + word + "\n"), std::string::npos) << table;
  const std::string csv = judged(CompareFormat::Csv, baseline, given.candidate).text;
  const std::string markdown = judged(CompareFormat::Markdown, baseline, given.candidate).text;
  for (std::string form : {table, csv, markdown, json.dump()}) {
    std::transform(form.begin(), form.end(), form.begin(), [](char c) { return std::tolower(c); });
    for (const char* kind : {"work", "wall"})
      EXPECT_EQ(form.find(kind) != std::string::npos, bothClocks) << kind << " in\n" << form;
  }
  for (const std::string& form : {table, markdown, json.dump()})
    EXPECT_EQ(form.find("One clock only: b.json did not time") == std::string::npos, bothClocks)
        << form;
  if (bothClocks) {
    EXPECT_NE(csv.find("\ncpuWorkVerdict,,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\ncpuWallVerdict,,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\ncpuDecidedBy,," + std::string(given.decidedBy) + "\n"), std::string::npos)
        << csv;
  }

  const Judged gated = judged(CompareFormat::Table, baseline, given.candidate, 5.0);
  EXPECT_EQ(gated.outcome.status, given.gate);
  const auto complaints = gated.outcome.complaints();
  if (*given.gateLine == '\0') {
    EXPECT_TRUE(complaints.empty()) << complaints.front();
  } else {
    ASSERT_EQ(complaints.size(), 1u);
    EXPECT_NE(complaints[0].find(given.gateLine), std::string::npos) << complaints[0];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Reports, ApartClocks,
    ::testing::Values(
        ApartCase{"more work", cpuReport(1 / 0.9, 1 / 0.9), "slower", "work",
                  CompareExitStatus::Slower, "work (processor time"},
        ApartCase{"more waiting alone", cpuReport(1.0, 1 / 0.85), "slower", "waiting",
                  CompareExitStatus::Slower, "waiting (wall clock"},
        // The waiting grew beyond what the extra work explains: it names the change; the gate
        // fails on the work, which it looks at first.
        ApartCase{"more of both", cpuReport(1 / 0.9, 1 / 0.8), "slower", "waiting",
                  CompareExitStatus::Slower, "work (processor time"},
        ApartCase{"less waiting alone", cpuReport(1.0, 0.85), "faster", "waiting",
                  CompareExitStatus::Compared, ""},
        ApartCase{"neither", cpuReport(1.0, 1.0), "same", "", CompareExitStatus::Compared, ""},
        // An older report: the score alone, 10 % lower, judged as before.
        ApartCase{"one clock only", oneClockOf(cpuReport(1.0, 1 / 0.9)), "slower", "",
                  CompareExitStatus::Slower, "with 95% confidence (ratio 0.900"},
        // Three runs hold each clock's ratio with far less than 97.5 %.
        ApartCase{"three runs against eight", cpuReport(1 / 0.9, 1 / 0.9, 3), "slower", "work",
                  CompareExitStatus::Unjudged,
                  "could not be judged: too few runs (8 and 3; 8 a side give a 97.5% interval"}),
    [](const auto& info) { return test::caseNameOf(info.param.name); });

// A drift known from fewer pairs than each clock's 97.5 % needs is no drift: no verdict, and the
// picture says why, as the table does.
TEST(ApartClocksDrift, NeedsThirtyNinePairsForEachClock) {
  const std::vector<NamedReport> reports{{"a.json", cpuReport(1.0, 1.0)},
                                         {"b.json", cpuReport(1 / 0.8, 1 / 0.8)}};
  for (const int pairs : {kDriftPairsFor95, kDriftPairsForEachClock}) {
    Comparison comparison = compareAgainstFirst(reports, {});
    judgeWithinDrift(comparison, DriftAllowance{pairs, 1.01}, {});
    const bool known = pairs >= kDriftPairsForEachClock;
    EXPECT_STREQ(verdictWordText(comparison.reports[1].score(ScoreKind::Processor)->verdict->word),
                 known ? "slower" : "-");
    EXPECT_EQ(verdictSvg(comparison).find("drift unknown") == std::string::npos, known) << pairs;
  }
}

// `report` made `hour` hours into December 2026 under `kernel`.
Report madeAt(Report report, int hour, const char* kernel = "Linux 6.1.0") {
  char dateTime[32];
  std::snprintf(dateTime, sizeof dateTime, "2026-12-%02dT%02d:00:00+0000", 1 + hour / 24,
                hour % 24);
  report.dateTime = dateTime;
  report.utcSeconds = utcSecondsOf(report.dateTime);
  report.host.kernel = kernel;
  return report;
}

// This machine's history: enough steady runs for each clock's drift, the baseline, then a newer
// kernel whose runs do 10 % more work, the candidate among them. The change in level is said
// where it lies between the reports compared, with what changed there, and nowhere else; the
// drift that judges them is learned per clock from the runs before the baseline.
TEST(ApartHistory, SaysAChangeInLevelBetweenTheReportsWithItsCauses) {
  test::ScratchDirectory scratch;
  HistoryPlace place;
  place.choice = HistoryChoice::File;
  place.file = scratch.path() / "h.db";
  const int baselineHour = kDriftPairsForEachClock + 1;
  const Report early = madeAt(cpuReport(1.0, 1.0), 5);
  const Report baseline = madeAt(cpuReport(1.0, 1.0), baselineHour);
  const Report candidate = madeAt(cpuReport(1 / 0.9, 1 / 0.9), baselineHour + 4, "Linux 6.2.0");
  {
    auto opened = RunHistory::open(place);
    ASSERT_TRUE(std::holds_alternative<RunHistory>(opened)) << std::get<std::string>(opened);
    RunHistory& history = std::get<RunHistory>(opened);
    for (int hour = 0; hour < baselineHour; ++hour) {
      const double wobble = hour % 2 == 0 ? 1.0 : 1.002;
      ASSERT_FALSE(history.record(hour == 5 ? early : madeAt(cpuReport(wobble, wobble), hour),
                                  thisHostName()));
    }
    ASSERT_FALSE(history.record(baseline, thisHostName()));
    for (int hour = baselineHour + 1; hour < baselineHour + 4; ++hour)
      ASSERT_FALSE(
          history.record(madeAt(cpuReport(1 / 0.9, 1 / 0.9), hour, "Linux 6.2.0"), thisHostName()));
    ASSERT_FALSE(history.record(candidate, thisHostName()));
  }
  const std::string line =
      "a change in level lies between these reports: 2026-12-02 16:00:00 to 2026-12-02 17:00:00 "
      "UTC, CPU ratio 0.900";
  const std::string causes = "slower in the work, causes: kernel Linux 6.1.0 → Linux 6.2.0.";

  const Judged across =
      judged(CompareFormat::Json, baseline, candidate, std::nullopt, std::nullopt, place);
  EXPECT_TRUE(across.outcome.complaints().empty()) << across.outcome.complaints().front();
  const auto json = nlohmann::json::parse(across.text);
  const auto& cpu = json["reports"][1]["scores"]["cpu"];
  EXPECT_EQ(cpu["verdict"], "slower") << cpu.dump();
  EXPECT_EQ(cpu["decidedBy"], "work") << cpu.dump();
  std::vector<std::string> changeNotes;
  for (const std::string note : json["notes"])
    if (note.starts_with("a change in level")) changeNotes.push_back(note);
  ASSERT_EQ(changeNotes.size(), 1u) << json["notes"].dump(2);
  EXPECT_TRUE(changeNotes[0].starts_with(line)) << changeNotes[0];
  EXPECT_TRUE(changeNotes[0].ends_with(causes)) << changeNotes[0];

  const std::string table =
      judged(CompareFormat::Table, baseline, candidate, std::nullopt, std::nullopt, place).text;
  EXPECT_NE(table.find("a change in level lies between these reports"), std::string::npos) << table;
  const Judged before =
      judged(CompareFormat::Json, early, baseline, std::nullopt, std::nullopt, place);
  EXPECT_EQ(before.text.find("a change in level"), std::string::npos) << before.text;
  EXPECT_NE(before.text.find("(4 of 39 earlier pairs"), std::string::npos)
      << "each clock's drift needs 39 pairs: " << before.text;
}

}  // namespace
}  // namespace keldoran
