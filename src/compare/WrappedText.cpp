/*
 * Greedy word wrap. Words split at single blanks are added to the current line until one more
 * would pass 80 columns; then a new line starts with restIndent blanks.
 */
#include "compare/WrappedText.h"

namespace keldoran {

namespace {
constexpr std::size_t kColumns = 80;
}  // namespace

std::string wrappedAtBlanks(std::string_view text, std::size_t firstIndent,
                            std::size_t restIndent) {
  std::string out(firstIndent, ' ');
  std::size_t lineStart = 0;
  bool lineEmpty = true;
  std::size_t start = 0;
  // `<=` lets the last word, after the final blank, be read.
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    start = end + 1;
    // Runs of blanks give empty words, which are skipped, so they collapse to one.
    if (word.empty()) continue;
    // Width counts from lineStart, so the indent uses up columns. A word is never moved off an
    // empty line, so an overlong word stands alone.
    if (!lineEmpty && out.size() - lineStart + 1 + word.size() > kColumns) {
      out += '\n';
      lineStart = out.size();
      out.append(restIndent, ' ');
      lineEmpty = true;
    }
    if (!lineEmpty) out += ' ';
    out += word;
    lineEmpty = false;
  }
  return out + "\n";
}

}  // namespace keldoran
