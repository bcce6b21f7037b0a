/*
 * Runs the README viewer in a ViewerRig, which supplies a console, a keyboard with typed-ahead and
 * timed keys, a clock and a temporary document tree. readReadmePace takes the pace from the keys.
 * Paging then shows 23 lines at once, and after that each line follows a key press or a timed
 * pause of 0.6, 0.3 or 0.1 s. When input runs out at a wait, the run ends, and the tests read the
 * last screen, the final cursor, the notices and when each line first appeared. Further groups
 * cover line colours, missing or unreadable documents, control bytes, huge lines and line endings.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "ViewerRig.h"
#include "base/LineNumber.h"
#include "docview/ReadmeViewer.h"

namespace keldoran::test {
namespace {

constexpr char kEscape[] = "\x1b";
// Extended keys arrive as a NUL byte followed by a scan code.
const std::string kRightArrow{'\0', 'M'};
const std::string kDownArrow{'\0', 'P'};
const std::string kF1{'\0', ';'};

// Keys as a case name: a letter as itself, others by name, a two-character key by its scan code.
std::string keysName(const std::vector<std::string>& keys) {
  // Builds parameter names only from letters, digits and underscores, as gtest requires; the right
  // arrow, for example, becomes Scan77.
  std::string name;
  for (const std::string& key : keys) {
    if (!name.empty()) name += '_';
    if (key == kEscape) {
      name += "Escape";
    } else if (key == " ") {
      name += "Space";
    } else if (key == "\r") {
      name += "Enter";
    } else if (key.size() == 2 && key[0] == '\0') {
      name += "Scan" + std::to_string(static_cast<int>(key[1]));
    } else {
      name += key;
    }
  }
  return name;
}

// The rows a line takes on an 80-column screen: an empty line takes one blank row.
std::vector<std::string> rowsOfLines(const std::vector<std::string>& lines) {
  // Each chunk of up to 80 characters is one row, and rows are padded with blanks for cell-by-cell
  // comparison; a 200-character line takes three rows.
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    if (line.empty()) rows.emplace_back();
    for (std::size_t start = 0; start < line.size(); start += 80)
      rows.push_back(line.substr(start, 80));
  }
  for (std::string& row : rows) row.resize(80, ' ');
  return rows;
}

// After the last line printed, rows 1 to 24 hold the last 24 rows the lines took.
void expectScreenEndsWith(const Screen& screen, const std::vector<std::string>& lines) {
  // At least 24 rows are needed, or the document would not have scrolled and its rows could not
  // end at row 24.
  const std::vector<std::string> rows = rowsOfLines(lines);
  ASSERT_GE(rows.size(), 24u);
  for (int row = 1; row <= 24; ++row) {
    const std::string& expected = rows[rows.size() - 24 + static_cast<std::size_t>(row - 1)];
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(screen.cell(row, column).character,
                static_cast<std::uint8_t>(expected[static_cast<std::size_t>(column - 1)]))
          << "row " << row << ", column " << column;
    }
  }
  // Row 25 holds the cursor after the last line and stays blank.
  EXPECT_EQ(trimmed(screen.rowText(25)), "");
}

std::string joinedWithCrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// --- Option screen and choice of pace ---

struct Placed {
  int row;
  int column;
  std::string text;
  int foreground;
  int background;
};

TEST(ReadmeViewerOptionScreen, PlacesEveryTextInItsColours) {
  ViewerRig rig;
  rig.console.setColors(Colour::LightRed, Colour::Red);
  // Fills the screen in other colours first, so the checks below prove that the options screen
  // clears it and sets every colour itself.
  rig.console.printText(std::string(200, '#'));
  showReadmeOptions(rig.console);

  // The heading is colour 14, the method names 15, the explanations 7, the prompt 2 and its
  // initials 10, all on 0.
  const std::vector<Placed> expected = {
      {3, 28, "-= View Readme File =-", 14, 0},
      {6, 10, "This option enables you to view the README.DOC File.", 7, 0},
      {9, 10, "Press-A-Key method:", 15, 0},
      {9, 29, " Screen scrolls when you press a key.", 7, 0},
      {11, 10, "Slow/Medium/Fast  :", 15, 0},
      {11, 29, " Screen will scroll automatically,", 7, 0},
      {12, 30, "either at Slow, Medium or Fast Speed.", 7, 0},
      {15, 10, "Display to what speed (", 2, 0},
      {15, 33, "P", 10, 0},
      {15, 34, "ress-A-Key/", 2, 0},
      {15, 45, "S", 10, 0},
      {15, 46, "low/", 2, 0},
      {15, 50, "M", 10, 0},
      {15, 51, "edium/", 2, 0},
      {15, 57, "F", 10, 0},
      {15, 58, "ast)? ", 2, 0},
  };
  const Screen& screen = rig.console.screen();
  for (const Placed& placed : expected) {
    for (std::size_t index = 0; index < placed.text.size(); ++index) {
      const int column = placed.column + static_cast<int>(index);
      const Cell& cell = screen.cell(placed.row, column);
      EXPECT_EQ(cell.character, static_cast<std::uint8_t>(placed.text[index]))
          << "row " << placed.row << ", column " << column;
      EXPECT_EQ(cell.foreground, placed.foreground)
          << "row " << placed.row << ", column " << column;
      EXPECT_EQ(cell.background, placed.background)
          << "row " << placed.row << ", column " << column;
    }
  }
  EXPECT_EQ(trimmed(screen.rowText(1)), "") << "the screen is cleared first";
  EXPECT_EQ(trimmed(screen.rowText(15)),
            "         Display to what speed (Press-A-Key/Slow/Medium/Fast)?");
  // The cursor waits at the start of the row below the prompt.
  EXPECT_EQ(rig.console.cursor(), (TextPosition{16, 1}));
  EXPECT_EQ(lineNumber(), 994);
}

struct PaceCase {
  std::vector<std::string> keys;
  ReadmePace pace;
  std::size_t keysLeft;
};

class ReadmeViewerPaceKey : public ::testing::TestWithParam<PaceCase> {};

TEST_P(ReadmeViewerPaceKey, ChoosesThePaceOfTheFirstInitialAndDropsEverythingBefore) {
  ViewerRig rig;
  for (const std::string& key : GetParam().keys) rig.keys.typeAhead(key);
  showReadmeOptions(rig.console);
  // A copy of the screen, so the comparison below catches any echo of the keys read.
  const Screen before = rig.console.screen();

  EXPECT_EQ(readReadmePace(rig.console), GetParam().pace);
  // Keys after the chosen one stay in the keyboard for paging to read.
  EXPECT_EQ(rig.console.pendingKeyCount(), GetParam().keysLeft);
  EXPECT_TRUE(rig.console.screen() == before) << "nothing is echoed";
  EXPECT_EQ(lineNumber(), 993);
}

// Upper and lower case pick the same pace. The arrows' second bytes M and P are initials, yet
// those keys are dropped as whole two-byte keys.
INSTANTIATE_TEST_SUITE_P(
    Keys, ReadmeViewerPaceKey,
    ::testing::Values(PaceCase{{"P"}, ReadmePace::Press, 0}, PaceCase{{"p"}, ReadmePace::Press, 0},
                      PaceCase{{"S"}, ReadmePace::Slow, 0}, PaceCase{{"s"}, ReadmePace::Slow, 0},
                      PaceCase{{"M"}, ReadmePace::Medium, 0},
                      PaceCase{{"m"}, ReadmePace::Medium, 0}, PaceCase{{"F"}, ReadmePace::Fast, 0},
                      PaceCase{{"f"}, ReadmePace::Fast, 0},
                      // Escape, other letters and keys whose scan code is an initial are dropped.
                      PaceCase{{kEscape, "x", "Q", " ", "\r", kRightArrow, kDownArrow, kF1, "s"},
                               ReadmePace::Slow,
                               0},
                      // The choice ends the loop; what follows stays in the keyboard.
                      PaceCase{{"m", "f", "p"}, ReadmePace::Medium, 2}),
    [](const ::testing::TestParamInfo<PaceCase>& info) { return keysName(info.param.keys); });

TEST(ReadmeViewerPaceKey, ClosedInputWhileWaitingForThePaceEndsTheProgramCleanly) {
  ViewerRig rig;
  // The lone x is dropped, and input closes before any initial arrives.
  rig.keys.typeAhead("x");
  rig.writeDocument(numberedLines(3));

  EXPECT_TRUE(rig.run());
  EXPECT_TRUE(rig.failures.empty());
  EXPECT_TRUE(rig.display.finished);
  // What remains is the options screen; no document line reached it.
  EXPECT_EQ(rig.row(3), "                           -= View Readme File =-");
  EXPECT_FALSE(rig.wasShown(lineName(1)));
}

// --- Paging ---

TEST(ReadmeViewerPaging, PressShowsTwentyTwoLinesAtOnceThenOneLinePerKey) {
  ViewerRig rig;
  rig.writeDocument(numberedLines(30));
  const double start = rig.clock.seconds;
  rig.keys.typeAhead("p");
  // Three keys at 10-second steps, each of which should release exactly one line at the time it is
  // typed.
  for (int press = 1; press <= 3; ++press) rig.keys.typeAt(start + 10 * press, "x");

  EXPECT_TRUE(rig.run());

  for (int line = 1; line <= 23; ++line) {
    ASSERT_TRUE(rig.wasShown(lineName(line))) << line;
    EXPECT_EQ(rig.firstShown.at(lineName(line)), start) << line;
  }
  for (int press = 1; press <= 3; ++press) {
    ASSERT_TRUE(rig.wasShown(lineName(23 + press)));
    EXPECT_EQ(rig.firstShown.at(lineName(23 + press)), start + 10 * press);
  }
  EXPECT_FALSE(rig.wasShown(lineName(27)));
  // Input closed at the fourth pause: the last screenful stands, the text moved up a line a key.
  EXPECT_TRUE(rig.failures.empty());
  EXPECT_EQ(rig.row(1), lineName(3));
  EXPECT_EQ(rig.row(24), lineName(26));
  EXPECT_EQ(rig.display.finalCursor, (TextPosition{25, 1}));
}

TEST(ReadmeViewerPaging, TheKeyThatEndsTheLastPauseIsStillPendingAtTheEnd) {
  ViewerRig rig;
  rig.writeDocument(numberedLines(23));
  rig.keys.typeAhead("P");
  rig.keys.typeAt(rig.clock.seconds + 5, "x");

  EXPECT_TRUE(rig.run());
  EXPECT_EQ(rig.row(1), "*** Completed.");
  EXPECT_EQ(rig.console.pendingKeyCount(), 1u);
}

TEST(ReadmeViewerPaging, EscapeAtAPauseAbortsBeforeTheNextLineIsShown) {
  ViewerRig rig;
  rig.writeDocument(numberedLines(30));
  rig.keys.typeAhead("P");
  rig.keys.typeAt(rig.clock.seconds + 5, kEscape);

  EXPECT_TRUE(rig.run());
  EXPECT_TRUE(rig.wasShown(lineName(23)));
  EXPECT_FALSE(rig.wasShown(lineName(24)));
  EXPECT_EQ(rig.row(1), "*** Aborted by user.");
  EXPECT_EQ(rig.row(2), "");
  EXPECT_EQ(rig.row(3), "");
  // A blank line follows the message, and the cursor stays on row 3.
  EXPECT_EQ(rig.display.finalCursor, (TextPosition{3, 1}));
  EXPECT_EQ(rig.display.lastScreen.cell(1, 1).foreground, 7);
  EXPECT_EQ(rig.display.lastScreen.cell(1, 1).background, 0);
}

struct EscapeCase {
  std::vector<std::string> keysAfterPace;
  int linesShown;
};

class ReadmeViewerEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(ReadmeViewerEscape, OneKeyIsReadPerLineAndEscapeHidesTheLineJustRead) {
  for (const char* pace : {"S", "M", "F"}) {
    ViewerRig rig;
    rig.writeDocument(numberedLines(40));
    rig.keys.typeAhead(pace);
    for (const std::string& key : GetParam().keysAfterPace) rig.keys.typeAhead(key);

    EXPECT_TRUE(rig.run()) << pace;
    const int shown = GetParam().linesShown;
    if (shown > 0) {
      EXPECT_TRUE(rig.wasShown(lineName(shown))) << pace;
    }
    EXPECT_FALSE(rig.wasShown(lineName(shown + 1))) << pace;
    EXPECT_EQ(rig.row(1), "*** Aborted by user.") << pace;
    EXPECT_EQ(rig.display.finalCursor, (TextPosition{3, 1})) << pace;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ReadmeViewerEscape,
    ::testing::Values(EscapeCase{{kEscape}, 0}, EscapeCase{{"x", kRightArrow, kEscape}, 2},
                      EscapeCase{
                          {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l",    "m",
                           "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", kEscape},
                          24}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) {
      return keysName(info.param.keysAfterPace);
    });

struct LengthCase {
  int lines;
  bool completes;
};

class ReadmeViewerLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(ReadmeViewerLength, UpToTwentyTwoLinesNothingWaits) {
  ViewerRig rig;
  // Documents of 0 to 22 lines end with the completion message while the clock stands still; 23
  // lines reach the first pause, where closed input ends the run.
  rig.writeDocument(numberedLines(GetParam().lines));
  rig.keys.typeAhead("p");
  const double start = rig.clock.seconds;

  EXPECT_TRUE(rig.run());
  EXPECT_TRUE(rig.failures.empty());
  if (GetParam().lines > 0) {
    EXPECT_TRUE(rig.wasShown(lineName(GetParam().lines)));
  }
  if (GetParam().completes) {
    EXPECT_EQ(rig.row(1), "*** Completed.");
    EXPECT_EQ(rig.row(2), "");
    EXPECT_EQ(rig.display.finalCursor, (TextPosition{2, 1}));
    EXPECT_EQ(rig.clock.seconds, start) << "the completion comes at once";
  } else {
    // The 23rd line is followed by a pause, where closed input ends the program.
    EXPECT_EQ(rig.row(23), lineName(23));
    EXPECT_EQ(rig.display.finalCursor, (TextPosition{24, 1}));
  }
}

INSTANTIATE_TEST_SUITE_P(Documents, ReadmeViewerLength,
                         ::testing::Values(LengthCase{0, true}, LengthCase{1, true},
                                           LengthCase{22, true}, LengthCase{23, false}),
                         [](const ::testing::TestParamInfo<LengthCase>& info) {
                           return std::to_string(info.param.lines) + "Lines";
                         });

struct TimedPaceCase {
  std::string name;
  std::string key;
  double pauseSeconds;
};

class ReadmeViewerTimedPace : public ::testing::TestWithParam<TimedPaceCase> {};

TEST_P(ReadmeViewerTimedPace, FromTheTwentyThirdLineEachLineWaitsItsTimeOnTheClock) {
  ViewerRig rig;
  rig.writeDocument(numberedLines(30));
  rig.keys.typeAhead(GetParam().key);
  const double start = rig.clock.seconds;
  const double pause = GetParam().pauseSeconds;

  EXPECT_TRUE(rig.run());
  EXPECT_EQ(rig.row(1), "*** Completed.");
  for (int line = 1; line <= 23; ++line) {
    ASSERT_TRUE(rig.wasShown(lineName(line))) << line;
    EXPECT_EQ(rig.firstShown.at(lineName(line)), start) << line;
  }
  for (int line = 24; line <= 30; ++line) {
    ASSERT_TRUE(rig.wasShown(lineName(line))) << line;
    EXPECT_NEAR(rig.firstShown.at(lineName(line)), start + (line - 23) * pause, 1e-6) << line;
  }
  // The last line is followed by its pause too, then the completion.
  EXPECT_NEAR(rig.clock.seconds, start + 8 * pause, 1e-6);
}

// Paging takes a while: beside the screens it says how it goes and, each screenful, how far.
TEST(ReadmeViewerPaging, SaysBesideTheScreensWhatItDoesAndHowFarItIs) {
  ViewerRig rig;
  rig.writeDocument(numberedLines(50));
  rig.keys.typeAhead("F");
  EXPECT_TRUE(rig.run());
  // The first notice gives the pace; then one progress notice per 22 lines, so 50 lines give two,
  // at 22 and 44.
  EXPECT_EQ(rig.display.notices,
            (std::vector<std::string>{
                "paging README.DOC, a line every 0.1 s once the screen is full; Escape stops it",
                "README.DOC: 22 lines shown", "README.DOC: 44 lines shown"}));
}

INSTANTIATE_TEST_SUITE_P(Paces, ReadmeViewerTimedPace,
                         ::testing::Values(TimedPaceCase{"Slow", "S", 0.6},
                                           TimedPaceCase{"Medium", "m", 0.3},
                                           TimedPaceCase{"Fast", "F", 0.1}),
                         [](const auto& info) { return info.param.name; });

TEST(ReadmeViewerPaging, KeysTypedDuringATimedPauseWaitForTheNextLine) {
  ViewerRig rig;
  rig.writeDocument(numberedLines(40));
  const double start = rig.clock.seconds;
  rig.keys.typeAhead("S");
  rig.keys.typeAt(start + 1.4, "x");      // during the third pause, 1.2 s to 1.8 s
  rig.keys.typeAt(start + 2.5, kEscape);  // during the fifth, 2.4 s to 3.0 s

  EXPECT_TRUE(rig.run());
  ASSERT_TRUE(rig.wasShown(lineName(26)));
  EXPECT_NEAR(rig.firstShown.at(lineName(26)), start + 1.8, 1e-6) << "a key shortens no pause";
  EXPECT_TRUE(rig.wasShown(lineName(27)));
  EXPECT_FALSE(rig.wasShown(lineName(28))) << "the line read with the Escape is not shown";
  EXPECT_EQ(rig.row(1), "*** Aborted by user.");
  EXPECT_NEAR(rig.clock.seconds, start + 3.0, 1e-6);
}

TEST(ReadmeViewerPaging, ReadsTheDocumentOfTheCurrentDirectory) {
  // The root and SUB each hold a document with its own first line; with the rig given "SUB", only
  // SUB's may appear.
  ViewerRig rig("SUB");
  rig.writeDocument("ROOT DOCUMENT\r\n" + numberedLines(30));
  rig.writeDocument("SUB DOCUMENT\r\n" + numberedLines(30), "SUB");
  rig.keys.typeAhead("P");

  EXPECT_TRUE(rig.run());
  EXPECT_TRUE(rig.wasShown("SUB DOCUMENT"));
  EXPECT_FALSE(rig.wasShown("ROOT DOCUMENT"));
}

// --- Colours ---

TEST(ReadmeViewerColours, EveryLineTakesOneOfTheTenReadableColoursOnBlack) {
  const std::set<int> readable = {2, 3, 7, 9, 10, 11, 12, 13, 14, 15};
  std::set<int> seen;
  // Thirty runs with clocks 2345.6 s apart must together show every readable colour. Each line
  // keeps one foreground over its first seven cells and background 0.
  for (int run = 0; run < 30; ++run) {
    ViewerRig rig;
    rig.clock.seconds = 1000.0 + 2345.6 * run;
    rig.writeDocument(numberedLines(23));
    rig.keys.typeAhead("P");
    EXPECT_TRUE(rig.run());
    for (int row = 1; row <= 23; ++row) {
      ASSERT_EQ(rig.row(row), lineName(row));
      for (int column = 1; column <= 7; ++column) {
        const Cell& cell = rig.display.lastScreen.cell(row, column);
        EXPECT_EQ(cell.foreground, rig.display.lastScreen.cell(row, 1).foreground);
        EXPECT_EQ(cell.background, 0);
      }
      const int colour = rig.display.lastScreen.cell(row, 1).foreground;
      EXPECT_TRUE(readable.contains(colour)) << "colour " << colour << " in row " << row;
      seen.insert(colour);
    }
  }
  EXPECT_EQ(seen, readable) << "every readable colour comes up, 15 included";
}

// --- Endings on failure ---

TEST(ReadmeViewerFailure, MissingDocumentShowsTheRedMessageOnTheClearedScreen) {
  ViewerRig rig;
  // No document is written, so the viewer finds none once the pace is chosen.
  rig.keys.typeAhead("f");

  EXPECT_TRUE(rig.run());
  EXPECT_TRUE(rig.failures.empty()) << "the viewer's own ending replaced the armed trap";
  const std::string message = "OOPS! Could not find the README.DOC File...";
  EXPECT_EQ(rig.row(1), message);
  for (int column = 1; column <= static_cast<int>(message.size()); ++column) {
    EXPECT_EQ(rig.display.lastScreen.cell(1, column).foreground, 4);
    EXPECT_EQ(rig.display.lastScreen.cell(1, column).background, 0);
  }
  // The screen is cleared before the message, so every other row is blank.
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(rig.row(row), "") << row;
  EXPECT_EQ(rig.display.finalCursor, (TextPosition{4, 1}));
  // After the message, the console's colours are set back to 7 on 0.
  EXPECT_EQ(rig.console.foreground(), 7);
  EXPECT_EQ(rig.console.background(), 0);
  EXPECT_EQ(lineNumber(), 996);
}

// A README.DOC that is no document to read (endless, waiting for a writer, a directory, or one
// byte over the limit) ends at once with the failure message and status 1. The viewer runs in a
// child with a bound on its memory and an alarm far beyond any load, so that a viewer that reads
// such a thing anyway fails the case instead of taking the machine's memory or hanging.
struct UnreadableCase {
  const char* name;
  // make puts the unreadable object at the document path inside the rig's tree.
  std::function<void(const ViewerRig& rig, const std::filesystem::path& document)> make;
};

// Lets gtest print a case by its name, since the std::function member has no printer.
void PrintTo(const UnreadableCase& unreadable, std::ostream* out) {
  *out << unreadable.name;
}

class ReadmeViewerUnreadable : public ::testing::TestWithParam<UnreadableCase> {};

[[noreturn]] void viewUnreadable(const UnreadableCase& unreadable) {
#ifndef __SANITIZE_ADDRESS__  // the address sanitizer's shadow memory needs more than the limit
  // Caps the child's data segment at 1 GiB, so a viewer that tries to hold an endless file fails
  // inside the child.
  const rlimit memory{std::size_t{1} << 30, std::size_t{1} << 30};
  setrlimit(RLIMIT_DATA, &memory);
#endif
  // After 300 s, SIGALRM ends the child by a signal, which EXPECT_EXIT counts as not exiting with
  // 0.
  alarm(300);
  ViewerRig rig;
  unreadable.make(rig, rig.root.path() / "README.DOC");
  rig.keys.typeAhead("f");
  // Each failed check exits with its own code from 10 to 13, which the death-test output shows.
  // _Exit runs no destructors or exit handlers, so the code is the child's only report.
  if (!rig.run()) std::_Exit(10);
  if (rig.row(1) != "OOPS! Could not find the README.DOC File...") std::_Exit(11);
  if (rig.host.lastEnd.status != ExitStatus::Failed) std::_Exit(12);
  if (!rig.failures.empty()) std::_Exit(13);
  std::_Exit(0);
}

TEST_P(ReadmeViewerUnreadable, EndsAtOnceWithTheFailureMessage) {
  // The threadsafe style runs the test binary afresh up to this test in the child, rather than
  // forking the current process with its state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(viewUnreadable(GetParam()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ReadmeViewerUnreadable,
    ::testing::Values(UnreadableCase{"LinkToAnEndlessDevice",
                                     [](const ViewerRig&, const std::filesystem::path& document) {
                                       std::filesystem::create_symlink("/dev/zero", document);
                                     }},
                      UnreadableCase{"FifoWithNoWriter",
                                     [](const ViewerRig&, const std::filesystem::path& document) {
                                       // Opening a FIFO for reading with no writer blocks, and
                                       // only the alarm would end that wait.
                                       ASSERT_EQ(mkfifo(document.c_str(), 0600), 0);
                                     }},
                      UnreadableCase{"Directory",
                                     [](const ViewerRig&, const std::filesystem::path& document) {
                                       std::filesystem::create_directory(document);
                                     }},
                      UnreadableCase{"OneByteOverTheLimit",
                                     [](const ViewerRig& rig, const std::filesystem::path&) {
                                       // Sized from kLargestReadmeBytes, the limit on a document
                                       // the viewer takes.
                                       rig.writeDocument(numberedLines(1) +
                                                         std::string(kLargestReadmeBytes - 8, 'x'));
                                     }}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) { return info.param.name; });

// --- The document is outside input ---

TEST(ReadmeViewerSafety, ControlAndHighBytesArePrintedAsCharacters) {
  std::string controls;
  for (int byte = 0; byte < 32; ++byte) {
    // CR and LF are left out because they would end the line; every other byte below 32 stays in
    // one line.
    if (byte != '\r' && byte != '\n') controls.push_back(static_cast<char>(byte));
  }
  std::string high;
  for (int byte = 127; byte < 256; ++byte) high.push_back(static_cast<char>(byte));
  // Escape sequences, raw controls, every byte from 127 up and a leading NUL must each land in one
  // screen cell as a character.
  std::vector<std::string> lines = {
      "\x1b]2;title\x07", "\x1b[2J", "\x1b[31mRED\x1b[0m",
      controls,           high,      std::string(1, '\0') + "after NUL"};
  // Pads to 23 lines, so the run stops at the first pause with the whole text on screen.
  for (int pad = static_cast<int>(lines.size()); pad < 23; ++pad) lines.push_back(lineName(pad));

  ViewerRig rig;
  rig.writeDocument(joinedWithCrLf(lines));
  rig.keys.typeAhead("P");
  EXPECT_TRUE(rig.run());
  EXPECT_TRUE(rig.failures.empty());
  expectScreenEndsWith(rig.display.lastScreen, lines);
}

// The document is as large as one can be: its last line takes all the room the others leave.
TEST(ReadmeViewerSafety, AMegabyteLineWrapsScrollsAndCountsAsOneLine) {
  std::vector<std::string> lines;
  for (int line = 1; line <= 22; ++line) lines.push_back(lineName(line));
  lines.emplace_back();
  // The room left after 22 lines, the empty 23rd and the AFTER line, so that the whole file is
  // exactly kLargestReadmeBytes.
  const std::size_t room = kLargestReadmeBytes - (joinedWithCrLf(lines) + "AFTER\r\n").size();
  std::string& huge = lines.back();
  for (std::size_t index = 0; index < room; ++index) {
    // Since 7 and 256 share no factor, each 256 indices cover every byte value; CR and LF become
    // ESC so the line never ends early.
    const auto byte = static_cast<char>((index * 7 + 3) % 256);
    huge.push_back(byte == '\r' || byte == '\n' ? '\x1b' : byte);
  }

  ViewerRig rig;
  rig.writeDocument(joinedWithCrLf(lines) + "AFTER\r\n");
  rig.keys.typeAhead("P");
  EXPECT_TRUE(rig.run());
  // The pause after the 23rd document line is where closed input ended the program.
  EXPECT_FALSE(rig.wasShown("AFTER"));
  // The cursor is on row 25 after the wrapped line, and the last 24 rows must be that line's final
  // rows.
  EXPECT_EQ(rig.display.finalCursor, (TextPosition{25, 1}));
  expectScreenEndsWith(rig.display.lastScreen, lines);
}

struct LineEndCase {
  std::string name;
  std::string tail;
  std::string secondLast;
  std::string last;
};

class ReadmeViewerLineEnds : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(ReadmeViewerLineEnds, EachLineEndMakesOneLine) {
  ViewerRig rig;
  rig.writeDocument(numberedLines(21) + GetParam().tail);
  rig.keys.typeAhead("P");
  EXPECT_TRUE(rig.run());
  // Exactly 23 lines: the first pause, after the last of them, is where the program ended.
  EXPECT_EQ(rig.display.finalCursor, (TextPosition{24, 1}));
  EXPECT_EQ(rig.row(21), lineName(21));
  EXPECT_EQ(rig.row(22), GetParam().secondLast);
  EXPECT_EQ(rig.row(23), GetParam().last);
}

// A lone CR and a lone LF each end a line, and a missing final line end still leaves a line. A
// closing CR LF after an empty line adds no further one.
INSTANTIATE_TEST_SUITE_P(Documents, ReadmeViewerLineEnds,
                         ::testing::Values(LineEndCase{"CrLf", "A\r\nB\r\n", "A", "B"},
                                           LineEndCase{"NoFinalLineEnd", "A\r\nB", "A", "B"},
                                           LineEndCase{"CrAlone", "A\rB", "A", "B"},
                                           LineEndCase{"LfAlone", "A\nB\n", "A", "B"},
                                           LineEndCase{"EmptyLine", "A\r\n\r\n", "A", ""},
                                           LineEndCase{"EmptyLines", "\r\n\r\n", "", ""}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace keldoran::test
