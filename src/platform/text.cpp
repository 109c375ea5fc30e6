/*
 * Byte-string helpers: ASCII-only case mapping and case-blind comparison, trimming, integer and
 * float parsing, and UTF-8 encoding and decoding. Bytes outside a to z and A to Z are never
 * changed by case work, so code-page letters compare as they are. StrToIntDef and StrToInt both
 * rest on TryStrToInt and differ only in what they do on failure.
 */
#include "platform/text.h"

#include <charconv>
#include <limits>

#include "platform/exceptions.h"

namespace kelvra {

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiUpper(c);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiLower(c);
  return r;
}

// Compares unsigned upper-cased bytes; on a common prefix the shorter string sorts first, so "ab"
// < "ABC".
int CompareText(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(AsciiUpper(a[i]));
    const auto y = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

// Every byte up to the space counts as blank, control characters included; an all-blank string
// gives an empty result.
std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(b, e - b));
}

std::optional<int32_t> TryStrToInt(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  int base = 10;
  // The '$' or '0x' comes after the sign, so "-$10" is -16; "0x" alone leaves nothing to parse and
  // fails below.
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return std::nullopt;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    // v is at most 0xFFFFFFFF before this step, so v * 16 + 15 stays inside 64 bits and the check
    // after it catches every overflow.
    v = v * base + d;
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  // Unsigned hexadecimal takes all 32 bits and wraps into the negative range; decimal is limited
  // to 2147483647, and after a '-' to 2147483648, which gives INT32_MIN.
  if (base == 16 && !neg) return static_cast<int32_t>(static_cast<uint32_t>(v));  // $FFFFFFFF is -1
  if (neg) {
    if (v > 0x80000000ull) return std::nullopt;
    return static_cast<int32_t>(-static_cast<int64_t>(v));
  }
  if (v > 0x7FFFFFFFull) return std::nullopt;
  return static_cast<int32_t>(v);
}

int32_t StrToIntDef(std::string_view s, int32_t def) { return TryStrToInt(s).value_or(def); }

int32_t StrToInt(std::string_view s) {
  if (auto v = TryStrToInt(s)) return *v;
  throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
}

std::string IntToStr(int64_t v) { return std::to_string(v); }

std::optional<double> TryStrToFloat(std::string_view s) {
  std::string t = Trim(s);
  if (t.empty()) return std::nullopt;
  const char* b = t.data();
  // std::from_chars accepts a leading '-' but no '+', so a '+' is stepped over; the whole trimmed
  // text must then be consumed.
  if (*b == '+') ++b;
  double v = 0;
  auto [p, ec] = std::from_chars(b, t.data() + t.size(), v, std::chars_format::general);
  if (ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
  return v;
}

// Example: U+00E9 gives 0xC3 0xA9, U+20AC gives 0xE2 0x82 0xAC.
void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | ((ch >> 18) & 0x07));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

bool NextUtf8Char(std::string_view s, size_t& pos, char32_t& ch) {
  const auto lead = static_cast<unsigned char>(s[pos]);
  ch = lead;
  // Requires pos < s.size(). The lead's high bits give the count of continuation bytes: 110xxxxx
  // one, 1110xxxx two, 11110xxx three; a stray continuation byte or 0xF8 and above gives -1.
  const int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
  if (extra == 0) {
    ++pos;
    return true;
  }
  if (extra < 0 || s.size() - pos <= static_cast<size_t>(extra)) {
    ++pos;
    return false;
  }
  // 0x3F >> extra keeps the lead's payload bits: 5, 4 or 3 of them.
  char32_t cp = lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(s[pos + static_cast<size_t>(k)]);
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return false;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  static constexpr char32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
  // kShortest holds the smallest code point each length may carry, which rejects overlong forms
  // such as 0xC0 0x80; on every failure ch still holds the lead byte.
  if (cp < kShortest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return false;
  }
  ch = cp;
  pos += static_cast<size_t>(extra) + 1;
  return true;
}

}  // namespace kelvra
