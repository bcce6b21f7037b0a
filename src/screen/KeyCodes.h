#pragma once

#include <cstdint>
#include <optional>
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
inline std::string scanKey(std::uint8_t code) {
  return std::string{'\0', static_cast<char>(code)};
}
inline std::string scanKey(ScanCode code) {
  return scanKey(static_cast<std::uint8_t>(code));
}

// The scan code the old keyboard gave for Alt with a letter, a digit, minus or equals.
constexpr std::optional<std::uint8_t> altScanCode(char key) {
  // Letters a to z, as their keys lie in the keyboard's rows.
  constexpr std::string_view kAltLetterCodes =
      "\x1e\x30\x2e\x20\x12\x21\x22\x23\x17\x24\x25\x26\x32\x31\x18\x19\x10\x13\x1f\x14\x16\x2f"
      "\x11\x2d\x15\x2c";
  constexpr std::uint8_t kAltOne = 120;  // Alt+1 to Alt+9 follow on, then Alt+0, minus, equals
  if (key >= 'a' && key <= 'z') return static_cast<std::uint8_t>(kAltLetterCodes[key - 'a']);
  if (key >= 'A' && key <= 'Z') return static_cast<std::uint8_t>(kAltLetterCodes[key - 'A']);
  if (key >= '1' && key <= '9') return static_cast<std::uint8_t>(kAltOne + (key - '1'));
  if (key == '0') return std::uint8_t{129};
  if (key == '-') return std::uint8_t{130};
  if (key == '=') return std::uint8_t{131};
  return std::nullopt;
}

}  // namespace keldoran
