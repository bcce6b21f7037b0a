#include "host/window/WindowSession.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>

#include "base/Verify.h"
#include "figures/Tick.h"
#include "screen/Cp437.h"
#include "screen/KeyCodes.h"
#include "screen/Palette.h"

namespace keldoran {

namespace {

constexpr const char* kWindowTitle = "KELDORAN";
// Room left for the title bar and panels when picking the scale.
constexpr int kDecorationAllowancePixels = 48;
constexpr auto kEventPumpInterval = std::chrono::milliseconds(20);
// One tick of the old timer.
constexpr auto kFlushInterval = std::chrono::duration_cast<std::chrono::microseconds>(
    std::chrono::duration<double>(kTickSeconds));

void discardLog(void*, int, SDL_LogPriority, const char*) {}

// Keeps what the window system's client libraries print off the terminal while it lives.
class QuietStandardStreams {
 public:
  QuietStandardStreams() {
    std::fflush(stdout);
    std::fflush(stderr);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere < 0) return;
    savedOutput_ = dup(STDOUT_FILENO);
    savedError_ = dup(STDERR_FILENO);
    dup2(nowhere, STDOUT_FILENO);
    dup2(nowhere, STDERR_FILENO);
    close(nowhere);
  }
  ~QuietStandardStreams() {
    std::fflush(stdout);
    std::fflush(stderr);
    restore(savedOutput_, STDOUT_FILENO);
    restore(savedError_, STDERR_FILENO);
  }
  QuietStandardStreams(const QuietStandardStreams&) = delete;
  QuietStandardStreams& operator=(const QuietStandardStreams&) = delete;

 private:
  static void restore(int saved, int target) {
    if (saved < 0) return;
    dup2(saved, target);
    close(saved);
  }

  int savedOutput_ = -1;
  int savedError_ = -1;
};

std::string oneLine(const char* text) {
  std::string line = text != nullptr && *text != '\0' ? text : "unknown reason";
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::replace(line.begin(), line.end(), '\r', ' ');
  return line;
}

// Largest whole-number scale whose window fits on the desktop.
int scaleForDesktop() {
  int width = kScreenWidth;
  int height = kScreenHeight + kDecorationAllowancePixels;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    width = mode.w;
    height = mode.h;
  }
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    width = std::min(width, usable.w);
    height = std::min(height, usable.h);
  }
  return std::max(
      1, std::min(width / kScreenWidth, (height - kDecorationAllowancePixels) / kScreenHeight));
}

struct ScanKey {
  SDL_Keycode key;
  ScanCode scanCode;
};

// Keys without a character: character 0, then the PC scan code.
constexpr std::array<ScanKey, 20> kScanKeys = {{
    {SDLK_UP, ScanCode::Up},         {SDLK_DOWN, ScanCode::Down},
    {SDLK_LEFT, ScanCode::Left},     {SDLK_RIGHT, ScanCode::Right},
    {SDLK_HOME, ScanCode::Home},     {SDLK_END, ScanCode::End},
    {SDLK_PAGEUP, ScanCode::PageUp}, {SDLK_PAGEDOWN, ScanCode::PageDown},
    {SDLK_INSERT, ScanCode::Insert}, {SDLK_DELETE, ScanCode::Delete},
    {SDLK_F1, ScanCode::F1},         {SDLK_F2, ScanCode::F2},
    {SDLK_F3, ScanCode::F3},         {SDLK_F4, ScanCode::F4},
    {SDLK_F5, ScanCode::F5},         {SDLK_F6, ScanCode::F6},
    {SDLK_F7, ScanCode::F7},         {SDLK_F8, ScanCode::F8},
    {SDLK_F9, ScanCode::F9},         {SDLK_F10, ScanCode::F10},
}};

// The keypad's second meaning while Num Lock is off.
constexpr std::array<ScanKey, 10> kKeypadKeys = {{
    {SDLK_KP_8, ScanCode::Up},
    {SDLK_KP_2, ScanCode::Down},
    {SDLK_KP_4, ScanCode::Left},
    {SDLK_KP_6, ScanCode::Right},
    {SDLK_KP_7, ScanCode::Home},
    {SDLK_KP_1, ScanCode::End},
    {SDLK_KP_9, ScanCode::PageUp},
    {SDLK_KP_3, ScanCode::PageDown},
    {SDLK_KP_0, ScanCode::Insert},
    {SDLK_KP_PERIOD, ScanCode::Delete},
}};

