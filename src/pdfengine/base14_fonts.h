#pragma once
// The 14 standard Type 1 fonts: which one stands in for a Windows face, and the encoding, widths
// and Unicode values of one of them for a code page. Widths are the standard metrics, read at
// run time from the URW base-35 fonts (the metric twins the package fonts-urw-base35 installs),
// so glyphs are placed with the widths a viewer uses for these fonts.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

typedef struct FT_FaceRec_* FT_Face;

namespace kelvra::pdf {

enum class TBase14 : uint8_t {
  Helvetica, HelveticaBold, HelveticaOblique, HelveticaBoldOblique,
  TimesRoman, TimesBold, TimesItalic, TimesBoldItalic,
  Courier, CourierBold, CourierOblique, CourierBoldOblique,
  Symbol, ZapfDingbats,
};

const char* Base14Name(TBase14 font);
// Symbol and ZapfDingbats use their own built-in encoding; the others are text fonts.
bool IsSymbolFont(TBase14 font);
// Windows face names go to the Helvetica, Times or Courier family by their look; "Symbol" to
// Symbol; Wingdings (and Webdings) to ZapfDingbats, where byte 108, the bullet, is the same
// black circle.
TBase14 MapFaceToBase14(std::string_view faceName, bool bold, bool italic);

// One font as written: for each byte its glyph name ("" for none), its width in 1/1000 em and
// the Unicode value it stands for (0 for none).
struct TFontEncoding {
  std::array<std::string, 256> Glyph;
  std::array<int, 256> Width{};
  std::array<char32_t, 256> Unicode{};
  // Each glyph's ink box from its origin in 1/1000 em, y up (all 0 for a glyph that shows no
  // ink); without InkKnown nothing is known of the ink.
  struct TInk {
    int16_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  };
  std::array<TInk, 256> Ink{};
  bool InkKnown = false;
  bool MetricsFound = true;  // false when the URW files were missing and widths are estimates
};

// The ink box of the glyph loaded in the face's slot (unscaled), in 1/1000 em.
TFontEncoding::TInk LoadedGlyphInk(FT_Face face);

// Loads metrics on first use and keeps each (font, code page) encoding for the document.
class TBase14Metrics {
 public:
  TBase14Metrics();
  ~TBase14Metrics();
  TBase14Metrics(const TBase14Metrics&) = delete;
  TBase14Metrics& operator=(const TBase14Metrics&) = delete;

  // codePage 0 (or a symbol font) means the font's built-in encoding.
  const TFontEncoding& Encoding(TBase14 font, int codePage);

 private:
  struct TFreeType;
  std::unique_ptr<TFreeType> ft_;
  std::map<std::pair<TBase14, int>, std::unique_ptr<TFontEncoding>> cache_;
};

}  // namespace kelvra::pdf
