// Preloaded into the program under test: right after it makes the entry named by
// KELDORAN_TEST_STOP_AFTER (a directory or a new file), it stops itself with SIGSTOP, so a test
// catches that exact moment on a machine of any load instead of racing for it.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

bool stopped = false;

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void stopAfter(const char* path, bool made) {
  const char* wanted = std::getenv("KELDORAN_TEST_STOP_AFTER");
  if (!made || stopped || wanted == nullptr) return;
  const char* slash = std::strrchr(path, '/');
  if (std::strcmp(slash != nullptr ? slash + 1 : path, wanted) != 0) return;
  stopped = true;
  raise(SIGSTOP);
}

}  // namespace

extern "C" {

int mkdirat(int directory, const char* path, mode_t mode) {
  const int result = next<int (*)(int, const char*, mode_t)>("mkdirat")(directory, path, mode);
  stopAfter(path, result == 0);
  return result;
}

int mkdir(const char* path, mode_t mode) {
  const int result = next<int (*)(const char*, mode_t)>("mkdir")(path, mode);
  stopAfter(path, result == 0);
  return result;
}

int openat(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(arguments, mode_t) : 0;
  va_end(arguments);
  const int result =
      next<int (*)(int, const char*, int, ...)>("openat")(directory, path, flags, mode);
  stopAfter(path, result >= 0 && (flags & O_CREAT) != 0);
  return result;
}

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(arguments, mode_t) : 0;
  va_end(arguments);
  const int result = next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
  stopAfter(path, result >= 0 && (flags & O_CREAT) != 0);
  return result;
}

}  // extern "C"
