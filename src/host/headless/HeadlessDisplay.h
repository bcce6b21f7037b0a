#pragma once

#include "host/Display.h"

namespace keldoran {

// No live display: when the program ends, its final screen goes to a file descriptor as plain
// UTF-8 lines, trailing blanks trimmed and trailing empty rows dropped.
class HeadlessDisplay : public Display {
 public:
  // Notices go to noticeFd, standard error unless told otherwise, as they come.
  explicit HeadlessDisplay(int outputFd, int noticeFd = 2)
      : outputFd_(outputFd), noticeFd_(noticeFd) {}

  void present(const Screen&, const ScreenDamage&, TextPosition) override {}
  void finish(const Screen& finalScreen, const Screen& screen, TextPosition cursor) override;
  void notice(std::string_view line) override;

  // The text that finish writes for a screen.
  static std::string plainText(const Screen& screen);

 private:
  int outputFd_;
  int noticeFd_;
};

}  // namespace keldoran
