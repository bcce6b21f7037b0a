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
  return "auto";
}

std::string_view nameOf(PixelSetting pixels) {
  switch (pixels) {
    case PixelSetting::Auto:
      return "auto";
    case PixelSetting::Kitty:
      return "kitty";
    case PixelSetting::Sixel:
      return "sixel";
    case PixelSetting::Off:
      return "off";
  }
  return "auto";
}

}  // namespace keldoran
