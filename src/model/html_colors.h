#pragma once
// Colour texts of HTML and style sheets: the 16 colour names, "#RRGGBB", and the platform's
// colour identifiers.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/colors.h"

namespace kelvra {

struct TWPStyleColors {
  std::string_view Name;
  TColor Color;
};

inline constexpr std::array<TWPStyleColors, 16> WPStyleColors{{
    {"aqua", 0xFFFF00}, {"navy", 0x800000}, {"black", 0x000000}, {"blue", 0xFF0000},
    {"olive", 0x008080}, {"purple", 0x800080}, {"fuchsia", 0xFF00FF}, {"red", 0x0000FF},
    {"gray", 0x808080}, {"silver", 0xC0C0C0}, {"green", 0x008000}, {"teal", 0x808000},
    {"lime", 0x00FF00}, {"white", 0xFFFFFF}, {"maroon", 0x000080}, {"yellow", 0x00FFFF},
}};

// A colour name, "#RRGGBB", "$00BBGGRR"-style nine-character text or "cl..." identifier; the
// no-colour value (clNone) for anything else. Never raises.
TColor HTMLStringToColor(std::string_view text);
// The colour's name when it is one of the 16, else "#RRGGBB" in upper-case hexadecimal.
std::string ColorToHTMLString(TColor color);
// The value of up to two hexadecimal digits at p (a zero-terminated text; nullptr gives 0).
// A non-digit first character is examined again as the second digit, so "G1" gives 0.
uint8_t HexByteValue(const char* p);
// The same over the first two characters of a text.
uint8_t HexByteValue(std::string_view text);

}  // namespace kelvra
