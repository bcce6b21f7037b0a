/*
 * Checks that KeyDecoder turns bytes read from a terminal into keys: plain characters, two-byte
 * pairs made by scan for keys without a character, "\r" for Enter, "\b" for Backspace, and
 * code-page-437 bytes for UTF-8 characters. Bytes go in by feed and keys come out by decode, which
 * appends to a deque. With MoreMayFollow an unfinished sequence stays held, and hasPartial reports
 * it. With NothingFollows what is left becomes single keys, such as a lone ESC becoming Escape.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "host/terminal/KeyDecoder.h"

namespace keldoran::test {
namespace {

// A zero byte, then the code; the cast keeps codes above 127, such as 129 and 131, as one byte.
std::string scan(int code) {
  return std::string{'\0', static_cast<char>(code)};
}

// Each read is decoded as it arrives with MoreMayFollow, so a sequence split over reads stays held
// until its rest comes; the last decode with end settles what remains.
std::vector<std::string> decodeAll(const std::vector<std::string>& reads, InputEnd end) {
  KeyDecoder decoder;
  std::deque<std::string> keys;
  for (const std::string& bytes : reads) {
    decoder.feed(bytes);
    decoder.decode(keys, InputEnd::MoreMayFollow);
  }
  decoder.decode(keys, end);
  return {keys.begin(), keys.end()};
}

struct KeyCase {
  std::string input;
  std::vector<std::string> keys;
};

TEST(KeyDecoderTest, DecodesTheCommonTerminalKeys) {
  const KeyCase cases[] = {
      {"a", {"a"}},
      {"Az9 ", {"A", "z", "9", " "}},
      {"\x1b", {"\x1b"}},
      // Alt+letter arrives as ESC and the letter at once: a key of its own, never Escape.
      {"\x1bx", {scan(45)}},
      {"\x1b"
       "A",
       {scan(30)}},
      {"\x1bq\x1bm", {scan(16), scan(50)}},
      {"\x1b"
       "1\x1b"
       "0\x1b=",
       {scan(120), scan(129), scan(131)}},
      {"\x1b\x1b", {"\x1b", "\x1b"}},
      {"\x1b\x1bx", {"\x1b", scan(45)}},
      {"\x1b,", {","}},
      {"\r", {"\r"}},
      {"\n", {"\r"}},
      {"\r\n", {"\r"}},
      {"\n\n", {"\r", "\r"}},
      {"\x7f", {"\b"}},
      {"\b", {"\b"}},
      {"\t\x03", {"\t", "\x03"}},
      {"\x1b[A", {scan(72)}},
      {"\x1b[B", {scan(80)}},
      {"\x1b[C", {scan(77)}},
      {"\x1b[D", {scan(75)}},
      {"\x1b[1;5A", {scan(72)}},
      {"\x1bOA", {scan(72)}},
      {"\x1b[H", {scan(71)}},
      {"\x1b[F", {scan(79)}},
      {"\x1bOH", {scan(71)}},
      {"\x1b[1~", {scan(71)}},
      {"\x1b[4~", {scan(79)}},
      {"\x1b[7~", {scan(71)}},
      {"\x1b[8~", {scan(79)}},
      {"\x1b[5~", {scan(73)}},
      {"\x1b[6~", {scan(81)}},
      {"\x1b[2~", {scan(82)}},
      {"\x1b[3~", {scan(83)}},
      {"\x1bOP", {scan(59)}},
      {"\x1bOQ", {scan(60)}},
      {"\x1bOR", {scan(61)}},
      {"\x1bOS", {scan(62)}},
      {"\x1b[11~", {scan(59)}},
      {"\x1b[15~", {scan(63)}},
      {"\x1b[17~", {scan(64)}},
      {"\x1b[21~", {scan(68)}},
      {"\x1b[[A", {scan(59)}},
      {"\x1b[[E", {scan(63)}},
      {"\x1b[24~", {}},     // F12: no key of the old keyboard here
      {"\x1b[12;40R", {}},  // a late cursor-position answer is no key
      {"\x1b[A\x1b[Bq", {scan(72), scan(80), "q"}},
      {"\xc3\xa9", {"\x82"}},      // é is code-page-437 byte 0x82
      {"\xe2\x96\x91", {"\xb0"}},  // light shade
      {"\xe2\x82\xac", {}},        // the euro sign has no code-page-437 byte
      {"\xff", {"\xff"}},          // not UTF-8: the byte itself
      {"\x1b[", {"\x1b", "["}},
      {"\x1bO", {"\x1b", "O"}},
  };
  // Each input is one read followed by NothingFollows, so "\x1b[" and "\x1bO" end as two separate
  // keys rather than staying held.
  for (const KeyCase& c : cases) {
    EXPECT_EQ(decodeAll({c.input}, InputEnd::NothingFollows), c.keys)
        << "input " << ::testing::PrintToString(c.input);
  }
}

TEST(KeyDecoderTest, WaitsForTheRestOfASplitSequence) {
  const std::vector<std::vector<std::string>> splits = {
      {"\x1b", "[A"}, {"\x1b[", "A"}, {"\x1b[1", "5~x"}, {"\x1bO", "P"}, {"\xe2\x96", "\x91"}};
  const std::vector<std::vector<std::string>> expected = {
      {scan(72)}, {scan(72)}, {scan(63), "x"}, {scan(59)}, {"\xb0"}};
  // For example "\x1b[1" then "5~x" gives scan(63) and "x": the decoder must keep "\x1b[1" from
  // the first read.
  for (std::size_t i = 0; i < splits.size(); ++i) {
    EXPECT_EQ(decodeAll(splits[i], InputEnd::NothingFollows), expected[i]) << i;
  }
}

TEST(KeyDecoderTest, AnUnfinishedSequenceWaitsUntilNothingCanFollow) {
  KeyDecoder decoder;
  std::deque<std::string> keys;
  decoder.feed("a\x1b");
  decoder.decode(keys, InputEnd::MoreMayFollow);
  EXPECT_EQ(keys, std::deque<std::string>{"a"});
  // ESC alone may begin a sequence, so MoreMayFollow holds it back.
  EXPECT_TRUE(decoder.hasPartial());
  decoder.decode(keys, InputEnd::NothingFollows);
  EXPECT_EQ(keys, (std::deque<std::string>{"a", "\x1b"}));
  EXPECT_FALSE(decoder.hasPartial());
}

TEST(KeyDecoderTest, EscapeAloneThenALetterLaterAreTwoKeysNotAlt) {
  KeyDecoder decoder;
  std::deque<std::string> keys;
  decoder.feed("\x1b");
  // NothingFollows settles the ESC as Escape before "x" arrives, so the later x is not joined to
  // it as Alt+x.
  decoder.decode(keys, InputEnd::NothingFollows);
  decoder.feed("x");
  decoder.decode(keys, InputEnd::MoreMayFollow);
  EXPECT_EQ(keys, (std::deque<std::string>{"\x1b", "x"}));
}

// The decoder remembers a "\r" that ended one read, so a "\n" starting the next gives no second
// Enter.
TEST(KeyDecoderTest, CarriageReturnThenLineFeedInLaterReadsIsOneEnter) {
  EXPECT_EQ(decodeAll({"x\r", "\ny"}, InputEnd::NothingFollows),
            (std::vector<std::string>{"x", "\r", "y"}));
}

}  // namespace
}  // namespace keldoran::test
