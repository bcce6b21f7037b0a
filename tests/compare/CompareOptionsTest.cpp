// keldoran-compare's one option table: the README's table, --help and the refusals are made from
// it, so none of them can name an option the parser does not take, or miss one it does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ShellRun.h"
#include "compare/CompareOptions.h"

namespace keldoran {
namespace {

std::string readmeText() {
  std::ifstream file(std::filesystem::path(KELDORAN_SOURCE_DIR) / "README.md");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(CompareOptions, TheReadmeTableIsTheTableTheParserReads) {
  const std::string table = optionsTableText();
  EXPECT_NE(readmeText().find("\n" + table + "\n"), std::string::npos)
      << "README.md should hold, as one table:\n"
      << table;
}

// `man keldoran-compare` lists the options the parser takes, in the table's own words.
TEST(CompareOptions, TheManualPageListsTheOptionsOfTheTable) {
  std::ifstream file(std::filesystem::path(KELDORAN_SOURCE_DIR) / "keldoran-compare.1.in");
  std::stringstream manual;
  manual << file.rdbuf();
  const std::string options = optionsManualText();
  EXPECT_NE(manual.str().find(".SH OPTIONS\n" + options + ".SH "), std::string::npos)
      << "keldoran-compare.1.in should hold, as its OPTIONS section:\n"
      << options;
}

TEST(CompareOptions, HelpListsEveryOptionAndEachIsTaken) {
  const auto help = test::runShell(std::filesystem::temp_directory_path(),
                                   "'" KELDORAN_COMPARE_BINARY "' --help");
  EXPECT_EQ(help.exitStatus, 0);
  for (const CompareOption& option : compareOptions()) {
    std::string synopsis = "\n  " + std::string(option.name);
    if (!option.valueName.empty()) synopsis += " " + std::string(option.valueName);
    EXPECT_NE(help.output.find(synopsis + "\n"), std::string::npos) << option.name;
    EXPECT_EQ(optionNamed(option.name), &option);
  }
  EXPECT_EQ(optionNamed("--colour"), nullptr);
}

// A refusal names the tasks an option serves, from its row.
TEST(CompareOptions, AnOptionThatDoesNotServeTheTaskNamesTheTasksItServes) {
  struct Case {
    const char* option;
    CompareTask task;
    const char* said;
  };
  for (const Case& c : {Case{"--host", CompareTask::Compare, "only with --history or --import"},
                        Case{"--keep", CompareTask::Compare, "only with --run"},
                        Case{"--last", CompareTask::Compare, "only with --history"},
                        Case{"--host", CompareTask::Run, "not with --run"},
                        Case{"--strict", CompareTask::History, "not with --history"}}) {
    const CompareOption* option = optionNamed(c.option);
    ASSERT_NE(option, nullptr) << c.option;
    EXPECT_EQ((option->serves & taskBit(c.task)) != 0, false) << c.option;
    EXPECT_EQ(notServedText(*option, c.task), c.said) << c.option;
  }
}

}  // namespace
}  // namespace keldoran
