#include <gtest/gtest.h>

#include <string>

#include "DisplayHarness.h"
#include "host/terminal/KittyImage.h"
#include "host/terminal/PixelChoice.h"
#include "host/terminal/ShrunkPicture.h"
#include "host/terminal/SixelImage.h"

namespace keldoran::test {
namespace {

constexpr std::uint32_t kId = PixelScreen::kImageId;

// A terminal display in a terminal of 80x30 cells of 10x20 pixels: 800x600, room for scale 1.
class PixelDisplayTest : public ::testing::Test {
 protected:
  // The bytes of one present, brought to the terminal at once as before a wait.
  std::string present(const ScreenDamage& damage) {
    sink.writes.clear();
    display.present(screen, damage, {});
    display.showHeldBack(screen);
    std::string bytes;
    for (const std::string& write : sink.writes) bytes += write;
    return bytes;
  }
  void graphicsScreen() { screen.reset(DisplayMode::GraphicsMode, 15, 0); }
  std::string enterGraphics() { return present(wholeScreenDamage()); }

  HeldFrames::Clock::time_point now{};  // moved by the test alone
  RecordingSink sink;
  TerminalDisplay display{sink, {80, 30}, ColourDepth::Ansi16, [this] { return now; }};
  Screen screen;
};

TEST_F(PixelDisplayTest, KittyPlacesTheImageOnceThenUpdatesOnlyTheChangedRectangle) {
  display.usePixels(PixelProtocol::Kitty, {10, 20});
  graphicsScreen();
  screen.pixels().set(5, 5, 12);
  // 80 pixels spare each side: column 9; 60 above and below: row 4.
  EXPECT_EQ(enterGraphics(), "\x1b[?1049h\x1b[0m\x1b[2J\x1b[4;9H" +
                                 kittyShowImage(screen.pixels(), 1, {0, 0, 639, 479}, kId, 0, 0));
  EXPECT_EQ(display.pixelPathShown(), PixelProtocol::Kitty);

  // Only the pixels that differ from those sent go out.
  screen.pixels().set(300, 200, 14);
  EXPECT_EQ(present(pixelDamage({290, 190, 310, 210})),
            kittyUpdateImage(screen.pixels(), 1, kId, {300, 200, 300, 200}));
  EXPECT_EQ(present(pixelDamage({290, 190, 310, 210})), "");
  EXPECT_EQ(present(ScreenDamage{}), "");

  // Text printed on the graphics screen is in its pixels: its cells are looked at as pixels.
  screen.pixels().set(17, 20, 14);
  screen.pixels().set(30, 25, 14);
  EXPECT_EQ(present(cellsDamage(2, 3, 2, 4)),
            kittyUpdateImage(screen.pixels(), 1, kId, {17, 20, 30, 25}));

  // A diagonal line is one tight rectangle per band of 16 rows, not its bounding box.
  for (int x = 0; x < 64; ++x) screen.pixels().set(x + 100, x + 300, 10);
  const std::string bands = kittyUpdateImage(screen.pixels(), 1, kId, {100, 300, 103, 303}) +
                            kittyUpdateImage(screen.pixels(), 1, kId, {104, 304, 119, 319}) +
                            kittyUpdateImage(screen.pixels(), 1, kId, {120, 320, 135, 335}) +
                            kittyUpdateImage(screen.pixels(), 1, kId, {136, 336, 151, 351}) +
                            kittyUpdateImage(screen.pixels(), 1, kId, {152, 352, 163, 363});
  EXPECT_EQ(present(pixelDamage({100, 300, 163, 363})), bands);

  // Leaving the graphics screen deletes the image before the text screen comes back.
  screen.reset(DisplayMode::TextMode, 7, 0);
  const std::string back = present(wholeScreenDamage());
  EXPECT_EQ(back.rfind(kittyDeleteImage(kId) + "\x1b[?1049l", 0), 0u);
}

// Changes within one refresh of the terminal go together when it is brought up to date.
TEST_F(PixelDisplayTest, ChangesWithinARefreshAreSentTogetherWhenShown) {
  display.usePixels(PixelProtocol::Kitty, {10, 20});
  graphicsScreen();
  enterGraphics();
  sink.writes.clear();
  screen.pixels().set(300, 200, 14);
  display.present(screen, pixelDamage({300, 200, 300, 200}), {});
  screen.pixels().set(400, 300, 9);
  display.present(screen, pixelDamage({400, 300, 400, 300}), {});
  screen.pixels().set(300, 200, 0);  // drawn and taken back again: nothing to send there
  display.present(screen, pixelDamage({300, 200, 300, 200}), {});
  EXPECT_TRUE(sink.writes.empty());
  display.showHeldBack(screen);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], kittyUpdateImage(screen.pixels(), 1, kId, {400, 300, 400, 300}));

