#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "MemoryHost.h"
#include "base/LineNumber.h"
#include "bench/VideoTest.h"
#include "host/terminal/OutputSink.h"
#include "host/terminal/TerminalDisplay.h"

namespace keldoran::test {
namespace {

// What the terminal received while each step of the program was current: a digest and a length.
struct StepBytes {
  std::uint64_t digest = 0xcbf29ce484222325ULL;
  std::size_t bytes = 0;
  bool operator==(const StepBytes&) const = default;
};

void PrintTo(const StepBytes& step, std::ostream* out) {
  *out << "{0x" << std::hex << step.digest << std::dec << "ULL, " << step.bytes << "}";
}

class DigestingSink : public OutputSink {
 public:
  void write(std::string_view bytes) override {
    StepBytes& step = steps[lineNumber()];
    for (const unsigned char byte : bytes) step.digest = (step.digest ^ byte) * 0x100000001b3ULL;
    step.bytes += bytes.size();
  }
  std::map<int, StepBytes> steps;
};

struct VideoBytesCase {
  std::string name;
  TerminalSize size;
  ColourDepth colours;
  // By line number: the screen's clearing, then the flood fills, the text, the boxes and
  // circles, and the lines. Recorded from the terminal path; recorded again only when what a cell
  // shows was changed on purpose (the half-block rule), never for speed work.
  std::map<int, StepBytes> expected;
};

void PrintTo(const VideoBytesCase& videoCase, std::ostream* out) {
  *out << videoCase.name;
}

// The video test's drawing always reaches the terminal as the same bytes, in full colour and in
// sixteen, on the whole terminal and folded into fewer rows: speed work must not change them.
class VideoBytesTest : public ::testing::TestWithParam<VideoBytesCase> {};

TEST_P(VideoBytesTest, TheTerminalReceivesTheSameBytesForTheSameDrawing) {
  MemoryHost host;
  DigestingSink sink;
  TerminalDisplay terminal(sink, GetParam().size, GetParam().colours);
  host.display.onPresent = [&terminal](const Screen& screen, const ScreenDamage& damage) {
    terminal.present(screen, damage, {});
    terminal.showHeldBack(screen);  // each frame at once, whatever the clock says
  };
  ASSERT_FALSE(host.runProgram([&] {
    runVideoTest(host.console(), RunMode::VideoOnly, MeasurementRule{ClockKind::Ticks});
  }));
  EXPECT_EQ(sink.steps, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, VideoBytesTest,
    ::testing::Values(VideoBytesCase{"FullColour80x30",
                                     {80, 30},
                                     ColourDepth::TrueColour,
                                     {{7, {0x1c70677e6fe39163ULL, 584934}},
                                      {70, {0x7f682e6aa46e4334ULL, 4809}},
                                      {71, {0x44a0df3ea50ee621ULL, 91623}},
                                      {72, {0xbc21ad61688fa9a2ULL, 45046}},
                                      {73, {0x917d8168d85b3665ULL, 2750587}}}},
                      VideoBytesCase{"SixteenColours80x30",
                                     {80, 30},
                                     ColourDepth::Ansi16,
                                     {{7, {0x40a800c83013623fULL, 357554}},
                                      {70, {0x3fa6df57e63b62f8ULL, 4793}},
                                      {71, {0xf7298f4808daaaffULL, 91231}},
                                      {72, {0x8b3b21fe820a775cULL, 42552}},
                                      {73, {0x1838ca5274535b9fULL, 1286774}}}},
                      VideoBytesCase{"FullColourFoldedInto80x24",
                                     {80, 24},
                                     ColourDepth::TrueColour,
                                     {{7, {0x4c63b465b1fcc7e9ULL, 512713}},
                                      {70, {0xafeaeb7601b686b9ULL, 4200}},
                                      {71, {0xc5591ecb251d6dd1ULL, 73353}},
                                      {72, {0x40ba1646ad0e83dcULL, 28671}},
                                      {73, {0xe6e310ea11e2311eULL, 2331935}}}}),
    [](const ::testing::TestParamInfo<VideoBytesCase>& info) { return info.param.name; });

}  // namespace
}  // namespace keldoran::test
