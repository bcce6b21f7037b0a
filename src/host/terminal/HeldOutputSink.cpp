/*
 * Appends each write to the held bytes and passes them on in one write once they reach the size
 * limit or the hold time.
 */
#include "host/terminal/HeldOutputSink.h"

namespace keldoran {

void HeldOutputSink::write(std::string_view bytes) {
  if (bytes.empty()) return;
  const Clock::time_point now = Clock::now();
  if (held_.empty()) firstHeld_ = now;
  held_ += bytes;
  if (held_.size() >= kMostHeldBytes || now - firstHeld_ >= kLongestHold) sendHeld();
}

void HeldOutputSink::sendHeld() {
  if (held_.empty()) return;
  terminal_.write(held_);
  held_.clear();
}

}  // namespace keldoran
