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

namespace {

// Characters that show no ink of their own: white space, control characters, the typographic
// spaces and the invisible marks.
bool IsInvisible(char32_t ch) {
  return ch <= 0x20 || (ch >= 0x7F && ch <= 0xA0) || (ch >= 0x2000 && ch <= 0x200F) || (ch >= 0x2028 && ch <= 0x202F) ||
         (ch >= 0x205F && ch <= 0x2064) || ch == 0x3000 || ch == 0xFEFF;
}

bool AnyCodePageHolds(char32_t ch) {
  const char32_t plain = PlainFormOf(ch);
  for (int32_t cs : kUnicodeCharsets) {
    const int codePage = CharsetToCodePage(cs);
    if (UnicodeToCodePage(codePage, ch) >= 0 || (plain != 0 && UnicodeToCodePage(codePage, plain) >= 0)) return true;
  }
  return false;
}

std::string EncodingName(int codePage) {
  switch (codePage) {
    case kUtf8CodePage: return "UTF-8";
    case kUtf16LECodePage: return "UTF-16 (little-endian)";
    case kUtf16BECodePage: return "UTF-16 (big-endian)";
    case kUtf32LECodePage: return "UTF-32 (little-endian)";
    case kUtf32BECodePage: return "UTF-32 (big-endian)";
    default: return "code page " + std::to_string(codePage == 0 ? 1252 : codePage);
  }
}

}  // namespace

TDrawableCount CountDrawable(std::string_view utf8) {
  TDrawableCount count;
  size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t ch = static_cast<unsigned char>(utf8[pos]);
    if (ch < 0x80) {
      ++pos;
    } else if (!NextUtf8Char(utf8, pos, ch)) {
      ch = 0xFFFD;  // pos has moved past the byte
    }
    if (IsInvisible(ch)) continue;
    ++count.Visible;
    if (ch < 0x80 || AnyCodePageHolds(ch)) {
      // The rest of the text holds at most as many characters as bytes: once this many can be
      // drawn, the text is what it says it is.
      if (++count.Drawable * 16 >= count.Visible + (utf8.size() - pos)) break;
    }
  }
  return count;
}

std::string UndrawableTextNote(const TDrawableCount& count, int codePage, std::string_view what) {
  if (!count.HardlyAny()) return {};
  const std::string of = " of the " + std::to_string(count.Visible) + " characters of the " + std::string(what) +
                         ", read as " + EncodingName(codePage) + ", can be drawn";
  return count.Drawable == 0 ? "none" + of : "only " + std::to_string(count.Drawable) + of;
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
