#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include "host/Display.h"
#include "host/KeySource.h"
#include "host/terminal/DeviceKind.h"
#include "host/terminal/FdKeySource.h"
#include "host/terminal/FdOutputSink.h"
#include "host/terminal/PixelChoice.h"
#include "host/terminal/RawInputMode.h"
#include "host/terminal/TerminalDisplay.h"

namespace keldoran {

// Where the program's screen starts: the cursor on the terminal's text screen, and how many
// lines the terminal scrolls up first so that it stands no lower than the screen's last row.
struct StartPlacement {
  TextPosition cursor;
  int linesToScroll = 0;
  bool operator==(const StartPlacement&) const = default;
};

// `reported`: where the terminal said its cursor was; none means the bottom row.
StartPlacement startPlacementOf(std::optional<TextPosition> reported, TerminalSize size);

// True colour when COLORTERM says so; else the 16 ANSI colours, with brown from the 256-colour
// cube when TERM names a terminal that has it (every xterm does); else the 16 ANSI colours alone.
ColourDepth colourDepthOf(const char* colourTerm, const char* term);
DeviceKind deviceKindOf(int fd);
// The terminal's size; 80x25 when it cannot tell.
TerminalSize terminalSizeOf(int fd);
// The pixel size of the terminal's cells; unknown when it does not tell.
CellPixels cellPixelsOf(int fd);

// The terminal while the program owns it: raw input, the display, the keys and the way back.
// Signals that end the program restore the terminal first. One session at a time.
class TerminalSession {
 public:
  static constexpr std::chrono::milliseconds kCursorQueryTimeout{200};
  // A terminal that has not answered this long after a question never will; a slow one has.
  static constexpr std::chrono::milliseconds kLongestAnswerWait{2000};

  // `pixels`: whether to ask the terminal for real pixels and show the graphics screen by them;
  // `multiplexer`: what TERM, TMUX and STY said (see multiplexerOf).
  TerminalSession(int inputFd, DeviceKind input, int outputFd, DeviceKind output,
                  ColourDepth colours, PixelChoice pixels = PixelChoice::Off,
                  Multiplexer multiplexer = Multiplexer::None);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  Display& display();
  KeySource& keys() { return *keys_; }
  TextPosition startCursor() const { return startCursor_; }
  // The protocol the graphics screen was last shown by; none when by cells.
  std::optional<PixelProtocol> pixelPathShown() const;

  // Echo, line editing, cursor, colours, autowrap and the normal screen come back, once the
  // answer the terminal still owes has come or kLongestAnswerWait has passed since its question.
  // Idempotent.
  void restore();

 private:
  class SessionDisplay;

  std::optional<TextPosition> askThroughTheTerminal(int outputFd);
  void giveBackAskedTerminal();

  RawInputMode rawInput_;
  // With keys from a pipe or file: the terminal asked where its cursor is, kept raw while it owes
  // the answer, and the descriptor opened to ask it.
  RawInputMode askedTerminalRaw_;
  std::unique_ptr<FdKeySource> askedTerminal_;
  int openedTerminalFd_ = -1;
  FdOutputSink sink_;
  TextPosition startCursor_;
  std::unique_ptr<FdKeySource> keys_;
  std::unique_ptr<TerminalDisplay> terminalDisplay_;
  std::unique_ptr<SessionDisplay> display_;
};

// Asks the terminal what it can show, through the keyboard's reader so that keys typed meanwhile
// stay keys; waits for the answer to DA1 at most `timeout`, after which the reader owes it.
TerminalAnswers askForPixels(int outputFd, FdKeySource& keys, std::chrono::milliseconds timeout);

}  // namespace keldoran
