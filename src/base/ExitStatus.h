#pragma once

namespace keldoran {

// The program's exit statuses, the ones a calling script tests. A stop signal (SIGINT, SIGTERM,
// SIGHUP) ends the program by that same signal once it has tidied up, so the shell reports
// 128 + its number: 130, 143 and 129.
enum class ExitStatus : int {
  Completed = 0,         // a run, help, the viewer, or a test aborted by the user with Escape
  Failed = 1,            // the fatal-error screen, or the viewer could not read its document
  BadSetting = 2,        // a KELDORAN_* setting holds a value the program does not know
  UnknownOption = 2,     // the option word is none the program knows; one line names it
  OutputNotWritten = 3,  // the run completed, but its report, screenshot or history record was not written
  WindowLost = 4,        // the window system went away (the window destroyed, the server gone)
};

constexpr int exitCodeOf(ExitStatus status) {
  return static_cast<int>(status);
}

// What a shell reports for a program that a signal ended.
constexpr int exitCodeOfSignal(int signalNumber) {
  return 128 + signalNumber;
}

}  // namespace keldoran
