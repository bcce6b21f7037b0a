#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "DisplayHarness.h"
#include "host/terminal/HeldFrames.h"

namespace keldoran::test {
namespace {

// A hold starts with the first thing held, bytes or pixels, and lasts one refresh of the terminal
// or until the bytes fill a write.
TEST(HeldFramesTest, IsDueARefreshAfterTheFirstThingHeldOrOnceTheBytesFillAWrite) {
  HeldFrames::Clock::time_point now{};
  HeldFrames held([&now] { return now; });
  now += HeldFrames::kLongestHold;  // time with nothing held starts no hold
  held.holdBytes("");
  EXPECT_FALSE(held.due());

  held.holdPixels({0, 0, 7, 15}, {});
  now += HeldFrames::kLongestHold - std::chrono::microseconds(1);
  held.holdBytes("later");
  EXPECT_FALSE(held.due());
  now += std::chrono::microseconds(1);
  EXPECT_TRUE(held.due()) << "timed from the pixels, held first";

  held.forgetPixels();  // turned into bytes: the bytes' hold goes on from the same start
  EXPECT_EQ(held.bytes(), "later");
  EXPECT_TRUE(held.due());

  held.clear();
  held.holdBytes(std::string(HeldFrames::kMostHeldBytes - 1, 'x'));
  EXPECT_FALSE(held.due()) << "a new hold starts with what is held after the last was sent";
  held.holdBytes("x");
  EXPECT_TRUE(held.due());
}

// The display holds what it draws, text as graphics, and brings it to the terminal in one write.
class HeldFramesDisplayTest : public ::testing::Test {
 protected:
  // Prints on the text screen without the wait that would send it.
  static void print(DisplayHarness& harness, int row, int column, char character) {
    harness.setText(row, column, character, 14, 1);
    harness.display.present(harness.screen, cellsDamage(row, column, row, column), {});
  }

  DisplayHarness harness{{80, 25}, ColourDepth::TrueColour};
};

TEST_F(HeldFramesDisplayTest, FramesOfARefreshGoInOneWriteInOrderWhenShown) {
  DisplayHarness eachAtOnce{{80, 25}, ColourDepth::TrueColour};
  std::string sentOneByOne;
  const int columns[] = {2, 3, 40};
  for (const int column : columns) {
    print(harness, 2, column, 'a');
    eachAtOnce.setText(2, column, 'a', 14, 1);
    sentOneByOne += eachAtOnce.present(cellsDamage(2, column, 2, column));
  }
  EXPECT_TRUE(harness.sink.writes.empty());
  harness.display.showHeldBack(harness.screen);
  harness.display.showHeldBack(harness.screen);  // nothing left: no empty write
  ASSERT_EQ(harness.sink.writes.size(), 1u);
  EXPECT_EQ(harness.sink.writes[0], sentOneByOne);
  harness.terminal.feed(harness.sink.writes[0]);
  harness.expectTerminalShowsScreen();
}

TEST_F(HeldFramesDisplayTest, ARefreshPassedOrAFullWriteSendsWithoutAWait) {
  print(harness, 3, 1, 'a');
  harness.now += HeldFrames::kLongestHold;
  print(harness, 3, 2, 'b');
  ASSERT_EQ(harness.sink.writes.size(), 1u);
  harness.terminal.feed(harness.sink.writes[0]);
  harness.expectTerminalShowsScreen();

  // Whole screens drawn again and again, the clock standing still.
  int presents = 0;
  while (harness.sink.writes.size() == 1 && presents < 1000) {
    const char character = presents % 2 == 0 ? 'x' : 'y';
    for (int row = 1; row <= kTextModeRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        harness.setText(row, column, character, static_cast<std::uint8_t>(column % 16), 0);
      }
    }
    harness.display.present(harness.screen, cellsDamage(1, 1, kTextModeRows, kScreenColumns), {});
    ++presents;
  }
  ASSERT_EQ(harness.sink.writes.size(), 2u);
  EXPECT_GT(presents, 1);
  EXPECT_GE(harness.sink.writes[1].size(), HeldFrames::kMostHeldBytes);
}

TEST_F(HeldFramesDisplayTest, WhatWasHeldWhenTheTerminalWasGivenBackIsNeverSent) {
  // The same screen on a terminal taken again with nothing held: what it gets is all there is.
  DisplayHarness fresh{{80, 25}, ColourDepth::TrueColour};
  fresh.setText(2, 5, 'a', 14, 1);
  fresh.display.retake({80, 25});
  const std::string redrawn = fresh.present(ScreenDamage{});
  ASSERT_FALSE(redrawn.empty());

  print(harness, 2, 5, 'a');
  harness.display.retake({80, 25});
  EXPECT_EQ(harness.present(ScreenDamage{}), redrawn);
}

}  // namespace
}  // namespace keldoran::test
