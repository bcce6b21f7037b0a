#pragma once

#include <cstdint>

namespace keldoran {

// A colour that does not matter for what a cell shows (the foreground of a blank).
inline constexpr std::uint8_t kAnyColour = 0xFF;
// A colour that matters but is not known: the background of a blank the terminal scrolled in.
inline constexpr std::uint8_t kUnknownColour = 0xFE;

// What one terminal cell shows: a glyph in a foreground on a background, as palette indices.
// Glyph 0 means the cell's content is not known (the shell's text, or a terminal's own blanking).
struct TerminalCell {
  char32_t glyph = 0;
  std::uint8_t foreground = kAnyColour;
  std::uint8_t background = kAnyColour;

  bool known() const { return glyph != 0; }
  bool operator==(const TerminalCell&) const = default;
};

}  // namespace keldoran
