/*
 * Models a VT-style terminal screen for tests. feed() splits incoming bytes into escape sequences,
 * control moves and UTF-8 glyphs; csi() and sgr() act on the sequences; put(), lineFeed() and
 * scrollUp() change the cells. Two grids of columns×rows cells exist, and grid() picks the one the
 * alternate-screen flag selects, so every write goes to the screen now shown. Cursor, scroll
 * region, colours and wrap state are shared by all these methods and are 1-based. Anything outside
 * the understood set is appended to unexpected_ rather than rejected, so a test can check that one
 * string.
 */
#include "TerminalEmulator.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "screen/Cp437.h"
#include "screen/Palette.h"

namespace keldoran::test {
namespace {

// Maps an ANSI colour number 0–7, the digit after 3, 4, 9 or 10 in SGR, to a palette index; the
// bright forms add 8 to the result.
constexpr std::array<std::uint8_t, 8> kPaletteOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// The palette colour nearest to a colour of the 256-colour cube, and how far it is (squared).
std::pair<std::uint8_t, int> paletteOfCube(int cube) {
  constexpr std::array<int, 6> kLevels = {0, 95, 135, 175, 215, 255};
  const int index = cube - 16;
  // Splits the cube index into base-6 digits, red most significant: cube 196 gives index 180,
  // digits 5, 0, 0, so rgb is (255, 0, 0).
  const std::array<int, 3> rgb = {kLevels[index / 36], kLevels[index / 6 % 6], kLevels[index % 6]};
  // Starts farther than any real distance, which is at most 3·255², so the first palette entry
  // always replaces it.
  std::pair<std::uint8_t, int> nearest{0, 1 << 30};
  for (std::size_t colour = 0; colour < kPalette.size(); ++colour) {
    const Rgb& p = kPalette[colour];
    const int distance = (p.red - rgb[0]) * (p.red - rgb[0]) +
                         (p.green - rgb[1]) * (p.green - rgb[1]) +
                         (p.blue - rgb[2]) * (p.blue - rgb[2]);
    // Strict less-than keeps the lowest palette index among equally near colours.
    if (distance < nearest.second) nearest = {static_cast<std::uint8_t>(colour), distance};
  }
  return nearest;
}

// Splits CSI parameters at ';' into integers, giving 0 for an empty or non-numeric field. The loop
// runs while at ≤ size, so an empty string still yields {0} and "12;" yields {12, 0}; csi relies
// on the result never being empty.
std::vector<int> numbersOf(std::string_view parameters) {
  std::vector<int> values;
  std::size_t at = 0;
  while (at <= parameters.size()) {
    const std::size_t end = std::min(parameters.find(';', at), parameters.size());
    int value = 0;
    std::from_chars(parameters.data() + at, parameters.data() + end, value);
    values.push_back(value);
    at = end + 1;
  }
  return values;
}

}  // namespace

TerminalEmulator::TerminalEmulator(int columns, int rows)
    : columns_(columns),
      rows_(rows),
      normalGrid_(static_cast<std::size_t>(columns * rows)),
      alternateGrid_(static_cast<std::size_t>(columns * rows)),
      scrollBottom_(rows) {}

const TerminalEmulator::Cell& TerminalEmulator::cell(int row, int column) const {
  // Row and column are 1-based and must lie within the screen; the cell is read from the grid now
  // shown.
  return grid()[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
}

std::string TerminalEmulator::rowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) appendUtf8(text, cell(row, column).glyph);
  return text;
}

