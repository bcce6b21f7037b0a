#pragma once

#include <memory>

#include "console/host/KeySource.h"

namespace keldoran {

class WindowSession;

// Keys typed into the window join those of the terminal, in the same codes.
class WindowKeySource final : public KeySource {
 public:
  WindowKeySource(std::shared_ptr<WindowSession> session, KeySource& terminal);
  ~WindowKeySource() override;

  void collectKeys(std::deque<std::string>& buffer) override;
  // Open while the window is open, even when the terminal's input has closed.
  InputState waitForInput(double timeoutSeconds) override;

 private:
  std::shared_ptr<WindowSession> session_;
  KeySource& terminal_;
  InputState terminalInput_ = InputState::Open;
};

}  // namespace keldoran
