#pragma once

#include <filesystem>
#include <string>

#include "console/Console.h"
#include "control/ProgramRecord.h"
#include "control/RunConfiguration.h"

namespace keldoran {

enum class ProgressLine { Hidden, Shown };

// Arms the fatal-error trap, reads the option word and runs what it asks for: the benchmark
// repeated as the configuration says, the last run's screens ending the program; `progress`
// shows a line and a second's pause after each earlier run. Never returns: every path ends
// through endProgram.
[[noreturn]] void runKeldoran(Console& console, ProgramRecord& record,
                              const RunConfiguration& configuration = {},
                              ProgressLine progress = ProgressLine::Hidden);

// What the Console is given of the configuration and of the program's start.
ConsoleSettings consoleSettingsOf(const RunConfiguration& configuration, std::string commandLine,
                                  TextPosition startCursor,
                                  std::filesystem::path documentDirectory);

}  // namespace keldoran
