#pragma once

#include <string_view>

namespace keldoran {

// Which component most needs to be faster, as one line of advice of at most 48 characters.
std::string_view adviceFor(float cpu, float video, float disk);

}  // namespace keldoran
