/*
 * Turns values into the exact bytes PDF expects: numbers with no locale, names with #xx escapes,
 * literal and hex strings, and text strings as ASCII or UTF-16BE with a byte-order mark. Every
 * function builds its result in a fresh or caller-owned string, and none keeps state between
 * calls, so they can be called in any order.
 */
#include "pdfengine/pdf_syntax.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/text.h"

namespace kelvra::pdf {

void AppendNum(std::string& out, double value, int decimals) {
  // NaN and infinities become 0, so a bad coordinate never writes a token a reader would reject.
  if (!std::isfinite(value)) value = 0;
  // Keep within what readers accept for reals.
  if (value > 1e9) value = 1e9;
  if (value < -1e9) value = -1e9;
  char buf[64];
  // Fixed notation never gives exponent forms such as 1e+09, which PDF has no syntax for.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) {
    out += '0';
    return;
  }
  // Trailing zeros are stripped only when a '.' is present, so integral text such as "100" keeps
  // its zeros; with 3 decimals, 12.5 prints "12.500" and becomes "12.5", and 3.0 goes "3.000" to
  // "3." to "3".
  char* p = end;
  if (std::find(buf, end, '.') != end) {
    while (p > buf && p[-1] == '0') --p;
    if (p > buf && p[-1] == '.') --p;
  }
  std::string_view text(buf, static_cast<size_t>(p - buf));
  // A small negative such as -0.0004 prints "-0.000" and is trimmed to "-0", which is written as
  // "0".
  if (text == "-0" || text.empty()) text = "0";
  out += text;
}

std::string Num(double value, int decimals) {
  std::string out;
  AppendNum(out, value, decimals);
  return out;
}

std::string Int(int64_t value) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, end);
}

std::string Name(std::string_view name) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out = "/";
  for (unsigned char c : name) {
    // Only printable ASCII other than '#' and the PDF delimiters is written as is; a space (32)
    // becomes "#20".
    bool plain = c > 32 && c < 127 && c != '#' && c != '/' && c != '(' && c != ')' && c != '<' && c != '>' &&
                 c != '[' && c != ']' && c != '{' && c != '}' && c != '%';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '#';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

std::string LiteralString(std::string_view bytes) {
  std::string out = "(";
  for (unsigned char c : bytes) {
    switch (c) {
      case '(': out += "\\("; break;
      case ')': out += "\\)"; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        // Control bytes other than \n and \r become three-digit octal escapes: byte 7 gives
        // "\007". Bytes from 127 up are copied unchanged.
        if (c < 32) {
          out += '\\';
          out += static_cast<char>('0' + (c >> 6));
          out += static_cast<char>('0' + ((c >> 3) & 7));
          out += static_cast<char>('0' + (c & 7));
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += ')';
  return out;
}

std::string HexString(std::string_view bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out = "<";
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  out += '>';
  return out;
}

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  char32_t cp = 0;
  while (i < s.size()) out += NextUtf8Char(s, i, cp) ? cp : U'\uFFFD';
  return out;
}

void AppendUtf16BE(std::string& out, char32_t cp) {
  auto unit = [&out](uint32_t u) {
    out += static_cast<char>(u >> 8);
    out += static_cast<char>(u & 0xFF);
  };
  // Code points past the BMP are split into a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
  // giving units D83D and DE00.
  if (cp >= 0x10000) {
    cp -= 0x10000;
    unit(0xD800 + (cp >> 10));
    unit(0xDC00 + (cp & 0x3FF));
  } else {
    unit(cp);
  }
}

std::string TextStringBytes(std::string_view utf8) {
  bool ascii = true;
  for (unsigned char c : utf8) {
    // Tabs, newlines and any non-ASCII byte all force the UTF-16BE form.
    if (c < 32 || c > 126) {
      ascii = false;
      break;
    }
  }
  if (ascii) return std::string(utf8);
  std::string out = "\xFE\xFF";
  for (char32_t cp : DecodeUtf8(utf8)) AppendUtf16BE(out, cp);
  return out;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t u : text) {
    // Surrogates and values past U+10FFFF are replaced before encoding, so the output is always
    // valid UTF-8; U+00E9 becomes C3 A9.
    if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) u = 0xFFFD;
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (u >> 18));
      out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

}  // namespace kelvra::pdf
