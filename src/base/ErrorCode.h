#pragma once

#include <cstdint>

namespace keldoran {

// The numbers with which an operation fails; the fatal-error screen prints them as they are.
enum class ErrorCode : std::int16_t {
  IllegalFunctionCall = 5,
  Overflow = 6,
  OutOfMemory = 7,
  DivisionByZero = 11,
  FileNotFound = 53,
  DeviceIoError = 57,
  DiskFull = 61,
  TooManyFiles = 67,
  PermissionDenied = 70,
  DiskNotReady = 71,
  DiskMediaError = 72,
  PathFileAccessError = 75,
  PathNotFound = 76,
};

constexpr int errorNumber(ErrorCode code) {
  return static_cast<int>(code);
}

}  // namespace keldoran
