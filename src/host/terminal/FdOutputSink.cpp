#include "host/terminal/FdOutputSink.h"

#include "base/WriteAll.h"

namespace keldoran {

void FdOutputSink::write(std::string_view bytes) {
  writeAll(fd_, bytes);  // a refusal means the terminal is gone: nobody is left to show it to
}

}  // namespace keldoran
