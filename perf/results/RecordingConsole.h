#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Colour.h"
#include "console/graphics/Painter.h"
#include "screen/Geometry.h"

namespace keldoran::perf {

enum class LineEnd { Continue, End };

// One call of the painter, as the Console would make it.
using PainterCall = std::function<PixelRect(Painter&)>;

// Stands in for the Console on the graphics screen: each operation becomes the painter calls the
// Console makes for it (rounded coordinates, one glyph per character at the cursor), recorded
// instead of drawn. Keys alternate between none and one, so a wait for a key ends at once.
class RecordingConsole {
 public:
  void selectMode(DisplayMode mode);
  void clearScreen();
  void setColors(Colour foreground, std::optional<Colour> background = std::nullopt);
  void moveCursor(std::optional<int> row, std::optional<int> column);
  void printText(std::string_view text, LineEnd lineEnd = LineEnd::Continue);
  void printNumber(double value, LineEnd lineEnd = LineEnd::Continue);
  static std::string numberText(double value);  // scores only: whole numbers
  std::string readKey();

  void drawLine(double x1, double y1, double x2, double y2, std::optional<Colour> colour = {});
  void drawBox(double x1, double y1, double x2, double y2, std::optional<Colour> colour = {});
  void fillBox(double x1, double y1, double x2, double y2, std::optional<Colour> colour = {});
  void floodFill(double x, double y, Colour fillColour, std::optional<Colour> borderColour = {});

  const std::vector<PainterCall>& calls() const { return calls_; }

 private:
  std::uint8_t resolveColour(std::optional<Colour> colour) const;
  void putCharacter(std::uint8_t character);
  void newLine();

  std::vector<PainterCall> calls_;
  int row_ = 1;
  int column_ = 1;
  bool pendingWrap_ = false;
  std::uint8_t foreground_ = 7;
  int keyReads_ = 0;
};

// Makes the recorded calls, in order, on `painter`.
inline void replay(const std::vector<PainterCall>& calls, Painter& painter) {
  for (const PainterCall& call : calls) call(painter);
}

}  // namespace keldoran::perf
