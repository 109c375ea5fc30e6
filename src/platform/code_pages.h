#pragma once
// Windows ANSI code pages to Unicode, and the font character sets that select them. Document
// text stays 8-bit; these tables are used only where a byte must become a glyph or a Unicode
// character (font cmaps, text extraction).
#include <cstdint>

namespace kelvra {

// Font character set values as documents and fonts carry them.
constexpr int ANSI_CHARSET = 0;
constexpr int DEFAULT_CHARSET = 1;
constexpr int SYMBOL_CHARSET = 2;
constexpr int EASTEUROPE_CHARSET = 238;
constexpr int RUSSIAN_CHARSET = 204;
constexpr int GREEK_CHARSET = 161;
constexpr int TURKISH_CHARSET = 162;
constexpr int HEBREW_CHARSET = 177;
constexpr int ARABIC_CHARSET = 178;
constexpr int BALTIC_CHARSET = 186;
constexpr int VIETNAMESE_CHARSET = 163;
constexpr int THAI_CHARSET = 222;

// The pseudo code page of symbol fonts: bytes are glyph codes, not characters.
constexpr int CP_SYMBOL = 42;

// The code page a character set's bytes are written in: 1252 for 0, 1 and any set this layer
// does not know, CP_SYMBOL for 2.
int CharsetToCodePage(int charset);

// True for the code pages with a table here: 874, 1250-1258, and the ISO 8859 parts 2, 5, 7, 13
// and 15 under their Windows numbers 28592, 28595, 28597, 28603 and 28605.
bool IsSupportedCodePage(int codePage);

// The Unicode character of a byte. Bytes below 0x80 are ASCII in every table; a byte that the
// code page leaves undefined maps to the C1 control of the same value, as Windows does. A code
// page without a table (CP_SYMBOL included) is treated as 1252.
char16_t CodePageToUnicode(int codePage, uint8_t byte);

// The byte of a Unicode character in a code page, or -1 when it has none.
int UnicodeToCodePage(int codePage, char32_t ch);

// Lead bytes of double-byte code pages. The process's ANSI code page is 1252, which has none;
// the engine asks all the same, as it did on systems with an East Asian code page.
constexpr bool IsDBCSLeadByte(uint8_t) { return false; }

// The character a byte of the "Symbol" face stands for (alpha for 'a', bullet for 0xB7), or 0
// when the byte has none.
char32_t SymbolFaceToUnicode(uint8_t byte);

}  // namespace kelvra
