#pragma once
// Unicode characters in 8-bit document text. Document text is Windows code-page bytes, each font
// entry naming its character set; a character that arrives as Unicode (an RTF \u escape, an HTML
// character reference, a page in a declared encoding) is stored as the byte of a code page that
// holds it, in an entry of the current face with that code page's character set.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvra {

class TTextHeader;

// The single-byte character sets a Unicode character may be stored in, in the order they are
// tried after the current font's own: 1252, 1250, 1251, 1253, 1254, 1257. Right-to-left and
// Vietnamese code pages stay out, since the layout sets no right-to-left or combining text.
inline constexpr std::array<int32_t, 6> kUnicodeCharsets = {0, 238, 204, 161, 162, 186};

struct TCodePageChar {
  uint8_t Byte;       // the byte to store
  int32_t FontIndex;  // the font entry to store it with (the current one when it fits)
};

// The byte and font entry for ch written while fontIndex is the current font. The code page of
// the current font's character set is tried first when it is one of kUnicodeCharsets' (the
// wildcard -1 and the default set 1 read as 1252, as the layout reads them), then
// kUnicodeCharsets in order; the entry used is the current one when its character set
// is the one needed, else the first entry of the same face whose set equals it exactly, added when
// there is none. A symbol font takes ASCII and its private-use range U+F000-U+F0FF as bytes.
// A character that no code page holds but that has a plain form (the hyphens U+2010 to U+2012
// and the minus sign as '-', the figure and narrow no-break spaces as the no-break space) is
// stored as that form.
// Empty for character 0 and when no code page of the set holds ch or its plain form, the face has
// no name, or the font table is full: the caller keeps its fallback text.
std::optional<TCodePageChar> CodePageCharFor(TTextHeader& header, int32_t fontIndex, char32_t ch);

// The visible characters of UTF-8 text (white space, control characters and the invisible
// marks left out) and how many of them a code page of kUnicodeCharsets holds, itself or in its
// plain form: the ones that can be drawn. A byte that starts no well-formed character counts as
// a character that cannot. Counting stops once so many can be drawn that HardlyAny is false.
struct TDrawableCount {
  size_t Visible = 0;
  size_t Drawable = 0;
  // Text that decodes to characters of which hardly any (fewer than one in 16) can be drawn:
  // text read in an encoding it is not in.
  bool HardlyAny() const { return Visible > 0 && Drawable * 16 < Visible; }
};
TDrawableCount CountDrawable(std::string_view utf8);

// The reader's warning for text of what ("page", "text") decoded from codePage of which hardly
// any character can be drawn; empty when enough can.
std::string UndrawableTextNote(const TDrawableCount& count, int codePage, std::string_view what);

// Text in a Unicode encoding, named by the code page numbers Windows gives them.
constexpr int kUtf8CodePage = 65001;
constexpr int kUtf16LECodePage = 1200;
constexpr int kUtf16BECodePage = 1201;
constexpr int kUtf32LECodePage = 12000;
constexpr int kUtf32BECodePage = 12001;

// True for the four 16- and 32-bit encodings above.
bool IsWideUnicodeCodePage(int codePage);

// The encoding a byte-order mark at the start of bytes names (UTF-8, UTF-16 or UTF-32 in either
// byte order; the 32-bit little-endian mark before the 16-bit one it begins with) and the
// mark's length in markLength; 0 (and a length of 0) when the bytes start with none.
int ByteOrderMarkCodePage(std::string_view bytes, size_t& markLength);

// Well-formed UTF-8 with at least one character of more than one byte: text that names its
// encoding by its bytes alone.
bool LooksLikeUtf8(std::string_view bytes);

// Text that is UTF-8 but for a few bytes: it holds characters of more than one byte, and at least
// multiByteCharsPerBadByte of them for each byte that starts no well-formed character (0: no
// such byte at all, as LooksLikeUtf8).
bool ReadsAsUtf8(std::string_view bytes, size_t multiByteCharsPerBadByte);

// Bytes of one of the wide encodings (no mark) as UTF-8. A unit left over at the end, a lone
// surrogate and a value beyond U+10FFFF each become U+FFFD, which no code page holds.
std::string WideUnicodeToUtf8(std::string_view bytes, int codePage);

}  // namespace kelvra
