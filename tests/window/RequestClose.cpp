// request-close WINDOW-ID: asks a window to close as a window manager's close button does
// (WM_DELETE_WINDOW), for the end-to-end scripts.
#include <cstdlib>
#include <string>

#include "XWindowProbe.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  keldoran::XWindowProbe probe;
  probe.requestClose(std::stoul(argv[1]));
  return 0;
}
