/*
 * Builds the run's hosts from the configuration and from the kind of device on standard output: a
 * terminal session and a headless display, plus a window when the display plan asks for one. The
 * constructor settles display_ and keys_ in steps, first terminal or headless by live(), then the
 * window's own when one opens. The report facts and the summary target are read from that final
 * choice.
 */
#include "ProgramHosts.h"

#include <unistd.h>

#include "host/system/HostDescription.h"
#include "host/system/InstallLayout.h"

namespace keldoran {
namespace {

DisplayPlan planOf(const RunConfiguration& configuration) {
  return displayPlanOf(configuration.display, deviceKindOf(STDOUT_FILENO),
                       windowSystemOf(configuration.host));
}

}  // namespace

// plan_ is declared first in the header, so it is set before session_ and the fields below call
// live(); moving it down would make live() read an unset plan.
ProgramHosts::ProgramHosts(const RunConfiguration& configuration, PixelChoice pixels)
    : plan_(planOf(configuration)),
      session_(
          STDIN_FILENO, deviceKindOf(STDIN_FILENO), STDOUT_FILENO,
          live() ? DeviceKind::Terminal : DeviceKind::Stream,
          colourDepthOf(configuration.host.colourTerm.c_str(), configuration.host.term.c_str()),
          pixels,
          multiplexerOf(configuration.host.term.c_str(), configuration.host.tmux.c_str(),
                        configuration.host.screenSession.c_str())),
      headless_(STDOUT_FILENO),
      launcher_(commandInterpreterPath()),
      display_(live() ? &session_.display() : static_cast<Display*>(&headless_)),
      keys_(&session_.keys()),
      displayName_(live() ? "terminal" : "headless"),
      displayDetail_(live() ? configuration.host.term : "") {
  // No window asked for: the terminal or headless choice made above stands.
  if (plan_.window == WindowAttempt::None) return;
  window_.emplace(openWindowHost(*display_, *keys_,
                                 {configuration.host.display, configuration.host.waylandDisplay}));
  // An opened window takes over display and keys; a failed attempt keeps the earlier choice, and
  // only a required one keeps the failure text for windowFailure().
  if (window_->host) {
    display_ = window_->host->display.get();
    keys_ = window_->host->keys.get();
    displayName_ = "window";
    displayDetail_ = window_->host->videoDriver;
  } else if (plan_.window == WindowAttempt::Required) {
    windowFailure_ = window_->failure;
  }
}

TextPosition ProgramHosts::startCursor() const {
  return live() ? session_.startCursor() : TextPosition{1, 1};
}

HostFacts ProgramHosts::hostFacts(const RunConfiguration& configuration) const {
  HostFacts host = describeHost(configuration.drive);
  host.display = displayName_;
  host.displayDetail = displayDetail_;
  // The pixel protocol is named only when the terminal itself was the display, so an opened window
  // leaves displayPath empty.
  if (const auto pixels = session_.pixelPathShown(); pixels && displayName_ == "terminal")
    host.displayPath = pixelProtocolName(*pixels);
  if (live()) {
    const TerminalSize size = terminalSizeOf(STDOUT_FILENO);
    host.terminalColumns = size.columns;
    host.terminalRows = size.rows;
  }
  return host;
}

SummaryOutput ProgramHosts::summaryOutput() const {
  // Not live: only the descriptor is given, with no terminal width to fit lines to.
  if (!live()) return SummaryOutput{STDOUT_FILENO};
  return {STDOUT_FILENO, SummaryReader::Terminal, terminalSizeOf(STDOUT_FILENO).columns};
}

}  // namespace keldoran
