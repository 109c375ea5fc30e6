#pragma once
// Byte-string helpers with the platform's rules. Document text is 8-bit code-page text; case
// folding here is ASCII only, as the engine compares names.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvra {

constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);
// <0, 0, >0 comparing without regard to ASCII case.
int CompareText(std::string_view a, std::string_view b);
std::string Trim(std::string_view s);  // removes bytes <= ' ' at both ends

// Integer text: leading blanks, an optional sign, decimal digits or '$'/'0x' hexadecimal;
// nothing may follow. Values outside 32 bits fail.
std::optional<int32_t> TryStrToInt(std::string_view s);
int32_t StrToIntDef(std::string_view s, int32_t def);
// Raises EConvertError ("'<s>' is not a valid integer value").
int32_t StrToInt(std::string_view s);
std::string IntToStr(int64_t v);
// Decimal number text with '.' as separator, independent of the process's locale.
std::optional<double> TryStrToFloat(std::string_view s);

// UTF-8, for text that arrives as Unicode (markup pages in a declared encoding, references).
// Appends the encoding of ch (at most U+10FFFF; surrogates are written as they are).
void AppendUtf8(std::string& out, char32_t ch);
// Reads the character at s[pos] and moves pos past it. A byte that starts no well-formed
// sequence (truncated, overlong, a surrogate, beyond U+10FFFF) is consumed alone and false
// returned, ch then holding the byte's value.
bool NextUtf8Char(std::string_view s, size_t& pos, char32_t& ch);

}  // namespace kelvra
