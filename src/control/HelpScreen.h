#pragma once

#include "console/Console.h"

namespace keldoran {

// Prints the command-line help below the command, the options of old and then what a newcomer
// needs besides (the other ways to ask, the settings, keldoran-compare, where every setting is
// described), and ends the program with `status`: 2 after a word it did not know.
[[noreturn]] void showHelpScreen(Console& console, ExitStatus status = ExitStatus::Completed);

}  // namespace keldoran
