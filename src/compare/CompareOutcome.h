#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace keldoran {

// What begins every line keldoran-compare says about itself.
inline constexpr std::string_view kCompareLinePrefix = "keldoran-compare: ";

// How keldoran-compare ends: the statuses a calling script tests.
enum class CompareExitStatus : int {
  Compared = 0,  // the reports were compared (and the gate, if asked, passed)
  BadInput = 1,  // a report, the history or the picture failed, or --strict found unlike reports
  Usage = 2,     // a wrong command line, or KELDORAN_HISTORY naming a directory
  Slower = 4,    // --fail-if-slower: a chosen score is slower beyond it
  Warned = 5,    // --strict: a judged report carries warnings
  Unjudged = 6,  // --fail-if-slower: a chosen score could not be judged
};

constexpr int exitCodeOf(CompareExitStatus status) {
  return static_cast<int>(status);
}

// One piece of what a task says, in the order it is said: text for standard output, one line for
// standard error (without the program's name; made visible when printed), or text for standard
// error as it stands (the usage).
struct Said {
  enum class Channel { Output, Complaint, ErrorText };
  Channel channel = Channel::Output;
  std::string text;

  bool operator==(const Said&) const = default;
};

// What one task of keldoran-compare did: everything it has to say, and how the program ends.
struct CompareOutcome {
  std::vector<Said> said;
  CompareExitStatus status = CompareExitStatus::Compared;
  int stopSignal = 0;  // a stop signal that cut the task short, to end the program by

  void print(std::string text) { said.push_back({Said::Channel::Output, std::move(text)}); }
  void complain(std::string line) { said.push_back({Said::Channel::Complaint, std::move(line)}); }

  // One line, and the status it ends with.
  CompareOutcome& failWith(std::string line, CompareExitStatus ending) {
    complain(std::move(line));
    status = ending;
    return *this;
  }

  // The lines said on standard error, in order.
  std::vector<std::string> complaints() const {
    std::vector<std::string> lines;
    for (const Said& piece : said)
      if (piece.channel == Said::Channel::Complaint) lines.push_back(piece.text);
    return lines;
  }
};

}  // namespace keldoran
