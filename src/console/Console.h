#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/Colour.h"
#include "base/ErrorCode.h"
#include "base/ExitStatus.h"
#include "console/drive/ScratchTree.h"
#include "host/Host.h"
#include "screen/Geometry.h"
#include "screen/Screen.h"

namespace keldoran {

class Drive;
class Painter;

enum class LineEnd { Continue, End };

// Receives every failure; it ends the program and never returns.
using TrapHandler = std::function<void(ErrorCode)>;
using TickHandler = std::function<void()>;
// Ends a test that the user stopped where the test reads no keys (the window closed); never
// returns.
using AbortHandler = std::function<void()>;

// Thrown by endProgram, or when a stop signal or the loss of the window system is honoured, and
// caught by main, which restores the
// host and exits with the status, or ends by the signal when one is given.
struct ProgramEnd {
  ExitStatus status = ExitStatus::Completed;
  int signalNumber = 0;
};

struct ConsoleSettings {
  std::string commandLine;               // the arguments, joined with single blanks
  std::filesystem::path driveRoot;       // host directory standing for the drive's root
  std::filesystem::path startDirectory;  // where the program was started; empty: the root
  TextPosition startCursor;              // where the shell left the cursor
  std::filesystem::path screenshotPath;  // empty: no picture when leaving the graphics screen
  std::filesystem::path
      documentDirectory;  // the documents installed with the program; may be empty
};

// The one service object through which the program reaches screen, keyboard, clock, random
// source, tick, failure trap, command interpreter, directories and files.
class Console {
 public:
  Console(Host host, ConsoleSettings settings);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Screen and text.
  void selectMode(DisplayMode mode);
  void setColors(Colour foreground, std::optional<Colour> background = std::nullopt);
  void moveCursor(std::optional<int> row, std::optional<int> column);
  void setTextWindow(int top, int bottom);
  void clearScreen();
  void printText(std::string_view text, LineEnd lineEnd = LineEnd::Continue);
  void printNumber(double value, LineEnd lineEnd = LineEnd::Continue);
  void printFixed(double value, LineEnd lineEnd = LineEnd::Continue);
  // Sends what the display held back, so that the screen stands as drawn, before a test takes its
  // time; every wait and every change on the drive does so itself.
  void showAllDrawn();
  // A line for the user beside the screens, on long work that shows nothing (headless, the line
  // goes to standard error); a display that cannot show it without disturbing a screen drops it.
  void notice(std::string_view line);

  // Keyboard, clock, random source and tick.
  std::string readKey();
  void waitForKeyPress();
  void pauseSeconds(int seconds);
  // Waits on the host's monotonic clock; keys that come meanwhile wait in the keyboard and do not
  // end it.
  void waitSeconds(double seconds);
  float clockSeconds();
  std::string dateText();
  std::string timeText();
  float nextRandom();
  void seedRandom(double value);
  void startTick(int periodSeconds, TickHandler handler);
  void tickOff();
  void pollEvents();
  // Seconds on the host's monotonic clock, to the microsecond; reads no tick.
  double preciseSeconds();
  // The processor time the program and the processes it waited for have used, in seconds.
  double processorSeconds();
  // The whole machine's processor times and this program's part of them; none where the host
  // does not say.
  std::optional<ProcessorTimes> machineProcessorTimes();

  // Program.
  std::string commandTail() const;
  void armTrap(TrapHandler handler);
  // A completed end becomes WindowLost when putting the last screen away finds the window
  // system gone.
  [[noreturn]] void endProgram(ExitStatus status = ExitStatus::Completed);
  // While armed, a stop the user asks for (the window closed) runs the handler at the next
  // operation; unarmed, it arrives as the Escape key. An empty handler disarms.
  void armAbort(AbortHandler handler);
  [[noreturn]] void raiseError(ErrorCode code);
  // The standard number format that printNumber writes: sign or blank, digits, one blank.
  static std::string numberText(double value);

  // Graphics; coordinates are rounded to whole pixels, halves to even, and clipped to the screen.
  void drawLine(double x1, double y1, double x2, double y2, std::optional<Colour> colour = {});
  void drawBox(double x1, double y1, double x2, double y2, std::optional<Colour> colour = {});
  void fillBox(double x1, double y1, double x2, double y2, std::optional<Colour> colour = {});
  void floodFill(double x, double y, Colour fillColour, std::optional<Colour> borderColour = {});
  void drawCircle(double x, double y, double radius, std::optional<Colour> colour = {});

