#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TerminalEmulator.h"
#include "host/terminal/TerminalWriter.h"

namespace keldoran::test {
namespace {

struct Put {
  int row;
  int column;
  char32_t glyph;
  std::uint8_t foreground = 14;
  std::uint8_t background = 1;
};

struct MoveCase {
  const char* name;
  std::vector<Put> before;  // written first, from an unknown cursor
  Put target;
  std::string expected;  // the bytes of the target's put alone
};

class TerminalWriterMoveTest : public testing::TestWithParam<MoveCase> {};

// Each move is the shortest one, and a terminal fed every byte shows every cell where it belongs.
TEST_P(TerminalWriterMoveTest, TakesTheShortestWayAndLandsRight) {
  const MoveCase& c = GetParam();
  TerminalWriter writer(ColourDepth::Ansi16);
  TerminalEmulator terminal(80, 25);
  terminal.feed("\x1b[?7l");
  for (const Put& put : c.before) {
    writer.put(put.row, put.column, {put.glyph, put.foreground, put.background});
  }
  terminal.feed(writer.bytes());
  writer.clear();
  writer.put(c.target.row, c.target.column,
             {c.target.glyph, c.target.foreground, c.target.background});
  EXPECT_EQ(writer.bytes(), c.expected);
  terminal.feed(writer.bytes());
  EXPECT_EQ(terminal.unexpected(), "");
  std::vector<Put> all = c.before;
  all.push_back(c.target);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Put& put = all[i];
    bool overwritten = false;
    for (std::size_t later = i + 1; later < all.size(); ++later) {
      overwritten |= all[later].row == put.row && all[later].column == put.column;
    }
    if (overwritten) continue;
    EXPECT_EQ(terminal.cell(put.row, put.column).glyph, put.glyph)
        << "cell " << put.row << "," << put.column;
    EXPECT_EQ(terminal.cell(put.row, put.column).foreground, put.foreground);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moves, TerminalWriterMoveTest,
    testing::Values(
        MoveCase{"NextColumnNeedsNoMove", {{3, 5, 'a'}}, {3, 6, 'b'}, "b"},
        MoveCase{"SameCellAgainIsABackspace", {{3, 5, 'a'}}, {3, 5, 'b'}, "\bb"},
        MoveCase{"BackIsRelative", {{3, 74, 'a'}}, {3, 70, 'b'}, "\x1b[5Db"},
        MoveCase{"ColumnOneIsACarriageReturn", {{3, 40, 'a'}}, {3, 1, 'b'}, "\rb"},
        // Two known cells in the current colours cost less than any move over them.
        MoveCase{"ShortGapIsRewritten",
                 {{3, 5, 'a'}, {3, 6, 'x'}, {3, 7, 'y'}, {3, 4, 'c'}},
                 {3, 8, 'b'},
                 "axyb"},
        // The same gap in other colours cannot be rewritten without colour codes.
        MoveCase{"GapInOtherColoursIsSkipped",
                 {{3, 16, 'x', 12}, {3, 17, 'y', 12}, {3, 14, 'c'}},
                 {3, 18, 'b'},
                 "\x1b[3Cb"},
        MoveCase{"UnknownGapIsSkipped", {{3, 14, 'c'}}, {3, 17, 'b'}, "\x1b[2Cb"},
        MoveCase{"NextRowStartIsANewLine", {{3, 40, 'a'}}, {4, 1, 'b'}, "\r\nb"},
        MoveCase{"RowBelowIsRelative", {{3, 40, 'a'}}, {4, 41, 'b'}, "\x1b[Bb"},
        MoveCase{"RowAboveIsRelative", {{9, 40, 'a'}}, {5, 40, 'b'}, "\x1b[4A\bb"},
        MoveCase{"FarAwayIsAbsolute", {{20, 70, 'a'}}, {2, 5, 'b'}, "\x1b[2;5Hb"},
        // After the last column the cursor is not known: only an absolute move is safe.
        MoveCase{"AfterTheLastColumnIsAbsolute", {{3, 80, 'a'}}, {3, 79, 'b'}, "\x1b[3;79Hb"}),
    [](const testing::TestParamInfo<MoveCase>& info) { return info.param.name; });

TEST(TerminalWriterMemoryTest, ScrollingMovesWhatIsKnownAndControlsForgetIt) {
  TerminalWriter writer(ColourDepth::Ansi16);
  for (int column = 1; column <= 4; ++column) writer.put(5, column, {U'x', 14, 1});
  writer.scrollUp(1, 10, 1);
  // Row 5 moved to row 4: its cells are known there and can be rewritten.
  writer.put(4, 1, {U'x', 14, 1});
  writer.clear();
  writer.put(4, 4, {U'z', 14, 1});
  EXPECT_EQ(writer.bytes(), "xxz");
  writer.control("\x1b[2J");
  writer.put(4, 1, {U'x', 14, 1});
  writer.clear();
  writer.put(4, 4, {U'z', 14, 1});
  EXPECT_EQ(writer.bytes(), "\x1b[4Gz");
}

// The writer's record is the one account of what the terminal shows: a display asks it.
TEST(TerminalWriterMemoryTest, RecordsWhatEachCellShowsAsFarAsItIsKnown) {
  TerminalWriter writer(ColourDepth::Ansi16);
  const TerminalCell x{U'x', 14, 1};
  for (int column = 1; column <= 4; ++column) writer.put(10, column, x);
  writer.scrollUp(1, 10, 1);
  EXPECT_EQ(writer.shown(9, 4), x);
  // The row that came in is blank in a colour not known, so it is never rewritten to move on.
  EXPECT_EQ(writer.shown(10, 2), (TerminalCell{U' ', kAnyColour, kUnknownColour}));
  writer.put(10, 1, {U' ', kAnyColour, 1});
  writer.clear();
  writer.put(10, 4, {U'z', 14, 1});
  EXPECT_EQ(writer.bytes(), "\x1b[4Gz")
      << "two blanks would be cheaper, if their colour were known";

  // A colour reset changes no cell; an erase makes its cells the terminal's own again.
  writer.setting("\x1b[0m");
  EXPECT_EQ(writer.shown(9, 4), x);
  writer.clear();
  writer.eraseRowFrom(9, 3);
  EXPECT_EQ(writer.bytes(), "\x1b[9;3H\x1b[K");
  EXPECT_EQ(writer.shown(9, 2), x);
  EXPECT_FALSE(writer.shown(9, 3).known());
}

}  // namespace
}  // namespace keldoran::test
