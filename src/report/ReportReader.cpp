/*
 * Parses a report's JSON text into a Report, or refuses it with one line saying why. Parsing runs
 * under ShapeGuard, a parser callback that counts entries, list lengths and nesting depth as
 * events arrive, so oversized input is stopped mid-parse. The parsed tree is then walked through
 * Fields, which checks each field's type and range and names the field by its dotted path.
 * reportFrom checks the program name and format version first, then reads the host, the tests and
 * the optional parts, tolerating fields that older formats lack. Every failure is thrown as a
 * Refusal or a JSON exception and becomes text only in parseReport.
 */
#include "report/ReportReader.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "base/VisibleText.h"
#include "figures/FigureWarnings.h"
#include "figures/RunLimits.h"
#include "report/UtcInstant.h"

namespace keldoran {
namespace {

using nlohmann::json;

// A report nests four deep; anything far deeper is not one, and is refused before it costs memory.
constexpr int kDeepestNesting = 16;

// The most entries a list of a report holds, by its key: a value or a set of samples a run, a
// run's repetitions of a test, and the warnings of a test or the machine. Any other list holds no
// more than the longest of these.
struct ListLimit {
  std::string_view key;
  // The most entries the list may hold before the report is refused.
  std::size_t most;
  // The plural noun that ends the refusal line, as in "holds more than N repetitions".
  const char* entries;
};
// Matched by key alone, wherever the list sits: the "warnings" list inside a test and the
// top-level one share kMostWarnings.
constexpr ListLimit kListLimits[] = {
    {"values", kMostRuns, "values, one a run"},
    {"samples", kMostRuns, "runs"},
    {"repetitionSeconds", kMostRepetitions, "repetitions"},
    {"repetitionWallSeconds", kMostRepetitions, "repetitions"},
    {"repetitionProcessorSeconds", kMostRepetitions, "repetitions"},
    {"warnings", kMostWarnings, "warnings"},
    {"overallWarnings", kMostWarnings, "warnings"}};
// The limit for the document itself, for a list under an unlisted key, and for a list held
// directly in another list.
constexpr ListLimit kAnyListLimit{"", kMostRepetitions, "entries"};
// Every number, text, list and object of a report together: the program writes each on a line of
// its own, indented, in more than 16 bytes, so a report it wrote holds at most half this many.
constexpr std::size_t kMostEntries = kLargestReportBytes / 8;

// The program's formulas floor a positive speed and hold it in single precision: a score is 1 or
// more and finite as a float, so medians, spreads and ratios of scores stay finite too.
constexpr double kLowestScore = 1.0;
constexpr double kHighestScore = std::numeric_limits<float>::max();

// Why a report cannot be read, as the one line says it.
struct Refusal {
  std::string what;
};

// Follows the document as it is parsed, so that a list longer or a nesting far deeper than any
// report's is refused before it costs time and memory; a list is named by its dotted path.
class ShapeGuard {
 public:
  // Called by the parser for each event with the current depth; returning true keeps every value
  // in the tree, and a Refusal thrown here ends the parse.
  bool operator()(int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    // Checked on every event, so an over-deep document is refused as soon as the parser passes 16
    // levels, not after reading it all.
    if (depth > kDeepestNesting) throw Refusal{"not a report: nested too deep"};
    switch (event) {
      case Event::key:
        // The key stays until the next container or value under it, where it names that child and
        // chooses its limit.
        key_ = parsed.get_ref<const std::string&>();
        break;
      case Event::object_start:
      case Event::array_start:
        // A container is counted as an entry of its parent before it is pushed, so it is charged
        // against the enclosing list's limit, not its own.
        countEntry();
        // The name and limit are computed while the parent is still on top of open_ and key_ still
        // holds the child's key.
        open_.push_back({event == Event::array_start, childName(), limitOfChild(), 0});
        break;
      case Event::object_end:
      case Event::array_end:
        // Each end event follows its start, so this pop matches the push above.
        open_.pop_back();
        break;
      case Event::value:
        countEntry();
        break;
    }
    return true;
  }

 private:
  // One open object or list: its dotted name, the limit taken from its key, and how many entries
  // it holds so far.
  struct Container {
    bool list = false;
    std::string name;
    ListLimit limit;
    std::size_t entries = 0;
  };

