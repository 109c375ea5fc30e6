#include "readers/code_page_chars.h"

#include <algorithm>
#include <string>

#include "model/text_header.h"
#include "platform/code_pages.h"
#include "platform/text.h"

namespace kelvra {
namespace {

constexpr int32_t kUsedFontEntries = kFontTableSize - 1;  // entries 0..254

bool IsUnicodeCodePage(int codePage) {
  return std::any_of(kUnicodeCharsets.begin(), kUnicodeCharsets.end(),
                     [&](int32_t cs) { return CharsetToCodePage(cs) == codePage; });
}

// The entry of face whose character set is exactly charset (never the -1 wildcard, which would
// let one entry stand for every code page), added at the first free entry when missing; -1 when
// the table is full.
int32_t ExactFontEntry(TTextHeader& header, const std::string& face, int32_t charset) {
  for (int32_t i = 0; i < kUsedFontEntries; ++i)
    if (header.FontCharsets[i] == charset && SameText(header.FontTable[i], face)) return i;
  for (int32_t i = 0; i < kUsedFontEntries; ++i) {
    if (!header.FontTable[i].empty()) continue;
    header.FontTable[i] = face;
    header.FontCharsets[i] = charset;
    return i;
  }
  return -1;
}

}  // namespace

std::optional<TCodePageChar> CodePageCharFor(TTextHeader& header, int32_t fontIndex, char32_t ch) {
  if (fontIndex < 0 || fontIndex >= kUsedFontEntries) fontIndex = 0;
  const int32_t charset = header.FontCharsets[fontIndex];
  const int currentCodePage = CharsetToCodePage(charset);
  if (ch == 0) return std::nullopt;  // no character of the text
  if (ch < 0x80) return TCodePageChar{static_cast<uint8_t>(ch), fontIndex};
  if (currentCodePage == CP_SYMBOL) {
    // Symbol faces are written as U+F000 plus the glyph code; they hold no other character.
    if (ch >= 0xF000 && ch <= 0xF0FF) return TCodePageChar{static_cast<uint8_t>(ch - 0xF000), fontIndex};
    return std::nullopt;
  }
  if (IsUnicodeCodePage(currentCodePage)) {
    const int byte = UnicodeToCodePage(currentCodePage, ch);
    if (byte >= 0) return TCodePageChar{static_cast<uint8_t>(byte), fontIndex};
  }
  const std::string& face = header.FontTable[fontIndex];
  if (face.empty()) return std::nullopt;
  for (int32_t cs : kUnicodeCharsets) {
    const int codePage = CharsetToCodePage(cs);
    if (codePage == currentCodePage) continue;  // tried above
    const int byte = UnicodeToCodePage(codePage, ch);
    if (byte < 0) continue;
    const int32_t entry = ExactFontEntry(header, face, cs);
    if (entry < 0) return std::nullopt;
    return TCodePageChar{static_cast<uint8_t>(byte), entry};
  }
  return std::nullopt;
}

}  // namespace kelvra
