#pragma once

#include <algorithm>
#include <array>

#include "screen/Geometry.h"

namespace keldoran {

// Text cells of the graphics screen as one stretch of columns per row: a diagonal line names the
// cells it crosses, where its bounding rectangle would name every cell between its ends.
class CellSpans {
 public:
  // Inclusive 1-based columns; empty when last < first.
  struct Span {
    int firstColumn = kScreenColumns + 1;
    int lastColumn = 0;
    constexpr bool empty() const { return lastColumn < firstColumn; }
    constexpr bool operator==(const Span&) const = default;
  };

  CellSpans() = default;
  explicit CellSpans(const CellRect& cells) { add(cells); }

  // The cells under pixels left..right of pixel row y; all of them lie on the screen.
  void addPixels(int y, int left, int right) {
    Span& span = rows_[static_cast<std::size_t>(y / kGlyphHeight)];
    span.firstColumn = std::min(span.firstColumn, left / kGlyphWidth + 1);
    span.lastColumn = std::max(span.lastColumn, right / kGlyphWidth + 1);
  }

  // Every cell of the rectangle that lies on the graphics screen.
  void add(const CellRect& cells) {
    const int firstRow = std::max(cells.firstRow, 1);
    const int lastRow = std::min(cells.lastRow, kGraphicsModeRows);
    const int firstColumn = std::max(cells.firstColumn, 1);
    const int lastColumn = std::min(cells.lastColumn, kScreenColumns);
    if (firstColumn > lastColumn) return;
    for (int row = firstRow; row <= lastRow; ++row)
      unite(rows_[index(row)], {firstColumn, lastColumn});
  }

  void add(const CellSpans& other) {
    for (std::size_t at = 0; at < rows_.size(); ++at) unite(rows_[at], other.rows_[at]);
  }

  // Row 1 to kGraphicsModeRows.
  const Span& row(int row) const { return rows_[index(row)]; }

  bool empty() const {
    return std::all_of(rows_.begin(), rows_.end(), [](const Span& span) { return span.empty(); });
  }

  void clear() { rows_.fill(Span{}); }

  bool operator==(const CellSpans&) const = default;

 private:
  static std::size_t index(int row) { return static_cast<std::size_t>(row - 1); }
  static void unite(Span& span, const Span& other) {
    if (other.empty()) return;
    span.firstColumn = std::min(span.firstColumn, other.firstColumn);
    span.lastColumn = std::max(span.lastColumn, other.lastColumn);
  }

  std::array<Span, kGraphicsModeRows> rows_{};
};

}  // namespace keldoran
