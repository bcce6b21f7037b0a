/*
 * Checks that HeldOutputSink keeps what is written and passes it to the wrapped sink as one write
 * only when sendHeld is called, when the held bytes reach kMostHeldBytes, or when a write comes
 * after kLongestHold has passed. discardHeld drops the held bytes unsent. RecordingSink keeps each
 * write it receives as its own string, so the tests can count and compare the writes.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "host/terminal/HeldOutputSink.h"

namespace keldoran {
namespace {

class RecordingSink : public OutputSink {
 public:
  void write(std::string_view bytes) override { writes.emplace_back(bytes); }
  std::vector<std::string> writes;
};

TEST(HeldOutputSink, SendsHeldFramesTogetherInOrderWhenAsked) {
  RecordingSink terminal;
  HeldOutputSink held(terminal);
  held.write("one;");
  held.write("");
  held.write("two;");
  EXPECT_TRUE(terminal.writes.empty());
  held.sendHeld();
  held.sendHeld();  // nothing left: no empty write
  EXPECT_EQ(terminal.writes, std::vector<std::string>{"one;two;"});
}

TEST(HeldOutputSink, SendsOnceTheHoldIsFullOrHasLastedARefresh) {
  RecordingSink terminal;
  HeldOutputSink held(terminal);
  // Two halves of the limit: the first stays held, and the second brings the hold to exactly
  // kMostHeldBytes, which sends it as one write.
  const std::string frame(HeldOutputSink::kMostHeldBytes / 2, 'x');
  held.write(frame);
  EXPECT_TRUE(terminal.writes.empty());
  held.write(frame);
  ASSERT_EQ(terminal.writes.size(), 1u);
  EXPECT_EQ(terminal.writes[0].size(), HeldOutputSink::kMostHeldBytes);

  held.write("a");
  // Twice the longest hold makes the next write find the hold over, so "a" and "b" go out together
  // as "ab".
  std::this_thread::sleep_for(HeldOutputSink::kLongestHold * 2);
  held.write("b");
  ASSERT_EQ(terminal.writes.size(), 2u);
  EXPECT_EQ(terminal.writes[1], "ab");
}

TEST(HeldOutputSink, ForgetsWhatItHeldWhenTheTerminalIsDrawnAnew) {
  RecordingSink terminal;
  HeldOutputSink held(terminal);
  held.write("before the stop");
  held.discardHeld();
  held.write("after");
  held.sendHeld();
  EXPECT_EQ(terminal.writes, std::vector<std::string>{"after"});
}

}  // namespace
}  // namespace keldoran