  // Drawing that goes on without a wait still reaches the terminal once a refresh has passed.
  sink.writes.clear();
  screen.pixels().set(10, 10, 14);
  display.present(screen, pixelDamage({10, 10, 10, 10}), {});
  now += HeldFrames::kLongestHold;
  screen.pixels().set(20, 10, 14);
  display.present(screen, pixelDamage({20, 10, 20, 10}), {});
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], kittyUpdateImage(screen.pixels(), 1, kId, {10, 10, 20, 10}));
}

TEST_F(PixelDisplayTest, SixelSendsTheChangedBandFromItsCellCorner) {
  display.usePixels(PixelProtocol::Sixel, {10, 20});
  graphicsScreen();
  // 29 rows of 20 leave 100 spare: 40 above (two rows), so the image starts at row 3.
  EXPECT_EQ(enterGraphics(), "\x1b[?1049h\x1b[0m\x1b[2J\x1b[3;9H" +
                                 sixelImage(screen.pixels(), 1, {0, 0, 639, 479}));
  const Framebuffer shown = screen.pixels();
  screen.pixels().set(105, 50, 4);
  // y 50 is in the image's third cell row (40..59), x 105 in its eleventh column (100..109);
  // only the changed pixel is set, the terminal keeps the others.
  const std::string changed = present(pixelDamage({105, 50, 105, 50}));
  EXPECT_EQ(changed, "\x1b[5;19H" + sixelImage(screen.pixels(), 1, {100, 40, 105, 50}, &shown));
  EXPECT_NE(changed, "\x1b[5;19H" + sixelImage(screen.pixels(), 1, {100, 40, 105, 50}));

  // A scrolled text window is looked at whole; only what differs is sent.
  const Framebuffer beforeScroll = screen.pixels();
  screen.pixels().set(7, 400, 4);
  ScreenDamage scrolled;
  scrolled.scrolledRows = 1;
  scrolled.scrollTop = 1;
  scrolled.scrollBottom = 30;
  EXPECT_EQ(present(scrolled),
            "\x1b[23;9H" + sixelImage(screen.pixels(), 1, {0, 400, 7, 400}, &beforeScroll));

  // A sixel image goes with the alternate screen; nothing to delete.
  std::string finished;
  sink.writes.clear();
  display.finish(screen, screen, {1, 1});
  EXPECT_EQ(sink.writes.at(0).rfind("\x1b[?1049l", 0), 0u);
}

TEST_F(PixelDisplayTest, AtTerminalTooSmallForTheImageTheCellsAreTodaysByteForByte) {
  RecordingSink cellsSink;
  TerminalDisplay cells{cellsSink, {80, 30}, ColourDepth::Ansi16, [this] { return now; }};
  display.usePixels(PixelProtocol::Kitty, {4, 8});  // 320x240, half the screen: fits
  display.resize({80, 29});                         // one row fewer: no longer
  cells.resize({80, 29});
  screen.reset(DisplayMode::GraphicsMode, 15, 0);
  for (int x = 0; x < 640; ++x) screen.pixels().set(x, x % 480, 10);
  const ScreenDamage damages[] = {wholeScreenDamage(), pixelDamage({0, 0, 639, 479})};
  for (const ScreenDamage& damage : damages) {
    sink.writes.clear();
    display.present(screen, damage, {});
    display.showHeldBack(screen);
    cells.present(screen, damage, {});
    cells.showHeldBack(screen);
    if (damage.wholeScreen) {
      ASSERT_FALSE(cellsSink.writes.empty());
    }
    EXPECT_EQ(sink.writes, cellsSink.writes);
    cellsSink.writes.clear();
  }
  EXPECT_EQ(display.pixelPathShown(), std::nullopt);

  // After the run, one line says why and what would give pixels.
  sink.writes.clear();
  display.finish(screen, screen, {1, 1});
  const std::string why =
      "keldoran: the graphics screen was shown in cells: the terminal's 320x232 pixels are "
      "smaller than the 320x240 the graphics screen needs at least; a larger font or window "
      "gives pixels.\r\n";
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_TRUE(sink.writes[0].ends_with(why)) << sink.writes[0];
}

