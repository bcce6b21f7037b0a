#pragma once

#include "console/Console.h"

namespace keldoran {

// Reads at most one pending key; on Escape it shows the abort screen and ends the program.
void pollAbortKey(Console& console);
// The abort screen, "*** Testing Aborted By User ***", then the end of the program.
[[noreturn]] void showAbortScreen(Console& console);

}  // namespace keldoran
