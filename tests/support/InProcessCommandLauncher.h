#pragma once

#include <string>
#include <vector>

#include "host/CommandLauncher.h"

namespace keldoran::test {

// Runs the real command interpreter inside the test's process, and remembers every call.
class InProcessCommandLauncher : public CommandLauncher {
 public:
  struct Call {
    std::string before;
    std::string line;
    std::string after;
  };

  CommandOutcome run(const std::filesystem::path& driveRoot, const std::string& currentDirectory,
                     std::string_view commandLine) override;

  std::vector<Call> calls;
};

}  // namespace keldoran::test