std::optional<ScanCode> scanCodeOf(const SDL_Keysym& key) {
  for (const ScanKey& entry : kScanKeys) {
    if (entry.key == key.sym) return entry.scanCode;
  }
  if ((key.mod & KMOD_NUM) == 0) {
    for (const ScanKey& entry : kKeypadKeys) {
      if (entry.key == key.sym) return entry.scanCode;
    }
  }
  return std::nullopt;
}

// The code-page-437 byte that shows a code point, if any.
std::optional<std::uint8_t> cp437Of(char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<std::uint8_t>(codePoint);
  for (int code = 0x80; code <= 0xFF; ++code) {
    if (unicodeOfCp437(static_cast<std::uint8_t>(code)) == codePoint) {
      return static_cast<std::uint8_t>(code);
    }
  }
  return std::nullopt;
}

}  // namespace

WindowSession* watchedSession = nullptr;

void noteConnectionLost() {
  if (watchedSession != nullptr) watchedSession->lost_ = true;
}

namespace {

// Where a call that reaches the window system comes back to when the connection breaks inside
// it; empty outside such calls.
thread_local sigjmp_buf* lossLanding = nullptr;

// Runs `calls`, which reach the window system; false when the connection broke inside them and
// they were left by a jump instead of the process ending. Only library frames lie between here
// and the jump, and `calls` holds nothing that needs destroying, so the jump skips nothing of ours.
bool runSurvivingLoss(void (*calls)(void*), void* context) {
  sigjmp_buf landing;
  sigjmp_buf* const outer = lossLanding;
  if (sigsetjmp(landing, 0) != 0) {
    lossLanding = outer;
    return false;
  }
  lossLanding = &landing;
  calls(context);
  lossLanding = outer;
  return true;
}

#if defined(SDL_VIDEO_DRIVER_X11)
// Xlib ends the program once this returns, unless the display has the exit handler below; so a
// break inside a call of ours goes back to that call, and the program ends itself at its next
// operation, with the terminal given back and the drive tidied.
int onIoError(::Display*) {
  noteConnectionLost();
  if (lossLanding != nullptr) siglongjmp(*lossLanding, 1);
  return 0;
}

void onIoErrorExit(::Display*, void*) {
  noteConnectionLost();
}

// Errors SDL expects it catches with handlers of its own; one that reaches this one means the
// window is no longer the program's (another client destroyed it).
int onProtocolError(::Display*, XErrorEvent*) {
  noteConnectionLost();
  return 0;
}
#endif

}  // namespace

template <typename Calls>
bool WindowSession::reachWindowSystem(Calls calls) {
  if (lost_) return false;
  return runSurvivingLoss([](void* context) { (*static_cast<Calls*>(context))(); }, &calls);
}

WindowSession::WindowSession(InterruptAction onInterrupt) : onInterrupt_(std::move(onInterrupt)) {}

WindowSession::~WindowSession() {
  endSession();
  if (watchedSession == this) watchedSession = nullptr;
}

void WindowSession::endSession() {
  closeWindow();
  // A broken connection cannot be closed politely; the process ends soon anyway.
  if (started_) reachWindowSystem([] { SDL_Quit(); });
  started_ = false;
}

void WindowSession::listenForLoss() {
  watchedSession = this;
#if defined(SDL_VIDEO_DRIVER_X11)
  XSetIOErrorHandler(onIoError);
  XSetErrorHandler(onProtocolError);
#endif
}

void WindowSession::watchConnection() {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  XSetIOErrorExitHandler(info.info.x11.display, onIoErrorExit, nullptr);
  // SDL put its own handler in front of ours when it started; a refused window is ours to learn.
  XSetErrorHandler(onProtocolError);
#endif
}

