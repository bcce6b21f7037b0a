/*
 * Checks utcSecondsOf, which turns a date or date-time text into seconds since
 * 1970-01-01T00:00:00Z or refuses it with nullopt, and dateTimeTextOf, which names a UTC second in
 * local time with a numeric offset. The first table pins down the accepted forms and the refused
 * ones. The second writes each text and then reads it back, so both functions must agree on one
 * format.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "CaseName.h"
#include "report/UtcInstant.h"

namespace keldoran {
namespace {

// One text and the second it must give, or nullopt where the text must be refused.
struct InstantCase {
  const char* text;
  std::optional<std::int64_t> utcSeconds;
};

class UtcInstant : public ::testing::TestWithParam<InstantCase> {};

TEST_P(UtcInstant, ReadsTheInstantOrRefusesTheText) {
  EXPECT_EQ(utcSecondsOf(GetParam().text), GetParam().utcSeconds);
}

constexpr std::int64_t kDecemberFirst2026 = 1796083200;  // 2026-12-01T00:00:00Z

// 10:30:15 is 10 × 3600 + 30 × 60 + 15 = 37815 seconds. The offset is subtracted to reach UTC:
// +02:00 takes 7200 off, and 20:00 at -0500 on Nov 30 lands at 01:00 on Dec 1, 3600 past midnight.
// A leap second at 23:59:60 counts as the next midnight. Refused forms include a time without a
// zone, one-digit fields, hour 24, minute 60, a blank instead of T and trailing text.
INSTANTIATE_TEST_SUITE_P(
    Texts, UtcInstant,
    ::testing::Values(
        InstantCase{"1970-01-01", 0}, InstantCase{"2026-12-01", kDecemberFirst2026},
        InstantCase{"2026-12-01T00:00Z", kDecemberFirst2026},
        InstantCase{"2026-12-01T10:30:15Z", kDecemberFirst2026 + 37815},
        InstantCase{"2026-12-01T10:30:15+0000", kDecemberFirst2026 + 37815},
        InstantCase{"2026-12-01T10:30:15+02:00", kDecemberFirst2026 + 37815 - 7200},
        InstantCase{"2026-12-01T01:00:00+0130", kDecemberFirst2026 - 1800},
        InstantCase{"2026-11-30T20:00:00-0500", kDecemberFirst2026 + 3600},
        InstantCase{"2028-02-29", 1835395200}, InstantCase{"1969-12-31T23:59:59Z", -1},
        InstantCase{"2026-12-01T23:59:60Z", kDecemberFirst2026 + 86400},
        InstantCase{"2027-02-29", std::nullopt}, InstantCase{"2026-13-01", std::nullopt},
        InstantCase{"2026-12-00", std::nullopt}, InstantCase{"2026-12-1", std::nullopt},
        InstantCase{"26-12-01", std::nullopt}, InstantCase{"2026/12/01", std::nullopt},
        InstantCase{"2026-12-01T10:30", std::nullopt},
        InstantCase{"2026-12-01T10:30:15", std::nullopt},
        InstantCase{"2026-12-01T24:00Z", std::nullopt},
        InstantCase{"2026-12-01T10:60Z", std::nullopt},
        InstantCase{"2026-12-01T10:30:15+2", std::nullopt},
        InstantCase{"2026-12-01T10:30:15+02:60", std::nullopt},
        InstantCase{"2026-12-01T10:30:15Zjunk", std::nullopt},
        InstantCase{"2026-12-01 10:30Z", std::nullopt}, InstantCase{"yesterday", std::nullopt},
        InstantCase{"", std::nullopt}),
    [](const auto& info) {
      const std::string text = info.param.text;
      // The index in front keeps cases with the same case name apart, and the empty text gets a
      // word so the name is not blank.
      return std::to_string(info.index) + "_" + test::caseNameOf(text.empty() ? "empty" : text);
    });

// The program's own clock reading as a report names it, read back as the same instant.
struct DateTimeCase {
  std::int64_t utcSeconds;
  // Seconds east of UTC, negative to the west; the text shows it as four digits with no colon, as
  // +0530 for 19800.
  int offsetSeconds;
  const char* text;
};

class DateTimeText : public ::testing::TestWithParam<DateTimeCase> {};

TEST_P(DateTimeText, NamesTheInstantInLocalTimeAndReadsBackTheSame) {
  EXPECT_EQ(dateTimeTextOf(GetParam().utcSeconds, GetParam().offsetSeconds), GetParam().text);
  EXPECT_EQ(utcSecondsOf(GetParam().text), GetParam().utcSeconds);
}

// One second before 2026-12-01T00:00Z is 23:59:59 UTC, and 5:30 more gives 05:29:59 on Dec 1. The
// last case is 365 days before 1970, which at -09:30 reads 14:30 on Dec 31, 1968.
INSTANTIATE_TEST_SUITE_P(
    Instants, DateTimeText,
    ::testing::Values(
        DateTimeCase{kDecemberFirst2026 + 37815, 0, "2026-12-01T10:30:15+0000"},
        DateTimeCase{kDecemberFirst2026 + 37815, 3600, "2026-12-01T11:30:15+0100"},
        DateTimeCase{kDecemberFirst2026 + 1800, -5 * 3600, "2026-11-30T19:30:00-0500"},
        DateTimeCase{kDecemberFirst2026 - 1, 5 * 3600 + 1800, "2026-12-01T05:29:59+0530"},
        DateTimeCase{1835395200 - 60, 0, "2028-02-28T23:59:00+0000"},
        DateTimeCase{-1, 0, "1969-12-31T23:59:59+0000"},
        DateTimeCase{-86400 * 365, -9 * 3600 - 1800, "1968-12-31T14:30:00-0930"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace keldoran
