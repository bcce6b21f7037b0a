#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "host/Display.h"

namespace keldoran {

struct CursorReport {
  std::optional<TextPosition> position;
  std::string otherBytes;  // keys typed around the answer, in order
};

// Finds a terminal's answer to a cursor-position query (ESC [ row ; column R) among input bytes.
CursorReport parseCursorReport(std::string_view bytes);

// Asks the terminal where its cursor stands and waits at most `timeout` for the answer. Input
// that is not the answer is appended to `typedAhead`.
std::optional<TextPosition> queryCursorPosition(int inputFd, int outputFd,
                                                std::chrono::milliseconds timeout,
                                                std::string& typedAhead);

}  // namespace keldoran
