#include "console/host/window/WindowKeySource.h"

#include <algorithm>
#include <chrono>

#include "console/host/window/WindowSession.h"

namespace keldoran {

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// How long the terminal is watched before the window gets its turn.
constexpr double kTerminalSliceSeconds = 0.005;

}  // namespace

WindowKeySource::WindowKeySource(std::shared_ptr<WindowSession> session, KeySource& terminal)
    : session_(std::move(session)), terminal_(terminal) {}

WindowKeySource::~WindowKeySource() = default;

void WindowKeySource::collectKeys(std::deque<std::string>& buffer) {
  terminal_.collectKeys(buffer);
  if (!session_->windowOpen()) return;
  session_->flushIfDue();
  session_->pumpEvents();
  session_->takeKeys(buffer);
}

InputState WindowKeySource::waitForInput(double timeoutSeconds) {
  if (!session_->windowOpen()) {
    terminalInput_ = terminal_.waitForInput(timeoutSeconds);
    return terminalInput_;
  }
  // The person is about to look: show what was drawn before sleeping.
  session_->flush();
  session_->pumpEvents();
  if (session_->hasKeys()) return InputState::Open;
  if (terminalInput_ == InputState::Closed) {
    session_->waitForEvent(timeoutSeconds);
    return InputState::Open;
  }
  // One sleep that either the terminal or the window system ends.
  if (const int windowEvents = session_->eventDescriptor(); windowEvents >= 0) {
    terminal_.wakeAlsoOn(windowEvents);
    terminalInput_ = terminal_.waitForInput(timeoutSeconds);
    terminal_.wakeAlsoOn(-1);
    return InputState::Open;
  }
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(Seconds(timeoutSeconds));
  for (;;) {
    session_->pumpEvents();
    if (session_->hasKeys()) return InputState::Open;
    const double remaining = Seconds(deadline - Clock::now()).count();
    if (remaining <= 0.0) return InputState::Open;
    const double slice = std::min(remaining, kTerminalSliceSeconds);
    if (terminalInput_ == InputState::Closed) {
      session_->waitForEvent(slice);
      continue;
    }
    const Clock::time_point start = Clock::now();
    terminalInput_ = terminal_.waitForInput(slice);
    // Woken well before its slice ended: the terminal has input.
    if (terminalInput_ == InputState::Open && Seconds(Clock::now() - start).count() < slice / 2) {
      return InputState::Open;
    }
  }
}

}  // namespace keldoran
