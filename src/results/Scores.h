#pragma once

#include <array>
#include <utility>

#include "base/RunMode.h"
#include "base/Workload.h"

namespace keldoran {

// The four scores of a run; each test writes only its own field.
struct Scores {
  float cpu = 0.0f;
  float video = 0.0f;
  float disk = 0.0f;
  float overall = 0.0f;

  // The field of a workload's test.
  float& of(Workload workload);
  float of(Workload workload) const;
};

// Each workload's field of the record, keyed so that a row out of place cannot go unseen.
inline constexpr std::array<std::pair<Workload, float Scores::*>, kWorkloadCount>
    kWorkloadScoreFields{{{Workload::Processor, &Scores::cpu},
                          {Workload::Video, &Scores::video},
                          {Workload::Disk, &Scores::disk}}};
static_assert([] {
  for (std::size_t i = 0; i < kWorkloadCount; ++i)
    if (kWorkloadScoreFields[i].first != kWorkloads[i]) return false;
  return true;
}());

inline float& Scores::of(Workload workload) {
  return this->*kWorkloadScoreFields[indexOf(workload)].second;
}

inline float Scores::of(Workload workload) const {
  return this->*kWorkloadScoreFields[indexOf(workload)].second;
}

}  // namespace keldoran
