/*
 * Keeps what is needed to give the terminal back in one file-level record that a signal handler
 * can read, and installs that handler for five signals. The hold functions fill the record from
 * normal code. restoreTerminal runs either from normal code or from the handler; it writes the
 * saved output bytes and then puts the input settings back, each at most once. For SIGINT, SIGTERM
 * and SIGHUP the handler only records the signal while stop signals are held; otherwise it
 * restores the terminal and raises the signal again with its default action.
 */
#include "console/host/terminal/TerminalRestore.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/StopSignal.h"
#include "base/Verify.h"
#include "base/WriteAll.h"

namespace keldoran {
namespace {

struct HeldTerminal {
  volatile std::sig_atomic_t inputHeld = 0;
  int inputFd = -1;
  termios inputSettings{};
  volatile std::sig_atomic_t outputHeld = 0;
  int outputFd = -1;
  std::array<char, 256> restoreBytes{};
  std::size_t restoreLength = 0;
};

HeldTerminal held;

bool isStopSignal(int signalNumber) {
  return signalNumber == SIGINT || signalNumber == SIGTERM || signalNumber == SIGHUP;
}

extern "C" void restoreAndRaise(int signalNumber) {
  const int savedErrno = errno;
  // Something made on the drive is still there: the program removes it first, then ends.
  if (isStopSignal(signalNumber) && stopSignalsHeld()) {
    recordStopSignal(signalNumber);
    errno = savedErrno;
    return;
  }
  restoreTerminal();
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);  // delivered with its default action once this handler returns
  errno = savedErrno;
}

}  // namespace

void holdTerminalInput(int fd, const termios& saved) {
  held.inputFd = fd;
  held.inputSettings = saved;
  held.inputHeld = 1;
}

void holdTerminalOutput(int fd, std::string_view restoreBytes) {
  verify(restoreBytes.size() <= held.restoreBytes.size(), "the restore bytes fit their buffer");
  // Cleared before the copy so that a signal arriving mid-copy finds nothing held rather than
  // half-written bytes; it is set again only once the length and fd are in place.
  held.outputHeld = 0;
  std::memcpy(held.restoreBytes.data(), restoreBytes.data(), restoreBytes.size());
  held.restoreLength = restoreBytes.size();
  held.outputFd = fd;
  held.outputHeld = 1;
}

void releaseTerminalOutput() {
  held.outputHeld = 0;
}

void restoreTerminal() {
  if (held.outputHeld != 0) {
    // Cleared before writing, so a signal that interrupts this call does not restore the output a
    // second time.
    held.outputHeld = 0;
    writeAll(held.outputFd, std::string_view(held.restoreBytes.data(), held.restoreLength));
  }
  if (held.inputHeld != 0) {
    held.inputHeld = 0;
    ::tcsetattr(held.inputFd, TCSANOW, &held.inputSettings);
  }
}

void restoreTerminalOnSignals() {
  struct sigaction action {};
  action.sa_handler = restoreAndRaise;
  // The five signals block each other while the handler runs, so one restore cannot be interrupted
  // by another.
  sigemptyset(&action.sa_mask);
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT}) {
    sigaddset(&action.sa_mask, signalNumber);
  }
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT}) {
    struct sigaction before {};
    ::sigaction(signalNumber, &action, &before);
    // A signal ignored when the program started (a background job's Ctrl+C) stays ignored.
    if (before.sa_handler == SIG_IGN) ::sigaction(signalNumber, &before, nullptr);
  }
}

void endBySignal(int signalNumber) {
  restoreTerminal();
  ::signal(signalNumber, SIG_DFL);
  sigset_t unblocked;
  sigemptyset(&unblocked);
  sigaddset(&unblocked, signalNumber);
  ::sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
  ::raise(signalNumber);
}

}  // namespace keldoran
