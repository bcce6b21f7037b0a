#pragma once

namespace keldoran {

// Which benchmark run the option word asked for.
enum class RunMode { Full, CpuOnly, VideoOnly, DiskOnly };

}  // namespace keldoran
