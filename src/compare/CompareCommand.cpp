/*
 * Reads keldoran-compare's command line into a CompareCommand, or into a CommandEnd carrying what
 * to print and the exit status when reading stops early. Words are taken left to right: options
 * are looked up and checked for repeats and format clashes, their values are parsed in place, and
 * any other word is kept as a file. Once every word is read, settleTask picks the one task the
 * options chose, refuses options that task does not serve, and fills in defaults such as the host,
 * the baseline's place among the files and the time limit for automatic rounds.
 */
#include "compare/CompareCommand.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "base/Version.h"
#include "report/UtcInstant.h"

namespace keldoran {
namespace {

bool isFormatOption(OptionId id) {
  return id == OptionId::Csv || id == OptionId::Markdown || id == OptionId::Json;
}

// A percentage from 0 to 100 in decimal digits, such as 2 or 2.5 (not 0x10, 1e1 or inf).
std::optional<double> percentOf(std::string_view text) {
  // Only digits with at most one point followed by digits pass, so "2", "2.5" and "100" are read
  // while "2.", ".5", "-1", "1e1" and "0x10" fail before strtod sees them; the check against 100
  // then refuses "100.5".
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (whole.empty() || !digits(whole) || !digits(fraction) ||
      (point != std::string_view::npos && fraction.empty()))
    return std::nullopt;
  const double value = std::strtod(std::string(text).c_str(), nullptr);
  if (value > 100) return std::nullopt;
  return value;
}

// A whole number from 1 to `most` in at most `digitsAtMost` decimal digits.
std::optional<int> wholeNumberOf(std::string_view text, std::size_t digitsAtMost, int most) {
  // Limiting the digits keeps the value within int before stoi reads it; "0" passes the digit
  // check and is refused by the range.
  if (text.empty() || text.size() > digitsAtMost ||
      text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  const int value = std::stoi(std::string(text));
  if (value < 1 || value > most) return std::nullopt;
  return value;
}

// Splits on commas; any word that matches no score key refuses the whole list, and the scores keep
// the order they were named in.
std::optional<std::vector<ScoreKind>> scoresOf(std::string_view list) {
  std::vector<ScoreKind> scores;
  while (true) {
    const std::size_t comma = list.find(',');
    const std::string_view word = list.substr(0, comma);
    bool known = false;
    for (const ScoreKind score : kScoreKinds) {
      if (word == scoreKey(score)) {
        scores.push_back(score);
        known = true;
      }
    }
    if (!known) return std::nullopt;
    if (comma == std::string_view::npos) return scores;
    list.remove_prefix(comma + 1);
  }
}

// One line naming what was given and why it is refused: a wrong command line.
CommandEnd refuseGiven(std::string_view given, std::string_view why) {
  CommandEnd end;
  end.outcome.failWith(std::string(given) + ": " + std::string(why), CompareExitStatus::Usage);
  return end;
}

// The usage on standard error, as a command line that names nothing to do ends.
CommandEnd usageEnd() {
  CommandEnd end;
  end.outcome.said.push_back({Said::Channel::ErrorText, usageText()});
  end.outcome.status = CompareExitStatus::Usage;
  return end;
}

// The command line being read: the words left, and what they have said so far.
struct CommandWords {
  int argc = 0;
  char** argv = nullptr;
  // Starts at 1 to skip the program name; valueAfter moves it onto the value it returns, so the
  // main loop does not read that word again.
  int index = 1;
  CompareCommand command;
  std::string baselinePath;
  std::vector<const CompareOption*> options;  // each option given, once

  // With no word left after the option this gives nullopt, which the caller refuses with the
  // option's own message.
  std::optional<std::string_view> valueAfter() {
    if (index + 1 >= argc) return std::nullopt;
    return std::string_view(argv[++index]);
  }

  bool given(OptionId id) const { return givenOption(id) != nullptr; }

  const CompareOption* givenOption(OptionId id) const {
    const auto found = std::find_if(options.begin(), options.end(),
                                    [&](const CompareOption* option) { return option->id == id; });
    return found == options.end() ? nullptr : *found;
  }
};

// The value of an option that takes one, in its place in the command; how reading ends when the
// value is refused.
std::optional<CommandEnd> takeValue(const CompareOption& option, std::string_view value,
                                    CompareCommand& command, std::string& baselinePath) {
  // Refusals name the option and its value together, as in "--last 0: not a whole number from 1 to
  // 999999".
  const auto refuseValue = [&](std::string_view why) {
    return refuseGiven(std::string(option.name) + " " + std::string(value), why);
  };
  constexpr std::string_view kNotAPercentage = "not a percentage from 0 to 100, such as 2 or 2.5";
  switch (option.id) {
    case OptionId::Host:
      command.query.host = std::string(value);
      break;
    case OptionId::Since:
      // Text that utcSecondsOf cannot read as an instant leaves the query without a start and is
      // refused.
      command.query.sinceUtcSeconds = utcSecondsOf(value);
      if (!command.query.sinceUtcSeconds)
        return refuseValue(
            "not a date; give YYYY-MM-DD, or YYYY-MM-DDTHH:MM[:SS] with Z or an offset such as "
            "+01:00");
      break;
    case OptionId::Last: {
      const auto last = wholeNumberOf(value, 6, 999999);
      if (!last) return refuseValue("not a whole number from 1 to 999999");
      command.query.last = *last;
      break;
    }
    case OptionId::Run: {
      // auto sets the most rounds as a ceiling; settleTask later adds the default time limit when
      // no --max-seconds is given.
      if (value == "auto") {
        command.roundsCount = RoundsCount::Auto;
        command.rounds = kMostRounds;
        break;
      }
      const auto rounds = wholeNumberOf(value, 4, kMostRounds);
      if (!rounds) return refuseValue("not a number of rounds from 1 to 1000, or auto");
      command.rounds = *rounds;
      break;
    }
    case OptionId::MaxSeconds: {
      const auto seconds = wholeNumberOf(value, 5, 86400);
      if (!seconds) return refuseValue("not a whole number of seconds from 1 to 86400");
      command.maxSeconds = *seconds;
      break;
    }
    case OptionId::Keep:
      command.keepDirectory = std::string(value);
      break;
    case OptionId::Svg:
    case OptionId::Html:
    case OptionId::Baseline:
    case OptionId::ImportHistory:
      // A value starting with "--" is taken for a forgotten file name, so "--svg --csv" is refused
      // rather than writing a file named --csv.
      if (value.starts_with("--")) return refuseValue("needs a file, not an option");
      (option.id == OptionId::Svg        ? command.svgPath
       : option.id == OptionId::Html     ? command.htmlPath
       : option.id == OptionId::Baseline ? baselinePath
                                         : command.copiedHistory) = std::string(value);
      break;
    case OptionId::Drift:
    case OptionId::Threshold:
    case OptionId::FailIfSlower: {
      const auto percent = percentOf(value);
      if (!percent) return refuseValue(kNotAPercentage);
      if (option.id == OptionId::Drift) command.driftPercent = *percent;
      // The threshold is stored as a fraction, 2.5 becoming 0.025; drift and the gate keep the
      // percentage.
      if (option.id == OptionId::Threshold) command.rules.thresholdFraction = *percent / 100.0;
      if (option.id == OptionId::FailIfSlower) command.failIfSlowerPercent = *percent;
      break;
    }
    case OptionId::Scores: {
      const auto scores = scoresOf(value);
      if (!scores) return refuseValue("not a list of cpu, video, disk, overall");
      command.gatedScores = *scores;
      break;
    }
    default:
      break;
  }
  return std::nullopt;
}

// An option that takes no value.
std::optional<CommandEnd> takeFlag(const CompareOption& option, CompareCommand& command) {
  CommandEnd end;
  switch (option.id) {
    case OptionId::Csv:
      command.format = CompareFormat::Csv;
      break;
    case OptionId::Markdown:
      command.format = CompareFormat::Markdown;
      break;
    case OptionId::Json:
      command.format = CompareFormat::Json;
      break;
    case OptionId::Strict:
      command.strict = true;
      break;
    case OptionId::Changes:
      command.changes = true;
      break;
    case OptionId::AllHosts:
      command.allHosts = true;
      break;
    // Version and help end reading at once with their text, whatever follows them.
    case OptionId::Version:
      end.outcome.print("keldoran-compare " + std::string(kProgramVersion) + "\n");
      return end;
    case OptionId::Help:
      end.outcome.print(usageText() + "\n" + optionsHelpText());
      return end;
    default:
      break;
  }
  return std::nullopt;
}

// One option of the command line; how reading ends when it ends there.
std::optional<CommandEnd> takeOption(std::string_view argument, const CompareOption& option,
                                     CommandWords& words) {
  // Version and help are not recorded, so they may repeat and never clash; every other option may
  // be given once, and only one of the three formats.
  if (option.id != OptionId::Version && option.id != OptionId::Help) {
    for (const CompareOption* given : words.options) {
      if (isFormatOption(given->id) && isFormatOption(option.id))
        return refuseGiven(argument, "only one of --csv, --markdown and --json");
      if (given == &option) return refuseGiven(argument, "given twice");
    }
    words.options.push_back(&option);
  }
  if (option.valueName.empty()) return takeFlag(option, words.command);
  const auto value = words.valueAfter();
  // A name given empty is none; an empty number or date is refused as the value it is not.
  const bool named = option.id == OptionId::Host || option.id == OptionId::Keep ||
                     option.id == OptionId::Svg || option.id == OptionId::Html ||
                     option.id == OptionId::Baseline || option.id == OptionId::ImportHistory;
  // A missing value and an empty name are refused with the option's own description of what it
  // needs.
  if (!value || (named && value->empty())) return refuseGiven(argument, option.needs);
  return takeValue(option, *value, words.command, words.baselinePath);
}

// One word of the command line; how reading ends when it ends there.
std::optional<CommandEnd> takeWord(std::string_view argument, CommandWords& words) {
  // A known name counts as an option only with "--" or as "-h"; any other word not starting with
  // "--", such as "-cpu", is kept among the files in order.
  const CompareOption* option = optionNamed(argument);
  if (option != nullptr && (argument.starts_with("--") || argument == "-h"))
    return takeOption(argument, *option, words);
  if (argument.starts_with("--"))
    return refuseGiven(argument, "unknown option; keldoran-compare --help lists them");
  words.command.files.emplace_back(argument);
  return std::nullopt;
}

// The task the words chose, with every option serving it and the files it reads.
std::optional<CommandEnd> settleTask(CommandWords& words) {
  CompareCommand& command = words.command;
  // One task word chooses; of two, the later in this order is refused naming the earlier.
  constexpr std::array<std::pair<OptionId, CompareTask>, 5> kTaskOptions{
      {{OptionId::History, CompareTask::History},
       {OptionId::Import, CompareTask::Import},
       {OptionId::Run, CompareTask::Run},
       {OptionId::Hosts, CompareTask::Hosts},
       {OptionId::ImportHistory, CompareTask::ImportHistory}}};
  const CompareOption* chosen = nullptr;
  // With --history and --run both given, --run is the one refused, as "not with --history", since
  // History comes first here.
  for (const auto& [id, task] : kTaskOptions) {
    const CompareOption* option = words.givenOption(id);
    if (option == nullptr) continue;
    if (chosen != nullptr)
      return refuseGiven(option->name, "not with " + std::string(chosen->name));
    chosen = option;
    command.task = task;
  }
  // Each option's serves mask must include the chosen task's bit; the task words themselves are
  // exempt.
  for (const CompareOption* option : words.options) {
    if (!isTaskWord(*option) && (option->serves & taskBit(command.task)) == 0)
      return refuseGiven(option->name, notServedText(*option, command.task));
  }
  if (words.given(OptionId::Scores) && !command.failIfSlowerPercent)
    return refuseGiven("--scores", "only with --fail-if-slower, whose scores it chooses");
  if (command.task == CompareTask::History) {
    if (!command.files.empty())
      return refuseGiven(command.files.front(), "not with --history, whose runs are the reports");
    if (command.changes) {
      if (words.given(OptionId::Baseline)) return refuseGiven("--baseline", "not with --changes");
      if (words.given(OptionId::Svg)) return refuseGiven("--svg", "not with --changes");
      if (words.given(OptionId::Html)) return refuseGiven("--html", "not with --changes");
      if (command.allHosts) return refuseGiven("--all-hosts", "not with --changes");
      // --changes looks at kChangesDefaultRuns runs unless --last says otherwise.
      if (!words.given(OptionId::Last)) command.query.last = kChangesDefaultRuns;
    }
    // History takes no report files, so a baseline becomes the only file.
    if (!words.baselinePath.empty()) command.files.push_back(words.baselinePath);
    if (command.allHosts && words.given(OptionId::Host))
      return refuseGiven("--all-hosts", "not with --host, which names one");
    // One picture or document is one host's: the page holds every host.
    for (const OptionId one : {OptionId::Svg, OptionId::Csv, OptionId::Json})
      if (command.allHosts && words.given(one))
        return refuseGiven(words.givenOption(one)->name,
                           "not with --all-hosts, whose hosts --html draws on one page");
    // Without --host the history read is this machine's.
    if (command.query.host.empty()) command.query.host = thisHostName();
    return std::nullopt;
  }
  if (command.task == CompareTask::Hosts || command.task == CompareTask::ImportHistory) {
    // These tasks read no report files.
    if (!command.files.empty())
      return refuseGiven(command.files.front(), "not with " + std::string(chosen->name));
    return std::nullopt;
  }
  // Elsewhere the baseline goes first among the files, whatever its place on the line.
  if (!words.baselinePath.empty()) command.files.insert(command.files.begin(), words.baselinePath);
  // With no report file at all, the usage is shown with the usage status.
  if (command.files.empty()) return usageEnd();
  // --run compares a base and a candidate with at most one more word after them; any other count
  // shows the usage.
  if (command.task == CompareTask::Run && (command.files.size() < 2 || command.files.size() > 3))
    return usageEnd();
  if (command.roundsCount == RoundsCount::Auto && !command.maxSeconds)
    command.maxSeconds = kAutoMaxSeconds;
  // Imported reports given no --host are filed under "imported".
  if (command.task == CompareTask::Import && command.query.host.empty())
    command.query.host = "imported";
  return std::nullopt;
}

}  // namespace

std::string usageText() {
  return "usage: keldoran-compare [--csv | --markdown | --json] [--svg FILE] [--threshold PCT] "
         "[--baseline FILE] [--drift PCT] [--fail-if-slower PCT [--scores cpu,video,disk,overall]] "
         "[--strict] "
         "REPORT.json [REPORT.json ...]\n"
         "       keldoran-compare --history [--csv | --markdown | --json] [--host H] [--last N] "
         "[--since DATE] [--threshold PCT] [--baseline FILE] [--svg FILE] [--html FILE] "
         "[--all-hosts]\n"
         "       keldoran-compare --history --changes [--csv | --markdown | --json] [--host H] "
         "[--last N] [--since DATE] [--threshold PCT]\n"
         "       keldoran-compare --import [--host H] REPORT.json [REPORT.json ...]\n"
         "       keldoran-compare --run ROUNDS|auto [--max-seconds S] [--keep DIR] [FORMAT AND "
         "GATE "
         "OPTIONS] BASE "
         "CANDIDATE [-cpu | -video | -hdisk]\n"
         "       keldoran-compare --hosts\n"
         "       keldoran-compare --import-history FILE.db\n";
}

// Stops at the first word that ends reading, so a later mistake is not reported once an earlier
// one is; --help or --version likewise ends reading before the words after it are checked.
std::variant<CompareCommand, CommandEnd> parseCompareCommand(int argc, char** argv) {
  CommandWords words;
  words.argc = argc;
  words.argv = argv;
  for (; words.index < argc; ++words.index) {
    if (auto end = takeWord(argv[words.index], words)) return std::move(*end);
  }
  // settleTask runs only after every word is read, since the task word may come after options that
  // depend on it.
  if (auto end = settleTask(words)) return std::move(*end);
  return words.command;
}

}  // namespace keldoran
