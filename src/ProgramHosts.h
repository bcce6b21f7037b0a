#pragma once

#include <optional>
#include <string>

#include "console/Console.h"
#include "control/DisplayPlan.h"
#include "control/RunFinish.h"
#include "host/command/ProcessCommandLauncher.h"
#include "host/headless/HeadlessDisplay.h"
#include "host/system/ProcessorTimesReader.h"
#include "host/system/SystemClock.h"
#include "host/terminal/TerminalSession.h"
#include "host/window/WindowHost.h"

namespace keldoran {

// The hosts the configuration asks for, on standard input and output: the terminal session, the
// headless display or a window, the system clock, the command interpreter and the processor meter;
// and what they tell the report and the summary of the display the run drew through.
class ProgramHosts {
 public:
  // `pixels`: how a terminal may show the graphics screen; Off when the run shows none.
  ProgramHosts(const RunConfiguration& configuration, PixelChoice pixels);
  ProgramHosts(const ProgramHosts&) = delete;
  ProgramHosts& operator=(const ProgramHosts&) = delete;

  Host host() { return Host{*display_, *keys_, clock_, launcher_, processors_}; }
  bool live() const { return plan_.text == TextScreens::Live; }
  // Where the shell left the cursor; without a live screen nothing stands above the output.
  TextPosition startCursor() const;
  // Why a window that was asked for did not open; empty when it did or was not asked for.
  const std::string& windowFailure() const { return windowFailure_; }

  // Gives the terminal back as it was. Idempotent.
  void restore() { session_.restore(); }

  // The machine's facts and the display's, for the report.
  HostFacts hostFacts(const RunConfiguration& configuration) const;
  // Where the summary goes: below a live screen, in lines that fit it, or to the pipe.
  SummaryOutput summaryOutput() const;

 private:
  DisplayPlan plan_;
  TerminalSession session_;
  HeadlessDisplay headless_;
  std::optional<WindowOpening> window_;
  SystemClock clock_;
  ProcessCommandLauncher launcher_;
  SystemProcessorMeter processors_;
  Display* display_ = nullptr;
  KeySource* keys_ = nullptr;
  std::string displayName_;    // "headless", "terminal" or "window"
  std::string displayDetail_;  // the terminal's TERM, or the window's video driver
  std::string windowFailure_;
};

}  // namespace keldoran
