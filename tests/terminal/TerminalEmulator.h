#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace keldoran::test {

// A small VT-style terminal that understands exactly the sequences the terminal display may send
// and records everything else as unexpected.
class TerminalEmulator {
 public:
  static constexpr char32_t kShellGlyph = U'~';        // what stood before the program drew
  static constexpr std::uint8_t kDefaultColour = 254;  // the terminal's own colour

  struct Cell {
    char32_t glyph = kShellGlyph;
    std::uint8_t foreground = kDefaultColour;
    std::uint8_t background = kDefaultColour;
  };

  TerminalEmulator(int columns, int rows);

  void feed(std::string_view bytes);

  const Cell& cell(int row, int column) const;
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  bool onAlternateScreen() const { return alternate_; }
  bool autowrap() const { return autowrap_; }
  bool cursorVisible() const { return cursorVisible_; }
  int linesScrolledOffTop() const { return linesScrolledOffTop_; }
  // The rows that went off the top of the normal screen, oldest first, as UTF-8.
  const std::vector<std::string>& scrollback() const { return scrollback_; }
  // Control bytes other than escape sequences and the moves CR, LF and BS seen so far.
  int rawControls() const { return rawControls_; }
  const std::string& unexpected() const { return unexpected_; }
  // A row as UTF-8, for failure messages.
  std::string rowText(int row) const;

 private:
  using Grid = std::vector<Cell>;

  Grid& grid() { return alternate_ ? alternateGrid_ : normalGrid_; }
  const Grid& grid() const { return alternate_ ? alternateGrid_ : normalGrid_; }
  void csi(std::string_view parameters, char final);
  void sgr(const std::vector<int>& values);
  void put(char32_t glyph);
  void scrollUp(int top, int bottom, int lines);
  void lineFeed();

  int columns_;
  int rows_;
  Grid normalGrid_;
  Grid alternateGrid_;
  bool alternate_ = false;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  int savedRow_ = 1;
  int savedColumn_ = 1;
  bool pendingWrap_ = false;
  int scrollTop_ = 1;
  int scrollBottom_;
  std::uint8_t foreground_ = kDefaultColour;
  std::uint8_t background_ = kDefaultColour;
  bool autowrap_ = true;
  bool cursorVisible_ = true;
  int linesScrolledOffTop_ = 0;
  std::vector<std::string> scrollback_;
  int rawControls_ = 0;
  std::string unexpected_;
  std::string partial_;  // an escape sequence or UTF-8 character split between feeds
};

}  // namespace keldoran::test
