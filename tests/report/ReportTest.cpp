/*
 * Tests reading and writing reports. Every report built from the samples must read back equal to
 * what was written, and each older format version must read as its program wrote it and survive
 * being written again. Each broken, foreign or oversized document must be refused with an exact
 * one-line reason. Small helpers turn today's written report into JSON and then erase, replace or
 * retype one field to make each refusal case. Further tests check that unknown machine values stay
 * null, that the largest report the limits allow still reads, and that report text is told apart
 * from other text.
 */
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "ReportSamples.h"
#include "figures/RunLimits.h"
#include "report/ReportFile.h"
#include "report/ReportReader.h"

namespace keldoran {
namespace {

using nlohmann::json;
using test::fullRunReport;
using test::textOf;

// parseReport gives either a Report or a reason. A reason fails the test with the text shown, and
// an empty Report is returned so that the comparison which follows also fails instead of the test
// stopping.
Report readBack(const std::string& text) {
  auto outcome = parseReport(text);
  if (auto* reason = std::get_if<std::string>(&outcome)) ADD_FAILURE() << *reason << "\n" << text;
  return std::holds_alternative<Report>(outcome) ? std::get<Report>(outcome) : Report{};
}

// Only the time is set; every other machine value stays unknown.
MachineState stateAt(const std::string& dateTimeUtc) {
  MachineState state;
  state.dateTimeUtc = dateTimeUtc;
  return state;
}

// Cuts the full-run sample down to one workload run alone, once, on the tick clock, with the score
// and times of the version one text.
Report singleTestReport(Workload kind) {
  Report report = fullRunReport(1, 2, 3, 4);
  report.runMode = reportKeyOf(namesOf(kind).aloneMode);
  report.clock = "ticks";
  // Cleared along with the switch to the tick clock, as version one's tick-clock report carries
  // none.
  report.preciseMinimumSeconds.reset();
  report.runs = 1;
  for (const Workload other : kWorkloads) {
    if (other != kind) report.test(other).reset();
  }
  // One value for one run: the median, minimum and maximum are that value, and the spread is zero.
  report.test(kind)->statistics = Statistics{{152934}, 152934, 152934, 152934, 0.0};
  report.test(kind)->score = 152934;
  report.test(kind)->elapsedSeconds = 0.0549;  // a time, not a whole number: stays a fraction
  report.test(kind)->clock = "ticks";
  report.overall.reset();
  report.overallStatistics.reset();
  report.overallInterval.reset();
  report.overallWarnings.clear();
  report.test(kind)->interval.reset();  // one run has no interval
  // One sample for the one run, a single repetition long, with both shares unknown.
  report.test(kind)->samples = {{{0.0549}, 0.054171, 0.0539, {}}};
  // Start and end are the same moment, with nothing else known.
  report.machineAtStart = report.machineAtEnd = stateAt("2026-12-11T20:03:11Z");
  report.sourceRevision.reset();
  report.warnings.clear();
  report.advice.reset();
  // A headless display with no detail and no terminal size, matching how version one's "none" is
  // read.
  report.host.display = "headless";
  report.host.displayDetail.clear();
  report.host.terminalColumns.reset();
  report.host.terminalRows.reset();
  return report;
}

// Pairs a report with the name gtest appends to the test's name.
struct RoundTripCase {
  std::string name;
  Report report;
};

class ReportRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Writes the report and reads it back. Equality covers every field, so any field the writer drops
// or the reader misreads fails here.
TEST_P(ReportRoundTrip, WhatIsWrittenReadsBackWhole) {
  const std::string text = textOf(GetParam().report);
  EXPECT_EQ(readBack(text), GetParam().report) << text;
}

// Two runs whose values differ by one put the median half-way, 1000.5 from 1000 and 1001, which
// checks that a fraction survives next to whole values.
Report halvedMedians() {
  Report report = fullRunReport(1000, 800, 500, 1037);
  report.runs = 2;
  report.test(Workload::Processor)->statistics = {{1000, 1001}, 1000.5, 1000, 1001, 0.0007};
  report.test(Workload::Processor)->score = 1000.5;
  report.overallStatistics = Statistics{{1037, 1038}, 1037.5, 1037, 1038, 0.0006};
  report.overall = 1037.5;
  // The intervals' medians follow the new scores; their bounds stay as fullRunReport set them.
  report.test(Workload::Processor)->interval->median = 1000.5;
  report.overallInterval->median = 1037.5;
  return report;
}

// Every workload run alone, so that each report key reads back as the run mode it was written as.
std::vector<RoundTripCase> roundTripCases() {
  std::vector<RoundTripCase> cases{
      {"FullRunOfThree", fullRunReport(1175811, 523724, 480505, 1029373)},
      {"MediansBetweenTwoRuns", halvedMedians()}};
  for (const Workload workload : kWorkloads)
    cases.push_back(
        {std::string(namesOf(workload).shortName) + "Alone", singleTestReport(workload)});
  return cases;
}

// Each case's name becomes the test's suffix, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Reports, ReportRoundTrip, ::testing::ValuesIn(roundTripCases()),
                         [](const auto& info) { return info.param.name; });

// Every version the reader claims has a report as the program of that version wrote it; a new
// version must keep a sample of the one before.
TEST(ReportVersions, EveryReadableVersionIsReadAsItsProgramWroteItAndKeptWhenWrittenAgain) {
  // Maps each version to a report as its program wrote it; the current version's text comes from
  // today's writer.
  const std::map<int, std::string> writtenBy{
      {1, test::kVersionOneCpuReportText},
      {2, test::kVersionTwoFullReportText},
      {3, test::kVersionThreeCpuReportText},
      {4, test::kVersionFourCpuReportText},
      {kReportFormatVersion, textOf(fullRunReport(1175811, 523724, 480505, 1029373))}};
  // A version with no text stops the test at once, so no readable version goes untested.
  for (int version = kOldestReadableReportVersion; version <= kReportFormatVersion; ++version) {
    ASSERT_TRUE(writtenBy.contains(version)) << "no report of version " << version;
    const Report read = readBack(writtenBy.at(version));
    EXPECT_EQ(read.formatVersion, version);
    // Written again in today's format, nothing the older report held is lost or changed.
    Report again = readBack(textOf(read));
    EXPECT_EQ(again.formatVersion, kReportFormatVersion);
    // Writing again always uses the current version, so putting the old number back lets the
    // comparison cover everything else.
    again.formatVersion = read.formatVersion;
    EXPECT_EQ(again, read) << "version " << version;
  }
}

// Version two holds statistics but none of the fields added later, and those read back as empty.
TEST(ReportVersions, VersionTwoReadsWithoutSamplesMachineStateOrIntervals) {
  const Report report = readBack(test::kVersionTwoFullReportText);
  EXPECT_EQ(report.runs, 3);
  ASSERT_TRUE(report.test(Workload::Video));
  EXPECT_EQ(report.test(Workload::Video)->score, 523724);
  EXPECT_EQ(report.test(Workload::Video)->statistics.values.size(), 3u);
  EXPECT_TRUE(report.test(Workload::Video)->samples.empty());
  EXPECT_FALSE(report.test(Workload::Video)->interval);
  EXPECT_FALSE(report.machineAtStart);
  EXPECT_FALSE(report.sourceRevision);
  EXPECT_FALSE(report.overallInterval);
  EXPECT_EQ(report.overall, 1029373);
}

TEST(ReportVersions, VersionThreeReadsItsSamplesWithoutWhatOtherProgramsTook) {
  const Report report = readBack(test::kVersionThreeCpuReportText);
  ASSERT_TRUE(report.test(Workload::Processor));
  const std::vector<ReportedSamples>& samples = report.test(Workload::Processor)->samples;
  // Two runs, so two samples; the second has no share fields in the text and reads them as
  // unknown.
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_DOUBLE_EQ(samples[1].wallSeconds, 0.014749);
  EXPECT_FALSE(samples[1].otherProcessorShare);
  EXPECT_FALSE(samples[1].stealShare);
  EXPECT_EQ(report.warnings,
            std::vector<std::string>{"Machine busy: load 2.75 on 2 cores at the end"});
  // The history knows a report by its text: an older one keeps the text its program wrote.
  EXPECT_EQ(compactReportText(report), json::parse(test::kVersionThreeCpuReportText).dump());
  // Today's compact text does carry the share field, so its absence above comes from keeping the
  // older text, not from the writer.
  EXPECT_NE(compactReportText(fullRunReport(1, 2, 3, 4)).find("\"otherProcessorShare\""),
            std::string::npos);
}

// Version four has no wall or processor times per repetition, and both lists read back empty,
// while today's writer puts out three processor times for each run.
TEST(ReportVersions, VersionFourReadsEachRepetitionOnItsRunsClockAlone) {
  const Report report = readBack(test::kVersionFourCpuReportText);
  const std::vector<ReportedSamples>& samples = report.test(Workload::Processor)->samples;
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0].otherProcessorShare, 0.031);
  EXPECT_TRUE(samples[0].repetitionWallSeconds.empty());
  EXPECT_TRUE(samples[1].repetitionProcessorSeconds.empty());
  EXPECT_EQ(compactReportText(report), json::parse(test::kVersionFourCpuReportText).dump());
  const json today = json::parse(textOf(fullRunReport(1, 2, 3, 4)));
  EXPECT_EQ(today["tests"]["cpu"]["samples"][0]["repetitionProcessorSeconds"].size(), 3u);
}

