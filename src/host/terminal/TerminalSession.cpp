#include "host/terminal/TerminalSession.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <string_view>

#include "base/Verify.h"
#include "base/WriteAll.h"
#include "host/terminal/CursorQuery.h"
#include "host/terminal/KittyImage.h"
#include "host/terminal/TerminalRestore.h"
#include "host/terminal/TerminalSequences.h"

namespace keldoran {
namespace {

volatile std::sig_atomic_t terminalResized = 0;
bool sessionOpen = false;

extern "C" void noteResize(int) {
  terminalResized = 1;
}

void watchResizes() {
  struct sigaction action {};
  action.sa_handler = noteResize;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGWINCH, &action, nullptr);
}

// Undoes the program's output settings from wherever a run was cut short: cancels a half-sent
// sequence, leaves the alternate screen, and puts the cursor on a fresh line below the screen.
std::string restoreBytesFor(TerminalSize size, std::string_view removeImages = {}) {
  const int lastRow = std::clamp(size.rows, 1, kTextModeRows);
  std::string bytes(terminal::kCancel);
  bytes += removeImages;
  for (std::string_view part :
       {terminal::kLeaveAlternateScreen, terminal::kWholeScreenScrolls, terminal::kResetColours,
        terminal::kAutowrapOn, terminal::kShowCursor}) {
    bytes += part;
  }
  return bytes + terminal::cursorTo(lastRow, 1) + "\r\n";
}

// The program's output settings: no autowrap, no cursor.
std::string setUpBytes() {
  return std::string(terminal::kAutowrapOff) + std::string(terminal::kHideCursor);
}

}  // namespace

StartPlacement startPlacementOf(std::optional<TextPosition> reported, TerminalSize size) {
  TextPosition cursor = reported.value_or(TextPosition{size.rows, 1});
  cursor.row = std::clamp(cursor.row, 1, std::max(size.rows, 1));
  cursor.column = std::clamp(cursor.column, 1, kScreenColumns);
  if (cursor.row <= kTextModeRows) return {cursor, 0};
  return {{kTextModeRows, cursor.column}, cursor.row - kTextModeRows};
}

ColourDepth colourDepthOf(const char* colourTerm, const char* term) {
  const std::string_view colours = colourTerm != nullptr ? colourTerm : "";
  if (colours == "truecolor" || colours == "24bit") return ColourDepth::TrueColour;
  const std::string_view name = term != nullptr ? term : "";
  if (name.find("256color") != std::string_view::npos || name.starts_with("xterm")) {
    return ColourDepth::Ansi256;
  }
  return ColourDepth::Ansi16;
}

CellPixels cellPixelsOf(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return {};
  return cellPixelsOf(size.ws_xpixel, size.ws_ypixel, size.ws_col, size.ws_row);
}

TerminalAnswers askForPixels(int outputFd, FdKeySource& keys, std::chrono::milliseconds timeout) {
  TerminalAnswers answers;
  const auto askedAt = FdKeySource::Clock::now();
  if (!writeAll(outputFd, kPixelCapabilityQuery)) return answers;
  const auto answered = [](std::string_view soFar) {
    return holdsOwedAnswer(soFar, OwedAnswer::DeviceAttributes);
  };
  takeTerminalAnswers(keys.readAnswers(answered, timeout), answers);
  if (!answers.deviceAttributes) keys.owe(OwedAnswer::DeviceAttributes, askedAt);
  return answers;
}

DeviceKind deviceKindOf(int fd) {
  return ::isatty(fd) ? DeviceKind::Terminal : DeviceKind::Stream;
}

TerminalSize terminalSizeOf(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return {};
  return {size.ws_col, size.ws_row};
}

// Forwards to the terminal display, taking in size changes and noting when the output is given
// back.
class TerminalSession::SessionDisplay : public Display {
 public:
  // `removeImages` takes the program's images off the terminal on every way out.
  SessionDisplay(TerminalDisplay& display, int outputFd, std::string removeImages)
      : display_(display), outputFd_(outputFd), removeImages_(std::move(removeImages)) {}

