/*
 * Turns each drawing call's real coordinates and optional colours into whole pixels and colour
 * numbers, then hands the shape to a Painter over the graphics screen's pixels. paint refuses any
 * other mode, then marks the pixels and cells the Painter reports changed and presents them at
 * once.
 */
#include <cmath>

#include "console/Console.h"
#include "console/graphics/Painter.h"

namespace keldoran {
namespace {

// Far enough off the screen to be clipped like any other off-screen coordinate, small enough
// that no pixel arithmetic overflows.
constexpr double kCoordinateLimit = 1 << 28;

// NaN has nowhere to round to and lands on pixel 0. Anything else is first held within plus or
// minus 2^28, so 1e30 becomes 268435456, a coordinate that is then clipped like any other off the
// screen.
int pixelCoordinate(double value) {
  if (std::isnan(value)) return 0;
  // nearbyint under the default rounding mode sends halves to even: 2.5 gives 2 and 3.5 gives 4.
  return static_cast<int>(std::nearbyint(std::clamp(value, -kCoordinateLimit, kCoordinateLimit)));
}

}  // namespace

int Console::resolveColour(std::optional<Colour> colour) const {
  // With no colour given the current foreground is used; either way only the low four bits stay,
  // so colour number 17 draws as 1.
  return (colour ? colourNumber(*colour) : foreground_) & 15;
}

void Console::paint(const std::function<PixelRect(Painter&)>& draw) {
  // fail does not return, so outside graphics mode nothing is drawn, marked or presented.
  if (screen_.mode() != DisplayMode::GraphicsMode) fail(ErrorCode::IllegalFunctionCall);
  Painter painter(screen_.pixels());
  const PixelRect changed = draw(painter);
  markPixels(changed, painter.changedCells());
  present();
}

void Console::drawLine(double x1, double y1, double x2, double y2, std::optional<Colour> colour) {
  const auto c = static_cast<std::uint8_t>(resolveColour(colour));
  paint([&](Painter& painter) {
    return painter.drawLine(pixelCoordinate(x1), pixelCoordinate(y1), pixelCoordinate(x2),
                            pixelCoordinate(y2), c);
  });
}

void Console::drawBox(double x1, double y1, double x2, double y2, std::optional<Colour> colour) {
  const auto c = static_cast<std::uint8_t>(resolveColour(colour));
  paint([&](Painter& painter) {
    return painter.drawBox(pixelCoordinate(x1), pixelCoordinate(y1), pixelCoordinate(x2),
                           pixelCoordinate(y2), c);
  });
}

void Console::fillBox(double x1, double y1, double x2, double y2, std::optional<Colour> colour) {
  const auto c = static_cast<std::uint8_t>(resolveColour(colour));
  paint([&](Painter& painter) {
    return painter.fillBox(pixelCoordinate(x1), pixelCoordinate(y1), pixelCoordinate(x2),
                           pixelCoordinate(y2), c);
  });
}

void Console::floodFill(double x, double y, Colour fillColour, std::optional<Colour> borderColour) {
  const auto fill = static_cast<std::uint8_t>(colourNumber(fillColour) & 15);
  // Without a border colour, the fill colour serves as the border as well.
  const auto border =
      static_cast<std::uint8_t>(colourNumber(borderColour.value_or(fillColour)) & 15);
  paint([&](Painter& painter) {
    return painter.floodFill(pixelCoordinate(x), pixelCoordinate(y), fill, border);
  });
}

void Console::drawCircle(double x, double y, double radius, std::optional<Colour> colour) {
  const auto c = static_cast<std::uint8_t>(resolveColour(colour));
  paint([&](Painter& painter) {
    return painter.drawCircle(pixelCoordinate(x), pixelCoordinate(y), pixelCoordinate(radius), c);
  });
}

}  // namespace keldoran
