#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "MemoryHost.h"
#include "ScratchDirectory.h"
#include "ScreenText.h"
#include "console/Console.h"
#include "docview/ReadmeViewer.h"

namespace keldoran::test {

// The in-memory host on a fresh scratch drive, remembering when each row text was first shown.
struct ViewerRig {
  explicit ViewerRig(std::string_view startSubdirectory = {});

  // Writes README.DOC into `directory` under the drive root (the root itself when empty).
  void writeDocument(std::string_view bytes, std::string_view directory = {}) const;

  // Runs the whole viewer; true when the program ended through endProgram, as host.lastEnd says.
  bool run();

  std::string row(int row) const;  // the final screen's row, trailing blanks removed
  bool wasShown(const std::string& rowText) const { return firstShown.contains(rowText); }

  ScratchDirectory root;
  MemoryHost host;
  FakeClock& clock = host.clock;
  ScriptedKeys& keys = host.keys;
  RecordingDisplay& display = host.display;
  Console& console = host.console();
  std::map<std::string, double> firstShown;  // row text without trailing blanks -> clock seconds
  std::vector<ErrorCode> failures;  // what reached the trap armed before the viewer started
};

// "LINE 01" to "LINE nn", each ended by CR LF.
std::string numberedLines(int count);
std::string lineName(int number);

}  // namespace keldoran::test
