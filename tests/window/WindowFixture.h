/*
 * Shared helpers and a gtest fixture for checking the window host against a live X server.
 * WindowTest opens the host over a recording terminal display and scripted terminal keys on a fake
 * clock, and counts the interrupt hook's calls in interrupts_. Tests then present screens, using
 * damage records built here, and read the real window back through XWindowProbe. windowShows
 * compares every window pixel with expectedColour at the display's scale.
 */
#pragma once

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "MemoryHost.h"
#include "XWindowProbe.h"
#include "host/window/WindowHost.h"
#include "screen/Font.h"
#include "screen/Palette.h"

namespace keldoran {

using test::FakeClock;
using test::RecordingDisplay;
using test::ScriptedKeys;

// The terminal's keys as the window host sees them: open until a test closes them.
// The window system this test process's environment names, as the program hands it on.
inline WindowSystemNames windowSystemOfEnvironment() {
  // An unset variable is passed on as an empty string, the same as one that is set but empty.
  const auto valueOf = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value != nullptr ? value : "");
  };
  return {valueOf("DISPLAY"), valueOf("WAYLAND_DISPLAY")};
}

inline ScriptedKeys openTerminalKeys(FakeClock& clock) {
  ScriptedKeys keys(clock);
  // Cleared so that running out of scripted keys is not reported as closed terminal input; a test
  // that wants the closed case sets it back itself.
  keys.closedWhenEmpty = false;
  return keys;
}

// Damage records, spelled out field by field.
inline ScreenDamage wholeScreenDamage() {
  ScreenDamage damage;
  damage.wholeScreen = true;
  return damage;
}
inline ScreenDamage changedDamage(const CellRect& cells, const PixelRect& pixels = {}) {
  ScreenDamage damage;
  damage.cells = cells;
  damage.pixels = pixels;
  return damage;
}
inline ScreenDamage scrolledDamage(int rows, int top, int bottom) {
  ScreenDamage damage;
  damage.scrolledRows = rows;
  damage.scrollTop = top;
  damage.scrollBottom = bottom;
  return damage;
}

// The colour a screen pixel should have in the window: text screens sit in the top 640x400.
inline Rgb expectedColour(const Screen& screen, int x, int y) {
  if (screen.mode() == DisplayMode::GraphicsMode) return kPalette[screen.pixels().at(x, y)];
  if (y >= kTextModeRows * kGlyphHeight) return kPalette[0];
  // Cells are 1-based: pixel (0,0) maps to cell (1,1), and y equal to kGlyphHeight falls in row 2.
  const Cell& cell = screen.cell(y / kGlyphHeight + 1, x / kGlyphWidth + 1);
  // The leftmost pixel of a glyph row reads bit 7, so column 0 of a cell tests bit 7 and column 7
  // tests bit 0.
  const bool ink = (glyphOf(cell.character)[y % kGlyphHeight] >> (7 - x % kGlyphWidth)) & 1;
  return kPalette[ink ? cell.foreground : cell.background];
}

inline void paintPattern(Framebuffer& pixels, int seed) {
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // The index always stays within 0..15; for x=10, y=6, seed 0 it is (2 + 2 + 60 % 7 + 0) % 16
      // = 8, and a seed from 1 to 15 shifts every index.
      pixels.set(x, y, static_cast<std::uint8_t>((x / 5 + y / 3 + (x * y) % 7 + seed) % 16));
    }
  }
}

inline void writeTextPattern(Screen& screen) {
  for (int row = 1; row <= kTextModeRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      // The first value wraps to eight bits: row 3, column 17 gives 257, stored as 1, so cells
      // across the screen hold many different characters.
      screen.cell(row, column) = {static_cast<std::uint8_t>(row * 80 + column),
                                  static_cast<std::uint8_t>((row + column) % 16),
                                  static_cast<std::uint8_t>(column % 8), true};
    }
  }
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display: run under xvfb-run -a";
    WindowOpening opening = openWindowHost(terminal_, terminalKeys_, windowSystemOfEnvironment(),
                                           [this] { ++interrupts_; });
    ASSERT_TRUE(opening.host.has_value()) << opening.failure;
    host_ = std::move(*opening.host);
  }

  WindowDisplay& display() { return *host_.display; }
  WindowKeySource& keys() { return *host_.keys; }

  // Opens the window with a patterned graphics screen.
  void showGraphics(int seed = 0) {
    screen_.reset(DisplayMode::GraphicsMode, 15, 0);
    paintPattern(screen_.pixels(), seed);
    display().present(screen_, wholeScreenDamage(), {});
  }

  // Only a viewable window is found, so this stays empty until a present has put the window on
  // screen.
  std::optional<unsigned long> window() { return probe_.findWindow("KELDORAN"); }

  // Every window pixel against the screen, scaled.
  ::testing::AssertionResult windowShows(const Screen& screen) {
    display().flush();
    return windowShowsUnflushed(screen);
  }

  // The window as it stands, without showing first what was drawn and not yet shown.
  ::testing::AssertionResult windowShowsUnflushed(const Screen& screen) {
    const auto id = window();
    if (!id) return ::testing::AssertionFailure() << "no window";
    const auto image = probe_.capture(*id);
    if (!image) return ::testing::AssertionFailure() << "window could not be read";
    const int scale = display().scale();
    if (image->width != kScreenWidth * scale || image->height != kScreenHeight * scale) {
      return ::testing::AssertionFailure()
             << "window is " << image->width << "x" << image->height << " at scale " << scale;
    }
    for (int y = 0; y < image->height; ++y) {
      for (int x = 0; x < image->width; ++x) {
        // Each screen pixel covers a scale-by-scale block: at scale 2, window pixel (5,3) is
        // checked against screen pixel (2,1).
        const Rgb want = expectedColour(screen, x / scale, y / scale);
        const Rgb got = image->at(x, y);
        if (!(got == want)) {
          return ::testing::AssertionFailure()
                 << "window pixel (" << x << "," << y << ") is " << int(got.red) << ","
                 << int(got.green) << "," << int(got.blue) << ", expected " << int(want.red) << ","
                 << int(want.green) << "," << int(want.blue);
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  FakeClock clock_;
  RecordingDisplay terminal_;
  // Declared after clock_, which it is built from; members are initialised in declaration order.
  ScriptedKeys terminalKeys_ = openTerminalKeys(clock_);
  int interrupts_ = 0;
  // Declared after the terminal display and keys it was opened with, so it is destroyed before
  // them.
  WindowHost host_;
  Screen screen_;
  XWindowProbe probe_;
};

}  // namespace keldoran
