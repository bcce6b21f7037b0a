#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "host/terminal/CellColourCounts.h"
#include "host/terminal/TerminalCell.h"
#include "screen/Screen.h"

namespace keldoran {

inline constexpr char32_t kUpperHalfBlock = 0x2580;

// Pixels of a colour other than the background of a two-colour cell that a half-block shows even
// when they are not the half's majority: enough for a line crossing half the half-cell.
inline constexpr int kLineWorthPixels = 4;

// How a text-mode cell shows: its code-page-437 glyph in its colours.
TerminalCell textModeRendition(const Cell& cell);

// How a graphics-screen cell shows: its character while printed text stands intact, else its
// 8x16 pixels as an upper half-block whose two colours keep thin lines and small text visible
// (twoHalvesRendition with kLineWorthPixels).
TerminalCell graphicsRendition(const Screen& screen, int row, int column);

// The first half of graphicsRendition: the character of a cell whose printed text stands intact.
std::optional<TerminalCell> printedRendition(const Screen& screen, int row, int column);

// What one half of a shown cell holds: how many pixels of each colour, and which colours cross
// it (span three quarters of its width or height with as many pixels), one bit per colour.
struct HalfColours {
  std::array<int, 16> counts{};
  std::uint16_t crossing = 0;
};

// The colours of `lineCount` lines of eight pixels, one byte each in memory order.
HalfColours halfColoursOf(const std::uint64_t* lines, int lineCount);

// A cell shown as two halves, from the colours of each; the commonest colour of the whole is its
// background. In a cell of two colours a half shows the other colour where it has
// `lineWorthPixels` of it: lines and small text on a plain ground stay visible. In a cell of more
// a half shows its own commonest colour, unless that is the background and exactly one other
// colour crosses the half: the line. So each half shows a colour it holds, and an edge or corner
// of a shape never claims a half it hardly covers.
TerminalCell twoHalvesRendition(const HalfColours& upper, const HalfColours& lower,
                                int lineWorthPixels);

// The second half, from the colour counts and the pixels of the cell: what graphicsRendition gives
// for a cell without intact text.
TerminalCell halfBlockRendition(const CellColourCounts& counts, const CellLines& lines);

}  // namespace keldoran
