/*
 * Keeps the current step number in one process-wide variable, 0 until set.
 */
#include "base/LineNumber.h"

namespace keldoran {
namespace {

std::int32_t currentLineNumber = 0;

}  // namespace

std::int32_t lineNumber() {
  return currentLineNumber;
}
void setLineNumber(std::int32_t number) {
  currentLineNumber = number;
}

}  // namespace keldoran