void TerminalEmulator::feed(std::string_view input) {
  // Bytes held back by the previous call go first, so a sequence split across feeds is parsed
  // whole.
  std::string bytes = partial_ + std::string(input);
  partial_.clear();
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto byte = static_cast<std::uint8_t>(bytes[at]);
    if (byte == 0x1B) {
      if (at + 1 >= bytes.size()) {
        partial_ = bytes.substr(at);
        return;
      }
      const char kind = bytes[at + 1];
      if (kind == '[') {
        std::size_t end = at + 2;
        // Only digits, ';' and '?' count as parameters, and the first other byte is the final:
        // "\x1b[?25l" gives parameters "?25" and final 'l'. With no final yet, everything from ESC
        // is kept for the next feed.
        while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') ||
                                      bytes[end] == ';' || bytes[end] == '?')) {
          ++end;
        }
        if (end >= bytes.size()) {
          partial_ = bytes.substr(at);
          return;
        }
        csi(std::string_view(bytes).substr(at + 2, end - at - 2), bytes[end]);
        at = end + 1;
      } else if (kind == '7') {
        // ESC 7 and ESC 8 share the saved position with mode 1049.
        savedRow_ = cursorRow_;
        savedColumn_ = cursorColumn_;
        at += 2;
      } else if (kind == '8') {
        cursorRow_ = savedRow_;
        cursorColumn_ = savedColumn_;
        at += 2;
      } else {
        unexpected_ += "ESC " + std::string(1, kind) + "; ";
        at += 2;
      }
    } else if (byte == 0x18) {
      ++at;  // CAN: nothing half-sent is pending here
    } else if (byte == '\r') {
      cursorColumn_ = 1;
      pendingWrap_ = false;
      ++at;
    } else if (byte == '\n') {
      lineFeed();
      ++at;
    } else if (byte == '\b') {
      cursorColumn_ = std::max(1, cursorColumn_ - 1);
      pendingWrap_ = false;
      ++at;
    } else if (byte < 0x20 || byte == 0x7F) {
      // Any other control byte would be screen content driving the terminal.
      ++rawControls_;
      unexpected_ += "control " + std::to_string(byte) + "; ";
      ++at;
    } else if (byte < 0x80) {
      put(byte);
      ++at;
    } else {
      // The length comes from the lead byte's high bits; a lone continuation byte (0x80–0xBF)
      // gives 1 and is recorded as stray.
      const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      if (length == 1) {
        unexpected_ += "stray byte; ";
        ++at;
        continue;
      }
      if (at + length > bytes.size()) {
        partial_ = bytes.substr(at);
        return;
      }
      // Keeps the lead byte's payload bits, masking with 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes:
      // for C3 A9, 0xC3 & 0x1F = 3 and (3 << 6) | 0x29 = 0xE9.
      char32_t codePoint = byte & (0xFF >> (length + 1));
      for (std::size_t i = 1; i < length; ++i) {
        codePoint = (codePoint << 6) | (static_cast<std::uint8_t>(bytes[at + i]) & 0x3F);
      }
      if (codePoint >= 0x80 && codePoint < 0xA0) unexpected_ += "C1 control; ";
      put(codePoint);
      at += length;
    }
  }
}

void TerminalEmulator::csi(std::string_view parameters, char final) {
  const bool isPrivate = !parameters.empty() && parameters[0] == '?';
  const std::vector<int> values = numbersOf(isPrivate ? parameters.substr(1) : parameters);
  // An absent first parameter reads as 0, since numbersOf always returns at least one value.
  const int first = values[0];
  pendingWrap_ = false;
  if (isPrivate && (final == 'h' || final == 'l')) {
    const bool set = final == 'h';
    if (first == 7) {
      autowrap_ = set;
    } else if (first == 25) {
      cursorVisible_ = set;
    } else if (first == 1049) {
      // Entering twice keeps the first saved cursor. The alternate grid is blanked with spaces in
      // the default colours, and the cursor stays where it was.
      if (set && !alternate_) {
        savedRow_ = cursorRow_;
        savedColumn_ = cursorColumn_;
        alternate_ = true;
        alternateGrid_.assign(alternateGrid_.size(), Cell{U' ', kDefaultColour, kDefaultColour});
      } else if (!set) {
        alternate_ = false;
        cursorRow_ = savedRow_;
        cursorColumn_ = savedColumn_;
      }
    } else {
      unexpected_ += "mode " + std::to_string(first) + "; ";
    }
    return;
  }
  if (isPrivate) {
    unexpected_ += "private " + std::string(1, final) + "; ";
    return;
  }
  switch (final) {
    case 'H':
      // A missing or 0 parameter counts as 1, and the result is clamped: "\x1b[0;500H" on 80
      // columns goes to row 1, column 80.
      cursorRow_ = std::clamp(std::max(first, 1), 1, rows_);
      cursorColumn_ = std::clamp(values.size() > 1 ? std::max(values[1], 1) : 1, 1, columns_);
      break;
    case 'G':
      cursorColumn_ = std::clamp(std::max(first, 1), 1, columns_);
      break;
    case 'A':
      // Up and down stop at the scroll region's edges, left and right at the screen's.
      cursorRow_ = std::max(cursorRow_ - std::max(first, 1), scrollTop_);
      break;
    case 'B':
      cursorRow_ = std::min(cursorRow_ + std::max(first, 1), scrollBottom_);
      break;
    case 'C':
      cursorColumn_ = std::min(cursorColumn_ + std::max(first, 1), columns_);
      break;
    case 'D':
      cursorColumn_ = std::max(cursorColumn_ - std::max(first, 1), 1);
      break;
    case 'm':
      sgr(values);
      break;
    case 'r':
      // Setting a region homes the cursor; a missing or 0 bottom means the last row.
      scrollTop_ = first > 0 ? first : 1;
      scrollBottom_ = values.size() > 1 && values[1] > 0 ? std::min(values[1], rows_) : rows_;
      cursorRow_ = cursorColumn_ = 1;
      break;
    case 'S':
      scrollUp(scrollTop_, scrollBottom_, std::max(first, 1));
      break;
    case 'K': {
      // From the cursor to the end of the line, or the whole line; in the colours now set.
      if (first != 0 && first != 2) unexpected_ += "erase in line " + std::to_string(first) + "; ";
      // Any first parameter other than 2 erases from the cursor, as 0 does.
      const int from = first == 2 ? 1 : cursorColumn_;
      std::fill(grid().begin() + (cursorRow_ - 1) * columns_ + from - 1,
                grid().begin() + cursorRow_ * columns_, Cell{U' ', foreground_, background_});
      break;
    }
    case 'J':
      if (first != 2) unexpected_ += "erase " + std::to_string(first) + "; ";
      // Every erase form clears the whole screen in the current colours.
      grid().assign(grid().size(), Cell{U' ', foreground_, background_});
      break;
    default:
      unexpected_ += "CSI " + std::string(parameters) + std::string(1, final) + "; ";
  }
}

