#pragma once

#include <string>
#include <string_view>

namespace keldoran {

// A CSV field: quoted, its quotes doubled, when it holds a comma, a quote or a line break.
inline std::string csvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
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

}  // namespace keldoran
