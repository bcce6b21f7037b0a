#include "host/terminal/SixelImage.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "base/Verify.h"
#include "host/terminal/PixelLayout.h"
#include "host/terminal/RowDifference.h"
#include "screen/Palette.h"

namespace keldoran {
namespace {

constexpr int kBandRows = 6;
constexpr char kSixelZero = '?';    // the sixel character with no bit set
constexpr int kShortestRepeat = 4;  // shorter runs are cheaper written out
constexpr int kColours = 16;
constexpr int kLongestRegion = kScreenWidth * kLargestPixelScale;  // the widest scaled screen

int percentOf(std::uint8_t channel) {
  return (channel * 100 + 127) / 255;
}

void appendNumber(std::string& out, int value) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void appendRun(std::string& out, char sixel, int count) {
  if (count >= kShortestRepeat) {
    out += '!';
    appendNumber(out, count);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

// The six-row bits of one band, per colour, and the columns each colour touches.
struct Band {
  std::array<std::array<std::uint8_t, kLongestRegion>, kColours> bits{};
  std::array<int, kColours> first{};
  std::array<int, kColours> last{};
  std::uint32_t present = 0;

  void set(unsigned colour, int x, std::uint8_t bit) {
    if ((present & (1u << colour)) == 0) {
      present |= 1u << colour;
      first[colour] = last[colour] = x;
    } else {
      first[colour] = std::min(first[colour], x);
      last[colour] = std::max(last[colour], x);
    }
    bits[colour][static_cast<std::size_t>(x)] |= bit;
  }

  // One colour's line: empty sixels up to its first column, runs to its last; then cleared.
  void appendLine(std::string& out, unsigned colour) {
    std::uint8_t* line = bits[colour].data();
    const int end = last[colour] + 1;
    if (first[colour] > 0) appendRun(out, kSixelZero, first[colour]);
    for (int x = first[colour]; x < end;) {
      int run = 1;
      while (x + run < end && line[x + run] == line[x]) ++run;
      appendRun(out, static_cast<char>(kSixelZero + line[x]), run);
      x += run;
    }
    std::memset(line + first[colour], 0, static_cast<std::size_t>(end - first[colour]));
  }
};

// The image's start: its size, then only the colours drawn, so the registers are the image's own.
// Unset bits leave the terminal's pixels as they were, so a last band below the region changes
// nothing.
std::string sixelOpening(int width, int height, std::uint32_t used, std::size_t bodySize) {
  std::string out = "\x1bP0;1;0q\"1;1;";
  out.reserve(bodySize + 300);
  appendNumber(out, width);
  out += ';';
  appendNumber(out, height);
  for (unsigned colour = 0; colour < kColours; ++colour) {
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
  return out;
}

}  // namespace

std::string sixelImage(const Framebuffer& pixels, int scale, const PixelRect& scaledRegion,
                       const Framebuffer* shown) {
  verify(scale >= 1 && !scaledRegion.empty() && scaledRegion.left >= 0 && scaledRegion.top >= 0 &&
             scaledRegion.right < kScreenWidth * scale &&
             scaledRegion.bottom < kScreenHeight * scale &&
             scaledRegion.right - scaledRegion.left < kLongestRegion,
         "a sixel region inside the scaled screen");
  const int width = scaledRegion.right - scaledRegion.left + 1;
  const int height = scaledRegion.bottom - scaledRegion.top + 1;

  // Kept between images: a band is cleared as it is written out.
  static thread_local Band band;
  std::string body;
  std::uint32_t used = 0;
  for (int bandTop = 0; bandTop < height; bandTop += kBandRows) {
    band.present = 0;
    for (int line = 0; line < kBandRows && bandTop + line < height; ++line) {
      const int y = (scaledRegion.top + bandTop + line) / scale;
      const std::uint8_t* row = pixels.row(y);
      const std::uint8_t* before = shown != nullptr ? shown->row(y) : nullptr;
      const auto bit = static_cast<std::uint8_t>(1 << line);
      int from = 0;
      int to = width - 1;
      if (before != nullptr) {
        // Most rows of a changed rectangle are as shown, or differ only in a short stretch.
        const int firstSource = scaledRegion.left / scale;
        const auto stretch =
            differingStretch(row + firstSource, before + firstSource,
                             static_cast<std::size_t>(scaledRegion.right / scale - firstSource + 1));
        if (!stretch) continue;
        from = std::max((firstSource + static_cast<int>(stretch->first)) * scale - scaledRegion.left, 0);
        to = std::min((firstSource + static_cast<int>(stretch->last) + 1) * scale - 1 -
                          scaledRegion.left,
                      width - 1);
      }
      if (scale == 1) {
        const std::uint8_t* colours = row + scaledRegion.left;
        const std::uint8_t* shownColours = before != nullptr ? before + scaledRegion.left : nullptr;
        for (int x = from; x <= to; ++x) {
          if (shownColours != nullptr && shownColours[x] == colours[x]) continue;
          band.set(colours[x] & 0x0Fu, x, bit);
        }
        continue;
      }
      for (int x = from; x <= to; ++x) {
        const int source = (scaledRegion.left + x) / scale;
        if (before != nullptr && before[source] == row[source]) continue;
        band.set(row[source] & 0x0Fu, x, bit);
      }
    }
    if (bandTop > 0) body += '-';
    used |= band.present;
    bool firstColour = true;
    for (unsigned colour = 0; colour < kColours; ++colour) {
      if ((band.present & (1u << colour)) == 0) continue;
      if (!firstColour) body += '$';
      firstColour = false;
      body += '#';
      appendNumber(body, static_cast<int>(colour));
      band.appendLine(body, colour);
    }
  }

  std::string out = sixelOpening(width, height, used, body.size());
  out += body;
  out += "\x1b\\";
  return out;
}

}  // namespace keldoran
