/*
 * Checks how replies a terminal sends to start-up queries are read. takeTerminalAnswers fills a
 * TerminalAnswers from a string of replies, and KeyDecoder sets such replies apart from typed keys
 * so they can be handed to takeTerminalAnswers. isTerminalAnswer tells reply shapes from key
 * sequences, and holdsOwedAnswer tells whether the reply to the last question has arrived.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "host/terminal/KeyDecoder.h"
#include "host/terminal/TerminalAnswers.h"

namespace keldoran::test {
namespace {

// One parsed case: the replies as received and every field they should set; name becomes the
// generated test's name.
struct AnswerCase {
  std::string name;
  std::string answers;
  TerminalAnswers expected;
};

// Compares all eight fields, so a case fails on a difference in any one of them.
bool sameAnswers(const TerminalAnswers& a, const TerminalAnswers& b) {
  return a.kittyGraphics == b.kittyGraphics && a.deviceAttributes == b.deviceAttributes &&
         a.sixel == b.sixel && a.colourRegisters == b.colourRegisters &&
         a.largestSixelWidth == b.largestSixelWidth &&
         a.largestSixelHeight == b.largestSixelHeight &&
         a.textAreaWidthPixels == b.textAreaWidthPixels &&
         a.textAreaHeightPixels == b.textAreaHeightPixels;
}

// Builds the expected record in field order, with unset numbers left at 0. The text area is given
// width first, while the reply ESC [4;960;1400t gives height first, so the Kitty case expects 1400
// wide and 960 high.
TerminalAnswers answers(bool kitty, bool attributes, bool sixel, int registers = 0,
                        int largestWidth = 0, int largestHeight = 0, int areaWidth = 0,
                        int areaHeight = 0) {
  return {kitty, attributes, sixel, registers, largestWidth, largestHeight, areaWidth, areaHeight};
}

class TerminalAnswersTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(TerminalAnswersTest, ReadsWhatTheTerminalSaid) {
  // Starts from a default-constructed record, which takeTerminalAnswers fills in place.
  TerminalAnswers known;
  takeTerminalAnswers(GetParam().answers, known);
  EXPECT_TRUE(sameAnswers(known, GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalAnswersTest,
    ::testing::Values(
        AnswerCase{"Kitty", "\x1b_Gi=31;OK\x1b\\\x1b[4;960;1400t\x1b[?62;52;c",
                   answers(true, true, false, 0, 0, 0, 1400, 960)},
        AnswerCase{"XtermVt340",
                   "\x1b[?1;0;16S\x1b[?2;0;800;480S\x1b[4;480;800t\x1b[?63;1;2;4;6;9;15;22c",
                   answers(false, true, true, 16, 800, 480, 800, 480)},
        // Attribute 4 counts only among the attributes, never as the class in front of them.
        AnswerCase{"ClassFourIsNoSixel", "\x1b[?4;6c", answers(false, true, false)},
        AnswerCase{"KittyRefusal", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?1;2c",
                   answers(false, true, false)},
        AnswerCase{"SomeoneElsesImage", "\x1b_Gi=3;OK\x1b\\", answers(false, false, false)},
        // XTSMGRAPHICS that failed (status 3) tells nothing.
        AnswerCase{"GraphicsQueryFailed", "\x1b[?1;3;0S\x1b[?2;3;0S", answers(false, false, false)},
        AnswerCase{"Nothing", "", answers(false, false, false)},
        AnswerCase{"CutShort", "\x1b[?62;4", answers(false, false, false)}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

// Answers that arrive among typed keys go aside whole; the keys around them stay keys.
TEST(TerminalAnswersTest, TheKeyboardDecoderSetsAnswersApartFromKeys) {
  // The replies are cut across reads in the middle of sequences, so under MoreMayFollow the
  // decoder must hold partial bytes rather than turn them into keys; NothingFollows at the end
  // lets it settle what is left.
  KeyDecoder decoder;
  std::deque<std::string> keys;
  const std::vector<std::string> reads = {"a\x1b_Gi=31;", "OK\x1b\\b\x1b[?1;0;16",
                                          "S\x1b[A\x1b[4;480;800tc\x1b[?63;4c\x1b[2~"};
  for (const std::string& bytes : reads) {
    decoder.feed(bytes);
    decoder.decode(keys, InputEnd::MoreMayFollow);
  }
  decoder.decode(keys, InputEnd::NothingFollows);
  // The arrow and ESC [2~ sequences each become a two-byte key with a zero first byte, while the
  // replies between them leave no key at all.
  EXPECT_EQ(
      std::vector<std::string>(keys.begin(), keys.end()),
      (std::vector<std::string>{"a", "b", std::string{'\0', 72}, "c", std::string{'\0', 82}}));
  // takeAnswers returns the replies joined in arrival order and empties its store, as the last
  // check shows. Only item 1 of XTSMGRAPHICS arrived, so the largest sixel size stays 0.
  const std::string taken = decoder.takeAnswers();
  EXPECT_EQ(taken, "\x1b_Gi=31;OK\x1b\\\x1b[?1;0;16S\x1b[4;480;800t\x1b[?63;4c");
  TerminalAnswers known;
  takeTerminalAnswers(taken, known);
  EXPECT_TRUE(sameAnswers(known, answers(true, true, true, 16, 0, 0, 800, 480)));
  EXPECT_EQ(decoder.takeAnswers(), "");
}

// A reply needs a reply shape: a private-marker DA or XTSMGRAPHICS answer, a t report, or a cursor
// report with parameters. ESC [1;2S lacks the ? marker, and ESC [R lacks parameters.
TEST(TerminalAnswersTest, OnlyAnswerShapesAreAnswers) {
  EXPECT_TRUE(isTerminalAnswer("\x1b[?62;4c"));
  EXPECT_TRUE(isTerminalAnswer("\x1b[?1;0;16S"));
  EXPECT_TRUE(isTerminalAnswer("\x1b[4;480;800t"));
  EXPECT_TRUE(isTerminalAnswer("\x1b[24;1R"));
  EXPECT_FALSE(isTerminalAnswer("\x1b[1;2S"));  // shifted F4 stays a key
  EXPECT_FALSE(isTerminalAnswer("\x1b[A"));
  EXPECT_FALSE(isTerminalAnswer("\x1b[2~"));
  EXPECT_FALSE(isTerminalAnswer("\x1b[R"));
}

// The last question's answer tells that every earlier one has come; nothing else does.
TEST(TerminalAnswersTest, TheOwedAnswerIsKnownByItsShape) {
  struct Case {
    std::string answers;
    OwedAnswer owed;
    bool holds;
  };
  // A DA reply alone does not satisfy a wait for the cursor report, and replies that come before
  // the owed DA do not satisfy a wait for it. With nothing owed, even an empty string holds.
  const Case cases[] = {
      {"\x1b[24;1R", OwedAnswer::CursorPosition, true},
      {"\x1b[?62;4c", OwedAnswer::CursorPosition, false},
      {"\x1b[4;480;800t\x1b[?62;4c", OwedAnswer::DeviceAttributes, true},
      {"\x1b_Gi=31;OK\x1b\\\x1b[4;480;800t", OwedAnswer::DeviceAttributes, false},
      {"\x1b[24;1R", OwedAnswer::DeviceAttributes, false},
      {"", OwedAnswer::None, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(holdsOwedAnswer(c.answers, c.owed), c.holds) << ::testing::PrintToString(c.answers);
  }
}

}  // namespace
}  // namespace keldoran::test
