/*
 * Tests how the display splits work between the terminal and a window. Text screens go only to the
 * terminal until a graphics screen first opens the window. From then on, frames are drawn from
 * their damage, and waiting for keys shows pending drawing. finish closes the window and counts
 * one finish on the terminal.
 */
#include "WindowFixture.h"

namespace keldoran {
namespace {

using WindowDisplayTest = WindowTest;

TEST_F(WindowDisplayTest, TextScreensGoToTheTerminalUntilTheFirstGraphicsScreen) {
  screen_.reset(DisplayMode::TextMode, 7, 0);
  writeTextPattern(screen_);
  display().present(screen_, wholeScreenDamage(), {});
  display().present(screen_, changedDamage({2, 3, 2, 10}), {2, 11});
  EXPECT_FALSE(display().windowOpen());
  EXPECT_FALSE(window().has_value());
  // One mode is recorded for each text present, and no window has opened yet.
  EXPECT_EQ(terminal_.modes.size(), 2u);

  showGraphics();
  screen_.pixels().set(5, 5, 12);
  display().present(screen_, changedDamage({}, {5, 5, 5, 5}), {});
  EXPECT_TRUE(display().windowOpen());
  EXPECT_TRUE(window().has_value());
  // The count stays the same as before the graphics frame.
  EXPECT_EQ(terminal_.modes.size(), 2u) << "graphics screens stay out of the terminal";
}

TEST_F(WindowDisplayTest, GraphicsScreenShowsEveryPixelInItsPaletteColour) {
  showGraphics();
  EXPECT_TRUE(windowShows(screen_));
}

TEST_F(WindowDisplayTest, OnlyTheDamagedRectanglesAreRedrawn) {
  showGraphics();
  const Screen before = screen_;
  const std::uint64_t updates = display().surfaceUpdates();

  // Everything changes, but the damage names only a pixel block and one printed cell.
  paintPattern(screen_.pixels(), 5);
  display().present(screen_, changedDamage({3, 5, 3, 5}, {100, 200, 139, 229}), {});
  display().flush();
  // A flushed frame counts as exactly one surface update, however many rectangles its damage
  // holds.
  EXPECT_EQ(display().surfaceUpdates(), updates + 1);

  Screen expected = before;
  const auto copy = [&](const PixelRect& rect) {
    for (int y = rect.top; y <= rect.bottom; ++y) {
      for (int x = rect.left; x <= rect.right; ++x)
        expected.pixels().set(x, y, screen_.pixels().at(x, y));
    }
  };
  copy({100, 200, 139, 229});
  copy(pixelsOf(CellRect{3, 5, 3, 5}));
  EXPECT_TRUE(windowShows(expected));

  display().present(screen_, {}, {});
  display().flush();
  // Without damage, neither present nor flush may reach the surface.
  EXPECT_EQ(display().surfaceUpdates(), updates + 1) << "empty damage must show nothing";
  EXPECT_TRUE(windowShows(expected));
}

TEST_F(WindowDisplayTest, WaitingForKeysShowsWhatWasDrawn) {
  showGraphics();
  display().flush();
  const std::uint64_t updates = display().surfaceUpdates();
  // A diagonal line: its damage is the whole screen, its change a few pixels per row.
  for (int x = 0; x < kScreenWidth; ++x) screen_.pixels().set(x, x * 3 / 4, 14);
  display().present(screen_, changedDamage({}, {0, 0, kScreenWidth - 1, kScreenHeight - 1}), {});
  keys().waitForInput(0.001);
  // Waiting for input alone must put the pending frame on the surface, with no flush.
  EXPECT_EQ(display().surfaceUpdates(), updates + 1);
  EXPECT_TRUE(windowShowsUnflushed(screen_));
}

TEST_F(WindowDisplayTest, ScrolledRowsAreRedrawnAndRowsOutsideStay) {
  showGraphics();
  Screen expected = screen_;
  paintPattern(screen_.pixels(), 9);
  display().present(screen_, scrolledDamage(1, 1, 15), {15, 1});
  // Only the scrolled text rows' pixels take the new pattern. Pixels below them keep what was
  // shown before.
  for (int y = 0; y < 15 * kGlyphHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) expected.pixels().set(x, y, screen_.pixels().at(x, y));
  }
  EXPECT_TRUE(windowShows(expected));
}

TEST_F(WindowDisplayTest, TextScreenAfterGraphicsIsDrawnWithTheFontAndReachesTheTerminal) {
  showGraphics();
  screen_.reset(DisplayMode::TextMode, 7, 0);
  writeTextPattern(screen_);
  display().present(screen_, wholeScreenDamage(), {});
  EXPECT_TRUE(windowShows(screen_));
  ASSERT_EQ(terminal_.modes.size(), 1u);
  EXPECT_EQ(terminal_.modes[0], DisplayMode::TextMode);

  screen_.cell(25, 80) = {0xDB, 14, 1, true};
  screen_.cell(1, 1) = {'A', 12, 3, true};
  display().present(screen_, changedDamage({25, 80, 25, 80}), {25, 80});
  Screen expected = screen_;
  // Cell (1,1) was changed outside the damage, so the window must still show its earlier contents.
  expected.cell(1, 1) = {static_cast<std::uint8_t>(81), 2, 1, true};  // not named by the damage
  EXPECT_TRUE(windowShows(expected));
  EXPECT_EQ(terminal_.modes.size(), 2u);
}

TEST_F(WindowDisplayTest, GraphicsScreenAfterTextScreenIsDrawnWhole) {
  showGraphics();
  screen_.reset(DisplayMode::TextMode, 7, 0);
  writeTextPattern(screen_);
  display().present(screen_, wholeScreenDamage(), {});
  // The graphics frame after a text screen must be drawn in full, not only where its damage
  // points.
  showGraphics(3);
  EXPECT_TRUE(windowShows(screen_));
}

TEST_F(WindowDisplayTest, FinishClosesTheWindowAndHandsTheEndToTheTerminal) {
  showGraphics();
  ASSERT_TRUE(window().has_value());
  display().finish(screen_, screen_, {});
  EXPECT_EQ(terminal_.finishes, 1);
  EXPECT_FALSE(display().windowOpen());
  EXPECT_FALSE(window().has_value());
}

}  // namespace
}  // namespace keldoran
