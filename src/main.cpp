// Checks the settings, picks the host from the environment, runs the program, restores the
// terminal, and exits with a status a script can trust.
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
#include "base/WriteAll.h"
#include "console/Console.h"
#include "console/host/command/ProcessCommandLauncher.h"
#include "console/host/headless/HeadlessDisplay.h"
#include "console/host/system/HostDescription.h"
#include "console/host/system/InstallLayout.h"
#include "console/host/system/MachineStateReader.h"
#include "console/host/system/RunSettings.h"
#include "console/host/system/Settings.h"
#include "console/host/system/SystemClock.h"
#include "console/host/terminal/TerminalRestore.h"
#include "console/host/terminal/TerminalSession.h"
#include "console/host/window/WindowHost.h"
#include "control/Program.h"
#include "control/RunFigures.h"
#include "control/RunPlan.h"
#include "control/RunReport.h"
#include "control/RunSummary.h"
#include "history/RunHistory.h"

namespace keldoran {
namespace {

enum class DisplayChoice { Auto, Terminal, Window, None };

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

DisplayChoice displayChoiceOf(const std::string& value) {
  if (value == "terminal") return DisplayChoice::Terminal;
  if (value == "window") return DisplayChoice::Window;
  if (value == "none") return DisplayChoice::None;
  return DisplayChoice::Auto;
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

std::string localDateTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  return text;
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
  const auto read = Settings::read([](const char* name) { return std::getenv(name); });
  if (const auto* problem = std::get_if<std::string>(&read)) {
    complain(*problem);
    return exitCodeOf(ExitStatus::BadSetting);
  }
  const Settings& values = std::get<Settings>(read);

  const std::filesystem::path startDirectory = std::filesystem::current_path();
  const std::string& driveSetting = values.value("KELDORAN_DRIVE");
  const std::filesystem::path driveRoot =
      driveSetting.empty() ? startDirectory : std::filesystem::path(driveSetting);
  const ClockKind clockKind =
      values.value("KELDORAN_CLOCK") == "precise" ? ClockKind::Precise : ClockKind::Ticks;
  const std::string& reportPath = values.value("KELDORAN_REPORT");
  // The table has accepted both, so they parse.
  const bool automaticRuns = isAutomaticRunsSetting(values.value("KELDORAN_RUNS"));
  const int runCount = runCountSetting(values.value("KELDORAN_RUNS")).value_or(1);
  const int maximumSeconds = maximumSecondsSetting(values.value("KELDORAN_MAX_SECONDS")).value_or(300);
  const double minimumSeconds =
      minimumSecondsSetting(values.value("KELDORAN_MIN_SECONDS")).value_or(1.0);

  DisplayChoice choice = displayChoiceOf(values.value("KELDORAN_DISPLAY"));
  const DeviceKind input = deviceKindOf(STDIN_FILENO);
  const DeviceKind output = deviceKindOf(STDOUT_FILENO);
  if (choice == DisplayChoice::Auto && output != DeviceKind::Terminal) choice = DisplayChoice::None;
  const bool live = choice != DisplayChoice::None && output == DeviceKind::Terminal;

  TerminalSession session(STDIN_FILENO, input, STDOUT_FILENO,
                          live ? DeviceKind::Terminal : DeviceKind::Stream,
                          colourDepthFromEnvironment());
  HeadlessDisplay headless(STDOUT_FILENO);
  Display* display = live ? &session.display() : &headless;
  KeySource* keys = &session.keys();
  std::string displayName = live ? "terminal" : "headless";
  std::string displayDetail = live ? environment("TERM") : "";

  std::optional<WindowOpening> window;
  std::string windowFailure;
  if (choice == DisplayChoice::Window ||
      (choice == DisplayChoice::Auto &&
       (!environment("DISPLAY").empty() || !environment("WAYLAND_DISPLAY").empty()))) {
    window.emplace(openWindowHost(*display, *keys));
    if (window->host) {
      display = window->host->display.get();
      keys = window->host->keys.get();
      displayName = "window";
      displayDetail = window->host->videoDriver;
    } else if (choice == DisplayChoice::Window) {
      windowFailure = window->failure;
    }
  }

  SystemClock clock;
  ProcessCommandLauncher launcher(commandInterpreterPath());
  ConsoleSettings settings;
  settings.commandLine = commandLineOf(argc, argv);
  settings.driveRoot = driveRoot;
  settings.startDirectory = startDirectory;
  // Without a live screen nothing stands above the program's output.
  settings.startCursor = live ? session.startCursor() : TextPosition{1, 1};
  settings.screenshotPath = values.value("KELDORAN_SCREENSHOT");
  settings.documentDirectory = documentDirectory();
  settings.clockKind = clockKind;
  settings.preciseMinimumSeconds = minimumSeconds;
  ProgramOptions options;
  options.runs = runCount;
  if (automaticRuns) options.automatic = AutomaticRuns{0.01, 5, static_cast<double>(maximumSeconds)};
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
    endBySignal(end.signalNumber);
    return exitCodeOfSignal(end.signalNumber);
  }
  ReportContext context;
  if (record.benchmarkCompleted) {
    context.programVersion = kProgramVersion;
    context.clockKind = clockKind;
    context.preciseMinimumSeconds = minimumSeconds;
    context.localDateTime = localDateTimeText();
    const HostDescription host = describeHost(driveRoot);
    context.processorModel = host.processorModel;
    context.coreCount = host.coreCount;
    context.operatingSystem = host.operatingSystem;
    context.kernel = host.kernel;
    context.displayBackEnd = displayName;
    context.displayDetail = displayDetail;
    if (live) {
      const TerminalSize size = terminalSizeOf(STDOUT_FILENO);
      context.terminalColumns = size.columns;
      context.terminalRows = size.rows;
    }
    context.driveFileSystem = host.driveFileSystem;
    context.driveDevice = host.driveDevice;
    context.buildType = kBuildType;
    context.compiler = kCompiler;
    if (*kSourceRevision != '\0') context.sourceRevision = kSourceRevision;
    context.machineAtStart = machineAtStart;
    context.machineAtEnd = machineAtEnd;
  }
  // Below the program's last screen, or after the headless screen text: what the run gave.
  SummaryContext summary{kProgramVersion, clockKind == ClockKind::Precise ? "precise" : "ticks",
                         record.benchmarkCompleted ? measuredText(context) : ""};
  if (record.benchmarkCompleted) {
    summary.runsLine = automaticRunsText(record, options);
    context.targetMet = record.targetMet;
    for (const ScoreFigure& figure : scoreFiguresOf(record, clockKind))
      summary.warnings.insert(summary.warnings.end(), figure.warnings.begin(),
                              figure.warnings.end());
    for (std::string& warning : machineWarningsOf(context))
      summary.warnings.push_back(std::move(warning));
  }
  if (live) {
    summary.reader = SummaryReader::Terminal;
    summary.terminalColumns = terminalSizeOf(STDOUT_FILENO).columns;
  }
  writeAll(STDOUT_FILENO, summaryText(runSummary(record, summary)));

