/*
 * Decides where the screens go: Auto with a terminal and a window system gives live text plus a
 * window if one opens, while Window without a terminal gives headless text but a required window.
 */
#include "control/DisplayPlan.h"

namespace keldoran {

DisplayPlan displayPlanOf(DisplaySetting setting, DeviceKind output, WindowSystem windowSystem) {
  if (setting == DisplaySetting::Auto && output != DeviceKind::Terminal)
    setting = DisplaySetting::None;
  DisplayPlan plan;
  if (setting != DisplaySetting::None && output == DeviceKind::Terminal)
    plan.text = TextScreens::Live;
  if (setting == DisplaySetting::Window) plan.window = WindowAttempt::Required;
  if (setting == DisplaySetting::Auto && windowSystem == WindowSystem::Present)
    plan.window = WindowAttempt::IfOneOpens;
  return plan;
}

WindowSystem windowSystemOf(const HostVariables& host) {
  // Either variable being non-empty counts as present.
  return host.display.empty() && host.waylandDisplay.empty() ? WindowSystem::Absent
                                                             : WindowSystem::Present;
}

}  // namespace keldoran
