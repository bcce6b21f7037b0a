/*
 * Returns an uppercased copy in which only the ASCII letters a to z change.
 */
#include "base/UpperCase.h"

namespace keldoran {

std::string upperCase(std::string_view text) {
  std::string upper(text);
  for (char& character : upper) {
    if (character >= 'a' && character <= 'z') character = static_cast<char>(character - 'a' + 'A');
  }
  return upper;
}

}  // namespace keldoran
