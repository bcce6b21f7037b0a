#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace keldoran {

// Text broken at blanks into lines of at most 80 columns, the first indented by `firstIndent`, the
// others by `restIndent`; a word longer than a line stands alone on it. Ends with a line break.
std::string wrappedAtBlanks(std::string_view text, std::size_t firstIndent = 0,
                            std::size_t restIndent = 0);

}  // namespace keldoran
