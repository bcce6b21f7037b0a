#pragma once

#include <string>
#include <string_view>

// The control sequences the terminal host sends and reads (xterm and every terminal like it).
namespace keldoran::terminal {

inline constexpr char kEscape = '\x1b';
inline constexpr std::string_view kIntroducer = "\x1b[";  // starts every sequence below
inline constexpr std::string_view kCancel = "\x18";       // drops a sequence sent only in part

inline constexpr std::string_view kEnterAlternateScreen = "\x1b[?1049h";
inline constexpr std::string_view kLeaveAlternateScreen = "\x1b[?1049l";
inline constexpr std::string_view kResetColours = "\x1b[0m";
inline constexpr std::string_view kEraseScreen = "\x1b[2J";
inline constexpr std::string_view kEraseLine = "\x1b[2K";
inline constexpr std::string_view kEraseToLineEnd = "\x1b[K";
inline constexpr std::string_view kWholeScreenScrolls = "\x1b[r";
inline constexpr std::string_view kAutowrapOn = "\x1b[?7h";
inline constexpr std::string_view kAutowrapOff = "\x1b[?7l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kAskCursorPosition = "\x1b[6n";

// Final characters of the sequences that carry numbers after the introducer.
inline constexpr char kCursorUp = 'A';
inline constexpr char kCursorDown = 'B';
inline constexpr char kCursorForward = 'C';
inline constexpr char kCursorBack = 'D';
inline constexpr char kCursorToColumn = 'G';
inline constexpr char kCursorToPosition = 'H';  // also ends the reports' row;column pairs
inline constexpr char kCursorPositionReport = 'R';
inline constexpr char kScrollUp = 'S';
inline constexpr char kColours = 'm';
inline constexpr char kScrollRegion = 'r';

// The sequence that puts the cursor at a row and column, both counted from 1.
inline std::string cursorTo(int row, int column) {
  return std::string(kIntroducer) + std::to_string(row) + ';' + std::to_string(column) +
         kCursorToPosition;
}

}  // namespace keldoran::terminal
