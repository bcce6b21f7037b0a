/*
 * Turns a Report into the two compact byte strings of a StoredReport and back. setupOf and runOf
 * each write a marker byte and then their fields in a fixed order through CompactWriter. readSetup
 * and readRun read the same fields in the same order, so a field added on one side must be added
 * at the same place on the other. readSetup must run first, because the format version it fills
 * decides which sample fields readTest expects in the run. reportOfStored then rejects bytes the
 * readers flagged or left unread, and any report whose shape the report reader would not give.
 */
#include "history/StoredReport.h"

#include <algorithm>
#include <climits>
#include <limits>

#include "base/VisibleText.h"
#include "figures/FigureWarnings.h"
#include "figures/RunLimits.h"
#include "history/CompactBytes.h"
#include "report/ReportReader.h"

namespace keldoran {
namespace {

// The first byte of either part in the compact form; a report's text never starts with it.
constexpr unsigned char kCompactForm = 3;

// Only the first byte decides, so an empty string is never compact.
bool isCompact(std::string_view bytes) {
  return !bytes.empty() && static_cast<unsigned char>(bytes.front()) == kCompactForm;
}

// The value count goes before the values so readStatistics knows how many to read back. The four
// summary numbers follow in the order readStatistics expects.
void writeStatistics(CompactWriter& out, const Statistics& statistics) {
  out.count(statistics.values.size());
  for (const double value : statistics.values) out.number(value);
  out.number(statistics.median);
  out.number(statistics.minimum);
  out.number(statistics.maximum);
  out.number(statistics.coefficientOfVariation);
}

// Counts down from the stored item count and pushes each value in turn. A count of zero leaves the
// values empty and goes straight on to the median.
Statistics readStatistics(CompactReader& in) {
  Statistics statistics;
  for (std::size_t index = in.itemCount(); index > 0; --index)
    statistics.values.push_back(in.number());
  statistics.median = in.number();
  statistics.minimum = in.number();
  statistics.maximum = in.number();
  statistics.coefficientOfVariation = in.number();
  return statistics;
}

void writeInterval(CompactWriter& out, const MedianInterval& interval) {
  out.number(interval.median);
  out.number(interval.lower);
  out.number(interval.upper);
  out.number(interval.coverage);
}

MedianInterval readInterval(CompactReader& in) {
  MedianInterval interval;
  interval.median = in.number();
  interval.lower = in.number();
  interval.upper = in.number();
  interval.coverage = in.number();
  return interval;
}

// The count goes first, and readNumbers sizes its vector from it before filling each slot in
// place.
void writeNumbers(CompactWriter& out, const std::vector<double>& values) {
  out.count(values.size());
  for (const double value : values) out.number(value);
}

std::vector<double> readNumbers(CompactReader& in) {
  std::vector<double> values(in.itemCount());
  for (double& value : values) value = in.number();
  return values;
}

void writeTexts(CompactWriter& out, const std::vector<std::string>& texts) {
  out.count(texts.size());
  for (const std::string& text : texts) out.text(text);
}

std::vector<std::string> readTexts(CompactReader& in) {
  std::vector<std::string> texts(in.itemCount());
  for (std::string& text : texts) text = in.text();
  return texts;
}

// Reads a whole number bound for an int and refuses it on the reader when it falls below minimum
// or above INT_MAX. For example, runs are read with minimum 1, so a stored 0 is refused.
int readInt(CompactReader& in, std::int64_t minimum) {
  const std::int64_t value = in.whole();
  if (value < minimum || value > INT_MAX) in.refuse();
  return static_cast<int>(value);
}

// The per-sample fields grow with the report's format version. A version before
// kProcessorSharesSinceVersion stops after the phase times, and one before kBothClocksSinceVersion
// adds only the two shares. Later versions also add the per-repetition wall and processor lists.
// readTest must make the same choices from the same version.
void writeTest(CompactWriter& out, const ReportedTest& test, int formatVersion) {
  out.number(test.score);
  writeStatistics(out, test.statistics);
  out.number(test.elapsedSeconds);
  out.number(test.tickClockSeconds);
  out.number(test.preciseSeconds);
  out.whole(test.repetitions);
  out.text(test.clock);
  out.optional(test.interval,
               [&](const MedianInterval& interval) { writeInterval(out, interval); });
  writeTexts(out, test.warnings);
  out.count(test.samples.size());
  for (const ReportedSamples& samples : test.samples) {
    writeNumbers(out, samples.repetitionSeconds);
    out.number(samples.wallSeconds);
    out.number(samples.processorSeconds);
    writeNumbers(out, samples.phaseSeconds);
    // An older report is kept, and read back, byte for byte as before.
    if (formatVersion < kProcessorSharesSinceVersion) continue;
    const auto number = [&](double value) { out.number(value); };
    out.optional(samples.otherProcessorShare, number);
    out.optional(samples.stealShare, number);
    if (formatVersion < kBothClocksSinceVersion) continue;
    writeNumbers(out, samples.repetitionWallSeconds);
    writeNumbers(out, samples.repetitionProcessorSeconds);
  }
}

// Mirrors writeTest field for field, with repetitions required to be at least 0. The sample count
// read here sizes test.samples before each sample is filled.
ReportedTest readTest(CompactReader& in, int formatVersion) {
  ReportedTest test;
  test.score = in.number();
  test.statistics = readStatistics(in);
  test.elapsedSeconds = in.number();
  test.tickClockSeconds = in.number();
  test.preciseSeconds = in.number();
  test.repetitions = readInt(in, 0);
  test.clock = in.text();
  test.interval = in.optional<MedianInterval>([&] { return readInterval(in); });
  test.warnings = readTexts(in);
  test.samples.resize(in.itemCount());
  for (ReportedSamples& samples : test.samples) {
    samples.repetitionSeconds = readNumbers(in);
    samples.wallSeconds = in.number();
    samples.processorSeconds = in.number();
    samples.phaseSeconds = readNumbers(in);
    if (formatVersion < kProcessorSharesSinceVersion) continue;
    const auto number = [&] { return in.number(); };
    samples.otherProcessorShare = in.optional<double>(number);
    samples.stealShare = in.optional<double>(number);
    if (formatVersion < kBothClocksSinceVersion) continue;
    samples.repetitionWallSeconds = readNumbers(in);
    samples.repetitionProcessorSeconds = readNumbers(in);
  }
  return test;
}

// Every machine fact except the date is optional, written through out.optional in the fixed order
// that readMachine follows.
void writeMachine(CompactWriter& out, const MachineState& state) {
  const auto number = [&](double value) { out.number(value); };
  const auto whole = [&](long long value) { out.whole(value); };
  const auto truth = [&](bool value) { out.truth(value); };
  out.text(state.dateTimeUtc);
  out.optional(state.loadAverage1Minute, number);
  out.optional(state.loadAverage5Minutes, number);
  out.optional(state.loadAverage15Minutes, number);
  out.optional(state.currentFrequencyKilohertz, whole);
  out.optional(state.maximumFrequencyKilohertz, whole);
  out.optional(state.frequencyGovernor, [&](const std::string& text) { out.text(text); });
  out.optional(state.boostEnabled, truth);
  out.optional(state.memoryTotalKibibytes, whole);
  out.optional(state.memoryAvailableKibibytes, whole);
  out.optional(state.underHypervisor, truth);
  out.optional(state.onBattery, truth);
}

MachineState readMachine(CompactReader& in) {
  const auto number = [&] { return in.number(); };
  const auto whole = [&] { return static_cast<long long>(in.whole()); };
  const auto truth = [&] { return in.truth(); };
  MachineState state;
  state.dateTimeUtc = in.text();
  state.loadAverage1Minute = in.optional<double>(number);
  state.loadAverage5Minutes = in.optional<double>(number);
  state.loadAverage15Minutes = in.optional<double>(number);
  state.currentFrequencyKilohertz = in.optional<long long>(whole);
  state.maximumFrequencyKilohertz = in.optional<long long>(whole);
  state.frequencyGovernor = in.optional<std::string>([&] { return in.text(); });
  state.boostEnabled = in.optional<bool>(truth);
  state.memoryTotalKibibytes = in.optional<long long>(whole);
  state.memoryAvailableKibibytes = in.optional<long long>(whole);
  state.underHypervisor = in.optional<bool>(truth);
  state.onBattery = in.optional<bool>(truth);
  return state;
}

// What the run measured with: the same for every run of one program on one machine and display.
std::string setupOf(const Report& report) {
  // The marker goes in through count and is later skipped as a single byte by reportOfStored. The
  // format version comes right after it, because readSetup checks it before anything else.
  CompactWriter out;
  const auto whole = [&](int value) { out.whole(value); };
  const HostFacts& host = report.host;
  out.count(kCompactForm);
  out.whole(report.formatVersion);
  out.text(report.programVersion);
  out.text(report.clock);
  out.optional(report.preciseMinimumSeconds, [&](double value) { out.number(value); });
  out.text(report.measured);
  out.text(host.processorModel);
  out.count(host.coreCount);
  out.text(host.operatingSystem);
  out.text(host.kernel);
  out.text(host.display);
  out.text(host.displayDetail);
  out.optional(host.terminalColumns, whole);
  out.optional(host.terminalRows, whole);
  out.text(host.driveFileSystem);
  out.text(host.driveDevice);
  out.text(host.displayPath);
  out.text(report.buildType);
  out.text(report.compiler);
  out.optional(report.sourceRevision, [&](const std::string& text) { out.text(text); });
  return out.bytes();
}

void readSetup(CompactReader& in, Report& report) {
  HostFacts& host = report.host;
  // Only versions from kOldestReadableReportVersion up to kReportFormatVersion are accepted, since
  // readTest knows the sample layouts only up to kReportFormatVersion. For example, a version
  // newer than this program writes is refused.
  report.formatVersion = readInt(in, kOldestReadableReportVersion);
  if (report.formatVersion > kReportFormatVersion) in.refuse();
  report.programVersion = in.text();
  report.clock = in.text();
  report.preciseMinimumSeconds = in.optional<double>([&] { return in.number(); });
  report.measured = in.text();
  host.processorModel = in.text();
  // coreCount is unsigned, so a stored count above UINT_MAX is refused rather than cut down.
  const std::uint64_t cores = in.count();
  if (cores > UINT_MAX) in.refuse();
  host.coreCount = static_cast<unsigned>(cores);
  host.operatingSystem = in.text();
  host.kernel = in.text();
  host.display = in.text();
  host.displayDetail = in.text();
  host.terminalColumns = in.optional<int>([&] { return readInt(in, 0); });
  host.terminalRows = in.optional<int>([&] { return readInt(in, 0); });
  host.driveFileSystem = in.text();
  host.driveDevice = in.text();
  host.displayPath = in.text();
  report.buildType = in.text();
  report.compiler = in.text();
  report.sourceRevision = in.optional<std::string>([&] { return in.text(); });
}

// Everything else the report holds: what ran, when, and what it gave.
std::string runOf(const Report& report) {
  // Each slot of report.tests is written as an optional, so a test that did not run costs only its
  // absence mark. Each test is written with report.formatVersion, the same version that readSetup
  // restores before readRun reads the tests back.
  CompactWriter out;
  out.count(kCompactForm);
  out.text(report.runMode);
  out.whole(report.runs);
  out.text(report.dateTime);
  for (const std::optional<ReportedTest>& test : report.tests)
    out.optional(test,
                 [&](const ReportedTest& entry) { writeTest(out, entry, report.formatVersion); });
  out.optional(report.overall, [&](double value) { out.number(value); });
  out.optional(report.overallStatistics,
               [&](const Statistics& statistics) { writeStatistics(out, statistics); });
  out.optional(report.overallInterval,
               [&](const MedianInterval& interval) { writeInterval(out, interval); });
  out.optional(report.advice, [&](const std::string& text) { out.text(text); });
  out.optional(report.machineAtStart, [&](const MachineState& state) { writeMachine(out, state); });
  out.optional(report.machineAtEnd, [&](const MachineState& state) { writeMachine(out, state); });
  writeTexts(out, report.warnings);
  writeTexts(out, report.overallWarnings);
  out.optional(report.targetMet, [&](bool met) { out.truth(met); });
  return out.bytes();
}

// Relies on readSetup having already set report.formatVersion, which picks each test's sample
// layout. It fills the test slots in the order runOf wrote them.
void readRun(CompactReader& in, Report& report) {
  report.runMode = in.text();
  // A run count below 1 is refused.
  report.runs = readInt(in, 1);
  report.dateTime = in.text();
  for (std::optional<ReportedTest>& test : report.tests)
    test = in.optional<ReportedTest>([&] { return readTest(in, report.formatVersion); });
  report.overall = in.optional<double>([&] { return in.number(); });
  report.overallStatistics = in.optional<Statistics>([&] { return readStatistics(in); });
  report.overallInterval = in.optional<MedianInterval>([&] { return readInterval(in); });
  report.advice = in.optional<std::string>([&] { return in.text(); });
  report.machineAtStart = in.optional<MachineState>([&] { return readMachine(in); });
  report.machineAtEnd = in.optional<MachineState>([&] { return readMachine(in); });
  report.warnings = readTexts(in);
  report.overallWarnings = readTexts(in);
  report.targetMet = in.optional<bool>([&] { return in.truth(); });
}

// A score as the report reader takes one: the program floors a speed at 1 and holds it as a float.
bool isScore(double value) {
  // For example, 0.5 or a value beyond float's range is rejected, while 1.0 is accepted.
  return value >= 1.0 && value <= std::numeric_limits<float>::max();
}

// A share of all the cores' time, as the report reader takes one; none where the host did not say.
bool isShare(const std::optional<double>& share) {
  // For example, a share of 1.2 or -0.1 fails, while an absent share passes.
  return !share || (*share >= 0.0 && *share <= 1.0);
}

bool holdsScores(const Statistics& statistics) {
  return statistics.values.size() <= static_cast<std::size_t>(kMostRuns) &&
         std::all_of(statistics.values.begin(), statistics.values.end(), isScore);
}

// No more runs, values, repetitions, warnings or entries than the program writes, as the reader
// holds them.
bool withinLimits(const ReportedTest& test) {
  // The repetition list and the phase list may each hold up to kMostRepetitions entries.
  const auto listFits = [](const auto& list) {
    return list.size() <= static_cast<std::size_t>(kMostRepetitions);
  };
  return isScore(test.score) && holdsScores(test.statistics) &&
         test.warnings.size() <= kMostWarnings &&
         test.samples.size() <= static_cast<std::size_t>(kMostRuns) &&
         std::all_of(test.samples.begin(), test.samples.end(), [&](const ReportedSamples& run) {
           return listFits(run.repetitionSeconds) && listFits(run.phaseSeconds) &&
                  isShare(run.otherProcessorShare) && isShare(run.stealShare);
         });
}

// What the report reader guarantees of every report it gives, and so the rest of the program
// relies on: a known run mode with its tests, the overall figures exactly for a full run, and
// scores and lists within what the program writes.
std::optional<std::string> shapeProblemOf(const Report& report) {
  // A full run must have every workload's test; any other mode must equal one workload's key and
  // have that test alone. For example, with the mode equal to one workload's key, testsFit holds
  // only when that workload has a test and all others have none. A mode matching no key leaves
  // known false.
  const bool full = report.runMode == kFullRunModeKey;
  bool known = full;
  bool testsFit = true;
  for (const Workload workload : kWorkloads) {
    const bool ran = full || report.runMode == reportKeyOf(workload);
    known = known || ran;
    testsFit = testsFit && report.test(workload).has_value() == ran;
  }
  if (!known) return "unknown run mode \"" + visibleText(report.runMode) + "\"";
  // Overall figures belong to full runs only. overall is present exactly when the run is full, and
  // a partial run must also carry no overall statistics, interval, advice or overall warnings.
  const bool overallFits = report.overall.has_value() == full &&
                           (full || (!report.overallStatistics && !report.overallInterval &&
                                     !report.advice && report.overallWarnings.empty()));
  // The terminal size is all or nothing: columns without rows, or rows without columns, is
  // rejected.
  const bool terminalFits =
      report.host.terminalColumns.has_value() == report.host.terminalRows.has_value();
  bool limitsHold = report.runs <= kMostRuns && (!report.overall || isScore(*report.overall)) &&
                    (!report.overallStatistics || holdsScores(*report.overallStatistics)) &&
                    report.warnings.size() <= kMostWarnings &&
                    report.overallWarnings.size() <= kMostWarnings;
  // Every test that is present must also be within limits; absent slots pass.
  for (const std::optional<ReportedTest>& test : report.tests)
    limitsHold = limitsHold && (!test || withinLimits(*test));
  // Every failed check except an unknown mode gives the same short message.
  if (!testsFit || !overallFits || !terminalFits || !limitsHold) return std::string("not a report");
  return std::nullopt;
}

}  // namespace

// Setup bytes depend only on the setup fields, so runs that share a setup produce equal setup
// strings.
StoredReport storedReportOf(const Report& report) {
  return {setupOf(report), runOf(report)};
}

std::variant<Report, std::string> reportOfStored(std::string_view setup, std::string_view run,
                                                 std::optional<std::int64_t> utcSeconds) {
  // A run without the marker is parsed as report text, as a file would be, whatever the setup
  // holds. Only a compact run needs a compact setup.
  if (!isCompact(run)) return parseReport(run);
  if (!isCompact(setup)) return std::string("not a report");
  Report report;
  // substr(1) drops the marker byte. The setup is read first because its format version shapes the
  // run.
  CompactReader setupBytes(setup.substr(1));
  readSetup(setupBytes, report);
  CompactReader runBytes(run.substr(1));
  readRun(runBytes, report);
  // Damage flagged on either reader, or bytes left unread in either part, reject the whole report,
  // so nothing partly read is returned.
  if (setupBytes.damaged() || runBytes.damaged() || !setupBytes.atEnd() || !runBytes.atEnd())
    return std::string("not a report");
  // The report must also have the shape the report reader itself would give.
  if (const auto problem = shapeProblemOf(report)) return *problem;
  // The instant comes from the caller and is set only once every check has passed.
  report.utcSeconds = utcSeconds;
  return report;
}

std::int64_t digestOf(std::string_view bytes) {
  // Each byte is xored in and the result multiplied, with the product wrapping modulo 2^64. Empty
  // bytes leave the starting value unchanged. The cast to signed keeps all 64 bits, so digests
  // with the top bit set come out negative.
  std::uint64_t hash = 0xcbf29ce484222325ULL;  // 64-bit FNV-1a
  for (const unsigned char byte : bytes) hash = (hash ^ byte) * 0x100000001b3ULL;
  return static_cast<std::int64_t>(hash);
}

}  // namespace keldoran
