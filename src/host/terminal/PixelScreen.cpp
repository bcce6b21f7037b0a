/*
 * Keeps one terminal image of the graphics screen current. show sends the whole picture and makes
 * it the sent_ baseline. update compares the given area with sent_ in bands of kGlyphHeight rows,
 * sends only the differing rectangles and then writes them into sent_. When the placement shrinks,
 * picture first routes the pixels through a ShrunkPicture, so comparing and sending both work on
 * shrunk pixels. update falls back to show while nothing is shown, and remove clears that flag so
 * the next update sends the whole screen again.
 */
#include "host/terminal/PixelScreen.h"

#include <algorithm>
#include <cstring>

#include "host/terminal/KittyImage.h"
#include "host/terminal/RowDifference.h"
#include "host/terminal/SixelImage.h"
#include "host/terminal/TerminalSequences.h"

namespace keldoran {

PixelScreen::PixelScreen(PixelProtocol protocol, PixelPlacement placement)
    : protocol_(protocol), placement_(placement) {
  // Without a shrink, picture passes the framebuffer through unchanged.
  if (placement_.shrink.shrinks()) shrunk_.emplace(placement_.shrink);
}

const Framebuffer& PixelScreen::picture(const Framebuffer& pixels, PixelRect& changed) {
  if (!shrunk_) return pixels;
  changed = shrunk_->follow(pixels, changed);
  return shrunk_->pixels();
}

std::string PixelScreen::show(const Framebuffer& pixels) {
  // Removing first deletes an earlier kitty image, so the fixed id never stacks two images.
  std::string bytes = remove();
  bytes += terminal::cursorTo(placement_.row, placement_.column);
  PixelRect whole{0, 0, kScreenWidth - 1, kScreenHeight - 1};
  // The whole screen is passed as the changed area so that a shrunk picture is brought fully up to
  // date.
  const Framebuffer& image = picture(pixels, whole);
  const PixelRect all{0, 0, placement_.widthPixels - 1, placement_.heightPixels - 1};
  if (protocol_ == PixelProtocol::Kitty) {
    bytes += kittyShowImage(image, placement_.scale, all, kImageId, placement_.offsetXPixels,
                            placement_.offsetYPixels);
  } else {
    bytes += sixelImage(image, placement_.scale, all);
  }
  shown_ = true;
  // The picture just sent becomes the baseline that changesIn compares against.
  sent_ = image;
  return bytes;
}

PixelRect PixelScreen::sixelRegionOf(const PixelRect& scaled) const {
  const CellPixels cell = placement_.cell;
  // Only the top-left moves: with 8x16 cells, a scaled region 20,35..60,70 becomes 16,32..60,70.
  return {scaled.left - scaled.left % cell.width, scaled.top - scaled.top % cell.height,
          scaled.right, scaled.bottom};
}

std::vector<PixelRect> PixelScreen::changesIn(const Framebuffer& pixels,
                                              const PixelRect& area) const {
  std::vector<PixelRect> changes;
  const PixelRect clipped{std::max(area.left, 0), std::max(area.top, 0),
                          std::min(area.right, kScreenWidth - 1),
                          std::min(area.bottom, kScreenHeight - 1)};
  if (clipped.empty()) return changes;
  const auto width = static_cast<std::size_t>(clipped.right - clipped.left + 1);
  // Bands are aligned to kGlyphHeight from row 0: an area starting at row 20 begins with rows
  // 20..31 of the band 16..31. Each row's differing stretch is united into one rectangle per band.
  for (int bandTop = clipped.top - clipped.top % kGlyphHeight; bandTop <= clipped.bottom;
       bandTop += kGlyphHeight) {
    PixelRect band;
    for (int y = std::max(bandTop, clipped.top);
         y <= std::min(bandTop + kGlyphHeight - 1, clipped.bottom); ++y) {
      const std::uint8_t* now = pixels.row(y) + clipped.left;
      const std::uint8_t* sent = sent_.row(y) + clipped.left;
      const auto stretch = differingStretch(now, sent, width);
      if (!stretch) continue;
      const std::size_t first = stretch->first;
      const std::size_t last = stretch->last;
      band = band.united(
          {clipped.left + static_cast<int>(first), y, clipped.left + static_cast<int>(last), y});
    }
    if (band.empty()) continue;
    // Bands of the same width one below the other go as one.
    PixelRect* previous = changes.empty() ? nullptr : &changes.back();
    // A band joins the previous rectangle only when both span the same columns and the previous
    // one reaches the last row of the band just above. A band with no change, or a change ending
    // higher up, starts a new rectangle.
    if (previous != nullptr && previous->left == band.left && previous->right == band.right &&
        previous->bottom + 1 >= bandTop) {
      previous->bottom = band.bottom;
    } else {
      changes.push_back(band);
    }
  }
  return changes;
}

void PixelScreen::keepSent(const Framebuffer& pixels, const PixelRect& rect) {
  // The rectangle must lie inside both framebuffers; rectangles from changesIn are clipped to the
  // screen.
  const auto width = static_cast<std::size_t>(rect.right - rect.left + 1);
  for (int y = rect.top; y <= rect.bottom; ++y)
    std::memcpy(sent_.row(y) + rect.left, pixels.row(y) + rect.left, width);
}

std::string PixelScreen::send(const Framebuffer& pixels, const PixelRect& screenRect) const {
  const PixelRect scaled = scaledRectOf(screenRect, placement_.scale);
  if (protocol_ == PixelProtocol::Kitty) {
    return kittyUpdateImage(pixels, placement_.scale, kImageId, scaled);
  }
  // Sixel widens the region to cell edges and moves the cursor to the cell where it begins,
  // counted from the placement's corner. sixelImage also reads sent_, which must still hold the
  // pixels from before the change.
  const PixelRect region = sixelRegionOf(scaled);
  return terminal::cursorTo(placement_.row + region.top / placement_.cell.height,
                            placement_.column + region.left / placement_.cell.width) +
         sixelImage(pixels, placement_.scale, region, &sent_);
}

std::string PixelScreen::update(const Framebuffer& pixels, const PixelRect& changed) {
  if (!shown_) return show(pixels);
  PixelRect area = changed;
  const Framebuffer& image = picture(pixels, area);
  const std::vector<PixelRect> changes = changesIn(image, area);
  std::string bytes;
  if (protocol_ == PixelProtocol::Sixel) {
    // A terminal keeps each sixel image it was sent and draws them all again: one per present,
    // in which only the changed pixels are set.
    PixelRect all;
    // All rectangles are united into one, so each update adds a single sixel image.
    for (const PixelRect& rect : changes) all = all.united(rect);
    if (!all.empty()) {
      bytes = send(image, all);
      // keepSent follows send because send reads sent_ as the old pixels.
      keepSent(image, all);
    }
    return bytes;
  }
  // Kitty patches each rectangle on its own, keeping the bytes to the changed bands rather than
  // their bounding box.
  for (const PixelRect& rect : changes) {
    bytes += send(image, rect);
    keepSent(image, rect);
  }
  return bytes;
}

std::string PixelScreen::remove() {
  const bool wasShown = shown_;
  // shown_ is cleared for both protocols so the next update redraws everything; only a shown kitty
  // image has anything to delete.
  shown_ = false;
  if (!wasShown || protocol_ != PixelProtocol::Kitty) return {};
  return kittyDeleteImage(kImageId);
}

}  // namespace keldoran
