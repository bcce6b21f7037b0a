// Presenting to the window beside copying the same pixels into a window surface and showing them
// with one update, and `keldoran -video` in a window beside the same run in a terminal.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pty.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FigureReporter.h"
#include "Figures.h"
#include "MemoryHost.h"
#include "host/window/WindowCanvas.h"
#include "host/window/WindowHost.h"

namespace keldoran {
namespace {

struct Area {
  const char* name;
  CellRect cells;
};

// Each area becomes one Present benchmark, named by appending its name to "Present".
constexpr Area kAreas[] = {
    {"OneCell", {12, 40, 12, 40}},
    {"LongLine", {12, 1, 12, kScreenColumns}},
    {"WholeScreen", {1, 1, kGraphicsModeRows, kScreenColumns}},
};

// These globals are shared between main and the benchmarks. The host is opened in main with this
// null terminal display and these keys.
test::NullDisplay terminalDisplay;
test::FakeClock terminalClock;
test::ScriptedKeys terminalKeys{terminalClock};  // closed: the window alone gives keys
std::unique_ptr<WindowHost> host;
Screen screen;
SDL_Window* copyWindow = nullptr;  // a second window of the same size, for the baseline

using Clock = std::chrono::steady_clock;

// In turns, so that both see the same load on a shared machine: changes every pixel of the area,
// presents it and shows it with one update; then copies the same area's surface bytes into a
// second window of the same size from memory and shows them with one update.
void presentAgainstCopy(benchmark::State& state, const CellRect& cells) {
  ScreenDamage damage;
  damage.cells = cells;
  // Scale multiplies each screen pixel in both directions, so an area w by h screen pixels covers
  // w*scale by h*scale window pixels.
  const int scale = host->display->scale();
  const PixelRect rect = pixelsOf(cells);
  SDL_Surface* surface = SDL_GetWindowSurface(copyWindow);
  const int bytes = surface->format->BytesPerPixel;
  // One window row of the area. An area 8 pixels wide at scale 2 and 4 bytes per pixel gives 8*2*4
  // = 64 bytes.
  const std::size_t rowBytes = static_cast<std::size_t>(rect.right - rect.left + 1) * scale * bytes;
  const SDL_Rect shown{rect.left * scale, rect.top * scale, (rect.right - rect.left + 1) * scale,
                       (rect.bottom - rect.top + 1) * scale};
  // Holds the area's surface bytes in memory, rowBytes for each of shown.h rows.
  std::vector<std::uint8_t> source(rowBytes * static_cast<std::size_t>(shown.h));
  std::uint8_t colour = 0;
  double presentSeconds = 0;
  double copySeconds = 0;
  for (auto _ : state) {
    // The colour advances through 1..15, then 0, so every pixel of the area differs from the last
    // iteration.
    colour = static_cast<std::uint8_t>((colour + 1) & 15);
    // The present half times the pixel changes, the present and the flush together.
    const Clock::time_point start = Clock::now();
    for (int y = rect.top; y <= rect.bottom; ++y) {
      std::memset(screen.pixels().row(y) + rect.left, colour,
                  static_cast<std::size_t>(rect.right - rect.left + 1));
    }
    host->display->present(screen, damage, {});
    host->display->flush();
    const Clock::time_point middle = Clock::now();
    // The copy half fills source with the same colour, copies it row by row into the second
    // window's surface at the same offset, and shows just that rectangle.
    std::memset(source.data(), colour, source.size());
    benchmark::ClobberMemory();
    for (int y = shown.y; y < shown.y + shown.h; ++y) {
      std::memcpy(static_cast<std::uint8_t*>(surface->pixels) +
                      static_cast<std::size_t>(y) * surface->pitch +
                      static_cast<std::size_t>(shown.x) * bytes,
                  source.data() + static_cast<std::size_t>(y - shown.y) * rowBytes, rowBytes);
    }
    SDL_UpdateWindowSurfaceRects(copyWindow, &shown, 1);
    const Clock::time_point end = Clock::now();
    // Times are summed over the iterations and averaged into microseconds per iteration. They are
    // reported as counters, which the figures read back.
    presentSeconds += std::chrono::duration<double>(middle - start).count();
    copySeconds += std::chrono::duration<double>(end - middle).count();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["present_us"] = presentSeconds / iterations * 1e6;
  state.counters["copy_and_update_us"] = copySeconds / iterations * 1e6;
}

// In turns: converting the whole indexed screen into surface memory, and copying the same number
// of surface bytes with memcpy; no window system involved.
void convertAgainstMemcpy(benchmark::State& state) {
  const int scale = host->display->scale();
  const int width = kScreenWidth * scale;
  const int height = kScreenHeight * scale;
  const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
  std::vector<std::uint8_t> surface(bytes);
  std::vector<std::uint8_t> copy(bytes);
  SurfaceColours colours{};
  // Colour index i maps to 0x01010101*i, that is, i in all four bytes; for example, 5 gives
  // 0x05050505.
  for (std::uint32_t i = 0; i < colours.size(); ++i) colours[i] = 0x01010101u * i;
  // The canvas draws into the surface vector, width*4 bytes per row, so no window system is
  // involved.
  WindowCanvas canvas({surface.data(), width * 4, 4, width, height}, scale, colours);
  Framebuffer pixels;
  for (int y = 0; y < kScreenHeight; ++y) {
    // (x ^ y) & 15 spreads all 16 colours across the screen; for example, (3,5) gives 6.
    for (int x = 0; x < kScreenWidth; ++x)
      pixels.set(x, y, static_cast<std::uint8_t>((x ^ y) & 15));
  }
  double convertSeconds = 0;
  double copySeconds = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    // Both halves move width*height*4 bytes: one converting the whole screen, the other copying
    // the result.
    canvas.drawPixels(pixels, {0, 0, kScreenWidth - 1, kScreenHeight - 1});
    benchmark::ClobberMemory();
    const Clock::time_point middle = Clock::now();
    std::memcpy(copy.data(), surface.data(), bytes);
    benchmark::ClobberMemory();
    const Clock::time_point end = Clock::now();
    convertSeconds += std::chrono::duration<double>(middle - start).count();
    copySeconds += std::chrono::duration<double>(end - middle).count();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["convert_us"] = convertSeconds / iterations * 1e6;
  state.counters["memcpy_us"] = copySeconds / iterations * 1e6;
}

// Wall seconds of one `keldoran -video` in an 80x30 pseudo-terminal that nobody slows down.
double videoRunSeconds(const char* displaySetting) {
  int master = -1;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 30;
  // The timer starts before forkpty, so process start-up is counted. The child gets the 80x30
  // pseudo-terminal as its terminal.
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) return 0;
  if (child == 0) {
    ::setenv("KELDORAN_DISPLAY", displaySetting, 1);
    ::execl(KELDORAN_PROGRAM, "keldoran", "-video", static_cast<char*>(nullptr));
    // Reached only if execl fails. _Exit skips the copied process's exit handlers and stream
    // flushes, and the status 127 makes the parent return 0.
    std::_Exit(127);
  }
  char buffer[65536];
  // Draining the master keeps the child from blocking on terminal output. The loop ends when read
  // returns 0 or fails after the child's side closes.
  while (::read(master, buffer, sizeof buffer) > 0) {
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(master);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  // A run that failed or exited non-zero counts as 0 seconds. If that value is the median,
  // printFigures reports the figure as not measured.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed.count() : 0;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // For an even count the upper middle value is taken, so {1,2,3,4} gives 3. Three runs give the
  // middle one.
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace
}  // namespace keldoran

int main(int argc, char** argv) {
  using namespace keldoran;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // With neither an X nor a Wayland display, the program re-runs itself under "xvfb-run -a" with
  // the same arguments. execvp returns only on failure.
  if ((display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0')) {
    std::vector<char*> arguments{const_cast<char*>("xvfb-run"), const_cast<char*>("-a")};
    arguments.insert(arguments.end(), argv, argv + argc);
    arguments.push_back(nullptr);
    execvp("xvfb-run", arguments.data());
    std::fprintf(stderr, "window_perf: no display, and xvfb-run could not be started\n");
    return 1;
  }

  // Whole runs first, while no window of ours is open; in turns so both see the same load.
  std::vector<double> inWindow;
  std::vector<double> inTerminal;
  // Each run alternates terminal then window, three times.
  for (int run = 0; run < 3; ++run) {
    inTerminal.push_back(videoRunSeconds("terminal"));
    inWindow.push_back(videoRunSeconds("window"));
  }

  WindowOpening opening =
      openWindowHost(terminalDisplay, terminalKeys,
                     {display != nullptr ? display : "", wayland != nullptr ? wayland : ""}, [] {});
  // If the window could not be opened, its failure message is printed and the program exits with
  // 1.
  if (!opening.host) {
    std::fprintf(stderr, "window_perf: %s\n", opening.failure.c_str());
    return 1;
  }
  host = std::make_unique<WindowHost>(std::move(*opening.host));
  // One whole-screen present sets the window to a graphics screen before any timing.
  screen.reset(DisplayMode::GraphicsMode, 15, 0);
  ScreenDamage whole;
  whole.wholeScreen = true;
  host->display->present(screen, whole, {});
  host->display->flush();
  const int scale = host->display->scale();
  // The copy window matches the screen at the host's scale, so the baseline covers the same number
  // of window pixels.
  copyWindow =
      SDL_CreateWindow("copy", 0, 0, kScreenWidth * scale, kScreenHeight * scale, SDL_WINDOW_SHOWN);
  if (copyWindow == nullptr || SDL_GetWindowSurface(copyWindow) == nullptr) {
    std::fprintf(stderr, "window_perf: no second window for the baseline\n");
    return 1;
  }
  benchmark::AddCustomContext("window scale", std::to_string(scale));

  // Registration waits until host and copyWindow exist, since presentAgainstCopy uses both. These
  // names are the keys read back by reporter.get below.
  for (const Area& area : kAreas) {
    benchmark::RegisterBenchmark((std::string("Present") + area.name).c_str(), presentAgainstCopy,
                                 area.cells);
  }
  benchmark::RegisterBenchmark("ConvertWholeScreen", convertAgainstMemcpy);
  // Benchmark flags such as filters apply here. A filtered-out benchmark gives 0 from reporter.get
  // and is printed as not measured.
  benchmark::Initialize(&argc, argv);
  perf::FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // The goals are that the window run may take at most twice the terminal run, and each present
  // and the conversion at most 1.5 times its baseline.
  perf::printFigures(
      "window_perf",
      {{"keldoran -video, window (Xvfb) vs terminal", median(inWindow), median(inTerminal), 2.0,
        "s"},
       {"present one cell vs copy + one update", reporter.get("PresentOneCell/present_us"),
        reporter.get("PresentOneCell/copy_and_update_us"), 1.5, "us"},
       {"present a row of cells vs copy + one update", reporter.get("PresentLongLine/present_us"),
        reporter.get("PresentLongLine/copy_and_update_us"), 1.5, "us"},
       {"present whole screen vs copy + one update", reporter.get("PresentWholeScreen/present_us"),
        reporter.get("PresentWholeScreen/copy_and_update_us"), 1.5, "us"},
       {"whole-screen conversion vs memcpy of its bytes",
        reporter.get("ConvertWholeScreen/convert_us"), reporter.get("ConvertWholeScreen/memcpy_us"),
        1.5, "us"}});
  // The display is finished before host.reset, while host->display is still valid.
  SDL_DestroyWindow(copyWindow);
  host->display->finish(screen, screen, {});
  host.reset();
  benchmark::Shutdown();
  return 0;
}
