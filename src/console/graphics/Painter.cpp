/*
 * Implements Painter's drawing operations on a palette-indexed framebuffer, and each one writes
 * only pixels whose colour actually differs. Every public method builds a ChangedArea over the
 * shared changedCells_, which clears it, and feeds it each pixel or span it writes; the rectangle
 * returned is the bounds of those. Horizontal runs go through fillSpan, which scans eight bytes at
 * a time with firstDifferent and lastDifferent to trim unchanged ends before a single memset.
 * Lines and circle outlines use exact integer arithmetic, with 128-bit intermediates where
 * products can pass 64 bits. floodFill keeps its work list in pending_, which is reused across
 * calls.
 */
#include "console/graphics/Painter.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/Verify.h"
#include "screen/Font.h"

namespace keldoran {
namespace {

// Holds products such as 2 * (from - major1) * minorSpan, where both factors are differences of
// ints and the result can pass the range of long long.
__extension__ typedef __int128 Wide;

constexpr int kPaletteSize = 16;
constexpr int kTextRows = kScreenHeight / kGlyphHeight;

// Grows to bound every pixel reported as changed, and notes the cells they lie in row by row.
class ChangedArea {
 public:
  // Clearing here means the cells describe only the operation under way.
  explicit ChangedArea(CellSpans& cells) : cells_(cells) { cells_.clear(); }
  void addSpan(int y, int left, int right) {
    cells_.addPixels(y, left, right);
    left_ = std::min(left_, left);
    right_ = std::max(right_, right);
    top_ = std::min(top_, y);
    bottom_ = std::max(bottom_, y);
  }
  void add(int x, int y) { addSpan(y, x, x); }
  PixelRect rect() const {
    // While nothing has been added, right_ is still INT_MIN and left_ is INT_MAX, so the result is
    // the empty rectangle.
    if (right_ < left_) return {};
    return {left_, top_, right_, bottom_};
  }

