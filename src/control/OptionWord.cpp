#include "control/OptionWord.h"

#include <array>
#include <utility>

#include "base/Workload.h"
#include "base/UpperCase.h"
#include "console/Console.h"

namespace keldoran {
namespace {

// The rest of the option table, after the words that run one workload alone.
constexpr std::array<std::pair<std::string_view, ProgramAction>, 4> kOtherOptions = {{
    {"HELP", SideCommand::Help},
    {"?", SideCommand::Help},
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

}  // namespace keldoran
