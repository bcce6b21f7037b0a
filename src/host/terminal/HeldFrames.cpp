/*
 * Collects bytes and changed pixel areas until a refresh has passed or enough bytes are held. The
 * first thing held while nothing is held starts the hold's clock; clear() ends the hold.
 */
#include "host/terminal/HeldFrames.h"

namespace keldoran {

void HeldFrames::starting() {
  if (empty()) firstHeld_ = now_();
}

void HeldFrames::holdBytes(std::string_view bytes) {
  if (bytes.empty()) return;
  starting();
  bytes_ += bytes;
}

void HeldFrames::holdPixels(const PixelRect& pixels, const CellSpans& cells) {
  if (pixels.empty()) return;
  starting();
  pixels_.pixels = pixels_.pixels.united(pixels);
  pixels_.pixelCells.add(cells.empty() ? CellSpans(cellsOf(pixels)) : cells);
}

bool HeldFrames::due() const {
  if (empty()) return false;
  return bytes_.size() >= kMostHeldBytes || now_() - firstHeld_ >= kLongestHold;
}

void HeldFrames::clear() {
  bytes_.clear();
  pixels_ = {};
}

}  // namespace keldoran