void TerminalEmulator::sgr(const std::vector<int>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int value = values[i];
    // An empty list reaches here as a single 0, so "\x1b[m" resets both colours.
    if (value == 0) {
      foreground_ = background_ = kDefaultColour;
    } else if (value >= 30 && value <= 37) {
      foreground_ = kPaletteOfAnsi[value - 30];
    } else if (value >= 90 && value <= 97) {
      foreground_ = kPaletteOfAnsi[value - 90] + 8;
    } else if (value >= 40 && value <= 47) {
      background_ = kPaletteOfAnsi[value - 40];
    } else if (value >= 100 && value <= 107) {
      background_ = kPaletteOfAnsi[value - 100] + 8;
    } else if ((value == 38 || value == 48) && i + 2 < values.size() && values[i + 1] == 5) {
      // Only a cube colour close to a palette colour stands for it.
      const int cube = values[i + 2];
      const auto [colour, distance] =
          cube >= 16 && cube < 232 ? paletteOfCube(cube) : std::pair<std::uint8_t, int>{0, 1 << 30};
      // The limit of 768 allows, for example, 16 off in each of the three channels.
      if (distance > 3 * 16 * 16) unexpected_ += "256-colour " + std::to_string(cube) + "; ";
      (value == 38 ? foreground_ : background_) = colour;
      i += 2;
    } else if ((value == 38 || value == 48) && i + 4 < values.size() && values[i + 1] == 2) {
      const Rgb rgb{static_cast<std::uint8_t>(values[i + 2]),
                    static_cast<std::uint8_t>(values[i + 3]),
                    static_cast<std::uint8_t>(values[i + 4])};
      // A true colour must equal a palette entry exactly; no nearest match is sought.
      const auto found = std::find(kPalette.begin(), kPalette.end(), rgb);
      if (found == kPalette.end()) unexpected_ += "colour outside the palette; ";
      const auto index = static_cast<std::uint8_t>(found - kPalette.begin());
      (value == 38 ? foreground_ : background_) = index;
      i += 4;
    } else {
      unexpected_ += "SGR " + std::to_string(value) + "; ";
    }
  }
}

void TerminalEmulator::put(char32_t glyph) {
  // A glyph written into the last column left the cursor there with a wrap pending. The next glyph
  // first moves to the start of the next line, scrolling if that line was the region's bottom.
  if (pendingWrap_) {
    pendingWrap_ = false;
    cursorColumn_ = 1;
    lineFeed();
  }
  grid()[static_cast<std::size_t>((cursorRow_ - 1) * columns_ + cursorColumn_ - 1)] =
      Cell{glyph, foreground_, background_};
  // With autowrap off, the cursor stays in the last column and the next glyph overwrites it.
  if (cursorColumn_ < columns_) {
    ++cursorColumn_;
  } else if (autowrap_) {
    pendingWrap_ = true;
  }
}

void TerminalEmulator::lineFeed() {
  // Only the bottom of the scroll region scrolls. Below the region, the cursor moves down to the
  // last row and then stays there.
  if (cursorRow_ == scrollBottom_) {
    scrollUp(scrollTop_, scrollBottom_, 1);
  } else if (cursorRow_ < rows_) {
    ++cursorRow_;
  }
}

void TerminalEmulator::scrollUp(int top, int bottom, int lines) {
  Grid& cells = grid();
  for (int line = 0; line < lines; ++line) {
    // Only a region starting at row 1 on the normal screen pushes its top row into the scrollback,
    // before that row is overwritten.
    if (top == 1 && !alternate_) {
      ++linesScrolledOffTop_;
      scrollback_.push_back(rowText(1));
    }
    for (int row = top; row < bottom; ++row) {
      // Row is 1-based, so row*columns_ starts the row below: each row takes the contents of the
      // next, and the freed bottom row is blanked in the current colours.
      std::copy_n(cells.begin() + row * columns_, columns_, cells.begin() + (row - 1) * columns_);
    }
    std::fill_n(cells.begin() + (bottom - 1) * columns_, columns_,
                Cell{U' ', foreground_, background_});
  }
}

}  // namespace keldoran::test
