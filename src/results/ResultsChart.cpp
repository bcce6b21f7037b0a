#include "results/ResultsChart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "base/Version.h"

namespace keldoran {
namespace {

struct Point {
  double x = 0;
  double y = 0;
};

struct ReferenceComputer {
  std::string_view name;
  int nameRow = 0;
  std::string_view secondLine;
  Point labelSeed;
  Colour outlineColour = Colour::Black;
  Point barCorner;
  Point barOppositeCorner;
  Point barSeed;
  Colour fillColour = Colour::Black;
};

constexpr std::array<ReferenceComputer, 5> kReferenceComputers = {{
    {"Pentium 90 PCI",
     6,
     "16Mb, 750Mb",
     {25, 80},
     Colour::DarkGrey,
     {130, 85},
     {630, 103},
     {131, 86},
     Colour::Black},
    {"Pentium 66 PCI",
     9,
     "8Mb, 540Mb",
     {25, 160},
     Colour::Brown,
     {130, 135},
     {490, 153},
     {131, 151},
     Colour::Red},
    {"486 DX2/66 VLB",
     12,
     "8Mb, 270Mb",
     {25, 190},
     Colour::LightRed,
     {130, 183},
     {315, 201},
     {131, 184},
     Colour::Brown},
    {"486 SX/33 ISA",
     15,
     "4Mb, 120Mb",
     {25, 240},
     Colour::LightGreen,
     {130, 230},
     {225, 248},
     {131, 232},
     Colour::Green},
    {"386 DX/40 ISA",
     18,
     "4Mb, 80Mb",
     {25, 285},
     Colour::Green,
     {130, 280},
     {185, 298},
     {131, 282},
     Colour::LightGreen},
}};

constexpr std::array<double, 11> kTickXs = {130, 180, 230, 280, 330, 380, 430, 480, 530, 580, 630};
constexpr std::string_view kScaleText =
    "0     200   400    600   800  1000  1200   1400  1600  1800  2000";

// The user's bar: from just right of the scale's origin, at four points per pixel.
constexpr double kBarLeft = 131;
constexpr double kBarTop = 343;
constexpr double kBarBottom = 361.0;
constexpr double kPointsPerPixel = 4;
constexpr double kAxisX = 130;
constexpr double kAxisY = 380;

double barEdge(double score) {
  return score / kPointsPerPixel + kBarLeft;
}

// True once the box's right edge rounds onto the screen's last column or beyond it: from there
// on every wider box covers exactly the same pixels.
bool reachesRightEdge(double edge) {
  return std::nearbyint(edge) >= kScreenWidth - 1;
}

void drawTitleAndScale(Console& console) {
  console.setColors(Colour::LightCyan);
  console.moveCursor(3, 28);
  console.printText(std::string("KELDORAN ") + kProgramVersion + " Results", LineEnd::End);
  console.floodFill(235, 40, Colour::Blue, Colour::LightCyan);

  console.setColors(Colour::LightGreen);
  for (double x : kTickXs) console.drawLine(x, 381, x, 387, Colour::LightGreen);
  console.moveCursor(25, 16);
  console.printText(kScaleText, LineEnd::End);
  console.floodFill(250, 390, Colour::Blue, Colour::LightGreen);
}

void drawReferenceComputers(Console& console) {
  for (const ReferenceComputer& computer : kReferenceComputers) {
    console.setColors(Colour::Yellow);
    console.moveCursor(computer.nameRow, 2);
    console.printText(computer.name, LineEnd::End);
    console.moveCursor(computer.nameRow + 1, 2);
    console.printText(computer.secondLine, LineEnd::End);
    console.floodFill(computer.labelSeed.x, computer.labelSeed.y, Colour::Blue, Colour::Yellow);
    console.setColors(computer.outlineColour);
    console.drawBox(computer.barCorner.x, computer.barCorner.y, computer.barOppositeCorner.x,
                    computer.barOppositeCorner.y);
    console.floodFill(computer.barSeed.x, computer.barSeed.y, computer.fillColour,
                      computer.outlineColour);
  }
}

void drawYourComputer(Console& console) {
  console.setColors(Colour::Yellow);
  console.moveCursor(22, 2);
  console.printText("Your Computer", LineEnd::End);
  console.moveCursor(23, 2);
  console.printText("Overall Speed", LineEnd::End);
  console.floodFill(25, 340, Colour::Blue, Colour::Yellow);
}

void drawGrowingBar(Console& console, float overallScore) {
  console.setColors(Colour::LightGrey);
  console.drawLine(kAxisX, kAxisY, kAxisX, 70, Colour::LightGrey);
  console.drawLine(kAxisX, kAxisY, 630, kAxisY, Colour::LightGrey);

  // Steps k = 1 to N + 1, a quarter pixel each, on an exact counter: a single-precision one
  // stops counting at 2^24 and would never end. Once a box is clipped at the screen's edge every
  // later box, the last one included, covers the same pixels, so the growth ends there.
  const double overall = overallScore;
  const double lastStep = std::floor(overall) + 1;
  // A box that ends on the same pixel as the one before it changes nothing: only the steps that
  // move the bar's edge are drawn.
  double drawnEdge = -1;
  for (double k = 1; k <= lastStep; ++k) {
    const double edge = std::nearbyint(barEdge(k));
    if (edge != drawnEdge) {
      console.fillBox(kBarLeft, kBarTop, barEdge(k), kBarBottom, Colour::LightBlue);
      drawnEdge = edge;
    }
    if (reachesRightEdge(barEdge(k))) break;
  }

  console.drawBox(kAxisX, kBarTop, barEdge(overall), kBarBottom, Colour::Cyan);
  console.setColors(Colour::LightGrey);
  console.drawLine(kAxisX, kAxisY, kAxisX, 70, Colour::LightGrey);
}

void drawAxes(Console& console) {
  console.setColors(Colour::LightGrey);
  console.drawLine(kAxisX, kAxisY, kAxisX, 70, Colour::LightGrey);
  console.drawLine(kAxisX, kAxisY, 630, kAxisY, Colour::LightGrey);
}

// The score rows: a label at column 2 and the number right after it, in the standard format.
struct ScoreLine {
  int row = 0;
  std::string_view label;
  float score = 0;
  LineEnd lineEnd = LineEnd::End;
};

constexpr int kLabelColumn = 2;
constexpr int kScoreRowsTop = 27;
constexpr int kVideoRow = 28;
constexpr int kLastRow = kGraphicsModeRows;
constexpr int kAdviceColumn = 25;
constexpr std::string_view kAdviceLabel = "Advice: ";

// One row per workload from row 27 down; the last row ends without a new line, which would scroll.
std::array<ScoreLine, kWorkloadCount> scoreLinesOf(const Scores& scores) {
  std::array<ScoreLine, kWorkloadCount> lines{};
  for (const Workload workload : kWorkloads) {
    const std::size_t index = indexOf(workload);
    const LineEnd lineEnd = index + 1 < kWorkloadCount ? LineEnd::End : LineEnd::Continue;
    lines[index] = {kScoreRowsTop + static_cast<int>(index), namesOf(workload).chartLabel,
                    scores.of(workload), lineEnd};
  }
  return lines;
}

void printScores(Console& console, const Scores& scores) {
  const std::string blankRow(kScreenColumns, ' ');
  console.moveCursor(kScoreRowsTop, 1);
  console.printText(blankRow, LineEnd::End);
  console.printText(blankRow, LineEnd::End);
  console.printText(blankRow);

  for (const ScoreLine& line : scoreLinesOf(scores)) {
    console.setColors(Colour::Green);
    console.moveCursor(line.row, kLabelColumn);
    console.printText(line.label);
    console.setColors(Colour::LightGreen);
    console.printNumber(line.score, line.lineEnd);
  }
}

struct AdvicePlace {
  int row = kVideoRow;
  int column = kAdviceColumn;
};

// Beside the video score, never over its digits: on the first row from there down where the
// advice fits after that row's score; the last row holds no score and always has room.
AdvicePlace advicePlaceFor(const Scores& scores, std::string_view advice) {
  const int adviceWidth = static_cast<int>(kAdviceLabel.size() + advice.size());
  for (const ScoreLine& line : scoreLinesOf(scores)) {
    if (line.row < kVideoRow) continue;
    const int scoreEnd =
        kLabelColumn + static_cast<int>(line.label.size() + Console::numberText(line.score).size());
    const int column = std::max(kAdviceColumn, scoreEnd);
    if (column + adviceWidth - 1 <= kScreenColumns) return {line.row, column};
  }
  return {kLastRow, kAdviceColumn};
}

void printAdvice(Console& console, const Scores& scores, std::string_view advice) {
  const AdvicePlace place = advicePlaceFor(scores, advice);
  if (place.row == kLastRow) {
    // A black strip like the score rows'; the text ends on this row, for a new line would scroll.
    console.moveCursor(kLastRow, 1);
    console.printText(std::string(kScreenColumns, ' '));
  }
  console.setColors(Colour::Red);
  console.moveCursor(place.row, place.column);
  console.printText(kAdviceLabel);
  console.setColors(Colour::LightRed);
  console.printText(advice, place.row == kLastRow ? LineEnd::Continue : LineEnd::End);
}

// Only a key pressed once the chart stands ends it: one typed earlier (an Escape meant for the
// last test) would dismiss the results unseen.
void waitForKey(Console& console) {
  while (!console.readKey().empty()) {
  }
  while (console.readKey().empty()) {
  }
}

}  // namespace

void showResultsChart(Console& console, const Scores& scores, std::string_view advice) {
  console.selectMode(DisplayMode::GraphicsMode);
  console.clearScreen();
  console.floodFill(1, 1, Colour::Blue, Colour::Blue);
  drawTitleAndScale(console);
  drawReferenceComputers(console);
  drawYourComputer(console);
  if (scores.overall >= 2.0f) drawGrowingBar(console, scores.overall);
  drawAxes(console);
  printScores(console, scores);
  printAdvice(console, scores, advice);
  waitForKey(console);
}

}  // namespace keldoran
