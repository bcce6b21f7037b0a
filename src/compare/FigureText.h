#pragma once

#include <cstdio>
#include <string>

namespace keldoran {

// Each kind of figure in one precision wherever keldoran-compare writes it as text (the tables,
// CSV and Markdown); JSON keeps every figure at full precision for programs to round as they need.

inline std::string fixedDecimalsText(double value, int decimals) {
  char text[320];  // the largest double in fixed notation, never cut short
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// A score, whole as the program gives it: "152934" (a median of two runs is rounded).
inline std::string scoreText(double score) {
  return fixedDecimalsText(score, 0);
}

// A ratio or a bound of its interval: "0.900".
inline std::string ratioText(double ratio) {
  return fixedDecimalsText(ratio, 3);
}

// A coefficient of variation as the fraction a report holds: "0.0119".
inline std::string fractionText(double fraction) {
  return fixedDecimalsText(fraction, 4);
}

// A time in seconds, to the microsecond the report keeps: "0.020568".
inline std::string secondsText(double seconds) {
  return fixedDecimalsText(seconds, 6);
}

}  // namespace keldoran