  // Command interpreter, directories and files.
  void runCommand(std::string_view line);
  void changeDirectory(std::string_view path);
  void makeDirectory(std::string_view path);
  void removeDirectory(std::string_view path);
  void deleteFile(std::string_view path);
  void openForWriting(std::string_view path);
  void writeText(std::string_view text, LineEnd lineEnd = LineEnd::Continue);
  void openForReading(std::string_view path);
  std::string readLine();
  bool atEndOfFile();
  void closeAll();
  // The drive's scratch is this run's from claimScratch to releaseScratch: another run holding
  // it is waited for, and what a killed run left of `trees` is tidied first. Whatever ends the
  // program before the release removes what the run made.
  void claimScratch(std::span<const ScratchTree> trees);
  void releaseScratch();
  // Opens the named document in the current directory, else the copy installed with the program;
  // only a regular file of at most `largestBytes` is read, whole, and anything else fails with 75.
  void openDocument(std::string_view name, std::size_t largestBytes);

  // For the hosts and the tests.
  const Screen& screen() const { return screen_; }
  TextPosition cursor() const { return cursor_; }
  bool pendingWrap() const { return pendingWrap_; }
  int windowTop() const { return windowTop_; }
  int windowBottom() const { return windowBottom_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  std::uint32_t randomState() const { return randomState_; }
  std::size_t pendingKeyCount();
  const Drive& drive() const { return *drive_; }
  Drive& drive() { return *drive_; }
  // Set when the picture of the graphics screen could not be saved; main reports it at the end.
  const std::string& screenshotError() const { return screenshotError_; }
  // Set when something the disk test made could not be removed from the drive; main reports it
  // at the end.
  const std::string& scratchLeft() const { return scratchLeft_; }
  // Why the drive refused the operation that ended the run on the error screen, naming the path;
  // empty when no drive operation failed.
  const std::string& failureReason() const { return failureReason_; }

 private:
  [[noreturn]] void fail(ErrorCode code);
  // Acts on a stop signal or a closed window that arrived since the last operation.
  void honourStopRequests();
  // Removes what this run made on the drive and still exists, newest first.
  void removeScratch();
  // Runs a drive operation that may make or remove something, with the stop signals held until
  // what it made is known; then acts on a stop, then on the operation's failure.
  void changeDrive(const std::function<std::optional<ErrorCode>()>& operation);
  // After a drive operation: a stop that came meanwhile first, then the operation's failure.
  void settleDriveOperation(std::optional<ErrorCode> error);
  void present();
  void putCharacter(std::uint8_t character);
  void newLine();
  void scrollWindow();
  void blankRows(int top, int bottom);
  void saveScreenshot();
  long long absoluteTick();
  // Seconds from now until the given tick of absoluteTick() begins.
  double secondsUntilTick(long long tick);
  void collectKeys();
  int resolveColour(std::optional<Colour> colour) const;
  void markPixels(const PixelRect& changed);
  void markPixels(const PixelRect& changed, const CellSpans& cells);
  // Runs one drawing operation on the graphics screen and presents what it changed.
  void paint(const std::function<PixelRect(Painter&)>& draw);
  void markCell(int row, int column);

  Host host_;
  ConsoleSettings settings_;
  Screen screen_;
  std::string screenshotError_;
  std::string scratchLeft_;
  std::string failureReason_;
  ScreenDamage damage_;
  DisplayMode startMode_ = DisplayMode::TextMode;
  TextPosition cursor_;
  bool pendingWrap_ = false;
  int windowTop_ = 1;
  int windowBottom_ = kTextModeRows;
  int foreground_ = 7;
  int background_ = 0;

  std::deque<std::string> keys_;
  int emptyReadsInARow_ = 0;

  std::uint32_t randomState_ = 327680;

  TickHandler tickHandler_;
  bool tickArmed_ = false;
  long long tickPeriodTicks_ = 0;
  long long nextTickDue_ = 0;
  int idlePollsInARow_ = 0;

  TrapHandler trap_;
  AbortHandler abort_;
  bool closeHonoured_ = false;
  std::unique_ptr<Drive> drive_;
};

}  // namespace keldoran
