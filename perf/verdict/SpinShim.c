// A known slowdown for measuring a verdict's power: every file call the disk test makes first
// spins for KELDORAN_SPIN_MICROSECONDS (a decimal: 1.25) on the processor, as a slower drive would.
// The spin is timed by the monotonic clock, or with KELDORAN_SPIN_CLOCK=processor by the thread's
// own processor time, so that a busy machine, which takes the processor away mid-spin, cannot
// shorten what the processor clock counts.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static long spinNanoseconds = -1;
static clockid_t spinClock = CLOCK_MONOTONIC;

static void spin(void) {
  if (spinNanoseconds < 0) {
    const char* text = getenv("KELDORAN_SPIN_MICROSECONDS");
    spinNanoseconds = text != NULL ? (long)(atof(text) * 1000.0) : 0;
    const char* clock = getenv("KELDORAN_SPIN_CLOCK");
    if (clock != NULL && strcmp(clock, "processor") == 0) spinClock = CLOCK_THREAD_CPUTIME_ID;
  }
  if (spinNanoseconds == 0) return;
  struct timespec start, now;
  clock_gettime(spinClock, &start);
  do {
    clock_gettime(spinClock, &now);
  } while ((now.tv_sec - start.tv_sec) * 1000000000L + (now.tv_nsec - start.tv_nsec) <
           spinNanoseconds);
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(arguments, mode_t) : 0;
  va_end(arguments);
  spin();
  return NEXT(open)(path, flags, mode);
}

int openat(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(arguments, mode_t) : 0;
  va_end(arguments);
  spin();
  return NEXT(openat)(directory, path, flags, mode);
}

int mkdir(const char* path, mode_t mode) {
  spin();
  return NEXT(mkdir)(path, mode);
}

int mkdirat(int directory, const char* path, mode_t mode) {
  spin();
  return NEXT(mkdirat)(directory, path, mode);
}

int rmdir(const char* path) {
  spin();
  return NEXT(rmdir)(path);
}

int unlink(const char* path) {
  spin();
  return NEXT(unlink)(path);
}

int unlinkat(int directory, const char* path, int flags) {
  spin();
  return NEXT(unlinkat)(directory, path, flags);
}

int chdir(const char* path) {
  spin();
  return NEXT(chdir)(path);
}
