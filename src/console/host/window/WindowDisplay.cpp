/*
 * Routes each presented screen either to the terminal display or to a window, opening the window
 * on the first graphics-mode present. Once the window is open, graphics screens go only to the
 * window, while text screens go to both. If opening fails, or after finish, everything goes to the
 * terminal. draw asks the session for a canvas and repaints the whole screen when the damage says
 * so or the canvas was replaced. Otherwise it repaints the scrolled rows, damaged cells and
 * damaged pixels, then passes the areas actually drawn to the session to show.
 */
#include "console/host/window/WindowDisplay.h"

#include <array>

#include "console/host/window/WindowSession.h"

namespace keldoran {

namespace {

constexpr PixelRect kWholeScreen{0, 0, kScreenWidth - 1, kScreenHeight - 1};

bool contains(const PixelRect& outer, const PixelRect& inner) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

// Drops rectangles that another one already covers, so nothing is sent twice.
void dropCovered(std::array<PixelRect, 3>& rects) {
  for (std::size_t i = 0; i < rects.size(); ++i) {
    for (std::size_t j = 0; j < rects.size(); ++j) {
      // Of two equal rectangles one is kept: the first is emptied because the second covers it,
      // and an empty one then covers nothing.
      if (i != j && !rects[i].empty() && !rects[j].empty() && contains(rects[j], rects[i])) {
        rects[i] = {};
        break;
      }
    }
  }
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

void WindowDisplay::present(const Screen& screen, const ScreenDamage& damage, TextPosition cursor) {
  if (state_ == WindowState::NotYetOpened && screen.mode() == DisplayMode::GraphicsMode) {
    // A failed open is not retried; every later present goes to the terminal.
    state_ = session_->openWindow() ? WindowState::Open : WindowState::Unavailable;
  }
  if (state_ != WindowState::Open) {
    terminal_.present(screen, damage, cursor);
    return;
  }
  if (screen.mode() == DisplayMode::TextMode) terminal_.present(screen, damage, cursor);
  draw(screen, damage);
  session_->pumpEventsIfDue();
}

void WindowDisplay::draw(const Screen& screen, const ScreenDamage& damage) {
  bool replaced = false;
  WindowCanvas canvas = session_->canvas(replaced);
  // A replaced canvas holds none of the earlier frame, so it is redrawn whole.
  const bool whole = damage.wholeScreen || replaced;
  // Scrolled rows span every column from scrollTop to scrollBottom.
  const CellRect scrolled = damage.scrolledRows > 0
                                ? CellRect{damage.scrollTop, 1, damage.scrollBottom, kScreenColumns}
                                : CellRect{};
  std::array<PixelRect, 3> shown{};
  if (screen.mode() == DisplayMode::GraphicsMode) {
    const Framebuffer& pixels = screen.pixels();
    if (whole) {
      shown[0] = canvas.drawPixels(pixels, kWholeScreen);
    } else {
      shown[0] = canvas.drawPixels(pixels, pixelsOf(scrolled));
      shown[1] = canvas.drawPixels(pixels, pixelsOf(damage.cells));
      shown[2] = canvas.drawPixels(pixels, damage.pixels);
    }
  } else if (whole) {
    // The text screen fills the top 640x400; the rest of the window stays black.
    const PixelRect text = canvas.drawCells(screen, {1, 1, kTextModeRows, kScreenColumns});
    shown[0] = text.united(
        canvas.fill({0, kTextModeRows * kGlyphHeight, kScreenWidth - 1, kScreenHeight - 1}, 0));
  } else {
    shown[0] = canvas.drawCells(screen, scrolled);
    shown[1] = canvas.drawCells(screen, damage.cells);
  }
  dropCovered(shown);
  session_->show(shown);
}

void WindowDisplay::finish(const Screen& finalScreen, const Screen& screen, TextPosition cursor) {
  state_ = WindowState::Finished;
  session_->closeWindow();
  terminal_.finish(finalScreen, screen, cursor);
}

}  // namespace keldoran
