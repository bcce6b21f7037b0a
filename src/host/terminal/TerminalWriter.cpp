/*
 * Turns cell writes, cursor moves, colour changes, scrolls and erases into bytes appended to
 * bytes_, while keeping the cursor (row_, column_), the colours last set and shown_, a row-major
 * record of the top-left cells. moveTo prices each way to a position in bytes: an absolute move, a
 * vertical move plus a move along the row, or CR LF plus a move along the row. alongRow prices the
 * move along the row, which may simply write again glyphs already shown when the colours now set
 * keep them looking the same. The constructor builds every colour sequence once, so setColours
 * only looks one up. control and setting drop whatever their sequence leaves unknown.
 */
#include "host/terminal/TerminalWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>

#include "base/Colour.h"
#include "base/Verify.h"
#include "host/terminal/TerminalSequences.h"
#include "screen/Cp437.h"
#include "screen/Palette.h"

namespace keldoran {
namespace {

// ANSI colour number of each palette index 0-7 (the palette counts blue first, ANSI red first).
constexpr std::array<int, 8> kAnsiOfPalette = {0, 4, 2, 6, 1, 5, 3, 7};

// The colour of the 256-colour cube (6 levels of red, green and blue) nearest to `rgb`.
constexpr int cubeColourOf(Rgb rgb) {
  // nearestLevel returns the index 0..5 of the closest level; only a strictly smaller distance
  // replaces the current one, so ties go to the lower level: 115 is 20 from both 95 and 135 and
  // gives 1.
  constexpr std::array<int, 6> kLevels = {0, 95, 135, 175, 215, 255};
  const auto distance = [](int a, int b) { return a > b ? a - b : b - a; };
  const auto nearestLevel = [&](int value) {
    int nearest = 0;
    for (int level = 1; level < 6; ++level) {
      if (distance(kLevels[level], value) < distance(kLevels[nearest], value)) nearest = level;
    }
    return nearest;
  };
  // Cube indices start at 16, with red as the most significant base-6 digit: levels (2, 1, 0) give
  // 16 + 72 + 6 + 0 = 94.
  return 16 + 36 * nearestLevel(rgb.red) + 6 * nearestLevel(rgb.green) + nearestLevel(rgb.blue);
}

constexpr auto kBrown = static_cast<std::uint8_t>(Colour::Brown);
// Checked at compile time, so a palette brown that lands on another cube colour stops the build.
static_assert(cubeColourOf(kPalette[kBrown]) == 130);

bool isControl(char32_t glyph) {
  // C0 controls below 0x20, plus DEL and the C1 range 0x7F..0x9F.
  return glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0);
}

// Bytes that no move costs: rewriting never pays beyond a few cells.
constexpr int kTooManyBytes = 1 << 20;
// Spans longer than this are priced at kTooManyBytes without looking at their cells.
constexpr int kLongestRewriteCells = 6;

// Counts decimal digits of a non-negative value: 0 gives 1 and 100 gives 3.
int digitCount(int value) {
  int count = 1;
  while (value >= 10) {
    value /= 10;
    ++count;
  }
  return count;
}

// ESC [ n final, with n left out when it is 1.
int sequenceBytes(int count) {
  // ESC, '[' and the final byte make 3: a count of 12 costs 5 bytes and a count of 1 costs 3.
  return count == 1 ? 3 : 3 + digitCount(count);
}

int absoluteBytes(int row, int column) {
  // ESC [ row ; column H: row 5, column 40 costs 4 + 1 + 2 = 7 bytes.
  return 4 + digitCount(row) + digitCount(column);
}

int utf8Bytes(char32_t glyph) {
  // The UTF-8 length of a code point, by the ranges that need 1, 2, 3 or 4 bytes.
  return glyph < 0x80 ? 1 : glyph < 0x800 ? 2 : glyph < 0x10000 ? 3 : 4;
}

}  // namespace

void TerminalWriter::appendNumber(int value) {
  // The most negative int needs 11 characters, so twelve always suffice.
  std::array<char, 12> digits{};
  auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  verify(error == std::errc{}, "an int fits twelve digits");
  bytes_.append(digits.data(), end);
}

void TerminalWriter::setColumns(int columns) {
  // The cursor and colour records are kept; only the cell record is cleared.
  columns_ = columns;
  forgetContent();
}

