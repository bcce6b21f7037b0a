/*
 * Decides what the stop signals do. While either hold flag is set, the handler only records the
 * first signal it receives. Otherwise it runs the ending hook and ends the program by that same
 * signal at its default action. The flags and the record are sig_atomic_t so that the handler can
 * use them.
 */
#include "base/StopSignal.h"

#include <signal.h>

#include <cerrno>
#include <csignal>

namespace keldoran {
namespace {

volatile std::sig_atomic_t held = 0;
volatile std::sig_atomic_t heldForResults = 0;
volatile std::sig_atomic_t recorded = 0;
void (*volatile endingHook)() = nullptr;

// errno is saved and put back so the code the signal interrupted sees it unchanged.
extern "C" void holdOrEnd(int signalNumber) {
  const int savedErrno = errno;
  if (stopSignalsHeld()) {
    recordStopSignal(signalNumber);
    errno = savedErrno;
    return;
  }
  // The hook runs while the signal is still caught, before its default action is restored.
  if (endingHook != nullptr) endingHook();
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);  // delivered with its default action once this handler returns
  errno = savedErrno;
}

}  // namespace

bool isStopSignal(int signalNumber) {
  switch (signalNumber) {
    case SIGHUP:
    case SIGINT:
    case SIGQUIT:
    case SIGTERM:
    case SIGUSR1:
    case SIGUSR2:
    case SIGALRM:
    case SIGVTALRM:
    case SIGPROF:
    case SIGIO:
    case SIGPWR:
    case SIGXCPU:
    case SIGSTKFLT:
      return true;
    default:
      // Every real-time signal counts as a stop signal too.
      return signalNumber >= SIGRTMIN && signalNumber <= SIGRTMAX;
  }
}

void holdStopSignals(bool hold) {
  held = hold ? 1 : 0;
}

void holdStopSignalsForResults(bool hold) {
  heldForResults = hold ? 1 : 0;
}

bool stopSignalsHeld() {
  return held != 0 || heldForResults != 0;
}

void recordStopSignal(int signalNumber) {
  // Only the first is kept, so a second signal does not replace one already waiting.
  if (recorded == 0) recorded = signalNumber;
}

int takeStopSignal() {
  const int signalNumber = recorded;
  recorded = 0;
  return signalNumber;
}

void installStopSignalPolicy(void (*beforeEnd)()) {
  endingHook = beforeEnd;
  sigset_t blocked;
  sigemptyset(&blocked);
  // Every stop signal is masked while the handler runs, so one stop cannot interrupt the handling
  // of another.
  for (int signalNumber = 1; signalNumber <= SIGRTMAX; ++signalNumber)
    if (isStopSignal(signalNumber)) sigaddset(&blocked, signalNumber);
  for (int signalNumber = 1; signalNumber <= SIGRTMAX; ++signalNumber)
    if (isStopSignal(signalNumber)) installHandlerKeepingIgnored(signalNumber, holdOrEnd, blocked);
}

void installHandlerKeepingIgnored(int signalNumber, void (*handler)(int), const sigset_t& blocked) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = blocked;
  struct sigaction before {};
  ::sigaction(signalNumber, &action, &before);
  // A signal that was ignored at start, as under nohup, gets its ignore back, so this handler
  // never replaces it.
  if (before.sa_handler == SIG_IGN) ::sigaction(signalNumber, &before, nullptr);
}

}  // namespace keldoran
