#pragma once

#include "control/RunConfiguration.h"
#include "host/terminal/DeviceKind.h"

namespace keldoran {

// Whether a window system answers: DISPLAY or WAYLAND_DISPLAY names one.
enum class WindowSystem { Absent, Present };

WindowSystem windowSystemOf(const HostVariables& host);

// The text screens: drawn live in the terminal, or only the last one, as text, at the end.
enum class TextScreens { Live, Headless };

// Whether a window is opened for the screens, and whether failing to open one is said.
enum class WindowAttempt { None, IfOneOpens, Required };

struct DisplayPlan {
  TextScreens text = TextScreens::Headless;
  WindowAttempt window = WindowAttempt::None;
};

// Where the screens go, from the setting and what the host offers; without a terminal on
// standard output `auto` shows nothing live.
DisplayPlan displayPlanOf(DisplaySetting setting, DeviceKind output, WindowSystem windowSystem);

}  // namespace keldoran
