/*
 * Shrinks the palette framebuffer in two passes, first across and then down. follow recounts the
 * colour histogram and paper of every 8x16 cell a change can touch, narrows each affected source
 * row into narrowed_, and then shrinks narrowed_'s columns downward into pixels_. Along either
 * axis, shrunkColour picks one of the two source pixels a shrunk pixel covers, and outranks
 * decides between them. cells_ must be recounted before either pass, because outranks reads each
 * cell's counts and paper.
 */
#include "host/terminal/ShrunkPicture.h"

#include <algorithm>

#include "base/Verify.h"
#include "screen/Palette.h"

namespace keldoran {
namespace {

// colourOf keeps only the low four bits, so every palette index is in 0..15.
constexpr int kColours = 16;

// How far apart two palette colours are: the squared distance of their red, green and blue.
constexpr auto kDistances = [] {
  // Built at compile time; the table is symmetric with zeros on the diagonal, so a colour equal to
  // its cell's paper never stands out.
  std::array<std::array<int, kColours>, kColours> table{};
  for (std::size_t one = 0; one < kColours; ++one) {
    for (std::size_t other = 0; other < kColours; ++other) {
      const int red = kPalette[one].red - kPalette[other].red;
      const int green = kPalette[one].green - kPalette[other].green;
      const int blue = kPalette[one].blue - kPalette[other].blue;
      table[one][other] = red * red + green * green + blue * blue;
    }
  }
  return table;
}();

// Bits above the low four are dropped and do not take part in any comparison.
std::uint8_t colourOf(std::uint8_t pixel) {
  return static_cast<std::uint8_t>(pixel & 0x0Fu);
}

// Cells are numbered row by row; with 8x16 cells, pixel (17, 35) falls in cell row 2, column 2,
// giving index 2 * kScreenColumns + 2.
std::size_t cellIndexOf(int x, int y) {
  return static_cast<std::size_t>(y / kGlyphHeight) * kScreenColumns +
         static_cast<std::size_t>(x / kGlyphWidth);
}

}  // namespace

// With numerator < denominator <= 2 * numerator, each shrunk pixel covers one or two source pixels
// per axis, which is all shrunkColour compares. For example, 2/3 maps shrunk 0 to source 0 alone
// and shrunk 1 to sources 1..2.
ShrunkPicture::ShrunkPicture(PixelShrink shrink) : shrink_(shrink) {
  verify(shrink.numerator > 0 && shrink.numerator < shrink.denominator &&
             shrink.denominator <= 2 * shrink.numerator,
         "a shrinking that takes at most two source pixels a side into one");
}

// On a tie, max_element returns the first maximum, so the lowest colour index becomes paper. A
// cell's 128 pixels fit in each uint8_t count.
void ShrunkPicture::countCell(const Framebuffer& screen, int left, int top) {
  CellColours& cell = cells_[cellIndexOf(left, top)];
  cell.counts.fill(0);
  for (int y = top; y < top + kGlyphHeight; ++y) {
    const std::uint8_t* row = screen.row(y);
    for (int x = left; x < left + kGlyphWidth; ++x) ++cell.counts[colourOf(row[x])];
  }
  cell.paper = static_cast<std::uint8_t>(std::max_element(cell.counts.begin(), cell.counts.end()) -
                                         cell.counts.begin());
}

// A thin pixel wins first, then the one farther from its own cell's paper.
bool ShrunkPicture::outranks(const Candidate& one, const Candidate& other) const {
  if (one.thin != other.thin) return one.thin;
  const CellColours& oneCell = cells_[one.cell];
  const CellColours& otherCell = cells_[other.cell];
  const int oneStandsOut = kDistances[one.colour][oneCell.paper];
  const int otherStandsOut = kDistances[other.colour][otherCell.paper];
  if (oneStandsOut != otherStandsOut) return oneStandsOut > otherStandsOut;
  const int oneCount = oneCell.counts[one.colour];
  const int otherCount = otherCell.counts[other.colour];
  // Failing that, the colour rarer in its cell wins, and then the higher index.
  if (oneCount != otherCount) return oneCount < otherCount;
  return one.colour > other.colour;
}

// first == last when the shrunk pixel covers a single source pixel, which is then taken as it is.
template <typename ColourAt, typename CellAt>
std::uint8_t ShrunkPicture::shrunkColour(int shrunk, int length, ColourAt colourAt,
                                         CellAt cellAt) const {
  const int first = firstSourceOf(shrunk);
  const int last = firstSourceOf(shrunk + 1) - 1;
  const std::uint8_t firstColour = colourAt(first);
  const std::uint8_t lastColour = colourAt(last);
  if (first == last || firstColour == lastColour) return firstColour;
  // The two differ, so each is thin when the pixel beyond it differs too (or is off the screen).
  const Candidate before{firstColour, first == 0 || colourAt(first - 1) != firstColour,
                         cellAt(first)};
  const Candidate after{lastColour, last == length - 1 || colourAt(last + 1) != lastColour,
                        cellAt(last)};
  return outranks(after, before) ? lastColour : firstColour;
}

// Clips to the screen and returns an empty rectangle when nothing of the change lies on it.
PixelRect ShrunkPicture::follow(const Framebuffer& screen, const PixelRect& changed) {
  const PixelRect clipped{std::max(changed.left, 0), std::max(changed.top, 0),
                          std::min(changed.right, kScreenWidth - 1),
                          std::min(changed.bottom, kScreenHeight - 1)};
  if (clipped.empty()) return {};
  // A changed pixel can change its cell's paper, and whether the pixel beside it in its row is
  // thin.
  const PixelRect cells{
      std::max(clipped.left - 1, 0) / kGlyphWidth * kGlyphWidth,
      clipped.top / kGlyphHeight * kGlyphHeight,
      std::min((clipped.right + 1) / kGlyphWidth * kGlyphWidth + kGlyphWidth, kScreenWidth) - 1,
      clipped.bottom / kGlyphHeight * kGlyphHeight + kGlyphHeight - 1};
  for (int top = cells.top; top <= cells.bottom; top += kGlyphHeight)
    for (int left = cells.left; left <= cells.right; left += kGlyphWidth)
      countCell(screen, left, top);

  // shrunkOf rounds so that a source pixel lands in the shrunk pixel covering it; with 2/3, source
  // 2 gives (6 + 2) / 3 - 1 = 1.
  const int firstColumn = shrunkOf(cells.left);
  const int lastColumn = shrunkOf(cells.right);
  for (int y = cells.top; y <= cells.bottom; ++y) {
    const std::uint8_t* row = screen.row(y);
    std::uint8_t* out = narrowed_.row(y);
    for (int x = firstColumn; x <= lastColumn; ++x) {
      out[x] = shrunkColour(
          x, kScreenWidth, [row](int source) { return colourOf(row[source]); },
          [y](int source) { return cellIndexOf(source, y); });
    }
  }

  // A narrowed row that changed can make the row beside it thin or not.
  const PixelRect shrunk{firstColumn, shrunkOf(std::max(cells.top - 1, 0)), lastColumn,
                         shrunkOf(std::min(cells.bottom + 1, kScreenHeight - 1))};
  // cellX is the first source column of shrunk column x, and it picks the cell against whose paper
  // each candidate is judged.
  for (int x = shrunk.left; x <= shrunk.right; ++x) {
    const int cellX = firstSourceOf(x);
    for (int y = shrunk.top; y <= shrunk.bottom; ++y) {
      pixels_.set(x, y,
                  shrunkColour(
                      y, kScreenHeight, [this, x](int source) { return narrowed_.at(x, source); },
                      [cellX](int source) { return cellIndexOf(cellX, source); }));
    }
  }
  // The rectangle is in shrunk pixels and reaches one source row beyond the recounted cells on
  // each side.
  return shrunk;
}

}  // namespace keldoran
