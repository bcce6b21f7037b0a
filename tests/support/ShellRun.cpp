/*
 * Runs a command line through the shell in a given directory. Standard input comes from a file
 * named "input", standard output comes through the pipe, and standard error is read back from a
 * file named "errors" once the command ends. Each call overwrites both files.
 */
#include "ShellRun.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "ScratchDirectory.h"

namespace keldoran::test {

ShellOutcome runShell(const std::filesystem::path& directory, const std::string& commandLine,
                      std::string_view input) {
  // The temporary stream closes at the end of the statement, so the input file is complete before
  // the shell reads it.
  std::ofstream(directory / "input", std::ios::binary)
      .write(input.data(), static_cast<std::streamsize>(input.size()));
  const std::string command =
      "cd '" + directory.string() + "' && (" + commandLine + ") <input 2>errors";
  ShellOutcome outcome;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[4096];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    outcome.output.append(buffer, count);
  }
  const int status = ::pclose(pipe);
  outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read after pclose, when the shell has finished writing it.
  outcome.errors = ScratchDirectory::contentOf(directory / "errors");
  return outcome;
}

}  // namespace keldoran::test
