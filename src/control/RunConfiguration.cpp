/*
 * Gives each display setting its lowercase name.
 */
#include "control/RunConfiguration.h"

namespace keldoran {

std::string_view nameOf(DisplaySetting display) {
  switch (display) {
    case DisplaySetting::Auto:
      return "auto";
    case DisplaySetting::Terminal:
      return "terminal";
    case DisplaySetting::Window:
      return "window";
    case DisplaySetting::None:
      return "none";
  }
  // Reached only by a value outside the four enumerators; such a value reads as auto.
  return "auto";
}

}  // namespace keldoran
