#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "WindowFixture.h"

namespace keldoran {
namespace {

// An X server of the test's own, so that it can end while the window host talks to it.
class OwnXServer {
 public:
  OwnXServer() {
    int numberPipe[2];
    if (pipe(numberPipe) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      const int nowhere = open("/dev/null", O_WRONLY);
      dup2(nowhere, STDOUT_FILENO);
      dup2(nowhere, STDERR_FILENO);
      close(numberPipe[0]);
      const std::string numberFd = std::to_string(numberPipe[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", numberFd.c_str(), "-nolisten", "tcp", "-screen", "0",
             "1024x768x24", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(numberPipe[1]);
    // The server writes its number once it listens; generous, for a loaded machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string number;
    pollfd readable{numberPipe[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      if (poll(&readable, 1, 100) <= 0) continue;
      char chunk[16];
      const ssize_t count = read(numberPipe[0], chunk, sizeof chunk);
      if (count <= 0) break;
      number.append(chunk, static_cast<std::size_t>(count));
    }
    close(numberPipe[0]);
    if (number.find('\n') != std::string::npos)
      display_ = ":" + number.substr(0, number.find('\n'));
  }
  ~OwnXServer() { end(); }
  OwnXServer(const OwnXServer&) = delete;
  OwnXServer& operator=(const OwnXServer&) = delete;

  // Empty when the server did not start.
  const std::string& display() const { return display_; }

  // Ends the server and waits until it has gone.
  void end() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

[[noreturn]] void endWith(OwnXServer& server, int status) {
  server.end();
  std::_Exit(status);
}

enum class Moment { BeforeTheWindowOpens, WithNoWindowAtTheEnd, AfterTheWindowOpened };

// Connects, ends the server at `moment`, and carries on as the program would; the exit status
// says where it went wrong (0: the loss was reported and the process was not ended by it).
[[noreturn]] void loseTheServer(Moment moment) {
  OwnXServer server;
  const auto quit = [&server](int status) { endWith(server, status); };
  if (server.display().empty()) quit(10);
  setenv("DISPLAY", server.display().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  FakeClock clock;
  RecordingDisplay terminal;
  ScriptedKeys terminalKeys = openTerminalKeys(clock);
  WindowOpening opening =
      openWindowHost(terminal, terminalKeys, windowSystemOfEnvironment(), [] {});
  if (!opening.host) quit(11);
  WindowDisplay& display = *opening.host->display;
  Screen graphics;
  graphics.reset(DisplayMode::GraphicsMode, 15, 0);
  if (moment == Moment::AfterTheWindowOpened) {
    display.present(graphics, wholeScreenDamage(), {});
    if (!display.windowOpen()) quit(12);
  }
  server.end();
  switch (moment) {
    case Moment::BeforeTheWindowOpens:
      display.present(graphics, wholeScreenDamage(), {});
      if (display.windowOpen()) quit(13);
      break;
    case Moment::WithNoWindowAtTheEnd: {
      Screen text;
      display.finish(text, text, {});
      break;
    }
    case Moment::AfterTheWindowOpened:
      paintPattern(graphics.pixels(), 3);
      display.present(graphics, wholeScreenDamage(), {});
      display.flush();
      break;
  }
  if (!opening.host->keys->hostLost()) quit(14);
  // Nothing is asked of a lost window system any more, not even on the way out.
  opening.host.reset();
  endWith(server, 0);
}

struct LossCase {
  const char* name;
  Moment moment;
};

void PrintTo(const LossCase& loss, std::ostream* out) {
  *out << loss.name;
}

class WindowLossTest : public ::testing::TestWithParam<LossCase> {};

TEST_P(WindowLossTest, TheServerEndingIsReportedAsLostAndNeverEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Nothing on standard error: Xlib's own farewell would mean its handler had its way.
  EXPECT_EXIT(loseTheServer(GetParam().moment), ::testing::ExitedWithCode(0), "^$");
}

INSTANTIATE_TEST_SUITE_P(
    Moments, WindowLossTest,
    ::testing::Values(LossCase{"BeforeTheWindowOpens", Moment::BeforeTheWindowOpens},
                      LossCase{"WithNoWindowAtTheEnd", Moment::WithNoWindowAtTheEnd},
                      LossCase{"AfterTheWindowOpened", Moment::AfterTheWindowOpened}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return info.param.name; });

}  // namespace
}  // namespace keldoran
