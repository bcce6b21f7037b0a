/*
 * Writes a screen as plain UTF-8 text once, when the program ends, and sends each notice straight
 * to its descriptor with a prefix.
 */
#include "host/headless/HeadlessDisplay.h"

#include <unistd.h>

#include <cerrno>

#include "base/WriteAll.h"
#include "screen/Cp437.h"

namespace keldoran {

std::string HeadlessDisplay::plainText(const Screen& screen) {
  std::string text;
  // Empty rows wait here and are written only before a later row with text. For example, rows A,
  // blank, B, blank give "A\n\nB\n".
  std::string pendingEmptyRows;
  for (int row = 1; row <= screen.rows(); ++row) {
    std::string line = screen.rowText(row);
    const auto lastVisible = line.find_last_not_of(' ');
    if (lastVisible == std::string::npos) {
      pendingEmptyRows += '\n';
      continue;
    }
    line.resize(lastVisible + 1);
    text += pendingEmptyRows;
    pendingEmptyRows.clear();
    text += utf8OfCp437(line);
    text += '\n';
  }
  return text;
}

void HeadlessDisplay::finish(const Screen& finalScreen, const Screen&, TextPosition) {
  // What is written is the screen as it stood when the program decided to end, not the current
  // one.
  const std::string text = plainText(finalScreen);
  writeAll(outputFd_, text);  // a closed pipe: nobody is reading the screen
}

void HeadlessDisplay::notice(std::string_view line) {
  writeAll(noticeFd_, "keldoran: " + std::string(line) + "\n");
}

}  // namespace keldoran
