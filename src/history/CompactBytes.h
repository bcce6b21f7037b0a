#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keldoran {

// The history's compact byte form of typed values: whole numbers in as few bytes as they need,
// numbers as the shortest decimal that reads back the same, texts with their length.
class CompactWriter {
 public:
  void count(std::uint64_t value);
  void whole(std::int64_t value);
  void number(double value);
  void text(std::string_view value);
  void truth(bool value);

  // An optional value: a mark, then the value when there is one.
  template <typename Value, typename Write>
  void optional(const std::optional<Value>& value, Write write) {
    truth(value.has_value());
    if (value) write(*value);
  }

  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Reads what CompactWriter wrote. Bytes that end too soon or hold no such value mark the reading
// damaged; from then on every value read is empty, so a reader checks once at the end.
class CompactReader {
 public:
  explicit CompactReader(std::string_view bytes) : bytes_(bytes) {}

  std::uint64_t count();
  std::int64_t whole();
  double number();
  std::string text();
  bool truth();
  // How many items follow, each at least one byte long: never more than the bytes left, so a
  // damaged count cannot make a reader reserve more than the bytes could hold.
  std::size_t itemCount();

  template <typename Value, typename Read>
  std::optional<Value> optional(Read read) {
    if (!truth()) return std::nullopt;
    return read();
  }

  bool damaged() const { return damaged_; }
  bool atEnd() const { return position_ == bytes_.size(); }
  // Marks the reading damaged: a value was read whole but no report could hold it.
  void refuse() { damaged_ = true; }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
  bool damaged_ = false;
};

}  // namespace keldoran
