#pragma once

#include <array>
#include <cstdint>

namespace keldoran {

// One 8x16 glyph: sixteen rows, top first; bit 7 of a row is its leftmost pixel.
using Glyph = std::array<std::uint8_t, 16>;

// The glyph that a code-page-437 byte shows on the graphics screen.
const Glyph& glyphOf(std::uint8_t code);

}  // namespace keldoran
