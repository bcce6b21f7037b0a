#include "control/OptionWord.h"

#include <array>
#include <utility>

#include "base/Workload.h"
#include "base/UpperCase.h"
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

std::string unknownOptionLine(std::string_view commandLine) {
  return "unknown option \"" + std::string(commandLine) + "\"; keldoran --help lists the options";
}

}  // namespace keldoran
