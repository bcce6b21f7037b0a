#pragma once

#include "console/Console.h"

namespace keldoran {

// Prints the command-line help below the command and ends the program with `status`.
[[noreturn]] void showHelpScreen(Console& console, ExitStatus status = ExitStatus::Completed);

}  // namespace keldoran
