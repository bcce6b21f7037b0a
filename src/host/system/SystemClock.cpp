/*
 * Answers the host clock queries from POSIX clocks: the local date with seconds since midnight,
 * monotonic seconds, process plus waited-for children's processor time, and a sleep that survives
 * signals.
 */
#include "host/system/SystemClock.h"

#include <sys/resource.h>
#include <time.h>

#include <cerrno>
#include <cmath>

namespace keldoran {

LocalDateTime SystemClock::now() {
  timespec wall{};
  clock_gettime(CLOCK_REALTIME, &wall);
  tm local{};
  localtime_r(&wall.tv_sec, &local);
  // tm counts years from 1900 and months from 0; 13:05:07 plus 0.25 s gives 47107.25 seconds.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
              static_cast<double>(wall.tv_nsec) / 1e9};
}

double SystemClock::monotonicSeconds() {
  timespec reading{};
  clock_gettime(CLOCK_MONOTONIC, &reading);
  return static_cast<double>(reading.tv_sec) + static_cast<double>(reading.tv_nsec) / 1e9;
}

double SystemClock::processorSeconds() {
  timespec reading{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &reading);
  // The command interpreter's processes do part of the disk test's work.
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  return static_cast<double>(reading.tv_sec) + static_cast<double>(reading.tv_nsec) / 1e9 +
         static_cast<double>(children.ru_utime.tv_sec + children.ru_stime.tv_sec) +
         static_cast<double>(children.ru_utime.tv_usec + children.ru_stime.tv_usec) / 1e6;
}

void SystemClock::sleepSeconds(double seconds) {
  if (!(seconds > 0)) return;
  // For example, 1.5 becomes tv_sec 1 and tv_nsec 500000000.
  timespec request{static_cast<time_t>(seconds), static_cast<long>(std::fmod(seconds, 1.0) * 1e9)};
  // After a signal, nanosleep leaves the time still owed in request, so the loop sleeps only the
  // remainder.
  while (nanosleep(&request, &request) != 0 && errno == EINTR) {
  }
}

}  // namespace keldoran
