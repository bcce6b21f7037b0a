#pragma once

#include <string>
#include <string_view>

namespace keldoran {

// What the option word asks for. `Unknown`: a word the table does not hold, which gets the help
// too, and a status that tells a script its command line was mistyped.
enum class ProgramAction { CpuOnly, VideoOnly, DiskOnly, Help, Doc, Full, Unknown };

// The command tail without its first character, whatever it is, upper-cased.
std::string optionWordOf(std::string_view commandTail);

// The first entry of the option table that matches the whole word; anything else is unknown.
ProgramAction actionFor(std::string_view optionWord);

}  // namespace keldoran
