#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TerminalEmulator.h"
#include "host/terminal/OutputSink.h"
#include "host/terminal/TerminalDisplay.h"
#include "screen/Screen.h"

namespace keldoran::test {

// Keeps every write() call apart, so tests can count them.
class RecordingSink : public OutputSink {
 public:
  void write(std::string_view bytes) override { writes.emplace_back(bytes); }
  std::vector<std::string> writes;
};

// A terminal display writing into an emulated terminal, with the screen it presents. Its hold of
// frames is timed by `now`, which moves only when the test moves it.
struct DisplayHarness {
  explicit DisplayHarness(TerminalSize size = {}, ColourDepth colours = ColourDepth::Ansi16)
      : display(sink, size, colours, [this] { return now; }),
        terminal(size.columns, size.rows),
        size(size) {}

  // Presents, sends what the display held back as before a wait, and returns the bytes written
  // (empty when nothing was).
  std::string present(const ScreenDamage& damage, TextPosition cursor = {});
  std::size_t writesOfLastPresent = 0;

  void switchTo(DisplayMode mode, std::uint8_t foreground = 7, std::uint8_t background = 0);
  void setText(int row, int column, char character, std::uint8_t foreground = 7,
               std::uint8_t background = 0);
  // Prints a character on the graphics screen as the console does: glyph on colour 0.
  void printGlyph(int row, int column, std::uint8_t character, std::uint8_t foreground);
  // Moves rows top..bottom up by `lines` on the screen, blanking the rows that come in.
  void scrollScreen(int top, int bottom, int lines);

  // Checks that each visible cell of the terminal shows what the screen says.
  void expectTerminalShowsScreen() const;

  HeldFrames::Clock::time_point now{};
  RecordingSink sink;
  TerminalDisplay display;
  TerminalEmulator terminal;
  TerminalSize size;
  Screen screen;
};

inline ScreenDamage cellsDamage(int firstRow, int firstColumn, int lastRow, int lastColumn) {
  ScreenDamage damage;
  damage.cells = {firstRow, firstColumn, lastRow, lastColumn};
  return damage;
}

inline ScreenDamage wholeScreenDamage() {
  ScreenDamage damage;
  damage.wholeScreen = true;
  return damage;
}

inline ScreenDamage pixelDamage(const PixelRect& pixels) {
  ScreenDamage damage;
  damage.pixels = pixels;
  return damage;
}

}  // namespace keldoran::test
