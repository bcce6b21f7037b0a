#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "console/host/system/InstallLayout.h"

namespace keldoran {
namespace {

namespace fs = std::filesystem;

class InstallLayout : public ::testing::Test {
 protected:
  InstallLayout() {
    std::string pattern = (fs::temp_directory_path() / "keldoran-layout-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    tree_ = pattern;
    fs::create_directories(tree_ / "bin");
  }
  ~InstallLayout() override { fs::remove_all(tree_); }

  void place(const fs::path& file) {
    fs::create_directories((tree_ / file).parent_path());
    std::ofstream(tree_ / file) << "x";
  }

  fs::path tree_;
};

TEST_F(InstallLayout, TheBuildTreesFilesBesideTheProgramComeFirst) {
  place("bin/keldoran-command");
  place("bin/README.DOC");
  place("libexec/keldoran/keldoran-command");
  place("share/keldoran/README.DOC");
  EXPECT_EQ(commandInterpreterPath(tree_ / "bin"), tree_ / "bin" / "keldoran-command");
  EXPECT_EQ(documentDirectory(tree_ / "bin"), tree_ / "bin");
}

TEST_F(InstallLayout, InstalledTheyAreFoundInLibexecAndShare) {
  place("libexec/keldoran/keldoran-command");
  place("share/keldoran/README.DOC");
  EXPECT_EQ(commandInterpreterPath(tree_ / "bin"),
            tree_ / "libexec" / "keldoran" / "keldoran-command");
  EXPECT_EQ(documentDirectory(tree_ / "bin"), tree_ / "share" / "keldoran");
}

TEST_F(InstallLayout, NothingThereLeavesNoDocumentAndTheHelperBesideTheProgram) {
  EXPECT_EQ(documentDirectory(tree_ / "bin"), fs::path());
  // Where starting it then fails, with the interpreter's own error.
  EXPECT_EQ(commandInterpreterPath(tree_ / "bin"), tree_ / "bin" / "keldoran-command");
}

}  // namespace
}  // namespace keldoran
