#include "console/Console.h"
#include "figures/Tick.h"
#include "screen/KeyCodes.h"

namespace keldoran {
namespace {

// Back-to-back empty reads with nothing else in between are a wait for a key: sleep in the host
// until input comes or the clock's next tick.
constexpr int kEmptyReadsBeforeSleeping = 3;
constexpr double kKeyWaitSeconds = 1.0;

}  // namespace

void Console::collectKeys() {
  host_.keys.collectKeys(keys_);
  honourStopRequests();
  // Between operations, so that a waiting screen follows a change of the terminal's size.
  if (damage_.empty()) host_.display.refresh(screen_, cursor_);
  // A window closed where no test can abort is the Escape key, once.
  if (!closeHonoured_ && host_.keys.closeRequested()) {
    closeHonoured_ = true;
    keys_.emplace_back(kEscapeKey);
  }
}

std::size_t Console::pendingKeyCount() {
  collectKeys();
  return keys_.size();
}

std::string Console::readKey() {
  collectKeys();
  if (!keys_.empty()) {
    emptyReadsInARow_ = 0;
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
  }
  if (++emptyReadsInARow_ >= kEmptyReadsBeforeSleeping) {
    showAllDrawn();
    if (host_.keys.waitForInput(secondsUntilTick(absoluteTick() + 1)) == InputState::Closed) {
      collectKeys();
      // No key can ever come, so a loop waiting for one would never end.
      if (keys_.empty()) endProgram();
    }
  }
  return {};
}

void Console::waitForKeyPress() {
  showAllDrawn();
  collectKeys();
  const std::size_t pendingBefore = keys_.size();
  while (true) {
    const InputState state = host_.keys.waitForInput(kKeyWaitSeconds);
    collectKeys();
    if (keys_.size() > pendingBefore) return;
    if (state == InputState::Closed) endProgram();
  }
}

void Console::pauseSeconds(int seconds) {
  const long long pauseTicks = ticksOfWholeSeconds(seconds);
  const long long endTick = absoluteTick() + pauseTicks;
  showAllDrawn();
  collectKeys();
  const std::size_t pendingBefore = keys_.size();
  while (true) {
    const long long now = absoluteTick();
    if (now >= endTick) return;
    const double remainingSeconds = static_cast<double>(endTick - now) * kTickSeconds;
    if (host_.keys.waitForInput(remainingSeconds) == InputState::Closed) {
      host_.clock.sleepSeconds(remainingSeconds);
    }
    collectKeys();
    if (keys_.size() > pendingBefore) return;
  }
}

void Console::waitSeconds(double seconds) {
  const double endSeconds = host_.clock.monotonicSeconds() + seconds;
  showAllDrawn();
  while (true) {
    collectKeys();
    const double remainingSeconds = endSeconds - host_.clock.monotonicSeconds();
    if (remainingSeconds <= 0) return;
    if (host_.keys.waitForInput(remainingSeconds) == InputState::Closed) {
      // No key can come: sleep out what the wait for input left of the time.
      const double leftSeconds = endSeconds - host_.clock.monotonicSeconds();
      if (leftSeconds > 0) host_.clock.sleepSeconds(leftSeconds);
    }
  }
}

}  // namespace keldoran
