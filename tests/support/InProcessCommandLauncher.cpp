/*
 * Runs a command line on a Drive rooted at the given folder in this process. It records each run
 * that started as its directory before, the line, and its directory after.
 */
#include "InProcessCommandLauncher.h"

#include "command/CommandInterpreter.h"
#include "console/drive/Drive.h"

namespace keldoran::test {

CommandOutcome InProcessCommandLauncher::run(const std::filesystem::path& driveRoot,
                                             const std::string& currentDirectory,
                                             std::string_view commandLine) {
  Drive drive(driveRoot, driveRoot);
  // A truthy result from setCurrentDirectory means failure; the launch is refused with empty
  // output and directory, and is not recorded in `calls`.
  if (drive.setCurrentDirectory(currentDirectory)) return {LaunchStatus::CannotStart, "", ""};
  CommandOutcome outcome{LaunchStatus::Ran, CommandInterpreter(drive).run(commandLine),
                         drive.currentDirectory()};
  calls.push_back({currentDirectory, std::string(commandLine), outcome.finalDirectory});
  return outcome;
}

}  // namespace keldoran::test
