#pragma once
// The small pieces of PDF syntax: numbers written the same under every locale, names escaped
// only when written, literal and hexadecimal strings, and text strings from UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvra::pdf {

// A real with at most `decimals` decimals, trailing zeros and "-0" dropped ("12.5", "0", "-3.25").
std::string Num(double value, int decimals = 3);
std::string Int(int64_t value);
// Appends Num(value) and a space (the common case inside content streams).
void AppendNum(std::string& out, double value, int decimals = 3);

// "/Name" with delimiters, blanks, '#' and bytes outside 33-126 escaped as #xx.
std::string Name(std::string_view name);
// "(...)" with the delimiters and control bytes escaped; other bytes kept as they are.
std::string LiteralString(std::string_view bytes);
// "<...>" hexadecimal.
std::string HexString(std::string_view bytes);

// The bytes of a PDF text string for UTF-8 input: unchanged when it is printable ASCII, else
// UTF-16BE with a byte-order mark. Malformed UTF-8 becomes U+FFFD.
std::string TextStringBytes(std::string_view utf8);
// Decodes UTF-8 to code points (malformed sequences give U+FFFD).
std::u32string DecodeUtf8(std::string_view utf8);
// Code points to UTF-8 (surrogates and values beyond U+10FFFF become U+FFFD).
std::string EncodeUtf8(std::u32string_view text);
// Appends the UTF-16BE form of a code point.
void AppendUtf16BE(std::string& out, char32_t cp);

}  // namespace kelvra::pdf
