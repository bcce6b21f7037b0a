/*
 * Checks displayPlanOf, which turns the display setting, the kind of output device and whether a
 * window system is present into a plan. The plan says whether text screens are live or headless,
 * and whether a window is tried, required or skipped. Each DisplayCase is one row of that table,
 * run as its own named test instance.
 */
#include <gtest/gtest.h>

#include <string>

#include "CaseName.h"
#include "control/DisplayPlan.h"

namespace keldoran {
namespace {

// One row of the table: the setting, output and window system go in, and the expected text and
// window come out.
struct DisplayCase {
  std::string name;
  DisplaySetting setting;
  DeviceKind output;
  WindowSystem windowSystem;
  TextScreens text;
  WindowAttempt window;
};

class DisplayPlanCases : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayPlanCases, FollowsTheSettingAndWhatTheHostOffers) {
  const DisplayCase& c = GetParam();
  const DisplayPlan plan = displayPlanOf(c.setting, c.output, c.windowSystem);
  EXPECT_EQ(plan.text, c.text);
  EXPECT_EQ(plan.window, c.window);
}

// Short names keep each case on one line.
constexpr auto kAuto = DisplaySetting::Auto;
constexpr auto kTerminal = DeviceKind::Terminal;
constexpr auto kPipe = DeviceKind::Stream;
constexpr auto kX = WindowSystem::Present;
constexpr auto kNoX = WindowSystem::Absent;
constexpr auto kLive = TextScreens::Live;
constexpr auto kHeadless = TextScreens::Headless;
constexpr auto kNoWindow = WindowAttempt::None;

// Auto tries a window only on a terminal with X. Terminal and None never try one, while Window
// requires one whatever the host offers. A stream output or None makes the text headless.
INSTANTIATE_TEST_SUITE_P(
    DisplayPlan, DisplayPlanCases,
    ::testing::Values(
        DisplayCase{"auto in a terminal", kAuto, kTerminal, kNoX, kLive, kNoWindow},
        DisplayCase{"auto in a terminal with X", kAuto, kTerminal, kX, kLive,
                    WindowAttempt::IfOneOpens},
        // A script reading the output gets no window it did not ask for.
        DisplayCase{"auto into a pipe with X", kAuto, kPipe, kX, kHeadless, kNoWindow},
        DisplayCase{"terminal with X", DisplaySetting::Terminal, kTerminal, kX, kLive, kNoWindow},
        DisplayCase{"terminal into a pipe", DisplaySetting::Terminal, kPipe, kNoX, kHeadless,
                    kNoWindow},
        DisplayCase{"window without X", DisplaySetting::Window, kTerminal, kNoX, kLive,
                    WindowAttempt::Required},
        DisplayCase{"window into a pipe", DisplaySetting::Window, kPipe, kX, kHeadless,
                    WindowAttempt::Required},
        DisplayCase{"none in a terminal with X", DisplaySetting::None, kTerminal, kX, kHeadless,
                    kNoWindow}),
    [](const auto& info) { return test::caseNameOf(info.param.name); });

}  // namespace
}  // namespace keldoran
