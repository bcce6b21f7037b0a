/*
 * Turns raw terminal input bytes into the key strings of an old PC keyboard: Enter as a carriage
 * return, Backspace as '\b', other ASCII bytes as themselves, and special keys as a NUL followed
 * by a scan code. decode walks the buffered pending_ bytes and hands escape sequences to
 * decodeEscape and bytes from 0x80 up to decodeUtf8. Each helper either consumes a whole key by
 * advancing `at` or reports Incomplete. Unconsumed bytes stay in pending_ for the next call; when
 * the caller says no more input follows, a stuck byte is emitted alone instead. UTF-8 characters
 * become their code-page-437 byte when one exists.
 */
#include "console/host/terminal/KeyDecoder.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/Cp437.h"

namespace keldoran {
namespace {

constexpr char kEscape = '\x1b';

// Second bytes of two-byte special keys. F2 to F10 follow F1 one by one, so F1 + n is the function
// key n places after F1.
enum ScanCode : char {
  F1 = 59,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  Home = 71,
  Up = 72,
  PageUp = 73,
  Left = 75,
  Right = 77,
  End = 79,
  Down = 80,
  PageDown = 81,
  Insert = 82,
  Delete = 83,
};

// Scan codes of Alt with a letter (a-z, in keyboard rows), a digit (1-9, 0), minus and equals.
constexpr std::string_view kAltLetterCodes =
    "\x1e\x30\x2e\x20\x12\x21\x22\x23\x17\x24\x25\x26\x32\x31\x18\x19\x10\x13\x1f\x14\x16\x2f\x11"
    "\x2d\x15\x2c";
// Alt with the digits 1 to 9 takes consecutive codes from kAltOne, so Alt+3 is kAltOne + 2.
constexpr char kAltOne = 120;
constexpr char kAltZero = static_cast<char>(129);
constexpr char kAltMinus = static_cast<char>(130);
constexpr char kAltEquals = static_cast<char>(131);

// Maps the byte after an ESC to an Alt scan code. Upper- and lower-case letters share a code, and
// bytes outside these ranges give none.
std::optional<char> altKey(char byte) {
  if (byte >= 'a' && byte <= 'z') return kAltLetterCodes[byte - 'a'];
  if (byte >= 'A' && byte <= 'Z') return kAltLetterCodes[byte - 'A'];
  if (byte >= '1' && byte <= '9') return static_cast<char>(kAltOne + (byte - '1'));
  if (byte == '0') return kAltZero;
  if (byte == '-') return kAltMinus;
  if (byte == '=') return kAltEquals;
  return std::nullopt;
}

// A special key's string is a NUL byte and then the scan code; for example, Up gives the two bytes
// 0 and 72.
std::string scanKey(char code) {
  return std::string{'\0', code};
}

// Keys of CSI sequences ending in a letter (modifier parameters ignored).
std::optional<char> csiLetterKey(char final) {
  switch (final) {
    case 'A':
      return Up;
    case 'B':
      return Down;
    case 'C':
      return Right;
    case 'D':
      return Left;
    case 'H':
      return Home;
    case 'F':
      return End;
    case 'P':
      return F1;
    case 'Q':
      return F2;
    case 'S':
      return F4;
    default:
      return std::nullopt;  // 'R' is also a cursor-position report, so never F3 here
  }
}

// Keys of CSI n ~ sequences.
std::optional<char> csiTildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return Home;
    case 2:
      return Insert;
    case 3:
      return Delete;
    case 4:
    case 8:
      return End;
    case 5:
      return PageUp;
    case 6:
      return PageDown;
    case 11:
      return F1;
    case 12:
      return F2;
    case 13:
      return F3;
    case 14:
      return F4;
    case 15:
      return F5;
    case 17:
      return F6;
    case 18:
      return F7;
    case 19:
      return F8;
    case 20:
      return F9;
    case 21:
      return F10;
    default:
      return std::nullopt;
  }
}

std::optional<char> ss3Key(char final) {
  // SS3 has the same letters as CSI, and its R is always F3.
  return final == 'R' ? std::optional<char>(F3) : csiLetterKey(final);
}

