/*
 * Draws a fixed error screen on a cleared text-mode display, showing the error's number and the
 * current line number in light red among red text, then ends the program with a failed status.
 */
#include "control/FatalErrorScreen.h"

#include "base/LineNumber.h"

namespace keldoran {

void showFatalErrorScreen(Console& console, ErrorCode code) {
  console.selectMode(DisplayMode::TextMode);
  console.setColors(Colour::LightGrey, Colour::Black);
  console.clearScreen();
  console.setColors(Colour::Yellow);
  console.printText("CRITICAL ERROR!", LineEnd::End);
  console.setColors(Colour::Red);
  console.printText("Run-Time error #");
  console.setColors(Colour::LightRed);
  console.printNumber(errorNumber(code));
  console.setColors(Colour::Red);
  console.printText("at line #");
  console.setColors(Colour::LightRed);
  console.printNumber(lineNumber());
  console.setColors(Colour::Red);
  console.printText("has occured.", LineEnd::End);
  console.setColors(Colour::LightGrey);
  console.printText("Halting the program. Please report to the author!", LineEnd::End);
  // Returns to light grey on black before the last line, so the final line ends in the same
  // colours the screen was cleared with.
  console.setColors(Colour::LightGrey, Colour::Black);
  console.printText("", LineEnd::End);
  console.endProgram(ExitStatus::Failed);
}

}  // namespace keldoran
