#pragma once
// The font resolver: from a face name, style and character set to a font file, its glyphs and
// the text metrics Windows would report for it. Layout measuring and the PDF engine library
// both use it, so the widths a PDF carries are the widths layout broke lines with.
//
// fontconfig finds files, FreeType reads them. fontconfig always answers something (DejaVu for
// names it does not know), so the resolver compares the family it got with the one it asked
// for and decides itself what replaces a missing face; a symbol face never falls back to a text
// face unnoticed, and a face the project relies on that is missing raises EFontNotFound.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/code_pages.h"
#include "platform/exceptions.h"

typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_LibraryRec_* FT_Library;
typedef struct _FcConfig FcConfig;

namespace kelvra {

class EFontNotFound : public Exception {
 public:
  using Exception::Exception;
};

// The folder of the TrueType Symbol, Wingdings, Webdings and Tahoma faces.
inline constexpr const char* kWineFontDir = "/usr/share/wine/fonts";

// What a font is asked for by.
struct TFontRequest {
  std::string FaceName;
  bool Bold = false;
  bool Italic = false;
  int Charset = DEFAULT_CHARSET;
};

// One face of one font file, opened once and kept while its resolver lives. All metric values
// are in font units.
class TFontFace {
 public:
  TFontFace(FT_Library library, std::string path, int faceIndex);
  ~TFontFace();
  TFontFace(const TFontFace&) = delete;
  TFontFace& operator=(const TFontFace&) = delete;

  const std::string& FilePath() const { return path_; }
  int FaceIndex() const { return faceIndex_; }
  const std::string& FamilyName() const { return family_; }
  const std::string& StyleName() const { return style_; }
  const std::string& PostScriptName() const { return postScriptName_; }
  FT_Face Handle() const { return face_; }

  int UnitsPerEm() const { return unitsPerEm_; }
  bool IsBold() const { return bold_; }
  bool IsItalic() const { return italic_; }
  bool IsFixedPitch() const { return fixedPitch_; }
  // OS/2 fsType: the embedding licence bits (0 when the font has no OS/2 table).
  uint16_t FsType() const { return fsType_; }
  uint16_t WeightClass() const { return weightClass_; }

  // The vertical metrics GDI reads: OS/2 usWinAscent/usWinDescent, hhea ascender, descender
  // (negative) and line gap. A font without an OS/2 table uses hhea for the Windows values.
  int WinAscent() const { return winAscent_; }
  int WinDescent() const { return winDescent_; }
  int HheaAscender() const { return hheaAscender_; }
  int HheaDescender() const { return hheaDescender_; }
  int HheaLineGap() const { return hheaLineGap_; }
  int AvgCharWidth() const { return avgCharWidth_; }
  int MaxAdvance() const { return maxAdvance_; }

  // Font descriptor values: bounding box, typographic ascent/descent (descent negative), cap
  // height (from OS/2, else the 'H' outline, else 70% of the ascent), italic angle in degrees.
  struct TBBox {
    int XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  };
  const TBBox& BBox() const { return bbox_; }
  int Ascent() const { return hheaAscender_; }
  int Descent() const { return hheaDescender_; }
  int CapHeight() const { return capHeight_; }
  double ItalicAngle() const { return italicAngle_; }

  // cmap queries; 0 is the missing glyph.
  bool HasUnicodeCmap() const { return unicodeCmap_ >= 0; }
  bool HasSymbolCmap() const { return symbolCmap_ >= 0; }
  uint32_t GlyphForUnicode(char32_t ch) const;
  uint32_t GlyphForSymbolCode(uint32_t code) const;  // (3,0) cmap
  uint32_t GlyphForMacRoman(uint8_t code) const;     // (1,0) cmap
  // Calls `visit(character, glyph)` for every entry of the Unicode cmap, in character order.
  void ForEachUnicode(const std::function<void(char32_t, uint32_t)>& visit) const;
  // Unhinted advance width in font units.
  int AdvanceUnits(uint32_t glyph) const;

 private:
  uint32_t GlyphInCmap(int cmapIndex, uint32_t code) const;

  FT_Face face_ = nullptr;
  std::string path_;
  int faceIndex_ = 0;
  std::string family_, style_, postScriptName_;
  int unitsPerEm_ = 1000;
  bool bold_ = false, italic_ = false, fixedPitch_ = false;
  uint16_t fsType_ = 0, weightClass_ = 400;
  int winAscent_ = 0, winDescent_ = 0, hheaAscender_ = 0, hheaDescender_ = 0, hheaLineGap_ = 0;
  int avgCharWidth_ = 0, maxAdvance_ = 0, capHeight_ = 0;
  double italicAngle_ = 0;
  TBBox bbox_;
  int unicodeCmap_ = -1, symbolCmap_ = -1, macCmap_ = -1;
};

// How a style the face lacks is drawn, as the platform's font engine makes it: bold strokes the
// outline with this fraction of the em (so it grows by half of it on every side) and widens
// every advance by one device pixel; italic slants the glyphs by this shear (tan 12 degrees).
constexpr double kSimulatedBoldStroke = 1.0 / 24;
constexpr double kSimulatedItalicShear = 0.2126;

// A face chosen for one request, with the byte-to-glyph rule of its character set. Symbol fonts
// (character set 2, and "Symbol", "Wingdings", "Webdings" whatever was asked) look a byte up in
// the (3,0) cmap at 0xF000 + byte, then in (1,0), then in the Unicode cmap with the byte; text
// fonts map the byte through the character set's code page to Unicode.
class TResolvedFont {
 public:
  TResolvedFont(const TFontFace& face, const TFontRequest& request, bool symbol, bool substituted);

