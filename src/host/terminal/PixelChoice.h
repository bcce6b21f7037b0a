#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "host/terminal/PixelLayout.h"
#include "host/terminal/TerminalAnswers.h"

namespace keldoran {

// KELDORAN_PIXELS: how the graphics screen may be shown in a terminal.
enum class PixelChoice { Auto, Kitty, Sixel, Off };

inline constexpr std::array<PixelChoice, 4> kPixelChoices = {PixelChoice::Auto, PixelChoice::Kitty,
                                                             PixelChoice::Sixel, PixelChoice::Off};

// The setting's word for a choice; inline, so the settings table needs no terminal back-end.
constexpr std::string_view nameOf(PixelChoice choice) {
  switch (choice) {
    case PixelChoice::Auto:
      return "auto";
    case PixelChoice::Kitty:
      return "kitty";
    case PixelChoice::Sixel:
      return "sixel";
    case PixelChoice::Off:
      return "off";
  }
  return "auto";
}

// The setting's words; anything else is none.
std::optional<PixelChoice> pixelChoiceOf(std::string_view word);

// Whether a terminal multiplexer stands between the program and the terminal (tmux, screen): it
// would pass neither the questions nor the pictures on.
enum class Multiplexer { None, Present };
Multiplexer multiplexerOf(const char* term, const char* tmux, const char* sty);

// Whether the terminal is to be asked at all; a multiplexer in auto keeps today's cells exactly.
bool asksForPixels(PixelChoice choice, Multiplexer multiplexer);

// The protocol to show pixels by: in auto the best the terminal said it has, else the one asked
// for; none means cells.
std::optional<PixelProtocol> pixelProtocolOf(PixelChoice choice, Multiplexer multiplexer,
                                             const TerminalAnswers& answers);

// The name of the path in the report's display facts.
std::string_view pixelProtocolName(PixelProtocol protocol);

}  // namespace keldoran
