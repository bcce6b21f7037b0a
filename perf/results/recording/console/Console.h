#pragma once

// Found before the real Console header when the chart's own source is built for its baseline, so
// that what the chart asks of the Console becomes recorded painter calls.
#include "RecordingConsole.h"

namespace keldoran {

using Console = perf::RecordingConsole;
using LineEnd = perf::LineEnd;

}  // namespace keldoran