  const TFontFace& Face() const { return *face_; }
  const std::string& RequestedName() const { return requestedName_; }
  // True when the face is not the one asked for (an unknown name replaced by the default face).
  bool Substituted() const { return substituted_; }
  bool IsSymbol() const { return symbol_; }
  // A symbol font whose face is one too: its file looks bytes up in a (3,0) cmap and has no
  // Unicode one, or it is the Symbol, Wingdings or Webdings face. A text face asked for with the
  // symbol character set finds its glyphs the symbol way but shows letters: it is written and
  // embedded as a text face.
  bool IsSymbolFace() const { return symbolFace_; }
  // The character set the font reports (tmCharSet): 2 for symbol fonts, 0 for a default request.
  int Charset() const { return charset_; }
  int CodePage() const { return symbol_ ? CP_SYMBOL : CharsetToCodePage(charset_); }
  // Bold or italic asked for but the face is not: Windows would simulate it.
  bool SimulatedBold() const { return simulatedBold_; }
  bool SimulatedItalic() const { return simulatedItalic_; }
  bool Bold() const { return bold_; }
  bool Italic() const { return italic_; }

  uint32_t GlyphForByte(uint8_t byte) const { return glyphs_[byte]; }
  int AdvanceUnits(uint8_t byte) const { return advances_[byte]; }
  // The character a byte stands for: the code page's for text fonts; for the "Symbol" face its
  // symbol encoding; for other symbol faces U+F000 + byte (their glyphs have no characters); for
  // a text face asked for as a symbol font the character its face maps to the byte's glyph.
  char32_t UnicodeForByte(uint8_t byte) const;

 private:
  const TFontFace* face_;
  std::string requestedName_;
  bool symbolFamily_;
  bool symbol_, symbolFace_, substituted_;
  int charset_;
  bool bold_, italic_, simulatedBold_, simulatedItalic_;
  std::array<uint32_t, 256> glyphs_{};
  std::array<int32_t, 256> advances_{};
  std::array<char32_t, 256> textUnicodes_{};  // a text face asked for as a symbol font
};

// Font units to device units at one size: value * Num / Den, rounded half away from zero.
struct TFontScale {
  int32_t Num = 1;
  int32_t Den = 1;
  int32_t Scale(int32_t units) const;
  // The scale of a logical font height in device units: negative for the em height (character
  // height), positive for the cell height (ascent + descent), 0 for the default height.
  static TFontScale ForHeight(const TFontFace& face, int32_t height, int32_t defaultEmHeight);
};

// The text metrics record with the members GDI reports.
struct TTextMetric {
  int32_t tmHeight = 0, tmAscent = 0, tmDescent = 0, tmInternalLeading = 0, tmExternalLeading = 0;
  int32_t tmAveCharWidth = 0, tmMaxCharWidth = 0, tmWeight = 0, tmOverhang = 0;
  int32_t tmDigitizedAspectX = 0, tmDigitizedAspectY = 0;
  uint8_t tmFirstChar = 0, tmLastChar = 0, tmDefaultChar = 0, tmBreakChar = 0;
  uint8_t tmItalic = 0, tmUnderlined = 0, tmStruckOut = 0, tmPitchAndFamily = 0, tmCharSet = 0;
};

// Text metrics as Windows computes them from OS/2 and hhea, each value scaled and rounded on
// its own. resolution is the device's pixels per inch (the digitised aspect).
TTextMetric ComputeTextMetric(const TResolvedFont& font, const TFontScale& scale, int32_t resolution,
                              bool underline = false, bool strikeOut = false);
// Advance widths of bytes 0-255: unhinted advances, rounded per character at the scale; a bold
// the face lacks adds one device pixel to each.
void ComputeCharWidths(const TResolvedFont& font, const TFontScale& scale, int32_t widths[256]);

class TFontResolver {
 public:
  // fontDirs: folders added to fontconfig's own (the wine faces by default).
  explicit TFontResolver(const std::vector<std::string>& fontDirs = {kWineFontDir});
  ~TFontResolver();
  TFontResolver(const TFontResolver&) = delete;
  TFontResolver& operator=(const TFontResolver&) = delete;

  // The resolver shared by layout and the PDF engine library in this process. Like the
  // system's own font table it is a cache: it changes no result, only saves reopening files.
  static TFontResolver& Default();

  // The font for a request; the result lives as long as the resolver. Raises EFontNotFound when
  // neither the face nor its required replacement is installed.
  const TResolvedFont& Resolve(const TFontRequest& request);
  // A face by file, opened once.
  const TFontFace& OpenFace(const std::string& path, int faceIndex = 0);
  // Faces of one more folder become resolvable by their names (a test's own fonts).
  bool AddFontDirectory(const std::string& dir);

  // The family our alias table gives a face name ("Arial" -> "Liberation Sans"), or the name.
  static std::string AliasFamily(const std::string& faceName);
  // "Symbol", "Wingdings" and "Webdings": always symbol fonts, whatever character set is asked.
  static bool IsSymbolFaceName(const std::string& faceName);
  // The face of a script variant's name ("Arial CE", "Times New Roman Cyr"), or the name.
  static std::string StripScriptSuffix(const std::string& name);

 private:
  // The file fontconfig chooses for a family and style, when its family is the one asked for.
  bool Match(const std::string& family, bool bold, bool italic, std::string& path, int& index);

  FT_Library library_ = nullptr;
  FcConfig* config_ = nullptr;
  std::map<std::pair<std::string, int>, std::unique_ptr<TFontFace>> faces_;
  std::map<std::tuple<std::string, bool, bool, int>, std::unique_ptr<TResolvedFont>> resolved_;
};

}  // namespace kelvra
