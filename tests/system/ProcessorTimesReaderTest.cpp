#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "ScratchDirectory.h"
#include "host/system/ProcessorTimesReader.h"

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

TEST(ProcessorTimesReader, SumsEveryCoresWorkAndItsSteal) {
  ScratchDirectory root;
  root.writeFile("proc/stat", kTwoCores);
  const auto times = readMachineProcessorTimes(root.path(), 100);
  ASSERT_TRUE(times);
  // user + nice + system + irq + softirq; idle, iowait and the guests (inside user) stay out.
  EXPECT_DOUBLE_EQ(times->busySeconds, (1000 + 20 + 300 + 7 + 3) / 100.0);
  EXPECT_DOUBLE_EQ(times->stealSeconds, 0.4);
  EXPECT_EQ(times->coreCount, 2u);
  EXPECT_DOUBLE_EQ(times->stepSeconds, 0.01);
}

struct UnreadableCase {
  const char* name;
  const char* stat;
};

class UnreadableTimes : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableTimes, AreNotGuessed) {
  ScratchDirectory root;
  if (GetParam().stat != nullptr) root.writeFile("proc/stat", GetParam().stat);
  EXPECT_FALSE(readMachineProcessorTimes(root.path(), 100));
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableTimes,
    ::testing::Values(
        UnreadableCase{"NoFile", nullptr}, UnreadableCase{"Empty", ""},
        UnreadableCase{"NoStealColumn",
                       "cpu  1000 20 300 9000 50 7 3\ncpu0 1000 20 300 9000 50 7 3\n"},
        UnreadableCase{"NoCoreLines", "cpu  1000 20 300 9000 50 7 3 40 100 0\nintr 5\n"},
        UnreadableCase{"NotTheSumFirst", "cpu0 1000 20 300 9000 50 7 3 40 100 0\n"},
        UnreadableCase{"NotNumbers", "cpu  a b c d e f g h\ncpu0 a b c d e f g h\n"}),
    [](const auto& info) { return std::string(info.param.name); });

double childrenSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// On the running machine: the time of a child waited for counts as the program's own, as the
// disk test's command interpreter must.
TEST(SystemProcessorMeter, CountsAChildWaitedForAsTheProgramsOwn) {
  SystemProcessorMeter meter;
  const auto before = meter.read();
  ASSERT_TRUE(before);
  EXPECT_GE(before->coreCount, 1u);
  const double childrenBefore = childrenSeconds();
  // A child that works for some tenths of a second of processor time; the shell waits for it.
  ASSERT_EQ(std::system("i=0; while [ $i -lt 300000 ]; do i=$((i+1)); done"), 0);
  const double childSeconds = childrenSeconds() - childrenBefore;
  const auto after = meter.read();
  ASSERT_TRUE(after);
  ASSERT_GT(childSeconds, 0.05);
  EXPECT_GE(after->ownSeconds - before->ownSeconds, childSeconds);
  // The machine's count samples each core at its clock's ticks: half the child's time is a floor.
  EXPECT_GE(after->busySeconds - before->busySeconds, childSeconds / 2);
}

}  // namespace
}  // namespace keldoran
