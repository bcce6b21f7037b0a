/*
 * Checks where commandInterpreterPath and documentDirectory look, given the program's bin
 * directory, in a scratch tree where each test places one-character files. The program's own
 * folder is tried before libexec/keldoran and share/keldoran, and the tests also cover what each
 * function returns when nothing is found.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "ScratchDirectory.h"
#include "host/system/InstallLayout.h"

namespace keldoran {
namespace {

namespace fs = std::filesystem;

class InstallLayout : public ::testing::Test {
 protected:
  InstallLayout() { fs::create_directories(tree_ / "bin"); }

  void place(const fs::path& file) {
    fs::create_directories((tree_ / file).parent_path());
    std::ofstream(tree_ / file) << "x";
  }

  test::ScratchDirectory scratch_;
  // Members are initialised in declaration order, so tree_ must stay after scratch_ to read an
  // already made path.
  fs::path tree_ = scratch_.path();
};

TEST_F(InstallLayout, TheBuildTreesFilesBesideTheProgramComeFirst) {
  place("bin/keldoran-command");
  place("bin/README.DOC");
  place("libexec/keldoran/keldoran-command");
  place("share/keldoran/README.DOC");
  // Both places hold the files here, and the ones in bin are the expected answers.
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
  // With no README.DOC anywhere, the document directory is an empty path.
  EXPECT_EQ(documentDirectory(tree_ / "bin"), fs::path());
  // Where starting it then fails, with the interpreter's own error.
  EXPECT_EQ(commandInterpreterPath(tree_ / "bin"), tree_ / "bin" / "keldoran-command");
}

}  // namespace
}  // namespace keldoran
