/*
 * Reads the run's configuration from environment settings described by one table of rows. Each row
 * gives a variable's name, its default text, a parser that writes into RunConfiguration, the words
 * it accepts and its documentation. readRunConfiguration first takes a snapshot of the host
 * variables, then feeds each row its given value or its default in table order, stopping at the
 * first refusal. settingsTableText renders the same rows as a Markdown table, so the documentation
 * and the parsing come from one source.
 */
#include "control/SettingsTable.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "base/Verify.h"
#include "control/RunSettings.h"
#include "figures/RunLimits.h"
#include "history/HistorySetting.h"

namespace keldoran {
namespace {

// The order of this array is the order in which a refusal lists the accepted words.
constexpr DisplaySetting kDisplaySettings[] = {DisplaySetting::Auto, DisplaySetting::Terminal,
                                               DisplaySetting::Window, DisplaySetting::None};
constexpr ClockKind kClockKinds[] = {ClockKind::Ticks, ClockKind::Precise, ClockKind::Processor};

// The words a setting of this kind accepts, as a refusal lists them.
template <typename Words>
std::string wordsOf(const Words& words) {
  std::string text;
  // The names are joined with commas, in array order, with none before the first.
  for (const auto word : words) text += (text.empty() ? "" : ", ") + std::string(nameOf(word));
  return text;
}

// Matching is exact and case-sensitive. When nothing matches, `into` keeps its earlier value and
// the caller gets false.
template <typename Words, typename Word>
bool parseWord(std::string_view value, const Words& words, Word& into) {
  for (const Word word : words) {
    if (nameOf(word) == value) {
      into = word;
      return true;
    }
  }
  return false;
}

bool parseDisplay(std::string_view value, RunConfiguration& configuration) {
  return parseWord(value, kDisplaySettings, configuration.display);
}

bool parseClock(std::string_view value, RunConfiguration& configuration) {
  return parseWord(value, kClockKinds, configuration.measurement.clock);
}

bool parseDrive(std::string_view value, RunConfiguration& configuration) {
  // An empty value is the default, the start directory, and it is accepted without being checked.
  if (value.empty()) {
    configuration.drive = configuration.startDirectory;
    return true;
  }
  std::error_code error;
  configuration.drive = std::filesystem::path(std::string(value));
  // The error_code overload keeps is_directory from throwing; a path that cannot be examined, or
  // that is not a directory, is refused.
  return std::filesystem::is_directory(configuration.drive, error);
}

// A file the program writes once the run is over: one naming a folder, or in a folder that is not
// there, is refused before the run rather than after it; writing says what else went wrong.
template <std::filesystem::path RunConfiguration::*kPath>
bool parseOutputPath(std::string_view value, RunConfiguration& configuration) {
  // The raw text is stored, not the joined path; an empty value leaves the output unset.
  configuration.*kPath = std::string(value);
  if (value.empty()) return true;
  // A relative value is taken from the start directory, while an absolute one replaces it under
  // path's operator/.
  const std::filesystem::path path = configuration.startDirectory / std::string(value);
  const std::filesystem::path name = path.filename();
  std::error_code error;
  // A name ending in a separator, such as "out/", has an empty filename and is refused, as are
  // ".", ".." and an existing directory.
  if (name.empty() || name == "." || name == ".." || std::filesystem::is_directory(path, error))
    return false;
  // The file itself need not exist, but its folder must: "reports/run.json" is accepted only when
  // the start directory holds a reports directory.
  return std::filesystem::is_directory(path.parent_path(), error);
}

bool parseRuns(std::string_view value, RunConfiguration& configuration) {
  // "auto" switches to automatic runs with AutomaticRuns' defaults, which KELDORAN_MAX_SECONDS may
  // then change; the fixed count is left as it was.
  if (isAutomaticRunsSetting(value)) {
    configuration.automaticRuns = AutomaticRuns{};
    return true;
  }
  const auto runs = runCountSetting(value);
  if (runs) configuration.runs = *runs;
  return runs.has_value();
}

bool parseMaximumSeconds(std::string_view value, RunConfiguration& configuration) {
  const auto seconds = maximumSecondsSetting(value);
  // Read after KELDORAN_RUNS; a fixed count of runs has no time limit to keep.
  if (seconds && configuration.automaticRuns)
    configuration.automaticRuns->maximumSeconds = static_cast<double>(*seconds);
  // The default "300" is parsed on every read, so with a fixed count a given value is still
  // checked even though nothing keeps it.
  return seconds.has_value();
}

bool parseMinimumSeconds(std::string_view value, RunConfiguration& configuration) {
  const auto seconds = minimumSecondsSetting(value);
  if (seconds) configuration.measurement.minimumSeconds = *seconds;
  return seconds.has_value();
}

bool parsePixels(std::string_view value, RunConfiguration& configuration) {
  return parseWord(value, kPixelChoices, configuration.pixels);
}

// Read as keldoran-compare reads it; the host's variables, read first, give the default file.
bool parseHistory(std::string_view value, RunConfiguration& configuration) {
  if (!isHistorySetting(value)) return false;
  const HostVariables& host = configuration.host;
  // The lookup answers only HOME and XDG_DATA_HOME, taken from the snapshot made in
  // readRunConfiguration rather than from the process environment. An empty variable counts as
  // unset, so an empty XDG_DATA_HOME leads to the HOME-based default.
  configuration.history =
      historyPlaceOf(std::string(value), [&host](const char* name) -> const char* {
        const std::string_view asked = name;
        const std::string* given = asked == "HOME"            ? &host.home
                                   : asked == "XDG_DATA_HOME" ? &host.dataHome
                                                              : nullptr;
        return given == nullptr || given->empty() ? nullptr : given->c_str();
      });
  return true;
}

// The order of reading decides which refusal a run with several unknown values gets.
std::vector<SettingRow> makeRows() {
  // Moving KELDORAN_MAX_SECONDS above KELDORAN_RUNS would lose its value, since automaticRuns
  // would not yet be set when it is read.
  return {
      {"KELDORAN_DISPLAY", "auto", parseDisplay, wordsOf(kDisplaySettings),
       "`auto`, `terminal`, `window` or `none`",
       "a window for the graphics screen when a window system answers, else the terminal; `none` "
       "when standard output is not a terminal"},
      {"KELDORAN_CLOCK", "ticks", parseClock, wordsOf(kClockKinds),
       "`ticks`: the old 18.2 Hz clock; `precise`: each test's timed work repeated for at least "
       "`KELDORAN_MIN_SECONDS` on the host's monotonic clock, the score from the fastest "
       "repetition; `processor`: the same, timed by the processor time the program and the "
       "processes it waited for spent, which other programs on a busy machine barely change",
       ""},
      {"KELDORAN_DRIVE", "", parseDrive, "the path of an existing directory",
       "an existing host directory that stands for the root of the current drive (the disk test "
       "works there)",
       "the start directory"},
      {"KELDORAN_SCREENSHOT", "", parseOutputPath<&RunConfiguration::screenshotPath>,
       "the path of a PNG file to write, in an existing directory",
       "PNG path: each time the text screen follows the graphics screen, the graphics screen as "
       "it stood is saved there (640×480, the 16-colour palette); never inside a test's timed "
       "span",
       "unset"},
      {"KELDORAN_REPORT", "", parseOutputPath<&RunConfiguration::reportPath>,
       "the path of a JSON file to write, in an existing directory",
       "path of a JSON report written after a completed benchmark run", "unset"},
      {"KELDORAN_RUNS", "1", parseRuns,
       "a whole number from 1 to " + std::to_string(kMostRuns) + ", or auto",
       "how many times the selected run (full or one test) is repeated, 1 to " +
           std::to_string(kMostRuns) +
           "; the report holds every run's scores with their median, spread and interval. "
           "`auto`: repeated until every score's 95% interval is within ±1% of its median, at "
           "least 5 runs, within `KELDORAN_MAX_SECONDS`",
       ""},
      {"KELDORAN_MAX_SECONDS", "300", parseMaximumSeconds, "whole seconds from 1 to 86400",
       "with `KELDORAN_RUNS=auto`, the most seconds of measuring: no run starts that would end "
       "past it",
       ""},
      {"KELDORAN_MIN_SECONDS", "1", parseMinimumSeconds,
       "seconds above 0 and at most 3600, such as 1 or 0.5",
       "with the precise clock, how long each test's work is repeated: seconds above 0, at most "
       "3600 (`0.5`, `2`)",
       ""},
      {kHistoryVariable, "", parseHistory, std::string(kHistoryAccepted),
       "the SQLite file every completed benchmark run is recorded in (not a directory), a "
       "PostgreSQL server's `postgresql://` URL that a fleet records into, or `off` for none",
       "`$XDG_DATA_HOME/keldoran/history.db`, else `~/.local/share/keldoran/history.db`"},
      {"KELDORAN_PIXELS", "auto", parsePixels, wordsOf(kPixelChoices),
       "`auto`, `kitty`, `sixel` or `off`: how a terminal shows the graphics screen; `kitty` and "
       "`sixel` use that protocol without asking which it has, `off` keeps half-block cells; a "
       "text area of 640x480 pixels or more (sixel: less a row) shows the image scaled by a whole "
       "factor, at most eightfold; a smaller one down to 320x240 shows it shrunk (7/8 to 1/2, "
       "thin lines kept), a still smaller one cells, and says so after the run; so does one that "
       "says its text area exceeds 16384 pixels a side",
       "the terminal is asked when a run shows the graphics screen (a full run, `-video`) and the "
       "best it answers is used (kitty, then sixel), else cells; never inside tmux or screen"},
  };
}

std::string defaultColumnOf(const SettingRow& row) {
  // A row with an empty default shows only its note, so KELDORAN_DRIVE's column reads "the start
  // directory". KELDORAN_MAX_SECONDS, which has no note, shows "`300`" alone, and KELDORAN_DISPLAY
  // shows "`auto`: " followed by its note.
  if (row.defaultValue.empty()) return std::string(row.defaultNote);
  std::string text = "`" + std::string(row.defaultValue) + "`";
  if (!row.defaultNote.empty()) text += ": " + std::string(row.defaultNote);
  return text;
}

}  // namespace

std::span<const SettingRow> settingRows() {
  // The table is built once, on the first call; the span views a static vector that lives until
  // the program ends.
  static const std::vector<SettingRow> kRows = makeRows();
  return kRows;
}

std::string settingsTableText() {
  // A Markdown header row and its alignment row come first, then each setting adds one row.
  std::string text = "| variable | meaning | default |\n|---|---|---|\n";
  for (const SettingRow& row : settingRows()) {
    text += "| `" + std::string(row.name) + "` | " + std::string(row.meaning) + " | " +
            defaultColumnOf(row) + " |\n";
  }
  return text;
}

std::variant<RunConfiguration, std::string> readRunConfiguration(
    const EnvironmentLookup& environment, const std::filesystem::path& startDirectory) {
  RunConfiguration configuration;
  configuration.startDirectory = startDirectory;
  // First: the history's default file is found from them.
  const auto value = [&environment](const char* name) { return valueOf(environment, name); };
  configuration.host = {.term = value("TERM"),
                        .colourTerm = value("COLORTERM"),
                        .tmux = value("TMUX"),
                        .screenSession = value("STY"),
                        .display = value("DISPLAY"),
                        .waylandDisplay = value("WAYLAND_DISPLAY"),
                        .dataHome = value("XDG_DATA_HOME"),
                        .home = value("HOME")};
  for (const SettingRow& row : settingRows()) {
    const std::string given = valueOf(environment, row.name);
    // A variable that is set but empty is treated as unset and takes the default.
    if (given.empty()) {
      // A default that its own parser refuses is handed to verify as a failed condition rather
      // than returned as a refusal.
      verify(row.parse(row.defaultValue, configuration), "a setting accepts its own default");
      continue;
    }
    // The first refused value ends the read and later rows are not parsed; refusalOf receives the
    // variable, the given text and the accepted words.
    if (!row.parse(given, configuration)) return refusalOf(row.name, given, row.accepted);
  }
  return configuration;
}

}  // namespace keldoran
