#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "host/Display.h"
#include "screen/CellSpans.h"
#include "screen/Geometry.h"

namespace keldoran {

// What a terminal display has drawn and not yet sent, held for at most one refresh of the
// terminal: the bytes it built, and the changed pixels of the graphics screen it has not yet
// turned into bytes. Frames held for less than a refresh are never seen apart; sent together
// they cost one write, and pixels drawn over again within the hold are worked out once.
class HeldFrames {
 public:
  using Clock = std::chrono::steady_clock;
  // A terminal draws about sixty times a second.
  static constexpr std::chrono::microseconds kLongestHold{16'667};
  static constexpr std::size_t kMostHeldBytes = 64 * 1024;

  // `now` is the clock the hold is timed by.
  explicit HeldFrames(std::function<Clock::time_point()> now = Clock::now) : now_(std::move(now)) {}

  void holdBytes(std::string_view bytes);
  // Pixels that changed and the cells under them, row by row; empty `cells`: all of `pixels`'.
  void holdPixels(const PixelRect& pixels, const CellSpans& cells);

  const std::string& bytes() const { return bytes_; }
  // The held pixels and their cells (pixels and pixelCells), to be turned into bytes.
  const ScreenDamage& pixels() const { return pixels_; }

  // A refresh has passed since the first of what is held, or the bytes fill a write.
  bool due() const;
  // The held pixels were turned into bytes, or are drawn anew whole: the bytes stay held.
  void forgetPixels() { pixels_ = {}; }
  // Sent, or never to be: the next frame starts a new hold.
  void clear();

 private:
  bool empty() const { return bytes_.empty() && pixels_.empty(); }
  void starting();

  std::function<Clock::time_point()> now_;
  std::string bytes_;
  ScreenDamage pixels_;
  Clock::time_point firstHeld_{};
};

}  // namespace keldoran
