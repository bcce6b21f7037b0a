#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <string_view>

#include "host/KeySource.h"
#include "host/terminal/DeviceKind.h"
#include "host/terminal/KeyDecoder.h"
#include "host/terminal/TerminalAnswers.h"

namespace keldoran {

// Keys from a file descriptor: a terminal, where a lone ESC is told from a sequence by a short
// wait, or a pipe or file, whose bytes are keys typed ahead. Reads only what is there; waits
// sleep in poll().
class FdKeySource : public KeySource {
 public:
  static constexpr std::chrono::milliseconds kEscapeWait{30};

  using Clock = std::chrono::steady_clock;
  // What tells the time: the steady clock, or one a test moves.
  using Now = Clock::time_point (*)();

  // `typedAhead`: input bytes already read from the descriptor by someone else.
  FdKeySource(int fd, DeviceKind kind, std::string_view typedAhead = {}, Now now = Clock::now);

  void collectKeys(std::deque<std::string>& buffer) override;
  // A negative timeout waits without limit.
  InputState waitForInput(double timeoutSeconds) override;
  void wakeAlsoOn(int fd) override { alsoFd_ = fd; }

  // Reads input until the terminal's answers so far are `complete` or `timeout` has passed; keys
  // typed meanwhile stay for collectKeys. Gives every answer read, whole sequences in order.
  std::string readAnswers(bool (*complete)(std::string_view answers),
                          std::chrono::milliseconds timeout);

  // The terminal has not yet answered a question asked at `askedAt`; its answer is noted whenever
  // it comes.
  void owe(OwedAnswer answer, Clock::time_point askedAt);
  OwedAnswer owed() const { return owed_; }
  // Waits until the owed answer has come, at most until `longest` after its question, reading
  // away whatever comes before it; then nothing is owed.
  void readOwedAnswer(std::chrono::milliseconds longest);

 private:
  // Reads what is available; true when the input had nothing more to give right now.
  bool readAvailable();
  void decode(bool drained);
  // The decoder's answers, the owed one noted.
  std::string takeAnswers();

  int fd_;
  int alsoFd_ = -1;
  DeviceKind kind_;
  Now now_;
  KeyDecoder decoder_;
  std::deque<std::string> ready_;
  bool closed_ = false;
  Clock::time_point lastByteAt_ = now_();
  OwedAnswer owed_ = OwedAnswer::None;
  Clock::time_point askedAt_{};
};

}  // namespace keldoran
