// The disk test of the real binary on a terminal of its own (a pty), stopped at chosen moments
// and sent a signal: the drive must hold exactly what it held before, and the terminal must be
// given back. A run killed outright leaves scratch the next run tidies; a user's own directory
// of the same name is never touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ScratchDirectory.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Every entry under a directory: path, kind, size, content, and the modification times.
std::string snapshotOf(const fs::path& root) {
  std::ostringstream text;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    struct stat status {};
    ::lstat(entry.path().c_str(), &status);
    text << entry.path().lexically_relative(root).string() << " mode=" << status.st_mode
         << " mtime=" << status.st_mtim.tv_sec << "." << status.st_mtim.tv_nsec;
    if (entry.is_regular_file()) {
      std::ifstream file(entry.path(), std::ios::binary);
      text << " content=" << std::string(std::istreambuf_iterator<char>(file), {});
    }
    text << "\n";
  }
  return text.str();
}

bool present(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

using Settings = std::vector<std::pair<std::string, std::string>>;

// keldoran with the option (none: a full run) on a fresh pty, its output drained as it comes.
class PtyRun {
 public:
  explicit PtyRun(const fs::path& drive, const std::string& option = "-hdisk",
                  const Settings& settings = {}) {
    if (::openpty(&master_, &terminal_, nullptr, nullptr, nullptr) != 0) return;
    ::tcgetattr(terminal_, &before_);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      ::ioctl(terminal_, TIOCSCTTY, 0);
      ::dup2(terminal_, 0);
      ::dup2(terminal_, 1);
      ::dup2(terminal_, 2);
      ::setenv("KELDORAN_DRIVE", drive.c_str(), 1);
      ::setenv("KELDORAN_DISPLAY", "terminal", 1);
      ::setenv("TERM", "xterm", 1);
      for (const auto& [name, value] : settings) ::setenv(name.c_str(), value.c_str(), 1);
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT's default action would dump one
      if (option.empty()) ::execl(KELDORAN_BINARY, KELDORAN_BINARY, static_cast<char*>(nullptr));
      ::execl(KELDORAN_BINARY, KELDORAN_BINARY, option.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  ~PtyRun() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(master_);
    ::close(terminal_);
  }

  // Reads what the program wrote; answers its cursor query so it starts at once.
  void drain() {
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(master_, buffer, sizeof buffer)) > 0) {
      output_.append(buffer, static_cast<std::size_t>(got));
      if (!answered_ && output_.find("\x1b[6n") != std::string::npos) {
        answered_ = true;
        ::write(master_, "\x1b[1;1R", 6);
      }
    }
  }

  // Waits until the program has stopped itself at the moment it was told (the preloaded
  // StopAfterMaking); false when it ended first.
  bool waitUntilStopped() {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < deadline) {
      drain();
      int status = 0;
      const pid_t changed = ::waitpid(pid_, &status, WNOHANG | WUNTRACED);
      if (changed == pid_ && WIFSTOPPED(status)) return true;
      if (changed == pid_) {
        ended_ = true;
        return false;
      }
      ::usleep(1000);
    }
    return false;
  }

  // Waits until the output holds `text` `count` times and then nothing more comes for a while: the
  // program waits for a key.
  bool waitUntilWaiting(std::string_view text, int count) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
    std::size_t lastSize = 0;
    Clock::time_point lastChange = Clock::now();
    while (Clock::now() < deadline) {
      drain();
      if (output_.size() != lastSize) {
        lastSize = output_.size();
        lastChange = Clock::now();
      }
      if (occurrences(text) >= count && Clock::now() - lastChange > std::chrono::milliseconds(1500))
        return true;
      ::usleep(10000);
    }
    return false;
  }

  int occurrences(std::string_view text) const {
    int count = 0;
    for (std::size_t at = output_.find(text); at != std::string::npos;
         at = output_.find(text, at + 1)) {
      ++count;
    }
    return count;
  }

  // Sends the signal to the stopped program, lets it go on, and returns its wait status.
  int signalAndWait(int signalNumber) {
    ::kill(pid_, signalNumber);
    ::kill(pid_, SIGCONT);
    return waitForEnd();
  }

  int waitForEnd() {
    int status = -1;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
      drain();
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        drain();
        return status;
      }
      ::usleep(1000);
    }
    return -1;
  }

  bool terminalAsBefore() const {
    termios now{};
    ::tcgetattr(terminal_, &now);
    return now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag &&
           now.c_lflag == before_.c_lflag && std::equal(now.c_cc, now.c_cc + NCCS, before_.c_cc);
  }
  const std::string& output() const { return output_; }

 private:
  int master_ = -1;
  int terminal_ = -1;
  termios before_{};
  pid_t pid_ = -1;
  bool ended_ = false;
  bool answered_ = false;
  std::string output_;
};

