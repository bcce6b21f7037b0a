#pragma once

#include <string>
#include <string_view>

#include "console/drive/Drive.h"

namespace keldoran {

// Carries out one command line of the old shell on a drive: the directory commands CD and
// CHDIR; anything else is a bad command. Returns what it printed, one '\n' after each line.
class CommandInterpreter {
 public:
  explicit CommandInterpreter(Drive& drive) : drive_(drive) {}

  std::string run(std::string_view line);

 private:
  std::string changeDirectory(std::string_view argument);

  Drive& drive_;
};

}  // namespace keldoran
