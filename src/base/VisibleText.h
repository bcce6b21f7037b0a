#pragma once

#include <string>
#include <string_view>

namespace keldoran {

// Text from outside (a file, the environment, the command line), safe to print on a terminal:
// every control character (C0, DEL, C1) is shown as an escape such as "\x1b" or "\u009b" instead
// of reaching the terminal.
std::string visibleText(std::string_view text);

}  // namespace keldoran