// What the host did not offer is written as null and read back as unknown, not as zero or false.
TEST(ReportMachineState, UnknownValuesAreNullInTheTextAndEmptyWhenReadBack) {
  Report report = fullRunReport(1, 2, 3, 4);
  // Replaces the start state with one that knows only its time.
  report.machineAtStart = stateAt("2026-12-13T04:25:41Z");
  const std::string text = textOf(report);
  const json document = json::parse(text);
  EXPECT_TRUE(document["machineAtStart"]["onBattery"].is_null());
  EXPECT_TRUE(document["machineAtStart"]["frequencyGovernor"].is_null());
  // The end state keeps fullRunReport's values, so known and unknown fields appear side by side.
  EXPECT_EQ(document["machineAtEnd"]["loadAverage1Minute"], 2.75);
  EXPECT_EQ(document["tests"]["video"]["samples"][0]["phaseSeconds"].size(), 8u);
  // A sample without phases leaves the key out rather than writing null.
  EXPECT_FALSE(document["tests"]["cpu"]["samples"][0].contains("phaseSeconds"));
  EXPECT_EQ(document["tests"]["disk"]["samples"][1]["otherProcessorShare"], 0.48);
  EXPECT_EQ(document["tests"]["disk"]["samples"][1]["stealShare"], 0.12);
  EXPECT_TRUE(document["tests"]["disk"]["samples"][2]["otherProcessorShare"].is_null());
  EXPECT_TRUE(document["tests"]["disk"]["samples"][2]["stealShare"].is_null());
  const Report back = readBack(text);
  ASSERT_TRUE(back.machineAtStart);
  EXPECT_FALSE(back.machineAtStart->onBattery);
  // Null in the text, so empty when read rather than zero.
  EXPECT_FALSE(back.machineAtStart->loadAverage1Minute);
  EXPECT_FALSE(back.test(Workload::Disk)->samples[2].otherProcessorShare);
  // A known zero share stays zero and is kept apart from an unknown one.
  EXPECT_EQ(back.test(Workload::Disk)->samples[0].stealShare, 0.0);
}

