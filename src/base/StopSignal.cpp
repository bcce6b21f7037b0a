#include "base/StopSignal.h"

#include <csignal>

namespace keldoran {
namespace {

volatile std::sig_atomic_t held = 0;
volatile std::sig_atomic_t heldForResults = 0;
volatile std::sig_atomic_t recorded = 0;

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
  if (recorded == 0) recorded = signalNumber;
}

int takeStopSignal() {
  const int signalNumber = recorded;
  recorded = 0;
  return signalNumber;
}

}  // namespace keldoran
