/*
 * Tests that the window host's key source turns keys typed into the X window into the terminal's
 * key codes and shares one buffer with the scripted terminal keys. They also check that it wakes a
 * waiting read for window input, reports a close request, and hands control-C to the interrupt
 * hook or, with no hook, to SIGINT. Each fixture test first presents a graphics screen so the
 * window exists, and keeps the window's id. Keys are gathered by polling: waitForInput, then
 * collectKeys, repeated until enough keys arrive or a wall-clock deadline passes.
 */
#include <chrono>
#include <csignal>
#include <cstdlib>

#include "WindowFixture.h"

namespace keldoran {
namespace {

using Clock = std::chrono::steady_clock;

class WindowKeySourceTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // A skipped or failed base SetUp leaves no host, and showGraphics would use it.
    if (IsSkipped() || HasFatalFailure()) return;
    showGraphics();
    const auto id = window();
    ASSERT_TRUE(id.has_value());
    windowId_ = *id;
  }

  // Collects until `count` keys arrived or five seconds passed.
  // Serves the window until the interrupt hook runs (at most 5 s); the ending gives no key.
  void expectOneInterruptAndNoKey() {
    std::deque<std::string> buffer;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    // Ends as soon as the hook has run once; the buffer must still be empty, so control-C must not
    // also arrive as a key.
    while (interrupts_ == 0 && Clock::now() < deadline) {
      keys().waitForInput(0.05);
      keys().collectKeys(buffer);
    }
    EXPECT_EQ(interrupts_, 1);
    EXPECT_TRUE(buffer.empty());
  }

  std::deque<std::string> collect(std::size_t count) {
    std::deque<std::string> buffer;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    // After five seconds whatever arrived is returned, so a short result fails the comparison and
    // shows what came.
    while (buffer.size() < count && Clock::now() < deadline) {
      keys().waitForInput(0.05);
      keys().collectKeys(buffer);
    }
    return buffer;
  }

  unsigned long windowId_ = 0;
};

TEST_F(WindowKeySourceTest, KeysTypedIntoTheWindowArriveInTheTerminalsCodes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Escape", "\x1b"},
      {"Up", std::string("\0H", 2)},
      {"Down", std::string("\0P", 2)},
      {"Left", std::string("\0K", 2)},
      {"Right", std::string("\0M", 2)},
      {"Home", std::string("\0G", 2)},
      {"End", std::string("\0O", 2)},
      {"Prior", std::string("\0I", 2)},
      {"Next", std::string("\0Q", 2)},
      {"Insert", std::string("\0R", 2)},
      {"Delete", std::string("\0S", 2)},
      {"F1", std::string("\0;", 2)},
      {"F10", std::string("\0D", 2)},
      {"Return", "\r"},
      {"BackSpace", "\b"},
      {"Tab", "\t"},
      {"a", "a"},
      {"shift+a", "A"},
      {"5", "5"},
      {"space", " "},
      {"ctrl+b", "\x02"},
  };
  std::string names;
  std::deque<std::string> expected;
  // All names go to one xdotool call, space-separated, so the expected codes are in typing order.
  for (const auto& [name, code] : cases) {
    names += name + " ";
    expected.push_back(code);
  }
  ASSERT_TRUE(typeIntoWindow(windowId_, names));
  EXPECT_EQ(collect(expected.size()), expected);
}

TEST_F(WindowKeySourceTest, TerminalKeysAndWindowKeysShareTheBuffer) {
  terminalKeys_.pending = {"x"};
  ASSERT_TRUE(typeIntoWindow(windowId_, "Escape"));
  const std::deque<std::string> expected = {"x", "\x1b"};
  EXPECT_EQ(collect(2), expected);
}

TEST_F(WindowKeySourceTest, WaitingWakesForAWindowKey) {
  // The key is sent from a background shell after 0.3 s, so waitForInput is already waiting when
  // it arrives; the trailing & makes std::system return at once.
  const std::string command = "(sleep 0.3; xdotool windowfocus --sync " +
                              std::to_string(windowId_) + " key Escape) >/dev/null 2>&1 &";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const Clock::time_point start = Clock::now();
  std::deque<std::string> buffer;
  // Looping allows wakes that bring no key; a working wake ends the 30 s wait before the 20 s
  // limit.
  while (buffer.empty() && Clock::now() - start < std::chrono::seconds(20)) {
    EXPECT_EQ(keys().waitForInput(30.0), InputState::Open);
    keys().collectKeys(buffer);
  }
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(buffer, std::deque<std::string>{"\x1b"});
}

TEST_F(WindowKeySourceTest, ClosedTerminalInputLeavesTheWindowListening) {
  terminalKeys_.closedWhenEmpty = true;
  EXPECT_EQ(keys().waitForInput(0.2), InputState::Open);
  EXPECT_EQ(terminalKeys_.waits, 1) << "a closed terminal is not asked again";
  ASSERT_TRUE(typeIntoWindow(windowId_, "Escape"));
  EXPECT_EQ(collect(1), std::deque<std::string>{"\x1b"});
}

TEST_F(WindowKeySourceTest, ClosingTheWindowIsAStopRequestNotAnInterruptOrAKey) {
  EXPECT_FALSE(keys().closeRequested());
  probe_.requestClose(windowId_);
  std::deque<std::string> buffer;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
  while (!keys().closeRequested() && Clock::now() < deadline) {
    keys().waitForInput(0.05);
    keys().collectKeys(buffer);
  }
  EXPECT_TRUE(keys().closeRequested());
  EXPECT_EQ(interrupts_, 0);
  EXPECT_TRUE(buffer.empty());
  // A wait for a key ends at once from now on: the program is to stop.
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(keys().waitForInput(5.0), InputState::Open);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

TEST_F(WindowKeySourceTest, ControlCInTheWindowInterrupts) {
  ASSERT_TRUE(typeIntoWindow(windowId_, "ctrl+c"));
  expectOneInterruptAndNoKey();
}

TEST(WindowCloseTest, ControlCInTheWindowRaisesSigintByDefault) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display: run under xvfb-run -a";
  // Threadsafe style re-runs the test binary for the child, so the window connection starts in a
  // fresh process rather than a forked copy.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto closeAndWait = [] {
    FakeClock clock;
    RecordingDisplay terminal;
    ScriptedKeys terminalKeys = openTerminalKeys(clock);
    // No interrupt hook is passed, so the default control-C handling is what is tested.
    WindowOpening opening = openWindowHost(terminal, terminalKeys, windowSystemOfEnvironment());
    // Distinct exit codes show which step failed; any plain exit fails the test, since only death
    // by SIGINT passes.
    if (!opening.host) std::_Exit(2);
    Screen screen;
    screen.reset(DisplayMode::GraphicsMode, 15, 0);
    opening.host->display->present(screen, wholeScreenDamage(), {});
    XWindowProbe probe;
    const auto id = probe.findWindow("KELDORAN");
    if (!id) std::_Exit(3);
    if (!typeIntoWindow(*id, "ctrl+c")) std::_Exit(4);
    std::deque<std::string> buffer;
    // About five seconds of waiting in 0.05 s steps for the control-C to be processed.
    for (int i = 0; i < 100; ++i) {
      opening.host->keys->waitForInput(0.05);
      opening.host->keys->collectKeys(buffer);
    }
    std::_Exit(0);
  };
  EXPECT_EXIT(closeAndWait(), ::testing::KilledBySignal(SIGINT), "");
}

}  // namespace
}  // namespace keldoran
