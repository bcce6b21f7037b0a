#include "MemoryHost.h"

namespace keldoran::testing {

ConsoleSettings MemoryHost::withTemporaryDrive(ConsoleSettings settings) {
  if (settings.driveRoot.empty()) settings.driveRoot = std::filesystem::temp_directory_path();
  if (settings.startDirectory.empty()) settings.startDirectory = settings.driveRoot;
  return settings;
}

MemoryHost::MemoryHost(ConsoleSettings settings)
    : console_(Host{display, keys, clock, commands}, withTemporaryDrive(std::move(settings))) {}

bool MemoryHost::runProgram(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramEnd& end) {
    lastEnd = end;
    return true;
  }
  return false;
}

void armRecordingTrap(Console& console, std::vector<ErrorCode>& failures) {
  console.armTrap([&console, &failures](ErrorCode code) {
    failures.push_back(code);
    console.endProgram();
  });
}

}  // namespace keldoran::testing
