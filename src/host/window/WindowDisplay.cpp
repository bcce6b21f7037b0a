/*
 * Shows the screen in a window once a graphics-mode present arrives, and keeps sending presents to
 * the terminal display before then, if the window is refused, and for text screens. present picks
 * the route from the window state. draw either redraws everything or converts only the damaged
 * parts, and records each drawn rectangle in the session's unshown bands, which the session
 * flushes on its own schedule. In graphics mode heldPixels_ mirrors the surface, so only the
 * changed span of each damaged row is converted.
 */
#include "host/window/WindowDisplay.h"

#include <algorithm>
#include <cstring>

#include "host/window/WindowSession.h"

namespace keldoran {

namespace {

// drawPixels clips this to the part the surface can hold.
constexpr PixelRect kWholeScreen{0, 0, kScreenWidth - 1, kScreenHeight - 1};

// First x in left..right where the two rows differ, or right + 1; eight pixels at a time.
int firstDifference(const std::uint8_t* a, const std::uint8_t* b, int left, int right) {
  int x = left;
  // Compares eight bytes per step through memcpy into words; for left 0 and right 19 it checks
  // 0..7 and 8..15, and the byte loop then finishes 16..19 or finds the exact pixel inside the
  // word that differed.
  for (; x + 8 <= right + 1; x += 8) {
    std::uint64_t wordA = 0;
    std::uint64_t wordB = 0;
    std::memcpy(&wordA, a + x, 8);
    std::memcpy(&wordB, b + x, 8);
    if (wordA != wordB) break;
  }
  while (x <= right && a[x] == b[x]) ++x;
  return x;
}

// Last x in left..right where the two rows differ; `left` is known to differ.
int lastDifference(const std::uint8_t* a, const std::uint8_t* b, int left, int right) {
  int x = right;
  // Each step compares the word ending at x, bytes x-7..x; requiring x - 8 >= left keeps it clear
  // of left, and the byte loop may stop at left untested because left differs.
  for (; x - 8 >= left; x -= 8) {
    std::uint64_t wordA = 0;
    std::uint64_t wordB = 0;
    std::memcpy(&wordA, a + x - 7, 8);
    std::memcpy(&wordB, b + x - 7, 8);
    if (wordA != wordB) break;
  }
  while (x > left && a[x] == b[x]) --x;
  return x;
}

}  // namespace

WindowDisplay::WindowDisplay(std::shared_ptr<WindowSession> session, Display& terminal)
    : session_(std::move(session)), terminal_(terminal) {}

WindowDisplay::~WindowDisplay() = default;

bool WindowDisplay::windowOpen() const {
  return state_ == WindowState::Open;
}

int WindowDisplay::scale() const {
  return session_->scale();
}

std::uint64_t WindowDisplay::surfaceUpdates() const {
  return session_->surfaceUpdates();
}

void WindowDisplay::flush() {
  if (state_ == WindowState::Open) session_->flush();
}

void WindowDisplay::present(const Screen& screen, const ScreenDamage& damage, TextPosition cursor) {
  // Only the first graphics present tries to open the window; a refusal is final, and every later
  // present goes to the terminal.
  if (state_ == WindowState::NotYetOpened && screen.mode() == DisplayMode::GraphicsMode) {
    state_ = session_->openWindow() ? WindowState::Open : WindowState::Unavailable;
    // Gone while the window opened: the program ends at its next operation.
    if (session_->lost()) return;
  }
  if (state_ != WindowState::Open) {
    terminal_.present(screen, damage, cursor);
    return;
  }
  // Nothing can be shown any more; the program ends at its next operation.
  if (session_->lost()) return;
  // Text screens are drawn both in the terminal and in the window.
  if (screen.mode() == DisplayMode::TextMode) terminal_.present(screen, damage, cursor);
  draw(screen, damage);
  // Both calls act only when their interval has passed, so frequent presents stay cheap.
  session_->flushIfDue();
  session_->pumpEventsIfDue();
}

void WindowDisplay::drawChangedPixels(WindowCanvas& canvas, const Framebuffer& pixels,
                                      const PixelRect& rect) {
  if (rect.empty()) return;
  const PixelRect visible = canvas.visible();
  // Intersection of the damage with the visible area; an empty result means nothing there can be
  // shown.
  const PixelRect area{std::max(rect.left, visible.left), std::max(rect.top, visible.top),
                       std::min(rect.right, visible.right), std::min(rect.bottom, visible.bottom)};
  if (area.empty()) return;
  for (int y = area.top; y <= area.bottom; ++y) {
    const std::uint8_t* now = pixels.row(y);
    std::uint8_t* held = heldPixels_.data() + static_cast<std::size_t>(y) * kScreenWidth;
    const int left = firstDifference(now, held, area.left, area.right);
    // The whole row matches what the surface holds.
    if (left > area.right) continue;
    const int right = lastDifference(now, held, left, area.right);
    canvas.drawRow(pixels, y, left, right);
    // The held copy changes only where the surface changed, so it keeps matching the surface.
    std::memcpy(held + left, now + left, static_cast<std::size_t>(right - left + 1));
    session_->unshown().addRow(y, left, right);
  }
}

void WindowDisplay::draw(const Screen& screen, const ScreenDamage& damage) {
  bool replaced = false;
  WindowCanvas& canvas = session_->canvas(replaced);
  DamageBands& unshown = session_->unshown();
  if (screen.mode() == DisplayMode::GraphicsMode) {
    const Framebuffer& pixels = screen.pixels();
    // A new surface, or a return from text mode, leaves heldPixels_ unlike the surface, so
    // everything is redrawn.
    if (damage.wholeScreen || replaced || !graphicsHeld_) {
      unshown.add(canvas.drawPixels(pixels, kWholeScreen));
      std::memcpy(heldPixels_.data(), pixels.row(0), heldPixels_.size());
      graphicsHeld_ = true;
      return;
    }
    if (damage.scrolledRows > 0) {
      // The scrolled rows as cells 1..kScreenColumns; comparing them pixel by pixel redraws only
      // the rows that really changed.
      drawChangedPixels(canvas, pixels,
                        pixelsOf({damage.scrollTop, 1, damage.scrollBottom, kScreenColumns}));
    }
    drawChangedPixels(canvas, pixels, pixelsOf(damage.cells));
    drawChangedPixels(canvas, pixels, damage.pixels);
    return;
  }
  // Leaving graphics makes the held copy stale, so the next graphics present redraws the whole
  // screen.
  graphicsHeld_ = false;
  if (damage.wholeScreen || replaced) {
    // The text screen fills the top 640x400; the rest of the window stays black.
    unshown.add(canvas.drawCells(screen, {1, 1, kTextModeRows, kScreenColumns}));
    unshown.add(
        canvas.fill({0, kTextModeRows * kGlyphHeight, kScreenWidth - 1, kScreenHeight - 1}, 0));
    return;
  }
  if (damage.scrolledRows > 0) {
    unshown.add(
        canvas.drawCells(screen, {damage.scrollTop, 1, damage.scrollBottom, kScreenColumns}));
  }
  unshown.add(canvas.drawCells(screen, damage.cells));
}

void WindowDisplay::refresh(const Screen& screen, TextPosition cursor) {
  // The terminal shows the graphics screen only when no window does.
  if (state_ != WindowState::Open || screen.mode() == DisplayMode::TextMode)
    terminal_.refresh(screen, cursor);
}

void WindowDisplay::finish(const Screen& finalScreen, const Screen& screen, TextPosition cursor) {
  // Finished is never Open, so any later present or refresh goes to the terminal alone.
  state_ = WindowState::Finished;
  graphicsHeld_ = false;
  session_->endSession();
  terminal_.finish(finalScreen, screen, cursor);
}

}  // namespace keldoran
