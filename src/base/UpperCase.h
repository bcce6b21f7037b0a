#pragma once

#include <string>
#include <string_view>

namespace keldoran {

// The letters a to z as A to Z, every other byte unchanged: how the old shell compares words.
std::string upperCase(std::string_view text);

}  // namespace keldoran
