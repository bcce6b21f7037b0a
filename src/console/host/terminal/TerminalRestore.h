#pragma once

#include <termios.h>

#include <string_view>

namespace keldoran {

// What it takes to give the terminal back, kept where a signal handler can reach it: the input
// settings to put back and the bytes that undo the program's output settings.
void holdTerminalInput(int fd, const termios& saved);
void holdTerminalOutput(int fd, std::string_view restoreBytes);

// The program has given the output back itself; only the input settings remain to restore.
void releaseTerminalOutput();

// Gives back whatever is still held. Idempotent and async-signal-safe.
void restoreTerminal();

// SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGABRT restore the terminal, then end the program as
// the signal would have; the first three are only recorded while stop signals are held.
void restoreTerminalOnSignals();

// Gives the terminal back and ends the program by the signal, as its default action would.
void endBySignal(int signalNumber);

}  // namespace keldoran