const TerminalCell* TerminalWriter::remembered(int row, int column) const {
  // Null outside the remembered area: put then writes without recording, and rewriteBytes refuses
  // to rewrite.
  if (row < 1 || row > kRememberedRows || column < 1 || column > kRememberedColumns) {
    return nullptr;
  }
  // Row-major: row 2, column 3 is element 1 * 80 + 2 = 82.
  return &shown_[static_cast<std::size_t>((row - 1) * kRememberedColumns + column - 1)];
}

const TerminalCell& TerminalWriter::shown(int row, int column) const {
  const TerminalCell* cell = remembered(row, column);
  verify(cell != nullptr, "a cell of the largest screen");
  return *cell;
}

void TerminalWriter::put(int row, int column, const TerminalCell& cell) {
  // A control character here would let screen content drive the terminal.
  verify(cell.known() && !isControl(cell.glyph) && cell.foreground != kUnknownColour &&
             cell.background != kUnknownColour,
         "a known, printable cell");
  // The move comes before setColours because a rewrite chosen by moveTo writes glyphs in the
  // colours set before this cell's.
  moveTo(row, column);
  setColours(cell.foreground, cell.background);
  appendUtf8(bytes_, cell.glyph);
  if (remembered(row, column) != nullptr) {
    shown_[static_cast<std::size_t>((row - 1) * kRememberedColumns + column - 1)] = cell;
  }
  // With autowrap off, where the cursor stands after the last column is not tracked, so both row
  // and column become unknown and the next move is absolute: writing column 80 of an 80-column
  // terminal sets row_ to 0.
  column_ = column < columns_ ? column + 1 : 0;
  if (column_ == 0) row_ = 0;
}

int TerminalWriter::rewriteBytes(int row, int first, int last) const {
  // From column 3 to column 9 would rewrite 3..8, six cells, which is still allowed; seven cells
  // are not.
  if (last - first + 1 > kLongestRewriteCells) return kTooManyBytes;
  int bytes = 0;
  for (int column = first; column <= last; ++column) {
    const TerminalCell* cell = remembered(row, column);
    if (cell == nullptr || !cell->known()) return kTooManyBytes;
    // Written again in the colours now set, it must look as it does.
    const bool sameForeground = cell->foreground == kAnyColour ||
                                (foreground_ != kAnyColour && cell->foreground == foreground_);
    const bool sameBackground = cell->background == kAnyColour ||
                                (background_ != kAnyColour && cell->background == background_);
    if (!sameForeground || !sameBackground) return kTooManyBytes;
    bytes += utf8Bytes(cell->glyph);
  }
  return bytes;
}

TerminalWriter::Move TerminalWriter::alongRow(int row, int from, int to) const {
  if (from == to) return {};
  // The absolute move is the baseline: a single CR for column 1, otherwise a column sequence
  // priced like any other.
  Move best{Step::Absolute, to == 1 ? 1 : sequenceBytes(to)};
  const auto consider = [&best](Step step, int bytes) {
    if (bytes < best.bytes) best = {step, bytes};
  };
  if (to > from) {
    consider(Step::Forward, sequenceBytes(to - from));
    // Writing columns from..to-1 leaves the cursor at `to`.
    consider(Step::Rewrite, rewriteBytes(row, from, to - 1));
  } else {
    consider(Step::Back, sequenceBytes(from - to));
    // Back is considered first and only a strictly cheaper move replaces it: from 10 to 7, Back
    // costs 4 bytes and three backspaces 3, so backspaces win; for four columns both cost 4 and
    // Back stays.
    consider(Step::Backspaces, from - to);
  }
  // Skipped when `to` is 1, which the CR of Absolute already covers, and when `from` is 1, which
  // Rewrite already covers; an unknown rewrite stays near kTooManyBytes and is never chosen.
  if (to > 1 && from != 1) consider(Step::ReturnRewrite, 1 + rewriteBytes(row, 1, to - 1));
  return best;
}

void TerminalWriter::appendSequence(int count, char final) {
  bytes_ += terminal::kIntroducer;
  if (count != 1) appendNumber(count);
  bytes_ += final;
}

