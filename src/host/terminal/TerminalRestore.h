#pragma once

#include <termios.h>

#include <string_view>

namespace keldoran {

// What it takes to give the terminal back and take it again, kept where a signal handler can
// reach it: the input settings to put back and the raw ones to take again, the bytes that undo
// the program's output settings and those that set them up.
void holdTerminalInput(int fd, const termios& saved, const termios& raw);
void holdTerminalOutput(int fd, std::string_view restoreBytes, std::string_view setUpBytes);

// The program has given the output back itself; only the input settings remain to restore.
void releaseTerminalOutput();

// Gives back whatever is still held. Idempotent and async-signal-safe.
void restoreTerminal();

// True once after the terminal was given back for a stop (SIGTSTP) and taken again on SIGCONT:
// what it showed must be drawn anew.
bool takeTerminalRetaken();

// Faults (SIGABRT, SIGSEGV, ...) restore the terminal and end at once; SIGTSTP gives the terminal
// back before the program stops and takes it again when it continues. The stop signals restore
// it by the program's stop-signal policy (installStopSignalPolicy with restoreTerminal).
void restoreTerminalOnFaults();

// Gives the terminal back and ends the program by the signal, as its default action would.
void endBySignal(int signalNumber);

}  // namespace keldoran
