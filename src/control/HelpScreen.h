#pragma once

#include "console/Console.h"

namespace keldoran {

// Prints the command-line help below the command and ends the program.
[[noreturn]] void HelpScreen(Console& console);

}  // namespace keldoran
