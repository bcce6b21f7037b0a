#pragma once

#include "console/Console.h"

namespace keldoran {

// The failure trap's handler: shows the error code and the step's line number, then ends.
[[noreturn]] void showFatalErrorScreen(Console& console, ErrorCode code);

}  // namespace keldoran
