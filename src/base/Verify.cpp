/*
 * Prints the broken invariant with its file, line and function on standard error, then aborts.
 */
#include "base/Verify.h"

#include <cstdio>
#include <cstdlib>

namespace keldoran {

void failVerification(const char* what, std::source_location where) {
  std::fprintf(stderr, "keldoran: invariant broken: %s (%s:%u, %s)\n", what, where.file_name(),
               static_cast<unsigned>(where.line()), where.function_name());
  std::abort();
}

}  // namespace keldoran
