#pragma once

#include <source_location>

namespace keldoran {

// Prints the broken invariant with its place in the source, then aborts.
[[noreturn]] void failVerification(const char* what, std::source_location where);

// Checks an invariant of the program itself; a false one is a bug, never a user's error.
inline void verify(bool condition, const char* what,
                   std::source_location where = std::source_location::current()) {
  if (!condition) failVerification(what, where);
}

// Marks a place the program's own logic never reaches.
[[noreturn]] inline void verifyNotReached(
    const char* what, std::source_location where = std::source_location::current()) {
  failVerification(what, where);
}

}  // namespace keldoran
