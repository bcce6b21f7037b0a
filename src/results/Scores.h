#pragma once

#include "base/RunMode.h"

namespace keldoran {

// The four scores of a run; each test writes only its own field.
struct Scores {
  float cpu = 0.0f;
  float video = 0.0f;
  float disk = 0.0f;
  float overall = 0.0f;
};

}  // namespace keldoran
