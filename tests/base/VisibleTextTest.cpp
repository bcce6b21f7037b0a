/*
 * Checks that visibleText keeps printable ASCII and multi-byte text as given, but writes single
 * control bytes as \xNN.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/VisibleText.h"

namespace keldoran {
namespace {

TEST(VisibleTextTest, ControlCharactersAreShownAsEscapesAndTheRestIsKept) {
  EXPECT_EQ(visibleText("xterm-256color"), "xterm-256color");
  EXPECT_EQ(visibleText("Caf\xc3\xa9 \xe2\x94\x80"), "Caf\xc3\xa9 \xe2\x94\x80");
  EXPECT_EQ(visibleText(std::string("a\0b\tc\x7f", 6)), "a\\x00b\\x09c\\x7f");
  EXPECT_EQ(visibleText("\x1b]0;title\x07"), "\\x1b]0;title\\x07");
  EXPECT_EQ(visibleText("\xc2\x9b"
                        "2J\xc2\xa0"),
            "\\u009b2J\xc2\xa0");
}

}  // namespace
}  // namespace keldoran
