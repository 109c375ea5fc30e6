/*
 * Turns a font request into a cached face and a byte-level glyph table, and derives GDI-style
 * metrics from it. Resolve normalises the name, asks fontconfig through Match for a file whose
 * family really is the one requested, falls back to Arial or Symbol, opens the file once through
 * OpenFace and builds a TResolvedFont that precomputes glyph and advance for all 256 bytes.
 * TFontFace reads FreeType and the sfnt tables once in its constructor and repairs missing
 * metrics. ComputeTextMetric and ComputeCharWidths scale those font units with a TFontScale from
 * ForHeight. The resolver's maps own every face and resolved font and hand them out by reference.
 */
#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/text.h"
#include "platform/win_math.h"

namespace kelvra {
namespace {

// Our own answers for the faces documents name most; fontconfig's aliases differ between
// machines, ours do not. Names not listed are looked up as they are.
struct TAlias {
  const char* Name;
  const char* Family;
};
// Looked up case-insensitively, first hit wins; the symbol faces and Tahoma map to themselves.
constexpr TAlias kAliases[] = {
    {"Arial", "Liberation Sans"},          {"Helvetica", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"}, {"Times", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},    {"Courier", "Liberation Mono"},
    {"Consolas", "Liberation Mono"},       {"Lucida Console", "Liberation Mono"},
    {"Calibri", "Carlito"},                {"Cambria", "Caladea"},
    {"Symbol", "Symbol"},                  {"Wingdings", "Wingdings"},
    {"Webdings", "Webdings"},              {"Tahoma", "Tahoma"},
};

// The face that replaces a text face nobody has installed, as Windows falls back to Arial.
constexpr const char* kDefaultFace = "Arial";

// Windows names script variants of its core faces with a suffix ("Arial CE", "Times New Roman
// Cyr") and substitutes the plain face; the character set then selects the code page.
constexpr const char* kScriptSuffixes[] = {" CE", " CYR", " Greek", " Tur", " Baltic"};

}  // namespace

// Compares case-insensitively, so " CYR" also strips "Cyr"; the name must be longer than the
// suffix, and only the first suffix found is removed: "Arial CE" becomes "Arial".
std::string TFontResolver::StripScriptSuffix(const std::string& name) {
  for (const char* suffix : kScriptSuffixes) {
    const size_t n = std::char_traits<char>::length(suffix);
    if (name.size() > n && SameText(std::string_view(name).substr(name.size() - n), suffix))
      return name.substr(0, name.size() - n);
  }
  return name;
}

// ---------------------------------------------------------------------------------------------
// TFontFace

TFontFace::TFontFace(FT_Library library, std::string path, int faceIndex)
    : path_(std::move(path)), faceIndex_(faceIndex) {
  if (FT_New_Face(library, path_.c_str(), faceIndex_, &face_) != 0 || !face_) {
    face_ = nullptr;
    throw EFontNotFound("Cannot open font file " + path_);
  }
  // Bitmap-only faces and faces without an em size are refused; the face is closed here because a
  // constructor that throws runs no destructor.
  if (!FT_IS_SCALABLE(face_) || face_->units_per_EM == 0) {
    FT_Done_Face(face_);
    face_ = nullptr;
    throw EFontNotFound("Font file " + path_ + " holds no outline font");
  }
  // Names default to empty when FreeType has none; bold and italic come from FreeType's style
  // flags, not from the weight class.
  family_ = face_->family_name ? face_->family_name : "";
  style_ = face_->style_name ? face_->style_name : "";
  if (const char* ps = FT_Get_Postscript_Name(face_)) postScriptName_ = ps;
  unitsPerEm_ = face_->units_per_EM;
  bold_ = (face_->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  italic_ = (face_->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  fixedPitch_ = FT_IS_FIXED_WIDTH(face_);
  bbox_ = {static_cast<int>(face_->bbox.xMin), static_cast<int>(face_->bbox.yMin),
           static_cast<int>(face_->bbox.xMax), static_cast<int>(face_->bbox.yMax)};

  // Without an hhea table FreeType's own values stand in and the line gap is what the height
  // leaves over: height 2355, ascender 1854 and descender -434 give 67, never below 0.
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HHEA));
  if (hhea) {
    hheaAscender_ = hhea->Ascender;
    hheaDescender_ = hhea->Descender;
    hheaLineGap_ = hhea->Line_Gap;
    maxAdvance_ = hhea->advance_Width_Max;
  } else {
    hheaAscender_ = face_->ascender;
    hheaDescender_ = face_->descender;
    hheaLineGap_ = std::max(0, face_->height - (face_->ascender - face_->descender));
    maxAdvance_ = face_->max_advance_width;
  }
  winAscent_ = hheaAscender_;
  winDescent_ = -hheaDescender_;
  // The Windows metrics start from hhea with the descent made positive and are replaced by OS/2
  // when that table exists and its version is not 0xFFFF; cap height is read only from OS/2
  // version 2 on.
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF) {
    winAscent_ = os2->usWinAscent;
    winDescent_ = os2->usWinDescent;
    fsType_ = os2->fsType;
    weightClass_ = os2->usWeightClass;
    avgCharWidth_ = os2->xAvgCharWidth;
    if (os2->version >= 2) capHeight_ = os2->sCapHeight;
  } else {
    weightClass_ = bold_ ? 700 : 400;
  }
  // A font that leaves its vertical metrics empty still needs a line: take the outline box.
  if (winAscent_ + winDescent_ <= 0) {
    // Example: 2048 units per em and an empty box give ascent 1638 and descent 409.
    winAscent_ = bbox_.YMax > 0 ? bbox_.YMax : unitsPerEm_ * 4 / 5;
    winDescent_ = bbox_.YMin < 0 ? -bbox_.YMin : unitsPerEm_ / 5;
  }
  // Checked after the Windows values, so an empty hhea span borrows the repaired Windows span.
  if (hheaAscender_ - hheaDescender_ <= 0) {
    hheaAscender_ = winAscent_;
    hheaDescender_ = -winDescent_;
  }
  // italicAngle is 16.16 fixed point: -786432 becomes -12.0 degrees.
  if (auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face_, FT_SFNT_POST)))
    italicAngle_ = static_cast<double>(post->italicAngle) / 65536.0;

  // cmap priority: a (3,10) table always wins, otherwise the first (3,1) or platform-0 table met
  // is kept; for (3,0) and (1,0) the last one listed is kept.
  for (int i = 0; i < face_->num_charmaps; ++i) {
    const FT_CharMap cm = face_->charmaps[i];
    if (cm->platform_id == 3 && cm->encoding_id == 10) unicodeCmap_ = i;
    else if (cm->platform_id == 3 && cm->encoding_id == 1 && unicodeCmap_ < 0) unicodeCmap_ = i;
    else if (cm->platform_id == 0 && unicodeCmap_ < 0) unicodeCmap_ = i;
    else if (cm->platform_id == 3 && cm->encoding_id == 0) symbolCmap_ = i;
    else if (cm->platform_id == 1 && cm->encoding_id == 0) macCmap_ = i;
  }

  // Runs after the cmap scan because GlyphForUnicode needs unicodeCmap_; cap height comes from the
  // unscaled top bearing of 'H', else 70% of the hhea ascender (1854 gives 1297).
  if (capHeight_ <= 0) {
    const uint32_t h = GlyphForUnicode('H');
    if (h && FT_Load_Glyph(face_, h, FT_LOAD_NO_SCALE) == 0)
      capHeight_ = static_cast<int>(face_->glyph->metrics.horiBearingY);
    if (capHeight_ <= 0) capHeight_ = hheaAscender_ * 7 / 10;
  }
  // Average width is the advance of 'x', or half an em when the face has no 'x'.
  if (avgCharWidth_ <= 0) {
    const uint32_t x = GlyphForUnicode('x');
    avgCharWidth_ = x ? AdvanceUnits(x) : unitsPerEm_ / 2;
  }
}

