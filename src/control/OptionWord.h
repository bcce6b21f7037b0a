#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "base/RunMode.h"

namespace keldoran {

// The commands that run no benchmark. `Unknown`: a word the table does not hold, which shows
// nothing and ends with a status that tells a script its command line was mistyped.
enum class SideCommand { Help, Doc, Unknown };

// What the option word asks for: a benchmark run in one of the run modes, or a side command.
using ProgramAction = std::variant<RunMode, SideCommand>;

// The command tail without its first character, whatever it is, upper-cased.
std::string optionWordOf(std::string_view commandTail);

// The first entry of the option table that matches the whole word; anything else is unknown.
ProgramAction actionFor(std::string_view optionWord);

// Whether the action ever shows the graphics screen: a full run and the video test do; the other
// tests, the help and the viewer show text screens only.
bool showsGraphicsScreen(const ProgramAction& action);

// The action of a command line as the program will read it, for the host to prepare for.
ProgramAction actionOfCommandLine(std::string_view commandLine);

// The one line a command line of an unknown option gets on standard error, naming it and the
// option it most likely meant: `unknown option "--cpu"; did you mean -cpu?`; with none near,
// `unknown option "-xyz"; keldoran --help lists the options`.
std::string unknownOptionLine(std::string_view commandLine);

}  // namespace keldoran
