#pragma once

#include <ostream>

#include "base/ErrorCode.h"

namespace keldoran {

// Failure messages show error codes as their numbers.
inline void PrintTo(ErrorCode code, std::ostream* out) {
  *out << "error " << errorNumber(code);
}

}  // namespace keldoran
