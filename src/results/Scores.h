#pragma once

namespace keldoran {

enum class RunMode { Full, CpuOnly, VideoOnly, DiskOnly };

// The four scores of a run; each test writes only its own field.
struct Scores {
  float cpu = 0.0f;
  float video = 0.0f;
  float disk = 0.0f;
  float overall = 0.0f;
};

// How long one test took, as the tick clock saw it and on the host's monotonic clock.
struct TestTiming {
  bool ran = false;
  float tickSeconds = 0.0f;
  double preciseSeconds = 0.0;
};

struct Timings {
  TestTiming cpu;
  TestTiming video;
  TestTiming disk;
};

}  // namespace keldoran
