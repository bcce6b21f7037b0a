#include "host/terminal/FdKeySource.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cmath>

namespace keldoran {
namespace {

constexpr std::size_t kMostBytesPerCollect = 1 << 16;

bool readable(int fd, int timeoutMilliseconds) {
  pollfd ready{fd, POLLIN, 0};
  for (;;) {
    const int result = ::poll(&ready, 1, timeoutMilliseconds);
    if (result >= 0) return result > 0;
    if (errno != EINTR) return true;  // let read() report the fault
    // A signal: wake, so that the program sees to it (a new size, a stop) at once.
    if (timeoutMilliseconds != 0) return false;
  }
}

}  // namespace

FdKeySource::FdKeySource(int fd, DeviceKind kind, std::string_view typedAhead, Now now)
    : fd_(fd), kind_(kind), now_(now) {
  decoder_.feed(typedAhead);
  // What was typed before the program started arrived whole: a lone ESC there is the Escape key
  // at once, not a sequence still on its way.
  readAvailable();
  lastByteAt_ = Clock::time_point{};
}

bool FdKeySource::readAvailable() {
  std::array<char, 4096> bytes{};
  std::size_t total = 0;
  while (!closed_ && total < kMostBytesPerCollect) {
    if (!readable(fd_, 0)) return true;
    const ssize_t got = ::read(fd_, bytes.data(), bytes.size());
    if (got > 0) {
      decoder_.feed(std::string_view(bytes.data(), static_cast<std::size_t>(got)));
      total += static_cast<std::size_t>(got);
      lastByteAt_ = now_();
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return true;
    } else {
      closed_ = true;  // end of input, or a terminal that is gone
    }
  }
  return closed_;
}

void FdKeySource::decode(bool drained) {
  // A sequence can still be completed only by a terminal that has just sent its first bytes.
  const bool waitForMore =
      !closed_ && !(drained && kind_ == DeviceKind::Stream) && now_() - lastByteAt_ < kEscapeWait;
  decoder_.decode(ready_, waitForMore ? InputEnd::MoreMayFollow : InputEnd::NothingFollows);
}

std::string FdKeySource::takeAnswers() {
  std::string answers = decoder_.takeAnswers();
  if (!answers.empty() && holdsOwedAnswer(answers, owed_)) owed_ = OwedAnswer::None;
  return answers;
}

void FdKeySource::owe(OwedAnswer answer, Clock::time_point askedAt) {
  owed_ = answer;
  askedAt_ = askedAt;
}

void FdKeySource::readOwedAnswer(std::chrono::milliseconds longest) {
  const auto deadline = askedAt_ + longest;
  while (owed_ != OwedAnswer::None && !closed_) {
    decode(readAvailable());
    takeAnswers();
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now_());
    if (owed_ == OwedAnswer::None || left.count() <= 0) break;
    readable(fd_, static_cast<int>(left.count()));
  }
  owed_ = OwedAnswer::None;
}

std::string FdKeySource::readAnswers(bool (*complete)(std::string_view answers),
                                     std::chrono::milliseconds timeout) {
  const auto deadline = now_() + timeout;
  std::string answers;
  for (;;) {
    decode(readAvailable());
    answers += takeAnswers();
    if (complete(answers) || closed_) return answers;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now_());
    if (left.count() <= 0) return answers;
    readable(fd_, static_cast<int>(left.count()));
  }
}

void FdKeySource::collectKeys(std::deque<std::string>& buffer) {
  decode(readAvailable());
  takeAnswers();  // answers that came too late for their question
  while (!ready_.empty()) {
    buffer.push_back(std::move(ready_.front()));
    ready_.pop_front();
  }
}

InputState FdKeySource::waitForInput(double timeoutSeconds) {
  if (!ready_.empty()) return InputState::Open;
  if (closed_) {
    decode(true);
    return ready_.empty() ? InputState::Closed : InputState::Open;
  }
  int timeoutMilliseconds = -1;
  if (timeoutSeconds >= 0) {
    timeoutMilliseconds = static_cast<int>(
        std::min(std::ceil(timeoutSeconds * 1000.0), static_cast<double>(INT_MAX)));
  }
  if (decoder_.hasPartial()) {
    // Wake when a lone ESC has waited long enough to count as the Escape key.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(kEscapeWait - (now_() - lastByteAt_));
    const int leftMilliseconds = static_cast<int>(std::max<long long>(0, left.count()));
    if (timeoutMilliseconds < 0 || leftMilliseconds < timeoutMilliseconds) {
      timeoutMilliseconds = leftMilliseconds;
    }
  }
  if (alsoFd_ < 0) {
    readable(fd_, timeoutMilliseconds);
    return InputState::Open;
  }
  std::array<pollfd, 2> ready{{{fd_, POLLIN, 0}, {alsoFd_, POLLIN, 0}}};
  ::poll(ready.data(), ready.size(), timeoutMilliseconds);  // a signal wakes it too
  return InputState::Open;
}

}  // namespace keldoran
