#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keldoran {

// The instant an ISO 8601 text names, in whole seconds since 1970-01-01T00:00:00Z, or none when
// the text is not one of these forms:
//   YYYY-MM-DD                                  that date's midnight in UTC
//   YYYY-MM-DDTHH:MM[:SS]Z                      a time in UTC
//   YYYY-MM-DDTHH:MM[:SS]+HH:MM (or +HHMM, -…)  a time with its offset, as reports hold it
// A time without an offset is refused: the same words mean other instants on other machines.
std::optional<std::int64_t> utcSecondsOf(std::string_view text);

// An instant as a report's dateTime names it: the local time at `offsetSeconds` east of UTC and
// that offset, "2026-12-13T05:25:55+0100"; utcSecondsOf reads it back as the same instant.
std::string dateTimeTextOf(std::int64_t utcSeconds, int offsetSeconds);

}  // namespace keldoran
