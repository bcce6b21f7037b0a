/*
 * Builds a fake root of kernel-style files under proc and sys in a scratch directory and checks
 * the MachineState that readMachineState reads from it. The checks reach down to fields left empty
 * when a file is missing, malformed or silent. Every call gets the same fixed time, so the date
 * field can be compared exactly.
 */
#include <gtest/gtest.h>

#include "ScratchDirectory.h"
#include "host/system/MachineStateReader.h"

namespace keldoran {
namespace {

using test::ScratchDirectory;

constexpr std::time_t kNoon = 1797163200;  // 2026-12-13 12:00:00 UTC

// A laptop's files under a fake root: everything the reader looks for, as the kernel writes it.
void writeLaptop(const ScratchDirectory& root) {
  // Only the first three numbers appear in the expected state; the rest of the line is read for
  // nothing.
  root.writeFile("proc/loadavg", "1.52 0.98 0.40 3/512 12345\n");
  root.writeFile("sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "2400000\n");
  root.writeFile("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "4700000\n");
  root.writeFile("sys/devices/system/cpu/cpu0/cpufreq/scaling_governor", "powersave\n");
  // no_turbo of 0 means boost is not switched off, so the expected boostEnabled is true.
  root.writeFile("sys/devices/system/cpu/intel_pstate/no_turbo", "0\n");
  // Only MemTotal and MemAvailable are expected. MemFree and Buffers sit among them and must be
  // passed over.
  root.writeFile("proc/meminfo",
                 "MemTotal:       16314788 kB\nMemFree:         1203844 kB\n"
                 "MemAvailable:    9821120 kB\nBuffers:          402180 kB\n");
  // The hypervisor word among the flags is what makes underHypervisor expected true.
  root.writeFile("proc/cpuinfo",
                 "processor\t: 0\nmodel name\t: Some CPU\nflags\t\t: fpu vme sse2 hypervisor\n");
  // Mains offline together with a discharging battery gives onBattery true.
  root.writeFile("sys/class/power_supply/AC/type", "Mains\n");
  root.writeFile("sys/class/power_supply/AC/online", "0\n");
  root.writeFile("sys/class/power_supply/BAT0/type", "Battery\n");
  root.writeFile("sys/class/power_supply/BAT0/status", "Discharging\n");
}

// The whole struct is compared, so a field filled beyond those set here fails the test.
TEST(MachineStateReader, ReadsEveryFieldTheHostOffers) {
  ScratchDirectory root;
  writeLaptop(root);
  MachineState expected;
  expected.dateTimeUtc = "2026-12-13T12:00:00Z";
  expected.loadAverage1Minute = 1.52;
  expected.loadAverage5Minutes = 0.98;
  expected.loadAverage15Minutes = 0.40;
  expected.currentFrequencyKilohertz = 2400000;
  expected.maximumFrequencyKilohertz = 4700000;
  expected.frequencyGovernor = "powersave";
  expected.boostEnabled = true;
  expected.memoryTotalKibibytes = 16314788;
  expected.memoryAvailableKibibytes = 9821120;
  expected.underHypervisor = true;
  expected.onBattery = true;
  EXPECT_EQ(readMachineState(root.path(), kNoon), expected);
}

// An empty root leaves every optional field unset. Only the date, taken from the given time, is
// filled.
TEST(MachineStateReader, WhatTheHostDoesNotOfferStaysEmpty) {
  ScratchDirectory root;
  MachineState expected;
  expected.dateTimeUtc = "2026-12-13T12:00:00Z";
  EXPECT_EQ(readMachineState(root.path(), kNoon), expected);
}

TEST(MachineStateReader, UnreadableValuesAreNotGuessed) {
  ScratchDirectory root;
  root.writeFile("proc/loadavg", "busy\n");
  root.writeFile("sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "<unknown>\n");
  root.writeFile("sys/devices/system/cpu/cpu0/cpufreq/scaling_governor", "\x1b[2Jondemand\n");
  root.writeFile("proc/cpuinfo", "processor\t: 0\nfeatures\t: fp asimd\n");
  root.writeFile("sys/class/power_supply/BAT0/type", "Battery\n");
  root.writeFile("sys/class/power_supply/BAT0/status", "Full\n");
  const MachineState state = readMachineState(root.path(), kNoon);
  EXPECT_FALSE(state.loadAverage1Minute);
  EXPECT_FALSE(state.currentFrequencyKilohertz);
  // The escape byte is dropped and the printable rest is kept.
  EXPECT_EQ(state.frequencyGovernor, "[2Jondemand");  // no control code reaches a terminal
  EXPECT_FALSE(state.underHypervisor);                // no flags line: nothing said
  EXPECT_FALSE(state.onBattery);                      // a full battery, no mains: unknown
}

// Supplies named other than AC and BAT0 are read too, here with mains online over a discharging
// battery. The boost switch is the cpufreq one rather than no_turbo.
TEST(MachineStateReader, MainsOnlineAndBoostSwitchAndBareMetal) {
  ScratchDirectory root;
  root.writeFile("sys/devices/system/cpu/cpufreq/boost", "0\n");
  root.writeFile("proc/cpuinfo", "flags\t\t: fpu vme sse2\n");
  root.writeFile("sys/class/power_supply/ADP1/type", "Mains\n");
  root.writeFile("sys/class/power_supply/ADP1/online", "1\n");
  root.writeFile("sys/class/power_supply/BAT1/type", "Battery\n");
  root.writeFile("sys/class/power_supply/BAT1/status", "Discharging\n");
  const MachineState state = readMachineState(root.path(), kNoon);
  // EXPECT_EQ with false needs a value read as false, whereas the EXPECT_FALSE checks above also
  // pass on an empty one.
  EXPECT_EQ(state.boostEnabled, false);
  EXPECT_EQ(state.underHypervisor, false);
  EXPECT_EQ(state.onBattery, false);
}

}  // namespace
}  // namespace keldoran