// Must get the from and to that alongRow priced: a rewrite reads remembered() without a null
// check, relying on rewriteBytes having found every cell known.
void TerminalWriter::appendAlongRow(const Move& move, int row, int from, int to) {
  const auto rewrite = [&](int first, int last) {
    for (int column = first; column <= last; ++column) {
      appendUtf8(bytes_, remembered(row, column)->glyph);
    }
  };
  switch (move.step) {
    case Step::None:
      break;
    case Step::Absolute:
      if (to == 1) {
        bytes_ += '\r';
      } else {
        appendSequence(to, terminal::kCursorToColumn);
      }
      break;
    case Step::Forward:
      appendSequence(to - from, terminal::kCursorForward);
      break;
    case Step::Back:
      appendSequence(from - to, terminal::kCursorBack);
      break;
    case Step::Backspaces:
      bytes_.append(static_cast<std::size_t>(from - to), '\b');
      break;
    case Step::Rewrite:
      rewrite(from, to - 1);
      break;
    case Step::ReturnRewrite:
      bytes_ += '\r';
      rewrite(1, to - 1);
      break;
  }
}

void TerminalWriter::moveTo(int row, int column) {
  // Nothing is sent when the cursor is already there.
  if (row == row_ && column == column_) return;
  // On a known row only the column changes.
  if (row_ != 0 && row == row_) {
    appendAlongRow(alongRow(row, column_, column), row, column_, column);
    column_ = column;
    return;
  }
  // Absolute unless a relative way is shorter: up or down, or a new line, then along the row.
  enum class Way { Absolute, Vertical, NewLine } way = Way::Absolute;
  // Absolute is the fallback and the only way when the cursor is unknown (row_ 0).
  int bestBytes = absoluteBytes(row, column);
  Move along;
  if (row_ != 0) {
    const Move sideways = alongRow(row, column_, column);
    // From row 5, column 10 to row 7, column 10: 4 bytes of vertical move and none along the row,
    // against 7 for absolute, so Vertical.
    const int vertical = sequenceBytes(std::abs(row - row_)) + sideways.bytes;
    if (vertical < bestBytes) {
      way = Way::Vertical;
      bestBytes = vertical;
      along = sideways;
    }
    if (row == row_ + 1) {
      // CR LF: column 1 of the next row whether or not the terminal adds a CR to the LF.
      const Move fromStart = alongRow(row, 1, column);
      // CR LF costs 2 bytes before the move along the new row from column 1.
      if (2 + fromStart.bytes < bestBytes) {
        way = Way::NewLine;
        along = fromStart;
      }
    }
  }
  switch (way) {
    case Way::Absolute:
      bytes_ += terminal::kIntroducer;
      appendNumber(row);
      bytes_ += ';';
      appendNumber(column);
      bytes_ += terminal::kCursorToPosition;
      break;
    case Way::Vertical:
      appendSequence(std::abs(row - row_),
                     row > row_ ? terminal::kCursorDown : terminal::kCursorUp);
      // The column is unchanged by a vertical move, so the move along the row starts from column_.
      appendAlongRow(along, row, column_, column);
      break;
    case Way::NewLine:
      bytes_ += "\r\n";
      appendAlongRow(along, row, 1, column);
      break;
  }
  row_ = row;
  column_ = column;
}

TerminalWriter::TerminalWriter(ColourDepth depth) : depth_(depth) {
  // Index 0 of each dimension means that colour is left unchanged and 1..16 mean palette colours
  // 0..15; [0][0] is never built because setColours returns before asking for it.
  for (std::size_t foreground = 0; foreground <= 16; ++foreground) {
    for (std::size_t background = 0; background <= 16; ++background) {
      if (foreground == 0 && background == 0) continue;
      std::string& sequence = colourSequences_[foreground][background];
      sequence = terminal::kIntroducer;
      if (foreground != 0)
        sequence += colourParameters(static_cast<std::uint8_t>(foreground - 1), 30, 90, 38);
      if (foreground != 0 && background != 0) sequence += ';';
      if (background != 0)
        sequence += colourParameters(static_cast<std::uint8_t>(background - 1), 40, 100, 48);
      sequence += terminal::kColours;
    }
  }
}

