#pragma once

#include "console/Console.h"

namespace keldoran {

enum class FrameVariant { Processor, Disk };

// The row of the progress track of both variants.
inline constexpr int kProgressRow = 21;

// Clears the screen and draws the whole test screen frame of the given variant.
void drawFrame(Console& console, FrameVariant variant);

// Rewrites the clock line on row 2.
void showClockLine(Console& console);

// Fills one cell of the progress track.
void drawProgressCell(Console& console, int column);

}  // namespace keldoran