  void present(const Screen& screen, const ScreenDamage& damage, TextPosition cursor) override {
    takeChanges();
    display_.present(screen, damage, cursor);
  }

  // The program waits: what is drawn anew goes out at once, not when the wait ends.
  void refresh(const Screen& screen, TextPosition cursor) override {
    if (!takeChanges()) return;
    display_.present(screen, ScreenDamage{}, cursor);
    display_.showHeldBack(screen);
  }

  void showHeldBack(const Screen& screen) override { display_.showHeldBack(screen); }

  void finish(const Screen& finalScreen, const Screen& screen, TextPosition cursor) override {
    takeChanges();
    display_.finish(finalScreen, screen, cursor);
    finished_ = true;
    releaseTerminalOutput();
  }

  // Beside a live screen, only a standard error that leads elsewhere can take a line.
  void notice(std::string_view line) override {
    if (::isatty(STDERR_FILENO) == 0) {
      writeAll(STDERR_FILENO, "keldoran: " + std::string(line) + "\n");
    }
  }

 private:
  // A new size, or the terminal taken again after a stop; true when there was either.
  bool takeChanges() {
    const bool retaken = takeTerminalRetaken();
    if (terminalResized == 0 && !retaken) return false;
    terminalResized = 0;
    const TerminalSize size = terminalSizeOf(outputFd_);
    // The way back puts the cursor below the screen on the terminal as it is now.
    if (!finished_)
      holdTerminalOutput(outputFd_, restoreBytesFor(size, removeImages_), setUpBytes());
    display_.resizeCells(cellPixelsOf(outputFd_));
    if (retaken) {
      display_.retake(size);
    } else {
      display_.resize(size);
    }
    return true;
  }

 private:
  TerminalDisplay& display_;
  int outputFd_;
  std::string removeImages_;
  bool finished_ = false;
};

TerminalSession::TerminalSession(int inputFd, DeviceKind input, int outputFd, DeviceKind output,
                                 ColourDepth colours, PixelChoice pixels, Multiplexer multiplexer)
    : sink_(outputFd) {
  verify(!sessionOpen, "one terminal session at a time");
  sessionOpen = true;

  const TerminalSize size =
      output == DeviceKind::Terminal ? terminalSizeOf(outputFd) : TerminalSize{};
  if (input == DeviceKind::Terminal && rawInput_.enter(inputFd)) {
    holdTerminalInput(inputFd, rawInput_.savedSettings(),
                      RawInputMode::rawSettingsOf(rawInput_.savedSettings()));
  }
  // A pipe or file gets the plain final screen only, never a terminal's control sequences.
  if (output == DeviceKind::Terminal) {
    holdTerminalOutput(outputFd, restoreBytesFor(size), setUpBytes());
    watchResizes();
  }
  restoreTerminalOnFaults();

  std::string typedAhead;
  std::optional<TextPosition> reported;
  const bool asksTheKeysTerminal = rawInput_.active() && output == DeviceKind::Terminal;
  const auto cursorAskedAt = FdKeySource::Clock::now();
  if (asksTheKeysTerminal) {
    reported = queryCursorPosition(inputFd, outputFd, kCursorQueryTimeout, typedAhead);
  } else if (output == DeviceKind::Terminal) {
    reported = askThroughTheTerminal(outputFd);
  }
  const StartPlacement placement = startPlacementOf(reported, size);
  startCursor_ = placement.cursor;

  std::string start;
  if (placement.linesToScroll > 0) {
    start = terminal::cursorTo(size.rows, 1) + std::string(placement.linesToScroll, '\n');
  }
  if (output == DeviceKind::Terminal) writeAll(outputFd, start + setUpBytes());

  keys_ = std::make_unique<FdKeySource>(inputFd, input, typedAhead);
  if (asksTheKeysTerminal && !reported) keys_->owe(OwedAnswer::CursorPosition, cursorAskedAt);
  terminalDisplay_ = std::make_unique<TerminalDisplay>(sink_, size, colours);
  if (output == DeviceKind::Terminal) terminalDisplay_->keepEarlierLines(startCursor_);
  std::string removeImages;
  // A terminal that has left a question unanswered is asked nothing more.
  if (asksTheKeysTerminal && reported && asksForPixels(pixels, multiplexer)) {
    const TerminalAnswers answers = askForPixels(outputFd, *keys_, kCursorQueryTimeout);
    if (const auto protocol = pixelProtocolOf(pixels, multiplexer, answers)) {
      CellPixels cell = cellPixelsOf(outputFd);
      if (!cell.known()) {
        // The answer is taken when it says an area; else what the window size said stands.
        const CellPixels answered = cellPixelsOf(
            answers.textAreaWidthPixels, answers.textAreaHeightPixels, size.columns, size.rows);
        if (answered.known() || answered.areaWidth > 0) cell = answered;
      }
      terminalDisplay_->usePixels(*protocol, cell,
                                  {answers.largestSixelWidth, answers.largestSixelHeight});
      if (*protocol == PixelProtocol::Kitty) {
        removeImages = kittyDeleteImage(PixelScreen::kImageId);
        holdTerminalOutput(outputFd, restoreBytesFor(size, removeImages), setUpBytes());
      }
    }
  }
  display_ = std::make_unique<SessionDisplay>(*terminalDisplay_, outputFd, removeImages);
}