  void countEntry() {
    // The total covers every container and value at any depth, on top of the per-list limits.
    if (++entries_ > kMostEntries)
      throw Refusal{"not a report: more than " + std::to_string(kMostEntries) + " entries"};
    // Only lists are limited per container; an object's members count only toward the total.
    if (open_.empty() || !open_.back().list) return;
    const Container& list = open_.back();
    // Counts this entry in the innermost open list; when a list is allowed N entries, the entry
    // after the Nth one throws.
    if (++open_.back().entries <= list.limit.most) return;
    // A list with no name, such as a top-level one, is reported as "a list".
    throw Refusal{(list.name.empty() ? std::string("not a report: a list") : "field " + list.name) +
                  " holds more than " + std::to_string(list.limit.most) + " " + list.limit.entries};
  }

  ListLimit limitOfChild() const {
    // A list directly inside another list has no key of its own, and key_ may still hold a key
    // from an earlier field, so the general limit is used.
    if (open_.empty() || open_.back().list) return kAnyListLimit;
    for (const ListLimit& limit : kListLimits)
      if (limit.key == key_) return limit;
    return kAnyListLimit;
  }

  std::string childName() const {
    if (open_.empty()) return "";
    const Container& parent = open_.back();
    // An element of a list is named by its index; countEntry has already counted this child, hence
    // the minus one, so the first element is ".0".
    const std::string part = parent.list ? std::to_string(parent.entries - 1) : visibleText(key_);
    // Names nest by dots: the first run under a test's samples list becomes
    // "tests.<key>.samples.0".
    return parent.name.empty() ? part : parent.name + "." + part;
  }

  // The containers open at this point of the parse, innermost last.
  std::vector<Container> open_;
  // The last key read; it is meaningful only for the child that follows it.
  std::string key_;
  // Every container and value seen so far.
  std::size_t entries_ = 0;
};

std::string numberText(double number) {
  char text[32];
  // Six significant digits are enough for a refusal line: 1e300 prints as "1e+300".
  std::snprintf(text, sizeof text, "%.6g", number);
  return text;
}

// One JSON object of the report, named by its dotted path for the refusal lines.
class Fields {
 public:
  // Keeps a reference, so the parsed document must outlive every Fields made from it.
  Fields(const json& object, std::string path) : object_(object), path_(std::move(path)) {}

  std::string nameOf(const std::string& key) const {
    return path_.empty() ? key : path_ + "." + key;
  }

  bool has(const char* key) const { return object_.is_object() && object_.contains(key); }

  // Every typed reader goes through this, so a missing key is always named by its full path.
  const json& required(const char* key) const {
    if (!has(key)) throw Refusal{"missing field " + nameOf(key)};
    return object_.at(key);
  }

  Fields object(const char* key) const {
    const json& value = required(key);
    if (!value.is_object()) throw Refusal{"field " + nameOf(key) + " is not an object"};
    // The child's path extends this one, so a fault deeper down names the whole route.
    return {value, nameOf(key)};
  }

  std::string text(const char* key) const {
    const json& value = required(key);
    if (!value.is_string()) throw Refusal{"field " + nameOf(key) + " is not text"};
    return value.get<std::string>();
  }

  double number(const char* key) const { return numberOf(required(key), nameOf(key)); }

  // Like number, but also held to the score range checked in scoreOf.
  double score(const char* key) const { return scoreOf(required(key), nameOf(key)); }

  // A whole number in the text (not 3.0, not 1e300), from `minimum` to `maximum`.
  long long wholeNumber(const char* key, long long minimum, long long maximum) const {
    const json& value = required(key);
    const std::string range = std::to_string(minimum) + " to " + std::to_string(maximum);
    const auto refuse = [&] {
      return Refusal{"field " + nameOf(key) + " is not a whole number from " + range};
    };
    // Refuses 3.0 and 1e300, because the JSON type follows how the number was written.
    if (!value.is_number_integer()) throw refuse();
    // Parsed non-negative numbers are held unsigned: check the top before reading one as signed.
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() > static_cast<std::uint64_t>(maximum))
      throw refuse();
    // By here an unsigned value is at most maximum, so reading it as int64 cannot wrap: 2^63 was
    // refused when maximum is LLONG_MAX.
    const auto number = value.get<std::int64_t>();
    // The signed value is then checked on both sides, which catches negatives below minimum.
    if (number < minimum || number > maximum) throw refuse();
    return number;
  }

