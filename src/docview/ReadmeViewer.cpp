#include "docview/ReadmeViewer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/LineNumber.h"
#include "base/UpperCase.h"
#include "screen/KeyCodes.h"

namespace keldoran {
namespace {

constexpr std::int32_t kOptionScreenLine = 994;
constexpr std::int32_t kPaceKeyLine = 993;
constexpr std::int32_t kViewingLine = 996;

// Lines shown before the first pause; from then on every line is followed by one.
constexpr int kLinesPerScreen = 22;

int drawLineColour(Console& console) {
  while (true) {
    const int colour =
        static_cast<int>(std::nearbyint(static_cast<double>(console.nextRandom()) * 14.0 + 1.0));
    // Dark colours would be hard to read on black: draw again.
    if (colour == 8 || colour == 1 || colour == 4 || colour == 5 || colour == 6) continue;
    return colour;
  }
}

void pause(Console& console, ReadmePace pace) {
  if (pace == ReadmePace::Press) {
    console.waitForKeyPress();
  } else {
    console.waitSeconds(pauseSecondsOf(pace));
  }
}

// How the pace moves the text, once the first screenful stands.
std::string paceText(ReadmePace pace) {
  if (pace == ReadmePace::Press) return "a line per key once the screen is full";
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", pauseSecondsOf(pace));
  return std::string("a line every ") + seconds + " s once the screen is full";
}

[[noreturn]] void endCompleted(Console& console) {
  console.setColors(Colour::LightGrey, Colour::Black);
  console.clearScreen();
  console.printText("*** Completed.", LineEnd::End);
  console.endProgram();
}

[[noreturn]] void endAborted(Console& console) {
  console.setColors(Colour::LightGrey, Colour::Black);
  console.clearScreen();
  console.printText("*** Aborted by user.", LineEnd::End);
  console.printText("", LineEnd::End);
  console.endProgram();
}

// Shown for every failure from the opening of the document on, whatever it was.
[[noreturn]] void endFailed(Console& console) {
  console.setColors(Colour::Red, Colour::Black);
  console.printText("OOPS! Could not find the README.DOC File...", LineEnd::End);
  console.setColors(Colour::LightGrey, Colour::Black);
  console.printText("", LineEnd::End);
  console.printText("", LineEnd::End);
  console.endProgram(ExitStatus::Failed);
}

}  // namespace

double pauseSecondsOf(ReadmePace pace) {
  // The old counts' 6 : 3 : 1, measured on the clock so that every machine pages readably.
  switch (pace) {
    case ReadmePace::Slow:
      return 0.6;
    case ReadmePace::Medium:
      return 0.3;
    case ReadmePace::Fast:
      return 0.1;
    case ReadmePace::Press:
      break;
  }
  return 0.0;
}

void runReadmeViewer(Console& console) {
  showReadmeOptions(console);
  viewReadme(console, readReadmePace(console));
}

void showReadmeOptions(Console& console) {
  setLineNumber(kOptionScreenLine);
  console.clearScreen();
  console.setColors(Colour::Yellow, Colour::Black);
  console.moveCursor(3, 28);
  console.printText("-= View Readme File =-", LineEnd::End);
  console.setColors(Colour::LightGrey, Colour::Black);
  console.moveCursor(6, 10);
  console.printText("This option enables you to view the README.DOC File.", LineEnd::End);
  console.moveCursor(9, 10);
  console.setColors(Colour::BrightWhite);
  console.printText("Press-A-Key method:");
  console.setColors(Colour::LightGrey);
  console.printText(" Screen scrolls when you press a key.", LineEnd::End);
  console.moveCursor(11, 10);
  console.setColors(Colour::BrightWhite);
  console.printText("Slow/Medium/Fast  :");
  console.setColors(Colour::LightGrey);
  console.printText(" Screen will scroll automatically,", LineEnd::End);
  console.moveCursor(12, 30);
  console.printText("either at Slow, Medium or Fast Speed.", LineEnd::End);
  console.moveCursor(15, 10);
  console.setColors(Colour::Green);
  console.printText("Display to what speed (Press-A-Key/Slow/Medium/Fast)? ");
  // The initials of the four choices, in light green over the prompt's own letters.
  console.moveCursor(15, 33);
  console.setColors(Colour::LightGreen, Colour::Black);
  console.printText("P", LineEnd::End);
  console.moveCursor(15, 45);
  console.setColors(Colour::LightGreen);
  console.printText("S", LineEnd::End);
  console.moveCursor(15, 50);
  console.printText("M", LineEnd::End);
  console.moveCursor(15, 57);
  console.printText("F", LineEnd::End);
}

ReadmePace readReadmePace(Console& console) {
  setLineNumber(kPaceKeyLine);
  while (true) {
    // The whole key is compared, so a two-character key whose scan code is a letter never matches.
    const std::string key = upperCase(console.readKey());
    if (key == "P") return ReadmePace::Press;
    if (key == "S") return ReadmePace::Slow;
    if (key == "M") return ReadmePace::Medium;
    if (key == "F") return ReadmePace::Fast;
  }
}

void viewReadme(Console& console, ReadmePace pace) {
  setLineNumber(kViewingLine);
  int lineCounter = 0;
  console.clearScreen();
  console.armTrap([&console](ErrorCode) { endFailed(console); });
  console.seedRandom(console.clockSeconds());
  console.openDocument("README.DOC", kLargestReadmeBytes);
  // Paging takes a while; where no screen shows it, a line says what goes on.
  console.notice("paging README.DOC, " + paceText(pace) + "; Escape stops it");
  int linesShown = 0;
  while (!console.atEndOfFile()) {
    const std::string line = console.readLine();
    console.setColors(colourNumbered(drawLineColour(console)));
    ++lineCounter;
    if (console.readKey() == kEscapeKey) endAborted(console);
    // The document's bytes go to the screen as characters; nothing in them is interpreted.
    console.printText(line, LineEnd::End);
    if (++linesShown % kLinesPerScreen == 0)
      console.notice("README.DOC: " + std::to_string(linesShown) + " lines shown");
    if (lineCounter > kLinesPerScreen) {
      pause(console, pace);
      lineCounter = kLinesPerScreen;
    }
  }
  console.closeAll();
  endCompleted(console);
}

}  // namespace keldoran
