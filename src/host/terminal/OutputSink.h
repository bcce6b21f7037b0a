#pragma once

#include <string_view>

namespace keldoran {

// Where a terminal display sends its bytes: each call is one write of what the display held.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void write(std::string_view bytes) = 0;
};

}  // namespace keldoran
