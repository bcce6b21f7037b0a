#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "base/RunMode.h"

namespace keldoran {

// The commands that run no benchmark. `Unknown`: a word the table does not hold, which gets the
// help too, and a status that tells a script its command line was mistyped.
enum class SideCommand { Help, Doc, Unknown };

// What the option word asks for: a benchmark run in one of the run modes, or a side command.
using ProgramAction = std::variant<RunMode, SideCommand>;

// The command tail without its first character, whatever it is, upper-cased.
std::string optionWordOf(std::string_view commandTail);

// The first entry of the option table that matches the whole word; anything else is unknown.
ProgramAction actionFor(std::string_view optionWord);

}  // namespace keldoran
