// Preloaded into the program under test: the process's processor-time clock stands still, so the
// processor test's work seems to have had no processor, and its warning comes on any machine at
// any load. Every other clock reads as ever.
#include <dlfcn.h>
#include <time.h>

extern "C" int clock_gettime(clockid_t clock, struct timespec* reading) {
  if (clock == CLOCK_PROCESS_CPUTIME_ID) {
    reading->tv_sec = 0;
    reading->tv_nsec = 0;
    return 0;
  }
  using ClockGettime = int (*)(clockid_t, struct timespec*);
  static const auto next = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
  return next(clock, reading);
}