  int status = exitCodeOf(end.status);
  if (end.status == ExitStatus::WindowLost)
    complain("the window system went away; the program ended there");
  if (!console.screenshotError().empty()) {
    complain(console.screenshotError());
    if (status == exitCodeOf(ExitStatus::Completed))
      status = exitCodeOf(ExitStatus::OutputNotWritten);
  }
  if (record.benchmarkCompleted && !reportPath.empty()) {
    if (const auto error = writeReport(runReport(record, context), reportPath)) {
      complain(*error);
      if (status == exitCodeOf(ExitStatus::Completed))
        status = exitCodeOf(ExitStatus::OutputNotWritten);
    }
  }
  if (record.benchmarkCompleted) {
    if (const auto error = recordInHistory(reportOf(record, context),
                                           values.value("KELDORAN_HISTORY"), std::getenv)) {
      complain(*error);
      if (status == exitCodeOf(ExitStatus::Completed))
        status = exitCodeOf(ExitStatus::OutputNotWritten);
    }
  }
  // A stop after the scores were final ends the program once they are kept.
  const int stopSignal = end.signalNumber != 0 ? end.signalNumber : takeStopSignal();
  if (stopSignal != 0) {
    endBySignal(stopSignal);
    return exitCodeOfSignal(stopSignal);
  }
  return status;
}

}  // namespace
}  // namespace keldoran

int main(int argc, char** argv) {
  return keldoran::run(argc, argv);
}
