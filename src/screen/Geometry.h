#pragma once

#include <algorithm>
#include <cstdint>

namespace keldoran {

enum class DisplayMode { TextMode, GraphicsMode };

inline constexpr int kScreenColumns = 80;
inline constexpr int kTextModeRows = 25;
inline constexpr int kGraphicsModeRows = 30;
inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

constexpr int rowsOf(DisplayMode mode) {
  return mode == DisplayMode::TextMode ? kTextModeRows : kGraphicsModeRows;
}

// Inclusive pixel rectangle; empty when right < left or bottom < top.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = -1;
  int bottom = -1;

  constexpr bool empty() const { return right < left || bottom < top; }
  constexpr PixelRect united(const PixelRect& other) const {
    if (empty()) return other;
    if (other.empty()) return *this;
    return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
            std::max(bottom, other.bottom)};
  }
  constexpr bool operator==(const PixelRect&) const = default;
};

// Inclusive range of text cells, 1-based rows and columns; empty when lastRow < firstRow.
struct CellRect {
  int firstRow = 1;
  int firstColumn = 1;
  int lastRow = 0;
  int lastColumn = 0;

  constexpr bool empty() const { return lastRow < firstRow || lastColumn < firstColumn; }
  constexpr CellRect united(const CellRect& other) const {
    if (empty()) return other;
    if (other.empty()) return *this;
    return {std::min(firstRow, other.firstRow), std::min(firstColumn, other.firstColumn),
            std::max(lastRow, other.lastRow), std::max(lastColumn, other.lastColumn)};
  }
  constexpr bool operator==(const CellRect&) const = default;
};

// The pixels that a rectangle of text cells covers on the graphics screen.
constexpr PixelRect pixelsOf(const CellRect& cells) {
  if (cells.empty()) return {};
  return {(cells.firstColumn - 1) * kGlyphWidth, (cells.firstRow - 1) * kGlyphHeight,
          cells.lastColumn * kGlyphWidth - 1, cells.lastRow * kGlyphHeight - 1};
}

// The text cells that a pixel rectangle touches.
constexpr CellRect cellsOf(const PixelRect& pixels) {
  if (pixels.empty()) return {};
  return {pixels.top / kGlyphHeight + 1, pixels.left / kGlyphWidth + 1,
          pixels.bottom / kGlyphHeight + 1, pixels.right / kGlyphWidth + 1};
}

}  // namespace keldoran
