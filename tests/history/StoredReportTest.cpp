/*
 * Tests that reports survive being stored as compact bytes and read back. CompactWriter and
 * CompactReader carry numbers, whole numbers, texts and item counts. storedReportOf splits a
 * Report into a setup byte string and a run byte string. reportOfStored joins the two, with an
 * optional time, into either a Report or a string giving the reason. The tests check an exact
 * round trip for parsed reports of each format version, which fields land in the setup, that cut
 * or lengthened bytes are refused, and that reports of impossible shape come back as a message.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>

#include "ReportSamples.h"
#include "figures/FigureWarnings.h"
#include "figures/RunLimits.h"
#include "history/CompactBytes.h"
#include "history/StoredReport.h"
#include "report/ReportReader.h"

namespace keldoran {
namespace {

// Every number a report may hold reads back to the same bits, in few bytes where it is short.
TEST(CompactBytes, NumbersReadBackBitForBitAndShortDecimalsTakeFewBytes) {
  // Each case gives a value and the most bytes one copy of it may take. The loop writes the value
  // twice, so the size bound is doubled.
  struct NumberCase {
    double value;
    std::size_t mostBytes;
  };
  const NumberCase cases[] = {
      {0.0, 2},
      {-0.0, 2},
      {1175811, 5},
      {-3.5, 2},
      {0.007088, 3},
      {0.1, 2},
      {0.96875, 4},
      {2.0 / 3.0, 10},
      {9007199254740992.0, 10},
      {1e-300, 3},
      {std::numeric_limits<double>::denorm_min(), 3},
      {std::numeric_limits<double>::max(), 10},
      {-std::numeric_limits<double>::max(), 10},
      {std::numeric_limits<double>::infinity(), 2},
      {-std::numeric_limits<double>::infinity(), 2},
  };
  // Writing each value twice checks that reading one number stops exactly where it ends, so the
  // second read starts at the right byte. atEnd then shows that nothing is left over.
  for (const NumberCase& number : cases) {
    CompactWriter out;
    out.number(number.value);
    out.number(number.value);
    EXPECT_LE(out.bytes().size(), 2 * number.mostBytes) << number.value;
    CompactReader in(out.bytes());
    for (int twice = 0; twice < 2; ++twice)
      EXPECT_EQ(std::bit_cast<std::uint64_t>(in.number()),
                std::bit_cast<std::uint64_t>(number.value))
          << number.value;
    EXPECT_FALSE(in.damaged());
    EXPECT_TRUE(in.atEnd());
  }
  // NaN is checked on its own, and only for being NaN, because it compares unequal even to itself.
  CompactWriter out;
  out.number(std::nan(""));
  EXPECT_TRUE(std::isnan(CompactReader(out.bytes()).number()));
}

TEST(CompactBytes, WholeNumbersAndTextsReadBackAndACountNeverOutgrowsTheBytes) {
  CompactWriter out;
  // The int64 extremes check that whole handles both ends of the range. The minimum has no
  // positive counterpart.
  for (const std::int64_t whole :
       {std::int64_t{0}, std::int64_t{-1}, std::int64_t{4026532},
        std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()})
    out.whole(whole);
  // The explicit length of 3 keeps the embedded zero byte, so the test shows that text keeps its
  // full length past a zero.
  out.text(std::string("a\0b", 3));
  out.count(1000000);  // items said to follow, none there
  CompactReader in(out.bytes());
  EXPECT_EQ(in.whole(), 0);
  EXPECT_EQ(in.whole(), -1);
  EXPECT_EQ(in.whole(), 4026532);
  EXPECT_EQ(in.whole(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(in.whole(), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(in.text(), std::string("a\0b", 3));
  EXPECT_FALSE(in.damaged());
  // No bytes follow the count of a million, so itemCount gives 0 and marks the reader damaged
  // instead of trusting the count.
  EXPECT_EQ(in.itemCount(), 0u);
  EXPECT_TRUE(in.damaged());
}

// A report with every field the report format has, each unlike its default.
Report everyField() {
  Report report = test::fullRunReport(1175811, 523724, 480505, 1029373);
  report.host.displayPath = "kitty";
  report.targetMet = false;
  // machineAtStart and machineAtEnd are dereferenced here, so the sample report must already hold
  // both.
  report.machineAtStart->frequencyGovernor = "performance";
  report.machineAtStart->currentFrequencyKilohertz = 2450000;
  report.machineAtStart->maximumFrequencyKilohertz = 3500000;
  report.machineAtStart->boostEnabled = true;
  report.machineAtEnd->onBattery = false;
  return report;
}

// Stores the report and reads it back with the report's own time. A reason string is recorded as a
// test failure, and an empty Report is returned so the caller's comparison still runs.
Report storedAndReadBack(const Report& report) {
  const StoredReport stored = storedReportOf(report);
  auto back = reportOfStored(stored.setup, stored.run, report.utcSeconds);
  if (auto* reason = std::get_if<std::string>(&back)) ADD_FAILURE() << *reason;
  return std::holds_alternative<Report>(back) ? std::get<Report>(back) : Report{};
}

TEST(StoredReport, EveryFieldOfEveryVersionReadsBackWhole) {
  // Each text is parsed first, so the stored form is compared with what the parser gives for every
  // format version. The last text comes from everyField itself.
  for (const std::string& text :
       {test::kVersionOneCpuReportText, test::kVersionTwoFullReportText,
        test::kVersionThreeCpuReportText, test::kVersionFourCpuReportText,
        test::textOf(everyField())}) {
    const auto parsed = parseReport(text);
    ASSERT_TRUE(std::holds_alternative<Report>(parsed)) << std::get<std::string>(parsed);
    EXPECT_EQ(storedAndReadBack(std::get<Report>(parsed)), std::get<Report>(parsed)) << text;
  }
  // everyField is also stored directly, without going through its text.
  EXPECT_EQ(storedAndReadBack(everyField()), everyField());
}

// What differs from run to run stays out of the setup, so that the runs of one machine share it.
TEST(StoredReport, TheSetupHoldsOnlyWhatTheRunMeasuredWith) {
  const Report first = everyField();
  // The copy changes the mode, run count, times, scores, warnings, advice and machine readings. It
  // keeps the build details such as the compiler.
  Report second = first;
  second.runMode = "cpu";
  second.runs = 7;
  second.dateTime = "2026-12-14T04:25:55+0000";
  second.utcSeconds = 1797222355;
  second.test(Workload::Video).reset();
  second.test(Workload::Disk).reset();
  second.test(Workload::Processor)->warnings.clear();
  second.overall.reset();
  second.overallStatistics.reset();
  second.overallInterval.reset();
  second.advice.reset();
  second.overallWarnings.clear();
  second.machineAtStart->dateTimeUtc = "2026-12-14T04:25:41Z";
  second.machineAtStart->memoryAvailableKibibytes = 1000;
  second.machineAtEnd.reset();
  second.warnings.clear();
  second.targetMet = true;
  // Equal setups with unequal runs show that every field changed above is kept in the run part
  // only.
  EXPECT_EQ(storedReportOf(second).setup, storedReportOf(first).setup);
  EXPECT_NE(storedReportOf(second).run, storedReportOf(first).run);
  Report otherBuild = first;
  // The compiler alone changes the setup, so reports from different builds do not share one.
  otherBuild.compiler = "Clang 16";
  EXPECT_NE(storedReportOf(otherBuild).setup, storedReportOf(first).setup);
}

// However the stored bytes were cut, reading names them damaged; it never reads past them.
TEST(StoredReport, ARunOrSetupCutAnywhereIsNamedDamaged) {
  const StoredReport stored = storedReportOf(everyField());
  // Every cut from one byte up to one byte short of the whole run must give exactly "not a
  // report". The setup is checked from length 0, any reason being accepted.
  for (std::size_t length = 1; length < stored.run.size(); ++length) {
    const auto back = reportOfStored(stored.setup, stored.run.substr(0, length), std::nullopt);
    ASSERT_TRUE(std::holds_alternative<std::string>(back)) << "cut at " << length;
    EXPECT_EQ(std::get<std::string>(back), "not a report") << "cut at " << length;
  }
  for (std::size_t length = 0; length < stored.setup.size(); ++length)
    EXPECT_TRUE(std::holds_alternative<std::string>(
        reportOfStored(stored.setup.substr(0, length), stored.run, std::nullopt)))
        << "cut at " << length;
  // One extra byte after the run is refused as well, so reading must use up exactly all the bytes.
  EXPECT_TRUE(std::holds_alternative<std::string>(
      reportOfStored(stored.setup, stored.run + "x", std::nullopt)));
}

// A run whose shape no report has would mislead every reader after it: it is refused, its text
// made visible.
TEST(StoredReport, ARunNoReportCouldBeIsRefused) {
  struct ShapeCase {
    const char* name;
    void (*spoil)(Report&);
    const char* says;
  };
  // Each case spoils one field of an otherwise valid report. storing it is not checked, only
  // reading it back, which must refuse with the given text.
  const ShapeCase cases[] = {
      {"unknown run mode", [](Report& report) { report.runMode = "\x1b[2J"; },
       "unknown run mode \"\\x1b[2J\""},
      {"a full run without a test", [](Report& report) { report.test(Workload::Disk).reset(); },
       "not a report"},
      {"a full run without its overall score", [](Report& report) { report.overall.reset(); },
       "not a report"},
      {"one test with an overall score", [](Report& report) { report.runMode = "cpu"; },
       "not a report"},
      {"a terminal with columns but no rows",
       [](Report& report) { report.host.terminalRows.reset(); }, "not a report"},
      {"a score below 1", [](Report& report) { report.test(Workload::Video)->score = 0.5; },
       "not a report"},
      {"an overall score beyond a float", [](Report& report) { *report.overall = 1e300; },
       "not a report"},
      {"a value that is no score", [](Report& report) { report.overallStatistics->values[1] = -3; },
       "not a report"},
      {"more runs than the program takes", [](Report& report) { report.runs = kMostRuns + 1; },
       "not a report"},
      {"more repetitions than the program times",
       [](Report& report) {
         // One repetition more than kMostRepetitions is enough to cross the limit.
         report.test(Workload::Disk)->samples[0].repetitionSeconds.resize(kMostRepetitions + 1);
       },
       "not a report"},
      {"a share of the cores beyond the whole",
       [](Report& report) {
         // The share of 1e308 is finite, so the refusal rests on its range, not on it being
         // infinite.
         report.test(Workload::Processor)->samples[0].otherProcessorShare = 1e308;
       },
       "not a report"},
      {"more warnings than a test gives",
       [](Report& report) {
         report.test(Workload::Video)->warnings.assign(kMostWarnings + 1, "Video: w");
       },
       "not a report"},
      {"more warnings than the machine gives",
       [](Report& report) { report.warnings.assign(kMostWarnings + 1, "w"); }, "not a report"},
      {"more warnings against the overall than it gives",
       [](Report& report) { report.overallWarnings.assign(kMostWarnings + 1, "w"); },
       "not a report"},
  };
  for (const ShapeCase& shape : cases) {
    // A fresh report for each case keeps one spoil from leaking into the next.
    Report report = everyField();
    shape.spoil(report);
    const StoredReport stored = storedReportOf(report);
    const auto back = reportOfStored(stored.setup, stored.run, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<std::string>(back)) << shape.name;
    EXPECT_EQ(std::get<std::string>(back), shape.says) << shape.name;
  }
}

}  // namespace
}  // namespace keldoran
