// Cost of presenting typical operations to a terminal through a pipe, beside a plain copy of the
// same screen measured in the same run.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "base/Verify.h"
#include "host/terminal/FdOutputSink.h"
#include "host/terminal/TerminalDisplay.h"
#include "screen/Font.h"
#include "screen/Screen.h"

namespace keldoran {
namespace {

// A pipe whose reader thread throws everything away, standing in for the terminal.
class DrainedPipe {
 public:
  DrainedPipe() {
    // The reader thread keeps draining until read returns 0 or fails, so the measured writes never
    // stall on a full pipe buffer.
    verify(::pipe(ends_) == 0, "a pipe for the measured output");
    reader_ = std::thread([this] {
      char buffer[1 << 16];
      while (::read(ends_[0], buffer, sizeof buffer) > 0) {
      }
    });
  }
  ~DrainedPipe() {
    ::close(ends_[1]);
    // The write end is closed before the join so the reader sees end-of-file. Joining first would
    // wait forever.
    reader_.join();
    ::close(ends_[0]);
  }
  int writeEnd() const { return ends_[1]; }

 private:
  int ends_[2] = {-1, -1};
  std::thread reader_;
};

// Counts what a display sends on its way to the pipe.
class CountingSink : public OutputSink {
 public:
  explicit CountingSink(int fd) : pipe_(fd) {}
  void write(std::string_view bytes) override {
    // Bytes are counted before they are passed on to the pipe.
    bytes_ += bytes.size();
    pipe_.write(bytes);
  }
  std::size_t bytes_ = 0;

 private:
  FdOutputSink pipe_;
};

// Sets the cell, then paints its glyph straight into the pixels. Each glyph line is a byte whose
// bit 7 is the leftmost pixel; set bits take `colour` and clear bits take 0. For text row 30 the
// pixel rows start at 29*kGlyphHeight.
void printGlyph(Screen& screen, int row, int column, std::uint8_t character, std::uint8_t colour) {
  screen.cell(row, column) = Cell{character, colour, 0, true};
  const Glyph& glyph = glyphOf(character);
  for (int line = 0; line < kGlyphHeight; ++line) {
    std::uint8_t* pixels =
        screen.pixels().row((row - 1) * kGlyphHeight + line) + (column - 1) * kGlyphWidth;
    for (int bit = 0; bit < kGlyphWidth; ++bit)
      pixels[bit] = ((glyph[line] >> (7 - bit)) & 1) ? colour : 0;
  }
}

// Processor time of this thread: the machine is shared, so wall time would count other programs.
double threadSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs `change` (untimed) then times one present of the damage it returns, sent at once as before
// a wait (the display would otherwise hold it up to a refresh), per iteration.
void measurePresents(benchmark::State& state, DisplayMode mode,
                     const std::function<ScreenDamage(Screen&, int)>& change) {
  // The pipe is declared first so it is destroyed last, after the display and sink that write into
  // it.
  DrainedPipe pipe;
  CountingSink sink(pipe.writeEnd());
  TerminalDisplay display(sink, {80, 30}, ColourDepth::TrueColour);
  Screen screen;
  screen.reset(mode, 7, 0);
  ScreenDamage whole;
  whole.wholeScreen = true;
  // A whole-screen present, shown at once, brings the terminal to the starting screen before
  // timing. bytes_ is then zeroed so the counter covers only the measured presents.
  display.present(screen, whole, {});
  display.showHeldBack(screen);
  sink.bytes_ = 0;
  int iteration = 0;
  for (auto _ : state) {
    // The change runs outside the timed span. Only present plus showHeldBack are timed, in this
    // thread's processor time, and UseManualTime reports that time.
    const ScreenDamage damage = change(screen, iteration++);
    const double start = threadSeconds();
    display.present(screen, damage, {});
    display.showHeldBack(screen);
    state.SetIterationTime(threadSeconds() - start);
  }
  // kAvgIterations divides the total bytes by the iteration count, giving bytes per present.
  state.counters["bytes_per_present"] =
      benchmark::Counter(static_cast<double>(sink.bytes_), benchmark::Counter::kAvgIterations);
}

ScreenDamage cells(int firstRow, int firstColumn, int lastRow, int lastColumn) {
  ScreenDamage damage;
  damage.cells = {firstRow, firstColumn, lastRow, lastColumn};
  return damage;
}

ScreenDamage pixels(PixelRect rect) {
  ScreenDamage damage;
  damage.pixels = rect;
  return damage;
}

void BaselineCopyTextScreen(benchmark::State& state) {
  Screen from;
  Screen to;
  const std::size_t bytes = sizeof(Cell) * kScreenColumns * kTextModeRows;
  for (auto _ : state) {
    // One memcpy of the whole text screen, which relies on the cells being stored contiguously
    // from cell(1,1).
    std::memcpy(&to.cell(1, 1), &from.cell(1, 1), bytes);
    // ClobberMemory keeps the copy from being optimised away.
    benchmark::ClobberMemory();
  }
  state.counters["bytes_per_present"] = static_cast<double>(bytes);
}

void BaselineCopyGraphicsScreen(benchmark::State& state) {
  Screen from;
  Screen to;
  for (auto _ : state) {
    // One byte per pixel, kScreenWidth*kScreenHeight bytes starting at row 0.
    std::memcpy(to.pixels().row(0), from.pixels().row(0), kScreenWidth * kScreenHeight);
    benchmark::ClobberMemory();
  }
  state.counters["bytes_per_present"] = static_cast<double>(kScreenWidth * kScreenHeight);
}

void TextOneCell(benchmark::State& state) {
  measurePresents(state, DisplayMode::TextMode, [](Screen& screen, int i) {
    // The letter cycles A..Z with the iteration, so every present sees a new character in the
    // cell.
    screen.cell(12, 40) = Cell{static_cast<std::uint8_t>('A' + i % 26), 14, 1, true};
    return cells(12, 40, 12, 40);
  });
}

void TextLongLine(benchmark::State& state) {
  measurePresents(state, DisplayMode::TextMode, [](Screen& screen, int i) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      // Adding the column shifts the letters by one each iteration, so all 80 cells of row 12
      // change every time.
      screen.cell(12, column) =
          Cell{static_cast<std::uint8_t>('A' + (i + column) % 26), 15, 1, true};
    }
    return cells(12, 1, 12, 80);
  });
}

