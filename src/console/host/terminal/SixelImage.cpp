/*
 * Encodes a rectangle of the scaled framebuffer as a sixel image. It writes the raster size and
 * defines a colour register for each palette colour the region uses. It then walks the region in
 * bands of six pixel rows. For each band it sets one bit per row in a per-colour line, emits each
 * present colour's line run-length encoded, and clears that line for the next band.
 */
#include "console/host/terminal/SixelImage.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

#include "base/Verify.h"
#include "console/Palette.h"

namespace keldoran {
namespace {

constexpr int kBandRows = 6;
constexpr char kSixelZero = '?';    // the sixel character with no bit set
constexpr int kShortestRepeat = 4;  // shorter runs are cheaper written out

// Palette channels 0-255 become rounded percentages: 128 gives 50, and 255 gives 100.
int percentOf(std::uint8_t channel) {
  return (channel * 100 + 127) / 255;
}

void appendNumber(std::string& out, int value) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// A run of kShortestRepeat or more is written as '!', the count and the sixel, so 5 blanks become
// "!5?". Shorter runs are written out in full.
void appendRun(std::string& out, char sixel, int count) {
  if (count >= kShortestRepeat) {
    out += '!';
    appendNumber(out, count);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

// One colour's line of a band, its trailing empty sixels left out.
void appendColourLine(std::string& out, const std::uint8_t* bits, int width) {
  int end = width;
  while (end > 0 && bits[end - 1] == 0) --end;
  // Each sixel character is '?' plus its six row bits, so a column with rows 0 and 2 set is '?' +
  // 5 = 'D'.
  for (int x = 0; x < end;) {
    int run = 1;
    while (x + run < end && bits[x + run] == bits[x]) ++run;
    appendRun(out, static_cast<char>(kSixelZero + bits[x]), run);
    x += run;
  }
}

}  // namespace

std::string sixelImage(const Framebuffer& pixels, int scale, const PixelRect& scaledRegion) {
  verify(scale >= 1 && !scaledRegion.empty() && scaledRegion.left >= 0 && scaledRegion.top >= 0 &&
             scaledRegion.right < kScreenWidth * scale &&
             scaledRegion.bottom < kScreenHeight * scale,
         "a sixel region inside the scaled screen");
  const int width = scaledRegion.right - scaledRegion.left + 1;
  const int height = scaledRegion.bottom - scaledRegion.top + 1;

  // Unset bits leave the terminal's pixels as they were, so a last band below the region
  // changes nothing.
  std::string out = "\x1bP0;1;0q\"1;1;";
  appendNumber(out, width);
  out += ';';
  appendNumber(out, height);
  // Only the colours the region uses are defined: the registers are the image's own.
  std::uint32_t used = 0;
  // The source pixels under the region are scanned once at unscaled resolution, collecting one bit
  // per colour used.
  for (int y = scaledRegion.top / scale; y <= scaledRegion.bottom / scale; ++y) {
    const std::uint8_t* row = pixels.row(y);
    for (int x = scaledRegion.left / scale; x <= scaledRegion.right / scale; ++x) {
      used |= 1u << (row[x] & 0x0F);
    }
  }
  for (std::size_t colour = 0; colour < kPalette.size(); ++colour) {
    if ((used & (1u << colour)) == 0) continue;
    out += '#';
    appendNumber(out, static_cast<int>(colour));
    out += ";2;";
    appendNumber(out, percentOf(kPalette[colour].red));
    out += ';';
    appendNumber(out, percentOf(kPalette[colour].green));
    out += ';';
    appendNumber(out, percentOf(kPalette[colour].blue));
  }

  // bits holds one width-long line per colour, and present marks the colours used in the current
  // band.
  std::vector<std::uint8_t> bits(kPalette.size() * static_cast<std::size_t>(width), 0);
  std::vector<std::uint8_t> scaledLine(static_cast<std::size_t>(width));
  for (int bandTop = 0; bandTop < height; bandTop += kBandRows) {
    std::uint32_t present = 0;
    // The last band may be shorter than six rows; its missing rows keep their bits unset.
    for (int line = 0; line < kBandRows && bandTop + line < height; ++line) {
      const std::uint8_t* row = pixels.row((scaledRegion.top + bandTop + line) / scale);
      const std::uint8_t* colours = row + scaledRegion.left;
      if (scale > 1) {
        for (int x = 0; x < width; ++x) scaledLine[x] = row[(scaledRegion.left + x) / scale];
        colours = scaledLine.data();
      }
      // Row `line` of the band is bit `line`, so the band's top row is the lowest bit.
      const auto bit = static_cast<std::uint8_t>(1 << line);
      for (int x = 0; x < width; ++x) {
        const unsigned colour = colours[x] & 0x0Fu;
        bits[colour * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] |= bit;
        present |= 1u << colour;
      }
    }
    // '-' moves to the next band, and '$' returns to the band's start so the next colour overlays
    // the same pixels.
    if (bandTop > 0) out += '-';
    bool firstColour = true;
    for (std::size_t colour = 0; colour < kPalette.size(); ++colour) {
      if ((present & (1u << colour)) == 0) continue;
      if (!firstColour) out += '$';
      firstColour = false;
      out += '#';
      appendNumber(out, static_cast<int>(colour));
      std::uint8_t* line = bits.data() + colour * static_cast<std::size_t>(width);
      appendColourLine(out, line, width);
      // Each line is cleared as soon as it is written, so all lines start at zero for the next
      // band.
      std::fill(line, line + width, 0);
    }
  }
  out += "\x1b\\";
  return out;
}

}  // namespace keldoran
