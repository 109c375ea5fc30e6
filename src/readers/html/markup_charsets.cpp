#include "readers/html/markup_charsets.h"

#include <cstring>

#include "platform/code_pages.h"
#include "platform/text.h"
#include "readers/html/markup_tokenizer.h"

namespace kelvra {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

// The decimal number that follows one of the prefixes and ends the label, or -1.
int NumberAfter(std::string_view label, std::initializer_list<std::string_view> prefixes) {
  for (std::string_view prefix : prefixes) {
    if (!StartsWithNoCase(label, prefix) || label.size() == prefix.size() || label.size() > prefix.size() + 5) continue;
    int n = 0;
    for (const char c : label.substr(prefix.size())) {
      if (c < '0' || c > '9') return -1;
      n = n * 10 + (c - '0');
    }
    return n;
  }
  return -1;
}

int CodePageOfLabel(std::string_view label) {
  if (SameText(label, "utf-8") || SameText(label, "utf8") || SameText(label, "unicode-1-1-utf-8")) return kUtf8CodePage;
  // Without a byte order in the label, little-endian: the order Windows writes.
  if (SameText(label, "utf-16") || SameText(label, "utf-16le") || SameText(label, "unicode")) return kUtf16LECodePage;
  if (SameText(label, "utf-16be") || SameText(label, "unicodefffe")) return kUtf16BECodePage;
  if (SameText(label, "utf-32") || SameText(label, "utf-32le")) return kUtf32LECodePage;
  if (SameText(label, "utf-32be")) return kUtf32BECodePage;
  if (SameText(label, "us-ascii") || SameText(label, "ascii") || SameText(label, "latin1") || SameText(label, "l1"))
    return 1252;
  if (SameText(label, "latin2") || SameText(label, "l2")) return 28592;
  if (SameText(label, "cyrillic")) return 28595;
  if (SameText(label, "greek")) return 28597;
  if (SameText(label, "latin5") || SameText(label, "l5")) return 1254;
  if (SameText(label, "latin9") || SameText(label, "latin-9") || SameText(label, "l9")) return 28605;
  const int windows = NumberAfter(label, {"windows-", "x-cp", "cp"});
  if ((windows >= 1250 && windows <= 1254) || windows == 1257) return windows;
  switch (NumberAfter(label, {"iso-8859-", "iso8859-", "iso_8859-", "iso8859_"})) {
    case 1: return 1252;
    case 2: return 28592;
    case 5: return 28595;
    case 7: return 28597;
    case 9: return 1254;
    case 13: return 28603;
    case 15: return 28605;
    default: return 0;
  }
}

// The value of "charset=" inside a Content-Type value, up to a ';', a blank or a quote.
std::string_view CharsetOfContentType(std::string_view content) {
  const std::string lower = LowerCase(content);
  const size_t at = lower.find("charset");
  if (at == std::string::npos) return {};
  size_t i = at + 7;
  while (i < content.size() && static_cast<unsigned char>(content[i]) <= 32) ++i;
  if (i >= content.size() || content[i] != '=') return {};
  ++i;
  while (i < content.size() && (static_cast<unsigned char>(content[i]) <= 32 || content[i] == '"' || content[i] == '\''))
    ++i;
  size_t end = i;
  while (end < content.size() && static_cast<unsigned char>(content[end]) > 32 && content[end] != ';' &&
         content[end] != '"' && content[end] != '\'')
    ++end;
  return content.substr(i, end - i);
}

// The code page a meta element's attribute text declares, or 0.
int MetaCodePage(std::string_view attributeText) {
  const auto attributes = TWPCustomXMLInterface::ParseAttributes(attributeText);
  const std::string charset = GetAttributeValue(attributes.get(), "charset");
  if (!charset.empty()) return CodePageOfCharsetLabel(charset);
  if (!SameText(Trim(GetAttributeValue(attributes.get(), "http-equiv")), "content-type")) return 0;
  const std::string content = GetAttributeValue(attributes.get(), "content");
  return CodePageOfCharsetLabel(CharsetOfContentType(content));
}

}  // namespace

int CodePageOfCharsetLabel(std::string_view label) {
  const std::string trimmed = Trim(label);
  return trimmed.empty() ? 0 : CodePageOfLabel(trimmed);
}

