#include "host/command/ProcessCommandLauncher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace keldoran {

namespace {

LaunchStatus statusOfStartFailure(int error) {
  return error == ENOMEM || error == EAGAIN ? LaunchStatus::OutOfMemory : LaunchStatus::CannotStart;
}

// Reads until the writer has closed its end.
bool readAll(int fd, std::string& bytes) {
  char chunk[4096];
  for (;;) {
    ssize_t count = ::read(fd, chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) return true;
    bytes.append(chunk, static_cast<std::size_t>(count));
  }
}

bool exitedCleanly(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

CommandOutcome ProcessCommandLauncher::run(const std::filesystem::path& driveRoot,
                                           const std::string& currentDirectory,
                                           std::string_view commandLine) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {statusOfStartFailure(errno), {}, {}};

  // The child's output goes into the pipe; it reads no keys and writes nothing on the screen.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  std::string programText = program_.string();
  std::string rootText = driveRoot.string();
  std::string directoryText = currentDirectory;
  std::string lineText(commandLine);
  char* arguments[] = {programText.data(), rootText.data(), directoryText.data(), lineText.data(),
                       nullptr};
  char* environment[] = {nullptr};

  pid_t pid = 0;
  int spawnError =
      ::posix_spawn(&pid, programText.c_str(), &actions, nullptr, arguments, environment);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawnError != 0) {
    ::close(pipeFds[0]);
    return {statusOfStartFailure(spawnError), {}, {}};
  }

  std::string report;
  bool readOk = readAll(pipeFds[0], report);
  ::close(pipeFds[0]);
  bool exitOk = exitedCleanly(pid);

  std::size_t separator = report.find('\0');
  if (!readOk || !exitOk || separator == std::string::npos || report.front() != '\\') {
    return {LaunchStatus::CannotStart, {}, {}};
  }
  return {LaunchStatus::Ran, report.substr(separator + 1), report.substr(0, separator)};
}

std::filesystem::path interpreterBesideProgram() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return self.parent_path() / "keldoran-command";
}

}  // namespace keldoran
