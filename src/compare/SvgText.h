#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "base/VisibleText.h"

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

// An SVG drawing's opening: its size, a white background, and its title at the top, `left` pixels
// in; the title is markup, its report text already made safe by svgText.
inline std::string svgOpening(double width, double height, double left,
                              std::string_view titleMarkup) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + svgNumber(width) + "\" height=\"" +
         svgNumber(height) + "\" viewBox=\"0 0 " + svgNumber(width) + " " + svgNumber(height) +
         "\" font-family=\"sans-serif\" font-size=\"12\">\n" +
         "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n<text x=\"" + svgNumber(left) +
         "\" y=\"24\" font-size=\"14\">" + std::string(titleMarkup) + "</text>\n";
}

}  // namespace keldoran
