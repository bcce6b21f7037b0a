#pragma once

#include "host/terminal/OutputSink.h"

namespace keldoran {

// Sends each frame to a file descriptor with one write(), continuing only after a partial write.
class FdOutputSink : public OutputSink {
 public:
  explicit FdOutputSink(int fd) : fd_(fd) {}
  void write(std::string_view bytes) override;

 private:
  int fd_;
};

}  // namespace keldoran