  // A field that is null where the host did not offer the value.
  bool isNull(const char* key) const { return required(key).is_null(); }

  // Null gives none; any other value that is not a number is still refused by number.
  std::optional<double> numberOrNull(const char* key) const {
    if (isNull(key)) return std::nullopt;
    return number(key);
  }
  // A share of all the cores' time, from 0 to 1; null where the host did not say.
  std::optional<double> shareOrNull(const char* key) const {
    const std::optional<double> share = numberOrNull(key);
    // The negated range test refuses NaN as well as values outside 0 to 1.
    if (share && !(*share >= 0.0 && *share <= 1.0))
      throw Refusal{"field " + nameOf(key) + " is a share of " + numberText(*share) +
                    "; shares are from 0 to 1"};
    return share;
  }
  std::optional<long long> wholeNumberOrNull(const char* key) const {
    if (isNull(key)) return std::nullopt;
    // Any whole number that fits in a long long is taken; no narrower range is imposed here.
    return wholeNumber(key, LLONG_MIN, LLONG_MAX);
  }
  std::optional<std::string> textOrNull(const char* key) const {
    if (isNull(key)) return std::nullopt;
    return text(key);
  }
  std::optional<bool> truthOrNull(const char* key) const {
    if (isNull(key)) return std::nullopt;
    const json& value = required(key);
    if (!value.is_boolean()) throw Refusal{"field " + nameOf(key) + " is not true or false"};
    return value.get<bool>();
  }

  const json& list(const char* key) const {
    const json& values = required(key);
    if (!values.is_array()) throw Refusal{"field " + nameOf(key) + " is not a list"};
    return values;
  }

  std::vector<double> numbers(const char* key) const {
    std::vector<double> numbers;
    // Each element is named by the list's path, not by its index.
    for (const json& value : list(key)) numbers.push_back(numberOf(value, nameOf(key)));
    return numbers;
  }

  std::vector<std::string> texts(const char* key) const {
    const json& values = list(key);
    std::vector<std::string> list;
    for (const json& value : values) {
      if (!value.is_string()) throw Refusal{"field " + nameOf(key) + " holds other than text"};
      list.push_back(value.get<std::string>());
    }
    return list;
  }

  // Reads a field only when it is there: older versions, and hand-made reports, lack some.
  template <typename Read>
  void ifPresent(const char* key, Read read) const {
    // Only presence is checked here; a present field of the wrong type is still refused by read.
    if (has(key)) read(key);
  }

  static double numberOf(const json& value, const std::string& name) {
    if (!value.is_number()) throw Refusal{"field " + name + " is not a number"};
    // get<double> converts integers too, so 3 and 3.0 both read as 3.0.
    return value.get<double>();
  }

  static double scoreOf(const json& value, const std::string& name) {
    const double score = numberOf(value, name);
    // Written as a negated range so that NaN fails too; 0.5 is refused as below 1.
    if (!(score >= kLowestScore && score <= kHighestScore))
      throw Refusal{"field " + name + " has a score of " + numberText(score) +
                    "; scores are from " + numberText(kLowestScore) + " to " +
                    numberText(kHighestScore)};
    return score;
  }

