/*
 * Keeps in one static record what a signal handler needs to give the terminal back and take it
 * again: the saved and raw input settings, and the bytes that undo and redo the output set-up.
 * Each setter clears its half's flag before changing that half and sets it after, so a handler
 * never acts on half-written data. restoreTerminal clears each flag before acting, so a later call
 * or handler does nothing more. The SIGTSTP handler gives the terminal back, stops, then retakes
 * it and marks it retaken for takeTerminalRetaken.
 */
#include "host/terminal/TerminalRestore.h"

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
  termios rawSettings{};
  volatile std::sig_atomic_t outputHeld = 0;
  int outputFd = -1;
  std::array<char, 256> restoreBytes{};
  std::size_t restoreLength = 0;
  std::array<char, 64> setUpBytes{};
  std::size_t setUpLength = 0;
  volatile std::sig_atomic_t retaken = 0;
};

HeldTerminal held;

// Faults end the program where they happen; nothing can wait for the next operation.
constexpr std::array kFaultSignals{SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

// Gives the terminal back, stops by the default action, and after SIGCONT takes the terminal again
// only for the halves still held; errno is kept for the interrupted code.
extern "C" void giveBackAndStop(int signalNumber) {
  const int savedErrno = errno;
  const bool outputWasHeld = held.outputHeld != 0;
  const bool inputWasHeld = held.inputHeld != 0;
  if (outputWasHeld) {
    writeAll(held.outputFd, std::string_view(held.restoreBytes.data(), held.restoreLength));
  }
  if (inputWasHeld) ::tcsetattr(held.inputFd, TCSADRAIN, &held.inputSettings);
  // signal() below replaces this handler with the default, so the handler is saved here and put
  // back once the process continues.
  struct sigaction own {};
  ::sigaction(signalNumber, nullptr, &own);
  ::signal(signalNumber, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, signalNumber);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(signalNumber);  // stops here until SIGCONT
  ::sigaction(signalNumber, &own, nullptr);
  if (inputWasHeld && held.inputHeld != 0) ::tcsetattr(held.inputFd, TCSANOW, &held.rawSettings);
  if (outputWasHeld && held.outputHeld != 0) {
    writeAll(held.outputFd, std::string_view(held.setUpBytes.data(), held.setUpLength));
    held.retaken = 1;
  }
  errno = savedErrno;
}

extern "C" void restoreAndRaise(int signalNumber) {
  const int savedErrno = errno;
  restoreTerminal();
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);  // delivered with its default action once this handler returns
  errno = savedErrno;
}

}  // namespace

void holdTerminalInput(int fd, const termios& saved, const termios& raw) {
  // Cleared first, so a handler arriving mid-copy skips the half-written settings.
  held.inputHeld = 0;
  held.inputFd = fd;
  held.inputSettings = saved;
  held.rawSettings = raw;
  held.inputHeld = 1;
}

void holdTerminalOutput(int fd, std::string_view restoreBytes, std::string_view setUpBytes) {
  verify(restoreBytes.size() <= held.restoreBytes.size(), "the restore bytes fit their buffer");
  verify(setUpBytes.size() <= held.setUpBytes.size(), "the set-up bytes fit their buffer");
  // No handler may see the bytes half replaced.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &before);
  held.outputHeld = 0;
  std::memcpy(held.restoreBytes.data(), restoreBytes.data(), restoreBytes.size());
  held.restoreLength = restoreBytes.size();
  std::memcpy(held.setUpBytes.data(), setUpBytes.data(), setUpBytes.size());
  held.setUpLength = setUpBytes.size();
  held.outputFd = fd;
  held.outputHeld = 1;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

void releaseTerminalOutput() {
  held.outputHeld = 0;
}

void restoreTerminal() {
  // Each flag is cleared before its write, so a signal arriving during the write does not send the
  // bytes a second time.
  if (held.outputHeld != 0) {
    held.outputHeld = 0;
    writeAll(held.outputFd, std::string_view(held.restoreBytes.data(), held.restoreLength));
  }
  if (held.inputHeld != 0) {
    held.inputHeld = 0;
    ::tcsetattr(held.inputFd, TCSANOW, &held.inputSettings);
  }
}

// Test-and-clear: one SIGCONT is reported once.
bool takeTerminalRetaken() {
  if (held.retaken == 0) return false;
  held.retaken = 0;
  return true;
}

void restoreTerminalOnFaults() {
  sigset_t blocked;
  sigemptyset(&blocked);
  // Every stop signal and fault is blocked while any of these handlers runs, so one handler cannot
  // interrupt another halfway through restoring.
  for (int signalNumber = 1; signalNumber <= SIGRTMAX; ++signalNumber) {
    if (isStopSignal(signalNumber)) sigaddset(&blocked, signalNumber);
  }
  for (int signalNumber : kFaultSignals) sigaddset(&blocked, signalNumber);
  for (int signalNumber : kFaultSignals) installHandlerKeepingIgnored(signalNumber, restoreAndRaise, blocked);
  installHandlerKeepingIgnored(SIGTSTP, giveBackAndStop, blocked);
}

void endBySignal(int signalNumber) {
  restoreTerminal();
  ::signal(signalNumber, SIG_DFL);
  // The signal may be blocked where this is called; unblocked, the raise delivers it at once.
  sigset_t unblocked;
  sigemptyset(&unblocked);
  sigaddset(&unblocked, signalNumber);
  ::sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
  ::raise(signalNumber);
}

}  // namespace keldoran
