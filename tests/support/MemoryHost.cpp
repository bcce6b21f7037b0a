/*
 * Implements the in-memory host's clock, scripted keys and the MemoryHost itself. The fakes share
 * one FakeClock: key arrivals are timed against its `seconds`, and waiting for input advances it.
 * The Console is built on references to the host's members, and each fake logs into the host's
 * event list with the line number current then. `runProgram` and `runUntilEnd` turn the ProgramEnd
 * thrown by endProgram into a true result.
 */
#include "MemoryHost.h"

#include <poll.h>

#include <cmath>

namespace keldoran::test {

LocalDateTime FakeClock::now() {
  if (log != nullptr) log->push_back({HostEvent::Kind::ClockReading, lineNumber(), {}});
  LocalDateTime reading = date;
  // Only the time of day wraps at midnight; `date` stays the same, so 86410 seconds reads as 10 on
  // the same date.
  reading.secondsSinceMidnight = std::fmod(seconds, 86400.0);
  seconds += stepPerReading;
  return reading;
}

void ScriptedKeys::collectKeys(std::deque<std::string>& buffer) {
  // Counted before the lookup, so `atCollection` keys are 1-based: key 1 fires at the first
  // collection.
  ++collections;
  if (log != nullptr) log->push_back({HostEvent::Kind::KeyCollect, lineNumber(), {}});
  const auto due = atCollection.find(collections);
  if (due != atCollection.end()) {
    for (std::string& key : due->second) pending.push_back(std::move(key));
    // Erased once delivered, so each scripted batch arrives only once.
    atCollection.erase(due);
  }
  // Arrivals are kept in the order they were scripted; a later-timed entry at the front holds back
  // those behind it.
  while (!arrivals_.empty() && arrivals_.front().first <= clock_.seconds) {
    pending.push_back(std::move(arrivals_.front().second));
    arrivals_.pop_front();
  }
  while (!pending.empty()) {
    buffer.push_back(std::move(pending.front()));
    pending.pop_front();
  }
}

InputState ScriptedKeys::waitForInput(double timeoutSeconds) {
  ++waits;
  // Keys already pending end the wait at once, without moving the clock.
  if (!pending.empty()) return InputState::Open;
  if (!arrivals_.empty() && arrivals_.front().first <= clock_.seconds + timeoutSeconds) {
    if (arrivals_.front().first > clock_.seconds) {
      // The clock jumps only to the arrival time, not by the whole timeout, so the key is due at
      // the next collection.
      clock_.advance(arrivals_.front().first - clock_.seconds);
    }
    return InputState::Open;
  }
  const bool closed = nothingScripted() && closedWhenEmpty;
  // A real descriptor is polled only for its timing; the poll result is ignored.
  if (alsoFd >= 0 && !closed) {
    pollfd other{alsoFd, POLLIN, 0};
    ::poll(&other, 1, static_cast<int>(timeoutSeconds * 1000));
  }
  // The clock moves by the full timeout even when a real poll returned early.
  clock_.advance(timeoutSeconds);
  return closed ? InputState::Closed : InputState::Open;
}

ConsoleSettings MemoryHost::withTemporaryDrive(ConsoleSettings settings) {
  if (settings.driveRoot.empty()) settings.driveRoot = std::filesystem::temp_directory_path();
  if (settings.startDirectory.empty()) settings.startDirectory = settings.driveRoot;
  return settings;
}

MemoryHost::MemoryHost(ConsoleSettings settings, CommandLauncher* launcher)
    : console_(Host{display, keys, clock, launcher != nullptr ? *launcher : commands, processors},
               withTemporaryDrive(std::move(settings))) {
  clock.log = &events;
  keys.log = &events;
  display.log = &events;
  processors.log = &events;
  setLineNumber(0);
  // The trap records each failure with its line number and then ends the program, which lands in
  // runProgram's catch.
  console_.armTrap([this](ErrorCode code) {
    failures.emplace_back(code, lineNumber());
    console_.endProgram();
  });
}

bool MemoryHost::runProgram(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramEnd& end) {
    lastEnd = end;
    return true;
  }
  // Reached only when `body` returned normally; other exceptions pass through.
  return false;
}

std::vector<int> MemoryHost::lineNumbersSeen() const {
  std::vector<int> seen;
  for (const HostEvent& event : events) {
    // Only runs of the same number are collapsed: 10, 10, 20, 10 gives 10, 20, 10.
    if (seen.empty() || seen.back() != event.lineNumber) seen.push_back(event.lineNumber);
  }
  return seen;
}

void armRecordingTrap(Console& console, std::vector<ErrorCode>& failures) {
  // Captured by reference, so `console` and `failures` must outlive every run that can reach the
  // trap.
  console.armTrap([&console, &failures](ErrorCode code) {
    failures.push_back(code);
    console.endProgram();
  });
}

bool runUntilEnd(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramEnd&) {
    return true;
  }
  return false;
}

}  // namespace keldoran::test
