/*
 * Tests the CSS declaration handler in its two modes. Direct mode applies declarations straight
 * onto a character attribute and a paragraph record. Name-value mode turns them into Name=value
 * style lines. ApplyDirect renders every non-zero field and the three change masks of a direct run
 * as one string, so each case is a single comparison. Further tests check the property-name lookup
 * and the keyword table's size, and feed random text to show neither mode throws, with or without
 * a header and records.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "model/html_colors.h"
#include "model/text_header.h"
#include "readers/html/css_interface.h"

namespace kelvra {
namespace {

// Applies a declaration text in direct mode to zeroed records and names what changed.
std::string ApplyDirect(const std::string& text) {
  // The header supplies the font and colour tables that font-family and colour values are entered
  // into; attr.Font and the colour fields hold indexes into these tables.
  TTextHeader header;
  TWPCSSInterface css(&header);
  TAttr attr{};
  TParagraph par{};
  // The masks start with every bit set, so a case that prints 0 shows ApplyDeclarations overwrote
  // them rather than adding bits.
  uint8_t other = 0xFF;
  TWPCharAttrKinds chars = 0xFF;
  TWPParAttrKinds pars = 0xFFFFFFFF;
  EXPECT_TRUE(css.ApplyDeclarations(text, &par, other, chars, pars, &attr));
  std::string out;
  auto put = [&out](const std::string& item) { out += (out.empty() ? "" : " ") + item; };
  if (attr.Flags) put("Flags=" + std::to_string(attr.Flags));
  // Font is printed only when the mask marks it as set, because attr.Font is a table index and
  // cannot be tested for zero like the other fields.
  if (chars & Bit(cakFont)) put("Font=" + header.FontTable[attr.Font]);
  if (attr.Size) put("Size=" + std::to_string(attr.Size));
  if (attr.Color) put("Color=" + std::to_string(attr.Color));
  if (par.IndentFirst) put("IndentFirst=" + std::to_string(par.IndentFirst));
  if (par.IndentLeft) put("IndentLeft=" + std::to_string(par.IndentLeft));
  if (par.IndentRight) put("IndentRight=" + std::to_string(par.IndentRight));
  if (par.SpaceBefore) put("SpaceBefore=" + std::to_string(par.SpaceBefore));
  if (par.SpaceAfter) put("SpaceAfter=" + std::to_string(par.SpaceAfter));
  if (par.SpaceBetween) put("SpaceBetween=" + std::to_string(par.SpaceBetween));
  if (par.Flags) put("ParFlags=" + std::to_string(par.Flags));
  if (par.Align) put("Align=" + std::to_string(par.Align));
  if (par.Color) put("ParColor=" + std::to_string(par.Color));
  if (par.Shading) put("Shading=" + std::to_string(par.Shading));
  char sets[64];
  // With the # flag, printf prints a zero without its 0x prefix, which is why unset masks read
  // char=0 in the expected strings.
  std::snprintf(sets, sizeof sets, "| char=%#x par=%#x other=%#x", chars, pars, other);
  put(sets);
  return out;
}

// A fresh header assigns red the same index that ApplyDirect's fresh header gives it, so the
// expected strings need no literal index.
int IndexOf(TColor color) {
  TTextHeader header;
  return header.GetColorIndex(color);
}

TEST(CSSInterface, DirectMode) {
  const std::string red = std::to_string(IndexOf(0x0000FF));
  struct Case {
    std::string text;
    std::string expected;
  };
  // Lengths become twips. 1in is 1440, and 2cm is 2/2.54*1440 = 1133.86, rounded to 1134. 12px at
  // 15 twips a pixel is 180, and 1.5pt at 20 twips a point is 30. Font sizes become points, so
  // 16px is 240 twips, which is 12pt. Results are clamped to -32768..32767, font size to 1..255,
  // and negative values other than text-indent are refused while still marking the property as
  // seen.
  const std::vector<Case> cases = {
      {"color: red; font-weight: bold", "Flags=1 Color=" + red + " | char=0x21 par=0 other=0"},
      {"FONT-WEIGHT: BOLD", "Flags=1 | char=0x1 par=0 other=0"},
      {"font-weight: 700; font-style: italic; text-decoration: underline", "Flags=515 | char=0x7 par=0 other=0"},
      {"margin-left: 1in", "IndentLeft=1440 | char=0 par=0x1 other=0"},
      {"margin-left: 2cm", "IndentLeft=1134 | char=0 par=0x1 other=0"},
      {"margin-left: 12px", "IndentLeft=180 | char=0 par=0x1 other=0"},
      {"margin-left: 0", "| char=0 par=0x1 other=0"},  // a zero needs no unit
      {"text-indent: -0.0", "| char=0 par=0x4 other=0"},
      {"margin-left: 12", "| char=0 par=0 other=0"},  // any other number without unit is never taken
      {"margin-left: 0.5", "| char=0 par=0 other=0"},
      {"margin-right: 1.5pt; margin-top: 0.25in; margin-bottom: 1tw",
       "IndentRight=30 SpaceBefore=360 SpaceAfter=1 | char=0 par=0x4a other=0"},
      {"margin-left: 0.5px", "IndentLeft=8 | char=0 par=0x1 other=0"},  // halves go to the even neighbour
      {"margin-left: 2.5tw", "IndentLeft=2 | char=0 par=0x1 other=0"},
      {"font-size: 12pt", "Size=12 | char=0x10 par=0 other=0"},
      {"font-size: 16px", "Size=12 | char=0x10 par=0 other=0"},
      {"font-size: 240tw", "Size=12 | char=0x10 par=0 other=0"},
      {"text-indent: -0.5in", "IndentFirst=-720 | char=0 par=0x4 other=0"},
      {"line-height: 18pt", "SpaceBetween=360 | char=0 par=0x20 other=0"},
      {"font-family: \"Courier New\", monospace", "Font=Courier New | char=0x8 par=0 other=0"},
      {"font-family: monospace", "Font=Courier New | char=0x8 par=0 other=0"},
      {"font-family: Arial", "| char=0 par=0 other=0"},
      {"font-family: 'Arial'", "| char=0 par=0 other=0"},
      {"font-family: \"a;b\"\"c\"; font-weight: bold", "Flags=1 Font=a;b\"c | char=0x9 par=0 other=0"},
      {"font: bold 12pt Arial", "Flags=1 | char=0x1 par=0 other=0"},
      {"font: 12pt Arial", "Size=12 | char=0x10 par=0 other=0"},
      {"text-align: center", "Align=1 | char=0 par=0x400 other=0"},
      {"text-decoration: none", "| char=0 par=0 other=0"},
      {"color:red", "Color=" + red + " | char=0x20 par=0 other=0"},
      {"color:red ", "Color=" + red + " | char=0x20 par=0 other=0"},
      {"COLOR: RED", "Color=" + red + " | char=0x20 par=0 other=0"},
      // An unreadable colour gives the automatic colour, never white.
      {"color:#333", "| char=0x20 par=0 other=0"},
      {"background-color: #ff0000", "ParColor=" + red + " Shading=100 | char=0 par=0x800 other=0"},
      {"margin: 1in", "| char=0 par=0x40 other=0"},  // recognised, not applied
      {"display: none; is-default: yes", "| char=0 par=0 other=0x6"},
      {"font-weight: bold } color: red", "Flags=1 | char=0x1 par=0 other=0"},
      {"color red; :red; ;;", "| char=0 par=0 other=0"},
      {"behaviour: x; width: 10px; float: left", "| char=0 par=0 other=0"},
      // Relative sizes and percentages resolve against the base size of 10 points.
      {"font-size: large", "Size=15 | char=0x10 par=0 other=0"},
      {"font-size: 120%", "Size=12 | char=0x10 par=0 other=0"},
      {"line-height: 150%", "SpaceBetween=360 ParFlags=8 | char=0 par=0x20 other=0"},
      // Values stop at the ends of what their fields hold instead of wrapping around.
      {"margin-left: 3000px", "IndentLeft=32767 | char=0 par=0x1 other=0"},
      {"margin-right: 100in; margin-top: 1000in; margin-bottom: 40000tw",
       "IndentRight=32767 SpaceBefore=32767 SpaceAfter=32767 | char=0 par=0x4a other=0"},
      {"text-indent: -3000px", "IndentFirst=-32768 | char=0 par=0x4 other=0"},
      {"text-indent: 3000px", "IndentFirst=32767 | char=0 par=0x4 other=0"},
      {"line-height: 5000pt", "SpaceBetween=32767 | char=0 par=0x20 other=0"},
      {"line-height: 90000%", "SpaceBetween=32767 ParFlags=8 | char=0 par=0x20 other=0"},
      // Only the first-line indent may be negative.
      {"margin-left: -1in; margin-right: -2pt; margin-top: -10px; margin-bottom: -1cm; line-height: -5pt",
       "| char=0 par=0x6b other=0"},
      {"font-size: 300pt", "Size=255 | char=0x10 par=0 other=0"},
      {"font-size: 44pt", "Size=44 | char=0x10 par=0 other=0"},
      {"font-size: -5pt", "Size=1 | char=0x10 par=0 other=0"},
      {"font-size: 0pt", "Size=1 | char=0x10 par=0 other=0"},
      {"font-size: 5000%", "Size=255 | char=0x10 par=0 other=0"},
  };
  // Each case gets its own header and records, so no font or colour entry carries over between
  // cases.
  for (const Case& c : cases) EXPECT_EQ(ApplyDirect(c.text), c.expected) << c.text;
}

TEST(CSSInterface, NameValueMode) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
    std::array<uint8_t, 2> results;
  };
  // Padding expands into four lines in the order top, right, bottom, left. A repeated property
  // keeps only its last value, as the single Bold=0 shows. An unknown property is kept as
  // CSS=name:value with the spaces around the colon dropped.
  const std::vector<Case> cases = {
      {"color: #ff0000; margin-top: 10pt; behaviour: x",
       {"FontColor=#ff0000", "SpaceBefore=200", "CSS=behaviour:x"}, {9, 9}},
      {"padding: 5pt", {"SpaceBefore=100", "IndentRight=100", "SpaceAfter=100", "IndentLeft=100"}, {9, 9}},
      {"font-weight: bold; font-weight: normal", {"Bold=0"}, {9, 9}},
      {"font-family: \"Courier New\"; font-size: 12pt", {"Font=Courier New", "Size=12"}, {9, 9}},
      {"font: bold 12pt Arial", {"Bold=1"}, {9, 9}},
      {"text-align: justify; background-color: navy", {"Align=3", "Color=navy"}, {9, 9}},
      {"font-size: large", {"Size=15"}, {9, 9}},
      {"margin: 1in", {}, {9, 9}},
      {"display: none; is-default: yes", {}, {1, 1}},
      {"display: block; is-default: 0", {}, {0, 0}},
      {"x-Foo: A B ; y", {"CSS=x-Foo:A B"}, {9, 9}},
      // Style lines receive the values the fields can hold.
      {"margin-left: 3000px; text-indent: -3000px; margin-top: -1in", {"IndentLeft=32767", "IndentFirst=-32768", "SpaceBefore=0"},
       {9, 9}},
      {"font-size: 300pt", {"Size=255"}, {9, 9}},
      {"font-size: -5pt", {"Size=1"}, {9, 9}},
      {"padding: 99in", {"SpaceBefore=32767", "IndentRight=32767", "SpaceAfter=32767", "IndentLeft=32767"}, {9, 9}},
  };
  for (const Case& c : cases) {
    TWPCSSInterface css;
    std::vector<std::string> lines;
    // Both slots start at 9, so an untouched slot is visible; only the cases with display and
    // is-default change them.
    std::array<uint8_t, 2> results{9, 9};
    EXPECT_TRUE(css.DeclarationsToValues(c.text, lines, results));
    EXPECT_EQ(lines, c.lines) << c.text;
    EXPECT_EQ(results, c.results) << c.text;
    // After the call ValueList and OtherResults are null, so the object keeps no pointer to the
    // caller's lines or results.
    EXPECT_EQ(css.ValueList, nullptr);
    EXPECT_EQ(css.OtherResults, nullptr);
  }
}

TEST(CSSInterface, KeywordTableShape) {
  // Lookup ignores case but needs the whole name: a longer name such as font-sizes gives -1.
  EXPECT_EQ(FindCSSPropertyName("Font-Size"), 7);
  EXPECT_EQ(FindCSSPropertyName("is-default"), 52);
  EXPECT_EQ(FindCSSPropertyName("font-sizes"), -1);
  const auto& table = CSSKeywordTable();
  // 6 families, 2 styles, 11 weights, 1 decoration, 1 + 7 + 1 sizes, colour, background, 5 margins,
  // margin, padding, 2 line heights, 4 alignments, 4 displays, 4 is-default values.
  EXPECT_EQ(table.size(), 6u + 2 + 11 + 1 + 9 + 1 + 1 + 5 + 1 + 1 + 2 + 4 + 4 + 4);
  EXPECT_EQ(table.front().Keyword, "serif");
  EXPECT_EQ(table.front().Text, "Times New Roman");
  EXPECT_EQ(table.back().Keyword, "0");
}

TEST(CSSInterface, NoDeclarationRaises) {
  std::mt19937 random(99);
  const std::string alphabet = "colr:;}\" -.0123456789%inptcmxw#abfgkdesz\t\x01\xC0\xFF";
  TTextHeader header;
  // Every third round prefixes a real property name so the value parsers are reached. Odd rounds
  // pass a header and even ones pass none, covering font and colour entry both with and without
  // tables.
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    if (round % 3 == 0) text = std::string(CSSPropertyNames[random() % CSSPropertyNames.size()]) + ":" + text;
    TWPCSSInterface css(round % 2 ? &header : nullptr);
    TAttr attr{};
    TParagraph par{};
    uint8_t other;
    TWPCharAttrKinds chars;
    TWPParAttrKinds pars;
    EXPECT_NO_THROW(css.ApplyDeclarations(text, &par, other, chars, pars, &attr));
    // Null paragraph and attribute pointers are accepted: the declarations then have nowhere to
    // go, but must not throw.
    EXPECT_NO_THROW(css.ApplyDeclarations(text, nullptr, other, chars, pars, nullptr));
    std::vector<std::string> lines;
    std::array<uint8_t, 2> results{};
    EXPECT_NO_THROW(css.DeclarationsToValues(text, lines, results));
  }
  TWPCSSInterface css(&header);
  TParagraph par{};
  TAttr attr{};
  uint8_t other;
  TWPCharAttrKinds chars;
  TWPParAttrKinds pars;
  // A margin far past double range still marks margin-left as seen, and pars ends with only that
  // bit set.
  css.ApplyDeclarations("margin-left: 99999999999999999999999999in; font-size: -1e9999pt", &par, other, chars, pars,
                        &attr);
  EXPECT_EQ(pars, 0x1u);
}

}  // namespace
}  // namespace kelvra