class InterruptTest : public ::testing::Test {
 protected:
  InterruptTest() {
    fs::create_directories(drive_ / "sub dir");
    std::ofstream(drive_ / "keep.txt") << "the user's own file\n";
  }

  // A disk test stopped right after it made the entry `name`.
  std::unique_ptr<PtyRun> runStoppedAfterMaking(const std::string& name) {
    auto run = std::make_unique<PtyRun>(
        drive_, "-hdisk",
        Settings{{"LD_PRELOAD", STOP_AFTER_MAKING}, {"KELDORAN_TEST_STOP_AFTER", name}});
    if (!run->waitUntilStopped()) return nullptr;
    return run;
  }

  void tidyByHand() {
    for (const char* name : {"~KLDTMP~", "~~KDTEMP"}) fs::remove_all(drive_ / name);
  }

  // A later run on the same drive, as a script runs it.
  std::string nextRunOutput() {
    const std::string command =
        "env KELDORAN_DRIVE='" + drive_.string() + "' '" KELDORAN_BINARY "' -hdisk </dev/null 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
    ::pclose(pipe);
    return output;
  }

  keldoran::test::ScratchDirectory work_;
  fs::path drive_ = work_.path() / "drive";
};

struct Moment {
  const char* name;
  const char* madeLast;  // the entry the program has just made at that moment
  std::function<bool(const fs::path&)> reached;
};

const Moment kMoments[] = {
    {"first scratch directory made", "1",
     [](const fs::path& drive) { return present(drive / "~KLDTMP~" / "1"); }},
    {"deep in the directory chain", "3.5",
     [](const fs::path& drive) {
       return present(drive / "~KLDTMP~" / "30" / "3.1" / "3.2" / "3.3" / "3.4" / "3.5");
     }},
    {"first file written", "TEST5.DAT",
     [](const fs::path& drive) { return present(drive / "~KLDTMP~" / "TEST5.DAT"); }},
    {"lines file half written", "TEST.DAT",
     [](const fs::path& drive) {
       struct stat status {};
       return ::stat((drive / "~~KDTEMP" / "TEST.DAT").c_str(), &status) == 0 &&
              status.st_size < 9003;
     }},
};

TEST_F(InterruptTest, AStopSignalAtAnyMomentLeavesTheDriveAsItWasAndTheTerminalRestored) {
  const std::string before = snapshotOf(drive_);
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) {
    // The other stop signals take the same road; one moment in the middle shows it.
    const bool everyMoment =
        signalNumber == SIGINT || signalNumber == SIGTERM || signalNumber == SIGHUP;
    const std::span<const Moment> moments =
        everyMoment ? std::span(kMoments) : std::span(kMoments).subspan(1, 1);
    for (const Moment& moment : moments) {
      SCOPED_TRACE(std::string(moment.name) + ", signal " + std::to_string(signalNumber));
      auto run = runStoppedAfterMaking(moment.madeLast);
      ASSERT_TRUE(run) << "the program never stopped at the moment";
      ASSERT_TRUE(moment.reached(drive_));
      const int status = run->signalAndWait(signalNumber);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << status;
      EXPECT_EQ(snapshotOf(drive_), before);
      EXPECT_TRUE(run->terminalAsBefore());
      const std::string& output = run->output();
      EXPECT_GT(output.rfind("\x1b[?25h"), output.rfind("\x1b[?25l")) << "cursor shown again";
      EXPECT_GT(output.rfind("\x1b[?7h"), output.rfind("\x1b[?7l")) << "autowrap on again";
      tidyByHand();
    }
  }
  EXPECT_NE(nextRunOutput().find("*** Hard Disk Drive Score:"), std::string::npos);
  EXPECT_EQ(snapshotOf(drive_), before);
}

