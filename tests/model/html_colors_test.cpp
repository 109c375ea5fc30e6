/*
 * Checks conversion between HTML color text and TColor values, whose low byte is red. Accepted
 * forms are names in any case, #RRGGBB, eight-digit forms after a two-character prefix, and cl
 * names. Anything unread gives clNone. It also checks the reverse conversion and the hex byte
 * reader.
 */
#include "model/html_colors.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvra {
namespace {

TEST(HtmlColors, TextForms) {
  struct Case {
    const char* text;
    TColor color;
  };
  const std::vector<Case> cases = {
      {"Red", 0x0000FF},
      {"red", 0x0000FF},
      {"OLIVE", 0x008080},
      {"#FF8000", 0x0080FF},
      {"#ff8000", 0x0080FF},
      {"$00FF8000", 0xFF8000},  // blue, green, red pairs after two ignored characters
      {"#00FF8000", 0xFF8000},
      {"#f80", clNone},  // three digits are not read
      {"", clNone},
      {"clBlue", 0xFF0000},
      {"clNone", clNone},
      {"clWindow", clWindow},
      {"clNoSuchColour", clNone},  // never raises
      {"cl", clNone},
      {"rgb(1,2,3)", clNone},
      {"#GG0000", 0x000000},  // non-digits read as 0
      {"#12345", clNone},
      {"$1234567", clNone},
      {"orange", clNone},
  };
  for (const Case& c : cases) EXPECT_EQ(HTMLStringToColor(c.text), c.color) << c.text;
}

TEST(HtmlColors, ColorToText) {
  EXPECT_EQ(ColorToHTMLString(0x008080), "olive");
  EXPECT_EQ(ColorToHTMLString(0x0000FF), "red");
  EXPECT_EQ(ColorToHTMLString(0x123456), "#563412");
  // 0x0000FE is not exactly red, so it is written as hex rather than a name.
  EXPECT_EQ(ColorToHTMLString(0x0000FE), "#FE0000");
  EXPECT_EQ(ColorToHTMLString(clNone), "#FFFFFF");
  // Each style color survives a round trip through its text.
  for (const TWPStyleColors& c : WPStyleColors) EXPECT_EQ(HTMLStringToColor(ColorToHTMLString(c.Color)), c.Color);
}

TEST(HtmlColors, HexByteValue) {
  // A lone digit is read as the high half of the byte, so "A" gives 160. An invalid first
  // character gives 0, and only two characters are read, so "7fz" gives 127.
  EXPECT_EQ(HexByteValue("A"), 160);
  EXPECT_EQ(HexByteValue("G1"), 0);
  EXPECT_EQ(HexByteValue("ff"), 255);
  EXPECT_EQ(HexByteValue("1"), 16);
  EXPECT_EQ(HexByteValue("7fz"), 127);
  EXPECT_EQ(HexByteValue(""), 0);
  EXPECT_EQ(HexByteValue(static_cast<const char*>(nullptr)), 0);
  EXPECT_EQ(HexByteValue(std::string_view("9")), 144);
}

}  // namespace
}  // namespace kelvra
