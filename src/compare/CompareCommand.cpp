#include "compare/CompareCommand.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>

#include "base/Version.h"
#include "report/UtcInstant.h"
#include "report/VisibleText.h"

namespace keldoran {
namespace {

bool isFormatOption(std::string_view word) {
  return word == "--csv" || word == "--markdown" || word == "--json";
}

// Whether an option serves the task; an option that would do nothing is refused, not ignored.
bool serves(std::string_view option, CompareTask task) {
  // A baseline report has no place among the programs of --run.
  if (option == "--baseline") return task == CompareTask::Compare || task == CompareTask::History;
  if (option == "--svg" || option == "--threshold") return task != CompareTask::Import;
  if (option == "--host") return task != CompareTask::Compare;
  if (option == "--last" || option == "--since") return task == CompareTask::History;
  if (option == "--keep") return task == CompareTask::Run;
  if (option == "--drift") return task == CompareTask::Compare;
  if (isFormatOption(option)) return task != CompareTask::Import;
  // --strict and the gate.
  return task == CompareTask::Compare || task == CompareTask::Run;
}

// Why an option does not serve the task, as its refusal says it.
std::string notServedText(std::string_view option, CompareTask task) {
  if (task == CompareTask::History) return "not with --history";
  if (task == CompareTask::Import) return "not with --import";
  if (task == CompareTask::Run) return "not with --run";
  if (option == "--keep") return "only with --run";
  return serves(option, CompareTask::Import) ? "only with --history or --import"
                                             : "only with --history";
}

// A percentage from 0 to 100 in decimal digits, such as 2 or 2.5 (not 0x10, 1e1 or inf).
std::optional<double> percentOf(std::string_view text) {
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

std::optional<std::vector<ComparedScore>> scoresOf(std::string_view list) {
  std::vector<ComparedScore> scores;
  while (true) {
    const std::size_t comma = list.find(',');
    const std::string_view word = list.substr(0, comma);
    bool known = false;
    for (const ComparedScore score : kComparedScores) {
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
  std::fprintf(stderr, "keldoran-compare: %s: %s\n", visibleText(given).c_str(),
               std::string(why).c_str());
  return {exitCodeOf(CompareExitStatus::Usage)};
}

// The command line being read: the words left, and what they have said so far.
struct CommandWords {
  int argc = 0;
  char** argv = nullptr;
  int index = 1;
  CompareCommand command;
  std::string baselinePath;
  bool history = false;
  bool import = false;
  bool run = false;
  std::vector<std::string_view> options;  // each option word given, once

  std::optional<std::string_view> valueAfter() {
    if (index + 1 >= argc) return std::nullopt;
    return std::string_view(argv[++index]);
  }
};

// An option that takes a value; none when `argument` is not one, else how reading it ended
// (status 0: taken).
std::optional<CommandEnd> takeValue(std::string_view argument, CommandWords& words) {
  CompareCommand& command = words.command;
  const auto refuse = [&](std::string_view why) { return refuseGiven(argument, why); };
  const auto refuseValue = [&](std::string_view value, std::string_view why) {
    return refuseGiven(std::string(argument) + " " + std::string(value), why);
  };
  if (argument == "--host") {
    const auto value = words.valueAfter();
    if (!value || value->empty()) return refuse("needs a host name");
    command.query.host = std::string(*value);
  } else if (argument == "--since") {
    const auto value = words.valueAfter();
    if (!value) return refuse("needs a date");
    command.query.sinceUtcSeconds = utcSecondsOf(*value);
    if (!command.query.sinceUtcSeconds)
      return refuseValue(*value,
                         "not a date; give YYYY-MM-DD, or YYYY-MM-DDTHH:MM[:SS] with Z or an "
                         "offset such as +01:00");
  } else if (argument == "--last") {
    const auto value = words.valueAfter();
    if (!value) return refuse("needs a whole number from 1 to 999999");
    const std::string digits(*value);
    if (digits.empty() || digits.size() > 6 ||
        digits.find_first_not_of("0123456789") != std::string::npos || std::stoi(digits) < 1)
      return refuseValue(digits, "not a whole number from 1 to 999999");
    command.query.last = std::stoi(digits);
  } else if (argument == "--run") {
    const auto value = words.valueAfter();
    if (!value) return refuse("needs a number of rounds from 1 to 1000");
    const std::string digits(*value);
    if (digits.empty() || digits.size() > 4 ||
        digits.find_first_not_of("0123456789") != std::string::npos || std::stoi(digits) < 1 ||
        std::stoi(digits) > 1000)
      return refuseValue(digits, "not a number of rounds from 1 to 1000");
    command.rounds = std::stoi(digits);
    words.run = true;
  } else if (argument == "--keep") {
    const auto value = words.valueAfter();
    if (!value || value->empty()) return refuse("needs a directory");
    command.keepDirectory = std::string(*value);
  } else if (argument == "--drift") {
    const auto value = words.valueAfter();
    if (!value) return refuse("needs a percentage from 0 to 100");
    command.driftPercent = percentOf(*value);
    if (!command.driftPercent)
      return refuseValue(*value, "not a percentage from 0 to 100, such as 2 or 2.5");
  } else if (argument == "--svg" || argument == "--baseline") {
    const auto value = words.valueAfter();
    if (!value || value->empty()) return refuse("needs a file");
    if (value->starts_with("--")) return refuseValue(*value, "needs a file, not an option");
    (argument == "--svg" ? command.svgPath : words.baselinePath) = std::string(*value);
  } else if (argument == "--threshold" || argument == "--fail-if-slower") {
    const auto value = words.valueAfter();
    if (!value) return refuse("needs a percentage from 0 to 100");
    const auto percent = percentOf(*value);
    if (!percent) return refuseValue(*value, "not a percentage from 0 to 100, such as 2 or 2.5");
    if (argument == "--threshold")
      command.rules.thresholdFraction = *percent / 100.0;
    else
      command.failIfSlowerPercent = *percent;
  } else if (argument == "--scores") {
    const auto value = words.valueAfter();
    if (!value) return refuse("needs a list of cpu, video, disk, overall");
    const auto scores = scoresOf(*value);
    if (!scores) return refuseValue(*value, "not a list of cpu, video, disk, overall");
    command.gatedScores = *scores;
  } else {
    return std::nullopt;
  }
  return CommandEnd{0};
}

// One word of the command line; how reading ends when it ends there.
std::optional<CommandEnd> takeWord(std::string_view argument, CommandWords& words) {
  if (argument.starts_with("--") && argument != "--version" && argument != "--help") {
    for (const std::string_view given : words.options) {
      if (isFormatOption(given) && isFormatOption(argument))
        return refuseGiven(argument, "only one of --csv, --markdown and --json");
      if (given == argument) return refuseGiven(argument, "given twice");
    }
    words.options.push_back(argument);
  }
  CompareCommand& command = words.command;
  if (argument == "--csv") {
    command.format = CompareFormat::Csv;
  } else if (argument == "--markdown") {
    command.format = CompareFormat::Markdown;
  } else if (argument == "--json") {
    command.format = CompareFormat::Json;
  } else if (argument == "--strict") {
    command.strict = true;
  } else if (argument == "--history") {
    words.history = true;
  } else if (argument == "--import") {
    words.import = true;
  } else if (argument == "--version") {
    std::printf("keldoran-compare %s\n", kProgramVersion);
    return CommandEnd{0};
  } else if (argument == "--help" || argument == "-h") {
    usage();
    return CommandEnd{0};
  } else if (const auto taken = takeValue(argument, words)) {
    if (taken->status != 0) return taken;
  } else if (argument.starts_with("--")) {
    return refuseGiven(argument, "unknown option; keldoran-compare --help lists them");
  } else {
    command.files.emplace_back(argument);
  }
  return std::nullopt;
}

// The task the words chose, with every option serving it and the files it reads.
std::optional<CommandEnd> settleTask(CommandWords& words) {
  CompareCommand& command = words.command;
  if (words.history && words.import) return refuseGiven("--import", "not with --history");
  if (words.run && (words.history || words.import))
    return refuseGiven("--run", words.history ? "not with --history" : "not with --import");
  command.task = words.run       ? CompareTask::Run
                 : words.history ? CompareTask::History
                 : words.import  ? CompareTask::Import
                                 : CompareTask::Compare;
  for (const std::string_view option : words.options) {
    if (option != "--history" && option != "--import" && option != "--run" &&
        !serves(option, command.task))
      return refuseGiven(option, notServedText(option, command.task));
  }
  const auto& options = words.options;
  if (std::find(options.begin(), options.end(), "--scores") != options.end() &&
      !command.failIfSlowerPercent)
    return refuseGiven("--scores", "only with --fail-if-slower, whose scores it chooses");
  if (command.task == CompareTask::History) {
    if (!command.files.empty())
      return refuseGiven(command.files.front(), "not with --history, whose runs are the reports");
    if (!words.baselinePath.empty()) command.files.push_back(words.baselinePath);
    if (command.query.host.empty()) command.query.host = thisHostName();
    return std::nullopt;
  }
  if (!words.baselinePath.empty()) command.files.insert(command.files.begin(), words.baselinePath);
  if (command.files.empty()) return CommandEnd{usage()};
  if (command.task == CompareTask::Run && (command.files.size() < 2 || command.files.size() > 3))
    return CommandEnd{usage()};
  if (command.task == CompareTask::Import && command.query.host.empty())
    command.query.host = "imported";
  return std::nullopt;
}

}  // namespace

int usage() {
  std::fprintf(stderr,
               "usage: keldoran-compare [--csv | --markdown | --json] [--svg FILE] [--threshold "
               "PCT] [--baseline FILE] [--fail-if-slower PCT [--scores cpu,video,disk,overall]] "
               "[--strict] REPORT.json [REPORT.json ...]\n"
               "       keldoran-compare --history [--csv | --markdown | --json] [--host H] "
               "[--last N] [--since DATE] [--threshold PCT] [--baseline FILE] [--svg FILE]\n"
               "       keldoran-compare --import [--host H] REPORT.json [REPORT.json ...]\n"
               "       keldoran-compare --run ROUNDS [--keep DIR] [FORMAT AND GATE OPTIONS] BASE "
               "CANDIDATE [-cpu | -video | -hdisk]\n");
  return exitCodeOf(CompareExitStatus::Usage);
}

std::variant<CompareCommand, CommandEnd> parseCompareCommand(int argc, char** argv) {
  CommandWords words;
  words.argc = argc;
  words.argv = argv;
  for (; words.index < argc; ++words.index) {
    if (const auto end = takeWord(argv[words.index], words)) return *end;
  }
  if (const auto end = settleTask(words)) return *end;
  return words.command;
}

}  // namespace keldoran
