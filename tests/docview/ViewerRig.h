#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "MemoryHost.h"
#include "console/Console.h"
#include "docview/ReadmeViewer.h"

namespace keldoran::testing {

// A real directory that is gone again when the test ends.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Remembers when each row text was first on the screen, and the screen the program ended on.
class TranscriptDisplay : public Display {
 public:
  explicit TranscriptDisplay(const FakeClock& clock) : clock_(clock) {}

  void present(const Screen& screen, const ScreenDamage&, TextPosition) override;
  void finish(const Screen& finalScreen, const Screen&, TextPosition cursor) override;

  bool wasShown(const std::string& rowText) const { return firstShown.contains(rowText); }

  std::map<std::string, double> firstShown;  // row text without trailing blanks -> clock seconds
  bool finished = false;
  Screen lastScreen;
  TextPosition finalCursor;

 private:
  const FakeClock& clock_;
};

// A Console on scripted keys and a moved clock, whose drive is a fresh temporary directory.
struct ViewerRig {
  explicit ViewerRig(std::string_view startSubdirectory = {});

  // Writes README.DOC into `directory` under the drive root (the root itself when empty).
  void writeDocument(std::string_view bytes, std::string_view directory = {}) const;

  // Runs the whole viewer; true when the program ended through endProgram.
  bool run();

  std::string row(int row) const;  // the final screen's row, trailing blanks removed

  TemporaryDirectory root;
  FakeClock clock;
  ScriptedKeys keys{clock};
  TranscriptDisplay display{clock};
  FakeCommandLauncher commands;
  Console console;
  std::vector<ErrorCode> failures;  // what reached the trap armed before the viewer started
};

// "LINE 01" to "LINE nn", each ended by CR LF.
std::string numberedLines(int count);
std::string lineName(int number);

std::string trimmed(std::string text);

}  // namespace keldoran::testing
