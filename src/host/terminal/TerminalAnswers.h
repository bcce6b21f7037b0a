#pragma once

#include <string_view>

namespace keldoran {

// What a terminal said about showing pixels, from its answers to the capability query.
struct TerminalAnswers {
  bool kittyGraphics = false;     // the kitty graphics query was answered OK
  bool deviceAttributes = false;  // DA1 answered: every earlier question has had its answer
  bool sixel = false;             // DA1 lists attribute 4
  int colourRegisters = 0;        // XTSMGRAPHICS; 0 when not told
  int largestSixelWidth = 0;
  int largestSixelHeight = 0;
  int textAreaWidthPixels = 0;  // CSI 14 t; 0 when not told
  int textAreaHeightPixels = 0;
};

// The image id of the kitty graphics query, so its answer is known as ours.
inline constexpr int kKittyQueryId = 31;

// The kitty graphics query, XTSMGRAPHICS for colour registers and the largest sixel image, the
// text area's pixel size, then DA1, which every terminal answers last.
inline constexpr std::string_view kPixelCapabilityQuery =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
    "\x1b[?1;1;0S"
    "\x1b[?2;1;0S"
    "\x1b[14t"
    "\x1b[c";

// Whether an escape sequence (ESC included, as the keyboard decoder cut it out) is a terminal's
// answer rather than a key: APC strings, CSI ? ... c, CSI ? ... S, CSI ... t and the cursor
// position report CSI row ; column R.
bool isTerminalAnswer(std::string_view sequence);

// The answer a terminal still owes to the last question it was asked. Terminals answer in order,
// so once that one has come, every earlier one has come too.
enum class OwedAnswer { None, CursorPosition, DeviceAttributes };

// Whether the owed answer is among `answers`.
bool holdsOwedAnswer(std::string_view answers, OwedAnswer owed);

// Reads answers, one after the other, into what is known; unknown sequences are skipped.
void takeTerminalAnswers(std::string_view answers, TerminalAnswers& known);

}  // namespace keldoran