 private:
  const json& object_;
  std::string path_;
};

// Starts from the statistics passed in and overwrites only what the entry holds, so a version-1
// entry without values or a median keeps the defaults.
Statistics statisticsFrom(const Fields& entry, Statistics statistics = {}) {
  entry.ifPresent("values", [&](const char* key) {
    const json& values = entry.list(key);
    // Clearing first keeps any values passed in from mixing with the file's values.
    statistics.values.clear();
    for (const json& value : values)
      statistics.values.push_back(Fields::scoreOf(value, entry.nameOf(key)));
  });
  entry.ifPresent("median", [&](const char* key) { statistics.median = entry.number(key); });
  entry.ifPresent("minimum", [&](const char* key) { statistics.minimum = entry.number(key); });
  entry.ifPresent("maximum", [&](const char* key) { statistics.maximum = entry.number(key); });
  entry.ifPresent("coefficientOfVariation",
                  [&](const char* key) { statistics.coefficientOfVariation = entry.number(key); });
  return statistics;
}

// The median comes from the score the interval belongs to, not from the interval object, so the
// two always agree.
MedianInterval intervalFrom(const Fields& entry, double median) {
  MedianInterval interval;
  interval.median = median;
  interval.lower = entry.number("lower");
  interval.upper = entry.number("upper");
  interval.coverage = entry.number("coverage");
  return interval;
}

ReportedSamples samplesFrom(const Fields& entry) {
  ReportedSamples samples;
  // The run's clock times, wallSeconds and processorSeconds are required in every sample; the rest
  // may be absent in older formats.
  samples.repetitionSeconds = entry.numbers("repetitionSeconds");
  samples.wallSeconds = entry.number("wallSeconds");
  samples.processorSeconds = entry.number("processorSeconds");
  entry.ifPresent("phaseSeconds",
                  [&](const char* key) { samples.phaseSeconds = entry.numbers(key); });
  entry.ifPresent("otherProcessorShare",
                  [&](const char* key) { samples.otherProcessorShare = entry.shareOrNull(key); });
  entry.ifPresent("stealShare",
                  [&](const char* key) { samples.stealShare = entry.shareOrNull(key); });
  // Each clock's times are of the same repetitions as the run's clock's, or of none (an older
  // report written again).
  const auto sameRepetitions = [&](std::vector<double>& into) {
    // Returns a reader that fills the given vector; an empty list is accepted whatever the
    // repetition count.
    return [&](const char* key) {
      into = entry.numbers(key);
      // Five repetitionSeconds and four wall times, for example, are refused.
      if (!into.empty() && into.size() != samples.repetitionSeconds.size())
        throw Refusal{"field " + entry.nameOf(key) + " does not hold one time per repetition"};
    };
  };
  // Read after repetitionSeconds, the list the size check compares against.
  entry.ifPresent("repetitionWallSeconds", sameRepetitions(samples.repetitionWallSeconds));
  entry.ifPresent("repetitionProcessorSeconds",
                  sameRepetitions(samples.repetitionProcessorSeconds));
  return samples;
}

MachineState machineFrom(const Fields& entry) {
  MachineState state;
  // dateTimeUtc is required text; every other field must be present but may be null where the host
  // gave nothing.
  state.dateTimeUtc = entry.text("dateTimeUtc");
  state.loadAverage1Minute = entry.numberOrNull("loadAverage1Minute");
  state.loadAverage5Minutes = entry.numberOrNull("loadAverage5Minutes");
  state.loadAverage15Minutes = entry.numberOrNull("loadAverage15Minutes");
  state.currentFrequencyKilohertz = entry.wholeNumberOrNull("currentFrequencyKilohertz");
  state.maximumFrequencyKilohertz = entry.wholeNumberOrNull("maximumFrequencyKilohertz");
  state.frequencyGovernor = entry.textOrNull("frequencyGovernor");
  state.boostEnabled = entry.truthOrNull("boostEnabled");
  state.memoryTotalKibibytes = entry.wholeNumberOrNull("memoryTotalKibibytes");
  state.memoryAvailableKibibytes = entry.wholeNumberOrNull("memoryAvailableKibibytes");
  state.underHypervisor = entry.truthOrNull("underHypervisor");
  state.onBattery = entry.truthOrNull("onBattery");
  return state;
}

// A machine state of version 3 on: an object, or null when none was read.
std::optional<MachineState> machineOrNull(const Fields& fields, const char* key) {
  // An absent key, as in versions before 3, and a null value both give none.
  if (!fields.has(key) || fields.isNull(key)) return std::nullopt;
  return machineFrom(fields.object(key));
}

ReportedTest testFrom(const Fields& entry) {
  ReportedTest test;
  // The score is the one required field of a test; the other fields keep ReportedTest's defaults
  // when absent.
  test.score = entry.score("score");
  // The statistics fields sit in the test's own object, beside the score.
  test.statistics = statisticsFrom(entry);
  entry.ifPresent("elapsedSeconds",
                  [&](const char* key) { test.elapsedSeconds = entry.number(key); });
  entry.ifPresent("tickClockSeconds",
                  [&](const char* key) { test.tickClockSeconds = entry.number(key); });
  entry.ifPresent("preciseSeconds",
                  [&](const char* key) { test.preciseSeconds = entry.number(key); });
  entry.ifPresent("repetitions", [&](const char* key) {
    // Bounded by INT_MAX so the narrowing cast keeps the value.
    test.repetitions = static_cast<int>(entry.wholeNumber(key, 0, INT_MAX));
  });
  entry.ifPresent("clock", [&](const char* key) { test.clock = entry.text(key); });
  entry.ifPresent("interval", [&](const char* key) {
    // An interval stored as null leaves the test without one; a present interval takes the test's
    // score as its median.
    if (!entry.isNull(key)) test.interval = intervalFrom(entry.object(key), test.score);
  });
  entry.ifPresent("warnings", [&](const char* key) { test.warnings = entry.texts(key); });
  entry.ifPresent("samples", [&](const char* key) {
    const json& runs = entry.list(key);
    for (std::size_t index = 0; index < runs.size(); ++index) {
      const std::string name = entry.nameOf(key) + "." + std::to_string(index);
      // Each run must be an object and is named by its index, so a fault inside it names which
      // run.
      if (!runs[index].is_object()) throw Refusal{"field " + name + " is not an object"};
      test.samples.push_back(samplesFrom(Fields(runs[index], name)));
    }
  });
  return test;
}

HostFacts hostFrom(const Fields& fields) {
  HostFacts host;
  host.display = fields.text("display");
  if (host.display == "none") host.display = "headless";  // as version 1 named it
  // Builds a reader that stores a text field into the given member, for the optional host fields.
  const auto text = [&](std::string& into) {
    return [&](const char* key) { into = fields.text(key); };
  };
  fields.ifPresent("processorModel", text(host.processorModel));
  fields.ifPresent("coreCount", [&](const char* key) {
    // Bounded by UINT_MAX so the cast to unsigned keeps the value.
    host.coreCount = static_cast<unsigned>(fields.wholeNumber(key, 0, UINT_MAX));
  });
  fields.ifPresent("operatingSystem", text(host.operatingSystem));
  fields.ifPresent("kernel", text(host.kernel));
  fields.ifPresent("displayDetail", text(host.displayDetail));
  fields.ifPresent("displayPath", text(host.displayPath));
  fields.ifPresent("driveFileSystem", text(host.driveFileSystem));
  fields.ifPresent("driveDevice", text(host.driveDevice));
  // The terminal size is read only when present and not null; then both columns and rows are
  // required.
  if (fields.has("terminal") && !fields.required("terminal").is_null()) {
    const Fields terminal = fields.object("terminal");
    host.terminalColumns = static_cast<int>(terminal.wholeNumber("columns", 0, INT_MAX));
    host.terminalRows = static_cast<int>(terminal.wholeNumber("rows", 0, INT_MAX));
  }
  return host;
}

// The JSON document, parsed under the guard; a refusal or a parse error is thrown.
json guardedDocumentOf(std::string_view text) {
  ShapeGuard guard;
  // The callback holds the guard by reference, so the guard's counts last across the whole parse.
  const json::parser_callback_t watch = [&guard](int depth, json::parse_event_t event,
                                                 json& parsed) {
    return guard(depth, event, parsed);
  };
  // A Refusal thrown by the guard passes out through parse unchanged, beside the parser's own
  // exceptions.
  return json::parse(text, watch);
}

bool namesTheProgram(const json& document) {
  // Only the string "keldoran" matches; a value of any other type compares unequal.
  return document.is_object() && document.contains("program") && document["program"] == "keldoran";
}

Report reportFrom(const json& document) {
  if (!document.is_object()) throw Refusal{"not a report: the JSON is not an object"};
  if (!namesTheProgram(document))
    throw Refusal{"not a keldoran report: no \"program\": \"keldoran\""};
  const Fields fields(document, "");
  Report report;
  const json& version = fields.required("formatVersion");
  if (!version.is_number_integer()) throw Refusal{"field formatVersion is not a whole number"};
  // An unsigned version above INT_MAX, up to 2^64-1, would not fit int64, so it is ruled
  // unreadable before being read as signed.
  const bool readable = !version.is_number_unsigned() || version.get<std::uint64_t>() <= INT_MAX;
  if (!readable || version.get<std::int64_t>() < kOldestReadableReportVersion ||
      version.get<std::int64_t>() > kReportFormatVersion) {
    // dump() writes the version as the file gave it.
    throw Refusal{"unknown report version " + version.dump() +
                  " (this keldoran-compare reads versions " +
                  std::to_string(kOldestReadableReportVersion) + " to " +
                  std::to_string(kReportFormatVersion) + ")"};
  }
  // The value is known to lie between 1 and kReportFormatVersion, so get<int> keeps it.
  report.formatVersion = version.get<int>();
  report.runMode = fields.text("runMode");
  report.clock = fields.text("clock");
  report.host = hostFrom(fields.object("host"));
  fields.ifPresent("runs", [&](const char* key) {
    // Limited to 1 to kMostRuns; an absent field leaves 1.
    report.runs = static_cast<int>(fields.wholeNumber(key, 1, kMostRuns));
  });
  fields.ifPresent("programVersion",
                   [&](const char* key) { report.programVersion = fields.text(key); });
  fields.ifPresent("dateTime", [&](const char* key) {
    report.dateTime = fields.text(key);
    // None when the text names no instant.
    report.utcSeconds = utcSecondsOf(report.dateTime);
  });
  fields.ifPresent("measured", [&](const char* key) { report.measured = fields.text(key); });
  fields.ifPresent("preciseMinimumSeconds",
                   [&](const char* key) { report.preciseMinimumSeconds = fields.number(key); });
  fields.ifPresent("build", [&](const char* key) {
    const Fields build = fields.object(key);
    build.ifPresent("type", [&](const char* name) { report.buildType = build.text(name); });
    build.ifPresent("compiler", [&](const char* name) { report.compiler = build.text(name); });
  });

  const Fields tests = fields.object("tests");
  const bool full = report.runMode == kFullRunModeKey;
  // A full run requires every workload's test; a single-test run reads only the test keyed by its
  // run mode and ignores any others, and known stays false only when the mode matches neither.
  bool known = full;
  for (const Workload workload : kWorkloads) {
    const std::string key(reportKeyOf(workload));
    if (!full && report.runMode != key) continue;
    known = true;
    report.test(workload) = testFrom(tests.object(key.c_str()));
  }
  if (!known) throw Refusal{"unknown run mode \"" + visibleText(report.runMode) + "\""};
  if (full) {
    // Required and range-checked for full runs, and read before overallInterval, which takes it as
    // its median.
    report.overall = fields.score(kOverallReportKey.data());
    fields.ifPresent("overallStatistics", [&](const char* key) {
      report.overallStatistics = statisticsFrom(fields.object(key));
    });
    fields.ifPresent("advice", [&](const char* key) { report.advice = fields.text(key); });
    fields.ifPresent("overallInterval", [&](const char* key) {
      report.overallInterval = intervalFrom(fields.object(key), *report.overall);
    });
  }
  fields.ifPresent("sourceRevision",
                   [&](const char* key) { report.sourceRevision = fields.textOrNull(key); });
  report.machineAtStart = machineOrNull(fields, "machineAtStart");
  report.machineAtEnd = machineOrNull(fields, "machineAtEnd");
  fields.ifPresent("warnings", [&](const char* key) { report.warnings = fields.texts(key); });
  fields.ifPresent("overallWarnings",
                   [&](const char* key) { report.overallWarnings = fields.texts(key); });
  fields.ifPresent("targetMet", [&](const char* key) {
    const std::optional<bool> met = fields.truthOrNull(key);
    // Null is refused here: targetMet, when written, must be true or false.
    if (!met) throw Refusal{"field " + fields.nameOf(key) + " is not true or false"};
    report.targetMet = met;
  });
  return report;
}

}  // namespace

std::variant<Report, std::string> parseReport(std::string_view text) {
  // Only whitespace counts as empty, so a blank file gets its own line instead of a parse error.
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
    return std::string("not a report: the file is empty");
  try {
    // Refusals from the guard and from reading the tree both arrive here.
    return reportFrom(guardedDocumentOf(text));
  } catch (const Refusal& refusal) {
    return refusal.what;
  } catch (const json::parse_error& error) {
    // error.byte is where the parser stopped, so the line points into the file.
    return "not a report: not JSON (at byte " + std::to_string(error.byte) + ")";
  } catch (const json::out_of_range&) {
    // nlohmann raises out_of_range for a number such as 1e400 that overflows a double.
    return std::string("not a report: a number too large to read");
  }
}

bool isReportText(std::string_view text) {
  try {
    // Only the guard's limits and the program name are checked, so a report of an unknown version
    // or with bad fields still counts.
    return namesTheProgram(guardedDocumentOf(text));
  } catch (const Refusal&) {
    return false;
  } catch (const json::exception&) {
    // json::exception is the base of parse_error and out_of_range, so any parse fault means no.
    return false;
  }
}

}  // namespace keldoran
