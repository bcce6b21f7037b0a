#include "base/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "base/StopSignal.h"

namespace keldoran {
namespace {

ChildEnd endOf(int status) {
  if (WIFSIGNALED(status)) return ChildEnd{true, WTERMSIG(status)};
  return ChildEnd{false, WEXITSTATUS(status)};
}

void addStream(posix_spawn_file_actions_t& actions, const ChildStream& stream, int target,
               int flags) {
  switch (stream.kind) {
    case ChildStream::Kind::Null:
      posix_spawn_file_actions_addopen(&actions, target, "/dev/null", flags, 0);
      break;
    case ChildStream::Kind::NewFile:
      posix_spawn_file_actions_addopen(&actions, target, stream.file.c_str(),
                                       flags | O_CREAT | O_TRUNC, 0644);
      break;
    case ChildStream::Kind::Descriptor:
      posix_spawn_file_actions_adddup2(&actions, stream.descriptor, target);
      break;
  }
}

std::vector<char*> pointersOf(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildStart startChild(const ChildPlan& plan) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  addStream(actions, plan.input, STDIN_FILENO, O_RDONLY);
  addStream(actions, plan.output, STDOUT_FILENO, O_WRONLY);
  addStream(actions, plan.errors, STDERR_FILENO, O_WRONLY);
  // What this program holds or ignores is its own: the child gets every default back.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signalNumber = 1; signalNumber <= SIGRTMAX; ++signalNumber)
    if (isStopSignal(signalNumber)) sigaddset(&defaults, signalNumber);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::vector<std::string> arguments{plan.program};
  arguments.insert(arguments.end(), plan.arguments.begin(), plan.arguments.end());
  std::vector<std::string> environment = plan.environment;
  const std::vector<char*> argumentPointers = pointersOf(arguments);
  const std::vector<char*> environmentPointers = pointersOf(environment);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, plan.program.c_str(), &actions, &attributes,
                                  argumentPointers.data(), environmentPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return {-1, spawned};
  return {child, 0};
}

std::variant<ChildEnd, int> waitForChild(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  return endOf(status);
}

std::variant<ChildEnd, int> waitForChildPassingStops(pid_t child) {
  const int handle = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  if (handle < 0) return errno;
  sigset_t stops;
  sigemptyset(&stops);
  for (int signalNumber = 1; signalNumber <= SIGRTMAX; ++signalNumber)
    if (isStopSignal(signalNumber)) sigaddset(&stops, signalNumber);
  sigset_t before;
  // Let through only inside ppoll, so that no signal comes between a look and the wait.
  ::sigprocmask(SIG_BLOCK, &stops, &before);
  int passedOn = 0;
  int status = 0;
  pid_t ended = 0;
  while ((ended = ::waitpid(child, &status, WNOHANG)) == 0) {
    if (const int stop = takeStopSignal()) {
      ::kill(child, stop);
      if (passedOn == 0) passedOn = stop;
    }
    pollfd ending{handle, POLLIN, 0};
    ::ppoll(&ending, 1, nullptr, &before);
  }
  const int waitError = errno;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  ::close(handle);
  if (passedOn != 0) recordStopSignal(passedOn);
  if (ended < 0) return waitError;
  return endOf(status);
}

}  // namespace keldoran
