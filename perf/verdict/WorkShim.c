// A known regression in processor work for measuring a verdict's power: KELDORAN_WORK_ROUNDS
// rounds of arithmetic before each tangent (the processor test's loop takes five a pass) or, with
// KELDORAN_WORK_IN=clock, before each reading of the time of day (in the video test only its text
// phases read it, once a line). The same instructions on any machine and at any load, as a slower
// build's would be.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum Place { Tangent, Clock };

static long rounds = -1;
static enum Place place = Tangent;

static void work(enum Place here) {
  if (rounds < 0) {
    const char* text = getenv("KELDORAN_WORK_ROUNDS");
    rounds = text != NULL ? atol(text) : 0;
    const char* where = getenv("KELDORAN_WORK_IN");
    if (where != NULL && strcmp(where, "clock") == 0) place = Clock;
  }
  if (here != place) return;
  volatile double value = 1.0;
  for (long round = 0; round < rounds; ++round) value = value * 1.0000001 + 0.5;
}

double tan(double angle) {
  static double (*next)(double) = NULL;
  if (next == NULL) next = (double (*)(double))dlsym(RTLD_NEXT, "tan");
  work(Tangent);
  return next(angle);
}

struct tm* localtime_r(const time_t* seconds, struct tm* local) {
  static struct tm* (*next)(const time_t*, struct tm*) = NULL;
  if (next == NULL)
    next = (struct tm * (*)(const time_t*, struct tm*)) dlsym(RTLD_NEXT, "localtime_r");
  work(Clock);
  return next(seconds, local);
}
