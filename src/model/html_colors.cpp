/*
 * Converts colour texts to TColor and back. HTMLStringToColor tries "cl" identifiers through
 * StringToColor, then the 16 names of WPStyleColors regardless of ASCII case, then two hexadecimal
 * forms read byte by byte with HexByteValue. ColorToHTMLString prefers an exact match with one of
 * the names and otherwise writes upper-case hexadecimal.
 */
#include "model/html_colors.h"

#include <cstdio>

#include "model/engine_defaults.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace kelvra {

uint8_t HexByteValue(std::string_view text) {
  size_t p = 0;
  unsigned value = 0;
  auto digitAt = [&](size_t i) { return i < text.size() && HexDigitIs[static_cast<uint8_t>(text[i])]; };
  if (digitAt(p)) {
    value = HexDigitValue16[static_cast<uint8_t>(text[p])];
    ++p;
  }
  if (digitAt(p)) value += HexDigitValue[static_cast<uint8_t>(text[p])];
  return static_cast<uint8_t>(value);
}

uint8_t HexByteValue(const char* p) {
  if (!p) return 0;
  // Never look past the terminating zero: at most two characters are examined.
  const size_t n = p[0] == 0 ? 0 : (p[1] == 0 ? 1 : 2);
  return HexByteValue(std::string_view(p, n));
}

TColor HTMLStringToColor(std::string_view s) {
  if (s.empty()) return clNone;
  if (s.size() > 2 && s[0] == 'c' && s[1] == 'l') {
    // An unknown identifier names no colour. Raising here would end the whole HTML read and
    // empty the document over one bad colour.
    try {
      return StringToColor(s);
    } catch (const Exception&) {
      return clNone;
    }
  }
  for (const TWPStyleColors& c : WPStyleColors)
    if (SameText(c.Name, s)) return c.Color;
  uint8_t r, g, b;
  if (s.size() == 7 && s[0] == '#') {
    r = HexByteValue(s.substr(1, 2));
    g = HexByteValue(s.substr(3, 2));
    b = HexByteValue(s.substr(5, 2));
  } else if (s[0] != '#' && s[0] != '$') {
    return clNone;
  } else if (s.size() == 9) {
    b = HexByteValue(s.substr(3, 2));
    g = HexByteValue(s.substr(5, 2));
    r = HexByteValue(s.substr(7, 2));
  } else {
    return clNone;
  }
  return RGB(r, g, b);
}

std::string ColorToHTMLString(TColor color) {
  for (const TWPStyleColors& c : WPStyleColors)
    if (c.Color == color) return std::string(c.Name);
  // Only the low 24 bits reach ColorToRGB. buf holds '#', six digits and the terminating zero, so
  // RGB(0xFF, 0x80, 0x00) is written as "#FF8000".
  const TColor rgb = ColorToRGB(static_cast<TColor>(static_cast<uint32_t>(color) & 0xFFFFFFu));
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%.2X%.2X%.2X", GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
  return buf;
}

}  // namespace kelvra
