#include "control/HelpScreen.h"

#include <string>
#include <utility>

#include "base/LineNumber.h"
#include "base/Version.h"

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
    {10, "Settings: KELDORAN_* variables, such as KELDORAN_RUNS=5 keldoran -cpu"},
    {10, "Reports:  KELDORAN_REPORT=a.json, then keldoran-compare a.json b.json"},
    {10, "Every setting: README.md's settings table, or man keldoran."},
};

}  // namespace

void showHelpScreen(Console& console, ExitStatus status) {
  setLineNumber(999);
  console.setColors(Colour::LightGrey, Colour::Black);
  console.printText("", LineEnd::End);
  console.moveCursor(std::nullopt, 21);
  console.printText(std::string("KELDORAN v") + kProgramVersion + "  Command Line Help",
                    LineEnd::End);
  for (const auto& [column, text] : kHelpRows) {
    if (text != nullptr) console.moveCursor(std::nullopt, column);
    console.printText(text != nullptr ? text : "", LineEnd::End);
  }
  console.endProgram(status);
}

}  // namespace keldoran
