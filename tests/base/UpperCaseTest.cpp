/*
 * Checks that upperCase raises only ASCII a to z, leaving punctuation, backslashes and high bytes
 * untouched.
 */
#include <gtest/gtest.h>

#include "base/UpperCase.h"

namespace keldoran {
namespace {

TEST(UpperCase, TouchesOnlyAsciiLetters) {
  EXPECT_EQ(upperCase("-cpu /?\xe9z"), "-CPU /?\xe9Z");
  EXPECT_EQ(upperCase("cd..\\a`{"), "CD..\\A`{");
}

}  // namespace
}  // namespace keldoran
