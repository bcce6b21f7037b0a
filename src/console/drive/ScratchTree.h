#pragma once

#include <span>
#include <string_view>

namespace keldoran {

// A scratch directory in the drive's root and everything a run makes in it, as paths in the old
// form relative to it, children before parents.
struct ScratchTree {
  std::string_view directory;
  std::span<const std::string_view> entries;
};

}  // namespace keldoran
