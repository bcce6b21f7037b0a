#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace keldoran::test {

// A row's text without its trailing blanks.
inline std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// `count` copies of one character.
inline std::string repeat(int count, char character) {
  return std::string(static_cast<std::size_t>(count), character);
}

// A text's lines, without their line ends.
inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

}  // namespace keldoran::test
