#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <utility>

namespace keldoran {

// Whether more bytes may still complete a sequence that has begun.
enum class InputEnd { MoreMayFollow, NothingFollows };

// Turns terminal input bytes into key strings: ordinary bytes are one-character keys, escape
// sequences of cursor and function keys are character 0 and the key's scan code, a lone ESC is
// the Escape key while ESC followed at once by a letter or digit is Alt on that key (character
// 0 and the old keyboard's Alt code), CR or LF is Enter ("\r", a CR LF pair counts once), DEL and
// BS are "\b". UTF-8 characters become their code-page-437 byte, or nothing when that code page
// lacks them; bytes that are not UTF-8 are taken as code-page-437 bytes.
class KeyDecoder {
 public:
  void feed(std::string_view bytes) { pending_ += bytes; }

  // Appends every complete key; with NothingFollows an unfinished sequence is taken byte by
  // byte (so a lone ESC becomes Escape).
  void decode(std::deque<std::string>& keys, InputEnd end);

  // Bytes of an unfinished sequence are waiting.
  bool hasPartial() const { return !pending_.empty(); }

  // The terminal's answers to queries found among the keys, whole sequences in order; taken once.
  std::string takeAnswers() { return std::exchange(answers_, {}); }

 private:
  enum class Step { Decoded, Incomplete };

  Step decodeEscape(std::size_t& at, std::deque<std::string>& keys);
  Step decodeUtf8(std::size_t& at, std::deque<std::string>& keys) const;

  std::string pending_;
  std::string answers_;
  bool afterCarriageReturn_ = false;
};

}  // namespace keldoran
