#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/VisibleText.h"
#include "report/UtcInstant.h"

namespace keldoran {

// A CSV field: its control bytes (line breaks too) shown as escapes, since it may come from a
// report or the history; quoted, its quotes doubled, when it holds a comma or a quote.
inline std::string csvField(std::string_view given) {
  const std::string text = visibleText(given);
  if (text.find_first_of(",\"") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// Text in a Markdown table or list, its markup characters escaped so that they show as written.
inline std::string markdownText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '|' || c == '\\' || c == '`' || c == '*' || c == '_' || c == '<') out += '\\';
    out += c;
  }
  return out;
}

// An instant as a table shows it: "2026-12-13 20:43" in UTC.
inline std::string utcMinuteText(std::int64_t utcSeconds) {
  std::string text = dateTimeTextOf(utcSeconds, 0).substr(0, 16);
  text[10] = ' ';
  return text;
}

}  // namespace keldoran
