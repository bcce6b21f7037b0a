/*
 * Draws the test screen used by the processor and disk tests: a cleared screen, a date line, a
 * time line, a title, a framed version box and a framed progress track on row 21. drawProgressCell
 * fills cells of that track, and showClockLine rewrites the time. The processor variant keeps the
 * current display mode and numbers its steps with setLineNumber. The disk variant selects text
 * mode, adds its status line and redraws the time both before and after the track.
 */
#include "bench/TestScreenFrame.h"

#include <string>

#include "base/LineNumber.h"
#include "base/Version.h"

namespace keldoran {
namespace {

constexpr char kTopLeft = '\xDA';
constexpr char kTopRight = '\xBF';
constexpr char kBottomLeft = '\xC0';
constexpr char kBottomRight = '\xD9';
constexpr char kHorizontal = '\xC4';
constexpr char kVertical = '\xB3';
constexpr char kLightShade = '\xB0';
constexpr char kFullBlock = '\xDB';

// Sets the line number only in the variant whose steps carry their own numbers.
void stepNumber(FrameVariant variant, int number) {
  if (variant == FrameVariant::Processor) setLineNumber(number);
}

// Example: a count of 19 gives 21 characters, so the box drawn at column 29 spans columns 29 to
// 49.
std::string edge(char left, char middle, int middleCount, char right) {
  return left + std::string(static_cast<std::size_t>(middleCount), middle) + right;
}

void printAt(Console& console, int row, int column, std::string_view text) {
  console.moveCursor(row, column);
  console.printText(text, LineEnd::End);
}

}  // namespace

void drawFrame(Console& console, FrameVariant variant) {
  const bool processor = variant == FrameVariant::Processor;
  // Only the disk variant switches mode; the processor variant draws in whatever mode is in use.
  if (!processor) console.selectMode(DisplayMode::TextMode);

  stepNumber(variant, 5);
  // The processor screen is cleared light grey on blue, the disk screen blue on blue.
  console.setColors(processor ? Colour::LightGrey : Colour::Blue, Colour::Blue);
  console.clearScreen();

  stepNumber(variant, 10);
  console.setColors(Colour::Cyan);
  printAt(console, 1, 1, "Date: " + console.dateText());
  console.printText("Time: " + console.timeText(), LineEnd::End);

  stepNumber(variant, 11);
  console.setColors(Colour::Yellow);
  printAt(console, 9, 20, "     Computer Speed Testing Program");

  stepNumber(variant, 12);
  console.setColors(Colour::Magenta);
  printAt(console, 4, 29, edge(kTopLeft, kHorizontal, 19, kTopRight));
  stepNumber(variant, 13);
  printAt(console, 5, 29, edge(kVertical, ' ', 19, kVertical));
  stepNumber(variant, 14);
  printAt(console, 6, 29, edge(kBottomLeft, kHorizontal, 19, kBottomRight));

  stepNumber(variant, 15);
  console.setColors(Colour::Green);
  // Column 32 puts the version three columns inside the box's left edge at 29.
  printAt(console, 5, 32, std::string("KELDORAN v ") + kProgramVersion);

  if (!processor) {
    console.setColors(Colour::LightGreen);
    printAt(console, 13, 24, "      Testing Hard Drive...     ");
    showClockLine(console);
  }

  stepNumber(variant, 50);
  // The track's top and bottom edges are 51 characters long, from leftColumn to leftColumn + 50.
  // The right border therefore sits at rightColumn: 65 for the processor, 66 for the disk.
  const int leftColumn = processor ? 15 : 16;
  const int rightColumn = leftColumn + 50;
  console.setColors(Colour::LightGrey);
  if (processor) {
    // This 51-character label fills columns 15 to 65 and puts "25%" at 26–28, "50%" at 39–41 and
    // "75%" at 53–55, the columns the processor test restores as its marker passes.
    printAt(console, kProgressRow, leftColumn,
            "           25%          50%           75%          ");
  } else {
    // Fifty shade cells cover columns 16 to 65; the left border drawn next replaces the first of
    // them.
    printAt(console, kProgressRow, leftColumn, std::string(50, kLightShade));
  }
  console.setColors(Colour::LightBlue);
  printAt(console, kProgressRow - 1, leftColumn, edge(kTopLeft, kHorizontal, 49, kTopRight));
  // The borders are drawn after the label or shade so that they overwrite the row's ends.
  printAt(console, kProgressRow, leftColumn, std::string(1, kVertical));
  printAt(console, kProgressRow, rightColumn, std::string(1, kVertical));
  printAt(console, kProgressRow + 1, leftColumn, edge(kBottomLeft, kHorizontal, 49, kBottomRight));

  if (!processor) showClockLine(console);
}

void showClockLine(Console& console) {
  console.setColors(Colour::Cyan, Colour::Blue);
  printAt(console, 2, 1, "Time: " + console.timeText());
}

void drawProgressCell(Console& console, int column) {
  console.setColors(Colour::Cyan);
  printAt(console, kProgressRow, column, std::string(1, kFullBlock));
}

}  // namespace keldoran
