#pragma once

#include "console/Console.h"

namespace keldoran {

// How the document moves on once the screen is full.
enum class ReadmePace { Press, Slow, Medium, Fast };

// Pages README.DOC from the current directory, each line in a random colour, at a pace the user
// picks on an option screen. Every way out of it ends the program.
class ReadmeViewer {
 public:
  explicit ReadmeViewer(Console& console) : console_(console) {}

  // The option screen, the choice of pace and the paging, in that order.
  [[noreturn]] void run();

  // The steps of run, each usable on its own.
  void showOptionScreen();
  ReadmePace readPace();
  [[noreturn]] void viewDocument(ReadmePace pace);

 private:
  int drawLineColour();
  void pause(ReadmePace pace);

  Console& console_;
};

// Counts a single-precision counter from 0 up to `steps`, one add and compare per step; the
// length of the pause follows the speed of the machine and no clock is read.
void busyCount(int steps);

}  // namespace keldoran
