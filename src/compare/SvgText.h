#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "report/VisibleText.h"

namespace keldoran {

// A coordinate or a value as an SVG attribute holds it.
inline std::string svgNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// Text from a report, safe inside an SVG element: control characters shown as escapes (XML has no
// place for them), markup characters as entities.
inline std::string svgText(std::string_view text) {
  std::string out;
  for (const char c : visibleText(text)) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace keldoran
