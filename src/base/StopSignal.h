#pragma once

namespace keldoran {

// The stop signals (SIGINT, SIGTERM, SIGHUP) while the program holds them: the handler only
// records the signal, and the program ends itself at its next operation, once it has removed
// what it made on the drive. Outside a hold they end the program at once.
void holdStopSignals(bool held);
// Both async-signal-safe.
bool stopSignalsHeld();
void recordStopSignal(int signalNumber);
// The signal recorded during a hold, which is then forgotten; 0 when none.
int takeStopSignal();

}  // namespace keldoran
