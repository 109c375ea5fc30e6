/*
 * Checks how font charsets map to Windows code pages, how code page bytes map to Unicode and back,
 * and how the symbol face encodes bytes. Each test runs a table of cases in a loop and adds the
 * failing input to the message.
 */
#include "platform/code_pages.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

// Charsets with no page of their own, such as 128 and 255 here, fall back to 1252 as
// DEFAULT_CHARSET does.
TEST(CodePages, CharsetsSelectTheirCodePages) {
  const struct {
    int Charset, CodePage;
  } cases[] = {{ANSI_CHARSET, 1252},     {DEFAULT_CHARSET, 1252}, {EASTEUROPE_CHARSET, 1250},
               {RUSSIAN_CHARSET, 1251},  {GREEK_CHARSET, 1253},   {TURKISH_CHARSET, 1254},
               {HEBREW_CHARSET, 1255},   {ARABIC_CHARSET, 1256},  {BALTIC_CHARSET, 1257},
               {VIETNAMESE_CHARSET, 1258}, {THAI_CHARSET, 874},   {SYMBOL_CHARSET, CP_SYMBOL},
               {128, 1252},              {255, 1252}};
  for (const auto& c : cases) EXPECT_EQ(CharsetToCodePage(c.Charset), c.CodePage) << c.Charset;
}

TEST(CodePages, BytesToUnicode) {
  const struct {
    int CodePage;
    uint8_t Byte;
    char16_t Unicode;
  } cases[] = {
      {1252, 0x41, u'A'},      {1252, 0x80, u'\u20AC'}, {1252, 0x81, u'\u0081'},  // undefined keeps its value
      {1252, 0x9F, u'\u0178'}, {1252, 0xE9, u'\u00E9'}, {1250, 0x8A, u'\u0160'},
      {1250, 0xF8, u'\u0159'}, {1251, 0xC0, u'\u0410'}, {1251, 0xFF, u'\u044F'},
      {1253, 0xC1, u'\u0391'}, {1254, 0xF0, u'\u011F'}, {1255, 0xE0, u'\u05D0'},
      {1256, 0xC7, u'\u0627'}, {1257, 0xC0, u'\u0104'}, {1258, 0xD2, u'\u0309'},
      {874, 0xA1, u'\u0E01'},  {874, 0xDB, u'\u00DB'},  {CP_SYMBOL, 0xE9, u'\u00E9'},
      // The ISO 8859 parts that pages declare.
      {28592, 0xB1, u'\u0105'}, {28592, 0x8A, u'\u008A'}, {28595, 0xB0, u'\u0410'},
      {28595, 0xF0, u'\u2116'}, {28597, 0xE1, u'\u03B1'}, {28597, 0xAE, u'\u00AE'},  // undefined keeps its value
      {28603, 0xEB, u'\u0117'}, {28605, 0xA4, u'\u20AC'}, {28605, 0xBE, u'\u0178'},
  };
  // A byte the page leaves undefined maps to the code point with the same value, as 0x81 in page
  // 1252 gives U+0081.
  for (const auto& c : cases)
    EXPECT_EQ(CodePageToUnicode(c.CodePage, c.Byte), c.Unicode) << c.CodePage << " byte " << int(c.Byte);
}

TEST(CodePages, UnicodeBackToBytes) {
  EXPECT_EQ(UnicodeToCodePage(1252, U'\u20AC'), 0x80);
  EXPECT_EQ(UnicodeToCodePage(1251, U'\u0410'), 0xC0);
  // -1 marks a character the page cannot encode.
  EXPECT_EQ(UnicodeToCodePage(1252, U'\u0410'), -1);
  // ASCII characters keep their byte value in page 874.
  EXPECT_EQ(UnicodeToCodePage(874, U'x'), 'x');
}

TEST(CodePages, SymbolFaceEncoding) {
  EXPECT_EQ(SymbolFaceToUnicode('a'), U'\u03B1');
  EXPECT_EQ(SymbolFaceToUnicode('A'), U'\u0391');
  EXPECT_EQ(SymbolFaceToUnicode(0xB7), U'\u2022');
  // 0 means the byte has no Unicode counterpart in the symbol face.
  EXPECT_EQ(SymbolFaceToUnicode(0x10), 0u);
  EXPECT_EQ(SymbolFaceToUnicode(0xE6), 0u);  // a bracket piece
}

}  // namespace
}  // namespace kelvra
