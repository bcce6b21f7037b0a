#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "host/terminal/OutputSink.h"

namespace keldoran {

// Holds a terminal's frames back and sends them together, a screen refresh's worth at a time:
// the terminal gets the same bytes in the same order in far fewer writes, each of which costs a
// system call and a wake-up of its reader. Whoever waits or ends calls sendHeld() first.
class HeldOutputSink : public OutputSink {
 public:
  using Clock = std::chrono::steady_clock;
  // A terminal draws about sixty times a second: frames held for less are never seen apart.
  static constexpr std::chrono::microseconds kLongestHold{16'667};
  static constexpr std::size_t kMostHeldBytes = 64 * 1024;

  explicit HeldOutputSink(OutputSink& terminal) : terminal_(terminal) {}

  void write(std::string_view bytes) override;
  void sendHeld() override;
  // The terminal was given back and will be drawn anew.
  void discardHeld() override { held_.clear(); }

 private:
  OutputSink& terminal_;
  std::string held_;
  Clock::time_point firstHeld_{};
};

}  // namespace keldoran
