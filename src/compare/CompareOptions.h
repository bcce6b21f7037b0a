#pragma once

#include <span>
#include <string>
#include <string_view>

namespace keldoran {

// What the command line asks for: a comparison of reports, the history, an import into it,
// rounds of two programs run in turn and compared, the history's hosts, or another history copied
// into it.
enum class CompareTask { Compare, History, Import, Run, Hosts, ImportHistory };

// Which tasks an option serves, one bit each by CompareTask.
using TaskSet = unsigned;
constexpr TaskSet taskBit(CompareTask task) {
  return 1u << static_cast<unsigned>(task);
}
inline constexpr TaskSet kEveryTask = 0x3Fu;

// Each option keldoran-compare takes.
enum class OptionId {
  Baseline, Threshold, FailIfSlower, Scores, Strict, Drift, Csv, Markdown, Json, Svg, Html,
  AllHosts,
  History, Changes, Host, Last, Since, Import, Run, MaxSeconds, Keep, Hosts, ImportHistory, Version, Help,
};

// One option: the one place its name, value, help and the tasks it serves are said, from which
// the parser, --help, the refusals and the README's options table are made.
struct CompareOption {
  OptionId id;
  std::string_view name;       // "--threshold"
  std::string_view valueName;  // "PCT"; empty: the option takes no value
  std::string_view needs;      // what the value must be, as a missing one is refused
  TaskSet serves;              // a task word (--history, --import, --run, ...) chooses, serves none
  std::string_view help;       // what it does: --help's and the README's words
};

std::span<const CompareOption> compareOptions();

// The option named `name` (-h is --help); none for a word no option has.
const CompareOption* optionNamed(std::string_view name);

bool isTaskWord(const CompareOption& option);

// Why an option does not serve the task, as its refusal says it: "not with --history",
// "only with --history or --import".
std::string notServedText(const CompareOption& option, CompareTask task);

// The options as --help lists them, each name with its value and its help under it.
std::string optionsHelpText();

// The options as the README's Markdown table, the header first.
std::string optionsTableText();

// The options as the manual page's OPTIONS section lists them, in roff: a tagged paragraph each.
std::string optionsManualText();

}  // namespace keldoran
