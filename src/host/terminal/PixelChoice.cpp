/*
 * Turns the pixel setting and the environment into a display path. A setting word maps to a
 * choice, and the terminal name and multiplexer strings tell whether a multiplexer sits in
 * between. asksForPixels decides whether the terminal is asked at all. pixelProtocolOf then weighs
 * the choice, the multiplexer and the terminal's answers to pick kitty, sixel or none, which means
 * cells.
 */
#include "host/terminal/PixelChoice.h"

namespace keldoran {

// Matching is exact and case-sensitive against nameOf: "Kitty" or " auto" give none.
std::optional<PixelChoice> pixelChoiceOf(std::string_view word) {
  for (const PixelChoice choice : kPixelChoices)
    if (nameOf(choice) == word) return choice;
  return std::nullopt;
}

Multiplexer multiplexerOf(const char* term, const char* tmux, const char* sty) {
  const std::string_view name = term != nullptr ? term : "";
  // A null term counts as empty; a term name such as screen-256color or tmux-256color alone is
  // enough to count as inside.
  const bool inside = (tmux != nullptr && *tmux != '\0') || (sty != nullptr && *sty != '\0') ||
                      name.starts_with("screen") || name.starts_with("tmux");
  return inside ? Multiplexer::Present : Multiplexer::None;
}

bool asksForPixels(PixelChoice choice, Multiplexer multiplexer) {
  if (choice == PixelChoice::Off) return false;
  // Only auto gives way to a multiplexer; an explicit kitty or sixel asks even through one.
  return choice != PixelChoice::Auto || multiplexer == Multiplexer::None;
}

std::optional<PixelProtocol> pixelProtocolOf(PixelChoice choice, Multiplexer multiplexer,
                                             const TerminalAnswers& answers) {
  // An explicit choice wins without looking at the answers or the multiplexer.
  switch (choice) {
    case PixelChoice::Off:
      return std::nullopt;
    case PixelChoice::Kitty:
      return PixelProtocol::Kitty;
    case PixelChoice::Sixel:
      return PixelProtocol::Sixel;
    case PixelChoice::Auto:
      break;
  }
  if (multiplexer == Multiplexer::Present) return std::nullopt;
  if (answers.kittyGraphics) return PixelProtocol::Kitty;
  // Fewer than 16 colour registers cannot hold the palette.
  const bool enoughColours = answers.colourRegisters == 0 || answers.colourRegisters >= 16;
  // A register count of 0 is taken as not reported and lets sixel through; 8 registers refuse it,
  // 16 accept it.
  if (answers.sixel && enoughColours) return PixelProtocol::Sixel;
  return std::nullopt;
}

std::string_view pixelProtocolName(PixelProtocol protocol) {
  return protocol == PixelProtocol::Kitty ? "kitty" : "sixel";
}

}  // namespace keldoran
