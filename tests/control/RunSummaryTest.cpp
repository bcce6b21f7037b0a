/*
 * Drives the end-of-run summary through its two entry points. A completed run becomes a Report via
 * reportOf, which completedRunSummary turns into lines, while an unfinished or failed run goes
 * from its ProgramRecord straight to unfinishedRunSummary. The helpers build records as the
 * program would: one Completed result per workload the mode runs, and advice only for a full run.
 * The cases pin the exact lines for scripts and terminals. They also pin how the medians,
 * intervals and warnings of several runs are written, and how terminal lines are broken between
 * words to fit the width.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/RunReport.h"
#include "control/RunSummary.h"
#include "results/AdviceSelector.h"

namespace keldoran {
namespace {

// Each workload the mode runs gets a Completed result with its score from scores; the rest keep
// their defaults, and only a full run gets an overall score.
RunRecord runOf(RunMode mode, Scores scores) {
  RunRecord run;
  const auto result = [](float score) { return TestResult{TestOutcome::Completed, score, {}, {}}; };
  for (const Workload workload : kWorkloads) {
    if (runsWorkload(mode, workload)) run.test(workload) = result(scores.of(workload));
  }
  if (mode == RunMode::Full) run.overall = scores.overall;
  return run;
}

// A completed run on the precise clock, its full run advised as the program does.
ProgramRecord completed(RunMode mode, std::vector<Scores> runs) {
  ProgramRecord record;
  record.runMode = mode;
  record.measurement.clock = ClockKind::Precise;
  for (const Scores& scores : runs) record.runs.push_back(runOf(mode, scores));
  record.benchmarkCompleted = true;
  // The advice rests on the last run's scores, not on a median; no other mode sets advice, so only
  // full runs print an Advice line.
  const Scores last = record.lastScores();
  if (mode == RunMode::Full)
    record.advice = std::string(adviceFor(last.cpu, last.video, last.disk));
  return record;
}

// The run's report as the finish builds it; the summary reads nothing else. What was measured is
// left out unless a test gives it.
Report reportOfRun(const ProgramRecord& record, std::string measured = "") {
  RunCircumstances circumstances;
  circumstances.programVersion = "1.23";
  Report report = reportOf(record, circumstances);
  // Set after reportOf, so the empty default gives no Measured line, as every case that passes
  // none expects.
  report.measured = std::move(measured);
  return report;
}

std::vector<std::string> summaryOf(const ProgramRecord& record, const SummaryContext& context) {
  // This mirrors the program's split: an unfinished record needs only the version and the reader,
  // and no Report.
  if (!record.benchmarkCompleted) return unfinishedRunSummary(record, "1.23", context.reader);
  return completedRunSummary(reportOfRun(record), context);
}

struct SummaryCase {
  const char* name;
  SummaryReader reader;
  ProgramRecord record;
  std::vector<std::string> expected;
};

class RunSummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(RunSummaryTest, SaysWhatTheRunGave) {
  EXPECT_EQ(summaryOf(GetParam().record, SummaryContext{GetParam().reader}), GetParam().expected);
}

ProgramRecord failedDiskTest() {
  ProgramRecord record;
  record.runMode = RunMode::Full;
  record.failure = ProgramFailure{ErrorCode::PathFileAccessError, 74};
  return record;
}

ProgramRecord abortedFullRun() {
  ProgramRecord record;
  record.runMode = RunMode::Full;
  // One processor result in a full run that never set benchmarkCompleted, which the summary
  // reports as aborted by the user.
  record.runs.push_back(runOf(RunMode::CpuOnly, {812, 0, 0, 0}));
  return record;
}

constexpr SummaryReader kScript = SummaryReader::Script;
constexpr SummaryReader kTerminal = SummaryReader::Terminal;

// A single run prints its plain score without grouping, while several runs print a grouped median
// with its interval. In ThreeRuns the processor runs 900, 1000 and 950 give median 950 with its
// farthest run 50 away, 5.3 %. The overall runs 700, 800 and 600 give 700 ± 100/700 = 14.3 %, last
// run 600. The spread warning is a separate figure: two disk runs of 900 and 1000 warn of 7.4 %
// yet show ± 5.3 %. The levels 50, 75 and 93 % for 2, 3 and 5 runs fit 1 − 2/2ⁿ, with 93.75 shown
// as 93.
INSTANTIATE_TEST_SUITE_P(
    Runs, RunSummaryTest,
    ::testing::Values(
        // Today's machines reach six digits; none may be cut or rounded away.
        SummaryCase{
            "FullRunSixDigits",
            kScript,
            completed(RunMode::Full, {{152934, 1045443, 115612, 123456}}),
            {"KELDORAN 1.23 Results (clock: precise)", "Processor  Speed: 152934",
             "Video Card Speed: 1045443", "Hard Disk  Speed: 115612", "Overall Speed: 123456",
             "Advice: This system is configured for optimal speed."}},
        SummaryCase{"Processor",
                    kScript,
                    completed(RunMode::CpuOnly, {{98765, 0, 0, 0}}),
                    {"KELDORAN 1.23 Results (clock: precise)", "CPU Score: 98765"}},
        SummaryCase{"Video",
                    kScript,
                    completed(RunMode::VideoOnly, {{0, 200000, 0, 0}}),
                    {"KELDORAN 1.23 Results (clock: precise)", "Video Card Score: 200000"}},
        SummaryCase{"Disk",
                    kScript,
                    completed(RunMode::DiskOnly, {{0, 0, 0, 0}}),
                    {"KELDORAN 1.23 Results (clock: precise)", "Hard Disk Drive Score: 0"}},
        SummaryCase{"Aborted",
                    kScript,
                    abortedFullRun(),
                    {"KELDORAN 1.23: *** Testing Aborted By User ***"}},
        SummaryCase{"Failed",
                    kScript,
                    failedDiskTest(),
                    {"KELDORAN 1.23: CRITICAL ERROR! Run-Time error # 75 at line # 74 has "
                     "occured."}},
        // Each median with its interval's half-width, and the last run's score as its screens
        // showed it.
        SummaryCase{
            "ThreeRuns",
            kScript,
            completed(RunMode::Full,
                      {{900, 300, 100, 700}, {1000, 200, 140, 800}, {950, 250, 120, 600}}),
            {"KELDORAN 1.23 Results (clock: precise)",
             "Warning: CPU: runs spread 5.3% (CV above 3%)",
             "Warning: Video: runs spread 20.0% (CV above 3%)",
             "Warning: Disk: runs spread 16.7% (CV above 3%)",
             "Warning: Overall: runs spread 14.3% (CV above 3%)",
             "Processor  Speed: 950 ± 5.3 % (75 % interval; median of 3 runs; last run 950)",
             "Video Card Speed: 250 ± 20.0 % (75 % interval; median of 3 runs; last run 250)",
             "Hard Disk  Speed: 120 ± 16.7 % (75 % interval; median of 3 runs; last run 120)",
             "Overall Speed: 700 ± 14.3 % (75 % interval; median of 3 runs; last run 600)",
             "Advice: The Video Card must be changed!"}},
        SummaryCase{"HelpRunsNoTest", kScript, ProgramRecord{}, {}},
        // In a terminal the chart is gone, but a single score, the abort and the error still
        // stand on the last screen above the summary.
        SummaryCase{
            "FullRunInATerminal",
            kTerminal,
            completed(RunMode::Full, {{152934, 1045443, 115612, 123456}}),
            {"KELDORAN 1.23 Results (clock: precise)", "Processor  Speed: 152934",
             "Video Card Speed: 1045443", "Hard Disk  Speed: 115612", "Overall Speed: 123456",
             "Advice: This system is configured for optimal speed."}},
        SummaryCase{"ProcessorInATerminal",
                    kTerminal,
                    completed(RunMode::CpuOnly, {{98765, 0, 0, 0}}),
                    {"KELDORAN 1.23 Results (clock: precise)"}},
        SummaryCase{"DiskOfTwoRunsInATerminal",
                    kTerminal,
                    completed(RunMode::DiskOnly, {{0, 0, 900, 0}, {0, 0, 1000, 0}}),
                    {"KELDORAN 1.23 Results (clock: precise)",
                     "Warning: Disk: runs spread 7.4% (CV above 3%)",
                     "Hard Disk Drive Score: 950 ± 5.3 % (50 % interval; median of 2 runs;",
                     "  last run 1,000)"}},
        SummaryCase{"AbortedInATerminal", kTerminal, abortedFullRun(), {}},
        SummaryCase{"FailedInATerminal", kTerminal, failedDiskTest(), {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Long enough that an 80-column terminal must break it, with tokens such as a kernel string and a
// build name that must survive the breaks whole.
constexpr const char* kMeasured =
    "tick clock; display terminal (xterm-256color); drive ext2/3/4 on /dev/vda; RelWithDebInfo "
    "build, GNU 12.2.0; AMD EPYC, 2 cores; Linux 6.18.44-fc-v1607";

TEST(RunSummaryMeasured, AScriptGetsTheHeadingThenOneMeasuredLineThenTheScores) {
  // With two runs, 98765 and 98700, the median 98,732.5 is shown as 98,732, and its farthest run,
  // 32.5 away, rounds to 0.0 %.
  const ProgramRecord record = completed(RunMode::CpuOnly, {{98765, 0, 0, 0}, {98700, 0, 0, 0}});
  EXPECT_EQ(completedRunSummary(reportOfRun(record, kMeasured), {}),
            (std::vector<std::string>{"KELDORAN 1.23 Results (clock: precise)",
                                      std::string("Measured: ") + kMeasured,
                                      "CPU Score: 98,732 ± 0.0 % (50 % interval; median of 2 runs; "
                                      "last run 98,700)"}));
  // A default record yields no lines at all, as after a run that tested nothing.
  EXPECT_EQ(summaryOf(ProgramRecord{}, {}), std::vector<std::string>{});
}

// Five precise runs of the processor test: the median grouped in thousands, its interval the whole
// range below six runs; how many runs were taken and every warning the report holds, one line
// each, the test's then the machine's, come before it, so the figures close the summary.
TEST(RunSummaryFigures, RunsAndWarningsBeforeTheFigures) {
  SummaryContext context;
  // runsLine is printed as given, right after the heading; once it is cleared below, no such line
  // appears.
  context.runsLine = "Runs: 5 until every interval was within ±1% (target met)";
  const auto withWarnings = [](const ProgramRecord& record) {
    Report report = reportOfRun(record);
    // Machine warnings sit on the report and test warnings on its processor entry; the summary
    // prints the test's first, each prefixed "Warning: ".
    report.warnings = {"Machine busy: load 2.20 on 2 cores at the end"};
    report.test(Workload::Processor)->warnings = {"CPU: runs spread 3.5% (CV above 3%)"};
    return report;
  };
  // Sorted, these are 1,025,000, 1,030,112 twice, 1,032,956 and 1,036,000. The median 1,030,112
  // lies 5,888 below the top (0.57 %, shown as 0.6) and 5,112 above the bottom, even enough for ±.
  const ProgramRecord record = completed(RunMode::CpuOnly, {{1032956, 0, 0, 0},
                                                            {1030112, 0, 0, 0},
                                                            {1036000, 0, 0, 0},
                                                            {1025000, 0, 0, 0},
                                                            {1030112, 0, 0, 0}});
  EXPECT_EQ(
      completedRunSummary(withWarnings(record), context),
      (std::vector<std::string>{
          "KELDORAN 1.23 Results (clock: precise)",
          "Runs: 5 until every interval was within ±1% (target met)",
          "Warning: CPU: runs spread 3.5% (CV above 3%)",
          "Warning: Machine busy: load 2.20 on 2 cores at the end",
          "CPU Score: 1,030,112 ± 0.6 % (93 % interval; median of 5 runs; last run 1,030,112)"}));
  // A single score on a terminal's last screen is not repeated, but what speaks against it is.
  context.reader = SummaryReader::Terminal;
  context.runsLine.clear();
  EXPECT_EQ(
      completedRunSummary(withWarnings(completed(RunMode::CpuOnly, {{98765, 0, 0, 0}})), context),
      (std::vector<std::string>{"KELDORAN 1.23 Results (clock: precise)",
                                "Warning: CPU: runs spread 3.5% (CV above 3%)",
                                "Warning: Machine busy: load 2.20 on 2 cores at the end"}));
}

// An interval a ± would misstate, much longer on one side than the other or wider than half the
// median, is shown by its two ends; a terminal gets that longer line broken to fit.
TEST(RunSummaryFigures, AnUnevenIntervalIsShownByItsEnds) {
  struct Case {
    const char* name;
    std::vector<float> runs;
    std::string figure;
  };
  // In the even case the ends lie 10 either side of 1,000. The second lies 10 below and 20 above,
  // and twice the other side already calls for the ends. The third lies 16,251 below and 89,249
  // above 19,351, far beyond half the median.
  const Case cases[] = {
      {"even",
       {1000, 1010, 990, 1005, 995},
       "1,000 ± 1.0 % (93 % interval; median of 5 runs; last run 995)"},
      {"one side twice the other",
       {1000, 1020, 990, 1005, 995},
       "1,000 (93 %: 990–1,020; median of 5 runs; last run 995)"},
      {"beyond half the median",
       {19351, 3100, 108600, 20000, 15000},
       "19,351 (93 %: 3,100–108,600; median of 5 runs; last run 15,000)"},
  };
  for (const Case& c : cases) {
    std::vector<Scores> runs;
    for (const float score : c.runs) runs.push_back({score, 0, 0, 0});
    EXPECT_EQ(completedRunSummary(reportOfRun(completed(RunMode::CpuOnly, runs)), {}).back(),
              "CPU Score: " + c.figure)
        << c.name;
  }
  std::vector<Scores> runs;
  // The median 1,030,112 lies 5,112 above the low run and 10,888 below the high one, more than
  // twice, so the ends are shown. That line is too long for 80 columns, breaks before "last run"
  // and fits in 100.
  for (const float score : {1032956.f, 1030112.f, 1041000.f, 1025000.f, 1030112.f})
    runs.push_back({score, 0, 0, 0});
  const Report report = reportOfRun(completed(RunMode::CpuOnly, runs));
  EXPECT_EQ(completedRunSummary(report, {SummaryReader::Terminal, 80}),
            (std::vector<std::string>{
                "KELDORAN 1.23 Results (clock: precise)",
                "CPU Score: 1,030,112 (93 %: 1,025,000–1,041,000; median of 5 runs;",
                "  last run 1,030,112)"}));
  EXPECT_EQ(completedRunSummary(report, {SummaryReader::Terminal, 100}).back(),
            "CPU Score: 1,030,112 (93 %: 1,025,000–1,041,000; median of 5 runs; last run "
            "1,030,112)");
}

TEST(RunSummaryMeasured, ATerminalGetsItBrokenAtItsPartsToFitTheWidth) {
  // Only the reader and the width are set; the other context fields keep their defaults.
  SummaryContext context{SummaryReader::Terminal, 80};
  const Report report = reportOfRun(completed(RunMode::CpuOnly, {{98765, 0, 0, 0}}), kMeasured);
  EXPECT_EQ(
      completedRunSummary(report, context),
      (std::vector<std::string>{"KELDORAN 1.23 Results (clock: precise)",
                                "Measured: tick clock; display terminal (xterm-256color);",
                                "  drive ext2/3/4 on /dev/vda; RelWithDebInfo build, GNU 12.2.0;",
                                "  AMD EPYC, 2 cores; Linux 6.18.44-fc-v1607"}));

  // The breaks are checked by rejoining the lines, so the test holds wherever each width makes
  // them fall.
  for (const int columns : {80, 60, 40, 20}) {
    SCOPED_TRACE(columns);
    context.terminalColumns = columns;
    const std::vector<std::string> lines = completedRunSummary(report, context);
    std::string rejoined;
    // The heading, too, may take two lines of a narrow terminal.
    std::size_t first = 0;
    while (first < lines.size() && !lines[first].starts_with("Measured: ")) ++first;
    ASSERT_LT(first, lines.size());
    for (std::size_t at = first; at < lines.size(); ++at) {
      const std::string& line = lines[at];
      // Only a word wider on its own than the terminal may pass its edge.
      if (line.size() > static_cast<std::size_t>(columns)) {
        // A line past the edge may hold blanks only in its leading indent; find_first_not_of skips
        // that indent before the search for a blank.
        EXPECT_EQ(line.find(' ', line.find_first_not_of(' ')), std::string::npos)
            << "a blank past the edge: " << line;
      }
      // Continuation lines start with a two-space indent. Dropping it and joining with one blank
      // must give back the exact Measured text, so a break may only take the place of a single
      // blank.
      rejoined += at == first ? line : " " + line.substr(2);
    }
    EXPECT_EQ(rejoined, std::string("Measured: ") + kMeasured);
  }
}

// In a narrow terminal the warnings, the advice and the scores break between words, never inside
// one: the words are the script's, in its order, and no line passes the edge.
TEST(RunSummaryFigures, ANarrowTerminalGetsEveryLineBrokenBetweenWords) {
  Report report = reportOfRun(
      completed(RunMode::Full, {{150000, 200, 90000, 0}, {152934, 210, 91000, 0}}), kMeasured);
  report.warnings = {"Machine busy: load 2.20 on 2 cores at the end"};
  // Splits on runs of blanks, so the indent of continuation lines adds no word.
  const auto wordsOf = [](const std::vector<std::string>& lines) {
    std::vector<std::string> words;
    for (const std::string& line : lines) {
      std::size_t at = 0;
      while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end;
      }
    }
    return words;
  };
  const std::vector<std::string> script = completedRunSummary(report, {});
  const std::vector<std::string> narrow =
      completedRunSummary(report, {SummaryReader::Terminal, 40});
  // The same words in the same order means breaks fall only between words and nothing is added or
  // dropped.
  EXPECT_EQ(wordsOf(narrow), wordsOf(script));
  for (const std::string& line : narrow) {
    std::size_t columns = 0;
    // Counts characters, not bytes: UTF-8 continuation bytes (10xxxxxx) add no column, so ± and –
    // count once each.
    for (const char byte : line) columns += (byte & 0xC0) != 0x80 ? 1 : 0;
    EXPECT_LE(columns, 40u) << line;
  }
  // Shows that 40 columns really forced breaks.
  EXPECT_GT(narrow.size(), script.size());
}

TEST(RunSummaryText, EveryLineEndsInANewlineAndShowsNoControlByteRaw) {
  // Each line gets its own newline, the last included, and no lines give empty text. Control bytes
  // come out as lowercase \xNN text rather than raw.
  EXPECT_EQ(summaryText({"a", "b"}), "a\nb\n");
  EXPECT_EQ(summaryText({}), "");
  // TERM in the Measured line comes from outside.
  EXPECT_EQ(summaryText({"Measured: display terminal (xterm\x1b]0;x\x07)"}),
            "Measured: display terminal (xterm\\x1b]0;x\\x07)\n");
}

}  // namespace
}  // namespace keldoran
