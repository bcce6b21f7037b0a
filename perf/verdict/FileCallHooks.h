// The disk test's file calls, each passed on after the shim that includes this has had its say:
// the shim defines beforeFileCall first, told whether the call looks up, makes or removes a
// directory, or creates or deletes a file.
#pragma once
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <unistd.h>

enum FileCall { Lookup, Directory, File };

static void beforeFileCall(enum FileCall call);

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(arguments, mode_t) : 0;
  va_end(arguments);
  beforeFileCall(flags & O_CREAT ? File : Lookup);
  return NEXT(open)(path, flags, mode);
}

int openat(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(arguments, mode_t) : 0;
  va_end(arguments);
  beforeFileCall(flags & O_CREAT ? File : Lookup);
  return NEXT(openat)(directory, path, flags, mode);
}

int mkdir(const char* path, mode_t mode) {
  beforeFileCall(Directory);
  return NEXT(mkdir)(path, mode);
}

int mkdirat(int directory, const char* path, mode_t mode) {
  beforeFileCall(Directory);
  return NEXT(mkdirat)(directory, path, mode);
}

int rmdir(const char* path) {
  beforeFileCall(Directory);
  return NEXT(rmdir)(path);
}

int unlink(const char* path) {
  beforeFileCall(File);
  return NEXT(unlink)(path);
}

int unlinkat(int directory, const char* path, int flags) {
  beforeFileCall(flags & AT_REMOVEDIR ? Directory : File);
  return NEXT(unlinkat)(directory, path, flags);
}

int chdir(const char* path) {
  beforeFileCall(Lookup);
  return NEXT(chdir)(path);
}
