#pragma once

#include <cstdint>

namespace keldoran {

// The sixteen colours of the palette, by their numbers on the old screen.
enum class Colour : std::uint8_t {
  Black = 0,
  Blue = 1,
  Green = 2,
  Cyan = 3,
  Red = 4,
  Magenta = 5,
  Brown = 6,
  LightGrey = 7,
  DarkGrey = 8,
  LightBlue = 9,
  LightGreen = 10,
  LightCyan = 11,
  LightRed = 12,
  LightMagenta = 13,
  Yellow = 14,
  BrightWhite = 15,
};

inline constexpr int kColourCount = 16;

// A text colour pair as the screen keeps it.
struct TextColours {
  Colour foreground = Colour::LightGrey;
  Colour background = Colour::Black;
  constexpr bool operator==(const TextColours&) const = default;
};

constexpr int colourNumber(Colour colour) {
  return static_cast<int>(colour);
}

// A colour computed as a number (random colours, the chart's tables); 0 to 15 name a colour.
constexpr Colour colourNumbered(int number) {
  return static_cast<Colour>(number);
}

}  // namespace keldoran
