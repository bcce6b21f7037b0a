/*
 * Encodes typed values into one byte string and reads them back in the order they were written.
 * Counts are stored as seven-bit groups with a continuation bit, and signed wholes are folded so
 * that small magnitudes of either sign stay short. Doubles are stored as a decimal mantissa and a
 * power of ten, and texts as a length followed by their bytes. The reader keeps one position and
 * one damaged flag for all its methods. Once any read fails, count yields 0 and every other method
 * returns an empty value.
 */
#include "history/CompactBytes.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace keldoran {
namespace {

// A number that no decimal names is kept as a zero mantissa and the kind as its power of ten.
enum class SpecialNumber : std::int64_t { Zero, NegativeZero, Infinity, NegativeInfinity, NaN };

// A finite double's shortest decimal has at most 17 digits and a power of ten in this range.
constexpr std::int64_t kSmallestPower = -345;
constexpr std::int64_t kLargestPower = 310;

SpecialNumber specialKindOf(double value) {
  if (std::isnan(value)) return SpecialNumber::NaN;
  if (std::isinf(value))
    return value > 0 ? SpecialNumber::Infinity : SpecialNumber::NegativeInfinity;
  return std::signbit(value) ? SpecialNumber::NegativeZero : SpecialNumber::Zero;
}

}  // namespace

// Low seven bits go first, and every byte but the last has its high bit set: 300 becomes 0xAC then
// 0x02.
void CompactWriter::count(std::uint64_t value) {
  while (value >= 0x80) {
    bytes_ += static_cast<char>((value & 0x7f) | 0x80);
    value >>= 7;
  }
  bytes_ += static_cast<char>(value);
}

// The arithmetic shift spreads the sign over all 64 bits, so 1 codes as 2, -1 as 1 and -3 as 5.
void CompactWriter::whole(std::int64_t value) {
  // Small magnitudes of either sign take few bytes.
  count((static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
}

void CompactWriter::number(double value) {
  // Zero and non-finite values write mantissa 0 followed by their SpecialNumber index. A finite
  // nonzero value never yields mantissa 0, so the reader can tell the two apart.
  if (value == 0 || !std::isfinite(value)) {
    whole(0);
    whole(static_cast<std::int64_t>(specialKindOf(value)));
    return;
  }
  // "-1.2345e-03": its digits are the mantissa, and the power counts from its last digit.
  char text[48];
  const char* end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
  const char* at = text;
  const bool negative = *at == '-';
  if (negative) ++at;
  std::int64_t mantissa = 0;
  std::int64_t digitsAfterPoint = 0;
  bool afterPoint = false;
  for (; at != end && *at != 'e'; ++at) {
    if (*at == '.') {
      afterPoint = true;
      continue;
    }
    mantissa = mantissa * 10 + (*at - '0');
    if (afterPoint) ++digitsAfterPoint;
  }
  int power = 0;
  if (at != end) {
    ++at;
    if (*at == '+') ++at;
    std::from_chars(at, end, power);
  }
  // For -1.2345e-03 the loop gives mantissa 12345 with 4 digits after the point, so this writes
  // -12345 and then -3 - 4 = -7.
  whole(negative ? -mantissa : mantissa);
  whole(power - digitsAfterPoint);
}

void CompactWriter::text(std::string_view value) {
  count(value.size());
  bytes_ += value;
}

void CompactWriter::truth(bool value) {
  bytes_ += static_cast<char>(value ? 1 : 0);
}

std::uint64_t CompactReader::count() {
  std::uint64_t value = 0;
  // At most ten bytes are read (shifts 0 to 63). Running out of bytes, or never meeting a byte
  // without its high bit, marks the reading damaged.
  for (int shift = 0; !damaged_ && position_ < bytes_.size() && shift < 64; shift += 7) {
    const auto byte = static_cast<unsigned char>(bytes_[position_++]);
    value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return value;
  }
  damaged_ = true;
  return 0;
}

std::int64_t CompactReader::whole() {
  const std::uint64_t coded = count();
  return static_cast<std::int64_t>(coded >> 1) ^ -static_cast<std::int64_t>(coded & 1);
}

double CompactReader::number() {
  const std::int64_t mantissa = whole();
  const std::int64_t power = whole();
  if (damaged_) return 0.0;
  // A zero mantissa holds only a SpecialNumber index, and any other index is damage.
  if (mantissa == 0) {
    switch (static_cast<SpecialNumber>(power)) {
      case SpecialNumber::Zero:
        return 0.0;
      case SpecialNumber::NegativeZero:
        return -0.0;
      case SpecialNumber::Infinity:
        return HUGE_VAL;
      case SpecialNumber::NegativeInfinity:
        return -HUGE_VAL;
      case SpecialNumber::NaN:
        return std::nan("");
    }
    damaged_ = true;
    return 0.0;
  }
  // A power outside the range a shortest decimal can have cannot come from the writer, so it marks
  // damage.
  if (power < kSmallestPower || power > kLargestPower) {
    damaged_ = true;
    return 0.0;
  }
  char text[48];
  const int length = std::snprintf(text, sizeof text, "%llde%lld", static_cast<long long>(mantissa),
                                   static_cast<long long>(power));
  double value = 0.0;
  if (std::from_chars(text, text + length, value).ec != std::errc()) damaged_ = true;
  return damaged_ ? 0.0 : value;
}

std::string CompactReader::text() {
  const std::uint64_t length = count();
  // position_ never passes the size, so this subtraction cannot wrap. A length longer than the
  // bytes left marks damage.
  if (damaged_ || length > bytes_.size() - position_) {
    damaged_ = true;
    return {};
  }
  std::string value(bytes_.substr(position_, length));
  position_ += length;
  return value;
}

bool CompactReader::truth() {
  // Only the bytes 0 and 1 are accepted, and any other byte marks damage.
  if (damaged_ || position_ >= bytes_.size() || static_cast<unsigned char>(bytes_[position_]) > 1) {
    damaged_ = true;
    return false;
  }
  return bytes_[position_++] == 1;
}

std::size_t CompactReader::itemCount() {
  const std::uint64_t items = count();
  if (damaged_ || items > bytes_.size() - position_) {
    damaged_ = true;
    return 0;
  }
  return static_cast<std::size_t>(items);
}

}  // namespace keldoran
