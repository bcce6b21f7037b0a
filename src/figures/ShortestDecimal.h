#pragma once

namespace keldoran {

// A single-precision time as the shortest decimal that reads back the same, not its binary tail:
// 0.1f gives 0.1, not 0.100000001490116.
double shortestDecimalOf(float value);

}  // namespace keldoran