// A terminal smaller than 640x480 (80x30 of 6x13: 480x390) is shown the screen shrunk to 3/4.
TEST(PixelDisplaySmallTest, ASmallTerminalGetsTheScreenShrunkAndUpdatedShrunk) {
  RecordingSink sink;
  TerminalDisplay display{sink, {80, 30}, ColourDepth::Ansi16};
  display.usePixels(PixelProtocol::Kitty, {6, 13});
  Screen screen;
  screen.reset(DisplayMode::GraphicsMode, 15, 0);
  for (int x = 0; x < 640; ++x) screen.pixels().set(x, 101, 14);
  const auto shown = [&](const ScreenDamage& damage) {
    sink.writes.clear();
    display.present(screen, damage, {});
    display.showHeldBack(screen);
    std::string bytes;
    for (const std::string& write : sink.writes) bytes += write;
    return bytes;
  };
  ShrunkPicture expected({3, 4});
  expected.follow(screen.pixels(), {0, 0, 639, 479});
  // 15 pixels spare above: row 2, 2 pixels into it.
  EXPECT_EQ(shown(wholeScreenDamage()),
            "\x1b[?1049h\x1b[0m\x1b[2J\x1b[2;1H" +
                kittyShowImage(expected.pixels(), 1, {0, 0, 479, 359}, kId, 0, 2));
  EXPECT_EQ(display.pixelPathShown(), PixelProtocol::Kitty);
  // Pixel (300, 200) is shrunk pixel (225, 150): only it goes out.
  screen.pixels().set(300, 200, 12);
  expected.follow(screen.pixels(), {300, 200, 300, 200});
  EXPECT_EQ(expected.pixels().at(225, 150), 12);
  EXPECT_EQ(shown(pixelDamage({300, 200, 300, 200})),
            kittyUpdateImage(expected.pixels(), 1, kId, {225, 150, 225, 150}));
  sink.writes.clear();
  display.finish(screen, screen, {1, 1});
  EXPECT_EQ(sink.writes.at(0).find("shown in cells"), std::string::npos);
}

TEST_F(PixelDisplayTest, AResizeThatNoLongerHoldsTheImageDeletesItAndFallsBackToCells) {
  display.usePixels(PixelProtocol::Kitty, {10, 20});
  graphicsScreen();
  for (int x = 0; x < 640; ++x) screen.pixels().set(x, 479, 14);
  enterGraphics();
  sink.writes.clear();
  display.resize({30, 30});  // 300 pixels wide: too narrow even for half
  const std::string removal = kittyDeleteImage(kId) + "\x1b[2J";
  const std::string sent = present(pixelDamage({0, 0, 639, 479}));
  ASSERT_EQ(sent.rfind(removal, 0), 0u);
  const std::string cells = sent.substr(removal.size());
  EXPECT_EQ(cells.find("\x1b_G"), std::string::npos);
  TerminalEmulator terminal(30, 30);
  terminal.feed("\x1b[?1049h" + cells);
  EXPECT_NE(terminal.cell(30, 30).glyph, U' ');  // the bottom line, in the last cell shown

  // Back to pixels: the cells shown go before the image comes.
  display.resize({80, 30});
  EXPECT_EQ(present(ScreenDamage{}).rfind("\x1b[0m\x1b[2J\x1b[4;9H\x1b_Ga=T", 0), 0u);

  // Given back for a stop and taken again: on the alternate screen, the image anew.
  display.retake({80, 30});
  EXPECT_EQ(
      present(ScreenDamage{})
          .rfind("\x1b[?1049h\x1b[0m\x1b[2J" + kittyDeleteImage(kId) + "\x1b[4;9H\x1b_Ga=T", 0),
      0u);
}