 private:
  int left_ = INT_MAX;
  int top_ = INT_MAX;
  int right_ = INT_MIN;
  int bottom_ = INT_MIN;
  CellSpans& cells_;
};

constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;

std::uint64_t loadWord(const std::uint8_t* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Index of the first byte in [0, count) that is not `value`, or count.
int firstDifferent(const std::uint8_t* bytes, int count, std::uint8_t value) {
  // The value copied into all eight bytes, e.g. 3 gives 0x0303030303030303; XOR with a loaded word
  // leaves a non-zero byte exactly where a byte differs.
  const std::uint64_t pattern = kEveryByte * value;
  int index = 0;
  for (; index + 8 <= count; index += 8) {
    if (std::uint64_t differs = loadWord(bytes + index) ^ pattern) {
      // On little-endian the lowest-addressed byte is the least significant, so trailing zero bits
      // / 8 counts the equal bytes in front, e.g. differs = 0x0000000000FF0000 gives 16 / 8 = 2.
      if constexpr (std::endian::native == std::endian::little) {
        return index + std::countr_zero(differs) / 8;
      } else {
        return index + std::countl_zero(differs) / 8;
      }
    }
  }
  for (; index < count; ++index) {
    if (bytes[index] != value) return index;
  }
  return count;
}

// Index of the last byte in [0, count) that is not `value`, or -1.
int lastDifferent(const std::uint8_t* bytes, int count, std::uint8_t value) {
  const std::uint64_t pattern = kEveryByte * value;
  int end = count;
  for (; end >= 8; end -= 8) {
    if (std::uint64_t differs = loadWord(bytes + end - 8) ^ pattern) {
      // The mirror of firstDifferent: the last byte in memory is the most significant on
      // little-endian, so leading zero bits / 8 counts the equal bytes at the end.
      if constexpr (std::endian::native == std::endian::little) {
        return end - 1 - std::countl_zero(differs) / 8;
      } else {
        return end - 1 - std::countr_zero(differs) / 8;
      }
    }
  }
  // The word loop leaves 0 to 7 bytes at the start, and these are checked one by one.
  for (--end; end >= 0; --end) {
    if (bytes[end] != value) return end;
  }
  return -1;
}

// Paints x = left..right of row y (already on screen); true when any pixel changed.
bool fillSpan(Framebuffer& framebuffer, int y, int left, int right, std::uint8_t colour,
              ChangedArea& changed) {
  std::uint8_t* start = framebuffer.row(y) + left;
  const int count = right - left + 1;
  const int first = firstDifferent(start, count, colour);
  // The span already holds the colour throughout, so nothing is written or recorded.
  if (first == count) return false;
  const int last = lastDifferent(start, count, colour);
  // Only first..last is written and reported, since the bytes outside it already hold the colour;
  // e.g. a 10-pixel span whose pixels 3 and 6 differ writes and reports 3..6, offset by left,
  // rewriting 4 and 5 even if they match.
  std::memset(start + first, colour, static_cast<std::size_t>(last - first + 1));
  changed.addSpan(y, left + first, left + last);
  return true;
}

void plot(Framebuffer& framebuffer, long long x, long long y, std::uint8_t colour,
          ChangedArea& changed) {
  // Off-screen points are dropped here, and this is how lines and circles are clipped; the
  // arguments are long long because the computed points can lie far beyond int range.
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
  const int px = static_cast<int>(x);
  const int py = static_cast<int>(y);
  if (framebuffer.at(px, py) == colour) return;
  framebuffer.set(px, py, colour);
  changed.add(px, py);
}

long long floorDivide(Wide numerator, long long denominator) {
  Wide quotient = numerator / denominator;
  // C++ division truncates toward zero; this step turns that into a floor, e.g. -7 / 2 gives -3,
  // which becomes -4.
  if (numerator % denominator != 0 && ((numerator < 0) != (denominator < 0))) --quotient;
  return static_cast<long long>(quotient);
}

// A line whose major axis moves one pixel per step: minor = minor1 + round-half-up of the exact
// offset. Only the steps whose major coordinate lies in [0, majorLimit) are walked.
template <typename Plot>
void walkLine(long long major1, long long minor1, long long major2, long long minor2,
              int majorLimit, Plot plotAt) {
  // Walking always from the smaller major coordinate makes the pixels the same whichever end point
  // is given first.
  if (major2 < major1) {
    std::swap(major1, major2);
    std::swap(minor1, minor2);
  }
  const long long majorSpan = major2 - major1;
  const long long minorSpan = minor2 - minor1;
  // Only the major range is clipped here; a minor coordinate off screen is dropped later by plot.
  const long long from = std::max(major1, 0LL);
  const long long to = std::min(major2, static_cast<long long>(majorLimit) - 1);
  if (from > to) return;
  // A zero major span means a single point, because drawLine makes the longer axis major and so
  // minorSpan is 0 too.
  if (majorSpan == 0) {
    plotAt(major1, minor1);
    return;
  }
  // The exact minor offset at a step is (major - major1) * minorSpan / majorSpan; doubling both
  // sides and adding majorSpan gives floor(offset + 1/2). Starting at from lets a clipped line
  // skip its off-screen steps without walking them. E.g. from (0,0) to (4,1): denominator 8,
  // numerator 4, quotient 0, remainder 4; each step adds 2, so the offset becomes 1 at major 2,
  // where the exact 0.5 rounds up.
  const long long denominator = 2 * majorSpan;
  const Wide numerator = Wide{2} * (from - major1) * minorSpan + majorSpan;
  long long quotient = floorDivide(numerator, denominator);
  // The remainder lies in [0, denominator) because the quotient is floored, so it fits a long
  // long.
  long long remainder = static_cast<long long>(numerator - Wide{quotient} * denominator);
  const long long step = 2 * minorSpan;
  for (long long major = from; major <= to; ++major) {
    plotAt(major, minor1 + quotient);
    remainder += step;  // |step| <= denominator, so one correction at most
    if (remainder >= denominator) {
      remainder -= denominator;
      ++quotient;
    } else if (remainder < 0) {
      remainder += denominator;
      --quotient;
    }
  }
}

// Largest t with t * t <= value.
std::uint64_t squareRootFloor(std::uint64_t value) {
  auto root = static_cast<std::uint64_t>(std::sqrt(static_cast<long double>(value)));
  while (root > 0 && Wide{root} * root > Wide{value}) --root;
  while (Wide{root + 1} * (root + 1) <= Wide{value}) ++root;
  return root;
}

}  // namespace

PixelRect Painter::drawLine(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  verify(colour < kPaletteSize, "a palette colour");
  ChangedArea changed(changedCells_);
  const long long dx = static_cast<long long>(x2) - x1;
  const long long dy = static_cast<long long>(y2) - y1;
  // The axis with the larger extent becomes major, so every step moves one pixel along it and the
  // line has no gaps; a tie goes to x. The differences are taken in long long because x2 - x1 can
  // overflow int.
  if (std::llabs(dx) >= std::llabs(dy)) {
    walkLine(x1, y1, x2, y2, kScreenWidth,
             [&](long long x, long long y) { plot(framebuffer_, x, y, colour, changed); });
  } else {
    // The roles are swapped: y steps and x is the minor coordinate, so the callback receives (y,
    // x).
    walkLine(y1, x1, y2, x2, kScreenHeight,
             [&](long long y, long long x) { plot(framebuffer_, x, y, colour, changed); });
  }
  return changed.rect();
}

PixelRect Painter::drawBox(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  verify(colour < kPaletteSize, "a palette colour");
  const int left = std::min(x1, x2);
  const int right = std::max(x1, x2);
  const int top = std::min(y1, y2);
  const int bottom = std::max(y1, y2);
  ChangedArea changed(changedCells_);
  const int spanLeft = std::max(left, 0);
  const int spanRight = std::min(right, kScreenWidth - 1);
  if (spanLeft <= spanRight) {
    // The top and bottom edges are spans. When top equals bottom the same row is filled twice, and
    // the second pass finds nothing to change.
    for (int y : {top, bottom}) {
      if (y >= 0 && y < kScreenHeight)
        fillSpan(framebuffer_, y, spanLeft, spanRight, colour, changed);
    }
  }
  const int columnTop = std::max(top, 0);
  const int columnBottom = std::min(bottom, kScreenHeight - 1);
  // The left and right columns go pixel by pixel over the clipped height, corners included; plot
  // skips corners the span pass has already set.
  for (int x : {left, right}) {
    if (x < 0 || x >= kScreenWidth) continue;
    for (int y = columnTop; y <= columnBottom; ++y) plot(framebuffer_, x, y, colour, changed);
  }
  return changed.rect();
}

PixelRect Painter::fillBox(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  verify(colour < kPaletteSize, "a palette colour");
  const int left = std::max(std::min(x1, x2), 0);
  const int right = std::min(std::max(x1, x2), kScreenWidth - 1);
  const int top = std::max(std::min(y1, y2), 0);
  const int bottom = std::min(std::max(y1, y2), kScreenHeight - 1);
  ChangedArea changed(changedCells_);
  // The box lies wholly left or right of the screen. A box above or below leaves top greater than
  // bottom, and both paths below then do nothing.
  if (left > right) return {};
  // Not full width: each row gets its own fillSpan.
  if (left > 0 || right < kScreenWidth - 1) {
    for (int y = top; y <= bottom; ++y) fillSpan(framebuffer_, y, left, right, colour, changed);
    return changed.rect();
  }
  // Full-width rows lie end to end: find the changed rows from both ends, then write them in one
  // go.
  auto noteChanges = [&](int y) {
    const std::uint8_t* row = framebuffer_.row(y);
    const int first = firstDifferent(row, kScreenWidth, colour);
    if (first == kScreenWidth) return false;
    changed.addSpan(y, first, lastDifferent(row, kScreenWidth, colour));
    return true;
  };
  // Scans down from the top for the first row with any differing pixel; when there is none,
  // nothing is written.
  int firstChangedRow = top;
  while (firstChangedRow <= bottom && !noteChanges(firstChangedRow)) ++firstChangedRow;
  if (firstChangedRow > bottom) return {};
  // Then scans up from the bottom; the rows below lastChangedRow already hold the colour and are
  // left out of the memset.
  int lastChangedRow = bottom;
  while (lastChangedRow > firstChangedRow && !noteChanges(lastChangedRow)) --lastChangedRow;
  // Rows in between can only widen the area, and need no look once it spans the screen: from
  // there on they count as changed all along.
  for (int y = firstChangedRow + 1; y < lastChangedRow; ++y) {
    const PixelRect area = changed.rect();
    // Once the bounds already cover x = 0 to the right edge, reading a row cannot widen them, so
    // the full row is noted without a scan; the cells list may then name unchanged cells, as
    // changedCells allows.
    if (area.left == 0 && area.right == kScreenWidth - 1) {
      changed.addSpan(y, 0, kScreenWidth - 1);
    } else {
      noteChanges(y);
    }
  }
  // One memset covers firstChangedRow..lastChangedRow; rows in between that already held the
  // colour are rewritten with the same bytes.
  std::memset(framebuffer_.row(firstChangedRow), colour,
              static_cast<std::size_t>(lastChangedRow - firstChangedRow + 1) * kScreenWidth);
  return changed.rect();
}

PixelRect Painter::clear(std::uint8_t colour) {
  return fillBox(0, 0, kScreenWidth - 1, kScreenHeight - 1, colour);
}

PixelRect Painter::floodFill(int x, int y, std::uint8_t fillColour, std::uint8_t borderColour) {
  verify(fillColour < kPaletteSize && borderColour < kPaletteSize, "palette colours");
  ChangedArea changed(changedCells_);
  // A seed off screen or on the border colour fills nothing.
  if (!Framebuffer::contains(x, y) || framebuffer_.at(x, y) == borderColour) return {};

  // The run through (x, y) of pixels that are not border, up to the screen's edges.
  auto runAround = [&](int runX, int runY) {
    const std::uint8_t* row = framebuffer_.row(runY);
    // memrchr looks backwards through row[0..runX) for the nearest border pixel, and memchr looks
    // through row[runX..width). The run lies strictly between them, or reaches the edge when none
    // is found; e.g. border at 3 and 9 around runX 5 gives the run 4..8.
    const void* before = memrchr(row, borderColour, static_cast<std::size_t>(runX));
    const void* after =
        std::memchr(row + runX, borderColour, static_cast<std::size_t>(kScreenWidth - runX));
    const int left =
        before ? static_cast<int>(static_cast<const std::uint8_t*>(before) - row) + 1 : 0;
    const int right = after ? static_cast<int>(static_cast<const std::uint8_t*>(after) - row) - 1
                            : kScreenWidth - 1;
    return std::pair{left, right};
  };

  const auto [seedLeft, seedRight] = runAround(x, y);
  fillSpan(framebuffer_, y, seedLeft, seedRight, fillColour, changed);
  pending_.clear();
  // The rows above and below the seed run are queued, each with the direction it lies in.
  pending_.push_back({y - 1, seedLeft, seedRight, -1});
  pending_.push_back({y + 1, seedLeft, seedRight, +1});

  while (!pending_.empty()) {
    const PendingRow examined = pending_.back();
    pending_.pop_back();
    // Rows queued past the top or bottom edge are dropped here, not when they are queued.
    if (examined.y < 0 || examined.y >= kScreenHeight) continue;
    const std::uint8_t* row = framebuffer_.row(examined.y);
    int at = examined.left;
    while (at <= examined.right) {
      // Skips border pixels up to the next non-border one in the range; when all are border,
      // firstDifferent returns the remaining count and at moves past right.
      at += firstDifferent(row + at, examined.right - at + 1, borderColour);
      if (at > examined.right) break;
      const auto [left, right] = runAround(at, examined.y);
      // A run that changed nothing is not spread from, and that is what keeps the loop from going
      // back over areas already filled.
      if (fillSpan(framebuffer_, examined.y, left, right, fillColour, changed)) {
        const int ahead = examined.y + examined.direction;
        const int back = examined.y - examined.direction;
        // The run goes on in the same direction, and where it sticks out past the examined range
        // it can reach back into the row it came from. E.g. examined 10..20 going down with run
        // 5..25: queue 5..25 below, and 5..9 and 21..25 above.
        pending_.push_back({ahead, left, right, examined.direction});
        if (left < examined.left)
          pending_.push_back({back, left, examined.left - 1, -examined.direction});
        if (right > examined.right)
          pending_.push_back({back, examined.right + 1, right, -examined.direction});
      }
      at = right + 2;  // right + 1 is border or beyond the edge
    }
  }
  return changed.rect();
}

PixelRect Painter::drawCircle(int x, int y, int radius, std::uint8_t colour) {
  verify(colour < kPaletteSize, "a palette colour");
  ChangedArea changed(changedCells_);
  if (radius < 0) return {};
  const long long centreX = x;
  const long long centreY = y;
  const long long r = radius;
  // The bounding square lies wholly off screen. The long long sums keep x + radius from
  // overflowing int.
  if (centreX + r < 0 || centreX - r >= kScreenWidth || centreY + r < 0 ||
      centreY - r >= kScreenHeight)
    return {};

  // Height of the outline at offset `step` from the axis: round(sqrt(r^2 - step^2)), exactly.
  const std::uint64_t radiusSquared = static_cast<std::uint64_t>(r * r);
  // round(h) for h = sqrt(r^2 - step^2) equals (floor(2h) + 1) / 2 in integer division, and
  // floor(2h) is the integer square root of 4h^2, so no rounding error enters. E.g. r = 5, step =
  // 2: 4 * 21 = 84, root 9, (9 + 1) / 2 = 5, and h is about 4.58.
  auto heightAt = [&](long long step) {
    const std::uint64_t twiceHeightSquared =
        4 * (radiusSquared - static_cast<std::uint64_t>(step * step));
    return static_cast<long long>((squareRootFloor(twiceHeightSquared) + 1) / 2);
  };
  // The octant runs while the step stays at or below the height.
  long long lastStep = static_cast<long long>(static_cast<long double>(r) / std::sqrt(2.0L));
  while (lastStep + 1 <= r && lastStep + 1 <= heightAt(lastStep + 1)) ++lastStep;
  while (lastStep > 0 && lastStep > heightAt(lastStep)) --lastStep;

  // Each of the eight mirror images, walked only where its stepping coordinate is on screen.
  for (int sign1 : {-1, 1}) {
    // lastStep starts from r / sqrt(2) and is corrected both ways with the exact heightAt. It ends
    // as the largest step whose height is still at least the step, so steps 0..lastStep in the
    // eight mirror images cover the outline. Pixels near the diagonals come up twice, and plot
    // skips the second time; radius 0 gives lastStep 0 and height 0, the centre pixel.
    for (int sign2 : {-1, 1}) {
      for (bool stepAlongX : {true, false}) {
        const long long origin = stepAlongX ? centreX : centreY;
        const long long limit = stepAlongX ? kScreenWidth : kScreenHeight;
        // On screen: 0 <= origin + sign1 * step < limit.
        long long from = sign1 > 0 ? -origin : origin - (limit - 1);
        // from and to bound the steps where origin + sign1 * step is on screen, e.g. origin 5,
        // limit 100, sign1 -1: from = 5 - 99 = -94, clamped to 0, and to = 5.
        long long to = sign1 > 0 ? limit - 1 - origin : origin;
        from = std::max(from, 0LL);
        to = std::min(to, lastStep);
        for (long long step = from; step <= to; ++step) {
          // The other coordinate may still be off screen, and plot drops it.
          const long long height = heightAt(step);
          if (stepAlongX) {
            plot(framebuffer_, centreX + sign1 * step, centreY + sign2 * height, colour, changed);
          } else {
            plot(framebuffer_, centreX + sign2 * height, centreY + sign1 * step, colour, changed);
          }
        }
      }
    }
  }
  return changed.rect();
}

PixelRect Painter::paintGlyph(int row, int column, std::uint8_t character, std::uint8_t colour) {
  // Rows and columns are 1-based, and checking them keeps every pixel of the cell on screen.
  verify(row >= 1 && row <= kTextRows && column >= 1 && column <= kScreenColumns,
         "a text cell on the graphics screen");
  verify(colour < kPaletteSize, "a palette colour");
  const Glyph& glyph = glyphOf(character);
  const int left = (column - 1) * kGlyphWidth;
  const int top = (row - 1) * kGlyphHeight;
  ChangedArea changed(changedCells_);
  for (int line = 0; line < kGlyphHeight; ++line) {
    std::uint8_t* pixels = framebuffer_.row(top + line) + left;
    for (int bit = 0; bit < kGlyphWidth; ++bit) {
      // Bit 7 of each glyph byte is the leftmost pixel, and unset bits paint colour 0, so the
      // cell's old contents are replaced whole.
      const std::uint8_t wanted = ((glyph[line] >> (7 - bit)) & 1) ? colour : 0;
      if (pixels[bit] == wanted) continue;
      pixels[bit] = wanted;
      changed.add(left + bit, top + line);
    }
  }
  return changed.rect();
}

PixelRect Painter::scrollTextRows(int topRow, int bottomRow) {
  verify(topRow >= 1 && topRow <= bottomRow && bottomRow <= kTextRows,
         "rows on the graphics screen");
  ChangedArea changed(changedCells_);
  // Pixel rows firstY..blankY-1 receive the rows one text row below them; e.g. topRow 2 and
  // bottomRow 4 with 16-pixel glyphs copy y 16..47 from 32..63 and then blank 48..63.
  const int firstY = (topRow - 1) * kGlyphHeight;
  const int blankY = (bottomRow - 1) * kGlyphHeight;
  // Top down, so every source row is read before it is overwritten.
  for (int y = firstY; y < blankY; ++y) {
    std::uint8_t* target = framebuffer_.row(y);
    const std::uint8_t* source = framebuffer_.row(y + kGlyphHeight);
    // Identical rows are skipped. Otherwise the two loops find the first and last differing pixel,
    // which exist because the rows differ, and only that range is copied and reported.
    if (std::memcmp(target, source, kScreenWidth) == 0) continue;
    int first = 0;
    while (target[first] == source[first]) ++first;
    int last = kScreenWidth - 1;
    while (target[last] == source[last]) --last;
    std::memcpy(target + first, source + first, static_cast<std::size_t>(last - first + 1));
    changed.addSpan(y, first, last);
  }
  for (int y = blankY; y < blankY + kGlyphHeight; ++y) {
    // Blanking uses fillSpan, so only pixels that were not already 0 are reported.
    fillSpan(framebuffer_, y, 0, kScreenWidth - 1, 0, changed);
  }
  return changed.rect();
}

}  // namespace keldoran