// The code-page-437 byte that shows a code point, if any (bytes 128-255 only).
std::optional<std::uint8_t> cp437Of(char32_t codePoint) {
  // Built once from the code-page table. Lookup is a linear search, so a code point that several
  // bytes share maps to the lowest of them.
  static const std::array<char32_t, 128> upper = [] {
    std::array<char32_t, 128> table{};
    for (int code = 128; code < 256; ++code) {
      table[code - 128] = unicodeOfCp437(static_cast<std::uint8_t>(code));
    }
    return table;
  }();
  for (std::size_t i = 0; i < upper.size(); ++i) {
    if (upper[i] == codePoint) return static_cast<std::uint8_t>(128 + i);
  }
  return std::nullopt;
}

}  // namespace

void KeyDecoder::decode(std::deque<std::string>& keys, InputEnd end) {
  std::size_t at = 0;
  while (at < pending_.size()) {
    const auto byte = static_cast<std::uint8_t>(pending_[at]);
    // A line feed right after a carriage return is the second half of one Enter, so the flag is
    // read before it is set for this byte. CR LF gives one "\r", and a lone LF also gives one.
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

    // When more input may come, the rest waits in pending_ from `at` on, so a sequence split
    // across reads is decoded whole next time.
    if (step == Step::Incomplete) {
      if (end == InputEnd::MoreMayFollow) break;
      // Nothing will complete it: its first byte stands alone.
      keys.emplace_back(1, pending_[at]);
      ++at;
    }
  }
  // Only consumed bytes are dropped; an incomplete tail stays for the next call.
  pending_.erase(0, at);
}

KeyDecoder::Step KeyDecoder::decodeEscape(std::size_t& at, std::deque<std::string>& keys) const {
  const std::string_view rest = std::string_view(pending_).substr(at);
  // A lone ESC may start a sequence, so it waits for the next byte.
  if (rest.size() < 2) return Step::Incomplete;

  // ESC O x is consumed as three bytes even when x maps to no key, so unknown keys are swallowed
  // rather than typed.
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
        keys.push_back(scanKey(static_cast<char>(F1 + rest[3] - 'A')));
      at += 4;
      return Step::Decoded;
    }
    // Parameter and intermediate bytes (0x20-0x3F) run up to the final byte. For example, ESC [ 1
    // 5 ~ stops at next = 4 with parameters "15", which gives F5 and consumes 5 bytes.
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
    const std::string_view parameters = rest.substr(2, next - 2);
    std::optional<char> key;
    // Only the leading number counts, because from_chars stops at ';', so ESC [ 3 ; 5 ~ is Delete.
    // An empty or unparsable number leaves 0, which gives no key.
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
  if (auto key = altKey(rest[1])) {
    keys.push_back(scanKey(*key));
    at += 2;
    return Step::Decoded;
  }
  // Alt on a key the old keyboard gave no Alt code for: the key alone.
  at += 1;
  // The ESC alone is skipped, and the byte after it is decoded by itself on the loop's next pass.
  return Step::Decoded;
}

KeyDecoder::Step KeyDecoder::decodeUtf8(std::size_t& at, std::deque<std::string>& keys) const {
  const std::string_view rest = std::string_view(pending_).substr(at);
  const auto lead = static_cast<std::uint8_t>(rest[0]);
  std::size_t length = 0;
  char32_t codePoint = 0;
  // Lead bytes 0xC2-0xF4 give the sequence length and the code point's top bits. Leads of
  // 0x80-0xC1 and 0xF5-0xFF are invalid.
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
  // The loop stops at the first non-continuation byte or at the end of the buffered bytes. For
  // example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
  while (valid && have < length && have < rest.size()) {
    const auto continuation = static_cast<std::uint8_t>(rest[have]);
    valid = (continuation & 0xC0) == 0x80;
    codePoint = (codePoint << 6) | (continuation & 0x3F);
    ++have;
  }
  // A valid prefix cut off by the end of the buffer waits for more bytes.
  if (valid && have < length) return Step::Incomplete;
  // An invalid sequence gives its lead byte as a key and resumes at the next byte, which may
  // itself start a key.
  if (!valid) {
    keys.emplace_back(1, rest[0]);
    at += 1;
    return Step::Decoded;
  }
  // A code point with no code-page-437 byte is consumed without producing a key.
  if (auto code = cp437Of(codePoint)) keys.emplace_back(1, static_cast<char>(*code));
  at += length;
  return Step::Decoded;
}

}  // namespace keldoran