std::optional<std::string> WindowSession::start(std::string_view display,
                                                std::string_view waylandDisplay) {
  SDL_LogSetOutputFunction(discardLog, nullptr);
  std::string drivers;
  if (!display.empty()) drivers = "x11";
  if (!waylandDisplay.empty()) drivers += drivers.empty() ? "wayland" : ",wayland";
  if (drivers.empty()) return "no window system: DISPLAY and WAYLAND_DISPLAY are not set";
  // Only a desktop window system; never take over the console's graphics device.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  // Ctrl+C stays with the terminal's handler.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The plain window surface presents small rectangles far faster than an accelerated one.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const QuietStandardStreams quiet;
  // From the first request on, a broken connection is the program's to end by, not Xlib's.
  listenForLoss();
  int failed = 0;
  // The window system answered and then went away: said as a loss at the first operation.
  if (!reachWindowSystem([&failed] { failed = SDL_InitSubSystem(SDL_INIT_VIDEO); }))
    return std::nullopt;
  if (failed != 0) {
    const std::string reason = "cannot open a window: " + oneLine(SDL_GetError());
    reachWindowSystem([] { SDL_Quit(); });
    return reason;
  }
  started_ = true;
  return std::nullopt;
}

std::string WindowSession::videoDriver() const {
  const char* name = started_ && !lost_ ? SDL_GetCurrentVideoDriver() : nullptr;
  return name != nullptr ? name : "";
}

bool WindowSession::openWindow() {
  if (lost_) return false;
  verify(started_, "the window system is started before a window opens");
  if (window_ != nullptr) return true;
  const QuietStandardStreams quiet;
  bool drawable = false;
  const bool reached = reachWindowSystem([this, &drawable] {
    scale_ = scaleForDesktop();
    window_ = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kScreenWidth * scale_, kScreenHeight * scale_, SDL_WINDOW_SHOWN);
    if (window_ == nullptr) return;
    const SDL_Surface* surface = SDL_GetWindowSurface(window_);
    drawable = surface != nullptr && surface->format->BytesPerPixel >= 2 &&
               surface->format->BytesPerPixel <= 4;
    if (drawable) SDL_StartTextInput();
  });
  if (!reached) {
    window_ = nullptr;
    return false;
  }
  if (!drawable) {
    closeWindow();
    return false;
  }
  watchConnection();
  return true;
}

void WindowSession::closeWindow() {
  if (window_ == nullptr) return;
  reachWindowSystem([this] {
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
  });
  window_ = nullptr;
  lastSurface_ = nullptr;
  canvas_.reset();
  unshown_.clear();
}

WindowCanvas& WindowSession::canvas(bool& replaced) {
  SDL_Surface* surface = nullptr;
  reachWindowSystem([this, &surface] { surface = SDL_GetWindowSurface(window_); });
  if (surface == nullptr) {
    replaced = true;
    lastSurface_ = nullptr;
    canvas_.emplace(SurfaceMemory{}, scale_, colours_);
    return *canvas_;
  }
  replaced =
      !canvas_ || surface != lastSurface_ || surface->w != lastWidth_ || surface->h != lastHeight_;
  if (replaced) {
    lastSurface_ = surface;
    lastWidth_ = surface->w;
    lastHeight_ = surface->h;
    for (std::size_t i = 0; i < kPalette.size(); ++i) {
      colours_[i] =
          SDL_MapRGB(surface->format, kPalette[i].red, kPalette[i].green, kPalette[i].blue);
    }
    canvas_.emplace(SurfaceMemory{static_cast<std::uint8_t*>(surface->pixels), surface->pitch,
                                  surface->format->BytesPerPixel, surface->w, surface->h},
                    scale_, colours_);
  }
  return *canvas_;
}

