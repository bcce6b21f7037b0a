#pragma once

#include <optional>

#include "console/Screen.h"
#include "console/host/terminal/CellColourCounts.h"
#include "console/host/terminal/TerminalCell.h"

namespace keldoran {

inline constexpr char32_t kUpperHalfBlock = 0x2580;

// Pixels of a colour other than the cell's background that a half-block shows even when they
// are not the half's majority: enough for a line crossing half the half-cell.
inline constexpr int kLineWorthPixels = 4;

// How a text-mode cell shows: its code-page-437 glyph in its colours.
TerminalCell textModeRendition(const Cell& cell);

// How a graphics-screen cell shows: its character while printed text stands intact, else its
// 8x16 pixels as an upper half-block whose two colours keep thin lines and small text visible.
TerminalCell graphicsRendition(const Screen& screen, int row, int column);

// The first half of graphicsRendition: the character of a cell whose printed text stands intact.
std::optional<TerminalCell> printedRendition(const Screen& screen, int row, int column);

// The second half, from the colour counts of the cell's pixels: what graphicsRendition gives for a
// cell without intact text.
TerminalCell halfBlockRendition(const CellColourCounts& counts);

}  // namespace keldoran
