// Sets keldoran reports side by side and judges each against the baseline: a table, or CSV,
// Markdown or JSON, an SVG picture, and a gate for CI. main only wires: it parses, runs the one
// task asked for, prints what the task has to say, and ends as it says.
#include <csignal>
#include <cstdio>
#include <string>
#include <variant>

#include "base/Environment.h"
#include "base/StopSignal.h"
#include "compare/CompareCommand.h"
#include "compare/CompareControl.h"
#include "base/VisibleText.h"

namespace keldoran {
namespace {

// One line on standard error, its text made visible.
void complain(const std::string& line) {
  std::fprintf(stderr, "%s%s\n", kCompareLinePrefix.data(), visibleText(line).c_str());
}

void printOutcome(const CompareOutcome& outcome) {
  for (const Said& piece : outcome.said) {
    if (piece.channel == Said::Channel::Complaint) {
      complain(piece.text);
    } else if (piece.channel == Said::Channel::ErrorText) {
      std::fwrite(piece.text.data(), 1, piece.text.size(), stderr);
    } else {
      std::fwrite(piece.text.data(), 1, piece.text.size(), stdout);
      std::fflush(stdout);
    }
  }
}

}  // namespace
}  // namespace keldoran

int main(int argc, char** argv) {
  // A write over the file size limit (`ulimit -f`) then fails as a full disk does.
  std::signal(SIGXFSZ, SIG_IGN);
  // A stop signal ends the program by it; while --run's side runs it is held until that side ends.
  keldoran::installStopSignalPolicy(nullptr);
  const auto parsed = keldoran::parseCompareCommand(argc, argv);
  if (const auto* end = std::get_if<keldoran::CommandEnd>(&parsed)) {
    keldoran::printOutcome(end->outcome);
    return keldoran::exitCodeOf(end->outcome.status);
  }
  // The settings it reads and hands to the runs of --run, checked as the program checks them.
  for (const std::string& warning :
       keldoran::unknownSettingWarnings(keldoran::processEnvironmentEntries()))
    keldoran::complain(warning);
  const keldoran::CompareOutcome outcome = keldoran::runCompareCommand(
      std::get<keldoran::CompareCommand>(parsed), keldoran::processEnvironment(),
      keldoran::complain);
  keldoran::printOutcome(outcome);
  if (outcome.stopSignal != 0) {
    std::signal(outcome.stopSignal, SIG_DFL);
    std::raise(outcome.stopSignal);
  }
  return keldoran::exitCodeOf(outcome.status);
}
