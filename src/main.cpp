// Reads the run's configuration, picks the host from the environment, runs the program, restores
// the terminal, and exits with a status a script can trust.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/ExitStatus.h"
#include "base/SourceRevision.h"
#include "base/StopSignal.h"
#include "base/Version.h"
#include "console/Console.h"
#include "console/host/command/ProcessCommandLauncher.h"
#include "console/host/headless/HeadlessDisplay.h"
#include "console/host/system/HostDescription.h"
#include "console/host/system/InstallLayout.h"
#include "console/host/system/MachineStateReader.h"
#include "console/host/system/SystemClock.h"
#include "console/host/terminal/TerminalRestore.h"
#include "console/host/terminal/TerminalSession.h"
#include "console/host/window/WindowHost.h"
#include "control/DisplayPlan.h"
#include "control/OptionWord.h"
#include "control/Program.h"
#include "control/RunConfiguration.h"
#include "control/RunFinish.h"
#include "control/SettingsTable.h"

namespace keldoran {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The arguments as one command line, as the old command tail was.
std::string commandLineOf(int argc, char** argv) {
  std::string line;
  for (int index = 1; index < argc; ++index) {
    if (index > 1) line += ' ';
    line += argv[index];
  }
  return line;
}

// The local time's offset east of UTC at an instant, as the time zone says.
int utcOffsetSecondsAt(std::time_t instant) {
  std::tm local{};
  localtime_r(&instant, &local);
  return static_cast<int>(local.tm_gmtoff);
}

void complain(const std::string& message) {
  std::fprintf(stderr, "keldoran: %s\n", message.c_str());
}

int run(int argc, char** argv) {
  // A reader that has gone (`keldoran | head -n 1`, `| true`) must cost neither the summary's
  // other readers nor the report: writes to it fail instead of ending the program.
  std::signal(SIGPIPE, SIG_IGN);
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("keldoran %s\n", kProgramVersion);
    return exitCodeOf(ExitStatus::Completed);
  }
  // A setting with a value the program does not know stops it before the screen changes.
  const auto read = readRunConfiguration([](const char* name) { return std::getenv(name); },
                                         std::filesystem::current_path());
  if (const auto* problem = std::get_if<std::string>(&read)) {
    complain(*problem);
    return exitCodeOf(ExitStatus::BadSetting);
  }
  const RunConfiguration& configuration = std::get<RunConfiguration>(read);

  const DeviceKind input = deviceKindOf(STDIN_FILENO);
  const DeviceKind output = deviceKindOf(STDOUT_FILENO);
  const WindowSystem windowSystem =
      !environment("DISPLAY").empty() || !environment("WAYLAND_DISPLAY").empty()
          ? WindowSystem::Present
          : WindowSystem::Absent;
  const DisplayPlan plan = displayPlanOf(configuration.display, output, windowSystem);
  const bool live = plan.text == TextScreens::Live;
  const std::string commandLine = commandLineOf(argc, argv);

  // A run of text screens only asks the terminal nothing about pixels.
  const PixelChoice pixels =
      showsGraphicsScreen(actionOfCommandLine(commandLine))
          ? pixelChoiceOf(nameOf(configuration.pixels)).value_or(PixelChoice::Auto)
          : PixelChoice::Off;
  TerminalSession session(STDIN_FILENO, input, STDOUT_FILENO,
                          live ? DeviceKind::Terminal : DeviceKind::Stream,
                          colourDepthFromEnvironment(), pixels);
  HeadlessDisplay headless(STDOUT_FILENO);
  Display* display = live ? &session.display() : &headless;
  KeySource* keys = &session.keys();
  std::string displayName = live ? "terminal" : "headless";
  std::string displayDetail = live ? environment("TERM") : "";

