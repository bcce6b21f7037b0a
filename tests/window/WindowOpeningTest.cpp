/*
 * Death tests for opening the window host. With no usable window system the opening must give no
 * host and a one-line reason; with a working X server it must open, show and finish a window. In
 * both cases nothing may be printed. Each case runs in a child: its environment is set first, and
 * its standard output and error go to a temporary file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "WindowFixture.h"

namespace keldoran {
namespace {

enum class Expect { Window, NoWindow };

// Opens the window host with standard output and error going to a file; the exit status says
// whether the outcome was the expected one and nothing at all was printed.
[[noreturn]] void openQuietly(Expect expect) {
  std::FILE* captured = std::tmpfile();
  if (captured == nullptr) std::_Exit(10);
  // Flushed before redirecting so output buffered earlier does not land in the captured file.
  std::fflush(nullptr);
  dup2(fileno(captured), STDOUT_FILENO);
  dup2(fileno(captured), STDERR_FILENO);
  {
    FakeClock clock;
    RecordingDisplay terminal;
    ScriptedKeys terminalKeys = openTerminalKeys(clock);
    WindowOpening opening = openWindowHost(terminal, terminalKeys, windowSystemOfEnvironment(), [] {});
    if (expect == Expect::Window) {
      if (!opening.host || !opening.failure.empty()) std::_Exit(11);
      Screen screen;
      screen.reset(DisplayMode::GraphicsMode, 15, 0);
      opening.host->display->present(screen, wholeScreenDamage(), {});
      if (!opening.host->display->windowOpen()) std::_Exit(12);
      opening.host->display->finish(screen, screen, {});
    } else {
      if (opening.host) std::_Exit(13);
      if (opening.failure.empty() || opening.failure.find('\n') != std::string::npos)
        std::_Exit(14);
    }
  }
  // The host is gone by now, so anything it printed while closing is counted too; a zero file
  // position means nothing was written.
  std::fflush(nullptr);
  std::_Exit(std::ftell(captured) == 0 ? 0 : 15);
}

struct OpeningCase {
  const char* name;
  const char* display;  // nullptr: unset
  const char* waylandDisplay;
};

class WindowOpeningTest : public ::testing::TestWithParam<OpeningCase> {};

TEST_P(WindowOpeningTest, WithoutAWindowSystemFallsBackSilentlyWithAReason) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const OpeningCase& opening = GetParam();
  const auto run = [&opening] {
    if (opening.display == nullptr)
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", opening.display, 1);
    if (opening.waylandDisplay == nullptr) {
      unsetenv("WAYLAND_DISPLAY");
    } else {
      setenv("WAYLAND_DISPLAY", opening.waylandDisplay, 1);
    }
    // Cleared so a value inherited by the test cannot steer the opening.
    unsetenv("SDL_VIDEODRIVER");
    openQuietly(Expect::NoWindow);
  };
  // The empty pattern accepts any standard error; only the exit code decides.
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    NoWindowSystem, WindowOpeningTest,
    ::testing::Values(OpeningCase{"Unset", nullptr, nullptr}, OpeningCase{"Empty", "", ""},
                      OpeningCase{"NoXServer", ":4711", nullptr},
                      OpeningCase{"NoWaylandServer", nullptr, "keldoran-no-such-wayland"}),
    [](const ::testing::TestParamInfo<OpeningCase>& info) { return info.param.name; });

TEST(WindowOpeningQuietTest, OpeningAndShowingAWindowPrintsNothing) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display: run under xvfb-run -a";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(openQuietly(Expect::Window), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace keldoran
