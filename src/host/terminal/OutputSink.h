#pragma once

#include <string_view>

namespace keldoran {

// Where a terminal display sends its bytes: one call per presented frame.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void write(std::string_view bytes) = 0;
  // A sink that holds frames back sends them now, or forgets them; others send at once anyway.
  virtual void sendHeld() {}
  virtual void discardHeld() {}
};

}  // namespace keldoran
