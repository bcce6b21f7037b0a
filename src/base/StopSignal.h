#pragma once

#include <signal.h>

namespace keldoran {

// The stop signals: every asynchronous signal whose default action ends the program (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM and the like). While the program holds them
// the handler only records the signal, and the program ends itself at its next operation, once it
// has removed what it made on the drive or kept the results it has. Outside a hold they end the
// program at once.
bool isStopSignal(int signalNumber);
void holdStopSignals(bool held);
// Held from the moment a run's scores are final, so that a stop keeps its summary and report.
void holdStopSignalsForResults(bool held);
// Both async-signal-safe.
bool stopSignalsHeld();
void recordStopSignal(int signalNumber);
// The signal recorded during a hold, which is then forgotten; 0 when none.
int takeStopSignal();

// The one stop-signal policy, installed by each program's main before anything is made: a stop
// signal while held is recorded; else `beforeEnd` runs (async-signal-safe; none: nothing) and the
// program ends by the signal. A signal ignored when the program started stays ignored.
void installStopSignalPolicy(void (*beforeEnd)());

// `handler` for the signal, the `blocked` ones held off while it runs; a signal ignored when the
// program started (a background job's Ctrl+C) stays ignored.
void installHandlerKeepingIgnored(int signalNumber, void (*handler)(int), const sigset_t& blocked);

}  // namespace keldoran
