// Reads the run's configuration, opens the hosts it asks for, runs the program, restores the
// terminal, and exits with a status a script can trust.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ProgramHosts.h"
#include "base/Environment.h"
#include "base/SourceRevision.h"
#include "base/StopSignal.h"
#include "base/VisibleText.h"
#include "control/OptionWord.h"
#include "control/Program.h"
#include "control/SettingsTable.h"
#include "host/system/InstallLayout.h"
#include "host/system/MachineStateReader.h"
#include "host/terminal/TerminalRestore.h"

namespace keldoran {
namespace {

// The arguments as one command line, as the old command tail was.
std::string commandLineOf(int argc, char** argv) {
  std::string line;
  for (int index = 1; index < argc; ++index) {
    if (index > 1) line += ' ';
    line += argv[index];
  }
  return line;
}

void complain(const std::string& message) {
  std::fprintf(stderr, "keldoran: %s\n", visibleText(message).c_str());
}

// A stop signal ends the program by that signal once nothing more is to be kept.
int endedBy(int signalNumber) {
  endBySignal(signalNumber);
  return exitCodeOfSignal(signalNumber);
}

int run(int argc, char** argv) {
  // A reader that has gone (`keldoran | head -n 1`, `| true`) must cost neither the summary's
  // other readers nor the report: writes to it fail instead of ending the program.
  std::signal(SIGPIPE, SIG_IGN);
  // A write over the file size limit (`ulimit -f`) then fails as a full disk does.
  std::signal(SIGXFSZ, SIG_IGN);
  // A stop signal ends the program by it once what the drive holds and the final results are
  // dealt with, the terminal given back first, whichever display the run has.
  installStopSignalPolicy(restoreTerminal);
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("keldoran %s\n", kProgramVersion);
    return exitCodeOf(ExitStatus::Completed);
  }
  // A mistyped name is said where a terminal keeps it: before the summary, or before a refusal.
  std::vector<std::string> unknownSettings = unknownSettingWarnings(processEnvironmentEntries());
  const auto warnOfUnknownSettings = [&unknownSettings] {
    for (const std::string& warning : unknownSettings) complain(warning);
    unknownSettings.clear();
  };
  // A setting with a value the program does not know stops it before the screen changes.
  const auto read = readRunConfiguration(processEnvironment(), std::filesystem::current_path());
  if (const auto* problem = std::get_if<std::string>(&read)) {
    warnOfUnknownSettings();
    complain(*problem);
    return exitCodeOf(ExitStatus::BadSetting);
  }
  const RunConfiguration& configuration = std::get<RunConfiguration>(read);
  const std::string commandLine = commandLineOf(argc, argv);
  const ProgramAction action = actionOfCommandLine(commandLine);
  // A mistyped option is named in one line; the help below it says what would have worked.
  if (action == ProgramAction(SideCommand::Unknown)) {
    warnOfUnknownSettings();
    complain(unknownOptionLine(commandLine));
  }
  // A run of text screens only asks the terminal nothing about pixels.
  const bool graphics = showsGraphicsScreen(action);
  ProgramHosts hosts(configuration, graphics ? configuration.pixels : PixelChoice::Off);
  Console console(hosts.host(), consoleSettingsOf(configuration, commandLine, hosts.startCursor(),
                                                  documentDirectory()));
  RunCircumstances circumstances;
  // Read before the first screen and after the last: never inside a timed span.
  circumstances.machineAtStart = readMachineState("/", std::time(nullptr));
  ProgramRecord record;
  ProgramEnd end;
  try {
    if (!hosts.windowFailure().empty())
      console.printText("No window: " + hosts.windowFailure(), LineEnd::End);
    runKeldoran(console, record, configuration,
                hosts.live() ? ProgressLine::Shown : ProgressLine::Hidden);
  } catch (const ProgramEnd& ending) {
    end = ending;
  }
  circumstances.machineAtEnd = readMachineState("/", std::time(nullptr));
  circumstances.finishedAt = std::chrono::system_clock::now();
  hosts.restore();
  warnOfUnknownSettings();
  // A stop before the scores were final loses nothing worth keeping: end by it now.
  if (end.signalNumber != 0 && !record.benchmarkCompleted) {
    if (!console.scratchLeft().empty()) complain(console.scratchLeft());
    return endedBy(end.signalNumber);
  }
  circumstances.status = end.status;
  circumstances.screenshotError = console.screenshotError();
  circumstances.scratchLeft = console.scratchLeft();
  circumstances.failureReason = console.failureReason();
  if (*kSourceRevision != '\0') circumstances.sourceRevision = kSourceRevision;
  if (record.benchmarkCompleted) circumstances.host = hosts.hostFacts(configuration);
  // Below the program's last screen, or after the headless screen text: what the run gave.
  const FinishedRun finished =
      finishRun(record, configuration, circumstances, hosts.summaryOutput());
  for (const std::string& complaint : finished.complaints) complain(complaint);
  // A stop after the scores were final ends the program once they are kept.
  const int stopSignal = end.signalNumber != 0 ? end.signalNumber : takeStopSignal();
  if (stopSignal != 0) return endedBy(stopSignal);
  return exitCodeOf(finished.status);
}

}  // namespace
}  // namespace keldoran

int main(int argc, char** argv) {
  return keldoran::run(argc, argv);
}
