/*
 * Implements the probe with its own Xlib connection to the server named by DISPLAY. It searches
 * the window tree depth-first for a viewable window with an exact title, reads the window's pixels
 * back as RGB, and sends a WM_DELETE_WINDOW client message. typeIntoWindow shells out to xdotool
 * instead.
 */
#include "XWindowProbe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <vector>

namespace keldoran {

namespace {

// A read of a window that vanished must fail the test, not end the test program.
int ignoreError(Display*, XErrorEvent*) {
  // Returning 0 replaces Xlib's default handler, which ends the process; XSetErrorHandler is
  // process-wide, so it covers every connection in the test program.
  return 0;
}

}  // namespace

XWindowProbe::XWindowProbe() {
  display_ = XOpenDisplay(nullptr);
  XSetErrorHandler(ignoreError);
}

XWindowProbe::~XWindowProbe() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

std::optional<unsigned long> XWindowProbe::findWindow(const std::string& title) {
  if (display_ == nullptr) return std::nullopt;
  std::vector<Window> pending{DefaultRootWindow(display_)};
  while (!pending.empty()) {
    const Window window = pending.back();
    pending.pop_back();
    char* name = nullptr;
    if (XFetchName(display_, window, &name) != 0 && name != nullptr) {
      const bool match = title == name;
      XFree(name);
      XWindowAttributes attributes;
      // An unmapped window with the title is passed over, but its children are still searched.
      if (match && XGetWindowAttributes(display_, window, &attributes) != 0 &&
          attributes.map_state == IsViewable) {
        return window;
      }
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, window, &root, &parent, &children, &count) != 0) {
      pending.insert(pending.end(), children, children + count);
      if (children != nullptr) XFree(children);
    }
  }
  return std::nullopt;
}

std::optional<WindowImage> XWindowProbe::capture(unsigned long window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display_, window, &attributes) == 0) return std::nullopt;
  XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  WindowImage result{attributes.width, attributes.height, {}};
  result.pixels.reserve(static_cast<std::size_t>(result.width) * result.height);
  for (int y = 0; y < result.height; ++y) {
    for (int x = 0; x < result.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      // Shifts the mask down to its lowest set bit and scales the field to 0..255; for a 0xF800
      // mask the shift is 11 and a field of 16 gives 16*255/31 = 131.
      const auto channel = [pixel](unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) {
          mask >>= 1;
          ++shift;
        }
        // A zero mask gives 0 instead of dividing by zero.
        return static_cast<std::uint8_t>(((pixel >> shift) & mask) * 255 / (mask == 0 ? 1 : mask));
      };
      result.pixels.push_back(
          {channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask)});
    }
  }
  XDestroyImage(image);
  return result;
}

void XWindowProbe::requestClose(unsigned long window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With no event mask and no propagation, the event goes to the client that created the window;
  // XSync waits until the server has handled it.
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
}

bool typeIntoWindow(unsigned long window, const std::string& keys) {
  // The key names are not quoted, so the shell splits them into separate xdotool arguments;
  // xdotool pauses 10 ms between keys.
  const std::string command = "xdotool windowfocus --sync " + std::to_string(window) +
                              " key --delay 10 " + keys + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace keldoran
