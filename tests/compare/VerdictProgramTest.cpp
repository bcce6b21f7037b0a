/*
 * Checks the compare program's verdicts in each output form, the like-with-like differences it
 * names, and how its command line behaves on real files. Reports are built in memory by
 * reportOfRuns, which sets each score's statistics from given run values; quietOf strips their
 * warnings and warnedOf leaves one video warning. The in-process tests hand these reports to
 * compareAgainstFirst and the verdict formatters. The VerdictProgram fixture writes base.json and
 * cand.json into a fresh scratch directory before each test, runs the built binary there through a
 * shell with KELDORAN_HISTORY set, and checks its exit status, standard output and standard error.
 * The statuses expected are 0 for a finished run, 1 for a refused strict comparison or import, 2
 * for a refused command line, 4 for a failed gate, 5 for strict refusing warned reports and 6 for
 * a gate that could not judge.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ReportSamples.h"
#include "ScratchDirectory.h"
#include "ScreenText.h"
#include "ShellRun.h"
#include "compare/Comparison.h"
#include "compare/LikeWithLike.h"
#include "compare/SessionDrift.h"
#include "compare/SvgChart.h"
#include "compare/VerdictFormats.h"

namespace keldoran {
namespace {

namespace fs = std::filesystem;

// A full run whose every score took these values, one per run, as a report that kept one clock
// (format 4) gives them: its scores are what is judged.
Report reportOfRuns(const std::vector<double>& cpu, const std::vector<double>& others) {
  // The processor score is the middle element of cpu by position, not its sorted median: 990 for
  // kSteady and 895 for kTenPercentSlower. Both vectors must be non-empty, and only others[0] is
  // passed on for the remaining three values.
  Report report = test::fullRunReport(cpu[cpu.size() / 2], others[0], others[0], others[0]);
  // The report is marked as format 4, the one-clock form named above. The machine-warning test
  // shows that format 2 is treated differently, so this number affects what gets compared.
  report.formatVersion = 4;
  // The per-repetition wall and processor seconds of every workload's samples are emptied. The
  // statistics set below are then the only run values the report carries.
  for (const Workload workload : kWorkloads)
    for (ReportedSamples& run : report.test(workload)->samples)
      run.repetitionWallSeconds = run.repetitionProcessorSeconds = {};
  // The run count follows cpu alone, even where others holds a different number of values, as in
  // the four-report table test that gives three.
  report.runs = static_cast<int>(cpu.size());
  // Video, disk and the overall score all take their statistics from others. Two reports that
  // share others therefore agree on those three scores and differ only in cpu, which is why a
  // slower cpu sits beside "same" elsewhere.
  report.test(Workload::Processor)->statistics = statisticsOf(cpu);
  for (const Workload kind : {Workload::Video, Workload::Disk})
    report.test(kind)->statistics = statisticsOf(others);
  report.overallStatistics = statisticsOf(others);
  return report;
}

// The same report without a warning of any kind.
Report quietOf(Report report) {
  // Each workload's test is checked for presence before its warnings are cleared. Report-wide and
  // overall warnings are cleared too, so any warnings the built report came with are gone.
  for (const Workload workload : kWorkloads)
    if (report.test(workload)) report.test(workload)->warnings.clear();
  report.overallWarnings.clear();
  report.warnings.clear();
  return report;
}

// This text is expected verbatim in table, CSV, Markdown, JSON, SVG and standard-error output, so
// it must stay exactly what warnedOf stores.
const std::string kOtherPrograms = "Video: other programs used 48% of 2 cores during the test";

// Quiet but for one warning of the video test.
Report warnedOf(Report report) {
  // Quieting first makes this video warning the only one. The tests rely on that when they count
  // its appearances or expect it alone in a warning list.
  report = quietOf(std::move(report));
  report.test(Workload::Video)->warnings = {kOtherPrograms};
  return report;
}

// Five runs with median 1000, lowest 990 and highest 1010; the slower set has median 900, lowest
// 890 and highest 910. Their ratios give the figures checked throughout: 900/1000 = 0.900, and the
// interval from 890/1010 = 0.881 to 910/990 = 0.919.
const std::vector<double> kSteady{1000, 1010, 990, 1005, 995};
const std::vector<double> kTenPercentSlower{900, 905, 895, 910, 890};

using test::linesOf;

// Four reports with long names must still leave every table line within 80 columns, apart from the
// line that names each report in full.
TEST(VerdictTable, FitsEightyColumnsForFourReportsWithLongNames) {
  std::vector<NamedReport> reports;
  // The first two names share a long prefix, so only their tails tell them apart once they are
  // shortened.
  for (const char* name :
       {"/home/ci/artifacts/build-20261213-0001/base.json",
        "/home/ci/artifacts/build-20261213-0002/cand.json", "third.json", "fourth.json"})
    reports.push_back({name, reportOfRuns(kSteady, {1234567, 1234568, 1234566})});
  // Only the second report's display changes, so exactly one difference is found: the display line
  // checked below.
  reports[1].report.host.display = "headless";
  reports[1].report.host.displayDetail = "";
  // Differences are measured over the first three reports only, taken through a span, while the
  // table still shows all four.
  const std::string table = verdictTable(compareAgainstFirst(reports, {}),
                                         measuredDifferences(std::span(reports).first(3)));
  for (const std::string& line : linesOf(table)) {
    if (line.starts_with("Not like with like")) continue;  // names every report in full
    EXPECT_LE(line.size(), 80u) << line << "\n" << table;
  }
  // A name too long for its column keeps its end after three dots, so the part that tells it apart
  // stays visible.
  EXPECT_NE(table.find("...1213-0002/cand.json"), std::string::npos) << table;
  EXPECT_NE(table.find("Not like with like: display differs (the processor and video scores "
                       "depend on it): "),
            std::string::npos)
      << table;
}

// A median of an even number of runs falls between two scores: it is shown whole, as scores are.
TEST(VerdictTable, ShowsMediansWholeInTheTableAndMarkdown) {
  // a.json's cpu runs sort to 999, 1000, 1001.2, 1002, so their median is (1000 + 1001.2) / 2 =
  // 1000.6. Both forms must show 1001 and never the fraction.
  const std::vector<NamedReport> reports{
      {"a.json", reportOfRuns({1000, 1001.2, 1002, 999}, kSteady)},
      {"b.json", reportOfRuns(kSteady, kSteady)}};
  const Comparison comparison = compareAgainstFirst(reports, {});
  for (const std::string& text : {verdictTable(comparison, {}), verdictMarkdown(comparison, {})}) {
    EXPECT_NE(text.find(" 1001 "), std::string::npos) << text;
    EXPECT_EQ(text.find("1000.6"), std::string::npos) << text;
  }
}

// A warned report's warnings travel into every form, made safe to show; a quiet one shows none.
TEST(VerdictFormats, ShowAWarnedReportsWarningsInEveryForm) {
  Report warned = warnedOf(reportOfRuns(kSteady, kSteady));
  // The governor name holds a raw escape byte. Every form must show it as the four printable
  // characters spelled out in shownLong.
  const std::string longLine =
      "Frequency governor \"power\x1bsave\", not \"performance\", at the start and at the end of "
      "the run, on every core";
  // This report-wide warning is long enough to need wrapping at 80 columns. It is set after
  // warnedOf, so it joins the video warning instead of being cleared.
  warned.warnings = {longLine};
  const std::vector<NamedReport> reports{
      {"base.json", quietOf(reportOfRuns(kSteady, kSteady))},
      {"/home/ci/artifacts/build-20261213-0002/warned.json", warned}};
  const Comparison comparison = compareAgainstFirst(reports, {});
  const std::string shownLong =
      "Frequency governor \"power\\x1bsave\", not \"performance\", at the start and at the end "
      "of the run, on every core";

  const std::string table = verdictTable(comparison, {});
  // The table's block for the warned report has its name shortened and each warning indented two
  // spaces. The long warning is wrapped, with its continuation indented four.
  EXPECT_NE(table.find("\n\nWarnings of ...13-0002/warned.json:\n  " + kOtherPrograms +
                       "\n  Frequency governor \"power\\x1bsave\", not \"performance\", at the "
                       "start and at the\n    end of the run, on every core\n"),
            std::string::npos)
      << table;
  // A quiet report gets no Warnings block at all, not even an empty one.
  EXPECT_EQ(table.find("Warnings of base.json"), std::string::npos) << table;
  for (const std::string& line : linesOf(table)) EXPECT_LE(line.size(), 80u) << line;

  // The CSV ends with a warnings row holding one field per report: empty for the baseline, then
  // the warned report's warnings joined by "; ".
  const std::vector<std::string> csv = linesOf(verdictCsv(comparison));
  ASSERT_FALSE(csv.empty());
  std::string quoted;
  // Builds the expected field by doubling every double quote, which is how CSV escapes them,
  // before the whole field is wrapped in quotes below.
  for (const char c : kOtherPrograms + "; " + shownLong)
    quoted += c == '"' ? "\"\"" : std::string(1, c);
  EXPECT_EQ(csv.back(), "warnings,,\"" + quoted + "\"")
      << "one field per report, quoted as CSV quotes";

  // Markdown names the warned report in full, unlike the shortened table, and lists its warning
  // after the name.
  EXPECT_NE(verdictMarkdown(comparison, {})
                .find("\nWarnings:\n\n- /home/ci/artifacts/build-20261213-0002/warned.json: " +
                      kOtherPrograms + "\n"),
            std::string::npos);

  // JSON holds the warnings as an array per report: an empty array for the quiet baseline, and for
  // the warned report the video warning before the report-wide one.
  const auto json = nlohmann::json::parse(verdictJson(comparison, {}));
  EXPECT_TRUE(json["reports"][0]["warnings"].empty());
  EXPECT_EQ(json["reports"][1]["warnings"], (std::vector<std::string>{kOtherPrograms, shownLong}));

  // The picture adds a text line that names the warned report and carries only the video warning,
  // the first of its two.
  const std::string svg = verdictSvg(comparison);
  EXPECT_NE(svg.find(">/home/ci/artifacts/build-20261213-0002/warned.json warned: " +
                     kOtherPrograms + "</text>"),
            std::string::npos)
      << svg;
  // With only the quiet baseline compared, no such line appears.
  EXPECT_EQ(verdictSvg(compareAgainstFirst(std::span(reports).first(1), {})).find("warned:"),
            std::string::npos);
}

TEST(LikeWithLike, NamesEachDifferenceAndEachReportsValue) {
  // Two reports built alike give no difference. Three fields of the second are then changed.
  std::vector<NamedReport> reports{{"a.json", test::fullRunReport(1, 1, 1, 1)},
                                   {"b.json", test::fullRunReport(1, 1, 1, 1)}};
  EXPECT_TRUE(measuredDifferences(reports).empty());
  reports[1].report.clock = "ticks";
  reports[1].report.host.driveFileSystem = "ext4";
  // An empty program version is shown as "(not recorded)" rather than left blank.
  reports[1].report.programVersion = "";
  // The differences come back one line each, in the order clock, drive file system, program
  // version. Each line names both reports' values, and the drive line also says which score
  // depends on it.
  EXPECT_EQ(
      measuredDifferences(reports),
      (std::vector<std::string>{"clock differs: a.json precise, b.json ticks",
                                "drive file system differs (the disk score depends on it): "
                                "a.json tmpfs, b.json ext4",
                                "program version differs: a.json 4.00, b.json (not recorded)"}));
}

// The video test costs otherwise through cells, sixel and kitty: each path is unlike the others.
TEST(LikeWithLike, NamesTheTerminalsDisplayPath) {
  std::vector<NamedReport> reports{{"cells.json", test::fullRunReport(1, 1, 1, 1)},
                                   {"sixel.json", test::fullRunReport(1, 1, 1, 1)},
                                   {"kitty.json", test::fullRunReport(1, 1, 1, 1)}};
  // The first report keeps the display path it was built with and the other two switch to sixel
  // and kitty. All three then differ within a single display line.
  reports[1].report.host.displayPath = "sixel";
  reports[2].report.host.displayPath = "kitty";
  // A changed display path is appended to the display description after a comma, so the first
  // report shows the terminal alone.
  EXPECT_EQ(measuredDifferences(reports),
            (std::vector<std::string>{
                "display differs (the processor and video scores depend on it): cells.json "
                "terminal (xterm-256color), sixel.json terminal "
                "(xterm-256color), sixel, kitty.json terminal (xterm-256color), kitty"}));
  // A single report has nothing to differ from, so the list is empty.
  EXPECT_TRUE(measuredDifferences(std::span(reports).last(1)).empty());
}

// The machine's warnings are set side by side by their cause; a report too old to hold them is
// not counted as differing.
TEST(LikeWithLike, NamesMachineWarningsThatDifferByCause) {
  std::vector<NamedReport> reports{{"a.json", test::fullRunReport(1, 1, 1, 1)},
                                   {"b.json", test::fullRunReport(1, 1, 1, 1)}};
  // The second report's machine warning is replaced, and the next check still finds no difference.
  // The expected line further down shows each warning cut to its cause, the text before its colon,
  // which is what is compared.
  reports[1].report.warnings = {"Machine busy: load 3.10 on 2 cores at the start"};
  EXPECT_TRUE(measuredDifferences(reports).empty());
  // With the first report's warnings cleared and a second cause added to the other, the line says
  // "none" for one side and joins the other's causes with "; ".
  reports[0].report.warnings.clear();
  reports[1].report.warnings.push_back("On battery power");
  EXPECT_EQ(measuredDifferences(reports),
            (std::vector<std::string>{
                "machine warnings differs: a.json none, b.json Machine busy; On battery power"}));
  // Marking the first report as format 2 removes the difference, because that report is no longer
  // counted as lacking machine warnings.
  reports[0].report.formatVersion = 2;
  EXPECT_TRUE(measuredDifferences(reports).empty());
}

// The program itself on real files, one format at a time.
class VerdictProgram : public ::testing::Test {
 protected:
  // Runs before every fixture test, so each test starts with the five-run base.json and cand.json
  // in its own scratch directory. These two files are not quieted.
  void SetUp() override {
    scratch_.writeFile("base.json", test::textOf(reportOfRuns(kSteady, kSteady)));
    scratch_.writeFile("cand.json", test::textOf(reportOfRuns(kTenPercentSlower, kSteady)));
  }

  // The history path is put in single quotes and the binary path is pasted in from the build's
  // macro. The arguments go in bare, so the shell splits them into words. timeout 10 stops a hung
  // run, and relative file names resolve inside the scratch directory.
  test::ShellOutcome run(const std::string& arguments, const std::string& history = "h.db") {
    return test::runShell(
        scratch_.path(),
        "KELDORAN_HISTORY='" + history + "' timeout 10 '" KELDORAN_COMPARE_BINARY "' " + arguments);
  }

  // base7.json and a 10 % slower cand7.json, quiet, of seven runs each: enough for 95 %.
  void writeSevenRunReports() {
    // Adding one value just above and one just below each median keeps the medians at 1000 and 900
    // and the extremes at 990/1010 and 890/910. The interval stays 0.881-0.919 while the run count
    // reaches seven a side.
    std::vector<double> steady = kSteady, slower = kTenPercentSlower;
    steady.insert(steady.end(), {1002, 998});
    slower.insert(slower.end(), {902, 898});
    scratch_.writeFile("base7.json", test::textOf(quietOf(reportOfRuns(steady, steady))));
    scratch_.writeFile("cand7.json", test::textOf(quietOf(reportOfRuns(slower, steady))));
  }

  // Each test gets its own scratch directory, so files written in one test never reach another.
  test::ScratchDirectory scratch_;
};

TEST_F(VerdictProgram, TableGivesEachScoreItsVerdict) {
  // Nearly every run here passes --drift 0. The one gate case that leaves it out is refused
  // because this machine's drift between sessions is unknown.
  const auto outcome = run("--drift 0 base.json cand.json");
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
  EXPECT_NE(outcome.output.find("CPU      base.json"), std::string::npos) << outcome.output;
  // Five runs a side: the whole ranges, 890 / 1010 to 910 / 990, held with 0.9375 squared, 87.9 %.
  EXPECT_NE(outcome.output.find("cand.json     900  0.9%  0.900  0.881-0.919   slower"),
            std::string::npos)
      << outcome.output;
  // The other scores have the same values on both sides: ratio 1.000, with interval 990/1010 =
  // 0.980 to 1010/990 = 1.020.
  EXPECT_NE(outcome.output.find("1.000  0.980-1.020   same"), std::string::npos) << outcome.output;
  // This note appears because these reports have five runs a side, below seven.
  EXPECT_NE(outcome.output.find("\nBelow 7 runs a side an interval is the runs' whole range: it "
                                "holds the ratio\nwith a chance of at least 87%, not 95%.\n"),
            std::string::npos)
      << outcome.output;
}

// A file named twice is compared with itself, said once, and its warnings listed once; a single
// run a side gives no verdict, and the note says so rather than a threshold's judgement.
TEST_F(VerdictProgram, AFileComparedWithItselfIsSaidAndOneRunASideIsNoVerdict) {
  // Two spellings of one path are recognised as the same file. The program says so on standard
  // error and the run still succeeds.
  scratch_.writeFile("warned.json", test::textOf(warnedOf(reportOfRuns(kSteady, kSteady))));
  const auto itself = run("--drift 0 warned.json ./warned.json");
  EXPECT_EQ(itself.exitStatus, 0) << itself.errors;
  EXPECT_EQ(itself.errors,
            "keldoran-compare: ./warned.json is the same file as warned.json: it is compared with "
            "itself\n");
  // Two distinct files draw no such line.
  EXPECT_EQ(run("--drift 0 base.json cand.json").errors, "");
  const auto twice = run("--drift 0 warned.json warned.json").output;
  const auto first = twice.find(kOtherPrograms);
  ASSERT_NE(first, std::string::npos) << twice;
  // A second search starting past the first match proves the warning is listed only once, although
  // the file was named twice.
  EXPECT_EQ(twice.find(kOtherPrograms, first + 1), std::string::npos) << twice;

  // One run a side with the candidate at half the baseline: even a gap this large gets no verdict.
  scratch_.writeFile("one.json", test::textOf(quietOf(reportOfRuns({1000}, {1000}))));
  scratch_.writeFile("slowOne.json", test::textOf(quietOf(reportOfRuns({500}, {1000}))));
  const auto single = run("--drift 0 one.json slowOne.json").output;
  EXPECT_NE(single.find("With one run a side no interval can be given: no verdict is given.\n"),
            std::string::npos)
      << single;
  // The note must not fall back to judging by the threshold alone, and no slower verdict may
  // appear.
  EXPECT_EQ(single.find("threshold alone"), std::string::npos) << single;
  EXPECT_EQ(single.find("slower"), std::string::npos) << single;
}

TEST_F(VerdictProgram, BaselineFileIsJudgedAgainstAndThresholdWidensSame) {
  // The slower report is the baseline here, so base.json's ratio is 1000/900 = 1.111. A threshold
  // of 15% counts that as the same, while the default threshold of 2% shown in the JSON test calls
  // it faster.
  const auto outcome = run("--drift 0 --baseline cand.json --threshold 15 base.json");
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
  EXPECT_EQ(outcome.output.find("faster"), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("1.111"), std::string::npos) << outcome.output;
  const auto faster = run("--drift 0 --baseline cand.json base.json");
  EXPECT_NE(faster.output.find("faster"), std::string::npos) << faster.output;
}

TEST_F(VerdictProgram, CsvAddsIntervalAndVerdictRows) {
  const auto outcome = run("--drift 0 --csv base.json cand.json");
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
  // The CSV starts with a header naming each report in order, baseline first.
  EXPECT_EQ(outcome.output.rfind("field,base.json,cand.json\n", 0), 0u) << outcome.output;
  // The baseline's column is empty on the verdict and interval rows, because it has no ratio to
  // judge.
  EXPECT_NE(outcome.output.find("\ncpuVerdict,,slower\n"), std::string::npos) << outcome.output;
  // 0.904 is 895/990, the ratio of the two reports' cpu[cpu.size() / 2] values that reportOfRuns
  // passes on. It is not the medians' 0.900 shown in the table.
  EXPECT_NE(outcome.output.find("\ncpuRatio,1.000,0.904\n"), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("\ncpuIntervalLow,,0.881\ncpuIntervalHigh,,0.919\n"),
            std::string::npos)
      << outcome.output;
  // The overall score comes from the shared others values, so its verdict is "same".
  EXPECT_NE(outcome.output.find("\noverallVerdict,,same\n"), std::string::npos) << outcome.output;
}

TEST_F(VerdictProgram, MarkdownIsATableWithTheDifferencesListed) {
  // A third report made in a window, with a pipe character in its display detail, adds a display
  // difference to the Markdown.
  Report other = reportOfRuns(kSteady, kSteady);
  other.host.display = "window";
  other.host.displayDetail = "x11|wayland";
  scratch_.writeFile("window.json", test::textOf(other));
  const auto outcome = run("--drift 0 --markdown base.json cand.json window.json");
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
  const std::vector<std::string> lines = linesOf(outcome.output);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "| score | report | median | CV | ratio | 95% interval | verdict |");
  // The candidate's verdict is in bold, and a continuation row leaves the score column empty.
  EXPECT_NE(outcome.output.find("|  | cand.json | 900 | 0.9% | 0.900 | 0.881-0.919 | **slower** |"),
            std::string::npos)
      << outcome.output;
  EXPECT_NE(
      outcome.output.find("- display differs (the processor and video scores depend on it): "),
      std::string::npos)
      << outcome.output;
  // The pipe inside the display detail is escaped with a backslash, so it does not split the
  // Markdown table cell.
  EXPECT_NE(outcome.output.find("window (x11\\|wayland)"), std::string::npos) << outcome.output;
}

// The settings it reads and hands on to --run are checked as the program checks them: a
// mistyped one is one line, and the comparison goes on.
TEST_F(VerdictProgram, AMistypedSettingIsOneLineAndTheComparisonGoesOn) {
  // Unlike run, this puts an arbitrary environment assignment before the binary and applies no
  // timeout.
  const auto compareWith = [this](const std::string& setting) {
    return test::runShell(scratch_.path(), setting +
                                               " KELDORAN_HISTORY=h.db '" KELDORAN_COMPARE_BINARY
                                               "' --drift 0 base.json cand.json");
  };
  // KELDORAN_RUN is close to KELDORAN_RUNS. The program warns once on standard error, suggests the
  // close name, and still compares, with exit status 0.
  const auto outcome = compareWith("KELDORAN_RUN=5");
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
  EXPECT_EQ(outcome.errors,
            "keldoran-compare: unknown setting KELDORAN_RUN; did you mean KELDORAN_RUNS?\n");
  EXPECT_NE(outcome.output.find("cand.json     900"), std::string::npos) << outcome.output;
  // The correctly spelled setting draws no warning.
  EXPECT_EQ(compareWith("KELDORAN_RUNS=5").errors, "");
}

TEST_F(VerdictProgram, JsonHoldsRatiosIntervalsAndVerdicts) {
  const auto outcome = run("--drift 0 --json base.json cand.json");
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
  const auto document = nlohmann::json::parse(outcome.output);
  EXPECT_EQ(document["baseline"], "base.json");
  // The default threshold, used when none is given.
  EXPECT_EQ(document["thresholdPercent"], 2.0);
  const auto& cpu = document["reports"][1]["scores"]["cpu"];
  EXPECT_DOUBLE_EQ(cpu["ratio"].get<double>(), 0.9);
  EXPECT_EQ(cpu["verdict"], "slower");
  // The ratio interval runs from the lowest candidate value over the highest baseline value to the
  // highest candidate value over the lowest baseline value.
  EXPECT_DOUBLE_EQ(cpu["ratioInterval95"][0].get<double>(), 890.0 / 1010.0);
  EXPECT_DOUBLE_EQ(cpu["ratioInterval95"][1].get<double>(), 910.0 / 990.0);
  // With five runs, the range from lowest to highest holds the median with chance 1 - 2 x 0.5^5 =
  // 0.9375. Two such intervals together give 0.9375 x 0.9375, about 0.879, the 87% the notes speak
  // of.
  EXPECT_DOUBLE_EQ(cpu["ratioIntervalCoverage"].get<double>(), 0.9375 * 0.9375);
  EXPECT_EQ(cpu["medianInterval95"], (std::vector<double>{890, 910}));
  EXPECT_DOUBLE_EQ(cpu["medianIntervalCoverage"].get<double>(), 0.9375);
  EXPECT_EQ(cpu["values"].size(), 5u);
  // The baseline's cpu entry has no verdict key at all, not a null one.
  EXPECT_FALSE(document["reports"][0]["scores"]["cpu"].contains("verdict"));
  // Reports of the same setup give an empty differences array.
  EXPECT_TRUE(document["differences"].empty());
}

// The gate fails only when the whole 95 % interval lies beyond its limit: seven runs a side reach
// 95 % (the ratio's interval 890/1010 to 910/990, 0.881-0.919); five do not.
TEST_F(VerdictProgram, GateFailsOnlyWhenSlowerBeyondTheLimitWith95PercentConfidence) {
  // Seven-run base7.json and cand7.json are written. The same run values are rebuilt here for
  // warned7.json, a slower candidate that carries the video warning.
  writeSevenRunReports();
  std::vector<double> steady = kSteady, slower = kTenPercentSlower;
  steady.insert(steady.end(), {1002, 998});
  slower.insert(slower.end(), {902, 898});
  scratch_.writeFile("warned7.json", test::textOf(warnedOf(reportOfRuns(slower, steady))));
  // The whole interval, up to 0.919, lies below 0.95, the 5% limit, so cpu surely slowed beyond
  // it: status 4 and one line on standard error.
  const auto failing = run("--drift 0 --fail-if-slower 5 base7.json cand7.json");
  EXPECT_EQ(failing.exitStatus, 4);
  EXPECT_EQ(failing.errors,
            "keldoran-compare: cand7.json: cpu slower by more than 5% with 95% confidence (ratio "
            "0.900, 95% interval 0.881-0.919)\n");
  // Gating only the unchanged scores passes, and on quiet reports a pass prints nothing.
  const auto passing =
      run("--drift 0 --fail-if-slower 5 --scores video,disk,overall base7.json cand7.json");
  EXPECT_EQ(passing.exitStatus, 0);
  EXPECT_EQ(passing.errors, "") << "a gate passed on quiet reports says nothing";
  // On a warned report the gate's line names its warnings, whether it fails or passes.
  const auto warnedFailing = run("--drift 0 --fail-if-slower 5 base7.json warned7.json");
  EXPECT_EQ(warnedFailing.exitStatus, 4);
  EXPECT_EQ(warnedFailing.errors,
            "keldoran-compare: warned7.json: cpu slower by more than 5% "
            "with 95% confidence (ratio 0.900, 95% interval 0.881-0.919) "
            "(report warned7.json warned: " +
                kOtherPrograms + ")\n");
  // Here the warned report is the baseline, and even the pass is reported, together with the
  // warning.
  const auto warnedPassing =
      run("--drift 0 --fail-if-slower 5 --scores video warned7.json base7.json");
  EXPECT_EQ(warnedPassing.exitStatus, 0);
  EXPECT_EQ(warnedPassing.errors,
            "keldoran-compare: --fail-if-slower 5 passed (report "
            "warned7.json warned: " +
                kOtherPrograms + ")\n");
  // A limit of 7.5% is 0.925, which lies above 0.919, so a fractional percentage still fails the
  // gate.
  EXPECT_EQ(run("--drift 0 --fail-if-slower 7.5 base7.json cand7.json").exitStatus, 4)
      << "a decimal fraction";
  // At 9.5% the limit is 0.905, which falls inside 0.881-0.919. The score is neither surely slower
  // nor surely within the limit, so the status is 6.
  EXPECT_EQ(run("--drift 0 --fail-if-slower 9.5 base7.json cand7.json").exitStatus, 6)
      << "0.919 is not surely below 0.905, nor 0.881 surely above it";
  // With the files swapped the candidate is faster, and a slowdown gate passes it.
  EXPECT_EQ(run("--drift 0 --fail-if-slower 5 cand7.json base7.json").exitStatus, 0)
      << "faster passes";
  EXPECT_EQ(run("--drift 0 --fail-if-slower 9.5 base7.json cand7.json").errors,
            "keldoran-compare: cand7.json: cpu could not be judged: its 95% interval 0.881-0.919 "
            "reaches both sides of 0.905, too wide to tell a slowdown of more than 9.5%\n");
}

// A gate never passes a score it could not judge: one line each says which and why, status 6.
TEST_F(VerdictProgram, GateSaysWhatItCouldNotJudgeAndNeverPassesIt) {
  // Five-run, seven-run and one-run pairs are all written so that each case below can use its own
  // pair.
  writeSevenRunReports();
  scratch_.writeFile("base5.json", test::textOf(quietOf(reportOfRuns(kSteady, kSteady))));
  scratch_.writeFile("cand5.json", test::textOf(quietOf(reportOfRuns(kTenPercentSlower, kSteady))));
  scratch_.writeFile("one.json", test::textOf(quietOf(reportOfRuns({1000}, {1000}))));
  scratch_.writeFile("slowOne.json", test::textOf(quietOf(reportOfRuns({500}, {1000}))));
  struct Unjudged {
    std::string arguments;
    std::string errors;
  };
  // The third case leaves out --drift 0 and is refused for an unknown drift. Its message quotes
  // how many earlier pairs of this setup the fresh history holds.
  const std::vector<Unjudged> cases{
      {"--drift 0 --fail-if-slower 5 --scores cpu base5.json cand5.json",
       "keldoran-compare: cand5.json: cpu could not be judged: too few runs (5 and 5; 7 a side give a 95% interval)\n"},
      {"--drift 0 --fail-if-slower 5 --scores cpu one.json slowOne.json",
       "keldoran-compare: slowOne.json: cpu could not be judged: too few runs (1 and 1; 7 a side "
       "give a 95% interval)\n"},
      {"--fail-if-slower 5 --scores cpu base7.json cand7.json",
       "keldoran-compare: cand7.json: cpu could not be judged: this machine's drift between "
       "sessions is unknown (0 of 19 earlier pairs of this setup in the history); compare builds "
       "with --run\n"},
  };
  // Each case must end with status 6 and exactly one line on standard error.
  for (const Unjudged& c : cases) {
    const auto outcome = run(c.arguments);
    EXPECT_EQ(outcome.exitStatus, 6) << c.arguments;
    EXPECT_EQ(outcome.errors, c.errors) << c.arguments;
  }
  // When one score surely fails while others could not be judged, the failure's status 4 is the
  // one returned.
  EXPECT_EQ(run("--drift 0 --fail-if-slower 5 base7.json cand7.json").exitStatus, 4)
      << "a score surely slower fails the gate though others could not be judged";
}

TEST_F(VerdictProgram, StrictRefusesReportsThatMeasuredDifferentlyOrCarryWarnings) {
  // A quiet report that differs from the others only in its clock.
  Report ticks = quietOf(reportOfRuns(kSteady, kSteady));
  ticks.clock = "ticks";
  scratch_.writeFile("ticks.json", test::textOf(ticks));
  scratch_.writeFile("quiet.json", test::textOf(quietOf(reportOfRuns(kSteady, kSteady))));
  scratch_.writeFile("warned.json", test::textOf(warnedOf(reportOfRuns(kSteady, kSteady))));
  // The same file twice is like with like and carries no warnings, so --strict lets it through.
  EXPECT_EQ(run("--strict quiet.json quiet.json").exitStatus, 0);
  const auto outcome = run("--strict quiet.json ticks.json");
  // A measured difference is refused with status 1 and nothing on standard output, and the
  // difference is named on standard error.
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_EQ(outcome.output, "");
  EXPECT_EQ(outcome.errors,
            "keldoran-compare: not like with like: clock differs: quiet.json precise, ticks.json "
            "ticks\n");
  // Without --strict the same pair is compared, and the difference is shown as a note in the
  // output.
  const auto lenient = run("quiet.json ticks.json");
  EXPECT_EQ(lenient.exitStatus, 0);
  EXPECT_NE(lenient.output.find("Not like with like: clock differs:"), std::string::npos);

  // A warned report, baseline or not, earns no verdict: each warning named, status 5.
  for (const char* files : {"quiet.json warned.json", "warned.json quiet.json"}) {
    const auto warned = run(std::string("--strict ") + files);
    EXPECT_EQ(warned.exitStatus, 5) << files;
    EXPECT_EQ(warned.output, "") << files;
    EXPECT_EQ(warned.errors, "keldoran-compare: warned.json warned: " + kOtherPrograms +
                                 "\nkeldoran-compare: --strict: no verdict from warned reports\n")
        << files;
  }
  // With both problems at once, the measured difference decides the status, but the warning is
  // still named.
  const auto both = run("--strict warned.json ticks.json");
  EXPECT_EQ(both.exitStatus, 1) << "reports that measured differently are refused first";
  EXPECT_NE(both.errors.find("warned.json warned: " + kOtherPrograms), std::string::npos);
  const auto shown = run("quiet.json warned.json");
  EXPECT_EQ(shown.exitStatus, 0) << "without --strict the warnings are shown";
  EXPECT_NE(shown.output.find("\nWarnings of warned.json:\n  " + kOtherPrograms + "\n"),
            std::string::npos)
      << shown.output;
}

// A refused command line: one line naming the word and why, status 2, and nothing read, made or
// overwritten.
struct BadCommandLine {
  const char* name;
  std::string arguments;
  // The standard-error text expected after the program's prefix.
  std::string says;
  // Lets a case point the history at the directory the test makes, or at a name ending in a slash.
  std::string history = "h.db";  // KELDORAN_HISTORY
};

// Inheriting the fixture gives each case the base.json and cand.json that several of its command
// lines name.
class RefusedCommandLine : public VerdictProgram,
                           public ::testing::WithParamInterface<BadCommandLine> {};

// Every file and folder of the work directory with its content, but the shell's own two files.
std::map<std::string, std::string> contentsOf(const fs::path& directory) {
  // A std::map orders entries by path, so comparing two snapshots finds any file or folder that
  // was added, removed or changed, such as a new history file.
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    const std::string name = entry.path().lexically_relative(directory).string();
    if (name == "input" || name == "errors") continue;
    // Folders are recorded with a marker, so even a new empty folder counts as a change.
    contents[name] =
        entry.is_regular_file() ? test::ScratchDirectory::contentOf(entry.path()) : "(folder)";
  }
  return contents;
}

TEST_P(RefusedCommandLine, IsOneLineWithStatusTwoAndTouchesNothing) {
  // The directory and the extra report are made before the snapshot. This gives the SVG and
  // history cases an existing directory and report to refuse.
  fs::create_directory(scratch_.path() / "adir");
  scratch_.writeFile("old.json", test::textOf(reportOfRuns(kSteady, kSteady)));
  const auto before = contentsOf(scratch_.path());
  // The case's own history value goes into KELDORAN_HISTORY.
  const auto outcome = run(GetParam().arguments, GetParam().history);
  EXPECT_EQ(outcome.exitStatus, 2);
  EXPECT_EQ(outcome.output, "");
  EXPECT_EQ(outcome.errors, "keldoran-compare: " + GetParam().says + "\n");
  // The directory must match its snapshot entry for entry, whatever the refusal.
  EXPECT_EQ(contentsOf(scratch_.path()), before);
}

// Suffixes shared by several expected lines below.
const std::string kNotAPercentage = ": not a percentage from 0 to 100, such as 2 or 2.5";
const std::string kAnotherName = "; give the picture another name";
// As the program refuses it: the one reader of KELDORAN_HISTORY.
const std::string kNotAHistory =
    ": not an accepted value (accepted: the path of a SQLite file (not a directory), a "
    "postgresql:// URL, or off)";

// Each case's name becomes its test name, so names must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Options, RefusedCommandLine,
    ::testing::Values(
        BadCommandLine{"ThresholdNotANumber", "--threshold abc base.json",
                       "--threshold abc" + kNotAPercentage},
        BadCommandLine{"ThresholdNegative", "--threshold -1 base.json",
                       "--threshold -1" + kNotAPercentage},
        BadCommandLine{"ThresholdInHexadecimal", "--threshold 0x10 base.json",
                       "--threshold 0x10" + kNotAPercentage},
        BadCommandLine{"ThresholdWithAnExponent", "--threshold 1e1 base.json",
                       "--threshold 1e1" + kNotAPercentage},
        BadCommandLine{"GateAboveAHundred", "--fail-if-slower 100.5 base.json",
                       "--fail-if-slower 100.5" + kNotAPercentage},
        BadCommandLine{"GateWithoutPercent", "base.json --fail-if-slower",
                       "--fail-if-slower: needs a percentage from 0 to 100"},
        BadCommandLine{"UnknownScore", "--fail-if-slower 5 --scores cpu,gpu base.json",
                       "--scores cpu,gpu: not a list of cpu, video, disk, overall"},
        BadCommandLine{"ScoresWithoutGate", "--scores cpu base.json cand.json",
                       "--scores: only with --fail-if-slower, whose scores it chooses"},
        BadCommandLine{"TwoFormats", "--csv --json base.json cand.json",
                       "--json: only one of --csv, --markdown and --json"},
        BadCommandLine{"AnOptionTwice", "--svg a.svg base.json --svg b.svg", "--svg: given twice"},
        BadCommandLine{"UnknownOption", "--colour base.json",
                       "--colour: unknown option; keldoran-compare --help lists them"},
        BadCommandLine{"BaselineWithoutFile", "--baseline", "--baseline: needs a file"},
        BadCommandLine{"SvgWithoutFile", "base.json --svg", "--svg: needs a file"},
        BadCommandLine{"SvgTakingAnOption", "--svg --csv base.json",
                       "--svg --csv: needs a file, not an option"},
        BadCommandLine{"SvgTakingTheBaselineBeforeItsCandidate", "--svg base.json cand.json",
                       "--svg base.json: an existing report" + kAnotherName},
        BadCommandLine{"SvgOverAReportItReads", "base.json --svg ./cand.json cand.json",
                       "--svg ./cand.json: a report this command reads" + kAnotherName},
        BadCommandLine{"SvgOverTheBaseline", "--baseline base.json --svg base.json cand.json",
                       "--svg base.json: a report this command reads" + kAnotherName},
        BadCommandLine{"SvgOverAReportItDoesNotRead", "--svg old.json base.json cand.json",
                       "--svg old.json: an existing report" + kAnotherName},
        BadCommandLine{"SvgADirectory", "--svg adir base.json cand.json",
                       "--svg adir: a directory, not a file"},
        BadCommandLine{"SvgOverTheHistory", "--history --svg h.db",
                       "--svg h.db: the history this command reads" + kAnotherName},
        BadCommandLine{"HistoryOptionWithoutHistory", "--last 5 base.json",
                       "--last: only with --history"},
        BadCommandLine{"HostWithoutHistory", "--host box base.json",
                       "--host: only with --history or --import"},
        BadCommandLine{"StrictWithHistory", "--history --strict", "--strict: not with --history"},
        BadCommandLine{"FormatWithImport", "--import --json base.json",
                       "--json: not with --import"},
        BadCommandLine{"ReportsWithHistory", "--history base.json",
                       "base.json: not with --history, whose runs are the reports"},
        BadCommandLine{"PictureWithImport", "--import --svg a.svg base.json",
                       "--svg: not with --import"},
        BadCommandLine{"HistoryAndImport", "--history --import", "--import: not with --history"},
        BadCommandLine{"HostsAndHistory", "--history --hosts", "--hosts: not with --history"},
        BadCommandLine{"ReportsWithHosts", "--hosts base.json", "base.json: not with --hosts"},
        BadCommandLine{"HostWithHosts", "--hosts --host box", "--host: not with --hosts"},
        BadCommandLine{"CopyWithoutFile", "--import-history", "--import-history: needs a file"},
        BadCommandLine{"CopyTakingAnOption", "--import-history --hosts",
                       "--import-history --hosts: needs a file, not an option"},
        BadCommandLine{"CopyAndRun", "--run 2 --import-history h.db base.json cand.json",
                       "--import-history: not with --run"},
        // The programs of --run are no place for a baseline report.
        BadCommandLine{"BaselineWithRun", "--run 2 --baseline base.json base.json cand.json",
                       "--baseline: not with --run"},
        BadCommandLine{"RoundsNeitherANumberNorAuto", "--run atuo base.json cand.json",
                       "--run atuo: not a number of rounds from 1 to 1000, or auto"},
        BadCommandLine{"MaxSecondsWithoutRun", "--max-seconds 60 base.json cand.json",
                       "--max-seconds: only with --run"},
        BadCommandLine{"MaxSecondsNone", "--run auto --max-seconds 0 base.json cand.json",
                       "--max-seconds 0: not a whole number of seconds from 1 to 86400"},
        BadCommandLine{"LastNotAWholeNumber", "--history --last 0",
                       "--last 0: not a whole number from 1 to 999999"},
        BadCommandLine{"HistoryInADirectory", "--history", "KELDORAN_HISTORY=adir" + kNotAHistory,
                       "adir"},
        // --run records its rounds there: refused before any round runs.
        BadCommandLine{"RunsHistoryInADirectory", "--run 2 base.json cand.json",
                       "KELDORAN_HISTORY=adir" + kNotAHistory, "adir"},
        BadCommandLine{"HistoryNamedAsADirectory", "--import base.json",
                       "KELDORAN_HISTORY=new/" + kNotAHistory, "new/"}),
    [](const auto& info) { return std::string(info.param.name); });

// The picture's error bars are the table's intervals, each candidate's ratio's (the baseline's bar
// has none, as its row has none). Read back through the baseline's bar, which spans 0 to 1.
TEST(VerdictSvg, ErrorBarsAreTheTablesIntervals) {
  // The picture is built in process from the same five-run pair the table tests use.
  const std::vector<NamedReport> reports{{"base.json", reportOfRuns(kSteady, kSteady)},
                                         {"cand.json", reportOfRuns(kTenPercentSlower, kSteady)}};
  const Comparison comparison = compareAgainstFirst(reports, {});
  const std::string svg = verdictSvg(comparison);
  const auto numbersOf = [&svg](const std::regex& pattern) {
    std::vector<std::pair<double, double>> found;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), pattern);
         it != std::sregex_iterator(); ++it)
      found.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    return found;
  };
  // Each score's bars, the baseline's first, then the legend's squares.
  const auto bars =
      numbersOf(std::regex(R"re(<rect x="[^"]+" y="([^"]+)" width="[^"]+" height="([^"]+)")re"));
  // Each error bar is a path that moves to one end and draws vertically to the other. The two
  // captured numbers are those y positions, low ratio end first.
  const auto errorBars = numbersOf(std::regex(R"re(<path d="M[^ ]+ ([^V]+)V([^M]+)M)re"));
  // There is one error bar per score: candidates have them and the baseline has none.
  ASSERT_EQ(errorBars.size(), kScoreKinds.size()) << svg;
  // Two bars per score, baseline then candidate, come before the legend's squares.
  ASSERT_GE(bars.size(), 2 * kScoreKinds.size()) << svg;
  for (std::size_t index = 0; index < kScoreKinds.size(); ++index) {
    // The baseline's bar stands for ratio 1, so its top is 1 and its bottom, top plus height, is
    // 0; ratioAt maps a y position linearly between them. For example, a top at 100 with height
    // 200 puts 0 at 300, and y = 120 reads (300 - 120) / 200 = 0.9.
    const auto [oneY, baselineHeight] = bars[2 * index];
    const double zeroY = oneY + baselineHeight;
    const auto ratioAt = [&](double y) { return (zeroY - y) / baselineHeight; };
    const ScoreVerdict& candidate = *comparison.reports[1].score(kScoreKinds[index]);
    SCOPED_TRACE(scoreLabel(kScoreKinds[index]));
    EXPECT_NEAR(ratioAt(errorBars[index].first), candidate.verdict->interval95->low, 1e-3);
    EXPECT_NEAR(ratioAt(errorBars[index].second), candidate.verdict->interval95->high, 1e-3);
  }
}

// Over each candidate's bar the table's verdict, or "no verdict" with why in short; the title says
// what the intervals hold when it is less than 95 %, and the table's notes follow the legend.
TEST(VerdictSvg, SaysTheTablesVerdictAndWhatItsIntervalsHold) {
  struct PictureCase {
    const char* name;
    std::vector<double> runs;
    std::optional<DriftAllowance> drift;  // reports made apart, judged within it
    std::vector<std::string> label;       // over the CPU bar
    std::string title;
    std::string note;
  };
  const std::string kPlainTitle = "Scores relative to the baseline (median, 95% interval)";
  // In the one-run case the plain title is expected and the label gives the reason in short. The
  // drift case allows only 3 pairs and expects "drift unknown".
  const std::vector<PictureCase> cases{
      {"five runs a side", kTenPercentSlower, std::nullopt, {"slower"},
       "Scores relative to the baseline (median; intervals hold at least 87%, not 95%)",
       "with a chance of at least 87%, not 95%."},
      {"one run a side", {900}, DriftAllowance{kDriftPairsFor95, 1.01},
       {"no verdict", "one run a side"}, kPlainTitle,
       "With one run a side no interval can be given: no verdict is given."},
      {"drift unknown", kTenPercentSlower, DriftAllowance{3, 1.01}, {"no verdict", "drift unknown"},
       "Scores relative to the baseline (median; intervals hold at least 87%, not 95%)",
       "Reports made apart: no verdict without this machine's drift between sessions (3"},
  };
  for (const PictureCase& pictureCase : cases) {
    SCOPED_TRACE(pictureCase.name);
    // A one-run candidate gets a one-run baseline of 1000. Otherwise both sides take kSteady for
    // their other scores.
    const std::vector<double> baseRuns =
        pictureCase.runs.size() == 1 ? std::vector<double>{1000} : kSteady;
    const std::vector<NamedReport> reports{
        {"base.json", quietOf(reportOfRuns(baseRuns, baseRuns))},
        {"cand.json", quietOf(reportOfRuns(pictureCase.runs, baseRuns))}};
    Comparison comparison = compareAgainstFirst(reports, {});
    // Only the cases with a drift allowance are judged again within it.
    if (pictureCase.drift) judgeWithinDrift(comparison, *pictureCase.drift, {});
    const std::string svg = verdictSvg(comparison);
    std::vector<std::string> labels;
    const std::regex verdict("<text class=\"verdict\"[^>]*>([^<]*)<");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), verdict);
         it != std::sregex_iterator(); ++it)
      labels.push_back((*it)[1]);
    // Every score gets as many verdict texts as the case's label has, so the total is scores times
    // label length. Only the first score's texts, the CPU's, are compared.
    ASSERT_EQ(labels.size(), kScoreKinds.size() * pictureCase.label.size()) << svg;
    EXPECT_EQ(std::vector(labels.begin(), labels.begin() + pictureCase.label.size()),
              pictureCase.label);
    // The title is found by its 14-pixel font size.
    EXPECT_NE(svg.find("font-size=\"14\">" + pictureCase.title + "</text>"), std::string::npos)
        << svg;
    EXPECT_NE(svg.find(pictureCase.note), std::string::npos) << svg;
  }
}

TEST_F(VerdictProgram, SvgRendersToAPictureWithErrorBars) {
  // The program writes the picture to a file, which is then read back and checked.
  const auto outcome = run("--svg chart.svg base.json cand.json");
  ASSERT_EQ(outcome.exitStatus, 0) << outcome.errors;
  const std::string svg = test::ScratchDirectory::contentOf(scratch_.path() / "chart.svg");
  EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  // With no href, the picture refers to nothing outside itself.
  EXPECT_EQ(svg.find("href"), std::string::npos) << "self-contained";
  EXPECT_NE(svg.find("cand.json"), std::string::npos);
  EXPECT_NE(svg.find("<path d=\"M"), std::string::npos) << "error bars";
  // Writing over a picture named the same as the one just made is allowed, unlike writing over an
  // existing report.
  EXPECT_EQ(run("--svg chart.svg base.json cand.json").exitStatus, 0) << "its own picture again";
  // The rendering is kept in the build's picture directory so it can be looked at. A file over
  // 1000 bytes shows that something was drawn.
  const fs::path png = fs::path(KELDORAN_COMPARE_PICTURE_DIRECTORY) / "compare-chart.png";
  const auto render = test::runShell(
      scratch_.path(), "rsvg-convert -o '" + png.string() + "' chart.svg && echo rendered");
  ASSERT_EQ(render.exitStatus, 0) << render.errors;
  EXPECT_GT(fs::file_size(png), 1000u);
}

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // Each search starts one character past the last match, so overlapping occurrences are counted
  // too.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// The labels of the value axis in the order they are drawn, one list per panel.
std::vector<std::vector<double>> axisLabelsOf(const std::string& svg) {
  std::vector<std::vector<double>> panels;
  const std::string mark = "text-anchor=\"end\" dominant-baseline=\"middle\">";
  for (std::size_t at = svg.find(mark); at != std::string::npos; at = svg.find(mark, at + 1)) {
    // strtod reads the number that starts right after the marker and stops at the closing tag.
    const double value = std::strtod(svg.c_str() + at + mark.size(), nullptr);
    // Labels rise within a panel, so a value lower than the previous one starts the next panel:
    // 900, 950, 1000 followed by 0.9 make two lists.
    if (panels.empty() || (!panels.back().empty() && value < panels.back().back()))
      panels.emplace_back();
    panels.back().push_back(value);
  }
  return panels;
}

// The history's picture is a trend: each score over the runs on a readable axis, error bars where
// a run has several values, one line per setup named in a legend, and the baseline dashed; drawn
// by a real renderer and kept to be looked at.
TEST_F(VerdictProgram, HistorySvgDrawsEachScoreOverTheRuns) {
  Report first = reportOfRuns(kSteady, kSteady);
  Report second = reportOfRuns(kTenPercentSlower, kSteady);
  // A one-run report on the ticks clock, which makes it a setup of its own.
  Report ticks = test::fullRunReport(950, 1000, 1000, 1000);
  ticks.clock = "ticks";
  ticks.runs = 1;
  // With a single run, each score's statistics hold just that one score, and the overall
  // statistics hold just 1000.
  for (const Workload kind : kWorkloads)
    ticks.test(kind)->statistics = statisticsOf(std::vector{ticks.test(kind)->score});
  ticks.overallStatistics = statisticsOf(std::vector{1000.0});
  first.dateTime = "2026-12-01T10:00:00+0000";
  // This time is given at +0100, so in UTC it falls one hour earlier, and that is what its label
  // under the picture shows.
  ticks.dateTime = "2026-12-02T11:00:00+0100";
  second.dateTime = "2026-12-03T12:00:00+0000";
  scratch_.writeFile("1.json", test::textOf(first));
  scratch_.writeFile("2.json", test::textOf(ticks));
  scratch_.writeFile("3.json", test::textOf(second));
  const std::string compare = "KELDORAN_HISTORY=h.db timeout 10 '" KELDORAN_COMPARE_BINARY "' ";
  // The files are imported out of order. The history orders runs by instant, so the ticks run
  // lands in the middle.
  ASSERT_EQ(test::runShell(scratch_.path(), compare + "--import --host box 3.json 1.json 2.json")
                .exitStatus,
            0);
  // The baseline name given here appears in the title and in the legend.
  const auto outcome = test::runShell(
      scratch_.path(), compare + "--history --host box --baseline base.json --svg trend.svg");
  ASSERT_EQ(outcome.exitStatus, 0) << outcome.errors;
  const std::string svg = test::ScratchDirectory::contentOf(scratch_.path() / "trend.svg");
  EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  EXPECT_NE(svg.find("against base.json"), std::string::npos);
  EXPECT_EQ(countOf(svg, "<circle"), 3u * 4u) << "each run's four scores";
  EXPECT_EQ(countOf(svg, "stroke-width=\"1\""), 2u * 4u) << "error bars, not for the single run";
  EXPECT_EQ(countOf(svg, "stroke-dasharray"), 4u + 1u) << "the baseline in each panel and legend";
  // The two precise runs are joined in each panel; the tick run between them stands alone.
  EXPECT_EQ(countOf(svg, "stroke-width=\"1.5\""), 4u) << svg;
  EXPECT_EQ(countOf(svg, "<circle cx=\"390.00\""), 4u) << "the tick run, in the middle";
  EXPECT_NE(svg.find("setup A: full, precise clock, terminal (xterm-256color)"), std::string::npos);
  EXPECT_NE(svg.find("setup B: full, ticks clock, terminal (xterm-256color)"), std::string::npos);
  EXPECT_NE(svg.find("base.json, setup A"), std::string::npos);
  // Each run's time in UTC under it (the tick run's in the middle), each naming its day.
  EXPECT_TRUE(std::regex_search(svg, std::regex(">Dec 1 10:00</text>\n<text x=\"390.00\"[^>]*>"
                                                "Dec 2 10:00</text>\n<text [^>]*>Dec 3 12:00<")))
      << svg;
  const auto panels = axisLabelsOf(svg);
  ASSERT_EQ(panels.size(), 4u) << svg;
  for (const std::vector<double>& labels : panels) {
    ASSERT_GE(labels.size(), 3u);
    const double step = labels[1] - labels[0];
    // The step must be 1, 2 or 5 times a power of ten. A step of 20 has power 10 and quotient 2; a
    // step of 0.05 has power 0.01 and quotient 5.
    const double power = std::pow(10.0, std::floor(std::log10(step)));
    EXPECT_TRUE(std::abs(step / power - 1) < 1e-9 || std::abs(step / power - 2) < 1e-9 ||
                std::abs(step / power - 5) < 1e-9)
        << step;
    for (std::size_t index = 0; index < labels.size(); ++index) {
      // The labels are evenly spaced from the first, and each is a whole multiple of the step, so
      // std::remainder gives zero.
      EXPECT_NEAR(labels[index], labels[0] + step * static_cast<double>(index), step * 1e-9);
      EXPECT_NEAR(std::remainder(labels[index], step), 0.0, step * 1e-9) << "a whole step";
    }
  }
  const fs::path png = fs::path(KELDORAN_COMPARE_PICTURE_DIRECTORY) / "history-trend.png";
  const auto render =
      test::runShell(scratch_.path(), "rsvg-convert -o '" + png.string() + "' trend.svg");
  ASSERT_EQ(render.exitStatus, 0) << render.errors;
  EXPECT_GT(fs::file_size(png), 1000u);
}

// Importing says how many reports it recorded and how many were there already; listing reads the
// history without making it, names the file it looked for, and takes the formats.
TEST_F(VerdictProgram, ImportSaysWhatItRecordedAndListingNeverMakesTheHistory) {
  // The history points into a folder that does not exist. Listing must say so and create neither
  // the folder nor the file.
  const auto missing = run("--history --host box", "data/h.db");
  EXPECT_EQ(missing.exitStatus, 0) << missing.errors;
  EXPECT_EQ(missing.output, "no recorded runs of box: data/h.db does not exist\n");
  EXPECT_FALSE(fs::exists(scratch_.path() / "data")) << "neither the file nor its folder";

  Report ticks = reportOfRuns(kSteady, kSteady);
  ticks.clock = "ticks";
  ticks.dateTime = "2026-12-14T10:00:00+0000";
  scratch_.writeFile("ticks.json", test::textOf(ticks));
  const auto first = run("--import --host box base.json cand.json");
  EXPECT_EQ(first.exitStatus, 0) << first.errors;
  EXPECT_EQ(first.output, "keldoran-compare: recorded 2 reports in h.db under the host box\n");
  // cand.json is already recorded, so only the ticks report is new.
  const auto again = run("--import --host box cand.json ticks.json");
  EXPECT_EQ(again.exitStatus, 0) << again.errors;
  EXPECT_EQ(again.output,
            "keldoran-compare: recorded 1 report in h.db under the host box; 1 was already there\n");
  ticks.dateTime = "2026-12-15T10:00:00+0000";
  scratch_.writeFile("later.json", test::textOf(ticks));
  // Without --host the report is filed under the host "imported".
  const auto unnamed = run("--import later.json");
  EXPECT_EQ(unnamed.output, "keldoran-compare: recorded 1 report in h.db under the host imported\n");
  // An unknown host gets a list of the hosts the history does hold.
  EXPECT_EQ(run("--history --host vm").output,
            "no recorded runs of vm in h.db; it holds runs of box, imported (--host names one)\n");

  const auto listed = run("--history --host box --json");
  ASSERT_EQ(listed.exitStatus, 0) << listed.errors;
  const auto document = nlohmann::json::parse(listed.output);
  EXPECT_EQ(document["history"], "h.db");
  ASSERT_EQ(document["runs"].size(), 3u);
  // The ticks clock makes this run setup B, and its later instant puts it last.
  EXPECT_EQ(document["runs"][2]["setup"], "B") << "the tick run is a setup of its own";
  EXPECT_TRUE(document["runs"][2]["scores"]["cpu"]["verdict"].is_null());
  // The CSV and Markdown listings are recognised by their headers.
  EXPECT_EQ(run("--history --host box --csv").output.rfind("dateTime,setup,measured,cpu,", 0), 0u);
  EXPECT_NE(run("--history --host box --markdown").output.find("| setup | UTC |"),
            std::string::npos);
}

// The history orders and chooses runs by their instant: a report without one is not imported,
// and none of the others given with it either.
TEST_F(VerdictProgram, ImportRefusesAReportWithoutAnInstant) {
  Report garbage = reportOfRuns(kSteady, kSteady);
  // Replacing the date and time with text that is not one makes the import refuse the whole set,
  // with status 1.
  garbage.dateTime = "garbage";
  scratch_.writeFile("garbage.json", test::textOf(garbage));
  const auto imported = run("--import --host box base.json garbage.json");
  EXPECT_EQ(imported.exitStatus, 1);
  EXPECT_EQ(imported.errors,
            "keldoran-compare: garbage.json: field dateTime is not a date and time with its "
            "offset, such as 2026-12-13T04:25:55+0000\n");
  // base.json, given first and valid, was not recorded either.
  const auto listed = run("--history --host box");
  EXPECT_EQ(listed.exitStatus, 0) << listed.errors;
  EXPECT_EQ(listed.output, "no recorded runs of box in h.db\n");
}

}  // namespace
}  // namespace keldoran
