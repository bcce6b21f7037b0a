#include "control/OptionWord.h"

#include <array>
#include <utility>

#include "base/UpperCase.h"
#include "console/Console.h"

namespace keldoran {
namespace {

constexpr std::array<std::pair<std::string_view, ProgramAction>, 7> kOptionTable = {{
    {"CPU", ProgramAction::CpuOnly},
    {"VIDEO", ProgramAction::VideoOnly},
    {"HDISK", ProgramAction::DiskOnly},
    {"HELP", ProgramAction::Help},
    {"?", ProgramAction::Help},
    {"DOC", ProgramAction::Doc},
    {"", ProgramAction::Full},
}};

}  // namespace

std::string optionWordOf(std::string_view commandTail) {
  if (commandTail.empty()) return {};
  return upperCase(commandTail.substr(1));
}

ProgramAction actionFor(std::string_view optionWord) {
  for (const auto& [word, action] : kOptionTable) {
    if (word == optionWord) return action;
  }
  return ProgramAction::Unknown;
}

}  // namespace keldoran