void TextWholeScreenFill(benchmark::State& state) {
  measurePresents(state, DisplayMode::TextMode, [](Screen& screen, int i) {
    // As clearScreen blanks the window: cells the program wrote, in its colours.
    const Cell blank{' ', 7, static_cast<std::uint8_t>(i % 8), true};
    for (int row = 1; row <= kTextModeRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) screen.cell(row, column) = blank;
    }
    return cells(1, 1, 25, 80);
  });
}

void GraphicsOnePixel(benchmark::State& state) {
  measurePresents(state, DisplayMode::GraphicsMode, [](Screen& screen, int i) {
    screen.pixels().set(100, 100, static_cast<std::uint8_t>(i % 16));
    return pixels({100, 100, 100, 100});
  });
}

void GraphicsLongLine(benchmark::State& state) {
  measurePresents(state, DisplayMode::GraphicsMode, [](Screen& screen, int i) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // x*479/639 maps x from 0..639 onto y from 0..479 along the diagonal; for example, x=320
      // gives y=239. The colour cycles 1..15, never 0.
      screen.pixels().set(x, x * 479 / 639, static_cast<std::uint8_t>(1 + i % 15));
    }
    return pixels({0, 0, 639, 479});
  });
}

void GraphicsWholeScreenFill(benchmark::State& state) {
  measurePresents(state, DisplayMode::GraphicsMode, [](Screen& screen, int i) {
    screen.pixels().clear(static_cast<std::uint8_t>(i % 16));
    return pixels({0, 0, 639, 479});
  });
}

void GraphicsScrolledTextLine(benchmark::State& state) {
  measurePresents(state, DisplayMode::GraphicsMode, [](Screen& screen, int i) {
    std::uint8_t* top = screen.pixels().row(0);
    // Scrolls the pixels up one text row: everything from row kGlyphHeight moves to the top, and
    // the last kGlyphHeight rows are zeroed.
    std::memmove(top, screen.pixels().row(kGlyphHeight),
                 kScreenWidth * (kScreenHeight - kGlyphHeight));
    std::memset(screen.pixels().row(kScreenHeight - kGlyphHeight), 0, kScreenWidth * kGlyphHeight);
    // The cells scroll the same way so the cells and pixels agree.
    for (int row = 1; row < kGraphicsModeRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        screen.cell(row, column) = screen.cell(row + 1, column);
      }
    }
    for (int column = 1; column <= kScreenColumns; ++column) {
      // The new bottom row takes characters from '!' onward across 90 codes, shifted each
      // iteration, in colour 10.
      printGlyph(screen, kGraphicsModeRows, column,
                 static_cast<std::uint8_t>('!' + (i + column) % 90), 10);
    }
    // The damage says rows 1..30 scrolled by one, and that the new row 30 changed both as cells
    // and as the pixels pixelsOf gives for it.
    ScreenDamage damage = cells(30, 1, 30, 80);
    damage.scrolledRows = 1;
    damage.scrollTop = 1;
    damage.scrollBottom = 30;
    damage.pixels = pixelsOf(damage.cells);
    return damage;
  });
}

BENCHMARK(BaselineCopyTextScreen);
BENCHMARK(BaselineCopyGraphicsScreen);
// Manual time reports the SetIterationTime values, so the change and the setup are not counted.
BENCHMARK(TextOneCell)->UseManualTime();
BENCHMARK(TextLongLine)->UseManualTime();
BENCHMARK(TextWholeScreenFill)->UseManualTime();
BENCHMARK(GraphicsOnePixel)->UseManualTime();
BENCHMARK(GraphicsLongLine)->UseManualTime();
BENCHMARK(GraphicsWholeScreenFill)->UseManualTime();
BENCHMARK(GraphicsScrolledTextLine)->UseManualTime();

}  // namespace
}  // namespace keldoran

BENCHMARK_MAIN();
