#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/LineNumber.h"
#include "console/Console.h"

namespace keldoran::test {

// What the host saw, with the line number current at that moment.
struct HostEvent {
  enum class Kind { Present, ClockReading, KeyCollect, ProcessorTimesReading };
  Kind kind;
  int lineNumber;
  ScreenDamage damage;
  DisplayMode mode = DisplayMode::TextMode;
};
using HostEventLog = std::vector<HostEvent>;

// A clock the test moves; sleeping moves it too, and its time of day returns to 0 at midnight.
// `stepPerReading` advances it at every reading.
class FakeClock : public HostClock {
 public:
  LocalDateTime now() override;
  double monotonicSeconds() override {
    const double reading = monotonic;
    monotonic += stepPerReading;
    return reading;
  }
  // The process's own time runs with the monotonic clock at the given share of it.
  double processorSeconds() override {
    ++processorReadings;
    return monotonic * processorShare;
  }
  void sleepSeconds(double duration) override { advance(duration); }
  void advance(double duration) {
    seconds += duration;
    monotonic += duration;
  }

  LocalDateTime date{1995, 6, 15, 0.0};
  double seconds = 36000.0;
  double monotonic = 1000.0;
  double stepPerReading = 0.0;
  double processorShare = 1.0;
  int processorReadings = 0;
  HostEventLog* log = nullptr;  // when set, every reading of the time of day is logged
};

// The machine's processor times, running with the clock's monotonic time: this program at the
// clock's processor share of one core, other programs and the hypervisor at the shares of all
// the cores that the test sets.
class FakeProcessorMeter : public ProcessorMeter {
 public:
  explicit FakeProcessorMeter(FakeClock& clock) : clock_(clock) {}

  std::optional<ProcessorTimes> read() override {
    if (log != nullptr) log->push_back({HostEvent::Kind::ProcessorTimesReading, lineNumber(), {}});
    if (!offered) return std::nullopt;
    const double elapsed = clock_.monotonic;
    const double cores = coreCount;
    const double own = elapsed * clock_.processorShare;
    return ProcessorTimes{own + elapsed * otherProgramsShare * cores, elapsed * stealShare * cores,
                          own, coreCount};
  }

  unsigned coreCount = 2;
  double otherProgramsShare = 0.0;
  double stealShare = 0.0;
  bool offered = true;          // false: a host that says nothing
  HostEventLog* log = nullptr;  // when set, every reading is logged

 private:
  FakeClock& clock_;
};

// Keys that arrive at given clock readings or at the n-th collection (1-based); waiting lets the
// clock run. After the last scripted key, input is closed when asked (unless told otherwise).
class ScriptedKeys : public KeySource {
 public:
  explicit ScriptedKeys(FakeClock& clock) : clock_(clock) {}

  void typeAhead(std::string key) { arrivals_.push_back({-1e18, std::move(key)}); }
  void typeAt(double seconds, std::string key) { arrivals_.push_back({seconds, std::move(key)}); }

  void collectKeys(std::deque<std::string>& buffer) override;
  InputState waitForInput(double timeoutSeconds) override;
  // A window host hands over its own descriptor; waiting then really waits on it.
  void wakeAlsoOn(int fd) override { alsoFd = fd; }

  bool closeRequested() const override { return windowClosed; }
  bool hostLost() const override { return windowSystemLost; }

  bool closedWhenEmpty = true;
  bool windowClosed = false;  // the user closed the program's window
  bool windowSystemLost = false;
  int waits = 0;
  int collections = 0;
  std::map<int, std::vector<std::string>> atCollection;
  std::deque<std::string> pending;  // typed, not yet collected
  HostEventLog* log = nullptr;      // when set, every collection is logged
  int alsoFd = -1;

 private:
  bool nothingScripted() const {
    return arrivals_.empty() && atCollection.empty() && pending.empty();
  }

  FakeClock& clock_;
  std::deque<std::pair<double, std::string>> arrivals_;
};

// Records what the Console presented; `onPresent` may look at the screen as it stands then, and
// `onFinish` act when the program puts its last screen away.
class RecordingDisplay : public Display {
 public:
  void present(const Screen& screen, const ScreenDamage& damage, TextPosition) override {
    presents.push_back(damage);
    modes.push_back(screen.mode());
    if (log != nullptr)
      log->push_back({HostEvent::Kind::Present, lineNumber(), damage, screen.mode()});
    if (onPresent) onPresent(screen, damage);
  }
  // How many presents had come each time the held-back frames were asked for.
  void showHeldBack(const Screen&) override {
    presentsWhenHeldBackShown.push_back(presents.size());
  }
  void finish(const Screen& finalScreen, const Screen&, TextPosition cursor) override {
    finished = true;
    ++finishes;
    lastScreen = finalScreen;
    finalCursor = cursor;
    if (onFinish) onFinish();
  }
  void notice(std::string_view line) override { notices.emplace_back(line); }

  std::vector<ScreenDamage> presents;
  std::vector<std::string> notices;
  std::vector<DisplayMode> modes;
  std::vector<std::size_t> presentsWhenHeldBackShown;
  std::function<void(const Screen&, const ScreenDamage&)> onPresent;
  std::function<void()> onFinish;
  bool finished = false;
  int finishes = 0;
  Screen lastScreen;
  TextPosition finalCursor;
  HostEventLog* log = nullptr;
};

// Shows nothing: for measuring the program without a screen.
class NullDisplay : public Display {
 public:
  void present(const Screen&, const ScreenDamage&, TextPosition) override {}
  void finish(const Screen&, const Screen&, TextPosition) override {}
};

// Answers command lines with a function the test gives.
class FakeCommandLauncher : public CommandLauncher {
 public:
  CommandOutcome run(const std::filesystem::path&, const std::string& currentDirectory,
                     std::string_view commandLine) override {
    lines.emplace_back(commandLine);
    if (answer) return answer(currentDirectory, commandLine);
    return {LaunchStatus::Ran, "", currentDirectory};
  }

  std::function<CommandOutcome(const std::string&, std::string_view)> answer;
  std::vector<std::string> lines;
};

// A failure that reached the trap, with the line number current then.
using RecordedFailure = std::pair<ErrorCode, int>;

// A Console on an in-memory host that logs what the host saw, with a trap armed that records each
// failure and its line number and ends the program. Commands go to `launcher` when given, else to
// the fake that the test answers.
class MemoryHost {
 public:
  explicit MemoryHost(ConsoleSettings settings = {}, CommandLauncher* launcher = nullptr);

  Console& console() { return console_; }

  // Runs `body` until the program ends; true when it ended through endProgram.
  bool runProgram(const std::function<void()>& body);
  // How the last program run ended.
  ProgramEnd lastEnd;

  // Text of a row as printed, trailing blanks kept.
  std::string row(int row) const { return console_.screen().rowText(row); }

  // The line numbers in the order they were current, each run of one number counted once.
  std::vector<int> lineNumbersSeen() const;

  HostEventLog events;
  std::vector<RecordedFailure> failures;
  FakeClock clock;
  ScriptedKeys keys{clock};
  RecordingDisplay display;
  FakeCommandLauncher commands;
  FakeProcessorMeter processors{clock};

 private:
  static ConsoleSettings withTemporaryDrive(ConsoleSettings settings);

  Console console_;
};

// Arms a trap that records the code and ends the program.
void armRecordingTrap(Console& console, std::vector<ErrorCode>& failures);

// Runs `body` until the program ends; true when it ended through endProgram.
bool runUntilEnd(const std::function<void()>& body);

}  // namespace keldoran::test
