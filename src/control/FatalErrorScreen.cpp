#include "control/FatalErrorScreen.h"

#include "control/LineNumber.h"

namespace keldoran {

void FatalErrorScreen(Console& console, ErrorCode code) {
  console.selectMode(DisplayMode::TextMode);
  console.setColors(7, 0);
  console.clearScreen();
  console.setColors(14);
  console.printText("CRITICAL ERROR!", LineEnd::End);
  console.setColors(4);
  console.printText("Run-Time error #");
  console.setColors(12);
  console.printNumber(errorNumber(code));
  console.setColors(4);
  console.printText("at line #");
  console.setColors(12);
  console.printNumber(lineNumber());
  console.setColors(4);
  console.printText("has occured.", LineEnd::End);
  console.setColors(7);
  console.printText("Halting the program. Please report to the author!", LineEnd::End);
  console.setColors(7, 0);
  console.printText("", LineEnd::End);
  console.endProgram();
}

}  // namespace keldoran