// A terminal that says its text area is 6400x4800 (80x24 cells of 80x200) gets the largest scale,
// whole and updated, by either protocol.
TEST(PixelDisplayLimitsTest, TheLargestScaleIsShownAndUpdatedByEitherProtocol) {
  for (const PixelProtocol protocol : {PixelProtocol::Kitty, PixelProtocol::Sixel}) {
    SCOPED_TRACE(std::string(pixelProtocolName(protocol)));
    RecordingSink sink;
    TerminalDisplay display{sink, {80, 24}, ColourDepth::Ansi16};
    display.usePixels(protocol, cellPixelsOf(6400, 4800, 80, 24));
    Screen screen;
    screen.reset(DisplayMode::GraphicsMode, 15, 0);
    const auto shown = [&](const ScreenDamage& damage) {
      sink.writes.clear();
      display.present(screen, damage, {});
      display.showHeldBack(screen);
      std::string bytes;
      for (const std::string& write : sink.writes) bytes += write;
      return bytes;
    };
    const std::string whole = shown(wholeScreenDamage());
    const std::string size = protocol == PixelProtocol::Kitty ? "s=5120,v=3840" : "\"1;1;5120;3840";
    EXPECT_NE(whole.find(size), std::string::npos);
    // The bottom-right pixel reaches the image's last scaled pixels.
    screen.pixels().set(639, 479, 12);
    EXPECT_FALSE(shown(pixelDamage({639, 479, 639, 479})).empty());
    EXPECT_EQ(display.pixelPathShown(), protocol);
  }
}

struct ChoiceCase {
  std::string name;
  PixelChoice choice;
  Multiplexer multiplexer;
  TerminalAnswers answers;
  bool asks;
  std::optional<PixelProtocol> expected;
};

class PixelChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(PixelChoiceTest, PicksTheBestTheTerminalSaidElseCells) {
  const ChoiceCase& c = GetParam();
  EXPECT_EQ(asksForPixels(c.choice, c.multiplexer), c.asks);
  EXPECT_EQ(pixelProtocolOf(c.choice, c.multiplexer, c.answers), c.expected);
}

TerminalAnswers said(bool kitty, bool sixel, int registers = 0) {
  TerminalAnswers answers;
  answers.kittyGraphics = kitty;
  answers.sixel = sixel;
  answers.deviceAttributes = true;
  answers.colourRegisters = registers;
  return answers;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PixelChoiceTest,
    ::testing::Values(ChoiceCase{"AutoKittyBeforeSixel", PixelChoice::Auto, Multiplexer::None,
                                 said(true, true), true, PixelProtocol::Kitty},
                      ChoiceCase{"AutoSixel", PixelChoice::Auto, Multiplexer::None,
                                 said(false, true, 256), true, PixelProtocol::Sixel},
                      ChoiceCase{"AutoTooFewRegisters", PixelChoice::Auto, Multiplexer::None,
                                 said(false, true, 8), true, std::nullopt},
                      ChoiceCase{"AutoNoAnswer", PixelChoice::Auto, Multiplexer::None,
                                 TerminalAnswers{}, true, std::nullopt},
                      ChoiceCase{"AutoInTmuxNeverAsks", PixelChoice::Auto, Multiplexer::Present,
                                 said(true, true), false, std::nullopt},
                      ChoiceCase{"SixelAskedFor", PixelChoice::Sixel, Multiplexer::None,
                                 TerminalAnswers{}, true, PixelProtocol::Sixel},
                      ChoiceCase{"KittyAskedForInTmux", PixelChoice::Kitty, Multiplexer::Present,
                                 TerminalAnswers{}, true, PixelProtocol::Kitty},
                      ChoiceCase{"Off", PixelChoice::Off, Multiplexer::None, said(true, true),
                                 false, std::nullopt}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

TEST(PixelChoiceTest, MultiplexersAndSettingWords) {
  EXPECT_EQ(multiplexerOf("screen-256color", nullptr, nullptr), Multiplexer::Present);
  EXPECT_EQ(multiplexerOf("xterm", "/tmp/tmux-0/default,1,0", nullptr), Multiplexer::Present);
  EXPECT_EQ(multiplexerOf("xterm", nullptr, "1234.pts-0"), Multiplexer::Present);
  EXPECT_EQ(multiplexerOf("xterm-kitty", "", nullptr), Multiplexer::None);
  EXPECT_EQ(multiplexerOf(nullptr, nullptr, nullptr), Multiplexer::None);
  EXPECT_EQ(pixelChoiceOf("sixel"), PixelChoice::Sixel);
  EXPECT_EQ(pixelChoiceOf("Sixel"), std::nullopt);
}

}  // namespace
}  // namespace keldoran::test
