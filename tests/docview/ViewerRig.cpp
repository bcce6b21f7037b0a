#include "ViewerRig.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace keldoran::testing {

TemporaryDirectory::TemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "docview-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TranscriptDisplay::present(const Screen& screen, const ScreenDamage&, TextPosition) {
  for (int row = 1; row <= screen.rows(); ++row) {
    firstShown.try_emplace(trimmed(screen.rowText(row)), clock_.seconds);
  }
}

void TranscriptDisplay::finish(const Screen& finalScreen, const Screen&, TextPosition cursor) {
  finished = true;
  lastScreen = finalScreen;
  finalCursor = cursor;
}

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
    : console(Host{display, keys, clock, commands}, settingsFor(root.path(), startSubdirectory)) {
  armRecordingTrap(console, failures);
}

void ViewerRig::writeDocument(std::string_view bytes, std::string_view directory) const {
  const std::filesystem::path folder = root.path() / directory;
  std::filesystem::create_directories(folder);
  std::ofstream file(folder / "README.DOC", std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("could not write README.DOC");
}

bool ViewerRig::run() {
  try {
    ReadmeViewer(console);
  } catch (const ProgramEnd&) {
    return true;
  }
  return false;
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

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace keldoran::testing
