#pragma once
// Glyph names for /Differences. A viewer draws a font the PDF does not embed with a face of its
// own and finds each glyph by its name, so names must be the standard ones its faces carry.
#include <string>

namespace kelvra::pdf {

// The standard name of a Latin letter, accent or punctuation mark of the single-byte Windows
// code pages that the stand-in faces viewers use all hold ("Ccaron", "Lslash", "Euro"); nullptr
// for other characters (Cyrillic, Greek, Vietnamese letters with horns, combining marks...).
const char* StandardLatinGlyphName(char32_t u);

// The standard Latin name, else "uniXXXX" ("uXXXXX" above the BMP).
std::string GlyphName(char32_t u);

// True when every character of the code page has a standard Latin name, so that text in it
// draws right with a viewer's stand-in face; false for the scripts it may not hold.
bool CodePageHasStandardNames(int codePage);

}  // namespace kelvra::pdf
