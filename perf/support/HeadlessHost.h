#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "MemoryHost.h"
#include "console/Console.h"

namespace keldoran::perf {

// A Console whose drive is `root`, the directory the program starts in.
inline ConsoleSettings settingsFor(const std::filesystem::path& root) {
  ConsoleSettings settings;
  settings.driveRoot = root;
  settings.startDirectory = root;
  return settings;
}

// A Console on a host that shows nothing, never blocks, and changes directories without a process.
struct HeadlessHost {
  explicit HeadlessHost(const std::filesystem::path& root) : HeadlessHost(root, nothingShown) {}
  // The same host presenting on `shownOn` (a terminal, a counting display).
  HeadlessHost(const std::filesystem::path& root, Display& shownOn)
      : console(Host{shownOn, keys, clock, commands, processors}, settingsFor(root)) {
    clock.stepPerReading = 1e-4;
    keys.closedWhenEmpty = false;
    commands.answer = [](const std::string& current, std::string_view line) {
      CommandOutcome outcome{LaunchStatus::Ran, "", current};
      if (line == "CD..") {
        const std::size_t cut = current.rfind('\\');
        outcome.finalDirectory = cut == 0 ? "\\" : current.substr(0, cut);
      } else {
        outcome.finalDirectory = std::string(line.substr(2));
      }
      return outcome;
    };
  }

  test::NullDisplay nothingShown;
  test::FakeClock clock;
  test::ScriptedKeys keys{clock};
  test::FakeCommandLauncher commands;
  test::FakeProcessorMeter processors{clock};
  Console console;
};

}  // namespace keldoran::perf
