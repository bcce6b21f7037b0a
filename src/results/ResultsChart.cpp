#include "results/ResultsChart.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "results/AdviceSelector.h"

namespace keldoran {
namespace {

constexpr int kBlue = 1;
constexpr int kGreen = 2;
constexpr int kCyan = 3;
constexpr int kRed = 4;
constexpr int kLightGrey = 7;
constexpr int kLightBlue = 9;
constexpr int kLightGreen = 10;
constexpr int kLightCyan = 11;
constexpr int kLightRed = 12;
constexpr int kYellow = 14;

struct Point {
  double x = 0;
  double y = 0;
};

struct ReferenceComputer {
  std::string_view name;
  int nameRow = 0;
  std::string_view secondLine;
  Point labelSeed;
  int outlineColour = 0;
  Point barCorner;
  Point barOppositeCorner;
  Point barSeed;
  int fillColour = 0;
};

constexpr std::array<ReferenceComputer, 5> kReferenceComputers = {{
    {"Pentium 90 PCI", 6, "16Mb, 750Mb", {25, 80}, 8, {130, 85}, {630, 103}, {131, 86}, 0},
    {"Pentium 66 PCI", 9, "8Mb, 540Mb", {25, 160}, 6, {130, 135}, {490, 153}, {131, 151}, 4},
    {"486 DX2/66 VLB", 12, "8Mb, 270Mb", {25, 190}, 12, {130, 183}, {315, 201}, {131, 184}, 6},
    {"486 SX/33 ISA", 15, "4Mb, 120Mb", {25, 240}, 10, {130, 230}, {225, 248}, {131, 232}, 2},
    {"386 DX/40 ISA", 18, "4Mb, 80Mb", {25, 285}, 2, {130, 280}, {185, 298}, {131, 282}, 10},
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

}  // namespace

void ResultsChart::show() {
  console_.selectMode(DisplayMode::GraphicsMode);
  console_.clearScreen();
  console_.floodFill(1, 1, kBlue, kBlue);
  drawTitleAndScale();
  drawReferenceComputers();
  drawYourComputer();
  if (scores_.overall >= 2.0f) drawGrowingBar();
  drawAxes();
  printScores();
  printAdvice();
  waitForKey();
}

void ResultsChart::drawTitleAndScale() {
  console_.setColors(kLightCyan);
  console_.moveCursor(3, 28);
  console_.printText("KELDORAN 4.00 Results", LineEnd::End);
  console_.floodFill(235, 40, kBlue, kLightCyan);

  console_.setColors(kLightGreen);
  for (double x : kTickXs) console_.drawLine(x, 381, x, 387, kLightGreen);
  console_.moveCursor(25, 16);
  console_.printText(kScaleText, LineEnd::End);
  console_.floodFill(250, 390, kBlue, kLightGreen);
}

void ResultsChart::drawReferenceComputers() {
  for (const ReferenceComputer& computer : kReferenceComputers) {
    console_.setColors(kYellow);
    console_.moveCursor(computer.nameRow, 2);
    console_.printText(computer.name, LineEnd::End);
    console_.moveCursor(computer.nameRow + 1, 2);
    console_.printText(computer.secondLine, LineEnd::End);
    console_.floodFill(computer.labelSeed.x, computer.labelSeed.y, kBlue, kYellow);
    console_.setColors(computer.outlineColour);
    console_.drawBox(computer.barCorner.x, computer.barCorner.y, computer.barOppositeCorner.x,
                     computer.barOppositeCorner.y);
    console_.floodFill(computer.barSeed.x, computer.barSeed.y, computer.fillColour,
                       computer.outlineColour);
  }
}

void ResultsChart::drawYourComputer() {
  console_.setColors(kYellow);
  console_.moveCursor(22, 2);
  console_.printText("Your Computer", LineEnd::End);
  console_.moveCursor(23, 2);
  console_.printText("Overall Speed", LineEnd::End);
  console_.floodFill(25, 340, kBlue, kYellow);
}

void ResultsChart::drawGrowingBar() {
  console_.setColors(kLightGrey);
  console_.drawLine(kAxisX, kAxisY, kAxisX, 70, kLightGrey);
  console_.drawLine(kAxisX, kAxisY, 630, kAxisY, kLightGrey);

  // Steps k = 1 to N + 1, a quarter pixel each, on an exact counter: a single-precision one
  // stops counting at 2^24 and would never end. Once a box is clipped at the screen's edge every
  // later box, the last one included, covers the same pixels, so the growth ends there.
  const double overall = scores_.overall;
  const double lastStep = std::floor(overall) + 1;
  for (double k = 1; k <= lastStep; ++k) {
    console_.fillBox(kBarLeft, kBarTop, barEdge(k), kBarBottom, kLightBlue);
    if (reachesRightEdge(barEdge(k))) break;
  }

  console_.drawBox(kAxisX, kBarTop, barEdge(overall), kBarBottom, kCyan);
  console_.setColors(kLightGrey);
  console_.drawLine(kAxisX, kAxisY, kAxisX, 70, kLightGrey);
}

void ResultsChart::drawAxes() {
  console_.setColors(kLightGrey);
  console_.drawLine(kAxisX, kAxisY, kAxisX, 70, kLightGrey);
  console_.drawLine(kAxisX, kAxisY, 630, kAxisY, kLightGrey);
}

void ResultsChart::printScores() {
  const std::string blankRow(kScreenColumns, ' ');
  console_.moveCursor(27, 1);
  console_.printText(blankRow, LineEnd::End);
  console_.printText(blankRow, LineEnd::End);
  console_.printText(blankRow);

  struct ScoreLine {
    int row;
    std::string_view label;
    float score;
    LineEnd lineEnd;
  };
  const std::array<ScoreLine, 3> lines = {{
      {27, "Processor  Speed:", scores_.cpu, LineEnd::End},
      {28, "Video Card Speed:", scores_.video, LineEnd::End},
      {29, "Hard Disk  Speed:", scores_.disk, LineEnd::Continue},
  }};
  for (const ScoreLine& line : lines) {
    console_.setColors(kGreen);
    console_.moveCursor(line.row, 2);
    console_.printText(line.label);
    console_.setColors(kLightGreen);
    console_.printNumber(line.score, line.lineEnd);
  }
}

void ResultsChart::printAdvice() {
  console_.setColors(kRed);
  console_.moveCursor(28, 25);
  console_.printText("Advice: ");
  console_.setColors(kLightRed);
  console_.printText(AdviceSelector::adviceFor(scores_.cpu, scores_.video, scores_.disk),
                     LineEnd::End);
}

void ResultsChart::waitForKey() {
  while (console_.readKey().empty()) {
  }
}

}  // namespace keldoran
