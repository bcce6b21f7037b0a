#include <cmath>

#include "console/Console.h"
#include "console/graphics/Painter.h"

namespace keldoran {
namespace {

// Far enough off the screen to be clipped like any other off-screen coordinate, small enough
// that no pixel arithmetic overflows.
constexpr double kCoordinateLimit = 1 << 28;

int pixelCoordinate(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::nearbyint(std::clamp(value, -kCoordinateLimit, kCoordinateLimit)));
}

}  // namespace

int Console::resolveColour(std::optional<int> colour) const {
  return colour.value_or(foreground_) & 15;
}

void Console::drawLine(double x1, double y1, double x2, double y2, std::optional<int> colour) {
  if (screen_.mode() != DisplayMode::GraphicsMode) fail(ErrorCode::IllegalFunctionCall);
  markPixels(Painter(screen_.pixels())
                 .drawLine(pixelCoordinate(x1), pixelCoordinate(y1), pixelCoordinate(x2),
                           pixelCoordinate(y2), static_cast<std::uint8_t>(resolveColour(colour))));
  present();
}

void Console::drawBox(double x1, double y1, double x2, double y2, std::optional<int> colour) {
  if (screen_.mode() != DisplayMode::GraphicsMode) fail(ErrorCode::IllegalFunctionCall);
  markPixels(Painter(screen_.pixels())
                 .drawBox(pixelCoordinate(x1), pixelCoordinate(y1), pixelCoordinate(x2),
                          pixelCoordinate(y2), static_cast<std::uint8_t>(resolveColour(colour))));
  present();
}

void Console::fillBox(double x1, double y1, double x2, double y2, std::optional<int> colour) {
  if (screen_.mode() != DisplayMode::GraphicsMode) fail(ErrorCode::IllegalFunctionCall);
  markPixels(Painter(screen_.pixels())
                 .fillBox(pixelCoordinate(x1), pixelCoordinate(y1), pixelCoordinate(x2),
                          pixelCoordinate(y2), static_cast<std::uint8_t>(resolveColour(colour))));
  present();
}

void Console::floodFill(double x, double y, int fillColour, std::optional<int> borderColour) {
  if (screen_.mode() != DisplayMode::GraphicsMode) fail(ErrorCode::IllegalFunctionCall);
  const int fill = fillColour & 15;
  const int border = borderColour.value_or(fill) & 15;
  markPixels(Painter(screen_.pixels())
                 .floodFill(pixelCoordinate(x), pixelCoordinate(y), static_cast<std::uint8_t>(fill),
                            static_cast<std::uint8_t>(border)));
  present();
}

void Console::drawCircle(double x, double y, double radius, std::optional<int> colour) {
  if (screen_.mode() != DisplayMode::GraphicsMode) fail(ErrorCode::IllegalFunctionCall);
  markPixels(Painter(screen_.pixels())
                 .drawCircle(pixelCoordinate(x), pixelCoordinate(y), pixelCoordinate(radius),
                             static_cast<std::uint8_t>(resolveColour(colour))));
  present();
}

}  // namespace keldoran
