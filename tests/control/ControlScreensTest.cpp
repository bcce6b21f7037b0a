/*
 * Checks how the command line picks what the program does, and the two screens that can end a run:
 * help and the fatal error. optionWordOf and actionFor turn the console's command tail into a run
 * mode or side command. actionOfCommandLine does the same from the raw line, and
 * showsGraphicsScreen says which actions use graphics. The screen tests run on the in-memory host
 * and read back exact rows, colours and the cursor handed over at the end.
 */
#include <gtest/gtest.h>

#include "MemoryHost.h"
#include "base/LineNumber.h"
#include "base/Version.h"
#include "control/FatalErrorScreen.h"
#include "control/HelpScreen.h"
#include "control/OptionWord.h"

namespace keldoran {
namespace {

using test::MemoryHost;

TEST(OptionWord, DropsTheFirstCharacterAndMatchesWholeWordsOnly) {
  // The spellings accepted differ by word: --HELP and -H give help, while --CPU and -HE are
  // unknown.
  const std::pair<std::string, ProgramAction> cases[] = {
      {"-CPU", RunMode::CpuOnly},      {"/CPU", RunMode::CpuOnly},
      {"xCPU", RunMode::CpuOnly},      {"-CPU ", SideCommand::Unknown},
      {"CPU", SideCommand::Unknown},   {"--CPU", SideCommand::Unknown},
      {"-CPUU", SideCommand::Unknown}, {"-CPU -VIDEO", SideCommand::Unknown},
      {"-VIDEO", RunMode::VideoOnly},  {"-HDISK", RunMode::DiskOnly},
      {"-HELP", SideCommand::Help},    {"/?", SideCommand::Help},
      {"-?", SideCommand::Help},       {"-DOC", SideCommand::Doc},
      {"", RunMode::Full},             {"-", RunMode::Full},
      {"x", RunMode::Full},            {"-XYZ", SideCommand::Unknown},
      {"--HELP", SideCommand::Help},   {"-H", SideCommand::Help},
      {"-HE", SideCommand::Unknown},   {"---HELP", SideCommand::Unknown},
  };

  for (const auto& [tail, action] : cases) {
    // The first character is dropped whatever it is, and the rest must match a word exactly. A
    // trailing blank, an extra letter or a second word fails, while an empty or one-character tail
    // means a full run.
    EXPECT_EQ(actionFor(optionWordOf(tail)), action) << '"' << tail << '"';
  }
}

TEST(OptionWord, CommandLineInEitherCaseSelectsTheSameTest) {
  for (const char* line : {"-cpu", "-Cpu", "/CPU", "  -cpu"}) {
    ConsoleSettings settings;
    settings.commandLine = line;
    MemoryHost host(settings);
    const ProgramAction cpuAlone = RunMode::CpuOnly;
    // commandTail drops leading blanks and upper-cases, so every spelling here reaches CpuOnly.
    EXPECT_EQ(actionFor(optionWordOf(host.console().commandTail())), cpuAlone) << line;
    // The host reads it before the console exists, the same way.
    EXPECT_EQ(actionOfCommandLine(line), cpuAlone) << line;
  }
}

// Only what shows the graphics screen may ask the terminal about pixels.
TEST(OptionWord, OnlyAFullRunAndTheVideoTestShowTheGraphicsScreen) {
  const std::pair<const char*, bool> cases[] = {
      {"", true},        {"-video", true}, {" -VIDEO", true}, {"-cpu", false},
      {"-hdisk", false}, {"-help", false}, {"-doc", false},   {"-xyz", false},
  };
  for (const auto& [line, shows] : cases) {
    // Only an empty line and -VIDEO show graphics; the help, doc, unknown words and the other
    // tests do not.
    EXPECT_EQ(showsGraphicsScreen(actionOfCommandLine(line)), shows) << '"' << line << '"';
  }
}

// The thirteen rows of old, then the other ways to ask, the settings, keldoran-compare and where
// every setting is described, in the same columns.
TEST(HelpScreen, PrintsItsRowsBelowTheCommandLeavingWhatStoodAbove) {
  ConsoleSettings settings;
  // The title is expected on row 4, the row after this start row.
  settings.startCursor = {3, 1};
  MemoryHost host(settings);
  host.console().moveCursor(2, 1);
  host.console().printText("$ keldoran -help");
  host.console().moveCursor(3, 1);
  EXPECT_TRUE(host.runProgram([&] { showHelpScreen(host.console()); }));
  EXPECT_EQ(host.row(2).substr(0, 16), "$ keldoran -help");
  const std::pair<int, std::string> rows[] = {
      {4, std::string(20, ' ') + "KELDORAN v" + kProgramVersion + "  Command Line Help"},
      {5, std::string(20, ' ') + std::string(33, '-')},
      {8, std::string(9, ' ') + "Syntax: KELDORAN -Command"},
      {10, std::string(9, ' ') + "Commands: -HELP      Displays Command Line Help"},
      {11, std::string(19, ' ') + "-CPU       Only tests the CPU Speed."},
      {12, std::string(19, ' ') + "-VIDEO     Only tests the Video Speed."},
      {13, std::string(19, ' ') + "-HDISK     Only tests the Hard Disk Speed."},
      {14, std::string(19, ' ') + "-DOC       Displays Full Color Docs."},
      {15, ""},
      {16,
       std::string(9, ' ') + "Also:     -?         Displays Command Line Help (so do --help, -h)"},
      {17, std::string(19, ' ') + "--version  Shows the program's version."},
      {18, std::string(9, ' ') + "Settings: KELDORAN_DISPLAY, KELDORAN_CLOCK, KELDORAN_DRIVE,"},
      {19, std::string(19, ' ') + "KELDORAN_SCREENSHOT, KELDORAN_REPORT, KELDORAN_RUNS,"},
      {20, std::string(19, ' ') + "KELDORAN_MAX_SECONDS, KELDORAN_MIN_SECONDS,"},
      {21, std::string(19, ' ') + "KELDORAN_HISTORY, KELDORAN_PIXELS"},
      {22, std::string(9, ' ') +
               "Reports:  KELDORAN_REPORT=a.json, then keldoran-compare a.json b.json"},
      {23, std::string(9, ' ') + "Every setting: README.md's settings table, or man keldoran."},
  };
  for (const auto& [row, text] : rows) {
    EXPECT_EQ(host.row(row).substr(0, text.size()), text) << "row " << row;
    // Each row must end exactly where its expected text ends, so row 15 must be wholly blank.
    EXPECT_EQ(host.row(row).find_last_not_of(' ') + 1, text.size()) << "row " << row;
  }
  // The cursor handed over is the row after the last help row.
  EXPECT_EQ(host.display.finalCursor, (TextPosition{24, 1}));
  EXPECT_EQ(lineNumber(), 999);
}

TEST(HelpScreen, ScrollsTheScreenWhenStartedOnTheBottomRow) {
  ConsoleSettings settings;
  settings.startCursor = {25, 1};
  MemoryHost host(settings);
  host.console().moveCursor(24, 1);
  host.console().printText("$ keldoran /?");
  host.console().moveCursor(25, 1);
  EXPECT_TRUE(host.runProgram([&] { showHelpScreen(host.console()); }));
  // Starting on row 25 scrolls everything up by 21 rows: the command from 24 to 3, the title from
  // 26 to 5 and the last row from 45 to 24.
  EXPECT_EQ(host.row(3).substr(0, 13), "$ keldoran /?");
  EXPECT_EQ(host.row(5).substr(20, 8), "KELDORAN");
  EXPECT_EQ(host.row(24).substr(9, 14), "Every setting:");
}

TEST(FatalErrorScreen, ShowsCodeAndLineNumberInTheirColoursOnATextScreen) {
  MemoryHost host;
  Console& console = host.console();
  // The trap draws the fatal screen; starting in graphics shows that the screen switches to text
  // mode.
  console.armTrap([&console](ErrorCode code) { showFatalErrorScreen(console, code); });
  console.selectMode(DisplayMode::GraphicsMode);
  setLineNumber(74);
  // The run ends Failed, and the sentence carries the error's number and the line set just before.
  EXPECT_TRUE(host.runProgram([&] { console.raiseError(ErrorCode::PathFileAccessError); }));
  EXPECT_EQ(host.lastEnd.status, ExitStatus::Failed);
  const Screen& screen = host.display.lastScreen;
  EXPECT_EQ(screen.mode(), DisplayMode::TextMode);
  EXPECT_EQ(screen.rowText(1).substr(0, 15), "CRITICAL ERROR!");
  const std::string sentence = "Run-Time error # 75 at line # 74 has occured.";
  EXPECT_EQ(screen.rowText(2).substr(0, sentence.size()), sentence);
  EXPECT_EQ(screen.rowText(3).substr(0, 49), "Halting the program. Please report to the author!");
  EXPECT_EQ(screen.cell(1, 1).foreground, 14);
  EXPECT_EQ(screen.cell(2, 1).foreground, 4);
  // The code at column 18 and the line number at column 31 take their own colour, different from
  // the words around them.
  EXPECT_EQ(screen.cell(2, 18).foreground, 12);  // the code
  EXPECT_EQ(screen.cell(2, 21).foreground, 4);   // "at line #"
  EXPECT_EQ(screen.cell(2, 31).foreground, 12);  // the line number
  EXPECT_EQ(screen.cell(3, 1).foreground, 7);
  EXPECT_EQ(host.display.finalCursor, (TextPosition{5, 1}));
}

}  // namespace
}  // namespace keldoran
