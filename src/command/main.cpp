// keldoran-command ROOT CURRENT LINE: carries out LINE on the drive rooted at the host directory
// ROOT, starting in CURRENT ("\" or "\A\B"). On standard output it reports the directory it
// ended in, a NUL byte, then what it printed.
#include <unistd.h>

#include <string>

#include "base/WriteAll.h"
#include "command/CommandInterpreter.h"
#include "console/drive/Drive.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  keldoran::Drive drive(argv[1], argv[1]);
  if (drive.setCurrentDirectory(argv[2])) return 2;
  std::string printed = keldoran::CommandInterpreter(drive).run(argv[3]);
  std::string report = drive.currentDirectory();
  report.push_back('\0');
  report += printed;
  return keldoran::writeAll(STDOUT_FILENO, report) ? 0 : 3;
}
