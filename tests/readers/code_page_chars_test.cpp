#include "readers/code_page_chars.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/text_header.h"

namespace kelvra {
namespace {

// Entries 0-5 of every case's font table; the first free entry is 6.
void AddFonts(TTextHeader& h) {
  const std::pair<const char*, int32_t> fonts[] = {{"Arial", 0},   {"Times", 238},  {"Symbol", 2},
                                                    {"Courier", -1}, {"arial", 204}, {"David", 177}};
  h.ClearFontTable();
  for (int i = 0; i < 6; ++i) {
    h.FontTable[i] = fonts[i].first;
    h.FontCharsets[i] = fonts[i].second;
  }
}

constexpr int32_t kNone = -2;  // no byte: the caller keeps its fallback
constexpr int32_t kAdded = 6;  // the entry the routine adds

struct Case {
  const char* what;
  int32_t font;
  char32_t ch;
  int32_t byte;
  int32_t expectFont;
  int32_t addedCharset = 0;  // character set of an added entry
};

TEST(CodePageChars, ChoosesCodePageAndFontEntry) {
  const Case cases[] = {
      {"ASCII stays in any font", 1, U'A', 'A', 1},
      {"1252 character in a 1252 font", 0, U'\u00E9', 0xE9, 0},
      {"1250 character adds the face at 238", 0, U'\u010D', 0xE8, kAdded, 238},
      {"1250 character in a 1250 font", 1, U'\u010D', 0xE8, 1},
      {"current set first: e-acute in 1250", 1, U'\u00E9', 0xE9, 1},
      {"euro in a 1250 font", 1, U'\u20AC', 0x80, 1},
      {"1252 character leaves a 1250 font", 1, U'\u00E8', 0xE8, kAdded, 0},
      {"existing entry of the face is found without regard to case", 0, U'\u0416', 0xC6, 4},
      {"Greek", 0, U'\u03B1', 0xE1, kAdded, 161},
      {"Turkish", 0, U'\u011F', 0xF0, kAdded, 162},
      {"Baltic", 0, U'\u0173', 0xF8, kAdded, 186},
      {"1250 before 1257 for a shared letter", 0, U'\u0105', 0xB9, kAdded, 238},
      {"1252 holds s-caron", 0, U'\u0161', 0x9A, 0},
      {"wildcard entry reads as 1252", 3, U'\u00E9', 0xE9, 3},
      {"wildcard entry never stands for another set", 3, U'\u010D', 0xE8, kAdded, 238},
      {"symbol private-use glyph", 2, U'\uF0B7', 0xB7, 2},
      {"symbol face holds no text letter", 2, U'\u03B1', kNone, 0},
      {"right-to-left font falls to the set", 5, U'\u05D0', kNone, 0},
      {"right-to-left font, Latin letter", 5, U'\u00E9', 0xE9, kAdded, 0},
      {"no code page holds it", 0, U'\u4E2D', kNone, 0},
      {"private use in a text font", 0, U'\uF0B7', kNone, 0},
      {"character 0", 0, U'\0', kNone, 0},
      // No code page holds them, but each has a plain form that every one holds.
      {"non-breaking hyphen as the hyphen-minus", 0, U'\u2011', '-', 0},
      {"hyphen in a 1250 font", 1, U'\u2010', '-', 1},
      {"figure dash", 0, U'\u2012', '-', 0},
      {"minus sign", 4, U'\u2212', '-', 4},
      {"minus sign in a symbol face", 2, U'\u2212', '-', 2},
      {"narrow no-break space as the no-break space", 0, U'\u202F', 0xA0, 0},
      {"figure space in a Cyrillic font", 4, U'\u2007', 0xA0, 4},
      {"an en dash keeps its own byte", 0, U'\u2013', 0x96, 0},
      {"font index out of range reads as 0", 300, U'\u00E9', 0xE9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTextHeader h;
    AddFonts(h);
    const std::string face = h.FontTable[c.font >= 0 && c.font < 255 ? c.font : 0];
    const auto got = CodePageCharFor(h, c.font, c.ch);
    if (c.byte == kNone) {
      EXPECT_FALSE(got.has_value());
      EXPECT_TRUE(h.FontTable[kAdded].empty());
      continue;
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->Byte, c.byte);
    EXPECT_EQ(got->FontIndex, c.expectFont);
    if (c.expectFont == kAdded) {
      EXPECT_EQ(h.FontTable[kAdded], face);
      EXPECT_EQ(h.FontCharsets[kAdded], c.addedCharset);
    } else {
      EXPECT_TRUE(h.FontTable[kAdded].empty());
    }
  }
}

TEST(CodePageChars, AddedEntryIsReusedAndFullTableKeepsFallback) {
  TTextHeader h;
  AddFonts(h);
  const auto first = CodePageCharFor(h, 0, U'\u010D');
  const auto second = CodePageCharFor(h, 0, U'\u0159');
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->FontIndex, kAdded);
  EXPECT_EQ(second->FontIndex, kAdded);
  EXPECT_TRUE(h.FontTable[kAdded + 1].empty());

  for (int i = 0; i < 255; ++i)
    if (h.FontTable[i].empty()) h.FontTable[i] = "Filler" + std::to_string(i);
  EXPECT_FALSE(CodePageCharFor(h, 0, U'\u03B1').has_value());
  // What needs no new entry still works.
  ASSERT_TRUE(CodePageCharFor(h, 0, U'\u010D').has_value());
}

// The byte-order marks, and the 16- and 32-bit encodings decoded to UTF-8: whatever the bytes,
// every unit becomes one character, U+FFFD where the unit is no character.
TEST(CodePageChars, UnicodeEncodings) {
  using namespace std::string_literals;
  struct Mark {
    std::string bytes;
    int codePage;
    size_t length;
  };
  for (const Mark& m : std::vector<Mark>{{"\xEF\xBB\xBFx"s, kUtf8CodePage, 3},
                                         {"\xFF\xFEx\0"s, kUtf16LECodePage, 2},
                                         {"\xFE\xFF\0x"s, kUtf16BECodePage, 2},
                                         {"\xFF\xFE\0\0"s, kUtf32LECodePage, 4},
                                         {"\0\0\xFE\xFF"s, kUtf32BECodePage, 4},
                                         {"\xEF\xBB"s, 0, 0},
                                         {"plain"s, 0, 0},
                                         {""s, 0, 0}}) {
    size_t length = 99;
    EXPECT_EQ(ByteOrderMarkCodePage(m.bytes, length), m.codePage) << m.bytes;
    EXPECT_EQ(length, m.length) << m.bytes;
  }
  struct Decode {
    std::string bytes;
    int codePage;
    std::string utf8;
  };
  for (const Decode& d : std::vector<Decode>{
           {"A\0\xE9\0"s, kUtf16LECodePage, "A\xC3\xA9"},
           {"\0A\x20\xAC"s, kUtf16BECodePage, "A\xE2\x82\xAC"},
           {"\x3D\xD8\x00\xDE"s, kUtf16LECodePage, "\xF0\x9F\x98\x80"},     // a surrogate pair
           {"\x3D\xD8" "A\0"s, kUtf16LECodePage, "\xEF\xBF\xBD" "A"},           // a lone high surrogate
           {"\x00\xDE" "A\0"s, kUtf16LECodePage, "\xEF\xBF\xBD" "A"},              // a lone low surrogate
           {"A\0B"s, kUtf16LECodePage, "A\xEF\xBF\xBD"},                          // an odd byte at the end
           {"A\0\0\0\0\x01\0\0"s, kUtf32LECodePage, "A\xC4\x80"},
           {"\0\0\0A\0\x11\0\0"s, kUtf32BECodePage, "A\xEF\xBF\xBD"},        // beyond U+10FFFF
           {""s, kUtf16LECodePage, ""},
       }) {
    EXPECT_EQ(WideUnicodeToUtf8(d.bytes, d.codePage), d.utf8) << d.bytes.size();
  }
  EXPECT_TRUE(LooksLikeUtf8("caf\xC3\xA9"));
  EXPECT_FALSE(LooksLikeUtf8("cafe"));          // nothing of more than one byte
  EXPECT_FALSE(LooksLikeUtf8("caf\xE9 \xC3\xA9"));  // one byte that starts nothing
}

// Text of which hardly any character can be drawn: what a page or text file read in an
// encoding it is not in decodes to.
TEST(CodePageChars, DrawableCharacters) {
  struct Case {
    const char* what;
    std::string utf8;
    size_t visible, drawable;
    bool hardlyAny;
  };
  const std::string cjk = "\xE4\xB8\x80";  // U+4E00, in no code page
  std::string mostlyCjk;
  for (int i = 0; i < 16; ++i) mostlyCjk += cjk;
  const std::vector<Case> cases{
      {"empty", "", 0, 0, false},
      {"white space, controls and invisible marks count as nothing", " \t\r\n\x01\xC2\xA0\xE2\x80\x8B\xEF\xBB\xBF", 0, 0, false},
      {"characters of other scripts' code pages", "\xD0\x9F\xCE\xB1\xC4\x8D\xE2\x80\x9C", 4, 4, false},
      {"a plain form stands in", "\xE2\x80\x91", 1, 1, false},
      {"only characters no code page holds", cjk + " " + cjk, 2, 0, true},
      {"a replacement character and a stray byte", "\xEF\xBF\xBD\xFF", 2, 0, true},
      {"one drawable in 17", mostlyCjk + "A", 17, 1, true},
      {"one drawable in 16", mostlyCjk.substr(3) + "A", 16, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TDrawableCount count = CountDrawable(c.utf8);
    EXPECT_EQ(count.HardlyAny(), c.hardlyAny);
    if (!c.hardlyAny) {
      EXPECT_EQ(UndrawableTextNote(count, kUtf8CodePage, "text"), "");
      continue;
    }
    EXPECT_EQ(count.Visible, c.visible);
    EXPECT_EQ(count.Drawable, c.drawable);
  }
  // Counting stops once the text is known to be drawable: a long page costs a part of its length.
  const TDrawableCount ascii = CountDrawable(std::string(160000, 'x'));
  EXPECT_FALSE(ascii.HardlyAny());
  EXPECT_LE(ascii.Visible, 10001u);
  EXPECT_EQ(UndrawableTextNote({3, 0}, kUtf16LECodePage, "page"),
            "none of the 3 characters of the page, read as UTF-16 (little-endian), can be drawn");
  EXPECT_EQ(UndrawableTextNote({40, 2}, kUtf32BECodePage, "text"),
            "only 2 of the 40 characters of the text, read as UTF-32 (big-endian), can be drawn");
}

}  // namespace
}  // namespace kelvra
