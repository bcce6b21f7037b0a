/*
 * Asks a terminal where its cursor stands and picks the answer out of its input.
 * queryCursorPosition writes the question, then reads with poll() until the deadline, handing all
 * input read so far to parseCursorReport after each read. Whatever is not the answer ends in the
 * caller's typed-ahead string, whether an answer came or not.
 */
#include "host/terminal/CursorQuery.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "host/terminal/TerminalSequences.h"

namespace keldoran {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads a decimal number at `at`; nullopt when there is none or it is absurdly long.
std::optional<int> numberAt(std::string_view bytes, std::size_t& at) {
  // At most six digits are read, so the value stays below a million and cannot overflow an int. A
  // seventh digit then stands where the caller wants ';' or the final byte, and that ESC is passed
  // over.
  const std::size_t first = at;
  int value = 0;
  while (at < bytes.size() && isDigit(bytes[at]) && at - first < 6) {
    value = value * 10 + (bytes[at] - '0');
    ++at;
  }
  if (at == first) return std::nullopt;
  return value;
}

}  // namespace

CursorReport parseCursorReport(std::string_view bytes) {
  // Each ESC is tried in turn, and one that does not begin a whole report is skipped. For "a", ESC
  // "[3;7R", "b", the report is row 3, column 7, and the other bytes are "ab": those before the
  // ESC joined to those after the final byte.
  for (std::size_t start = bytes.find(terminal::kEscape); start != std::string_view::npos;
       start = bytes.find(terminal::kEscape, start + 1)) {
    std::size_t at = start + 1;
    if (at >= bytes.size() || bytes[at] != '[') continue;
    ++at;
    const auto row = numberAt(bytes, at);
    if (!row || at >= bytes.size() || bytes[at] != ';') continue;
    ++at;
    const auto column = numberAt(bytes, at);
    if (!column || at >= bytes.size() || bytes[at] != terminal::kCursorPositionReport) continue;
    std::string other(bytes.substr(0, start));
    other += bytes.substr(at + 1);
    return {TextPosition{*row, *column}, std::move(other)};
  }
  return {std::nullopt, std::string(bytes)};
}

std::optional<TextPosition> queryCursorPosition(int inputFd, int outputFd,
                                                std::chrono::milliseconds timeout,
                                                std::string& typedAhead) {
  using Clock = std::chrono::steady_clock;
  constexpr std::string_view kQuery = terminal::kAskCursorPosition;
  // A short or failed write means the question was never asked whole, so no answer is waited for.
  if (::write(outputFd, kQuery.data(), kQuery.size()) != static_cast<ssize_t>(kQuery.size())) {
    return std::nullopt;
  }
  const auto deadline = Clock::now() + timeout;
  std::string input;
  for (;;) {
    // Rounded up: a wait cut to whole milliseconds below would end before the timeout.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd ready{inputFd, POLLIN, 0};
    const int result = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) break;
    std::array<char, 256> bytes{};
    const ssize_t got = ::read(inputFd, bytes.data(), bytes.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    input.append(bytes.data(), static_cast<std::size_t>(got));
    // The whole input is parsed again after each read, since an answer may arrive split across
    // reads.
    CursorReport report = parseCursorReport(input);
    if (report.position) {
      typedAhead += report.otherBytes;
      return report.position;
    }
  }
  typedAhead += input;
  return std::nullopt;
}

}  // namespace keldoran
