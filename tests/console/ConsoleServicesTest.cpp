/*
 * Checks the console's services on the in-memory host, whose clock, keyboard and display each test
 * sets and advances by hand. It covers the random sequence and its seeding, clock readings that
 * step in whole ticks, the periodic tick handler, and reading and waiting for keys. It also covers
 * how closed input or a closed window ends or stops the program; runProgram reports true when the
 * code it ran ended the program. The last group checks that frames a terminal holds back are sent
 * before every kind of wait and every piece of drive work.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

#include "MemoryHost.h"
#include "ScratchDirectory.h"
#include "figures/Tick.h"

namespace keldoran {
namespace {

using test::MemoryHost;

TEST(ConsoleRandom, FirstValueWithoutSeedingAndTheSequenceRule) {
  MemoryHost host;
  // Without any seeding the first draw is fixed: the state becomes 11837123 and the value returned
  // is that state divided by 16777216.
  EXPECT_FLOAT_EQ(host.console().nextRandom(), 0.7055475f);
  EXPECT_EQ(host.console().randomState(), 11837123u);
  std::uint32_t state = 11837123u;
  for (int i = 0; i < 1000; ++i) {
    // Each step is state = (state × 16598013 + 12820163) mod 2^24, computed in 64 bits so the
    // product cannot overflow. The draw is the new state over 2^24, which always lies in [0, 1).
    state = static_cast<std::uint32_t>((state * 16598013ull + 12820163ull) % 16777216ull);
    ASSERT_EQ(host.console().nextRandom(), static_cast<float>(state) / 16777216.0f);
  }
}

TEST(ConsoleRandom, SeedingReplacesBits8To23Only) {
  MemoryHost host;
  host.console().nextRandom();  // state 11837123 = 0xB49EC3
  // 36000.5 is 0x40E1941000000000: word b4b5 = 0x9410, word b6b7 = 0x40E1 -> 0xD4F1.
  host.console().seedRandom(36000.5);
  // The low byte 0xC3 of the earlier state survives, and 0x9410 XOR 0x40E1 = 0xD4F1 fills bits 8
  // to 23.
  EXPECT_EQ(host.console().randomState(), 0xD4F1C3u);
}

TEST(ConsoleClock, ReadingsWithinOneTickAreEqualAndStepByTicks) {
  MemoryHost host;
  // Starting 0.001 s into tick 100, another 0.9 tick stays inside that tick while 0.2 more crosses
  // into the next one. So only the second reading moves, by about one tick.
  host.clock.seconds = 100 * kTickSeconds + 0.001;
  const float first = host.console().clockSeconds();
  host.clock.advance(kTickSeconds * 0.9);
  EXPECT_EQ(host.console().clockSeconds(), first);
  host.clock.advance(kTickSeconds * 0.2);
  EXPECT_GT(host.console().clockSeconds(), first);
  EXPECT_NEAR(host.console().clockSeconds() - first, kTickSeconds, 0.011);
}

TEST(ConsoleClock, DateAndTimeTexts) {
  MemoryHost host;
  host.clock.date = {2026, 12, 3, 0};
  host.clock.seconds = 13 * 3600 + 5 * 60 + 59.7;
  // Month, day and year, with month and day padded to two digits.
  EXPECT_EQ(host.console().dateText(), "12-03-2026");
  // 13:05:59.7 rounds to the nearest second and carries into the minute.
  EXPECT_EQ(host.console().timeText(), "13:06:00");
  host.clock.seconds = 9 * 3600 + 7;
  EXPECT_EQ(host.console().timeText(), "09:00:07");
}

TEST(ConsoleTick, FirstTickComesAfterEighteenTicksAndDueTicksMerge) {
  MemoryHost host;
  int handled = 0;
  // One period is 18 ticks: at 17.5 ticks nothing is due, and at 18.5 the handler runs once.
  host.console().startTick(1, [&] { ++handled; });
  host.clock.advance(17.5 * kTickSeconds);
  host.console().pollEvents();
  EXPECT_EQ(handled, 0);
  host.clock.advance(1.0 * kTickSeconds);
  host.console().pollEvents();
  EXPECT_EQ(handled, 1);
  host.clock.advance(3 * 18 * kTickSeconds);  // three periods fall due while nobody polls
  host.console().pollEvents();
  // Three overdue periods merge into a single call, so the second poll finds nothing due and the
  // count reaches only 2.
  host.console().pollEvents();
  EXPECT_EQ(handled, 2);
  // After tickOff nothing more is called, even 10 s later.
  host.console().tickOff();
  host.clock.advance(10.0);
  host.console().pollEvents();
  EXPECT_EQ(handled, 2);
}

TEST(ConsoleTick, PollingForATickNotYetDueSleepsInsteadOfSpinning) {
  MemoryHost host;
  int handled = 0;
  host.console().startTick(1, [&] { ++handled; });
  int polls = 0;
  while (handled == 0) {
    host.console().pollEvents();
    // The bound fails the test if polling spins instead of sleeping until the tick is due.
    ASSERT_LT(++polls, 1000);
  }
  // The clock must have moved just the 18 ticks from 36000 s, where this host's clock starts.
  EXPECT_NEAR(host.clock.seconds - 36000.0, 18 * kTickSeconds, 0.05);
}

TEST(ConsoleTick, AKeyTypedDuringTheTickWaitEndsTheSleepAndIsKept) {
  MemoryHost host;
  // Keeps empty input counted as open, so waiting does not end the program.
  host.keys.closedWhenEmpty = false;
  const double start = host.clock.seconds;
  host.keys.typeAt(start + 0.3, "k");
  int handled = 0;
  host.console().startTick(1, [&] { ++handled; });
  host.console().pollEvents();
  host.console().pollEvents();  // the second poll in a row sleeps
  EXPECT_EQ(handled, 0);
  EXPECT_NEAR(host.clock.seconds - start, 0.3, 0.01) << "woken by the key, not by the tick";
  // The key that cut the sleep short is still queued.
  EXPECT_EQ(host.console().readKey(), "k");
}

TEST(ConsoleKeyboard, ReadKeyReturnsOldestKeyOrEmpty) {
  MemoryHost host;
  host.keys.closedWhenEmpty = false;
  // An empty queue gives the empty string instead of blocking.
  EXPECT_EQ(host.console().readKey(), "");
  host.keys.typeAhead("\x1b");
  // A two-byte key with a zero first byte is built with an explicit length and read back as one
  // unit.
  host.keys.typeAhead(std::string("\0H", 2));
  EXPECT_EQ(host.console().readKey(), "\x1b");
  EXPECT_EQ(host.console().readKey(), std::string("\0H", 2));
}

TEST(ConsoleKeyboard, WaitForKeyPressIgnoresKeysAlreadyPending) {
  MemoryHost host;
  host.keys.typeAhead("a");
  host.keys.typeAt(36005.0, "b");
  // Key a was already pending, so the wait lasts until b arrives at 36005 s, and neither key is
  // consumed.
  host.console().waitForKeyPress();
  EXPECT_GE(host.clock.seconds, 36005.0);
  EXPECT_EQ(host.console().readKey(), "a");
  EXPECT_EQ(host.console().readKey(), "b");
}

TEST(ConsoleKeyboard, PauseEndsAfterEighteenTicksOrAtAKeyThatStaysPending) {
  MemoryHost host;
  host.keys.closedWhenEmpty = false;
  host.console().pauseSeconds(1);
  // A one-second pause is 18 ticks, within one tick.
  EXPECT_NEAR(host.clock.seconds - 36000.0, 18 * kTickSeconds, kTickSeconds);
  host.keys.typeAt(host.clock.seconds + 0.3, "k");
  const double start = host.clock.seconds;
  // A key 0.3 s in ends the second pause early and stays pending for readKey.
  host.console().pauseSeconds(1);
  EXPECT_NEAR(host.clock.seconds - start, 0.3, 0.01);
  EXPECT_EQ(host.console().readKey(), "k");
}

TEST(ConsoleKeyboard, WaitingWithInputClosedEndsTheProgram) {
  MemoryHost host;
  // With input closed, a wait for a key, or 100 reads in a row with nothing else between them,
  // ends the program.
  EXPECT_TRUE(host.runProgram([&] { host.console().waitForKeyPress(); }));
  EXPECT_TRUE(host.runProgram([&] {
    for (int i = 0; i < 100; ++i) host.console().readKey();
  }));
}

TEST(ConsoleKeyboard, PollingOnceAPassWithClosedInputDoesNotEndTheProgram) {
  MemoryHost host;
  // A print between reads makes each read one poll per pass, which does not end the program.
  EXPECT_FALSE(host.runProgram([&] {
    for (int i = 0; i < 100; ++i) {
      host.console().readKey();
      host.console().printText("x");
    }
  }));
}

TEST(ConsoleStop, AClosedWindowIsTheEscapeKeyOnceWhereNoTestCanAbort) {
  MemoryHost host;
  host.keys.closedWhenEmpty = false;
  host.keys.typeAhead("a");
  host.keys.windowClosed = true;
  EXPECT_EQ(host.console().readKey(), "a");
  // Pending keys come first, then the closed window gives one Escape, then only empty reads.
  EXPECT_EQ(host.console().readKey(), "\x1b");
  EXPECT_EQ(host.console().readKey(), "");
  // With no abort armed, the closed window leaves the program running.
  EXPECT_FALSE(host.runProgram([&] { host.console().printText("x"); }));
}

TEST(ConsoleStop, AClosedWindowRunsTheArmedAbortAtTheNextOperation) {
  MemoryHost host;
  int aborts = 0;
  // The armed abort runs once, at the first console operation after the window closes, and ends
  // the program as completed.
  host.console().armAbort([&] {
    ++aborts;
    host.console().endProgram();
  });
  // This print comes before the window closes, so the abort does not fire here.
  host.console().printText("x");
  host.keys.windowClosed = true;
  EXPECT_TRUE(host.runProgram([&] { host.console().printText("y"); }));
  EXPECT_EQ(aborts, 1);
  EXPECT_EQ(host.lastEnd.status, ExitStatus::Completed);
}

// Putting the last screen away is the program's last word with a window system; one found gone
// then turns a completed end into the loss, and leaves a failure's status as it is.
TEST(ConsoleStop, AWindowSystemFoundGoneAtTheEndIsTheLossOfACompletedRunOnly) {
  // given is the status passed to endProgram, and ended is what the host must record.
  const struct {
    ExitStatus given;
    ExitStatus ended;
  } cases[] = {{ExitStatus::Completed, ExitStatus::WindowLost},
               {ExitStatus::Failed, ExitStatus::Failed}};
  for (const auto& end : cases) {
    MemoryHost host;
    // onFinish runs while the last screen is put away, which is the moment the window system is
    // found gone.
    host.display.onFinish = [&host] { host.keys.windowSystemLost = true; };
    EXPECT_TRUE(host.runProgram([&] { host.console().endProgram(end.given); }));
    EXPECT_EQ(host.lastEnd.status, end.ended) << "ended with " << exitCodeOf(end.given);
  }
}

// A terminal holds frames back to send them together; every wait and every piece of work on the
// drive first sends what was drawn, so that the screen stands complete while it lasts.
struct HeldFramesCase {
  // Printed by PrintTo and used as the instance name.
  const char* name;
  // Optional step run before the drawing, so any send it causes comes too early to count.
  std::function<void(MemoryHost&)> prepare;
  // The wait or drive operation that must send the held frames.
  std::function<void(MemoryHost&)> wait;
};

void PrintTo(const HeldFramesCase& wait, std::ostream* out) {
  *out << wait.name;
}

class ConsoleHeldFrames : public ::testing::TestWithParam<HeldFramesCase> {};

TEST_P(ConsoleHeldFrames, AreShownBeforeTheProgramWaitsOrWorksOnTheDrive) {
  test::ScratchDirectory drive;
  ConsoleSettings settings;
  settings.driveRoot = drive.path();
  MemoryHost host(settings);
  host.keys.closedWhenEmpty = false;
  if (GetParam().prepare) GetParam().prepare(host);
  host.console().printText("drawn");
  // The number of presents so far marks where frames after the drawing begin.
  const std::size_t drawn = host.display.presents.size();
  // No wait may end the program here, because empty input stays open.
  ASSERT_FALSE(host.runProgram([&] { GetParam().wait(host); }));
  const auto& shown = host.display.presentsWhenHeldBackShown;
  // Each entry is a position in presents at which held frames were sent; one at or past drawn
  // means the drawing went out.
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](std::size_t at) { return at >= drawn; }))
      << "nothing sent after the last drawing";
}

INSTANTIATE_TEST_SUITE_P(
    Waits, ConsoleHeldFrames,
    ::testing::Values(
        HeldFramesCase{"KeyPress", nullptr,
                       [](MemoryHost& host) {
                         // The key arrives 0.2 s later, so the wait ends.
                         host.keys.typeAt(host.clock.seconds + 0.2, "k");
                         host.console().waitForKeyPress();
                       }},
        HeldFramesCase{"Pause", nullptr, [](MemoryHost& host) { host.console().pauseSeconds(1); }},
        HeldFramesCase{"ClockWait", nullptr,
                       [](MemoryHost& host) { host.console().waitSeconds(0.5); }},
        HeldFramesCase{"EmptyReads", nullptr,
                       [](MemoryHost& host) {
                         // Three empty reads in a row count as a wait.
                         for (int read = 0; read < 3; ++read) host.console().readKey();
                       }},
        HeldFramesCase{"TickWait", nullptr,
                       [](MemoryHost& host) {
                         host.console().startTick(1, [] {});
                         host.console().pollEvents();
                         // Only the second poll in a row sleeps.
                         host.console().pollEvents();
                       }},
        HeldFramesCase{"Command", nullptr,
                       [](MemoryHost& host) { host.console().runCommand("DIR"); }},
        HeldFramesCase{"DirectoryMade", nullptr,
                       [](MemoryHost& host) { host.console().makeDirectory("HELD"); }},
        HeldFramesCase{"FileWritten",
                       [](MemoryHost& host) { host.console().openForWriting("HELD.TXT"); },
                       [](MemoryHost& host) {
                         // The file was opened in prepare, before the drawing, so the send must
                         // come from the write or the close.
                         host.console().writeText("line", LineEnd::End);
                         host.console().closeAll();
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace keldoran
