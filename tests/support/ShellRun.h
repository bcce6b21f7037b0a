#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace keldoran::test {

// What a command line run by the shell gave back.
struct ShellOutcome {
  int exitStatus = -1;  // -1: ended by a signal
  std::string output;
  std::string errors;
};

// Runs `commandLine` through the shell in `directory`, with `input` as its standard input; its
// standard error is kept apart from its output (the files "input" and "errors" hold them there).
ShellOutcome runShell(const std::filesystem::path& directory, const std::string& commandLine,
                      std::string_view input = {});

}  // namespace keldoran::test