std::string TerminalWriter::colourParameters(std::uint8_t colour, int ansiBase, int brightBase,
                                             int extendedSelector) const {
  if (depth_ == ColourDepth::TrueColour) {
    // Only the low four bits pick a palette colour.
    const Rgb& rgb = kPalette[colour & 0x0F];
    return std::to_string(extendedSelector) + ";2;" + std::to_string(rgb.red) + ';' +
           std::to_string(rgb.green) + ';' + std::to_string(rgb.blue);
  }
  // At 256 colours only brown leaves the ANSI set.
  if (depth_ == ColourDepth::Ansi256 && (colour & 0x0F) == kBrown) {
    return std::to_string(extendedSelector) + ";5;" +
           std::to_string(cubeColourOf(kPalette[kBrown]));
  }
  // Bit 3 picks the bright range: colour 12 gives 90 + kAnsiOfPalette[4] = 91 as foreground.
  const int base = (colour & 0x08) != 0 ? brightBase : ansiBase;
  return std::to_string(base + kAnsiOfPalette[colour & 0x07]);
}

void TerminalWriter::setColours(std::uint8_t foreground, std::uint8_t background) {
  // A requested kAnyColour means any colour will do, so only halves that differ from the current
  // ones are sent.
  const bool newForeground = foreground != kAnyColour && foreground != foreground_;
  const bool newBackground = background != kAnyColour && background != background_;
  if (!newForeground && !newBackground) return;
  // Foreground 2 with the background unchanged uses colourSequences_[3][0].
  bytes_ += colourSequences_[newForeground ? (foreground & 0x0F) + 1u : 0u]
                            [newBackground ? (background & 0x0F) + 1u : 0u];
  if (newForeground) foreground_ = foreground;
  if (newBackground) background_ = background;
}

void TerminalWriter::scrollUp(int top, int bottom, int lines) {
  bytes_ += terminal::kIntroducer;
  appendNumber(top);
  bytes_ += ';';
  appendNumber(bottom);
  bytes_ += terminal::kScrollRegion;
  bytes_ += terminal::kIntroducer;
  appendNumber(lines);
  bytes_ += terminal::kScrollUp;
  bytes_ += terminal::kWholeScreenScrolls;
  // The cursor is lost, but the colours stay known.
  forgetCursor();  // setting the region homes the cursor
  // Some terminals blank the rows that come in in the colours set, others in their own.
  constexpr TerminalCell kScrolledIn{U' ', kAnyColour, kUnknownColour};
  // Rows are copied upwards in increasing order, so each source row is read before it is
  // overwritten: top 1, bottom 25 and 2 lines copy rows 3..25 into 1..23 and mark 24 and 25 as
  // scrolled in.
  for (int row = top; row <= std::min(bottom, kRememberedRows); ++row) {
    TerminalCell* line = shown_.data() + static_cast<std::size_t>(row - 1) * kRememberedColumns;
    if (row + lines <= bottom && row + lines <= kRememberedRows) {
      std::copy_n(line + static_cast<std::ptrdiff_t>(lines) * kRememberedColumns,
                  kRememberedColumns, line);
    } else {
      // A source inside the region but outside the record gives an unknown cell; a row scrolled in
      // gives a blank whose foreground does not matter and whose background is unknown.
      std::fill_n(line, kRememberedColumns, row + lines <= bottom ? TerminalCell{} : kScrolledIn);
    }
  }
}

void TerminalWriter::eraseRowFrom(int row, int column) {
  moveTo(row, column);
  // From column 1 the whole line is erased, otherwise only from the cursor to the end.
  bytes_ += column == 1 ? terminal::kEraseLine : terminal::kEraseToLineEnd;
  if (row < 1 || row > kRememberedRows) return;
  TerminalCell* line = shown_.data() + static_cast<std::size_t>(row - 1) * kRememberedColumns;
  // Cells from the erase column to the end of the remembered row become unknown.
  for (int at = std::max(column, 1); at <= kRememberedColumns; ++at) line[at - 1] = TerminalCell{};
}

void TerminalWriter::control(std::string_view sequence) {
  // Cursor, colours and content are all forgotten after it.
  bytes_ += sequence;
  forgetCursor();
  forgetColours();
  forgetContent();
}

void TerminalWriter::setting(std::string_view sequence) {
  // Unlike control, the record of what each cell shows is kept.
  bytes_ += sequence;
  forgetCursor();
  forgetColours();
}

}  // namespace keldoran
