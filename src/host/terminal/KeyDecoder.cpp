#include "host/terminal/KeyDecoder.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "host/terminal/TerminalAnswers.h"
#include "screen/Cp437.h"
#include "screen/KeyCodes.h"

namespace keldoran {
namespace {

constexpr char kEscape = kEscapeCharacter;

// Keys of CSI sequences ending in a letter (modifier parameters ignored).
std::optional<ScanCode> csiLetterKey(char final) {
  switch (final) {
    case 'A':
      return ScanCode::Up;
    case 'B':
      return ScanCode::Down;
    case 'C':
      return ScanCode::Right;
    case 'D':
      return ScanCode::Left;
    case 'H':
      return ScanCode::Home;
    case 'F':
      return ScanCode::End;
    case 'P':
      return ScanCode::F1;
    case 'Q':
      return ScanCode::F2;
    case 'S':
      return ScanCode::F4;
    default:
      return std::nullopt;  // 'R' is also a cursor-position report, so never F3 here
  }
}

// Keys of CSI n ~ sequences.
std::optional<ScanCode> csiTildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return ScanCode::Home;
    case 2:
      return ScanCode::Insert;
    case 3:
      return ScanCode::Delete;
    case 4:
    case 8:
      return ScanCode::End;
    case 5:
      return ScanCode::PageUp;
    case 6:
      return ScanCode::PageDown;
    case 11:
      return ScanCode::F1;
    case 12:
      return ScanCode::F2;
    case 13:
      return ScanCode::F3;
    case 14:
      return ScanCode::F4;
    case 15:
      return ScanCode::F5;
    case 17:
      return ScanCode::F6;
    case 18:
      return ScanCode::F7;
    case 19:
      return ScanCode::F8;
    case 20:
      return ScanCode::F9;
    case 21:
      return ScanCode::F10;
    default:
      return std::nullopt;
  }
}

std::optional<ScanCode> ss3Key(char final) {
  // SS3 has the same letters as CSI, and its R is always F3.
  return final == 'R' ? std::optional<ScanCode>(ScanCode::F3) : csiLetterKey(final);
}

// The code-page-437 byte that shows a code point, if any (bytes 128-255 only).
std::optional<std::uint8_t> cp437Of(char32_t codePoint) {
  static const std::array<char32_t, 128> kUpperHalf = [] {
    std::array<char32_t, 128> table{};
    for (int code = 128; code < 256; ++code) {
      table[code - 128] = unicodeOfCp437(static_cast<std::uint8_t>(code));
    }
    return table;
  }();
  for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
    if (kUpperHalf[i] == codePoint) return static_cast<std::uint8_t>(128 + i);
  }
  return std::nullopt;
}

}  // namespace

void KeyDecoder::decode(std::deque<std::string>& keys, InputEnd end) {
  std::size_t at = 0;
  while (at < pending_.size()) {
    const auto byte = static_cast<std::uint8_t>(pending_[at]);
    const bool afterCarriageReturn = afterCarriageReturn_;
    afterCarriageReturn_ = byte == '\r';

    Step step = Step::Decoded;
    if (byte == kEscape) {
      step = decodeEscape(at, keys);
    } else if (byte >= 0x80) {
      step = decodeUtf8(at, keys);
    } else {
      ++at;
      if (byte == '\r' || (byte == '\n' && !afterCarriageReturn)) {
        keys.emplace_back("\r");
      } else if (byte == 0x7F || byte == '\b') {
        keys.emplace_back("\b");
      } else if (byte != '\n' && byte != 0) {
        keys.emplace_back(1, static_cast<char>(byte));
      }
    }

    if (step == Step::Incomplete) {
      if (end == InputEnd::MoreMayFollow) break;
      // Nothing will complete it: its first byte stands alone.
      keys.emplace_back(1, pending_[at]);
      ++at;
    }
  }
  pending_.erase(0, at);
}

KeyDecoder::Step KeyDecoder::decodeEscape(std::size_t& at, std::deque<std::string>& keys) {
  const std::string_view rest = std::string_view(pending_).substr(at);
  if (rest.size() < 2) return Step::Incomplete;

  // An application string (the kitty graphics answer) runs to ESC \; none of it is a key.
  if (rest[1] == '_') {
    const std::size_t end = rest.find("\x1b\\", 2);
    if (end == std::string_view::npos) return Step::Incomplete;
    answers_ += rest.substr(0, end + 2);
    at += end + 2;
    return Step::Decoded;
  }

  if (rest[1] == 'O') {
    if (rest.size() < 3) return Step::Incomplete;
    if (auto key = ss3Key(rest[2])) keys.push_back(scanKey(*key));
    at += 3;
    return Step::Decoded;
  }

  if (rest[1] == '[') {
    // Linux console function keys: ESC [ [ A .. E.
    if (rest.size() >= 3 && rest[2] == '[') {
      if (rest.size() < 4) return Step::Incomplete;
      if (rest[3] >= 'A' && rest[3] <= 'E')
        keys.push_back(
            scanKey(static_cast<std::uint8_t>(static_cast<int>(ScanCode::F1) + rest[3] - 'A')));
      at += 4;
      return Step::Decoded;
    }
    std::size_t next = 2;
    while (next < rest.size() && rest[next] >= 0x20 && rest[next] <= 0x3F) ++next;
    if (next == rest.size()) return Step::Incomplete;
    const char final = rest[next];
    if (final < 0x40 || final > 0x7E) {
      // Not a sequence after all: the ESC stands alone.
      keys.emplace_back(1, kEscape);
      at += 1;
      return Step::Decoded;
    }
    if (isTerminalAnswer(rest.substr(0, next + 1))) {
      answers_ += rest.substr(0, next + 1);
      at += next + 1;
      return Step::Decoded;
    }
    const std::string_view parameters = rest.substr(2, next - 2);
    std::optional<ScanCode> key;
    if (final == '~') {
      int number = 0;
      std::from_chars(parameters.data(), parameters.data() + parameters.size(), number);
      key = csiTildeKey(number);
    } else {
      key = csiLetterKey(final);
    }
    if (key) keys.push_back(scanKey(*key));
    at += next + 1;
    return Step::Decoded;
  }

  // ESC before another ESC is the Escape key; before any other byte it is Alt on that key.
  if (rest[1] == kEscape) {
    keys.emplace_back(1, kEscape);
    at += 1;
    return Step::Decoded;
  }
  if (auto key = altScanCode(rest[1])) {
    keys.push_back(scanKey(*key));
    at += 2;
    return Step::Decoded;
  }
  // Alt on a key the old keyboard gave no Alt code for: the key alone.
  at += 1;
  return Step::Decoded;
}

KeyDecoder::Step KeyDecoder::decodeUtf8(std::size_t& at, std::deque<std::string>& keys) const {
  const std::string_view rest = std::string_view(pending_).substr(at);
  const auto lead = static_cast<std::uint8_t>(rest[0]);
  std::size_t length = 0;
  char32_t codePoint = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
  }
  bool valid = length > 0;
  std::size_t have = 1;
  while (valid && have < length && have < rest.size()) {
    const auto continuation = static_cast<std::uint8_t>(rest[have]);
    valid = (continuation & 0xC0) == 0x80;
    codePoint = (codePoint << 6) | (continuation & 0x3F);
    ++have;
  }
  if (valid && have < length) return Step::Incomplete;
  if (!valid) {
    keys.emplace_back(1, rest[0]);
    at += 1;
    return Step::Decoded;
  }
  if (auto code = cp437Of(codePoint)) keys.emplace_back(1, static_cast<char>(*code));
  at += length;
  return Step::Decoded;
}

}  // namespace keldoran