  std::optional<WindowOpening> window;
  std::string windowFailure;
  if (plan.window != WindowAttempt::None) {
    window.emplace(openWindowHost(*display, *keys));
    if (window->host) {
      display = window->host->display.get();
      keys = window->host->keys.get();
      displayName = "window";
      displayDetail = window->host->videoDriver;
    } else if (plan.window == WindowAttempt::Required) {
      windowFailure = window->failure;
    }
  }

  SystemClock clock;
  ProcessCommandLauncher launcher(commandInterpreterPath());
  ConsoleSettings settings;
  settings.commandLine = commandLine;
  settings.driveRoot = configuration.drive;
  settings.startDirectory = configuration.startDirectory;
  // Without a live screen nothing stands above the program's output.
  settings.startCursor = live ? session.startCursor() : TextPosition{1, 1};
  settings.screenshotPath = configuration.screenshotPath;
  settings.documentDirectory = documentDirectory();
  ProgramOptions options;
  options.runs = configuration.runs;
  options.measurement = configuration.measurement;
  options.automatic = configuration.automaticRuns;
  options.progress = live ? ProgressLine::Shown : ProgressLine::Hidden;

  Console console(Host{*display, *keys, clock, launcher}, settings);
  // Read before the first screen and after the last: never inside a timed span.
  const MachineState machineAtStart = readMachineState("/", std::time(nullptr));
  ProgramRecord record;
  ProgramEnd end;
  try {
    if (!windowFailure.empty()) console.printText("No window: " + windowFailure, LineEnd::End);
    runKeldoran(console, record, options);
  } catch (const ProgramEnd& ending) {
    end = ending;
  }
  const MachineState machineAtEnd = readMachineState("/", std::time(nullptr));
  session.restore();
  // A stop before the scores were final loses nothing worth keeping: end by it now.
  if (end.signalNumber != 0 && !record.benchmarkCompleted) {
    if (!console.scratchLeft().empty()) complain(console.scratchLeft());
    endBySignal(end.signalNumber);
    return exitCodeOfSignal(end.signalNumber);
  }
  ReportContext context;
  context.programVersion = kProgramVersion;
  context.measurement = configuration.measurement;
  if (record.benchmarkCompleted) {
    const std::time_t finished = std::time(nullptr);
    context.utcSeconds = finished;
    context.utcOffsetSeconds = utcOffsetSecondsAt(finished);
    context.host = describeHost(configuration.drive);
    context.displayBackEnd = displayName;
    context.displayDetail = displayDetail;
    if (const auto pixels = session.pixelPathShown(); pixels && displayName == "terminal") {
      context.displayPath = pixelProtocolName(*pixels);
    }
    if (live) {
      const TerminalSize size = terminalSizeOf(STDOUT_FILENO);
      context.terminalColumns = size.columns;
      context.terminalRows = size.rows;
    }
    context.buildType = kBuildType;
    context.compiler = kCompiler;
    if (*kSourceRevision != '\0') context.sourceRevision = kSourceRevision;
    context.machineAtStart = machineAtStart;
    context.machineAtEnd = machineAtEnd;
  }
  // Below the program's last screen, or after the headless screen text: what the run gave.
  SummaryOutput summary{STDOUT_FILENO};
  if (live) {
    summary.reader = SummaryReader::Terminal;
    summary.terminalColumns = terminalSizeOf(STDOUT_FILENO).columns;
  }
  const FinishedRun finished =
      finishRun(record,
                {end.status, console.screenshotError(), configuration.reportPath,
                 configuration.history, configuration.automaticRuns, console.scratchLeft()},
                context, summary);
  for (const std::string& complaint : finished.complaints) complain(complaint);
  // A stop after the scores were final ends the program once they are kept.
  const int stopSignal = end.signalNumber != 0 ? end.signalNumber : takeStopSignal();
  if (stopSignal != 0) {
    endBySignal(stopSignal);
    return exitCodeOfSignal(stopSignal);
  }
  return exitCodeOf(finished.status);
}

}  // namespace
}  // namespace keldoran

int main(int argc, char** argv) {
  return keldoran::run(argc, argv);
}
