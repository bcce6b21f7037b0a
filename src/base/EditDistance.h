#pragma once

#include <cstddef>
#include <string_view>

namespace keldoran {

// Edits from one text to the other: a character put in, left out, changed, or two neighbours
// swapped ("HISTROY" is one from "HISTORY"). What a "did you mean" line measures nearness by.
std::size_t editDistance(std::string_view from, std::string_view to);

}  // namespace keldoran
