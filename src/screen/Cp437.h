#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace keldoran {

// The Unicode code point of the glyph that a code-page-437 byte shows; control bytes map to their
// pictures, never to control characters.
char32_t unicodeOfCp437(std::uint8_t code);

// UTF-8 text for a run of code-page-437 bytes, each shown as its glyph.
std::string utf8OfCp437(std::string_view cp437);

// Appends the UTF-8 form of one code point.
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace keldoran
