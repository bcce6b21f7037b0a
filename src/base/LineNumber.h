#pragma once

#include <cstdint>

namespace keldoran {

// The number of the step the program is in; the fatal-error screen shows it beside the code.
std::int32_t lineNumber();
void setLineNumber(std::int32_t number);

}  // namespace keldoran
