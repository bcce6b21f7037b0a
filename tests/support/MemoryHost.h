#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/Console.h"

namespace keldoran::testing {

// A clock the test moves; sleeping moves it too. `stepPerReading` advances it at every reading.
class FakeClock : public HostClock {
 public:
  LocalDateTime now() override {
    LocalDateTime reading = date;
    reading.secondsSinceMidnight = seconds;
    seconds += stepPerReading;
    return reading;
  }
  double monotonicSeconds() override {
    const double reading = monotonic;
    monotonic += stepPerReading;
    return reading;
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
};

// Keys that arrive at given clock readings; after the last one, input is closed when asked.
class ScriptedKeys : public KeySource {
 public:
  explicit ScriptedKeys(FakeClock& clock) : clock_(clock) {}

  void typeAhead(std::string key) { arrivals_.push_back({-1e18, std::move(key)}); }
  void typeAt(double seconds, std::string key) { arrivals_.push_back({seconds, std::move(key)}); }

  void collectKeys(std::deque<std::string>& buffer) override {
    while (!arrivals_.empty() && arrivals_.front().first <= clock_.seconds) {
      buffer.push_back(std::move(arrivals_.front().second));
      arrivals_.pop_front();
    }
  }

  InputState waitForInput(double timeoutSeconds) override {
    ++waits;
    if (!arrivals_.empty() && arrivals_.front().first <= clock_.seconds + timeoutSeconds) {
      if (arrivals_.front().first > clock_.seconds)
        clock_.advance(arrivals_.front().first - clock_.seconds);
      return InputState::Open;
    }
    clock_.advance(timeoutSeconds);
    return arrivals_.empty() && closedWhenEmpty ? InputState::Closed : InputState::Open;
  }

  bool closeRequested() const override { return windowClosed; }

  bool closedWhenEmpty = true;
  bool windowClosed = false;  // the user closed the program's window
  int waits = 0;

 private:
  FakeClock& clock_;
  std::deque<std::pair<double, std::string>> arrivals_;
};

// Records what the Console presented.
class RecordingDisplay : public Display {
 public:
  void present(const Screen&, const ScreenDamage& damage, TextPosition) override {
    presents.push_back(damage);
  }
  void finish(const Screen& finalScreen, const Screen&, TextPosition cursor) override {
    finished = true;
    lastScreen = finalScreen;
    finalCursor = cursor;
  }

  std::vector<ScreenDamage> presents;
  bool finished = false;
  Screen lastScreen;
  TextPosition finalCursor;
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

// A Console on an in-memory host, with a trap that records the failure and ends the program.
class MemoryHost {
 public:
  explicit MemoryHost(ConsoleSettings settings = {});

  Console& console() { return console_; }

  // Runs `body` until the program ends; true when it ended through endProgram.
  bool runProgram(const std::function<void()>& body);
  // How the last program run ended.
  ProgramEnd lastEnd;

  // Text of a row as printed, trailing blanks kept.
  std::string row(int row) const { return console_.screen().rowText(row); }

  FakeClock clock;
  ScriptedKeys keys{clock};
  RecordingDisplay display;
  FakeCommandLauncher commands;

 private:
  static ConsoleSettings withTemporaryDrive(ConsoleSettings settings);

  Console console_;
};

// Arms a trap that records the code and ends the program.
void armRecordingTrap(Console& console, std::vector<ErrorCode>& failures);

}  // namespace keldoran::testing
