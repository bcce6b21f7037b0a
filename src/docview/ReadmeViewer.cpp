#include "docview/ReadmeViewer.h"

#include <cmath>
#include <string>

#include "control/LineNumber.h"

namespace keldoran {
namespace {

constexpr std::int32_t kOptionScreenLine = 994;
constexpr std::int32_t kPaceKeyLine = 993;
constexpr std::int32_t kViewingLine = 996;

// Lines shown before the first pause; from then on every line is followed by one.
constexpr int kLinesPerScreen = 22;

constexpr char kEscape[] = "\x1b";

[[noreturn]] void endCompleted(Console& console) {
  console.setColors(7, 0);
  console.clearScreen();
  console.printText("*** Completed.", LineEnd::End);
  console.endProgram();
}

[[noreturn]] void endAborted(Console& console) {
  console.setColors(7, 0);
  console.clearScreen();
  console.printText("*** Aborted by user.", LineEnd::End);
  console.printText("", LineEnd::End);
  console.endProgram();
}

// Shown for every failure from the opening of the document on, whatever it was.
[[noreturn]] void endFailed(Console& console) {
  console.setColors(4, 0);
  console.printText("OOPS! Could not find the README.DOC File...", LineEnd::End);
  console.setColors(7, 0);
  console.printText("", LineEnd::End);
  console.printText("", LineEnd::End);
  console.endProgram();
}

}  // namespace

void busyCount(int steps) {
  // Volatile, so that the compiler keeps every step of the count.
  volatile float counter = 0.0f;
  const float limit = static_cast<float>(steps);
  do {
    counter = counter + 1.0f;
  } while (counter < limit);
}

void ReadmeViewer::run() {
  showOptionScreen();
  viewDocument(readPace());
}

void ReadmeViewer::showOptionScreen() {
  setLineNumber(kOptionScreenLine);
  console_.clearScreen();
  console_.setColors(14, 0);
  console_.moveCursor(3, 28);
  console_.printText("-= View Readme File =-", LineEnd::End);
  console_.setColors(7, 0);
  console_.moveCursor(6, 10);
  console_.printText("This option enables you to view the README.DOC File.", LineEnd::End);
  console_.moveCursor(9, 10);
  console_.setColors(15);
  console_.printText("Press-A-Key method:");
  console_.setColors(7);
  console_.printText(" Screen scrolls when you press a key.", LineEnd::End);
  console_.moveCursor(11, 10);
  console_.setColors(15);
  console_.printText("Slow/Medium/Fast  :");
  console_.setColors(7);
  console_.printText(" Screen will scroll automatically,", LineEnd::End);
  console_.moveCursor(12, 30);
  console_.printText("either at Slow, Medium or Fast Speed.", LineEnd::End);
  console_.moveCursor(15, 10);
  console_.setColors(2);
  console_.printText("Display to what speed (Press-A-Key/Slow/Medium/Fast)? ");
  // The initials of the four choices, in light green over the prompt's own letters.
  console_.moveCursor(15, 33);
  console_.setColors(10, 0);
  console_.printText("P", LineEnd::End);
  console_.moveCursor(15, 45);
  console_.setColors(10);
  console_.printText("S", LineEnd::End);
  console_.moveCursor(15, 50);
  console_.printText("M", LineEnd::End);
  console_.moveCursor(15, 57);
  console_.printText("F", LineEnd::End);
}

ReadmePace ReadmeViewer::readPace() {
  setLineNumber(kPaceKeyLine);
  while (true) {
    // The whole key is compared, so a two-character key whose scan code is a letter never matches.
    const std::string key = Console::upperCase(console_.readKey());
    if (key == "P") return ReadmePace::Press;
    if (key == "S") return ReadmePace::Slow;
    if (key == "M") return ReadmePace::Medium;
    if (key == "F") return ReadmePace::Fast;
  }
}

void ReadmeViewer::viewDocument(ReadmePace pace) {
  setLineNumber(kViewingLine);
  int lineCounter = 0;
  console_.clearScreen();
  console_.armTrap([&console = console_](ErrorCode) { endFailed(console); });
  console_.seedRandom(console_.clockSeconds());
  console_.openForReading("README.DOC");
  while (!console_.atEndOfFile()) {
    const std::string line = console_.readLine();
    console_.setColors(drawLineColour());
    ++lineCounter;
    if (console_.readKey() == kEscape) endAborted(console_);
    // The document's bytes go to the screen as characters; nothing in them is interpreted.
    console_.printText(line, LineEnd::End);
    if (lineCounter > kLinesPerScreen) {
      pause(pace);
      lineCounter = kLinesPerScreen;
    }
  }
  console_.closeAll();
  endCompleted(console_);
}

int ReadmeViewer::drawLineColour() {
  while (true) {
    const int colour =
        static_cast<int>(std::nearbyint(static_cast<double>(console_.nextRandom()) * 14.0 + 1.0));
    // Dark colours would be hard to read on black.
    if (colour == 8 || colour == 1 || colour == 4 || colour == 5 || colour == 6) continue;
    return colour;
  }
}

void ReadmeViewer::pause(ReadmePace pace) {
  switch (pace) {
    case ReadmePace::Press:
      console_.waitForKeyPress();
      return;
    case ReadmePace::Slow:
      busyCount(30000);
      return;
    case ReadmePace::Medium:
      busyCount(15000);
      return;
    case ReadmePace::Fast:
      busyCount(5000);
      return;
  }
}

}  // namespace keldoran