TFontFace::~TFontFace() {
  if (face_) FT_Done_Face(face_);
}

// FreeType keeps one active charmap per face, so every lookup selects its own table first; a
// missing table or a failed switch gives glyph 0.
uint32_t TFontFace::GlyphInCmap(int cmapIndex, uint32_t code) const {
  if (cmapIndex < 0) return 0;
  if (FT_Set_Charmap(face_, face_->charmaps[cmapIndex]) != 0) return 0;
  return FT_Get_Char_Index(face_, code);
}

uint32_t TFontFace::GlyphForUnicode(char32_t ch) const { return GlyphInCmap(unicodeCmap_, ch); }
uint32_t TFontFace::GlyphForSymbolCode(uint32_t code) const { return GlyphInCmap(symbolCmap_, code); }
uint32_t TFontFace::GlyphForMacRoman(uint8_t code) const { return GlyphInCmap(macCmap_, code); }

// Glyph 0 ends FreeType's walk, so a cmap with no entries never calls visit.
void TFontFace::ForEachUnicode(const std::function<void(char32_t, uint32_t)>& visit) const {
  if (unicodeCmap_ < 0 || FT_Set_Charmap(face_, face_->charmaps[unicodeCmap_]) != 0) return;
  FT_UInt glyph = 0;
  for (FT_ULong ch = FT_Get_First_Char(face_, &glyph); glyph != 0; ch = FT_Get_Next_Char(face_, ch, &glyph))
    visit(static_cast<char32_t>(ch), glyph);
}

