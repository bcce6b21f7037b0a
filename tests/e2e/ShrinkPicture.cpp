// Shrinks a 640x480 picture of the palette as a small terminal is shown it, so a screenshot of
// that terminal can be held to it: RGB bytes in on standard input, the shrunk RGB bytes out.
// Usage: shrink_picture NUMERATOR DENOMINATOR <640x480.rgb >shrunk.rgb
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/terminal/ShrunkPicture.h"
#include "screen/Palette.h"

int main(int argc, char** argv) {
  using namespace keldoran;
  if (argc != 3) return 2;
  const PixelShrink shrink{std::atoi(argv[1]), std::atoi(argv[2])};
  std::vector<unsigned char> rgb(static_cast<std::size_t>(kScreenWidth) * kScreenHeight * 3);
  if (std::fread(rgb.data(), 1, rgb.size(), stdin) != rgb.size()) return 1;
  Framebuffer screen;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const unsigned char* pixel = &rgb[(static_cast<std::size_t>(y) * kScreenWidth + x) * 3];
      const Rgb colour{pixel[0], pixel[1], pixel[2]};
      int index = 0;
      while (index < 16 && kPalette[index] != colour) ++index;
      if (index == 16) return 1;  // not a picture of the palette
      screen.set(x, y, static_cast<std::uint8_t>(index));
    }
  }
  ShrunkPicture picture(shrink);
  picture.follow(screen, {0, 0, kScreenWidth - 1, kScreenHeight - 1});
  for (int y = 0; y < picture.heightPixels(); ++y) {
    for (int x = 0; x < picture.widthPixels(); ++x) {
      const Rgb& colour = kPalette[picture.pixels().at(x, y)];
      const unsigned char out[] = {colour.red, colour.green, colour.blue};
      if (std::fwrite(out, 1, 3, stdout) != 3) return 1;
    }
  }
  return 0;
}
