#pragma once
// The platform's code pages as this library uses them: a whole table per code page.
#include <array>
#include <cstdint>

namespace kelvra::pdf {

// The code page of a font character set: 1252 for ANSI/default and anything unknown or
// multi-byte (this library writes single-byte fonts), 1250, 1251, 1253... for the others;
// 0 for the symbol character set (2).
int CodePageOfCharset(int charset);

// Byte to Unicode for a single-byte Windows code page; 0 where the code page has no character.
// Bytes below 128 are ASCII in every code page handled here.
using TCodePageTable = std::array<char32_t, 256>;
TCodePageTable CodePageToUnicode(int codePage);

}  // namespace kelvra::pdf