// FT_LOAD_NO_SCALE gives unhinted font units; a FreeType error counts as width 0.
int TFontFace::AdvanceUnits(uint32_t glyph) const {
  FT_Fixed advance = 0;
  if (FT_Get_Advance(face_, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
  return static_cast<int>(advance);
}

// ---------------------------------------------------------------------------------------------
// TResolvedFont

TResolvedFont::TResolvedFont(const TFontFace& face, const TFontRequest& request, bool symbol,
                             bool substituted)
    : face_(&face),
      requestedName_(request.FaceName),
      symbolFamily_(SameText(face.FamilyName(), "Symbol")),
      symbol_(symbol),
      symbolFace_(symbol && ((face.HasSymbolCmap() && !face.HasUnicodeCmap()) ||
                             TFontResolver::IsSymbolFaceName(face.FamilyName()))),
      substituted_(substituted),
      charset_(symbol ? SYMBOL_CHARSET : (request.Charset == DEFAULT_CHARSET ? ANSI_CHARSET : request.Charset)),
      bold_(request.Bold),
      italic_(request.Italic),
      simulatedBold_(request.Bold && !face.IsBold()),
      simulatedItalic_(request.Italic && !face.IsItalic()) {
  // Precomputes glyph and advance for every byte so later lookups are array reads; a byte no cmap
  // maps keeps glyph 0 and gets the advance of glyph 0.
  const int codePage = CodePage();
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    uint32_t g = 0;
    if (symbol_) {
      g = face.GlyphForSymbolCode(0xF000u + byte);
      if (!g) g = face.GlyphForSymbolCode(byte);
      if (!g) g = face.GlyphForMacRoman(byte);
      if (!g) g = face.GlyphForUnicode(byte);
    } else {
      g = face.GlyphForUnicode(CodePageToUnicode(codePage, byte));
    }
    glyphs_[b] = g;
    advances_[b] = face.AdvanceUnits(g);
  }
  // Only a text face used as a symbol font needs stored characters; UnicodeForByte derives the
  // others.
  if (!symbol_ || symbolFace_) return;
  // The letters a text face shows for symbol bytes: the byte itself where the face maps it to
  // the same glyph (ASCII, in practice), else the first character the face gives that glyph.
  int open = 0;
  // The first pass settles bytes whose Unicode glyph is the same one; open counts the rest, so
  // when none are left the glyph map is never built.
  for (int b = 0; b < 256; ++b) {
    if (!glyphs_[b]) continue;
    if (face.GlyphForUnicode(static_cast<char32_t>(b)) == glyphs_[b]) textUnicodes_[b] = static_cast<char32_t>(b);
    else ++open;
  }
  if (open == 0) return;
  std::unordered_map<uint32_t, char32_t> characterOfGlyph;
  // emplace keeps the first entry per glyph and the walk goes in character order, so a glyph
  // shared by several characters gets the lowest; bytes whose glyph no character reaches keep 0.
  face.ForEachUnicode([&](char32_t ch, uint32_t glyph) { characterOfGlyph.emplace(glyph, ch); });
  for (int b = 0; b < 256; ++b)
    if (glyphs_[b] && !textUnicodes_[b])
      if (auto it = characterOfGlyph.find(glyphs_[b]); it != characterOfGlyph.end()) textUnicodes_[b] = it->second;
}

// For the Symbol family a byte SymbolFaceToUnicode maps to 0 falls through to U+F000 + byte, like
// the other symbol faces.
char32_t TResolvedFont::UnicodeForByte(uint8_t byte) const {
  if (!symbol_) return CodePageToUnicode(CodePage(), byte);
  if (!symbolFace_) return textUnicodes_[byte];
  if (symbolFamily_)
    if (char32_t u = SymbolFaceToUnicode(byte)) return u;
  return 0xF000u + byte;
}

// ---------------------------------------------------------------------------------------------
// Metrics

int32_t TFontScale::Scale(int32_t units) const { return Den == 0 ? 0 : MulDiv(units, Num, Den); }

// Negative heights set the em: -12 on a 2048-unit face gives 12/2048, so 1854 units scale to 11.
// Positive heights set the cell: 16 with ascent 1854 and descent 434 gives 16/2288. Zero uses the
// default em height, at least 1; an empty cell falls back to the em.
TFontScale TFontScale::ForHeight(const TFontFace& face, int32_t height, int32_t defaultEmHeight) {
  if (height < 0) return {-height, face.UnitsPerEm()};
  if (height == 0) return {std::max(1, defaultEmHeight), face.UnitsPerEm()};
  const int cell = face.WinAscent() + face.WinDescent();
  return {height, cell > 0 ? cell : face.UnitsPerEm()};
}

// Each field is scaled and rounded on its own, so tmHeight is the sum of the rounded ascent and
// descent, not the scaled cell.
TTextMetric ComputeTextMetric(const TResolvedFont& font, const TFontScale& scale, int32_t resolution,
                              bool underline, bool strikeOut) {
  const TFontFace& face = font.Face();
  TTextMetric tm;
  tm.tmAscent = scale.Scale(face.WinAscent());
  tm.tmDescent = scale.Scale(face.WinDescent());
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  // The part of the cell above the em; 0 when the em is larger than the cell.
  tm.tmInternalLeading = std::max(0, scale.Scale(face.WinAscent() + face.WinDescent() - face.UnitsPerEm()));
  const int hheaSpan = face.HheaAscender() - face.HheaDescender();
  const int winSpan = face.WinAscent() + face.WinDescent();
  // The hhea line gap less what the Windows cell already adds over the hhea span: equal spans with
  // gap 67 give 67 units, a Windows cell 100 units taller leaves 0.
  tm.tmExternalLeading = std::max(0, scale.Scale(face.HheaLineGap() - (winSpan - hheaSpan)));
  tm.tmAveCharWidth = scale.Scale(face.AvgCharWidth());
  tm.tmMaxCharWidth = scale.Scale(face.MaxAdvance());
  // Reports the requested weight, not the face's weight class.
  tm.tmWeight = font.Bold() ? 700 : 400;
  tm.tmDigitizedAspectX = resolution;
  tm.tmDigitizedAspectY = resolution;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = font.IsSymbol() ? 0x20 : 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = font.Italic() ? 0xFF : 0;
  tm.tmUnderlined = underline ? 0xFF : 0;
  tm.tmStruckOut = strikeOut ? 0xFF : 0;
  // Vector, TrueType; the "fixed pitch" bit set means variable pitch, as the platform defines it.
  uint8_t family = 0x00;
  // Symbol fonts take family bits 0x50 even when fixed pitch; fixed-pitch text faces take 0x30,
  // others 0.
  if (font.IsSymbol()) family = 0x50;
  else if (face.IsFixedPitch()) family = 0x30;
  tm.tmPitchAndFamily = static_cast<uint8_t>(0x02 | 0x04 | (face.IsFixedPitch() ? 0 : 0x01) | family);
  tm.tmCharSet = static_cast<uint8_t>(font.Charset());
  return tm;
}

// Example: advance 1139 at 12/2048 is 6.67, rounded to 7, and a simulated bold makes it 8.
void ComputeCharWidths(const TResolvedFont& font, const TFontScale& scale, int32_t widths[256]) {
  // An emboldened face is one device pixel wider a character than its outlines say.
  const int32_t bold = font.SimulatedBold() ? 1 : 0;
  for (int b = 0; b < 256; ++b) widths[b] = scale.Scale(font.AdvanceUnits(static_cast<uint8_t>(b))) + bold;
}

// ---------------------------------------------------------------------------------------------
// TFontResolver

TFontResolver::TFontResolver(const std::vector<std::string>& fontDirs) {
  // When fontconfig fails the FreeType library is released before throwing, since no destructor
  // runs for a constructor that throws.
  if (FT_Init_FreeType(&library_) != 0) throw Exception("FreeType cannot be initialised");
  config_ = FcInitLoadConfigAndFonts();
  if (!config_) {
    FT_Done_FreeType(library_);
    throw Exception("fontconfig cannot be initialised");
  }
  // The TrueType Symbol, Wingdings, Webdings and Tahoma live outside fontconfig's folders.
  for (const auto& dir : fontDirs) FcConfigAppFontAddDir(config_, reinterpret_cast<const FcChar8*>(dir.c_str()));
}

// Order matters: resolved fonts point at faces, and faces must be closed before the FreeType
// library they were opened with.
TFontResolver::~TFontResolver() {
  resolved_.clear();
  faces_.clear();
  if (config_) FcConfigDestroy(config_);
  if (library_) FT_Done_FreeType(library_);
}

// Built on first use with the default font folders and kept for the rest of the process; a
// construction error reaches that first caller.
TFontResolver& TFontResolver::Default() {
  static TFontResolver resolver;
  return resolver;
}

std::string TFontResolver::AliasFamily(const std::string& faceName) {
  for (const auto& a : kAliases)
    if (SameText(faceName, a.Name)) return a.Family;
  return faceName;
}

bool TFontResolver::IsSymbolFaceName(const std::string& faceName) {
  return SameText(faceName, "Symbol") || SameText(faceName, "Wingdings") || SameText(faceName, "Webdings");
}

// Substitution has to run before FcFontMatch, and fontconfig returns its nearest font even for
// unknown families, so a match counts only when one of its family names equals the request and it
// is an outline font; path and index change only on success.
bool TFontResolver::Match(const std::string& family, bool bold, bool italic, std::string& path, int& index) {
  if (family.empty()) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  FcConfigSubstitute(config_, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config_, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;

  bool familyMatches = false;
  FcChar8* value = nullptr;
  // A font can list several family names, and any of them may be the requested one.
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i)
    if (SameText(reinterpret_cast<const char*>(value), family)) familyMatches = true;
  FcBool outline = FcFalse;
  FcPatternGetBool(match, FC_OUTLINE, 0, &outline);
  FcChar8* file = nullptr;
  int faceIndex = 0;
  const bool ok = familyMatches && outline && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
  if (ok) {
    path = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) != FcResultMatch) faceIndex = 0;
    index = faceIndex & 0xFFFF;  // the upper bits name a variable-font instance
  }
  FcPatternDestroy(match);
  return ok;
}

