#pragma once

#include <string>
#include <string_view>

namespace keldoran {

// What the option word asks for.
enum class ProgramAction { CpuOnly, VideoOnly, DiskOnly, Help, Doc, Full };

// The command tail without its first character, whatever it is, upper-cased.
std::string optionWordOf(std::string_view commandTail);

// The first entry of the option table that matches the whole word; anything else is help.
ProgramAction actionFor(std::string_view optionWord);

}  // namespace keldoran
