#include "control/HelpScreen.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/LineNumber.h"
#include "base/Version.h"
#include "control/SettingsTable.h"

namespace keldoran {
namespace {

// Column and text of each help row below the heading; a row without text is an empty line.
constexpr std::pair<int, const char*> kHelpRows[] = {
    {21, "---------------------------------"},
    {0, nullptr},
    {0, nullptr},
    {10, "Syntax: KELDORAN -Command"},
    {0, nullptr},
    {10, "Commands: -HELP      Displays Command Line Help"},
    {20, "-CPU       Only tests the CPU Speed."},
    {20, "-VIDEO     Only tests the Video Speed."},
    {20, "-HDISK     Only tests the Hard Disk Speed."},
    {20, "-DOC       Displays Full Color Docs."},
    {0, nullptr},
    // What a newcomer needs besides, in the same columns, short enough for 24 rows.
    {10, "Also:     -?         Displays Command Line Help (so do --help, -h)"},
    {20, "--version  Shows the program's version."},
};

constexpr std::pair<int, const char*> kClosingRows[] = {
    {10, "Reports:  KELDORAN_REPORT=a.json, then keldoran-compare a.json b.json"},
    {10, "Every setting: README.md's settings table, or man keldoran."},
};

// The settings' names, as the settings table reads them, in lines from this column to the 79th;
// the first follows its label.
constexpr int kSettingsColumn = 20;
constexpr std::size_t kLastColumn = 79;
constexpr int kSettingsLabelColumn = 10;
constexpr const char* kSettingsLabel = "Settings: ";

std::vector<std::string> settingNameLines() {
  std::vector<std::string> lines{""};
  const std::size_t width = kLastColumn - kSettingsColumn + 1;
  const std::span<const SettingRow> rows = settingRows();
  for (std::size_t index = 0; index < rows.size(); ++index) {
    const std::string name = std::string(rows[index].name) + (index + 1 < rows.size() ? "," : "");
    if (!lines.back().empty() && lines.back().size() + 1 + name.size() > width)
      lines.emplace_back();
    lines.back() += (lines.back().empty() ? "" : " ") + name;
  }
  return lines;
}

void printRow(Console& console, int column, const char* text) {
  if (text != nullptr) console.moveCursor(std::nullopt, column);
  console.printText(text != nullptr ? text : "", LineEnd::End);
}

}  // namespace

void showHelpScreen(Console& console, ExitStatus status) {
  setLineNumber(999);
  console.setColors(Colour::LightGrey, Colour::Black);
  console.printText("", LineEnd::End);
  console.moveCursor(std::nullopt, 21);
  console.printText(std::string("KELDORAN v") + kProgramVersion + "  Command Line Help",
                    LineEnd::End);
  for (const auto& [column, text] : kHelpRows) printRow(console, column, text);
  // The settings' label stands in the labels' column, as "Commands:" does.
  const std::vector<std::string> names = settingNameLines();
  for (std::size_t index = 0; index < names.size(); ++index) {
    const std::string line = (index == 0 ? std::string(kSettingsLabel) : "") + names[index];
    printRow(console, index == 0 ? kSettingsLabelColumn : kSettingsColumn, line.c_str());
  }
  for (const auto& [column, text] : kClosingRows) printRow(console, column, text);
  console.endProgram(status);
}

}  // namespace keldoran
