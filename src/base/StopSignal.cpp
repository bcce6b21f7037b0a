#include "base/StopSignal.h"

#include <csignal>

namespace keldoran {
namespace {

volatile std::sig_atomic_t held = 0;
volatile std::sig_atomic_t recorded = 0;

}  // namespace

void holdStopSignals(bool hold) {
  held = hold ? 1 : 0;
}

bool stopSignalsHeld() {
  return held != 0;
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
