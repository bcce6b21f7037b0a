#pragma once

#include <string>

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

}  // namespace keldoran::test
