#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace keldoran {

// A key as readKey hands it over: one character, or character 0 then the PC scan code.
inline constexpr std::string_view kEscapeKey = "\x1b";
inline constexpr char kEscapeCharacter = '\x1b';

// The PC scan codes of the keys that have no character.
enum class ScanCode : std::uint8_t {
  F1 = 59,
  F2 = 60,
  F3 = 61,
  F4 = 62,
  F5 = 63,
  F6 = 64,
  F7 = 65,
  F8 = 66,
  F9 = 67,
  F10 = 68,
  Home = 71,
  Up = 72,
  PageUp = 73,
  Left = 75,
  Right = 77,
  End = 79,
  Down = 80,
  PageDown = 81,
  Insert = 82,
  Delete = 83,
};

// The two-character form of a key without a character.
inline std::string scanKey(ScanCode code) {
  return std::string{'\0', static_cast<char>(code)};
}

}  // namespace keldoran
