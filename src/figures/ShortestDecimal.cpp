/*
 * to_chars writes the shortest text that reads back as the same float, without a terminator, so a
 * string is built before strtod reads it as a double.
 */
#include "figures/ShortestDecimal.h"

#include <charconv>
#include <cstdlib>
#include <string>

namespace keldoran {

double shortestDecimalOf(float value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::strtod(std::string(text, end).c_str(), nullptr);
}

}  // namespace keldoran
