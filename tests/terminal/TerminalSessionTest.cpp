/*
 * Tests the terminal host code. Table tests check how a cursor report is picked out of typed
 * bytes, where a session starts, and which colour depth COLORTERM and TERM give. The pty tests
 * open a pseudo-terminal pair and play the terminal on the master side, from the test itself or
 * from a thread. They run the program's code either in-process or in a child forked by runOnPty,
 * with the slave as standard input and output. Results come back through the child's exit status,
 * a pipe, the bytes drained from the master and the slave's termios settings once the child has
 * ended.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>

#include "base/StopSignal.h"
#include "host/terminal/CursorQuery.h"
#include "host/terminal/RawInputMode.h"
#include "host/terminal/TerminalRestore.h"
#include "host/terminal/TerminalSession.h"

namespace keldoran::test {
namespace {

TEST(CursorReportTest, FindsTheAnswerAmongTypedKeys) {
  struct Case {
    std::string input;
    std::optional<TextPosition> position;
    std::string other;
  };
  // Each case expects the report to be found anywhere in the input, with all other bytes kept in
  // order. A stray ESC before a report stays in otherBytes, while a sequence with another final
  // byte, or without its 'R', is no report.
  const Case cases[] = {
      {"\x1b[12;5R", TextPosition{12, 5}, ""},
      {"ab\x1b[3;1Rcd", TextPosition{3, 1}, "abcd"},
      {"\x1b[A\x1b\x1b[40;80R", TextPosition{40, 80}, "\x1b[A\x1b"},
      {"\x1b[5~", std::nullopt, "\x1b[5~"},
      {"\x1b[12;5", std::nullopt, "\x1b[12;5"},
      {"", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const CursorReport report = parseCursorReport(c.input);
    EXPECT_EQ(report.position, c.position) << ::testing::PrintToString(c.input);
    EXPECT_EQ(report.otherBytes, c.other) << ::testing::PrintToString(c.input);
  }
}

TEST(StartPlacementTest, TheCursorEndsNoLowerThanTheScreensLastRow) {
  struct Case {
    std::optional<TextPosition> reported;
    TerminalSize size;
    StartPlacement expected;
  };
  // The cases expect the row capped at 25 and at the screen's height, the column at 80, and an
  // unknown position taken as the last row. Row 40 on 50 rows becomes row 25 with 40 − 25 = 15
  // lines scrolled; an unknown position on 50 rows scrolls 25.
  const Case cases[] = {
      {TextPosition{10, 1}, {80, 50}, {{10, 1}, 0}},
      {TextPosition{25, 1}, {80, 50}, {{25, 1}, 0}},
      {TextPosition{40, 3}, {80, 50}, {{25, 3}, 15}},
      {std::nullopt, {80, 50}, {{25, 1}, 25}},
      {std::nullopt, {80, 24}, {{24, 1}, 0}},
      {TextPosition{5, 200}, {200, 60}, {{5, 80}, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(startPlacementOf(c.reported, c.size), c.expected);
  }
}

class PtyFixture : public ::testing::Test {
 protected:
  // Sets up a 100-column by 40-row pty; tests that need no size open their own.
  void SetUp() override {
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 40;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
  }
  void TearDown() override {
    ::close(master);
    ::close(slave);
  }

  // Everything the program side has written so far.
  std::string drainMaster() {
    std::string bytes;
    char buffer[4096];
    pollfd ready{master, POLLIN, 0};
    // Reads until nothing arrives for 50 ms or a read fails, so it returns once the writer has
    // gone quiet rather than at end of file.
    while (::poll(&ready, 1, 50) > 0) {
      const ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
  }

  int master = -1;
  int slave = -1;
};

TEST_F(PtyFixture, TheCursorQueryKeepsKeysTypedAroundTheAnswer) {
  // Raw input must be in force before the query; the assertion stops the test if it can't be
  // entered.
  RawInputMode raw;
  ASSERT_TRUE(raw.enter(slave));
  // Plays the terminal: reads until the query has arrived, then answers with a typed 'k' ahead of
  // the report.
  std::thread terminal([this] {
    std::string seen;
    char buffer[64];
    while (seen.find("\x1b[6n") == std::string::npos) {
      const ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got <= 0) return;
      seen.append(buffer, static_cast<std::size_t>(got));
    }
    const std::string answer = "k\x1b[7;3R";
    (void)::write(master, answer.data(), answer.size());
  });
  std::string typedAhead;
  const auto position = queryCursorPosition(slave, slave, std::chrono::seconds(2), typedAhead);
  // Joined before the checks, so the thread has finished writing whatever the query returned.
  terminal.join();
  EXPECT_EQ(position, (TextPosition{7, 3}));
  EXPECT_EQ(typedAhead, "k");
}

// The wait ends by the timeout, without an answer; a key typed meanwhile neither ends it early
// nor is lost. (Waiting forever would hang the test until its own time limit.)
TEST_F(PtyFixture, ATerminalThatDoesNotAnswerEndsTheWaitAtTheTimeoutKeepingKeys) {
  RawInputMode raw;
  ASSERT_TRUE(raw.enter(slave));
  (void)::write(master, "q", 1);
  std::string typedAhead;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(queryCursorPosition(slave, slave, std::chrono::milliseconds(100), typedAhead),
            std::nullopt);
  // A lower bound only: a busy machine makes the wait longer, never shorter.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_EQ(typedAhead, "q");
  // The query is the only thing written to the terminal.
  EXPECT_EQ(drainMaster(), "\x1b[6n");
}

// Runs `body` in a child process whose standard input and output are the pty's slave side.
pid_t runOnPty(int slave, int master, void (*body)()) {
  // The child closes its copy of the master so only the parent plays the terminal.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(master);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    // After the body, _exit ends the child without running atexit handlers or static destructors
    // inherited from the test process.
    body();
    ::_exit(0);
  }
  // The parent gets the child's pid, or -1 if fork failed.
  return child;
}

TEST_F(PtyFixture, CtrlCEndsTheProgramAtOnceWithTheTerminalGivenBack) {
  const pid_t child = runOnPty(slave, master, [] {
    // Run as a background job the tests inherit Ctrl+C ignored, which the program keeps ignored.
    std::signal(SIGINT, SIG_DFL);
    installStopSignalPolicy(restoreTerminal);  // as the program's main installs it
    TerminalSession session(0, DeviceKind::Terminal, 1, DeviceKind::Terminal, ColourDepth::Ansi16);
    // With the default action restored, the signal must end the child; an exit status of 3 would
    // show it was survived.
    std::raise(SIGINT);
    ::_exit(3);  // not reached: the signal ends the program
  });
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGINT);

  const std::string output = drainMaster();
  // The start sequence turns autowrap and the cursor off (modes 7 and 25), and the restore turns
  // them back on; the restore must come after the start.
  const std::size_t started = output.find("\x1b[?7l\x1b[?25l");
  const std::size_t restored = output.find("\x1b[?7h\x1b[?25h");
  EXPECT_NE(started, std::string::npos) << ::testing::PrintToString(output);
  EXPECT_NE(restored, std::string::npos) << ::testing::PrintToString(output);
  EXPECT_LT(started, restored);
  termios settings{};
  // Echo and canonical input are expected back on the slave once the child is gone.
  ASSERT_EQ(::tcgetattr(slave, &settings), 0);
  EXPECT_NE(settings.c_lflag & ECHO, 0u);
  EXPECT_NE(settings.c_lflag & ICANON, 0u);
}

TEST_F(PtyFixture, ASessionScrollsTheShellUpAndStartsWhereTheCursorStood) {
  // The terminal answers the query: its cursor stands on row 33 of 40.
  (void)::write(master, "\x1b[33;1R", 7);
  // The child reports its start cursor to the parent through this pipe.
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  // Only a captureless lambda converts to the function pointer runOnPty takes, so the write end
  // reaches it through a static.
  static int reportFd;
  reportFd = report[1];
  const pid_t child = runOnPty(slave, master, [] {
    TerminalSession session(0, DeviceKind::Terminal, 1, DeviceKind::Terminal, ColourDepth::Ansi16);
    const TextPosition start = session.startCursor();
    const int values[2] = {start.row, start.column};
    (void)::write(reportFd, values, sizeof values);
    Screen screen;
    session.display().present(screen, {}, {});
    session.display().finish(screen, screen, {25, 1});
    // restore is called twice to check that the second call adds nothing.
    session.restore();
    session.restore();
  });
  ::close(report[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  int values[2] = {0, 0};
  // The parent closed its write end first, so this read ends rather than blocks if the child wrote
  // nothing.
  EXPECT_EQ(::read(report[0], values, sizeof values), static_cast<ssize_t>(sizeof values));
  ::close(report[0]);
  // Row 33 is beyond the row-25 limit the placement cases show, so the start is lifted to row 25.
  EXPECT_EQ(values[0], 25);
  EXPECT_EQ(values[1], 1);

  const std::string output = drainMaster();
  // Eight lines scrolled at the bottom row lift row 33 to row 25.
  EXPECT_NE(output.find("\x1b[40;1H\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\x1b[?7l"), std::string::npos)
      << ::testing::PrintToString(output);
  // After finish, restoring again sends nothing more to the screen.
  EXPECT_EQ(output.find("\x18"), std::string::npos) << ::testing::PrintToString(output);
  termios settings{};
  ASSERT_EQ(::tcgetattr(slave, &settings), 0);
  EXPECT_NE(settings.c_lflag & ECHO, 0u);
}

// The terminal changes size while the program waits: the screen drawn anew goes out at once, not
// when the wait ends.
TEST_F(PtyFixture, AScreenDrawnAnewWhileTheProgramWaitsIsSentAtOnce) {
  (void)::write(master, "\x1b[5;1R", 6);
  const pid_t child = runOnPty(slave, master, [] {
    TerminalSession session(0, DeviceKind::Terminal, 1, DeviceKind::Terminal, ColourDepth::Ansi16);
    Screen screen;
    const std::string text = "REDRAWN";
    for (std::size_t at = 0; at < text.size(); ++at) {
      screen.cell(1, static_cast<int>(at) + 1) =
          Cell{static_cast<std::uint8_t>(text[at]), 7, 0, true};
    }
    ScreenDamage damage;
    damage.cells = {1, 1, 1, static_cast<int>(text.size())};
    session.display().present(screen, damage, {});
    session.display().showHeldBack(screen);
    // The resize arrives after the screen is held back; refresh must send it while the program is
    // still waiting.
    std::raise(SIGWINCH);
    session.display().refresh(screen, {});
    ::_exit(0);  // still waiting: nothing else sends what is held
  });
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string output = drainMaster();
  const std::size_t first = output.find("REDRAWN");
  ASSERT_NE(first, std::string::npos) << ::testing::PrintToString(output);
  // A second copy shows that the redraw itself was written, not only the first present.
  EXPECT_NE(output.find("REDRAWN", first + 1), std::string::npos)
      << ::testing::PrintToString(output);
}

TEST_F(PtyFixture, WithKeysFromAPipeTheCursorIsStillAskedOfTheOutputTerminal) {
  (void)::write(master, "\x1b[7;4R", 7);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  static int reportFd;
  reportFd = report[1];
  const pid_t child = runOnPty(slave, master, [] {
    // With standard input on /dev/null, the answer can only be read from the output terminal.
    const int nothing = ::open("/dev/null", O_RDONLY);
    ::dup2(nothing, 0);
    TerminalSession session(0, DeviceKind::Stream, 1, DeviceKind::Terminal, ColourDepth::Ansi16);
    const TextPosition start = session.startCursor();
    const int values[2] = {start.row, start.column};
    (void)::write(reportFd, values, sizeof values);
  });
  ::close(report[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  int values[2] = {0, 0};
  EXPECT_EQ(::read(report[0], values, sizeof values), static_cast<ssize_t>(sizeof values));
  ::close(report[0]);
  EXPECT_EQ(values[0], 7);
  EXPECT_EQ(values[1], 4);
  EXPECT_NE(drainMaster().find("\x1b[6n"), std::string::npos);
}

// A terminal that answers late: only once the program has gone on without the answer. Whatever it
// answers must not be left for the program that reads the terminal next.
void runSessionWithKeysFromTheTerminal() {
  // Chooses sixel output so that pixel questions come into play; the test expects them only when
  // the cursor was answered at once.
  TerminalSession session(0, DeviceKind::Terminal, 1, DeviceKind::Terminal, ColourDepth::Ansi16,
                          PixelChoice::Sixel);
  Screen screen;
  session.display().finish(screen, screen, {1, 1});
  session.restore();
}

void runSessionWithKeysFromAPipe() {
  const int nothing = ::open("/dev/null", O_RDONLY);
  ::dup2(nothing, 0);
  TerminalSession session(0, DeviceKind::Stream, 1, DeviceKind::Terminal, ColourDepth::Ansi16);
  Screen screen;
  session.display().finish(screen, screen, {1, 1});
  session.restore();
}

TEST(LateTerminalTest, LateAnswersAreReadAwayBeforeTheTerminalIsGivenBack) {
  struct Case {
    const char* name;
    bool cursorAnsweredAtOnce;  // else the cursor question too is answered late
    void (*program)();
  };
  for (const Case& c :
       {Case{"cursor late", false, runSessionWithKeysFromTheTerminal},
        Case{"pixel questions late", true, runSessionWithKeysFromTheTerminal},
        Case{"keys from a pipe, cursor late", false, runSessionWithKeysFromAPipe}}) {
    SCOPED_TRACE(c.name);
    int master = -1;
    int slave = -1;
    // A fresh pty for each case, so no answer left over from one case reaches the next.
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    std::atomic<bool> programEnded = false;
    std::string asked;
    std::thread terminal([&] {
      bool cursorAnswered = false;
      bool attributesAnswered = false;
      // Polls in 20 ms steps so the loop sees programEnded soon after the child is reaped.
      while (!programEnded) {
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, 20) <= 0) continue;
        char buffer[4096];
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0) break;
        asked.append(buffer, static_cast<std::size_t>(got));
        const std::size_t cursor = asked.find("\x1b[6n");
        // A late answer is sent only once more bytes follow the 4-byte query, that is, once the
        // program has gone on writing without it.
        if (!cursorAnswered && cursor != std::string::npos &&
            (c.cursorAnsweredAtOnce || asked.size() > cursor + 4)) {
          const std::string_view answer = "\x1b[24;1R";
          (void)::write(master, answer.data(), answer.size());
          cursorAnswered = true;
        }
        const std::size_t attributes = asked.find("\x1b[c");
        // The attributes query is likewise answered only after something follows its 3 bytes.
        if (!attributesAnswered && attributes != std::string::npos &&
            asked.size() > attributes + 3) {
          const std::string_view answers = "\x1b[4;480;800t\x1b[?62;4c";
          (void)::write(master, answers.data(), answers.size());
          attributesAnswered = true;
        }
      }
    });
    const pid_t child = runOnPty(slave, master, c.program);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    // Set only after waitpid, so the thread answers for the child's whole life; asked is read only
    // after join, when the thread no longer writes it.
    programEnded = true;
    terminal.join();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // A terminal that left a question unanswered is asked nothing more.
    const bool pixelsAsked = asked.find(kPixelCapabilityQuery) != std::string::npos;
    EXPECT_EQ(pixelsAsked, c.cursorAnsweredAtOnce) << ::testing::PrintToString(asked);
    // The next program reads a line: only the Enter typed now.
    (void)::write(master, "\n", 1);
    pollfd line{slave, POLLIN, 0};
    // The long wait spares a slow machine. The read must return only the newline, so every late
    // answer was consumed before the terminal was given back.
    ASSERT_EQ(::poll(&line, 1, 60'000), 1);
    char buffer[256];
    const ssize_t got = ::read(slave, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0))), "\n");
    ::close(master);
    ::close(slave);
  }
}

TEST(ColourDepthTest, TrueColourOnlyWhenTheTerminalSaysSoAndBrownFromTheCubeWhereItIs) {
  struct Case {
    const char* colourTerm;
    const char* term;
    ColourDepth depth;
  };
  // The cases expect truecolor or 24bit in COLORTERM to give true colour whatever TERM is, and
  // COLORTERM yes with xterm to give 256 colours. With COLORTERM unset, TERM ending in 256color
  // gives 256, and screen, linux or unset gives 16.
  for (const Case& c :
       {Case{"truecolor", "linux", ColourDepth::TrueColour},
        Case{"24bit", nullptr, ColourDepth::TrueColour}, Case{"yes", "xterm", ColourDepth::Ansi256},
        Case{nullptr, "xterm-256color", ColourDepth::Ansi256},
        Case{nullptr, "tmux-256color", ColourDepth::Ansi256},
        Case{nullptr, "screen", ColourDepth::Ansi16}, Case{nullptr, "linux", ColourDepth::Ansi16},
        Case{nullptr, nullptr, ColourDepth::Ansi16}}) {
    EXPECT_EQ(colourDepthOf(c.colourTerm, c.term), c.depth)
        << (c.colourTerm ? c.colourTerm : "unset") << " " << (c.term ? c.term : "unset");
  }
}

}  // namespace
}  // namespace keldoran::test
