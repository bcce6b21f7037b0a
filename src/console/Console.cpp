/*
 * Console owns the screen, cursor, pending damage, drive and the trap and abort handlers. present
 * first honours stop requests, then sends only the damaged regions to the host display and clears
 * them. Every ending calls removeScratch, which deletes the files the run created, before leaving:
 * a stop signal, a lost window, a close request, fail, or endProgram. Each ending leaves by
 * throwing ProgramEnd or by calling a handler that must not return.
 */
#include "console/Console.h"

#include <cstdlib>
#include <utility>

#include "base/StopSignal.h"
#include "base/UpperCase.h"
#include "base/Verify.h"
#include "console/drive/Drive.h"
#include "console/graphics/PngWriter.h"

namespace keldoran {

Console::Console(Host host, ConsoleSettings settings)
    : host_(host), settings_(std::move(settings)) {
  // The screen starts in text mode in the current colours.
  screen_.reset(DisplayMode::TextMode, static_cast<std::uint8_t>(foreground_),
                static_cast<std::uint8_t>(background_));
  // The start cursor is clamped into the 1-based text grid.
  cursor_.row = std::clamp(settings_.startCursor.row, 1, kTextModeRows);
  cursor_.column = std::clamp(settings_.startCursor.column, 1, kScreenColumns);
  verify(!settings_.driveRoot.empty(), "the drive's root is chosen by the run's configuration");
  // With no start directory, the run starts at the drive's root.
  if (settings_.startDirectory.empty()) settings_.startDirectory = settings_.driveRoot;
  drive_ = std::make_unique<Drive>(settings_.driveRoot, settings_.startDirectory);
}

Console::~Console() = default;

void Console::present() {
  honourStopRequests();
  emptyReadsInARow_ = 0;
  idlePollsInARow_ = 0;
  // Damage is cleared only after it is sent, so nothing is shown twice or lost.
  if (damage_.empty()) return;
  host_.display.present(screen_, damage_, cursor_);
  damage_ = {};
}

void Console::showAllDrawn() {
  host_.display.showHeldBack(screen_);
}

void Console::markCell(int row, int column) {
  damage_.cells = damage_.cells.united(CellRect{row, column, row, column});
}

void Console::markPixels(const PixelRect& changed) {
  // Without given cells, the cells are derived from the pixel rectangle.
  markPixels(changed, CellSpans(cellsOf(changed)));
}

void Console::markPixels(const PixelRect& changed, const CellSpans& cells) {
  damage_.pixels = damage_.pixels.united(changed);
  damage_.pixelCells.add(cells);
}

void Console::fail(ErrorCode code) {
  // Whatever ends the run, what it made on the drive goes first.
  removeScratch();
  present();
  if (trap_) trap_(code);
  // Reached only when no trap handler is armed or it returns.
  verifyNotReached("an armed trap handler ends the program and never returns");
}

void Console::raiseError(ErrorCode code) {
  fail(code);
}

void Console::armTrap(TrapHandler handler) {
  trap_ = std::move(handler);
}

void Console::armAbort(AbortHandler handler) {
  abort_ = std::move(handler);
}

void Console::honourStopRequests() {
  if (const int signalNumber = takeStopSignal()) {
    removeScratch();
    // A stop signal ends the run as completed, carrying the signal number.
    throw ProgramEnd{ExitStatus::Completed, signalNumber};
  }
  if (host_.keys.hostLost()) {
    removeScratch();
    throw ProgramEnd{ExitStatus::WindowLost};
  }
  // A close request is honoured once. The handler is taken out before it is called, so it cannot
  // run again.
  if (abort_ && !closeHonoured_ && host_.keys.closeRequested()) {
    closeHonoured_ = true;
    removeScratch();
    const AbortHandler handler = std::exchange(abort_, {});
    handler();
    verifyNotReached("an abort handler ends the program and never returns");
  }
}

void Console::removeScratch() {
  std::string left = drive_->removeCreated();
  // Only the first leftover report is kept; a later one does not overwrite it.
  if (scratchLeft_.empty()) scratchLeft_ = std::move(left);
  holdStopSignals(false);
}

std::string Console::commandTail() const {
  std::string_view tail = settings_.commandLine;
  while (!tail.empty() && tail.front() == ' ') tail.remove_prefix(1);
  return upperCase(tail);
}

void Console::saveScreenshot() {
  if (settings_.screenshotPath.empty()) return;
  // A failed write is recorded in screenshotError_ rather than ending the run.
  if (const auto reason = writePng(screen_.pixels(), settings_.screenshotPath)) {
    screenshotError_ = "could not save the picture of the graphics screen to " +
                       settings_.screenshotPath.string() + ": " + *reason;
  }
}

void Console::endProgram(ExitStatus status) {
  // Clearing abort_ keeps a close request during the final present from running the handler.
  abort_ = {};
  drive_->closeAll();
  // The final screen and cursor are copied before switching back to the start mode, so finish
  // receives both the screen as it ended and the restored one.
  const Screen finalScreen = screen_;
  const TextPosition finalCursor = cursor_;
  if (screen_.mode() != startMode_) selectMode(startMode_);
  present();
  host_.display.finish(finalScreen, screen_, finalCursor);
  // Putting the last screen away is the last word with the window system: it may find it gone.
  if (status == ExitStatus::Completed && host_.keys.hostLost()) status = ExitStatus::WindowLost;
  throw ProgramEnd{status};
}

}  // namespace keldoran
