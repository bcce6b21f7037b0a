/*
 * Turns the text of the run settings into values, giving nothing for text that is not a whole,
 * in-range number.
 */
#include "control/RunSettings.h"

#include <charconv>
#include <cmath>

namespace keldoran {

std::optional<int> runCountSetting(std::string_view text) {
  int runs = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), runs);
  // from_chars must consume the whole text, so "12x", " 12", "+12" and the empty text are all
  // refused.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (runs < 1 || runs > kMostRuns) return std::nullopt;
  return runs;
}

bool isAutomaticRunsSetting(std::string_view text) {
  return text == kAutomaticRuns;
}

std::optional<int> maximumSecondsSetting(std::string_view text) {
  int seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (seconds < 1 || seconds > kLongestMaximumSeconds) return std::nullopt;
  return seconds;
}

std::optional<double> minimumSecondsSetting(std::string_view text) {
  double seconds = 0.0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  // !(seconds > 0.0) also refuses NaN; the fixed format refuses exponents such as 1e3, and
  // isfinite refuses infinities.
  if (!std::isfinite(seconds) || !(seconds > 0.0) || seconds > kLongestMinimumSeconds)
    return std::nullopt;
  return seconds;
}

}  // namespace keldoran
