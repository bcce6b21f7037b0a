#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "host/terminal/RowFolding.h"

namespace keldoran {
namespace {

RowKinds kindsWithText(std::initializer_list<int> textRows) {
  RowKinds kinds;
  for (int row : textRows) kinds.carriesText[row] = true;
  // Something drawn on a few graphics-only rows, so they cost more to leave out.
  for (int row : {5, 8, 24}) kinds.detail[row] = kinds.carriesText[row] ? 0 : 60;
  return kinds;
}

struct FoldCase {
  const char* name;
  RowKinds kinds;
  int terminalRows;
  int textRowsShown;  // how many of the text rows must stand whole on the terminal
};

class RowFoldingTest : public ::testing::TestWithParam<FoldCase> {};

TEST_P(RowFoldingTest, TextRowsStayWholeAndInOrder) {
  const FoldCase& c = GetParam();
  const RowFold fold = foldRows(c.kinds, kGraphicsModeRows, c.terminalRows);
  ASSERT_LE(static_cast<int>(fold.rows.size()), c.terminalRows);

  int shownText = 0;
  int lastTerminalRow = 0;
  for (int row = 1; row <= kGraphicsModeRows; ++row) {
    const int on = fold.terminalRowOf[row];
    if (on == 0) {
      // Only drawing may be left out, and text only when the terminal lacks the rows for it.
      if (c.kinds.carriesText[row]) {
        EXPECT_GE(shownText, c.textRowsShown) << "row " << row;
      }
      continue;
    }
    EXPECT_GE(on, lastTerminalRow) << "row " << row << " keeps its order";
    lastTerminalRow = on;
    const FoldedRow& shows = fold.rows[on - 1];
    if (c.kinds.carriesText[row]) {
      ++shownText;
      EXPECT_EQ(shows, (FoldedRow{row, 0})) << "text row " << row << " shows whole";
    } else if (shows.lower != 0) {
      EXPECT_EQ(shows.lower, shows.upper + 1);
      EXPECT_FALSE(c.kinds.carriesText[shows.upper] || c.kinds.carriesText[shows.lower]);
    }
  }
  EXPECT_EQ(shownText, c.textRowsShown);
  // The rows shown are all the terminal rows: nothing is folded that need not be.
  EXPECT_EQ(static_cast<int>(fold.rows.size()), c.terminalRows);
}

// Rows 3 to 29 of the results chart that carry text.
#define CHART_TEXT_ROWS \
  { 3, 6, 7, 9, 10, 12, 13, 15, 16, 18, 19, 22, 23, 25, 27, 28, 29 }

INSTANTIATE_TEST_SUITE_P(
    Screens, RowFoldingTest,
    ::testing::Values(FoldCase{"ChartIn24", kindsWithText(CHART_TEXT_ROWS), 24, 17},
                      FoldCase{"ChartIn25", kindsWithText(CHART_TEXT_ROWS), 25, 17},
                      FoldCase{"ChartIn18", kindsWithText(CHART_TEXT_ROWS), 18, 17},
                      FoldCase{"ScrollingTextIn24",
                               kindsWithText({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}),
                               24, 15},
                      FoldCase{"NoTextIn24", kindsWithText({}), 24, 0},
                      FoldCase{"MoreTextThanRows",
                               kindsWithText({1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                              12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}),
                               20, 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RowFolding, ATallEnoughTerminalShowsEveryRowOneToOne) {
  EXPECT_EQ(foldRows(kindsWithText(CHART_TEXT_ROWS), kGraphicsModeRows, 30),
            unfolded(kGraphicsModeRows));
  EXPECT_EQ(foldRows(kindsWithText({}), kGraphicsModeRows, 50), unfolded(kGraphicsModeRows));
}

TEST(RowFolding, DrawingWithDetailIsKeptBeforePlainRows) {
  // The chart in 24 rows must leave out three drawing rows: the plain margins, not the axis.
  const RowFold fold = foldRows(kindsWithText(CHART_TEXT_ROWS), kGraphicsModeRows, 24);
  EXPECT_NE(fold.terminalRowOf[24], 0) << "the horizontal axis row";
  EXPECT_NE(fold.terminalRowOf[8], 0);
  EXPECT_EQ(fold.terminalRowOf[30], 0) << "the empty bottom margin";
}

}  // namespace
}  // namespace keldoran
