#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "host/CommandLauncher.h"

namespace keldoran {

// Starts the interpreter program as a new process for each command line, without a shell: the
// drive root, the current directory and the line travel as separate arguments, and the program
// reports its final directory and its output over a pipe.
class ProcessCommandLauncher : public CommandLauncher {
 public:
  explicit ProcessCommandLauncher(std::filesystem::path program) : program_(std::move(program)) {}

  CommandOutcome run(const std::filesystem::path& driveRoot, const std::string& currentDirectory,
                     std::string_view commandLine) override;

 private:
  std::filesystem::path program_;
};

// The interpreter installed beside the running program.
std::filesystem::path interpreterBesideProgram();

}  // namespace keldoran
