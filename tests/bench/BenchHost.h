#pragma once

#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "MemoryHost.h"
#include "base/LineNumber.h"
#include "console/Console.h"

namespace keldoran::testing {

// What the host saw, with the line number current at that moment.
struct HostEvent {
  enum class Kind { Present, ClockReading, KeyCollect };
  Kind kind;
  int lineNumber;
  ScreenDamage damage;
  DisplayMode mode = DisplayMode::TextMode;
};

// A clock whose time of day returns to 0 at midnight and that logs every reading.
class LoggingClock : public FakeClock {
 public:
  explicit LoggingClock(std::vector<HostEvent>& events) : events_(events) {}
  LocalDateTime now() override {
    events_.push_back({HostEvent::Kind::ClockReading, lineNumber(), {}});
    LocalDateTime reading = FakeClock::now();
    reading.secondsSinceMidnight = std::fmod(reading.secondsSinceMidnight, 86400.0);
    return reading;
  }

 private:
  std::vector<HostEvent>& events_;
};

// Keys handed over at the n-th collection (1-based); waiting only lets the clock run.
class CountingKeys : public KeySource {
 public:
  CountingKeys(FakeClock& clock, std::vector<HostEvent>& events) : clock_(clock), events_(events) {}

  void collectKeys(std::deque<std::string>& buffer) override {
    ++collections;
    events_.push_back({HostEvent::Kind::KeyCollect, lineNumber(), {}});
    const auto due = atCollection.find(collections);
    if (due != atCollection.end()) {
      for (std::string& key : due->second) pending.push_back(std::move(key));
      atCollection.erase(due);
    }
    while (!pending.empty()) {
      buffer.push_back(std::move(pending.front()));
      pending.pop_front();
    }
  }

  InputState waitForInput(double timeoutSeconds) override {
    clock_.advance(timeoutSeconds);
    return InputState::Open;
  }
  bool closeRequested() const override { return windowClosed; }

  bool windowClosed = false;  // the user closed the program's window
  int collections = 0;
  std::map<int, std::vector<std::string>> atCollection;
  std::deque<std::string> pending;  // typed, not yet collected

 private:
  FakeClock& clock_;
  std::vector<HostEvent>& events_;
};

// Logs every present; `onPresent` may look at the screen as it stands then.
class LoggingDisplay : public Display {
 public:
  explicit LoggingDisplay(std::vector<HostEvent>& events) : events_(events) {}

  void present(const Screen& screen, const ScreenDamage& damage, TextPosition) override {
    events_.push_back({HostEvent::Kind::Present, lineNumber(), damage, screen.mode()});
    if (onPresent) onPresent(screen, damage);
  }
  void finish(const Screen&, const Screen&, TextPosition) override {}

  std::function<void(const Screen&, const ScreenDamage&)> onPresent;

 private:
  std::vector<HostEvent>& events_;
};

// A Console on an in-memory host that logs what happens, with a trap that records the code and
// the line number and then ends the program.
class BenchHost {
 public:
  // Commands go to `launcher` when given, else to the fake that the test answers.
  explicit BenchHost(ConsoleSettings settings = {}, CommandLauncher* launcher = nullptr)
      : console_(Host{display, keys, clock, launcher ? *launcher : commands},
                 withDrive(std::move(settings))) {
    setLineNumber(0);
    console_.armTrap([this](ErrorCode code) {
      failures.push_back({code, lineNumber()});
      console_.endProgram();
    });
  }

  Console& console() { return console_; }

  // True when the program ended through endProgram or a stop signal.
  bool runProgram(const std::function<void()>& body) {
    try {
      body();
    } catch (const ProgramEnd& end) {
      lastEnd = end;
      return true;
    }
    return false;
  }
  ProgramEnd lastEnd;

  // The line numbers in the order they were current, each run of one number counted once.
  std::vector<int> lineNumbersSeen() const {
    std::vector<int> seen;
    for (const HostEvent& event : events) {
      if (seen.empty() || seen.back() != event.lineNumber) seen.push_back(event.lineNumber);
    }
    return seen;
  }

  std::string row(int row) const { return console_.screen().rowText(row); }

  std::vector<HostEvent> events;
  std::vector<std::pair<ErrorCode, int>> failures;
  LoggingClock clock{events};
  CountingKeys keys{clock, events};
  LoggingDisplay display{events};
  FakeCommandLauncher commands;

 private:
  static ConsoleSettings withDrive(ConsoleSettings settings) {
    if (settings.driveRoot.empty()) settings.driveRoot = std::filesystem::temp_directory_path();
    if (settings.startDirectory.empty()) settings.startDirectory = settings.driveRoot;
    return settings;
  }

  Console console_;
};

}  // namespace keldoran::testing