void WindowSession::flush() {
  nextFlush_ = std::chrono::steady_clock::now() + kFlushInterval;
  if (window_ == nullptr || lost_ || unshown_.empty()) return;
  std::array<PixelRect, DamageBands::kBands> rects{};
  const std::size_t count = unshown_.rectangles(rects);
  unshown_.clear();
  std::array<SDL_Rect, DamageBands::kBands> scaled{};
  for (std::size_t i = 0; i < count; ++i) {
    const PixelRect& rect = rects[i];
    scaled[i] = {rect.left * scale_, rect.top * scale_, (rect.right - rect.left + 1) * scale_,
                 (rect.bottom - rect.top + 1) * scale_};
  }
  reachWindowSystem([this, &scaled, count] {
    SDL_UpdateWindowSurfaceRects(window_, scaled.data(), static_cast<int>(count));
  });
  ++surfaceUpdates_;
}

void WindowSession::flushIfDue() {
  if (!unshown_.empty() && std::chrono::steady_clock::now() >= nextFlush_) flush();
}

void WindowSession::pumpEventsIfDue() {
  if (std::chrono::steady_clock::now() >= nextPump_) pumpEvents();
}

void WindowSession::pumpEvents() {
  nextPump_ = std::chrono::steady_clock::now() + kEventPumpInterval;
  if (window_ == nullptr || lost_) return;
  SDL_Event event;
  for (;;) {
    int pending = 0;
    if (!reachWindowSystem([&event, &pending] { pending = SDL_PollEvent(&event); }) || pending == 0)
      break;
    switch (event.type) {
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
          closeRequested_ = true;
        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
          reachWindowSystem([this] {
            if (SDL_GetWindowSurface(window_) == lastSurface_) SDL_UpdateWindowSurface(window_);
          });
        }
        break;
      case SDL_KEYDOWN: {
        const SDL_Keysym& key = event.key.keysym;
        const bool control = (key.mod & KMOD_CTRL) != 0 && (key.mod & KMOD_ALT) == 0;
        if (control && key.sym >= SDLK_a && key.sym <= SDLK_z) {
          if (key.sym == SDLK_c) {
            onInterrupt_();
          } else {
            keys_.emplace_back(1, static_cast<char>(key.sym - SDLK_a + 1));
          }
        } else if (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) {
          keys_.emplace_back("\r");
        } else if (key.sym == SDLK_BACKSPACE) {
          keys_.emplace_back("\b");
        } else if (key.sym == SDLK_ESCAPE) {
          keys_.emplace_back(kEscapeKey);
        } else if (key.sym == SDLK_TAB) {
          keys_.emplace_back("\t");
        } else if (const auto scanCode = scanCodeOf(key)) {
          keys_.push_back(scanKey(*scanCode));
        }
        break;
      }
      case SDL_QUIT:
        closeRequested_ = true;
        break;
      case SDL_TEXTINPUT:
        enqueueText(event.text.text);
        break;
      default:
        break;
    }
  }
}

void WindowSession::enqueueText(const char* utf8) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8);
  while (*bytes != 0) {
    const int length = *bytes < 0x80 ? 1 : *bytes < 0xE0 ? 2 : *bytes < 0xF0 ? 3 : 4;
    char32_t codePoint = length == 1   ? *bytes
                         : length == 2 ? *bytes & 0x1F
                         : length == 3 ? *bytes & 0x0F
                                       : *bytes & 0x07;
    int taken = 1;
    for (; taken < length && (bytes[taken] & 0xC0) == 0x80; ++taken) {
      codePoint = (codePoint << 6) | (bytes[taken] & 0x3F);
    }
    bytes += taken;
    if (taken != length) continue;
    if (const auto code = cp437Of(codePoint)) keys_.emplace_back(1, static_cast<char>(*code));
  }
}

void WindowSession::waitForEvent(double timeoutSeconds) {
  if (window_ == nullptr || lost_) return;
  const int milliseconds = std::max(1, static_cast<int>(timeoutSeconds * 1000.0));
  reachWindowSystem([milliseconds] { SDL_WaitEventTimeout(nullptr, milliseconds); });
}

int WindowSession::eventDescriptor() const {
  if (window_ == nullptr || lost_) return -1;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return ConnectionNumber(info.info.x11.display);
#endif
  return -1;
}

void WindowSession::takeKeys(std::deque<std::string>& buffer) {
  while (!keys_.empty()) {
    buffer.push_back(std::move(keys_.front()));
    keys_.pop_front();
  }
}

}  // namespace keldoran