namespace {

// The declaration of a page in single bytes (or bytes of UTF-8), without a byte-order mark.
int DeclaredInBytes(std::string_view page) {
  size_t start = 0;
  while (start < page.size() && static_cast<unsigned char>(page[start]) <= 32) ++start;
  if (StartsWithNoCase(page.substr(start), "<?xml")) {
    const size_t end = page.find("?>", start);
    const std::string_view declaration = page.substr(start + 5, end == std::string_view::npos ? end : end - start - 5);
    const auto attributes = TWPCustomXMLInterface::ParseAttributes(declaration);
    if (const int cp = CodePageOfCharsetLabel(GetAttributeValue(attributes.get(), "encoding"))) return cp;
  }
  // Meta elements anywhere in the page; comments are passed over whole. Each byte is looked at
  // a bounded number of times: a meta tag is read once up to its '>' and the search goes on
  // after it, so a page of unclosed or nested tags cannot make the search quadratic.
  size_t i = page.find('<');
  while (i != std::string_view::npos) {
    const std::string_view rest = page.substr(i);
    if (rest.substr(0, 4) == "<!--") {
      const size_t close = page.find("-->", i + 4);
      if (close == std::string_view::npos) break;
      i = page.find('<', close + 3);
      continue;
    }
    if (StartsWithNoCase(rest, "<meta") && rest.size() > 5 &&
        (static_cast<unsigned char>(rest[5]) <= 32 || rest[5] == '/')) {
      const size_t close = page.find('>', i);
      const std::string_view tag = page.substr(i + 5, close == std::string_view::npos ? close : close - i - 5);
      if (const int cp = MetaCodePage(tag)) return cp;
      if (close == std::string_view::npos) break;  // the tag ran to the end of the page
      i = page.find('<', close);
      continue;
    }
    i = page.find('<', i + 1);
  }
  return 0;
}

// The wide encoding a page starting with "<" in it has: its zero bytes tell the width and the
// byte order. 0 for a page in single bytes.
int WideEncodingOfStart(std::string_view page) {
  using namespace std::string_view_literals;
  if (page.starts_with("<\0\0\0"sv)) return kUtf32LECodePage;
  if (page.starts_with("\0\0\0<"sv)) return kUtf32BECodePage;
  if (page.starts_with("<\0"sv)) return kUtf16LECodePage;
  if (page.starts_with("\0<"sv)) return kUtf16BECodePage;
  return 0;
}

// A byte of 8-bit text: a printable ASCII or upper-half byte, a tab or a line end.
bool IsTextByte(unsigned char b) { return b == '\t' || b == '\n' || b == '\r' || (b >= 0x20 && b < 0x7F) || b >= 0xA0; }

// A page without mark or declaration that starts in 16-bit units: "<" and two more characters
// below U+0100 (the start of any tag), each a zero byte beside a byte that is not zero. The byte
// order is the side of the zeros. The start alone does not make a page 16-bit: 8-bit text may
// follow a few 16-bit characters. The guess holds while the zero bytes keep their places
// throughout: all units but one in 16 are a character with its zero byte where the byte order
// puts it, or a character beyond U+00FF that is not two bytes of 8-bit text side by side.
// 0 for any other page: nothing else is guessed.
int Utf16OfUndeclaredStart(std::string_view page) {
  constexpr size_t kUnits = 3;
  if (page.size() < 2 * kUnits) return 0;
  for (const bool bigEndian : {false, true}) {
    const size_t lowAt = bigEndian ? 1 : 0, highAt = bigEndian ? 0 : 1;
    bool fits = page[lowAt] == '<';
    for (size_t k = 0; k < kUnits && fits; ++k) fits = page[2 * k + lowAt] != 0 && page[2 * k + highAt] == 0;
    if (!fits) continue;
    size_t units = 0, misplaced = 0;
    for (size_t at = 0; at + 1 < page.size(); at += 2, ++units) {
      const auto low = static_cast<unsigned char>(page[at + lowAt]), high = static_cast<unsigned char>(page[at + highAt]);
      if (high == 0) continue;
      if (low == 0 || (IsTextByte(low) && IsTextByte(high))) ++misplaced;
    }
    return misplaced * 16 <= units ? (bigEndian ? kUtf16BECodePage : kUtf16LECodePage) : 0;
  }
  return 0;
}

}  // namespace

int DeclaredCodePage(std::string_view page) {
  size_t markLength = 0;
  if (const int marked = ByteOrderMarkCodePage(page, markLength)) return marked;
  if (const int wide = WideEncodingOfStart(page)) {
    // Only the start is decoded to look for the declaration: it sits in the head.
    constexpr size_t kDeclarationSearch = 64 * 1024;
    const int declared = DeclaredInBytes(WideUnicodeToUtf8(page.substr(0, kDeclarationSearch), wide));
    return IsWideUnicodeCodePage(declared) ? wide : 0;
  }
  const int declared = DeclaredInBytes(page);
  return IsWideUnicodeCodePage(declared) ? kUtf8CodePage : declared;
}

std::string PageToUtf8(std::string_view page, int* readAs) {
  int codePage = DeclaredCodePage(page);
  size_t markLength = 0;
  ByteOrderMarkCodePage(page, markLength);
  page.remove_prefix(markLength);
  if (codePage == 0) codePage = Utf16OfUndeclaredStart(page);
  if (readAs) *readAs = codePage == 0 ? 1252 : codePage;
  if (IsWideUnicodeCodePage(codePage)) return WideUnicodeToUtf8(page, codePage);
  bool ascii = true;
  for (const char c : page) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return std::string(page);
  if (codePage == 0) codePage = LooksLikeUtf8(page) ? kUtf8CodePage : 1252;
  if (readAs) *readAs = codePage;

  std::string out;
  out.reserve(page.size() + page.size() / 2);
  size_t pos = 0;
  while (pos < page.size()) {
    const auto byte = static_cast<unsigned char>(page[pos]);
    if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++pos;
      continue;
    }
    if (codePage == kUtf8CodePage) {
      const size_t from = pos;
      char32_t ch = 0;
      if (NextUtf8Char(page, pos, ch)) {
        out.append(page.substr(from, pos - from));
        continue;
      }
      // pos has moved past the one byte that starts no character.
      AppendUtf8(out, CodePageToUnicode(1252, byte));
      continue;
    }
    AppendUtf8(out, CodePageToUnicode(codePage, byte));
    ++pos;
  }
  return out;
}

}  // namespace kelvra
