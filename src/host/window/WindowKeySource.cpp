#include "host/window/WindowKeySource.h"

#include <algorithm>
#include <chrono>

#include "host/window/WindowSession.h"

namespace keldoran {

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// How long the terminal is watched before the window gets its turn.
constexpr double kTerminalSliceSeconds = 0.005;
// Waits closer together than this are one wait seen in pieces.
constexpr auto kSameWaitGap = std::chrono::milliseconds(250);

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
  const Clock::time_point begun = Clock::now();
  if (begun - lastWaitEnded_ > kSameWaitGap) waitStarted_ = begun;
  // While the terminal can still send keys: one sleep that either it or the window system ends.
  if (const int windowEvents = session_->eventDescriptor();
      windowEvents >= 0 && terminalInput_ == InputState::Open) {
    session_->pumpEvents();
    lastWaitEnded_ = Clock::now();
    if (session_->hasKeys() || session_->closeRequested() || session_->lost()) {
      return InputState::Open;
    }
    terminal_.wakeAlsoOn(windowEvents);
    terminalInput_ = terminal_.waitForInput(timeoutSeconds);
    terminal_.wakeAlsoOn(-1);
    lastWaitEnded_ = Clock::now();
    return InputState::Open;
  }
  const Clock::time_point deadline =
      begun + std::chrono::duration_cast<Clock::duration>(Seconds(timeoutSeconds));
  for (;;) {
    session_->pumpEvents();
    lastWaitEnded_ = Clock::now();
    if (session_->hasKeys() || session_->closeRequested() || session_->lost()) {
      return InputState::Open;
    }
    // Standard input has ended and the window has been quiet for the whole wait: give up.
    if (terminalInput_ == InputState::Closed &&
        Seconds(lastWaitEnded_ - waitStarted_).count() >= kClosedInputWaitSeconds) {
      return InputState::Closed;
    }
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

bool WindowKeySource::closeRequested() const {
  return session_->closeRequested();
}

bool WindowKeySource::hostLost() const {
  return session_->lost();
}

}  // namespace keldoran
