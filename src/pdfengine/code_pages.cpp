#include "pdfengine/code_pages.h"

#include "platform/code_pages.h"

namespace kelvra::pdf {

int CodePageOfCharset(int charset) {
  if (charset == SYMBOL_CHARSET) return 0;
  return CharsetToCodePage(charset);
}

TCodePageTable CodePageToUnicode(int codePage) {
  TCodePageTable table{};
  for (char32_t b = 0; b < 128; ++b) table[b] = b;
  if (codePage == 0) return table;
  for (unsigned b = 128; b < 256; ++b) {
    char32_t u = kelvra::CodePageToUnicode(codePage, static_cast<uint8_t>(b));
    // Bytes a code page leaves undefined come back as C1 controls: they have no glyph.
    table[b] = u >= 0x80 && u < 0xA0 ? 0 : u;
  }
  return table;
}

}  // namespace kelvra::pdf