TerminalSession::~TerminalSession() {
  restore();
  sessionOpen = false;
}

std::optional<PixelProtocol> TerminalSession::pixelPathShown() const {
  return terminalDisplay_->pixelPathShown();
}

Display& TerminalSession::display() {
  return *display_;
}

// Keys come from a pipe or file, yet the output is a terminal: ask the terminal itself where its
// cursor is, through the controlling terminal or else the output. What else it sends is the
// shell's, not keys for the program. A terminal that does not answer in time is kept raw until
// its answer is read away.
std::optional<TextPosition> TerminalSession::askThroughTheTerminal(int outputFd) {
  int fd = outputFd;
  if ((::fcntl(outputFd, F_GETFL) & O_ACCMODE) != O_RDWR) {
    fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    struct stat output {};
    struct stat controlling {};
    const bool sameTerminal = fd >= 0 && ::fstat(outputFd, &output) == 0 &&
                              ::fstat(fd, &controlling) == 0 &&
                              output.st_rdev == controlling.st_rdev;
    if (!sameTerminal) {
      if (fd >= 0) ::close(fd);
      return std::nullopt;
    }
    openedTerminalFd_ = fd;
  }
  std::optional<TextPosition> reported;
  if (askedTerminalRaw_.enter(fd)) {
    const auto askedAt = FdKeySource::Clock::now();
    std::string otherBytes;
    reported = queryCursorPosition(fd, fd, kCursorQueryTimeout, otherBytes);
    if (!reported) {
      holdTerminalInput(fd, askedTerminalRaw_.savedSettings(),
                        RawInputMode::rawSettingsOf(askedTerminalRaw_.savedSettings()));
      askedTerminal_ = std::make_unique<FdKeySource>(fd, DeviceKind::Terminal, otherBytes);
      askedTerminal_->owe(OwedAnswer::CursorPosition, askedAt);
      return reported;
    }
  }
  giveBackAskedTerminal();
  return reported;
}

void TerminalSession::giveBackAskedTerminal() {
  askedTerminal_.reset();
  askedTerminalRaw_.leave();
  if (openedTerminalFd_ >= 0) ::close(openedTerminalFd_);
  openedTerminalFd_ = -1;
}

void TerminalSession::restore() {
  // Answers still on their way are the program's: whatever reads the terminal next must not get
  // them.
  if (keys_) keys_->readOwedAnswer(kLongestAnswerWait);
  if (askedTerminal_) askedTerminal_->readOwedAnswer(kLongestAnswerWait);
  restoreTerminal();
  rawInput_.leave();
  giveBackAskedTerminal();
}

}  // namespace keldoran
