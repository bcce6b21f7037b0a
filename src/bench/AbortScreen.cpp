/*
 * Reads one pending key and, only on Escape, switches to text mode and shows a yellow abort
 * message before the program ends.
 */
#include "bench/AbortScreen.h"

#include "screen/KeyCodes.h"

namespace keldoran {

void pollAbortKey(Console& console) {
  if (console.readKey() != kEscapeKey) return;
  showAbortScreen(console);
}

void showAbortScreen(Console& console) {
  console.armAbort({});
  console.selectMode(DisplayMode::TextMode);
  console.setColors(Colour::Yellow, Colour::Black);
  console.clearScreen();
  console.moveCursor(1, 1);
  console.printText("*** Testing Aborted By User ***", LineEnd::End);
  console.setColors(Colour::LightGrey);
  console.endProgram();
}

}  // namespace keldoran
