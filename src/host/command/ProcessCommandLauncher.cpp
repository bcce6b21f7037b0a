/*
 * Runs the command interpreter as a child process for one command line and turns what it prints
 * into a CommandOutcome. The child's standard output goes to a pipe, which the parent drains to
 * its end before waiting for the child. The bytes must be the final directory, a NUL, then the
 * output; anything else, a failed read or an unclean exit gives CannotStart.
 */
#include "host/command/ProcessCommandLauncher.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/ChildProcess.h"

namespace keldoran {

namespace {

// Only ENOMEM and EAGAIN count as running out of memory; every other error is CannotStart.
LaunchStatus statusOfStartFailure(int error) {
  return error == ENOMEM || error == EAGAIN ? LaunchStatus::OutOfMemory : LaunchStatus::CannotStart;
}

// Reads until the writer has closed its end.
bool readAll(int fd, std::string& bytes) {
  char chunk[4096];
  for (;;) {
    ssize_t count = ::read(fd, chunk, sizeof chunk);
    // An interrupted read is retried, any other error gives false, and a read of 0 bytes marks the
    // end.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) return true;
    bytes.append(chunk, static_cast<std::size_t>(count));
  }
}

}  // namespace

CommandOutcome ProcessCommandLauncher::run(const std::filesystem::path& driveRoot,
                                           const std::string& currentDirectory,
                                           std::string_view commandLine) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {statusOfStartFailure(errno), {}, {}};

  // The child's output goes into the pipe; it reads no keys and writes nothing on the screen.
  ChildPlan child;
  child.program = program_.string();
  child.arguments = {driveRoot.string(), currentDirectory, std::string(commandLine)};
  child.output = {ChildStream::Kind::Descriptor, {}, pipeFds[1]};
  const ChildStart started = startChild(child);
  ::close(pipeFds[1]);
  if (started.error != 0) {
    ::close(pipeFds[0]);
    return {statusOfStartFailure(started.error), {}, {}};
  }

  std::string report;
  // Reading everything before waiting keeps a child that prints more than the pipe holds from
  // blocking forever.
  bool readOk = readAll(pipeFds[0], report);
  ::close(pipeFds[0]);
  const auto waited = waitForChild(started.child);
  const auto* end = std::get_if<ChildEnd>(&waited);
  const bool exitOk = end != nullptr && !end->signalled && end->code == 0;

  std::size_t separator = report.find('\0');
  // report.front() is reached only after a NUL was found, so report is not empty. The directory
  // part must begin with a backslash.
  if (!readOk || !exitOk || separator == std::string::npos || report.front() != '\\') {
    return {LaunchStatus::CannotStart, {}, {}};
  }
  return {LaunchStatus::Ran, report.substr(separator + 1), report.substr(0, separator)};
}

std::filesystem::path interpreterBesideProgram() {
  std::error_code error;
  // On failure self is empty, and the result is the bare relative name.
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return self.parent_path() / "keldoran-command";
}

}  // namespace keldoran
