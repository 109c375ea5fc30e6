/*
 * Builds, for each of the 14 standard PDF fonts and a code page, a per-byte table of Unicode
 * value, glyph name, advance width in thousandths of an em and ink box. The data is read through
 * FreeType from the matching URW font files under the system font directories. MapFaceToBase14
 * chooses one of the 14 fonts for a document face name. TBase14Metrics::Encoding builds each font
 * and code-page table on first request and caches it. When no font file opens, the table holds
 * estimated widths and MetricsFound is cleared; otherwise InkKnown is set.
 */
#include "pdfengine/base14_fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "pdfengine/code_pages.h"
#include "pdfengine/glyph_names.h"
#include "platform/text.h"

namespace kelvra::pdf {
namespace {

struct TFontInfo {
  const char* pdfName;
  const char* urwFile;
};

// Ordered so that an index is family * 4 + style (family 0 Helvetica, 1 Times, 2 Courier; bold
// adds 1, italic adds 2), which MapFaceToBase14 and the Courier range test in Encoding rely on.
constexpr TFontInfo kFonts[14] = {
    {"Helvetica", "NimbusSans-Regular"},       {"Helvetica-Bold", "NimbusSans-Bold"},
    {"Helvetica-Oblique", "NimbusSans-Italic"}, {"Helvetica-BoldOblique", "NimbusSans-BoldItalic"},
    {"Times-Roman", "NimbusRoman-Regular"},     {"Times-Bold", "NimbusRoman-Bold"},
    {"Times-Italic", "NimbusRoman-Italic"},     {"Times-BoldItalic", "NimbusRoman-BoldItalic"},
    {"Courier", "NimbusMonoPS-Regular"},        {"Courier-Bold", "NimbusMonoPS-Bold"},
    {"Courier-Oblique", "NimbusMonoPS-Italic"}, {"Courier-BoldOblique", "NimbusMonoPS-BoldItalic"},
    {"Symbol", "StandardSymbolsPS"},            {"ZapfDingbats", "D050000L"},
};

// Tries the three places in order and returns the first path that is a regular file, or empty; the
// error_code overload keeps a missing directory from throwing.
std::string FindFontFile(const char* base) {
  static constexpr std::pair<const char*, const char*> places[] = {
      {"/usr/share/fonts/type1/urw-base35/", ".t1"},
      {"/usr/share/fonts/opentype/urw-base35/", ".otf"},
      {"/usr/share/fonts/X11/Type1/", ".pfb"},
  };
  std::error_code ec;
  for (auto [dir, ext] : places) {
    std::string path = std::string(dir) + base + ext;
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return {};
}

// The Unicode value of a ZapfDingbats code, after the correspondence the Unicode dingbats block
// was laid out from: 0x21-0x7E go to U+2701-U+275E except where that block reuses an existing
// character.
char32_t DingbatUnicode(unsigned code) {
  switch (code) {
    case 0x20: return 0x20;
    case 0x25: return 0x260E;
    case 0x2A: return 0x261B;
    case 0x2B: return 0x261E;
    case 0x48: return 0x2605;
    case 0x6C: return 0x25CF;
    case 0x6E: return 0x25A0;
    case 0x73: return 0x25B2;
    case 0x74: return 0x25BC;
    case 0x75: return 0x25C6;
    case 0x77: return 0x25D7;
    case 0xA8: return 0x2663;
    case 0xA9: return 0x2666;
    case 0xAA: return 0x2665;
    case 0xAB: return 0x2660;
    case 0xD5: return 0x2192;
    case 0xD6: return 0x2194;
    case 0xD7: return 0x2195;
    default: break;
  }
  // Example: 0x21 gives 0x2700 + 1 = U+2701. Codes in no range (0x7F, 0xA0, 0xF0, 0xFF, below
  // 0x20) give 0, which callers treat as having no Unicode value.
  if (code >= 0x21 && code <= 0x7E) return 0x2700 + (code - 0x20);
  if (code >= 0x80 && code <= 0x8D) return 0x2768 + (code - 0x80);
  if (code >= 0xA1 && code <= 0xA7) return 0x2761 + (code - 0xA1);
  if (code >= 0xAC && code <= 0xB5) return 0x2460 + (code - 0xAC);
  if (code >= 0xB6 && code <= 0xD4) return 0x2776 + (code - 0xB6);
  if (code >= 0xD8 && code <= 0xEF) return 0x2798 + (code - 0xD8);
  if (code >= 0xF1 && code <= 0xFE) return 0x27B1 + (code - 0xF1);
  return 0;
}

}  // namespace

// Reads the glyph FreeType last loaded unscaled and returns left, bottom, right, top in
// thousandths of an em, clamped to fit int16. A glyph without area, such as a space, gives an
// empty box. Example: with 2048 units per em, a bearing of 100 becomes 100 * 1000 / 2048 = 48.
TFontEncoding::TInk LoadedGlyphInk(FT_Face face) {
  const FT_Glyph_Metrics& m = face->glyph->metrics;
  if (m.width <= 0 || m.height <= 0 || face->units_per_EM == 0) return {};
  auto scaled = [face](FT_Pos v) {
    return static_cast<int16_t>(std::clamp<int64_t>(int64_t{v} * 1000 / face->units_per_EM, -32000, 32000));
  };
  return {scaled(m.horiBearingX), scaled(m.horiBearingY - m.height), scaled(m.horiBearingX + m.width),
          scaled(m.horiBearingY)};
}

const char* Base14Name(TBase14 font) { return kFonts[static_cast<int>(font)].pdfName; }

bool IsSymbolFont(TBase14 font) { return font == TBase14::Symbol || font == TBase14::ZapfDingbats; }

// Dingbat-like names are tested first, then the exact name "symbol". Monospace hints come before
// serif hints, and a name containing "sans" stays Helvetica. Example: "Times New Roman" with bold
// and italic gives family 1, style 3, index 7, which is Times-BoldItalic.
TBase14 MapFaceToBase14(std::string_view faceName, bool bold, bool italic) {
  std::string face = LowerCase(std::string(faceName));
  auto has = [&face](const char* part) { return face.find(part) != std::string::npos; };
  if (has("wingding") || has("webding") || has("dingbat")) return TBase14::ZapfDingbats;
  if (face == "symbol") return TBase14::Symbol;
  int family = 0;  // Helvetica
  if (has("courier") || has("mono") || has("console") || has("consolas") || has("fixedsys") ||
      has("terminal") || has("typewriter")) {
    family = 2;
  } else if (!has("sans") &&
             (has("times") || has("roman") || has("serif") || has("georgia") || has("garamond") ||
              has("palatino") || has("antiqua") || has("bookman") || has("century") || has("cambria") ||
              has("schoolbook") || has("minion") || has("baskerville"))) {
    family = 1;
  }
  int style = (bold ? 1 : 0) + (italic ? 2 : 0);
  return static_cast<TBase14>(family * 4 + style);
}

struct TBase14Metrics::TFreeType {
  FT_Library library = nullptr;
  // A failed initialisation leaves library null, which Encoding treats like a missing font file.
  TFreeType() {
    if (FT_Init_FreeType(&library)) library = nullptr;
  }
  ~TFreeType() {
    if (library) FT_Done_FreeType(library);
  }
};

TBase14Metrics::TBase14Metrics() : ft_(std::make_unique<TFreeType>()) {}
TBase14Metrics::~TBase14Metrics() = default;

// Symbol fonts share one table for every code page (key 0), and code page 0 means 1252. Each table
// lives behind a unique_ptr in cache_, so the returned reference survives later insertions.
const TFontEncoding& TBase14Metrics::Encoding(TBase14 font, int codePage) {
  bool symbol = IsSymbolFont(font);
  if (symbol) codePage = 0;
  else if (codePage == 0) codePage = 1252;
  auto key = std::make_pair(font, codePage);
  auto found = cache_.find(key);
  if (found != cache_.end()) return *found->second;

  auto enc = std::make_unique<TFontEncoding>();
  TCodePageTable unicode = CodePageToUnicode(codePage);
  FT_Face face = nullptr;
  std::string file = FindFontFile(kFonts[static_cast<int>(font)].urwFile);
  if (ft_->library && !file.empty() && FT_New_Face(ft_->library, file.c_str(), 0, &face) != 0) face = nullptr;
  // A face with 0 units per em is dropped because every width and ink value divides by it.
  if (face && face->units_per_EM == 0) {
    FT_Done_Face(face);
    face = nullptr;
  }

  if (!face) {
    // Without the metric files: a plain estimate (Courier's fixed width is exact).
    enc->MetricsFound = false;
    // Every byte gets the same width: 600 for the four Courier variants, 556 otherwise. Bytes
    // below 32 and bytes with no Unicode value stay unset.
    int estimate = font >= TBase14::Courier && font <= TBase14::CourierBoldOblique ? 600 : 556;
    for (unsigned b = 32; b < 256; ++b) {
      char32_t u = symbol ? (font == TBase14::ZapfDingbats ? DingbatUnicode(b) : 0xF000 + b) : unicode[b];
      if (!u) continue;
      enc->Unicode[b] = u;
      enc->Glyph[b] = GlyphName(u);
      enc->Width[b] = estimate;
    }
    return *cache_.emplace(key, std::move(enc)).first->second;
  }

  enc->InkKnown = true;
  // Records the glyph's ink for the byte and returns its advance in thousandths of an em; 1139
  // units at 2048 per em give 556. A load failure returns 0 and leaves the ink unset.
  auto glyphWidth = [face, &enc](FT_UInt gid, unsigned byte) -> int {
    if (FT_Load_Glyph(face, gid, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return 0;
    enc->Ink[byte] = LoadedGlyphInk(face);
    return static_cast<int>(face->glyph->advance.x * 1000 / face->units_per_EM);
  };
  auto glyphName = [face](FT_UInt gid) -> std::string {
    char name[128] = {};
    if (!FT_HAS_GLYPH_NAMES(face) || FT_Get_Glyph_Name(face, gid, name, sizeof name) != 0) return {};
    return name;
  };

  if (!symbol) {
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    for (unsigned b = 32; b < 256; ++b) {
      char32_t u = unicode[b];
      if (!u || u == 0x7F) continue;
      enc->Unicode[b] = u;
      FT_UInt gid = FT_Get_Char_Index(face, u);
      std::string name = gid ? glyphName(gid) : std::string();
      // A code point the font lacks, or one whose glyph has no name or is .notdef, gets the
      // standard name for that code point and the width of glyph 0.
      if (name.empty() || name == ".notdef") {
        enc->Glyph[b] = GlyphName(u);
        enc->Width[b] = glyphWidth(0, b);
      } else {
        enc->Glyph[b] = name;
        enc->Width[b] = glyphWidth(gid, b);
      }
    }
  } else {
    // Reverse of the Unicode map the font's glyph names give, for text extraction.
    std::unordered_map<FT_UInt, char32_t> gidToUnicode;
    // Only Symbol builds this map. Private-use code points are skipped so that a glyph keeps its
    // real Unicode value. When several code points reach one glyph, the first one iterated stays,
    // because emplace does not overwrite.
    if (font == TBase14::Symbol && FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
      FT_UInt gid = 0;
      FT_ULong cp = FT_Get_First_Char(face, &gid);
      while (gid != 0) {
        if (cp < 0xF000 || cp > 0xF8FF) gidToUnicode.emplace(gid, static_cast<char32_t>(cp));
        cp = FT_Get_Next_Char(face, cp, &gid);
      }
    }
    // Takes the first Adobe custom, Adobe standard or MS symbol charmap; an MS symbol charmap
    // indexes bytes at 0xF000 + byte. Without such a charmap every byte is skipped.
    FT_CharMap builtin = nullptr;
    for (int i = 0; i < face->num_charmaps; ++i) {
      FT_Encoding e = face->charmaps[i]->encoding;
      if (e == FT_ENCODING_ADOBE_CUSTOM || e == FT_ENCODING_ADOBE_STANDARD || e == FT_ENCODING_MS_SYMBOL) {
        builtin = face->charmaps[i];
        break;
      }
    }
    if (builtin) FT_Set_Charmap(face, builtin);
    for (unsigned b = 32; b < 256; ++b) {
      FT_ULong code = builtin && builtin->encoding == FT_ENCODING_MS_SYMBOL ? 0xF000 + b : b;
      FT_UInt gid = builtin ? FT_Get_Char_Index(face, code) : 0;
      if (!gid) continue;
      enc->Glyph[b] = glyphName(gid);
      enc->Width[b] = glyphWidth(gid, b);
      char32_t u = 0;
      if (font == TBase14::ZapfDingbats) {
        u = DingbatUnicode(b);
      } else {
        auto it = gidToUnicode.find(gid);
        u = it != gidToUnicode.end() ? it->second : 0;
      }
      // A byte with no known Unicode value falls back to the private-use value 0xF000 + byte.
      enc->Unicode[b] = u ? u : 0xF000 + b;
    }
  }
  FT_Done_Face(face);
  return *cache_.emplace(key, std::move(enc)).first->second;
}

}  // namespace kelvra::pdf
