// A known slowdown for measuring a verdict's power: every file call the disk test makes first
// spins for KELDORAN_SPIN_MICROSECONDS (a decimal: 1.25) on the processor, as a slower drive would.
// The spin is timed by the monotonic clock, or with KELDORAN_SPIN_CLOCK=processor by the thread's
// own processor time, so that a busy machine, which takes the processor away mid-spin, cannot
// shorten what the processor clock counts.
#define _GNU_SOURCE
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "FileCallHooks.h"

static long spinNanoseconds = -1;
static clockid_t spinClock = CLOCK_MONOTONIC;

static void beforeFileCall(enum FileCall call) {
  (void)call;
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
