/*
 * Tests keldoran-compare's reading of reports and its side-by-side table and CSV, first by calling
 * the reader and the table functions directly, then by running the built program through a shell
 * on files in a scratch directory. Report texts come from fullReport, and parsed turns them into
 * ComparedReport values. The CompareProgram fixture runs the binary under a timeout and an
 * optional memory limit. It returns the exit status and the standard output, followed by a "--"
 * line and the standard error. HostileCase rows each make one bad input, and every one must give
 * exactly one line on standard error and status 1.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "ReportSamples.h"
#include "ScratchDirectory.h"
#include "compare/CompareTable.h"
#include "compare/ComparedReport.h"

namespace keldoran {
namespace {

namespace fs = std::filesystem;

// A full run with these median scores is passed through test::timedAsScored and then written out
// as the text a report file holds.
std::string fullReport(double cpu, double video, double disk, double overall) {
  return test::textOf(test::timedAsScored(test::fullRunReport(cpu, video, disk, overall)));
}

// A parse failure is recorded as a test failure without stopping the test, and an empty
// ComparedReport stands in so later expectations can still run.
ComparedReport parsed(const std::string& name, const std::string& text) {
  auto outcome = parseComparedReport(name, text);
  if (auto* reason = std::get_if<std::string>(&outcome)) ADD_FAILURE() << *reason;
  return std::holds_alternative<ComparedReport>(outcome) ? std::get<ComparedReport>(outcome)
                                                         : ComparedReport{};
}

// A version-one report has no coefficient of variation and no workloads besides the CPU, so those
// figures read as absent; the current format fills them all.
TEST(ComparedReportTest, ReadsVersionOneAndTwo) {
  const ComparedReport old = parsed("old.json", test::kVersionOneCpuReportText);
  EXPECT_EQ(old.formatVersion, 1);
  EXPECT_EQ(old.display, "headless");
  EXPECT_EQ(old.runs, 1);
  ASSERT_TRUE(old.figure(Workload::Processor));
  EXPECT_EQ(old.figure(Workload::Processor)->score, 152934);
  EXPECT_FALSE(old.figure(Workload::Processor)->coefficientOfVariation);
  EXPECT_FALSE(old.figure(Workload::Video));

  const ComparedReport current = parsed("new.json", fullReport(635009, 600000, 400000, 900000));
  EXPECT_EQ(current.display, "terminal (xterm-256color)");
  EXPECT_EQ(current.runs, 3);
  Report kitty = test::fullRunReport(635009, 600000, 400000, 900000);
  kitty.host.displayPath = "kitty";
  // A display path is appended after a comma to the terminal description.
  EXPECT_EQ(parsed("kitty.json", test::textOf(kitty)).display, "terminal (xterm-256color), kitty");
  EXPECT_EQ(current.figure(Workload::Processor)->coefficientOfVariation, 0.012);
  EXPECT_EQ(current.overall->score, 900000);
}

// Each ratio is the report's score over the first report's score, shown to three decimals: the
// overall 1500 / 1037 = 1.4465 prints as 1.446. Each column is as wide as its widest cell plus two
// spaces, so "terminal (xterm-256color)" (25 characters) puts b.json 27 characters after a.json.
TEST(CompareTableTest, SetsScoresSideBySideWithTheRatioToTheFirst) {
  const std::vector<ComparedReport> reports{parsed("a.json", fullReport(1000, 800, 500, 1037)),
                                            parsed("b.json", fullReport(2000, 400, 500, 1500))};
  const std::string table = compareTable(reports);
  EXPECT_EQ(table,
            "                  a.json                     b.json\n"
            "Run mode          full                       full\n"
            "Clock             precise                    precise\n"
            "Display           terminal (xterm-256color)  terminal (xterm-256color)\n"
            "Runs              3                          3\n"
            "CPU               1000 (CV 1.2%)             2000 (CV 1.2%)\n"
            "  ratio to first  1.000                      2.000\n"
            "Video             800 (CV 0.0%)              400 (CV 0.0%)\n"
            "  ratio to first  1.000                      0.500\n"
            "Disk              500 (CV 0.0%)              500 (CV 0.0%)\n"
            "  ratio to first  1.000                      1.000\n"
            "Overall           1037 (CV 0.5%)             1500 (CV 0.5%)\n"
            "  ratio to first  1.000                      1.446\n");
}

// Each kind of figure in one precision: scores whole, CVs as fractions to 4 decimals, ratios to 3.
TEST(CompareTableTest, CsvHasAColumnPerReportAndEmptyCellsForScoresAReportLacks) {
  // The first name holds a comma, so it is quoted. Scores the version-one report lacks leave empty
  // cells, and so do their ratios, since there is no first score to divide by. The score 305868.4
  // prints whole as 305868, and its ratio 305868.4 / 152934 prints as 2.000.
  const std::vector<ComparedReport> reports{
      parsed("old, first.json", test::kVersionOneCpuReportText),
      parsed("b.json", fullReport(305868.4, 400, 500, 1500))};
  EXPECT_EQ(compareCsv(reports),
            "field,\"old, first.json\",b.json\n"
            "runMode,cpu,full\n"
            "clock,ticks,precise\n"
            "display,headless,terminal (xterm-256color)\n"
            "runs,1,3\n"
            "cpu,152934,305868\n"
            "cpuCV,,0.0120\n"
            "cpuRatio,1.000,2.000\n"
            "video,,400\n"
            "videoCV,,0.0000\n"
            "videoRatio,,\n"
            "disk,,500\n"
            "diskCV,,0.0000\n"
            "diskRatio,,\n"
            "overall,,1500\n"
            "overallCV,,0.0050\n"
            "overallRatio,,\n");
}

// The reader refuses such scores; the table holds them all the same.
TEST(CompareTableTest, AFirstScoreOfZeroGivesNoRatioAndSaysWhy) {
  // comparedReportOf builds straight from a Report, bypassing the reader, which would refuse a
  // zero score.
  const std::vector<ComparedReport> reports{
      comparedReportOf("zero.json", test::fullRunReport(0, 800, 500, 900)),
      parsed("b.json", fullReport(2000, 400, 500, 1500))};
  const std::string table = compareTable(reports);
  // The CPU ratio line is the line right after the "CPU" line.
  const std::size_t cpu = table.find("\nCPU ");
  ASSERT_NE(cpu, std::string::npos) << table;
  const std::size_t ratioLine = table.find('\n', cpu + 1) + 1;
  EXPECT_EQ(table.substr(ratioLine, table.find('\n', ratioLine) - ratioLine),
            "  ratio to first  n/a (first is 0)           n/a (first is 0)")
      << table;
  // The Video ratio still works beside the failed CPU ratio: 400 / 800 = 0.500.
  EXPECT_NE(table.find("  ratio to first  1.000                      0.500"), std::string::npos)
      << table;
  const std::string csv = compareCsv(reports);
  EXPECT_NE(csv.find("\ncpuRatio,,\n"), std::string::npos) << csv;
}

// A figure as large as a double holds is printed whole, not cut to the width of a small buffer.
TEST(CompareTableTest, HugeFiguresArePrintedWhole) {
  // A CPU score of 1e300 against a first score of 1 gives a ratio of 1e300. The coefficient of
  // variation of 1e300, held as a fraction, prints as a percentage of 1e302.
  Report huge = test::fullRunReport(1e300, 1, 1, 1);
  huge.test(Workload::Processor)->statistics.coefficientOfVariation = 1e300;
  const std::vector<ComparedReport> reports{parsed("a.json", fullReport(1, 1, 1, 1)),
                                            comparedReportOf("b.json", huge)};
  const std::string table = compareTable(reports);
  const std::size_t cpu = table.find("\nCPU ");
  ASSERT_NE(cpu, std::string::npos) << table;
  const std::string cpuLine = table.substr(cpu + 1, table.find('\n', cpu + 1) - cpu - 1);
  const std::size_t ratioStart = table.find('\n', cpu + 1) + 1;
  const std::string ratioLine = table.substr(ratioStart, table.find('\n', ratioStart) - ratioStart);
  // strtod reads the number that follows the last "(CV " and stops at the '%'.
  const std::string percent = cpuLine.substr(cpuLine.rfind("(CV ") + 4);
  EXPECT_DOUBLE_EQ(std::strtod(percent.c_str(), nullptr), 1e302) << cpuLine;
  EXPECT_DOUBLE_EQ(std::strtod(ratioLine.substr(ratioLine.rfind(' ')).c_str(), nullptr), 1e300)
      << ratioLine;
}

// A hang fails by the timeout, unbounded memory by the limit (not under the sanitizers, whose
// shadow memory needs more address space).
const std::string kMemoryLimit = KELDORAN_COMPARE_MEMORY_LIMIT_KIB > 0
                                     ? "ulimit -v " +
                                           std::to_string(KELDORAN_COMPARE_MEMORY_LIMIT_KIB) +
                                           " && "
                                     : "";

// The installed program on real files: a table on success, one line per bad file and status 1.
class CompareProgram : public ::testing::Test {
 protected:
  // The file is written in binary mode so that control bytes and non-UTF-8 bytes reach it
  // unchanged.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(work_ / name, std::ios::binary) << text;
  }

  // Runs the program in the work directory; standard error goes to the output after a "--" line.
  std::pair<int, std::string> run(const std::string& arguments) {
    // The program's standard error goes to a file named errors in the work directory. "--" and
    // that file are printed after the standard output, and the shell exits with the program's own
    // status.
    const std::string command = "cd '" + work_.string() + "' && " + kMemoryLimit +
                                "timeout 10 '" KELDORAN_COMPARE_BINARY "' " + arguments +
                                " 2>errors; status=$?; echo --; cat errors; exit $status";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
    const int status = pclose(pipe);
    // A shell ended by a signal gives -1, which matches no expected status.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
  }

  // scratch_ is declared before work_, so it is built first and work_ can take its path.
  test::ScratchDirectory scratch_;
  fs::path work_ = scratch_.path();
};

// Malformed, huge, special and hostile inputs: each one line on standard error and status 1.
struct HostileCase {
  const char* name;
  // This text is also the name the program prints at the start of its complaint.
  std::string argument;                       // the file as given to the program
  // Null for inputs that already exist, such as /dev/zero.
  std::function<void(const fs::path&)> make;  // makes it in the work directory
  // The text expected after "keldoran-compare: <argument>: ".
  std::string reason;
};

class HostileInput : public CompareProgram, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileInput, IsOneLineAndStatusOne) {
  // Without a make step the argument must already exist on the system.
  if (GetParam().make) GetParam().make(work_);
  // With nothing on standard output, the whole output is "--" followed by the one complaint line.
  const auto [status, output] = run("'" + GetParam().argument + "'");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(output,
            "--\nkeldoran-compare: " + GetParam().argument + ": " + GetParam().reason + "\n");
}

// The name and the text are captured by copy, so the function can run after its arguments are
// gone.
std::function<void(const fs::path&)> file(const std::string& name, std::string text) {
  return [=](const fs::path& work) { std::ofstream(work / name, std::ios::binary) << text; };
}

// "1,1,…,1": the shortest text of a long list.
std::string manyOnes(std::size_t count) {
  // count 1s need count*2-1 characters: for 3 the string starts as ",,,,," and the even positions
  // become 1, giving "1,1,1".
  std::string list(count * 2 - 1, ',');
  for (std::size_t index = 0; index < list.size(); index += 2) list[index] = '1';
  return list;
}

// The written report with the list at `pointer` holding the entries `entries`, written as text.
std::string withListText(const std::string& pointer, const std::string& entries) {
  // A placeholder string is written at the pointer and the text is dumped. The quoted placeholder
  // (9 bytes) is then replaced by a raw array, so a list of millions of entries never has to be
  // built as a JSON value. The first quoted "entries" in the dump is the one replaced.
  nlohmann::json document = nlohmann::json::parse(fullReport(1, 2, 3, 4));
  document[nlohmann::json::json_pointer(pointer)] = "entries";
  std::string text = document.dump();
  return text.replace(text.find("\"entries\""), 9, "[" + entries + "]");
}

// The value after the first occurrence of the key, up to the next comma or closing brace, is
// replaced by a literal number text. This lets a file hold numbers the JSON writer would not
// produce, such as 1e400.
std::string withNumberText(const std::string& key, const std::string& number) {
  std::string text = nlohmann::json::parse(fullReport(1, 2, 3, 4)).dump();
  const std::string field = "\"" + key + "\":";
  const std::size_t start = text.find(field) + field.size();
  return text.replace(start, text.find_first_of(",}", start) - start, number);
}

// The names become the test names. 17 << 20 bytes is 17 MiB, just over the 16 MiB limit, and
// 500000 open brackets go far past any depth the reader allows.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileInput,
    ::testing::Values(
        HostileCase{"NumberBeyondDouble", "huge.json",
                    file("huge.json", withNumberText("overall", "1e400")),
                    "not a report: a number too large to read"},
        HostileCase{"RunsBeyondInteger", "runs.json",
                    file("runs.json", withNumberText("runs", "1e300")),
                    "field runs is not a whole number from 1 to 1000"},
        HostileCase{"ValuesByTheMillion", "values.json",
                    file("values.json", withListText("/tests/cpu/values", manyOnes(3000000))),
                    "field tests.cpu.values holds more than 1000 values, one a run"},
        HostileCase{
            "VersionThatWrapsToTwo", "v.json",
            file("v.json", withNumberText("formatVersion", "-1099511627774")),
            "unknown report version -1099511627774 (this keldoran-compare reads versions 1 to 5)"},
        HostileCase{"EndlessDevice", "/dev/zero", nullptr,
                    "cannot read: a device, not a regular file"},
        HostileCase{
            "Fifo", "fifo.json",
            [](const fs::path& work) { ASSERT_EQ(mkfifo((work / "fifo.json").c_str(), 0600), 0); },
            "cannot read: a FIFO, not a regular file"},
        HostileCase{"Directory", "reports",
                    [](const fs::path& work) { fs::create_directory(work / "reports"); },
                    "cannot read: a directory"},
        HostileCase{
            "LinkLoop", "loop.json",
            [](const fs::path& work) { fs::create_symlink("loop.json", work / "loop.json"); },
            "cannot read: Too many levels of symbolic links"},
        HostileCase{"LargerThanAnyReport", "big.json",
                    file("big.json", "[" + std::string(17 << 20, ' ') + "]"),
                    "cannot read: larger than 16 MiB, too large for a report"},
        HostileCase{"DeepNesting", "deep.json",
                    file("deep.json", std::string(500000, '[') + std::string(500000, ']')),
                    "not a report: nested too deep"},
        HostileCase{"Picture", "shot.png",
                    file("shot.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)),
                    "not a report: not JSON (at byte 1)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CompareProgram, TextFromAReportReachesTheTerminalWithItsControlsMadeVisible) {
  nlohmann::json hostile = nlohmann::json::parse(fullReport(1000, 800, 500, 1037));
  // An escape sequence and a BEL go into one string, and a C1 control encoded in UTF-8 goes into
  // another.
  hostile["host"]["displayDetail"] = "\x1b]0;owned\x07\x1b[2J";
  hostile["clock"] =
      "\xc2\x9b"
      "31mred";
  write("hostile.json", hostile.dump());
  // The trailing space lets the option and the file name be joined directly, and both output forms
  // must escape the same way.
  for (const std::string options : {"", "--csv "}) {
    const auto [status, output] = run(options + "hostile.json");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output.find_first_of("\x1b\x07"), std::string::npos) << output;
    EXPECT_EQ(output.find("\xc2\x9b"), std::string::npos) << output;
    EXPECT_NE(output.find("terminal (\\x1b]0;owned\\x07\\x1b[2J)"), std::string::npos) << output;
    EXPECT_NE(output.find("\\u009b31mred"), std::string::npos) << output;
  }
}

TEST_F(CompareProgram, TwoReportsGiveBothColumnsAndTheRatio) {
  write("a.json", fullReport(1000, 800, 500, 1037));
  write("b.json", fullReport(3000, 800, 500, 2148));
  const auto [status, output] = run("a.json b.json");
  EXPECT_EQ(status, 0);
  EXPECT_NE(output.find("a.json"), std::string::npos) << output;
  EXPECT_NE(output.find("b.json"), std::string::npos) << output;
  // 3000 / 1000 gives a ratio of 3.000, and the prefix "3.00" finds it.
  EXPECT_NE(output.find("3.00"), std::string::npos) << output;
  // Only "--\n" after the marker means standard error was empty.
  EXPECT_EQ(output.substr(output.find("--\n")), "--\n") << "nothing on standard error";
  const auto [csvStatus, csv] = run("--csv a.json b.json");
  EXPECT_EQ(csvStatus, 0);
  // rfind from position 0 returns 0 only when the CSV starts with this header.
  EXPECT_EQ(csv.rfind("field,a.json,b.json\n", 0), 0u) << csv;
}

TEST_F(CompareProgram, EachBadFileIsOneLineNamingItAndTheStatusIsNotZero) {
  write("a.json", fullReport(1000, 800, 500, 1037));
  write("notes.txt", "measured on Tuesday\n");
  write("empty.json", "");
  nlohmann::json partial = nlohmann::json::parse(fullReport(1, 2, 3, 4));
  partial["tests"]["cpu"].erase("score");
  write("partial.json", partial.dump());
  // Complaints follow the order of the arguments. The good a.json gets no line.
  const auto [status, output] = run("a.json notes.txt empty.json partial.json missing.json");
  EXPECT_NE(status, 0);
  // Standard output is empty: with any file refused, no table is printed.
  EXPECT_EQ(output,
            "--\n"
            "keldoran-compare: notes.txt: not a report: not JSON (at byte 1)\n"
            "keldoran-compare: empty.json: not a report: the file is empty\n"
            "keldoran-compare: partial.json: missing field tests.cpu.score\n"
            "keldoran-compare: missing.json: cannot read: No such file or directory\n");
}

}  // namespace
}  // namespace keldoran