// Version one has no runs field and no statistics; it reads as one run, and its display "none"
// reads as headless with no terminal size.
TEST(ReportVersions, VersionOneReadsAsOneRunWithoutStatisticsAndItsDisplayAsHeadless) {
  const Report report = readBack(test::kVersionOneCpuReportText);
  EXPECT_EQ(report.runMode, "cpu");
  EXPECT_EQ(report.runs, 1);
  EXPECT_EQ(report.host.display, "headless");
  EXPECT_FALSE(report.host.terminalColumns);
  ASSERT_TRUE(report.test(Workload::Processor));
  EXPECT_EQ(report.test(Workload::Processor)->score, 152934);
  EXPECT_DOUBLE_EQ(report.test(Workload::Processor)->preciseSeconds, 0.054171);
  EXPECT_TRUE(report.test(Workload::Processor)->statistics.values.empty());
  EXPECT_FALSE(report.test(Workload::Video));
  EXPECT_FALSE(report.overall);
}

// Refusals: one line each, saying what is wrong, for broken, foreign and hostile documents.
struct RefusedCase {
  // The name becomes the test's suffix; text is what is parsed, and reason is the exact line
  // expected back.
  const char* name;
  std::string text;
  std::string reason;
};

class RefusedReport : public ::testing::TestWithParam<RefusedCase> {};

