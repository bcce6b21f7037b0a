/*
 * Starts child processes from a ChildPlan and waits for them. startChild takes one of two paths:
 * posix_spawn for an ordinary child, or fork and execve for a child that must die with this
 * program, since PR_SET_PDEATHSIG can only be set inside the child. Both paths reset the stop
 * signals and SIGPIPE to their default actions and point the three standard streams where the plan
 * says. waitForChild only reaps; waitForChildPassingStops also forwards stop signals recorded by
 * StopSignal to the running child.
 */
#include "base/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "base/StopSignal.h"

namespace keldoran {
namespace {

// A child killed by SIGKILL reads as {true, 9}; one that called exit(3) reads as {false, 3}.
ChildEnd endOf(int status) {
  if (WIFSIGNALED(status)) return ChildEnd{true, WTERMSIG(status)};
  return ChildEnd{false, WEXITSTATUS(status)};
}

// Only queues the open or dup2; posix_spawn performs them in the child before the exec.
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

// The pointers point into `words`, so `words` must outlive them and must not be resized; the
// trailing nullptr ends the list as execve requires.
std::vector<char*> pointersOf(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The stop signals and SIGPIPE, which the child gets back at their default actions.
sigset_t defaultedSignals() {
  sigset_t defaults;
  sigemptyset(&defaults);
  // Counting up to SIGRTMAX takes in the real-time signals that isStopSignal also counts.
  for (int signalNumber = 1; signalNumber <= SIGRTMAX; ++signalNumber)
    if (isStopSignal(signalNumber)) sigaddset(&defaults, signalNumber);
  sigaddset(&defaults, SIGPIPE);
  return defaults;
}

// Between fork and exec only async-signal-safe calls: a stream the child cannot have ends it.
void directStream(const ChildStream& stream, int target, int flags) {
  int opened = -1;
  switch (stream.kind) {
    case ChildStream::Kind::Null: opened = ::open("/dev/null", flags); break;
    case ChildStream::Kind::NewFile:
      opened = ::open(stream.file.c_str(), flags | O_CREAT | O_TRUNC, 0644);
      break;
    case ChildStream::Kind::Descriptor:
      if (::dup2(stream.descriptor, target) < 0) ::_exit(127);
      return;
  }
  // A failure ends the child with 127, the same status as a failed exec.
  if (opened < 0 || ::dup2(opened, target) < 0) ::_exit(127);
  // When open returned target itself because that descriptor was free, closing it would undo the
  // redirection.
  if (opened != target) ::close(opened);
}

// A child that is ended by the kernel when this program ends, however it ends (posix_spawn cannot
// ask for that, so this one child is forked): its exec failure comes back through a pipe.
ChildStart startLeashedChild(const ChildPlan& plan, char* const* arguments,
                             char* const* environment) {
  const sigset_t defaults = defaultedSignals();
  int failure[2];
  // O_CLOEXEC makes a successful execve close the write end, so the parent's read gets end of file
  // on success and an errno's bytes on failure.
  if (::pipe2(failure, O_CLOEXEC) != 0) return {-1, errno};
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(failure[0]);
    ::close(failure[1]);
    return {-1, error};
  }
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended between fork and prctl; if the parent has changed, the leash never
    // took hold, so the child gives up.
    if (::getppid() != parent) ::_exit(127);  // the parent ended before the leash was on
    // fork keeps this program's handlers, unlike posix_spawn with SETSIGDEF, so the defaulted set
    // is reset here by hand.
    for (int signalNumber = 1; signalNumber <= SIGRTMAX; ++signalNumber)
      if (sigismember(&defaults, signalNumber) == 1) ::signal(signalNumber, SIG_DFL);
    directStream(plan.input, STDIN_FILENO, O_RDONLY);
    directStream(plan.output, STDOUT_FILENO, O_WRONLY);
    directStream(plan.errors, STDERR_FILENO, O_WRONLY);
    ::execve(plan.program.c_str(), arguments, environment);
    const int error = errno;
    // The errno travels to the parent through the pipe; the parent then reaps this child.
    [[maybe_unused]] const ssize_t written = ::write(failure[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(failure[1]);
  int error = 0;
  ssize_t got = 0;
  // Blocks until the child either execs (read returns 0) or reports its errno; EINTR retries the
  // read.
  while ((got = ::read(failure[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(failure[0]);
  // A whole errno means exec failed: the child is reaped here so it leaves no zombie, and the
  // caller only gets the error.
  if (got == static_cast<ssize_t>(sizeof error)) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return {-1, error};
  }
  return {child, 0};
}

}  // namespace

ChildStart startChild(const ChildPlan& plan) {
  // The strings live in this scope, so the pointer vectors stay valid through the whole start.
  if (plan.parentDeath == ChildPlan::ParentDeath::ChildEnds) {
    std::vector<std::string> arguments{plan.program};
    arguments.insert(arguments.end(), plan.arguments.begin(), plan.arguments.end());
    std::vector<std::string> environment = plan.environment;
    const std::vector<char*> argumentPointers = pointersOf(arguments);
    const std::vector<char*> environmentPointers = pointersOf(environment);
    return startLeashedChild(plan, argumentPointers.data(), environmentPointers.data());
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  addStream(actions, plan.input, STDIN_FILENO, O_RDONLY);
  addStream(actions, plan.output, STDOUT_FILENO, O_WRONLY);
  addStream(actions, plan.errors, STDERR_FILENO, O_WRONLY);
  // What this program holds or ignores is its own: the child gets every default back.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  const sigset_t defaults = defaultedSignals();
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
  // posix_spawn returns its error number instead of setting errno, so the number is passed on as
  // it is.
  if (spawned != 0) return {-1, spawned};
  return {child, 0};
}

std::variant<ChildEnd, int> waitForChild(pid_t child) {
  int status = 0;
  // EINTR retries; any other errno, such as ECHILD for a child already reaped, is returned in
  // place of an end.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  return endOf(status);
}

std::variant<ChildEnd, int> waitForChildPassingStops(pid_t child) {
  // A pidfd turns readable when the child ends, which lets ppoll wait for that end and for signals
  // at the same time.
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
  // WNOHANG looks for an end first; 0 means the child still runs.
  while ((ended = ::waitpid(child, &status, WNOHANG)) == 0) {
    // Each stop taken is sent to the child, but only the first is kept to record again.
    if (const int stop = takeStopSignal()) {
      ::kill(child, stop);
      if (passedOn == 0) passedOn = stop;
    }
    // ppoll puts back the earlier mask only while it sleeps, so a stop signal arrives there, is
    // recorded by the handler, and ends the ppoll; the loop then passes it on.
    pollfd ending{handle, POLLIN, 0};
    ::ppoll(&ending, 1, nullptr, &before);
  }
  // errno is saved before sigprocmask and close can change it.
  const int waitError = errno;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  ::close(handle);
  // Recorded again only after the child has ended, so the caller can stop by it.
  if (passedOn != 0) recordStopSignal(passedOn);
  if (ended < 0) return waitError;
  return endOf(status);
}

}  // namespace keldoran
