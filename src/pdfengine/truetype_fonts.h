#pragma once
// TrueType fonts as the PDF carries them: how a resolved face is written in a font mode
// (referenced by name, embedded whole, embedded as a subset), its encoding, widths and Unicode
// values per byte, and the font program bytes to embed.
#include <bitset>
#include <string>
#include <vector>

#include "pdfengine/base14_fonts.h"
#include "platform/fonts.h"

namespace kelvra::pdf {

enum class TEmbedding { Reference, Whole, SubsetCodePage, SubsetUsed };

// What a font mode asks for, lowered to a reference where the face may not or cannot be
// embedded: its fsType forbids it, `ExcludedFonts` names it, or it has no TrueType outlines.
// Referencing modes still embed what no viewer can stand in for: symbol faces other than
// Symbol, and the used glyphs of scripts without standard Latin glyph names.
TEmbedding ChooseEmbedding(int fontMode, const TResolvedFont& font, const std::vector<std::string>& excluded);

// Widths in 1/1000 em, a marker glyph name for each byte the face has a glyph for, and the
// Unicode value each byte shows (symbol fonts: the character their glyph pictures where known).
TFontEncoding TrueTypeEncoding(const TResolvedFont& font);

// The font descriptor flags the face file states: FixedPitch (1) from `post`, Serif (2) from
// the OS/2 family class or else PANOSE, Italic (64) from the `post` angle or the `head` style,
// and Symbolic (4) or Nonsymbolic (32) by how the font's bytes find their glyphs.
int DescriptorFlags(const TFontFace& face, bool symbolic);

// The font program for FontFile2: the file itself, or a subset keeping `glyphs` (glyph numbers
// kept, so widths and cmaps stay valid) with the cmap entries of `unicodes`. Empty when it
// cannot be made.
std::string FontProgram(const TFontFace& face, TEmbedding embedding, const std::vector<uint32_t>& glyphs,
                        const std::vector<char32_t>& unicodes);

// "ABCDEF": six capitals derived from the face and the glyphs kept.
std::string SubsetTag(const std::string& name, const std::vector<uint32_t>& glyphs);

// The Unicode value of a Wingdings byte where the glyph has one, else 0.
char32_t WingdingsUnicode(uint8_t byte);

}  // namespace kelvra::pdf
