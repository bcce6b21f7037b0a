// A known slowdown of the disk test that waits rather than works, for measuring a verdict's power
// to see waiting: each call that creates or deletes a file (one in each step that writes or
// deletes one) first sleeps KELDORAN_WAIT_MICROSECONDS, as a slow metadata update would; with
// KELDORAN_WAIT_FSYNC=1 every write to a regular file is followed by an fsync of it.
#define _GNU_SOURCE
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <time.h>

#include "FileCallHooks.h"

static long sleepNanoseconds = -1;
static int fsyncWrites = 0;

static void readSettings(void) {
  if (sleepNanoseconds >= 0) return;
  const char* text = getenv("KELDORAN_WAIT_MICROSECONDS");
  sleepNanoseconds = text != NULL ? (long)(atof(text) * 1000.0) : 0;
  const char* fsyncs = getenv("KELDORAN_WAIT_FSYNC");
  fsyncWrites = fsyncs != NULL && strcmp(fsyncs, "1") == 0;
  // The kernel's default slack of 50 us would otherwise be added to every sleep.
  if (sleepNanoseconds > 0) prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

static void beforeFileCall(enum FileCall call) {
  readSettings();
  if (sleepNanoseconds == 0 || call != File) return;
  const struct timespec pause = {sleepNanoseconds / 1000000000L, sleepNanoseconds % 1000000000L};
  nanosleep(&pause, NULL);
}

ssize_t write(int file, const void* bytes, size_t count) {
  static __typeof__(&write) next = NULL;
  if (next == NULL) next = NEXT(write);
  const ssize_t written = next(file, bytes, count);
  readSettings();
  struct stat status;
  if (fsyncWrites && written > 0 && fstat(file, &status) == 0 && S_ISREG(status.st_mode))
    fsync(file);
  return written;
}
