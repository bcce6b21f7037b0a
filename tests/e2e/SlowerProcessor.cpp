// Preloaded into the program under test: a slower build of it. Every tangent the processor test
// takes is worked out five times, so the same work costs more processor time on any machine.
#include <dlfcn.h>

extern "C" double tan(double angle) {
  using Tangent = double (*)(double);
  static const auto next = reinterpret_cast<Tangent>(dlsym(RTLD_NEXT, "tan"));
  volatile double wasted = 0.0;
  for (int extra = 1; extra < 5; ++extra) wasted = next(angle + wasted * 0.0);
  return next(angle);
}
