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

// The character that stands in for ch where no code page holds ch itself: the hyphens and the
// minus sign print as the hyphen-minus, the no-break spaces of other widths as the no-break
// space. 0 when ch has no such plain form.
char32_t PlainFormOf(char32_t ch) {
  switch (ch) {
    case 0x2010:  // hyphen
    case 0x2011:  // non-breaking hyphen
    case 0x2012:  // figure dash
    case 0x2212:  // minus sign
      return U'-';
    case 0x2007:  // figure space
    case 0x202F:  // narrow no-break space
      return 0x00A0;
    default:
      return 0;
  }
}

// The byte and entry for ch itself, as CodePageCharFor describes; fontIndex is in range.
std::optional<TCodePageChar> HeldCodePageChar(TTextHeader& header, int32_t fontIndex, char32_t ch) {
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

}  // namespace

std::optional<TCodePageChar> CodePageCharFor(TTextHeader& header, int32_t fontIndex, char32_t ch) {
  if (fontIndex < 0 || fontIndex >= kUsedFontEntries) fontIndex = 0;
  if (std::optional<TCodePageChar> held = HeldCodePageChar(header, fontIndex, ch)) return held;
  const char32_t plain = PlainFormOf(ch);
  if (plain == 0) return std::nullopt;
  return HeldCodePageChar(header, fontIndex, plain);
}

bool IsWideUnicodeCodePage(int codePage) {
  return codePage == kUtf16LECodePage || codePage == kUtf16BECodePage || codePage == kUtf32LECodePage ||
         codePage == kUtf32BECodePage;
}

int ByteOrderMarkCodePage(std::string_view bytes, size_t& markLength) {
  using namespace std::string_view_literals;
  static constexpr struct {
    std::string_view mark;
    int codePage;
  } kMarks[] = {{"\xEF\xBB\xBF"sv, kUtf8CodePage},
                {"\xFF\xFE\0\0"sv, kUtf32LECodePage},
                {"\0\0\xFE\xFF"sv, kUtf32BECodePage},
                {"\xFF\xFE"sv, kUtf16LECodePage},
                {"\xFE\xFF"sv, kUtf16BECodePage}};
  for (const auto& m : kMarks) {
    if (!bytes.starts_with(m.mark)) continue;
    markLength = m.mark.size();
    return m.codePage;
  }
  markLength = 0;
  return 0;
}

bool ReadsAsUtf8(std::string_view bytes, size_t multiByteCharsPerBadByte) {
  size_t multiByte = 0, bad = 0;
  size_t pos = 0;
  char32_t ch = 0;
  while (pos < bytes.size()) {
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
    } else if (NextUtf8Char(bytes, pos, ch)) {
      ++multiByte;
    } else if (++bad; multiByteCharsPerBadByte == 0) {
      return false;
    }
  }
  return multiByte > 0 && bad * multiByteCharsPerBadByte <= multiByte;
}

bool LooksLikeUtf8(std::string_view bytes) { return ReadsAsUtf8(bytes, 0); }

std::string WideUnicodeToUtf8(std::string_view bytes, int codePage) {
  constexpr char32_t kReplacement = 0xFFFD;
  const bool wide32 = codePage == kUtf32LECodePage || codePage == kUtf32BECodePage;
  const bool bigEndian = codePage == kUtf16BECodePage || codePage == kUtf32BECodePage;
  const size_t unit = wide32 ? 4 : 2;
  auto unitAt = [&](size_t at) {
    uint32_t value = 0;
    for (size_t k = 0; k < unit; ++k) {
      const uint32_t byte = static_cast<unsigned char>(bytes[at + (bigEndian ? k : unit - 1 - k)]);
      value = (value << 8) | byte;
    }
    return value;
  };
  std::string out;
  out.reserve(bytes.size());
  size_t pos = 0;
  for (; pos + unit <= bytes.size(); pos += unit) {
    uint32_t value = unitAt(pos);
    if (wide32) {
      const bool valid = value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
      AppendUtf8(out, valid ? static_cast<char32_t>(value) : kReplacement);
      continue;
    }
    if (value >= 0xD800 && value <= 0xDBFF && pos + 2 * unit <= bytes.size()) {
      const uint32_t low = unitAt(pos + unit);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, static_cast<char32_t>(0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00)));
        pos += unit;
        continue;
      }
    }
    AppendUtf8(out, value >= 0xD800 && value <= 0xDFFF ? kReplacement : static_cast<char32_t>(value));
  }
  if (pos < bytes.size()) AppendUtf8(out, kReplacement);
  return out;
}

}  // namespace kelvra
