/*
 * Tests FdKeySource, which turns bytes read from a pipe or pseudo-terminal into keys, and
 * RawInputMode, which changes a terminal's input flags. The pipe tests cover input that has ended,
 * a lone ESC and timed waits. The pty tests drive the escape wait with an injected clock. They
 * also check that a terminal's answers to queries are taken out of the byte stream without
 * becoming keys, that raw mode keeps bytes typed before it was entered, and that leaving raw mode
 * restores the flags.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <string>
#include <thread>

#include "host/terminal/FdKeySource.h"
#include "host/terminal/RawInputMode.h"
#include "host/terminal/TerminalSession.h"

namespace keldoran::test {
namespace {

using Keys = std::deque<std::string>;

void writeAll(int fd, std::string_view bytes) {
  // A short write fails the test, so later reads see exactly these bytes.
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Collects keys until `count` have come or a minute has passed.
Keys collectAtLeast(FdKeySource& source, std::size_t count) {
  Keys keys;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  // One collectKeys may deliver nothing yet; waiting 0.1 s between tries lets late bytes and the
  // escape wait arrive, and input that has closed ends the loop early.
  while (keys.size() < count && std::chrono::steady_clock::now() < deadline) {
    source.collectKeys(keys);
    if (keys.size() < count && source.waitForInput(0.1) == InputState::Closed) break;
  }
  return keys;
}

class PipeKeysTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe(ends), 0); }
  void TearDown() override {
    ::close(ends[0]);
    // closeWriter sets ends[1] to -1, so the write end is closed only once.
    if (ends[1] >= 0) ::close(ends[1]);
  }
  void closeWriter() {
    ::close(ends[1]);
    ends[1] = -1;
  }
  int ends[2] = {-1, -1};
};

TEST_F(PipeKeysTest, BytesOfAClosedPipeAreKeysAndThenInputIsClosedForGood) {
  // The expected keys show the \n after \r giving no key of its own, ESC [ A becoming one two-byte
  // key that starts with NUL, and the trailing ESC counting as Escape because nothing can follow
  // on a closed pipe.
  writeAll(ends[1], "a\x1b[Ab\r\n\x1b");
  closeWriter();
  FdKeySource source(ends[0], DeviceKind::Stream);
  Keys keys;
  source.collectKeys(keys);
  EXPECT_EQ(keys, (Keys{"a", std::string{'\0', 72}, "b", "\r", "\x1b"}));
  EXPECT_EQ(source.waitForInput(5.0), InputState::Closed);
  // Once closed, input stays closed, whether the wait asked for is 5 seconds or negative.
  EXPECT_EQ(source.waitForInput(-1), InputState::Closed);
}

TEST_F(PipeKeysTest, AnEmptyClosedPipeIsClosedAtOnce) {
  closeWriter();
  FdKeySource source(ends[0], DeviceKind::Stream);
  Keys keys;
  const auto start = std::chrono::steady_clock::now();
  while (source.waitForInput(5.0) == InputState::Open) source.collectKeys(keys);
  EXPECT_TRUE(keys.empty());
  // Under a second despite the 5-second timeout: end of input ends the wait at once.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(PipeKeysTest, ALoneEscapeAtTheEndOfWhatAPipeHoldsIsEscape) {
  writeAll(ends[1], "\x1b");
  FdKeySource source(ends[0], DeviceKind::Stream);
  Keys keys;
  source.collectKeys(keys);
  // A Stream source gives a lone ESC no escape wait, unlike the terminal source below.
  EXPECT_EQ(keys, Keys{"\x1b"});
}

TEST_F(PipeKeysTest, WaitingForAnOpenPipeSleepsUntilTheTimeout) {
  FdKeySource source(ends[0], DeviceKind::Stream);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(source.waitForInput(0.05), InputState::Open);
  // 45 ms rather than 50 leaves room for timer rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
}

TEST_F(PipeKeysTest, AWaitEndsWhenTheOtherDescriptorIsReadableAndOnlyWhileAsked) {
  int other[2] = {-1, -1};
  ASSERT_EQ(::pipe(other), 0);
  FdKeySource source(ends[0], DeviceKind::Stream);
  source.wakeAlsoOn(other[0]);
  writeAll(other[1], "e");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(source.waitForInput(30.0), InputState::Open);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  // The "e" was never read, so other[0] is still readable; the full 50 ms wait shows it is no
  // longer watched.
  source.wakeAlsoOn(-1);
  const auto again = std::chrono::steady_clock::now();
  EXPECT_EQ(source.waitForInput(0.05), InputState::Open);
  EXPECT_GE(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(45));
  ::close(other[0]);
  ::close(other[1]);
}

class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
  void TearDown() override {
    ::close(master);
    ::close(slave);
  }
  int master = -1;
  int slave = -1;
};

// The time as the test sets it: the escape wait is counted by it, not by the machine.
FdKeySource::Clock::time_point testTime{std::chrono::hours(1)};
FdKeySource::Clock::time_point testNow() {
  return testTime;
}

// Waits until the terminal's bytes can be read, however busy the machine.
void awaitInput(int fd) {
  pollfd ready{fd, POLLIN, 0};
  // A timeout of up to a minute keeps a busy machine from failing the test; poll returns 1 once
  // the one descriptor is readable.
  ASSERT_EQ(::poll(&ready, 1, 60000), 1);
}

TEST_F(PtyTest, ATerminalsLoneEscapeIsEscapeOnceTheWaitHasPassedAndSequencesAreKeys) {
  using std::chrono::milliseconds;
  RawInputMode raw;
  ASSERT_TRUE(raw.enter(slave));
  FdKeySource source(slave, DeviceKind::Terminal, {}, testNow);
  writeAll(master, "\x1b");
  awaitInput(slave);
  Keys keys;
  source.collectKeys(keys);
  EXPECT_TRUE(keys.empty()) << "a sequence may still follow";
  testTime += FdKeySource::kEscapeWait - milliseconds(1);
  source.collectKeys(keys);
  EXPECT_TRUE(keys.empty()) << "still within the wait";
  // The ESC becomes a key only when the full kEscapeWait has passed, not a millisecond earlier.
  testTime += milliseconds(1);
  source.collectKeys(keys);
  EXPECT_EQ(keys, Keys{"\x1b"});

  // The rest of a sequence that comes within the wait makes it one key.
  keys.clear();
  writeAll(master, "\x1b[");
  awaitInput(slave);
  source.collectKeys(keys);
  EXPECT_TRUE(keys.empty());
  // Time stays just inside the wait, so "6~" completes "\x1b[" into one key, and "\x1bOQ" follows
  // as a second key.
  testTime += FdKeySource::kEscapeWait - milliseconds(1);
  writeAll(master, "6~\x1bOQ");
  EXPECT_EQ(collectAtLeast(source, 2), (Keys{std::string{'\0', 81}, std::string{'\0', 60}}));
}

TEST_F(PtyTest, ThePixelQuestionsAnswersAreReadAmongKeysWithoutEatingThem) {
  RawInputMode raw;
  ASSERT_TRUE(raw.enter(slave));
  FdKeySource source(slave, DeviceKind::Terminal);
  // The letters x, y and z surround two answers; those must set kittyGraphics and sixel while only
  // the letters become keys.
  writeAll(master, "x\x1b_Gi=31;OK\x1b\\y\x1b[?62;4;22cz");
  const TerminalAnswers answers = askForPixels(slave, source, std::chrono::seconds(5));
  EXPECT_TRUE(answers.kittyGraphics);
  EXPECT_TRUE(answers.sixel);

  // The questions went to the terminal.
  std::string asked(256, '\0');
  const ssize_t got = ::read(master, asked.data(), asked.size());
  ASSERT_GT(got, 0);
  // The master side reads exactly the query bytes that askForPixels sent.
  EXPECT_EQ(asked.substr(0, static_cast<std::size_t>(got)), kPixelCapabilityQuery);

  // An answer that comes too late is no key either (its final S would read as F4).
  writeAll(master, "\x1b[?1;0;16Sq");
  EXPECT_EQ(collectAtLeast(source, 4), (Keys{"x", "y", "z", "q"}));
}

TEST_F(PtyTest, ATerminalThatAnswersNothingKeepsItsKeysAndEndsTheWait) {
  RawInputMode raw;
  ASSERT_TRUE(raw.enter(slave));
  FdKeySource source(slave, DeviceKind::Terminal);
  writeAll(master, "ab");
  // With nothing answered, the 20 ms limit ends the wait, and the a and b already queued stay
  // keys.
  const TerminalAnswers answers = askForPixels(slave, source, std::chrono::milliseconds(20));
  EXPECT_FALSE(answers.deviceAttributes);
  EXPECT_FALSE(answers.kittyGraphics);
  EXPECT_EQ(collectAtLeast(source, 2), (Keys{"a", "b"}));
}

TEST_F(PtyTest, AnOwedAnswerIsNotedWheneverItComesAndKeysAroundItStayKeys) {
  RawInputMode raw;
  ASSERT_TRUE(raw.enter(slave));
  FdKeySource source(slave, DeviceKind::Terminal);
  // The cursor-position answer between a and b is recognised, and owed returns to None.
  source.owe(OwedAnswer::CursorPosition, FdKeySource::Clock::now());
  writeAll(master, "a\x1b[24;1Rb");
  EXPECT_EQ(collectAtLeast(source, 2), (Keys{"a", "b"}));
  EXPECT_EQ(source.owed(), OwedAnswer::None);

  // At the end the owed answer is waited for and read away with all before it.
  source.owe(OwedAnswer::DeviceAttributes, FdKeySource::Clock::now());
  // Written from another thread while readOwedAnswer waits for up to 60 seconds; joined before the
  // checks.
  std::thread terminal([this] { writeAll(master, "c\x1b[4;480;800t\x1b[?62;4c"); });
  source.readOwedAnswer(std::chrono::seconds(60));
  terminal.join();
  EXPECT_EQ(source.owed(), OwedAnswer::None);
  pollfd left{slave, POLLIN, 0};
  // Zero-timeout poll returning 0 shows that everything up to and including the answer, c as well,
  // was read.
  EXPECT_EQ(::poll(&left, 1, 0), 0) << "the answers were left for the next reader";
}

TEST_F(PtyTest, RawModeKeepsKeysTypedBeforeItAndStopsEchoButNotCtrlC) {
  writeAll(master, "x\x1b");  // typed while the shell still had the terminal
  // Gives the pty time to queue the bytes before raw mode is entered.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  RawInputMode raw;
  ASSERT_TRUE(raw.enter(slave));
  FdKeySource source(slave, DeviceKind::Terminal);
  // Typed before the program started, the lone ESC is the Escape key at the very first read.
  Keys firstRead;
  source.collectKeys(firstRead);
  EXPECT_EQ(firstRead, (Keys{"x", "\x1b"}));

  termios now{};
  ASSERT_EQ(::tcgetattr(slave, &now), 0);
  // Canonical input and echo are off, but ISIG stays on, so Ctrl-C still raises a signal.
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(now.c_lflag & ISIG, 0u);

  raw.leave();
  ASSERT_EQ(::tcgetattr(slave, &now), 0);
  EXPECT_NE(now.c_lflag & ECHO, 0u);
  EXPECT_NE(now.c_lflag & ICANON, 0u);
}

TEST(RawInputModeTest, APipeIsNoTerminal) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  RawInputMode raw;
  // enter fails on a descriptor that is not a terminal and leaves raw mode inactive.
  EXPECT_FALSE(raw.enter(ends[0]));
  EXPECT_FALSE(raw.active());
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace keldoran::test