TEST_F(InterruptTest, ScratchLeftByAKilledRunIsTidiedByTheNextRun) {
  const std::string before = snapshotOf(drive_);
  auto run = runStoppedAfterMaking(kMoments[3].madeLast);
  ASSERT_TRUE(run);
  ASSERT_TRUE(kMoments[3].reached(drive_));
  run->signalAndWait(SIGKILL);
  ASSERT_TRUE(present(drive_ / "~KLDTMP~"));
  ASSERT_TRUE(present(drive_ / "~~KDTEMP" / "TEST.DAT"));
  const std::string output = nextRunOutput();
  EXPECT_NE(output.find("*** Hard Disk Drive Score:"), std::string::npos) << output;
  EXPECT_EQ(snapshotOf(drive_), before);
}

TEST_F(InterruptTest, AUsersOwnScratchNamedDirectoryIsNeverTouched) {
  fs::create_directories(drive_ / "~KLDTMP~" / "1");
  std::ofstream(drive_ / "~KLDTMP~" / "TEST5.DAT") << "mine";
  const std::string before = snapshotOf(drive_);
  auto run = std::make_unique<PtyRun>(drive_);
  const int status = run->waitForEnd();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NE(run->output().find("\x1b[91m75"), std::string::npos) << "error 75 on the screen";
  EXPECT_TRUE(run->terminalAsBefore());
  EXPECT_EQ(snapshotOf(drive_), before);
}

// Where the output gives the terminal back (cursor shown, autowrap on) after it last took it.
bool givenBack(const std::string& output) {
  return output.rfind("\x1b[?25h") > output.rfind("\x1b[?25l") &&
         output.rfind("\x1b[?7h") > output.rfind("\x1b[?7l");
}

// The results chart on the terminal's alternate screen: entered once by the video test, once by
// the chart.
constexpr std::string_view kGraphicsScreen = "\x1b[?1049h";

TEST_F(InterruptTest, AStopSignalAtTheResultsChartKeepsTheSummaryAndTheReport) {
  const std::string before = snapshotOf(drive_);
  for (const int signalNumber : {SIGINT, SIGTERM, SIGQUIT, SIGUSR1}) {
    SCOPED_TRACE("signal " + std::to_string(signalNumber));
    const fs::path report = work_.path() / "report.json";
    fs::remove(report);
    PtyRun run(drive_, "", {{"KELDORAN_REPORT", report.string()}});
    ASSERT_TRUE(run.waitUntilWaiting(kGraphicsScreen, 2)) << "the chart never stood";
    const int status = run.signalAndWait(signalNumber);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << status;
    EXPECT_NE(keldoran::test::ScratchDirectory::contentOf(report).find("\"overall\""),
              std::string::npos);
    const std::string& output = run.output();
    EXPECT_NE(output.find("Overall Speed:", output.rfind("\x1b[?25h")), std::string::npos)
        << "the summary follows the terminal given back";
    EXPECT_TRUE(givenBack(output));
    EXPECT_TRUE(run.terminalAsBefore());
    EXPECT_EQ(snapshotOf(drive_), before);
  }
}

}  // namespace