bool TFontResolver::AddFontDirectory(const std::string& dir) {
  return FcConfigAppFontAddDir(config_, reinterpret_cast<const FcChar8*>(dir.c_str())) == FcTrue;
}

// Faces are keyed by path and face index; a face that throws while opening is never inserted, so a
// later call tries again.
const TFontFace& TFontResolver::OpenFace(const std::string& path, int faceIndex) {
  auto key = std::make_pair(path, faceIndex);
  auto it = faces_.find(key);
  if (it == faces_.end()) it = faces_.emplace(key, std::make_unique<TFontFace>(library_, path, faceIndex)).first;
  return *it->second;
}

// The cache key is the upper-cased name as given, the style and the normalised charset, so names
// that differ only in case share one entry; failures are never cached.
const TResolvedFont& TFontResolver::Resolve(const TFontRequest& request) {
  // The default character set is ANSI: both are one font, so that a run handed over with either
  // finds the same face, metrics and PDF font.
  const int charset = request.Charset == DEFAULT_CHARSET ? ANSI_CHARSET : request.Charset;
  auto key = std::make_tuple(UpperCase(request.FaceName), request.Bold, request.Italic, charset);
  if (auto it = resolved_.find(key); it != resolved_.end()) return *it->second;

  // Trimming and the default apply after the key is built, so an empty name resolves to the
  // default face.
  std::string name = Trim(request.FaceName);
  if (name.empty()) name = kDefaultFace;
  // Suffixes are stripped before the symbol test and the alias lookup, so "Arial CE" looks up
  // Arial's alias.
  const std::string base = StripScriptSuffix(name);
  const bool symbolName = IsSymbolFaceName(base);

  std::string path;
  int index = 0;
  bool substituted = false;
  if (!Match(AliasFamily(base), request.Bold, request.Italic, path, index)) {
    // A face the documents name by itself but nobody installed: Windows substitutes its default
    // face, or a symbol face when symbol glyphs were asked for. A symbol face itself has no
    // substitute that would show the right glyphs.
    if (symbolName)
      throw EFontNotFound("Font \"" + name + "\" is not installed (the package fonts-wine provides it)");
    // A symbol charset request falls back to Symbol, any other to Arial, which the alias table
    // sends to Liberation Sans; the requested style is kept.
    const std::string fallback = request.Charset == SYMBOL_CHARSET ? "Symbol" : kDefaultFace;
    if (!Match(AliasFamily(fallback), request.Bold, request.Italic, path, index))
      throw EFontNotFound("Font \"" + name + "\" and its substitute \"" + fallback + "\" are not installed");
    substituted = true;
  }
  const TFontFace& face = OpenFace(path, index);
  // Symbol behaviour follows from the name, the charset or a face with a (3,0) cmap and no Unicode
  // cmap; a fallback to Symbol is symbol through its charset.
  const bool symbol = symbolName || request.Charset == SYMBOL_CHARSET ||
                      (!face.HasUnicodeCmap() && face.HasSymbolCmap());
  auto font = std::make_unique<TResolvedFont>(face, request, symbol, substituted);
  // The unique_ptr keeps each font at a fixed address, so returned references stay valid as the
  // map grows.
  return *resolved_.emplace(key, std::move(font)).first->second;
}

}  // namespace kelvra
