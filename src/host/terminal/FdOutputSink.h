#pragma once

#include "host/terminal/OutputSink.h"

namespace keldoran {

// Sends each write to a file descriptor whole: one write(), more only after a partial one.
class FdOutputSink : public OutputSink {
 public:
  explicit FdOutputSink(int fd) : fd_(fd) {}
  void write(std::string_view bytes) override;

 private:
  int fd_;
};

}  // namespace keldoran
