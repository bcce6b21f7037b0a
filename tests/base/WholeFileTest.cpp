/*
 * Tests writeWholeFile, which writes bytes to a path and returns nullopt on success or the
 * system's reason text on failure. A parameterized fixture sets up new paths, regular files and
 * chains of symbolic links, then checks where the bytes land and that links stay links. Separate
 * tests write through a FIFO and a pseudo-terminal, which must keep their kind. The last test
 * checks failing paths and that nothing is left behind.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ScratchDirectory.h"
#include "base/WholeFile.h"

namespace keldoran {
namespace {

namespace fs = std::filesystem;
using test::ScratchDirectory;

// Paths on a drive that already hold a regular file or a symbolic link; the written path is
// "out", and what it must leave in place is checked afterwards.
struct PathKindCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> links;  // link name, what it points at
  const char* existingFile;  // a regular file there before, or nullptr
  const char* holder;        // the regular file that must end up holding the bytes
};

// Each case gets a fresh scratch directory, so the cases cannot see one another's files.
class WholeFilePathKinds : public ::testing::TestWithParam<PathKindCase> {
 protected:
  ScratchDirectory scratch_;
};

TEST_P(WholeFilePathKinds, TheBytesReachTheTargetAndLinksStayLinks) {
  const PathKindCase& c = GetParam();
  // The links point into sub, so it must exist before any target file is written there.
  fs::create_directory(scratch_.path() / "sub");
  if (c.existingFile != nullptr) scratch_.writeFile(c.existingFile, "an older and longer content");
  for (const auto& [link, target] : c.links) fs::create_symlink(target, scratch_.path() / link);

  ASSERT_EQ(writeWholeFile(scratch_.path() / "out", "new"), std::nullopt);

  // The bytes must reach the link's final target, which must still be a regular file and not a
  // link.
  EXPECT_EQ(ScratchDirectory::contentOf(scratch_.path() / c.holder), "new");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(scratch_.path() / c.holder)));
  for (const auto& [link, target] : c.links) {
    EXPECT_TRUE(fs::is_symlink(scratch_.path() / link)) << link;
    EXPECT_EQ(fs::read_symlink(scratch_.path() / link), target) << link;
  }
  // No entry containing .tmp may remain anywhere in the tree once the write has returned.
  for (const auto& entry : fs::recursive_directory_iterator(scratch_.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "left behind";
  }
}

// In ChainOfLinks, out points to sub/hop, and hop's target "target" resolves relative to sub, so
// sub/target must end up holding the bytes.
INSTANTIATE_TEST_SUITE_P(
    Paths, WholeFilePathKinds,
    ::testing::Values(
        PathKindCase{"NewPath", {}, nullptr, "out"}, PathKindCase{"RegularFile", {}, "out", "out"},
        PathKindCase{"LinkToAFile", {{"out", "sub/target"}}, "sub/target", "sub/target"},
        PathKindCase{"LinkToNothingYet", {{"out", "sub/target"}}, nullptr, "sub/target"},
        PathKindCase{"ChainOfLinks",
                     {{"out", "sub/hop"}, {"sub/hop", "target"}},
                     "sub/target",
                     "sub/target"}),
    [](const ::testing::TestParamInfo<PathKindCase>& info) { return info.param.name; });

TEST(WholeFile, WritesAFifoDirectlyAndLeavesItAFifo) {
  ScratchDirectory scratch;
  const fs::path fifo = scratch.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // Opening a FIFO for writing blocks until a reader opens it, so the reading runs on its own
  // thread, started before the write.
  std::thread reader([&] { received = ScratchDirectory::contentOf(fifo); });
  const auto failure = writeWholeFile(fifo, "through the pipe");
  reader.join();
  EXPECT_EQ(failure, std::nullopt);
  EXPECT_EQ(received, "through the pipe");
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
  // The FIFO must be the only entry, so no temporary file may have been made beside it.
  EXPECT_EQ(ScratchDirectory::entries(scratch.path()).size(), 1u);
}

TEST(WholeFile, WritesACharacterDeviceDirectlyAndLeavesItADevice) {
  // A pseudo-terminal: a character device the test owns, where a replacement would fail loudly.
  const int controller = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(controller, 0);
  ASSERT_EQ(::grantpt(controller), 0);
  ASSERT_EQ(::unlockpt(controller), 0);
  const fs::path device = ::ptsname(controller);
  // Keeps the terminal side open while the test runs.
  const int keepOpen = ::open(device.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(keepOpen, 0);

  EXPECT_EQ(writeWholeFile(device, "to the device"), std::nullopt);

  EXPECT_TRUE(fs::is_character_file(fs::symlink_status(device)));
  char bytes[64] = {};
  // Bytes written to the terminal device are read back from the controller side.
  const ssize_t got = ::read(controller, bytes, sizeof bytes);
  EXPECT_EQ(std::string(bytes, got > 0 ? static_cast<std::size_t>(got) : 0), "to the device");
  ::close(keepOpen);
  ::close(controller);
}

// Each expected string is the system's message for the error: writing to a directory, a missing
// parent and a link that points at itself.
TEST(WholeFile, FailsWithTheReasonAndLeavesNothing) {
  ScratchDirectory scratch;
  fs::create_directory(scratch.path() / "adir");
  fs::create_symlink("loop", scratch.path() / "loop");
  EXPECT_EQ(writeWholeFile(scratch.path() / "adir", "x"), "Is a directory");
  EXPECT_EQ(writeWholeFile(scratch.path() / "missing" / "out", "x"), "No such file or directory");
  EXPECT_EQ(writeWholeFile(scratch.path() / "loop", "x"), "Too many levels of symbolic links");
  // The failed writes must create nothing and leave adir empty.
  EXPECT_EQ(ScratchDirectory::entries(scratch.path()), (std::set<std::string>{"adir", "loop"}));
  EXPECT_TRUE(fs::is_empty(scratch.path() / "adir"));
}

}  // namespace
}  // namespace keldoran
