#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/terminal/PixelLayout.h"
#include "host/terminal/ShrunkPicture.h"
#include "screen/Framebuffer.h"
#include "screen/Geometry.h"

namespace keldoran {

// The graphics screen as real pixels in a terminal: one image placed once, then only the pixels
// that differ from those it sent. It keeps the one copy of what its image shows, the pixel path's
// only comparison; its caller says only where pixels may have changed. Builds bytes; the caller
// sends them. After each call the terminal's cursor is not known.
class PixelScreen {
 public:
  static constexpr std::uint32_t kImageId = 0x4B4C44;  // "KLD"

  PixelScreen(PixelProtocol protocol, PixelPlacement placement);

  PixelProtocol protocol() const { return protocol_; }
  const PixelPlacement& placement() const { return placement_; }

  // The whole screen, replacing whatever image stood.
  std::string show(const Framebuffer& pixels);
  // A rectangle of screen pixels that may have changed: only the pixels that differ from what
  // was sent go out, as one tight rectangle per band of 16 rows.
  std::string update(const Framebuffer& pixels, const PixelRect& changed);
  // Takes the image away (kitty); a sixel image goes with the text drawn over it.
  std::string remove();
  bool shown() const { return shown_; }

 private:
  // The sixel band of scaled pixels to send for a change: from the top of the cell row and the
  // left of the cell column it starts in, since a sixel image starts at the cursor's cell.
  PixelRect sixelRegionOf(const PixelRect& scaled) const;
  // The pixels inside `area` that differ from those sent, band by band.
  std::vector<PixelRect> changesIn(const Framebuffer& pixels, const PixelRect& area) const;
  void keepSent(const Framebuffer& pixels, const PixelRect& rect);
  std::string send(const Framebuffer& pixels, const PixelRect& screenRect) const;
  // What goes out for the screen's pixels: the screen itself, or its shrunk picture brought up to
  // date where `changed`; `changed` becomes the picture's pixels that may differ.
  const Framebuffer& picture(const Framebuffer& pixels, PixelRect& changed);

  PixelProtocol protocol_;
  PixelPlacement placement_;
  bool shown_ = false;
  std::optional<ShrunkPicture> shrunk_;
  Framebuffer sent_;  // the picture as the terminal shows it
};

}  // namespace keldoran
