#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace keldoran {

enum class LaunchStatus { Ran, OutOfMemory, CannotStart };

struct CommandOutcome {
  LaunchStatus status = LaunchStatus::CannotStart;
  std::string output;          // what the interpreter printed, lines separated by '\n'
  std::string finalDirectory;  // where it ended, in the drive's own form ("\" or "\A\B")
};

// Starts the command interpreter as a new process for one command line.
class CommandLauncher {
 public:
  virtual ~CommandLauncher() = default;
  virtual CommandOutcome run(const std::filesystem::path& driveRoot,
                             const std::string& currentDirectory, std::string_view commandLine) = 0;
};

}  // namespace keldoran
