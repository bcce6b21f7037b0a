/*
 * Checks, for three terminal sizes, that a display told exactly which cells a random drawing
 * changed sends the same bytes as one told only the drawing's pixel rectangle. Each step draws on
 * the exact harness and presents there. It then copies that screen into the bounded harness and
 * presents the same damage without its cell list. Every fiftieth step also checks that the
 * emulated terminal matches the screen.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "DisplayHarness.h"
#include "console/graphics/Painter.h"

namespace keldoran::test {
namespace {

// The same random drawing presented twice: once naming the cells the painter changed, once only
// the bounding rectangle. The terminal must get the same bytes and show the screen either way.
class ChangedCellsTest : public ::testing::TestWithParam<TerminalSize> {
 protected:
  void SetUp() override {
    // Both harnesses start from the same fully sent graphics screen, with the emulator's autowrap
    // off, so their terminals agree before the first comparison.
    for (DisplayHarness* harness : {&exact, &bounded}) {
      harness->terminal.feed("\x1b[?7l");
      harness->switchTo(DisplayMode::GraphicsMode, 15, 0);
      harness->present(wholeScreenDamage());
    }
  }

  // Draws one random operation on the exact harness's screen; returns the painter's damage.
  ScreenDamage drawSomething() {
    Painter painter(exact.screen.pixels());
    // Coordinates reach 30 pixels before the left and top edges and past the right and bottom
    // ones, so drawing clipped at the borders is covered too.
    const auto x = [this] { return static_cast<int>(random() % 700) - 30; };
    const auto y = [this] { return static_cast<int>(random() % 540) - 30; };
    const auto colour = [this] { return static_cast<std::uint8_t>(random() % 16); };
    ScreenDamage damage;
    // Of ten equally likely picks, 5 to 9 all draw lines, so about half the operations are lines.
    switch (random() % 10) {
      case 0:
        damage.pixels = painter.drawBox(x(), y(), x(), y(), colour());
        break;
      case 1:
        damage.pixels = painter.drawCircle(x(), y(), static_cast<int>(random() % 120), colour());
        break;
      case 2:
        damage.pixels = painter.floodFill(x(), y(), colour(), colour());
        break;
      case 3: {
        const int row = 1 + static_cast<int>(random() % kGraphicsModeRows);
        const int column = 1 + static_cast<int>(random() % kScreenColumns);
        const auto character = static_cast<std::uint8_t>(32 + random() % 96);
        const std::uint8_t ink = colour();
        // The cell is set along with its pixels, as printed text would be, and damage.cells names
        // it for both harnesses.
        exact.screen.cell(row, column) = Cell{character, ink, 0, true};
        damage.pixels = painter.paintGlyph(row, column, character, ink);
        damage.cells = {row, column, row, column};
        break;
      }
      case 4:
        damage.pixels = painter.fillBox(x(), y(), x(), y(), colour());
        break;
      default:
        damage.pixels = painter.drawLine(x(), y(), x(), y(), colour());
        break;
    }
    damage.pixelCells = painter.changedCells();
    return damage;
  }

  std::mt19937 random{2024};
  DisplayHarness exact{GetParam()};
  DisplayHarness bounded{GetParam()};
};

TEST_P(ChangedCellsTest, NamingOnlyTheChangedCellsSendsWhatTheBoundingRectangleSends) {
  for (int operation = 0; operation < 600; ++operation) {
    ScreenDamage damage = drawSomething();
    const std::string sent = exact.present(damage);
    // Only the exact harness's pixels were drawn on, so its screen is copied before the bounded
    // harness presents.
    bounded.screen = exact.screen;
    damage.pixelCells = {};
    ASSERT_EQ(sent, bounded.present(damage)) << "operation " << operation;
    // Checks after operations 49, 99 and so on up to 599; returning on the first failure keeps one
    // mismatch from being reported many times.
    if (operation % 50 == 49) {
      SCOPED_TRACE(operation);
      exact.expectTerminalShowsScreen();
      if (HasFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, ChangedCellsTest,
                         ::testing::Values(TerminalSize{80, 30}, TerminalSize{80, 24},
                                           TerminalSize{70, 30}),
                         [](const ::testing::TestParamInfo<TerminalSize>& info) {
                           return std::to_string(info.param.columns) + "x" +
                                  std::to_string(info.param.rows);
                         });

}  // namespace
}  // namespace keldoran::test
