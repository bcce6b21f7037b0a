/*
 * Reads a terminal's replies to kPixelCapabilityQuery. takeTerminalAnswers scans for ESC, passing
 * APC bodies to takeKittyAnswer and CSI parameters with their final byte to takeCsiAnswer, each of
 * which fills fields of TerminalAnswers. Any other byte is skipped, and a sequence cut off at the
 * end stops the scan. isTerminalAnswer classifies one sequence the keyboard decoder cut out, and
 * holdsOwedAnswer tells whether a buffer already holds the awaited last answer.
 */
#include "host/terminal/TerminalAnswers.h"

#include <charconv>
#include <string>
#include <vector>

#include "host/terminal/CursorQuery.h"

namespace keldoran {
namespace {

constexpr char kEscape = '\x1b';

// The numbers of a CSI parameter list such as "62;4;22"; empty parameters count as 0.
std::vector<int> numbersOf(std::string_view parameters) {
  // from_chars leaves value at 0 when a part does not start with a digit, so "1;;x3" gives {1, 0,
  // 0} and "" gives {0}.
  std::vector<int> numbers;
  while (true) {
    const std::size_t end = parameters.find(';');
    const std::string_view part = parameters.substr(0, end);
    int value = 0;
    std::from_chars(part.data(), part.data() + part.size(), value);
    numbers.push_back(value);
    if (end == std::string_view::npos) break;
    parameters.remove_prefix(end + 1);
  }
  return numbers;
}

// Only an answer carrying our query's id and exactly "OK" after the semicolon sets kittyGraphics;
// error answers leave it false.
void takeKittyAnswer(std::string_view body, TerminalAnswers& known) {
  // "Gi=31;OK", possibly with more keys before the semicolon.
  if (body.empty() || body[0] != 'G') return;
  const std::size_t semicolon = body.find(';');
  if (semicolon == std::string_view::npos) return;
  const std::string_view keys = body.substr(1, semicolon - 1);
  const std::string ourId = "i=" + std::to_string(kKittyQueryId);
  bool ours = false;
  // Running at up to keys.size() also checks the last key; find returns npos there, which min
  // turns into the end.
  for (std::size_t at = 0; at <= keys.size();) {
    const std::size_t end = std::min(keys.find(',', at), keys.size());
    if (keys.substr(at, end - at) == ourId) ours = true;
    at = end + 1;
  }
  if (ours && body.substr(semicolon + 1) == "OK") known.kittyGraphics = true;
}

void takeCsiAnswer(std::string_view parameters, char final, TerminalAnswers& known) {
  const bool isPrivate = !parameters.empty() && parameters[0] == '?';
  if (isPrivate) parameters.remove_prefix(1);
  const std::vector<int> numbers = numbersOf(parameters);
  if (isPrivate && final == 'c') {
    known.deviceAttributes = true;
    // Starts at index 1 because the first DA1 number is the terminal's class; "?62;4;22" lists
    // attribute 4, so sixel is set.
    for (std::size_t i = 1; i < numbers.size(); ++i) {
      if (numbers[i] == 4) known.sixel = true;
    }
  } else if (isPrivate && final == 'S' && numbers.size() >= 3 && numbers[1] == 0) {
    if (numbers[0] == 1) known.colourRegisters = numbers[2];
    if (numbers[0] == 2 && numbers.size() >= 4) {
      known.largestSixelWidth = numbers[2];
      known.largestSixelHeight = numbers[3];
    }
  } else if (!isPrivate && final == 't' && numbers.size() == 3 && numbers[0] == 4) {
    known.textAreaHeightPixels = numbers[1];
    known.textAreaWidthPixels = numbers[2];
  }
}

}  // namespace

bool isTerminalAnswer(std::string_view sequence) {
  // Any ESC _ sequence counts as an APC answer; a CSI ... R counts only when parseCursorReport
  // finds a position in it.
  if (sequence.size() < 3 || sequence[0] != kEscape) return false;
  if (sequence[1] == '_') return true;
  if (sequence[1] != '[') return false;
  const char final = sequence.back();
  const bool isPrivate = sequence[2] == '?';
  if (!isPrivate && final == 'R') return parseCursorReport(sequence).position.has_value();
  return (isPrivate && (final == 'c' || final == 'S')) || (!isPrivate && final == 't');
}

// None is owed nothing, so it is always held. DeviceAttributes falls through to a full parse,
// which looks for a DA1 reply.
bool holdsOwedAnswer(std::string_view answers, OwedAnswer owed) {
  switch (owed) {
    case OwedAnswer::None:
      return true;
    case OwedAnswer::CursorPosition:
      return parseCursorReport(answers).position.has_value();
    case OwedAnswer::DeviceAttributes:
      break;
  }
  TerminalAnswers known;
  takeTerminalAnswers(answers, known);
  return known.deviceAttributes;
}

void takeTerminalAnswers(std::string_view answers, TerminalAnswers& known) {
  std::size_t at = 0;
  while ((at = answers.find(kEscape, at)) != std::string_view::npos) {
    // A lone ESC at the very end stops the scan.
    if (at + 1 >= answers.size()) return;
    if (answers[at + 1] == '_') {
      // An APC ends at ST (ESC \); without one the rest is left unread.
      const std::size_t end = answers.find("\x1b\\", at + 2);
      if (end == std::string_view::npos) return;
      takeKittyAnswer(answers.substr(at + 2, end - at - 2), known);
      at = end + 2;
    } else if (answers[at + 1] == '[') {
      std::size_t next = at + 2;
      while (next < answers.size() && answers[next] >= 0x20 && answers[next] <= 0x3F) ++next;
      if (next >= answers.size()) return;
      takeCsiAnswer(answers.substr(at + 2, next - at - 2), answers[next], known);
      at = next + 1;
    } else {
      ++at;
    }
  }
}

}  // namespace keldoran
