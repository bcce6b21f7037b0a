/*
 * Checks the shipped README against what the viewer expects: printable ASCII in CR LF lines no
 * wider than the 80-column screen, long enough to reach a pause, and paged to completion at the
 * fast pace.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ViewerRig.h"

namespace keldoran::test {
namespace {

std::string readmeBytes() {
  // Binary mode keeps the CR bytes; a file that cannot be opened gives an empty string, which the
  // first test rejects.
  std::ifstream file(KELDORAN_README_PATH, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The lines of the document, each of which must end in CR LF.
std::vector<std::string> crLfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Text after the last CR LF, or a document with none, fails the test and is not returned as a
  // line.
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "the last line has no CR LF";
    if (end == std::string::npos) break;
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST(ReadmeDocument, IsPlainAsciiInCrLfLinesOfAtMostEightyColumns) {
  const std::string bytes = readmeBytes();
  ASSERT_FALSE(bytes.empty()) << KELDORAN_README_PATH;
  const std::vector<std::string> lines = crLfLines(bytes);
  // The viewer shows the first 23 lines with no pause between them, so more than 22 lines are
  // needed for a pause to come.
  EXPECT_GT(lines.size(), 22u) << "long enough that paging matters";
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::string& line = lines[index];
    EXPECT_LE(line.size(), 80u) << "line " << index + 1;
    for (char byte : line) {
      // No CR or LF outside a line end, no tab, nothing beyond ASCII.
      EXPECT_TRUE(byte >= 0x20 && byte < 0x7f)
          << "line " << index + 1 << " holds byte " << static_cast<int>(byte);
    }
  }
}

TEST(ReadmeDocument, PagesToTheEndAtTheFastPace) {
  ViewerRig rig;
  rig.writeDocument(readmeBytes());
  rig.keys.typeAhead("F");
  EXPECT_TRUE(rig.run());
  EXPECT_TRUE(rig.failures.empty());
  EXPECT_EQ(rig.row(1), "*** Completed.");
  const std::vector<std::string> lines = crLfLines(readmeBytes());
  ASSERT_FALSE(lines.empty());
  // A blank first line cannot be looked for, so only a non-blank one must have been shown.
  EXPECT_TRUE(rig.wasShown(trimmed(lines.front())) || trimmed(lines.front()).empty());
}

}  // namespace
}  // namespace keldoran::test
