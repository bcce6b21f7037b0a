#include "base/VisibleText.h"

#include <cstdio>

namespace keldoran {

std::string visibleText(std::string_view text) {
  std::string visible;
  visible.reserve(text.size());
  for (std::size_t index = 0; index < text.size(); ++index) {
    const auto byte = static_cast<unsigned char>(text[index]);
    char escape[8];
    if (byte < 0x20 || byte == 0x7f) {
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      visible += escape;
    } else if (byte == 0xc2 && index + 1 < text.size() &&
               static_cast<unsigned char>(text[index + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[index + 1]) <= 0x9f) {
      // U+0080 to U+009F in UTF-8: terminals take some of these (CSI, OSC) as controls too.
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(text[++index]));
      visible += escape;
    } else {
      visible += text[index];
    }
  }
  return visible;
}

}  // namespace keldoran
