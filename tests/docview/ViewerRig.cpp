/*
 * Builds a test rig for the README viewer: a scratch drive with its start directory created, an
 * in-memory host over it, and a display hook. The hook records the clock time at which each
 * trimmed row text first appears. run hands the viewer to the host.
 */
#include "ViewerRig.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace keldoran::test {

namespace {

ConsoleSettings settingsFor(const std::filesystem::path& root, std::string_view subdirectory) {
  ConsoleSettings settings;
  settings.driveRoot = root;
  settings.startDirectory = root / subdirectory;
  std::filesystem::create_directories(settings.startDirectory);
  return settings;
}

}  // namespace

ViewerRig::ViewerRig(std::string_view startSubdirectory)
    : host(settingsFor(root.path(), startSubdirectory)) {
  armRecordingTrap(console, failures);
  display.onPresent = [this](const Screen& screen, const ScreenDamage&) {
    for (int row = 1; row <= screen.rows(); ++row) {
      // try_emplace keeps only the first time, so a row shown again later keeps its earlier
      // seconds.
      firstShown.try_emplace(trimmed(screen.rowText(row)), clock.seconds);
    }
  };
}

void ViewerRig::writeDocument(std::string_view bytes, std::string_view directory) const {
  root.writeFile(std::filesystem::path(directory) / "README.DOC", bytes);
}

bool ViewerRig::run() {
  return host.runProgram([this] { runReadmeViewer(console); });
}

std::string ViewerRig::row(int row) const {
  return trimmed(display.lastScreen.rowText(row));
}

std::string lineName(int number) {
  char name[16];
  std::snprintf(name, sizeof name, "LINE %02d", number);
  return name;
}

std::string numberedLines(int count) {
  std::string text;
  for (int number = 1; number <= count; ++number) text += lineName(number) + "\r\n";
  return text;
}

}  // namespace keldoran::test
