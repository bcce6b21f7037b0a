#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "ScratchDirectory.h"
#include "console/host/system/ProcessorTimesReader.h"

namespace keldoran {
namespace {

using test::ScratchDirectory;

// Two cores as the kernel lists them, then the lines that follow the processors.
constexpr const char* kTwoCores =
    "cpu  1000 20 300 9000 50 7 3 40 100 0\n"
    "cpu0 500 10 150 4500 25 4 2 20 50 0\n"
    "cpu1 500 10 150 4500 25 3 1 20 50 0\n"
    "intr 896129 0 0 0\n"
    "ctxt 123456\n";

// A process whose name holds blanks and parentheses; utime 70, stime 30, cutime 15, cstime 5.
constexpr const char* kOwnLine =
    "4242 (a (b) c) R 1 4242 4242 0 -1 4194304 100 0 0 0 70 30 15 5 20 0 1 0 12345 0 0\n";

TEST(ProcessorTimesReader, SumsEveryCoresWorkAndTheProcessWithItsChildren) {
  ScratchDirectory root;
  root.writeFile("proc/stat", kTwoCores);
  root.writeFile("proc/self/stat", kOwnLine);
  const auto times = readProcessorTimes(root.path(), 100);
  ASSERT_TRUE(times);
  // user + nice + system + irq + softirq; idle, iowait and the guests (inside user) stay out.
  EXPECT_DOUBLE_EQ(times->busySeconds, (1000 + 20 + 300 + 7 + 3) / 100.0);
  EXPECT_DOUBLE_EQ(times->stealSeconds, 0.4);
  EXPECT_DOUBLE_EQ(times->ownSeconds, (70 + 30 + 15 + 5) / 100.0);
  EXPECT_EQ(times->coreCount, 2u);
}

struct UnreadableCase {
  const char* name;
  const char* stat;
  const char* own;
};

class UnreadableTimes : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableTimes, AreNotGuessed) {
  ScratchDirectory root;
  if (GetParam().stat != nullptr) root.writeFile("proc/stat", GetParam().stat);
  if (GetParam().own != nullptr) root.writeFile("proc/self/stat", GetParam().own);
  EXPECT_FALSE(readProcessorTimes(root.path(), 100));
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableTimes,
    ::testing::Values(
        UnreadableCase{"NoMachineFile", nullptr, kOwnLine},
        UnreadableCase{"NoProcessFile", kTwoCores, nullptr},
        UnreadableCase{"NoStealColumn",
                       "cpu  1000 20 300 9000 50 7 3\ncpu0 1000 20 300 9000 50 7 3\n", kOwnLine},
        UnreadableCase{"NoCoreLines", "cpu  1000 20 300 9000 50 7 3 40 100 0\nintr 5\n", kOwnLine},
        UnreadableCase{"NotTheSumFirst", "cpu0 1000 20 300 9000 50 7 3 40 100 0\n", kOwnLine},
        UnreadableCase{"ProcessLineCutShort", kTwoCores, "4242 (keldoran) R 1 4242 4242 0\n"},
        UnreadableCase{"ProcessLineWithoutName", kTwoCores, "4242 keldoran R 1 2 3\n"}),
    [](const auto& info) { return std::string(info.param.name); });

double childrenSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// On the running machine: the time of a child waited for counts as the program's own, as the
// disk test's command interpreter must.
TEST(ProcessorTimesReader, CountsAChildWaitedForAsTheProgramsOwn) {
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  const auto before = readProcessorTimes("/", ticksPerSecond);
  ASSERT_TRUE(before);
  EXPECT_GE(before->coreCount, 1u);
  const double childrenBefore = childrenSeconds();
  // A child that works until it has used a few ticks of processor time, however loaded the
  // machine is; the shell waits for it.
  ASSERT_EQ(std::system("i=0; while [ $i -lt 300000 ]; do i=$((i+1)); done"), 0);
  const double childSeconds = childrenSeconds() - childrenBefore;
  const auto after = readProcessorTimes("/", ticksPerSecond);
  ASSERT_TRUE(after);
  ASSERT_GT(childSeconds, 0.05);
  // Each of the four counters the reading sums may be a tick short.
  EXPECT_GE(after->ownSeconds - before->ownSeconds, childSeconds - 4.0 / ticksPerSecond);
  EXPECT_GE(after->busySeconds, before->busySeconds);
}

}  // namespace
}  // namespace keldoran
