#pragma once

#include <cstddef>

#include "console/Console.h"

namespace keldoran {

// The largest document read, far above README.DOC's own size; a larger one, or anything but a
// regular file (a device, a FIFO), is a document that cannot be read.
inline constexpr std::size_t kLargestReadmeBytes = std::size_t{1} << 20;

// How the document moves on once the screen is full.
enum class ReadmePace { Press, Slow, Medium, Fast };

// Pages README.DOC from the current directory (else the installed copy), each line in a random
// colour, at a pace the user picks on an option screen. Every way out of it ends the program.
[[noreturn]] void runReadmeViewer(Console& console);

// The steps of the viewer, in the order it takes them.
void showReadmeOptions(Console& console);
ReadmePace readReadmePace(Console& console);
[[noreturn]] void viewReadme(Console& console, ReadmePace pace);

// How long the viewer waits after each line once the screen is full; 0 for `Press`, which waits
// for a key instead.
double pauseSecondsOf(ReadmePace pace);

}  // namespace keldoran
