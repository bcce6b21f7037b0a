#pragma once

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace keldoran::test {

// Any text as a name that GoogleTest accepts and ctest lists readably: each word capitalised and
// joined, "-" before a number spelled "Minus", a decimal point and the gap between two numbers
// written "_", everything else left out. "cpu -1, 0.5 s" gives "CpuMinus1_0_5S".
inline std::string caseNameOf(std::string_view text) {
  const auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  const auto isWordCharacter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  std::vector<std::string> words;
  std::string word;
  for (std::size_t index = 0; index < text.size(); ++index) {
    const char c = text[index];
    const bool digitFollows = index + 1 < text.size() && isDigit(text[index + 1]);
    if (isWordCharacter(c)) {
      word += c;
    } else if (c == '.' && !word.empty() && isDigit(word.back()) && digitFollows) {
      word += '_';
    } else {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (c == '-' && digitFollows) words.emplace_back("Minus");
    }
  }
  if (!word.empty()) words.push_back(word);

  std::string name;
  for (std::string& each : words) {
    if (!name.empty() && isDigit(name.back()) && isDigit(each.front())) name += '_';
    each.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(each.front())));
    name += each;
  }
  return name.empty() ? "Empty" : name;
}

// A number with up to six decimals and no trailing zeros, for building a case name.
inline std::string decimalText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  std::string result = text;
  result.erase(result.find_last_not_of('0') + 1);
  if (result.back() == '.') result.pop_back();
  return result;
}

// Names each case of a parameterised suite after how it prints (its PrintTo).
struct PrintedCaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return caseNameOf(::testing::PrintToString(info.param));
  }
};

}  // namespace keldoran::test