// The outcome must be a reason, and the whole line must match.
TEST_P(RefusedReport, SaysWhatIsWrongInOneLine) {
  const auto outcome = parseReport(GetParam().text);
  ASSERT_TRUE(std::holds_alternative<std::string>(outcome));
  EXPECT_EQ(std::get<std::string>(outcome), GetParam().reason);
}

// Today's written full-run report as JSON, which the helpers below edit into broken documents.
json written() {
  return json::parse(textOf(fullRunReport(1, 2, 3, 4)));
}

// Removes the one member the pointer names from its parent and returns compact text; the pointer
// must name a member that exists.
std::string without(const json::json_pointer& pointer) {
  json document = written();
  document[pointer.parent_pointer()].erase(pointer.back());
  return document.dump();
}

// Sets the value at the pointer, replacing what was there, and returns compact text.
std::string with(const json::json_pointer& pointer, const json& value) {
  json document = written();
  document[pointer] = value;
  return document.dump();
}

// The written report with one number's text replaced, for numbers that JSON values cannot hold.
std::string withNumberText(const std::string& key, const std::string& number) {
  // Replaces the text after the first "key": up to the next comma or closing brace, so a number
  // can be given as text no JSON value would produce; for example "runs":3 becomes "runs":1e300.
  // The key must appear in the text.
  std::string text = written().dump();
  const std::string field = "\"" + key + "\":";
  const std::size_t start = text.find(field) + field.size();
  return text.replace(start, text.find_first_of(",}", start) - start, number);
}

// The ending every unknown-version reason carries, naming the range of versions read.
const std::string kReadsOneToNewest =
    " (this keldoran-compare reads versions 1 to " + std::to_string(kReportFormatVersion) + ")";

