#include "control/OptionWord.h"

#include <array>
#include <cctype>
#include <optional>
#include <utility>
#include <vector>

#include "base/EditDistance.h"
#include "base/UpperCase.h"
#include "base/Workload.h"
#include "console/Console.h"

namespace keldoran {
namespace {

// The rest of the option table, after the words that run one workload alone. "--help" and "-h"
// lose their first character as every option does.
constexpr std::array<std::pair<std::string_view, ProgramAction>, 6> kOtherOptions = {{
    {"HELP", SideCommand::Help},
    {"?", SideCommand::Help},
    {"-HELP", SideCommand::Help},
    {"H", SideCommand::Help},
    {"DOC", SideCommand::Doc},
    {"", RunMode::Full},
}};

}  // namespace

std::string optionWordOf(std::string_view commandTail) {
  if (commandTail.empty()) return {};
  return upperCase(commandTail.substr(1));
}

ProgramAction actionFor(std::string_view optionWord) {
  for (const WorkloadNames& names : kWorkloadNames) {
    if (names.optionWord == optionWord) return names.aloneMode;
  }
  for (const auto& [word, action] : kOtherOptions) {
    if (word == optionWord) return action;
  }
  return SideCommand::Unknown;
}

bool showsGraphicsScreen(const ProgramAction& action) {
  const RunMode* mode = std::get_if<RunMode>(&action);
  return mode != nullptr && (*mode == RunMode::Full || *mode == RunMode::VideoOnly);
}

ProgramAction actionOfCommandLine(std::string_view commandLine) {
  const std::size_t first = commandLine.find_first_not_of(' ');
  return actionFor(optionWordOf(first == std::string_view::npos ? "" : commandLine.substr(first)));
}

// The option a mistyped word most likely meant, as the help writes it ("-cpu"): the word without
// its leading minus signs or slashes and trailing blanks, at most one edit from the option.
std::optional<std::string> nearestOption(std::string_view commandLine) {
  std::string_view word = commandLine;
  while (!word.empty() && (word.front() == '-' || word.front() == '/' || word.front() == ' '))
    word.remove_prefix(1);
  while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
  const std::string typed = upperCase(word);
  std::vector<std::string_view> options;
  for (const WorkloadNames& names : kWorkloadNames) options.push_back(names.optionWord);
  options.insert(options.end(), {"DOC", "HELP"});
  for (const std::string_view option : options) {
    if (editDistance(typed, option) > 1) continue;
    std::string written = "-";
    for (const char letter : option) written += static_cast<char>(std::tolower(letter));
    return written;
  }
  return std::nullopt;
}

std::string unknownOptionLine(std::string_view commandLine) {
  const std::string named = "unknown option \"" + std::string(commandLine) + "\"; ";
  if (const auto nearest = nearestOption(commandLine))
    return named + "did you mean " + *nearest + "?";
  return named + "keldoran --help lists the options";
}

}  // namespace keldoran
