#pragma once

#include <chrono>
#include <memory>

#include "host/KeySource.h"

namespace keldoran {

class WindowSession;

// Keys typed into the window join those of the terminal, in the same codes.
class WindowKeySource final : public KeySource {
 public:
  WindowKeySource(std::shared_ptr<WindowSession> session, KeySource& terminal);
  ~WindowKeySource() override;

  void collectKeys(std::deque<std::string>& buffer) override;
  // Open while the window is open, even when the terminal's input has closed; then a wait
  // without a window key ends as closed input after kClosedInputWaitSeconds, so it never hangs.
  InputState waitForInput(double timeoutSeconds) override;
  bool closeRequested() const override;
  bool hostLost() const override;

  static constexpr double kClosedInputWaitSeconds = 10.0;

 private:
  std::shared_ptr<WindowSession> session_;
  KeySource& terminal_;
  InputState terminalInput_ = InputState::Open;
  // One wait is a run of waitForInput calls with no other work between them.
  std::chrono::steady_clock::time_point waitStarted_{};
  std::chrono::steady_clock::time_point lastWaitEnded_{};
};

}  // namespace keldoran