// -1099511627774 is 2 minus 2^40 and 4294967298 is 2^32 plus 2, so both have 2 as their low 32
// bits, and cut to 32 bits they would read as version 2 and as 2 runs. 18446744073709551615 is the
// largest unsigned 64-bit value. In the nul case the reason places the error at the second byte,
// where the nul sits.
INSTANTIATE_TEST_SUITE_P(
    Documents, RefusedReport,
    ::testing::Values(
        RefusedCase{"Text", "Hello, world\n", "not a report: not JSON (at byte 1)"},
        RefusedCase{"Empty", "", "not a report: the file is empty"},
        RefusedCase{"Blank", " \n", "not a report: the file is empty"},
        RefusedCase{"Nul", std::string("{\0}", 3), "not a report: not JSON (at byte 2)"},
        RefusedCase{"Array", "[1, 2]", "not a report: the JSON is not an object"},
        RefusedCase{"OtherJson", R"({"name": "x"})",
                    "not a keldoran report: no \"program\": \"keldoran\""},
        RefusedCase{"DeepNesting", std::string(100000, '[') + std::string(100000, ']'),
                    "not a report: nested too deep"},
        RefusedCase{"MissingScore", without("/tests/video/score"_json_pointer),
                    "missing field tests.video.score"},
        RefusedCase{"MissingTest", without("/tests/disk"_json_pointer), "missing field tests.disk"},
        RefusedCase{"MissingOverall", without("/overall"_json_pointer), "missing field overall"},
        RefusedCase{"MissingVersion", without("/formatVersion"_json_pointer),
                    "missing field formatVersion"},
        RefusedCase{"NewerVersion", with("/formatVersion"_json_pointer, kReportFormatVersion + 1),
                    "unknown report version " + std::to_string(kReportFormatVersion + 1) +
                        kReadsOneToNewest},
        RefusedCase{"VersionThatWrapsToTwo", with("/formatVersion"_json_pointer, -1099511627774LL),
                    "unknown report version -1099511627774" + kReadsOneToNewest},
        RefusedCase{"VersionBeyondSignedRange",
                    with("/formatVersion"_json_pointer, 18446744073709551615ULL),
                    "unknown report version 18446744073709551615" + kReadsOneToNewest},
        RefusedCase{"VersionAsFraction", withNumberText("formatVersion", "2.0"),
                    "field formatVersion is not a whole number"},
        RefusedCase{"NumberBeyondDouble", withNumberText("overall", "1e400"),
                    "not a report: a number too large to read"},
        RefusedCase{"RunsBeyondInteger", withNumberText("runs", "1e300"),
                    "field runs is not a whole number from 1 to 1000"},
        RefusedCase{"RunsBeyondInt", with("/runs"_json_pointer, 4294967298LL),
                    "field runs is not a whole number from 1 to 1000"},
        RefusedCase{"NoRuns", with("/runs"_json_pointer, 0),
                    "field runs is not a whole number from 1 to 1000"},
        RefusedCase{"MoreRunsThanTheProgramTakes", with("/runs"_json_pointer, 1001),
                    "field runs is not a whole number from 1 to 1000"},
        RefusedCase{"NegativeCores", with("/host/coreCount"_json_pointer, -2),
                    "field host.coreCount is not a whole number from 0 to 4294967295"},
        RefusedCase{"TerminalAsText", with("/host/terminal"_json_pointer, "80x25"),
                    "field host.terminal is not an object"},
        RefusedCase{"ScoreAsText", with("/tests/cpu/score"_json_pointer, "fast"),
                    "field tests.cpu.score is not a number"},
        RefusedCase{"ValuesAsNumber", with("/tests/cpu/values"_json_pointer, 3),
                    "field tests.cpu.values is not a list"},
        RefusedCase{"SampleAsNumber", with("/tests/cpu/samples/1"_json_pointer, 3),
                    "field tests.cpu.samples.1 is not an object"},
        RefusedCase{"RepetitionAsText",
                    with("/tests/disk/samples/0/repetitionSeconds/2"_json_pointer, "slow"),
                    "field tests.disk.samples.0.repetitionSeconds is not a number"},
        RefusedCase{"WallTimesOfOtherRepetitions",
                    with("/tests/cpu/samples/2/repetitionWallSeconds"_json_pointer,
                         std::vector<double>{0.007}),
                    "field tests.cpu.samples.2.repetitionWallSeconds does not hold one time per "
                    "repetition"},
        RefusedCase{"WarningAsNumber", with("/warnings/0"_json_pointer, 7),
                    "field warnings holds other than text"},
        RefusedCase{"BatteryAsText", with("/machineAtEnd/onBattery"_json_pointer, "yes"),
                    "field machineAtEnd.onBattery is not true or false"},
        RefusedCase{"ShareAsText",
                    with("/tests/video/samples/0/otherProcessorShare"_json_pointer, "half"),
                    "field tests.video.samples.0.otherProcessorShare is not a number"},
        RefusedCase{"ShareBelowNothing",
                    with("/tests/video/samples/0/otherProcessorShare"_json_pointer, -5),
                    "field tests.video.samples.0.otherProcessorShare is a share of -5; shares "
                    "are from 0 to 1"},
        RefusedCase{"ShareBeyondTheWhole",
                    with("/tests/cpu/samples/1/stealShare"_json_pointer, 1e308),
                    "field tests.cpu.samples.1.stealShare is a share of 1e+308; shares are from 0 "
                    "to 1"},
        RefusedCase{"RunModeWithEscapes",
                    with("/runMode"_json_pointer,
                         "\x1b[2J\xc2\x9b"
                         "31m"),
                    "unknown run mode \"\\x1b[2J\\u009b31m\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Lists longer than the program ever writes, refused as they are read so that they cost nothing.
json samplesOfRuns(std::size_t runs, std::size_t repetitions) {
  // One run with the given number of 0.5 s repetitions plus a wall time and a processor time,
  // copied once per run.
  const json run = {{"repetitionSeconds", std::vector<double>(repetitions, 0.5)},
                    {"wallSeconds", 1.0},
                    {"processorSeconds", 1.0}};
  return json(std::vector<json>(runs, run));
}

// Each list limit is exceeded by one. The last case stays within every list limit, 1000 runs of
// 2100 repetitions each, yet holds 2,100,000 repetition numbers, more than the 2097152 entries any
// report may hold.
INSTANTIATE_TEST_SUITE_P(
    Lists, RefusedReport,
    ::testing::Values(
        RefusedCase{"MoreValuesThanRuns",
                    with("/tests/cpu/values"_json_pointer, std::vector<double>(1001, 1000.0)),
                    "field tests.cpu.values holds more than 1000 values, one a run"},
        RefusedCase{"MoreOverallValuesThanRuns",
                    with("/overallStatistics/values"_json_pointer, std::vector<double>(1001, 4.0)),
                    "field overallStatistics.values holds more than 1000 values, one a run"},
        RefusedCase{"MoreSamplesThanRuns",
                    with("/tests/video/samples"_json_pointer, samplesOfRuns(1001, 1)),
                    "field tests.video.samples holds more than 1000 runs"},
        RefusedCase{"MoreRepetitionsThanTheProgramTakes",
                    with("/tests/disk/samples/2/repetitionSeconds"_json_pointer,
                         std::vector<double>(100001, 0.5)),
                    "field tests.disk.samples.2.repetitionSeconds holds more than 100000 "
                    "repetitions"},
        RefusedCase{"AnotherListLongerThanAnyList",
                    with("/tests/video/samples/0/phaseSeconds"_json_pointer,
                         std::vector<double>(100001, 0.5)),
                    "field tests.video.samples.0.phaseSeconds holds more than 100000 entries"},
        RefusedCase{"MoreWarningsThanATestGives",
                    with("/tests/cpu/warnings"_json_pointer, std::vector<std::string>(33, "w")),
                    "field tests.cpu.warnings holds more than 32 warnings"},
        RefusedCase{"MoreWarningsThanTheMachineGives",
                    with("/warnings"_json_pointer, std::vector<std::string>(33, "w")),
                    "field warnings holds more than 32 warnings"},
        RefusedCase{"MoreWarningsThanTheOverallGives",
                    with("/overallWarnings"_json_pointer, std::vector<std::string>(33, "w")),
                    "field overallWarnings holds more than 32 warnings"},
        RefusedCase{"MoreEntriesThanAnyReport",
                    with("/tests/cpu/samples"_json_pointer, samplesOfRuns(1000, 2100)),
                    "not a report: more than 2097152 entries"}),
    [](const auto& info) { return std::string(info.param.name); });

// Scores are speeds the program floors to whole numbers and holds in single precision.
const std::string kScoresAre = "; scores are from 1 to 3.40282e+38";

// A score must be at least 1 and fit in single precision, whose largest value is about
// 3.40282e+38, so 1e39 is refused. In the first case the median of the six values lies between two
// 1e308 entries, and the reason names 1e+308.
INSTANTIATE_TEST_SUITE_P(
    Scores, RefusedReport,
    ::testing::Values(
        RefusedCase{"MedianBeyondDouble",
                    with("/tests/cpu/values"_json_pointer,
                         std::vector<double>{1e308, 1e308, 1e308, 1e308, 1e308, -1e308}),
                    "field tests.cpu.values has a score of 1e+308" + kScoresAre},
        RefusedCase{"Negative", with("/overall"_json_pointer, -5),
                    "field overall has a score of -5" + kScoresAre},
        RefusedCase{"Zero", with("/tests/video/score"_json_pointer, 0),
                    "field tests.video.score has a score of 0" + kScoresAre},
        RefusedCase{"BelowOne", with("/overallStatistics/values/1"_json_pointer, 0.5),
                    "field overallStatistics.values has a score of 0.5" + kScoresAre},
        RefusedCase{"BeyondSinglePrecision", with("/tests/disk/values/2"_json_pointer, 1e39),
                    "field tests.disk.values has a score of 1e+39" + kScoresAre}),
    [](const auto& info) { return std::string(info.param.name); });

// The most a report may hold: the program's most runs, and as many repetitions of the shortest
// text as fit the largest file read; the limits on lists and entries never refuse it.
TEST(ReportLimits, TheLargestReportTheProgramCouldWriteIsRead) {
  // Builds the largest report: kMostRuns runs in every test and overall, then fills the processor
  // test's runs with repetitions until the text nears kLargestReportBytes.
  Report report = fullRunReport(1, 2, 3, 4);
  report.runs = kMostRuns;
  for (const Workload kind : kWorkloads) {
    ReportedTest& test = *report.test(kind);
    test.statistics = statisticsOf(std::vector<double>(kMostRuns, 1000.0));
    test.samples.assign(kMostRuns, test.samples.front());
  }
  report.overallStatistics = statisticsOf(std::vector<double>(kMostRuns, 4.0));
  // Bytes still free once the runs are in and before any repetitions are added.
  const std::size_t room = kLargestReportBytes - textOf(report).size();
  const std::string oneRepetition = "            0.5,\n";  // as indented in a run's repetitions
  // Each repetition is written three times: on the run's clock, the monotonic one and in processor
  // time.
  const std::size_t repetitions = room / (kMostRuns * 3 * oneRepetition.size());
  // Only the processor test grows; the other tests keep three repetitions per run.
  for (ReportedSamples& run : report.test(Workload::Processor)->samples) {
    run.repetitionSeconds.assign(repetitions, 0.5);
    run.repetitionWallSeconds.assign(repetitions, 0.5);
    run.repetitionProcessorSeconds.assign(repetitions, 0.5);
  }
  const std::string text = textOf(report);
  ASSERT_LE(text.size(), kLargestReportBytes);
  // The text must reach nine tenths of the limit, so the read below tests the limits near their
  // edge and not on a small report.
  ASSERT_GT(text.size(), kLargestReportBytes / 10 * 9) << "near the largest file";
  const auto read = parseReport(text);
  ASSERT_TRUE(std::holds_alternative<Report>(read)) << std::get<std::string>(read);
  // Every repetition of the last run survives the read, with none cut by the list or entry limits.
  EXPECT_EQ(
      std::get<Report>(read).test(Workload::Processor)->samples.back().repetitionSeconds.size(),
      repetitions);
}

// A picture must never take a report's place, whichever version it is.
TEST(ReportRecognition, TellsAReportOfAnyVersionFromOtherText) {
  // Each case pairs a text with whether it must be recognized as a report, whether or not it could
  // be read.
  const struct {
    const char* name;
    std::string text;
    bool report;
  } cases[] = {
      {"today's", textOf(fullRunReport(1, 2, 3, 4)), true},
      {"the first version's", test::kVersionOneCpuReportText, true},
      {"a newer version's", with("/formatVersion"_json_pointer, 4), true},
      {"an unreadable one's", without("/tests"_json_pointer), true},
      {"other JSON", R"({"program": "other"})", false},
      {"a picture", "<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>", false},
      {"deep nesting", std::string(100000, '[') + std::string(100000, ']'), false},
      {"empty", "", false},
  };
  // A report is recognized even when its version differs or a field is missing; deep nesting,
  // empty text and other JSON are not taken for reports.
  for (const auto& c : cases) EXPECT_EQ(isReportText(c.text), c.report) << c.name;
}

}  // namespace
}  // namespace keldoran
