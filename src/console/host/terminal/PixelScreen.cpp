/*
 * Keeps the terminal's pixel copy of the graphics screen in step. show draws the whole scaled
 * screen at the placement's cell, update resends only a changed rectangle, and remove forgets the
 * image. shown_ decides whether an update may be partial; kitty addresses its image by kImageId,
 * and sixel by cursor position.
 */
#include "console/host/terminal/PixelScreen.h"

#include "console/host/terminal/KittyImage.h"
#include "console/host/terminal/SixelImage.h"
#include "console/host/terminal/TerminalSequences.h"

namespace keldoran {

std::string PixelScreen::show(const Framebuffer& pixels) {
  std::string bytes = remove();
  bytes += terminal::cursorTo(placement_.row, placement_.column);
  if (protocol_ == PixelProtocol::Kitty) {
    bytes += kittyShowImage(pixels, placement_.scale, kImageId, placement_.offsetXPixels,
                            placement_.offsetYPixels);
  } else {
    bytes += sixelImage(pixels, placement_.scale,
                        {0, 0, placement_.widthPixels - 1, placement_.heightPixels - 1});
  }
  shown_ = true;
  return bytes;
}

// Rounds the left and top edges down to a cell boundary so the sixel can start at a cursor cell;
// with 8-pixel cells, a left of 13 becomes 8.
PixelRect PixelScreen::sixelRegionOf(const PixelRect& scaled) const {
  const CellPixels cell = placement_.cell;
  return {scaled.left - scaled.left % cell.width, scaled.top - scaled.top % cell.height,
          scaled.right, scaled.bottom};
}

std::string PixelScreen::update(const Framebuffer& pixels, const PixelRect& changed) {
  if (!shown_) return show(pixels);
  const PixelRect scaled = scaledRectOf(changed, placement_.scale);
  if (scaled.empty()) return {};
  if (protocol_ == PixelProtocol::Kitty) {
    return kittyUpdateImage(pixels, placement_.scale, kImageId, scaled);
  }
  const PixelRect region = sixelRegionOf(scaled);
  // The rounded region's top-left corner is a whole number of cells from the image's corner.
  return terminal::cursorTo(placement_.row + region.top / placement_.cell.height,
                  placement_.column + region.left / placement_.cell.width) +
         sixelImage(pixels, placement_.scale, region);
}

std::string PixelScreen::remove() {
  const bool wasShown = shown_;
  shown_ = false;
  // Only kitty images are deleted. For sixel, remove just makes the next update a full show.
  if (!wasShown || protocol_ != PixelProtocol::Kitty) return {};
  return kittyDeleteImage(kImageId);
}

}  // namespace keldoran
