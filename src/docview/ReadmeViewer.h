#pragma once

#include "console/Console.h"

namespace keldoran {

// How the document moves on once the screen is full.
enum class ReadmePace { Press, Slow, Medium, Fast };

// Pages README.DOC from the current directory (else the installed copy), each line in a random
// colour, at a pace the user picks on an option screen. Every way out of it ends the program.
[[noreturn]] void ReadmeViewer(Console& console);

// The steps of the viewer, in the order it takes them.
void showReadmeOptions(Console& console);
ReadmePace readReadmePace(Console& console);
[[noreturn]] void viewReadme(Console& console, ReadmePace pace);

// Counts a single-precision counter from 0 up to `steps`, one add and compare per step; the
// length of the pause follows the speed of the machine and no clock is read.
void busyCount(int steps);

}  // namespace keldoran
