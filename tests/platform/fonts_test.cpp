/*
 * Checks the font resolver against fixed expectations. Each test turns a face name, bold and
 * italic flags and a charset into a TResolvedFont through the Default() resolver. It then either
 * measures the font with TFontScale, ComputeTextMetric and ComputeCharWidths, or maps bytes to
 * Unicode and glyph indices. The expected numbers assume the Liberation, Carlito, Caladea, DejaVu
 * and Nimbus faces, and the symbol fonts under /usr/share/wine/fonts, are installed. Equal
 * requests give back the same cached object, so some tests compare addresses.
 */
#include "platform/fonts.h"

#include <gtest/gtest.h>

#include "platform/win_math.h"

namespace kelvra {
namespace {

// Resolves through the process-wide default resolver. The returned reference can be kept because
// equal requests yield the same cached object, as the last test checks. The charset defaults to
// DEFAULT_CHARSET, so tests that depend on it pass one.
const TResolvedFont& Font(const std::string& name, bool bold = false, bool italic = false,
                          int charset = DEFAULT_CHARSET) {
  return TFontResolver::Default().Resolve({name, bold, italic, charset});
}

TEST(FontResolver, LiberationSansTenPointAt600DpiHasTheWindowsMetrics) {
  const auto& font = Font("Arial");
  // -MulDiv(10, 600, 72) is 10 points at 600 dpi: 6000 / 72 = 83.3, giving -83. The negative
  // height asks for a character height, Windows style. That is why tmHeight 93 exceeds 83 by the
  // internal leading of 10 and equals ascent 75 plus descent 18.
  const TFontScale scale = TFontScale::ForHeight(font.Face(), -MulDiv(10, 600, 72), 0);
  const TTextMetric tm = ComputeTextMetric(font, scale, 600);
  EXPECT_EQ(tm.tmHeight, 93);
  EXPECT_EQ(tm.tmAscent, 75);
  EXPECT_EQ(tm.tmDescent, 18);
  EXPECT_EQ(tm.tmInternalLeading, 10);
  EXPECT_EQ(tm.tmExternalLeading, 3);
  // A DEFAULT_CHARSET request must come back reporting ANSI_CHARSET.
  EXPECT_EQ(tm.tmCharSet, ANSI_CHARSET);

  int32_t widths[256];
  ComputeCharWidths(font, scale, widths);
  EXPECT_EQ(widths['W'], 78);
  EXPECT_EQ(widths['i'], 18);
  // Scaling device widths back to 96 dpi rounds to the nearest unit: 78 x 96 / 600 = 12.48 gives
  // 12, and 18 x 96 / 600 = 2.88 gives 3.
  EXPECT_EQ(MulDiv(widths['W'], 96, 600), 12);
  EXPECT_EQ(MulDiv(widths['i'], 96, 600), 3);
}

// One row of the alias table: the requested name and style, the family the face must report, and a
// substring its file path must contain.
struct AliasCase {
  const char* Name;
  bool Bold, Italic;
  const char* Family;
  const char* FileName;
};

class FontAliases : public ::testing::TestWithParam<AliasCase> {};

TEST_P(FontAliases, ResolveToTheirTwins) {
  const AliasCase& c = GetParam();
  const auto& font = Font(c.Name, c.Bold, c.Italic);
  EXPECT_EQ(font.Face().FamilyName(), c.Family);
  // The path only has to contain FileName, so bare names match wherever the face is installed. The
  // trailing dot in "LiberationSans-Bold." keeps it from also matching the BoldItalic file.
  EXPECT_NE(font.Face().FilePath().find(c.FileName), std::string::npos) << font.Face().FilePath();
  EXPECT_FALSE(font.Substituted());
}

// The rows cover names in other letter cases ("arial", "WingDings"), "Arial CE", and style
// combinations of the metric twins; none of them may count as a substitution.
INSTANTIATE_TEST_SUITE_P(
    Table, FontAliases,
    ::testing::Values(AliasCase{"Arial", false, false, "Liberation Sans", "LiberationSans-Regular"},
                      AliasCase{"arial", true, false, "Liberation Sans", "LiberationSans-Bold."},
                      AliasCase{"Times New Roman", false, true, "Liberation Serif", "LiberationSerif-Italic"},
                      AliasCase{"Courier New", true, true, "Liberation Mono", "LiberationMono-BoldItalic"},
                      AliasCase{"Arial CE", false, false, "Liberation Sans", "LiberationSans-Regular"},
                      AliasCase{"Calibri", false, false, "Carlito", "Carlito-Regular"},
                      AliasCase{"Calibri", true, true, "Carlito", "Carlito-BoldItalic"},
                      AliasCase{"Cambria", false, false, "Caladea", "Caladea-Regular"},
                      AliasCase{"Cambria", true, false, "Caladea", "Caladea-Bold."},
                      AliasCase{"Symbol", false, false, "Symbol", "/usr/share/wine/fonts/symbol.ttf"},
                      AliasCase{"Wingdings", false, false, "Wingdings", "/usr/share/wine/fonts/wingding.ttf"},
                      AliasCase{"WingDings", true, false, "Wingdings", "/usr/share/wine/fonts/wingding.ttf"},
                      AliasCase{"Webdings", false, false, "Webdings", "/usr/share/wine/fonts/webdings.ttf"},
                      AliasCase{"Tahoma", false, false, "Tahoma", "/usr/share/wine/fonts/tahoma.ttf"},
                      AliasCase{"DejaVu Sans", false, false, "DejaVu Sans", "DejaVuSans.ttf"},
                      AliasCase{"Nimbus Sans", false, false, "Nimbus Sans", "NimbusSans-Regular.otf"}));

// Calibri text is measured with its metric twin's advances, not with the default face's.
TEST(FontResolver, CalibriMeasuresWithCarlitosAdvances) {
  const auto& calibri = Font("Calibri");
  const auto& carlito = Font("Carlito");
  const auto& arial = Font("Arial");
  // One scale, taken from Calibri's face, serves both Calibri and Carlito so their widths compare
  // directly. Arial gets its own scale at the same 11-point height.
  const TFontScale scale = TFontScale::ForHeight(calibri.Face(), -MulDiv(11, 600, 72), 0);
  int32_t a[256], b[256], c[256];
  ComputeCharWidths(calibri, scale, a);
  ComputeCharWidths(carlito, scale, b);
  ComputeCharWidths(arial, TFontScale::ForHeight(arial.Face(), -MulDiv(11, 600, 72), 0), c);
  for (int ch = 32; ch < 256; ++ch) EXPECT_EQ(a[ch], b[ch]) << ch;
  // Calibri is narrower than the default face that stood in for it.
  int sumCalibri = 0, sumArial = 0;
  for (int ch = 'a'; ch <= 'z'; ++ch) sumCalibri += a[ch], sumArial += c[ch];
  // The sums are cross-multiplied so integers compare as a ratio: Calibri's a to z widths must
  // total less than 19/20, that is 95%, of Arial's.
  EXPECT_LT(sumCalibri * 20, sumArial * 19) << sumCalibri << " " << sumArial;
}

// A bold the face lacks (the Symbol face has none) is one device pixel wider a character.
TEST(FontResolver, SimulatedBoldWidensEveryAdvanceByOneDevicePixel) {
  const auto& regular = Font("Symbol", false, false, SYMBOL_CHARSET);
  const auto& bold = Font("Symbol", true, false, SYMBOL_CHARSET);
  ASSERT_TRUE(bold.SimulatedBold());
  // The bold request reuses the regular face object, so any extra width comes from simulation, not
  // from another font file.
  ASSERT_EQ(&regular.Face(), &bold.Face());
  const TFontScale scale = TFontScale::ForHeight(regular.Face(), -MulDiv(10, 600, 72), 0);
  int32_t r[256], b[256];
  ComputeCharWidths(regular, scale, r);
  ComputeCharWidths(bold, scale, b);
  // Each of the 224 codes from 32 to 255 must grow by exactly one device unit.
  for (int ch = 32; ch < 256; ++ch) EXPECT_EQ(b[ch], r[ch] + 1) << ch;
  // A real bold face keeps its own advances.
  const auto& arialBold = Font("Arial", true);
  int32_t w[256];
  ComputeCharWidths(arialBold, TFontScale::ForHeight(arialBold.Face(), -MulDiv(10, 600, 72), 0), w);
  EXPECT_FALSE(arialBold.SimulatedBold());
  // 78 is also the regular Arial 'W' at this size in the first test, so the real bold face adds no
  // simulated pixel.
  EXPECT_EQ(w['W'], 78);
}

TEST(FontResolver, SymbolFacesAreSymbolFontsWhateverCharsetIsAsked) {
  for (const char* name : {"Symbol", "Wingdings", "Webdings"}) {
    // ANSI_CHARSET is asked for on purpose; the resolver must override it with SYMBOL_CHARSET for
    // these three names.
    const auto& font = Font(name, false, false, ANSI_CHARSET);
    EXPECT_TRUE(font.IsSymbol()) << name;
    EXPECT_EQ(font.Charset(), SYMBOL_CHARSET) << name;
  }
  EXPECT_FALSE(Font("Arial").IsSymbol());
}

TEST(FontResolver, WingdingsBulletHasAGlyph) {
  const auto& font = Font("WingDings");
  // Glyph 0 is the TrueType missing glyph, so a nonzero index and a positive advance show that
  // byte 108 draws something.
  EXPECT_NE(font.GlyphForByte(108), 0u);
  EXPECT_GT(font.AdvanceUnits(108), 0);
}

TEST(FontResolver, UnknownTextFaceFallsBackToTheDefaultFaceVisibly) {
  const auto& font = Font("No Such Face Anywhere");
  EXPECT_TRUE(font.Substituted());
  EXPECT_EQ(font.Face().FamilyName(), "Liberation Sans");
  // With SYMBOL_CHARSET, an unknown name falls back to the Symbol face instead of Liberation Sans,
  // and is still flagged as substituted.
  const auto& symbol = Font("No Such Symbol Face", false, false, SYMBOL_CHARSET);
  EXPECT_TRUE(symbol.Substituted());
  EXPECT_TRUE(symbol.IsSymbol());
  EXPECT_EQ(symbol.Face().FamilyName(), "Symbol");
}

TEST(FontResolver, MissingSymbolFaceFailsLoudly) {
  // Built from an empty vector instead of Default(). Symbol names then throw EFontNotFound rather
  // than substituting, while Arial still resolves.
  TFontResolver withoutWineFonts(std::vector<std::string>{});
  EXPECT_THROW(withoutWineFonts.Resolve({"Wingdings", false, false, SYMBOL_CHARSET}), EFontNotFound);
  EXPECT_NO_THROW(withoutWineFonts.Resolve({"Arial", false, false, ANSI_CHARSET}));
  // The name check ignores case but matches whole names only, so "Wingdings 2" is not a symbol
  // face name.
  EXPECT_TRUE(TFontResolver::IsSymbolFaceName("WINGDINGS"));
  EXPECT_FALSE(TFontResolver::IsSymbolFaceName("Wingdings 2"));
}

TEST(FontResolver, TextBytesMapThroughTheCharsetCodePage) {
  const auto& west = Font("Arial", false, false, ANSI_CHARSET);
  const auto& east = Font("Arial", false, false, EASTEUROPE_CHARSET);
  const auto& cyr = Font("Arial", false, false, RUSSIAN_CHARSET);
  EXPECT_EQ(west.UnicodeForByte(0x80), U'\u20AC');
  EXPECT_EQ(east.UnicodeForByte(0x8A), U'\u0160');
  EXPECT_EQ(cyr.UnicodeForByte(0xC0), U'\u0410');
  // The same byte 0xC0 reaches different glyphs through the code page: U+00C0 under ANSI and
  // U+0410 under RUSSIAN.
  EXPECT_EQ(west.GlyphForByte(0xC0), west.Face().GlyphForUnicode(U'\u00C0'));
  EXPECT_EQ(cyr.GlyphForByte(0xC0), cyr.Face().GlyphForUnicode(U'\u0410'));
  // Without this, both sides of the previous check could be the missing glyph 0 and still compare
  // equal.
  EXPECT_NE(cyr.GlyphForByte(0xC0), 0u);
  EXPECT_EQ(cyr.Charset(), RUSSIAN_CHARSET);
}

TEST(FontResolver, SymbolBytesGiveTheirCharacters) {
  const auto& symbol = Font("Symbol");
  EXPECT_EQ(symbol.UnicodeForByte('a'), U'\u03B1');
  EXPECT_EQ(symbol.UnicodeForByte(0xB7), U'\u2022');
  // The face has no (3,0) cmap; its (1,0) cmap holds the symbol glyphs by byte.
  EXPECT_EQ(symbol.GlyphForByte(0xB7), symbol.Face().GlyphForMacRoman(0xB7));
  EXPECT_NE(symbol.GlyphForByte(0xB7), 0u);
  const auto& wingdings = Font("Wingdings");
  // Wingdings bytes map to U+F000 plus the byte (108 = 0x6C gives U+F06C), and that code is then
  // looked up as a symbol code.
  EXPECT_EQ(wingdings.UnicodeForByte(108), U'\uF06C');
  EXPECT_EQ(wingdings.GlyphForByte(108), wingdings.Face().GlyphForSymbolCode(0xF06C));
}

// A text face asked for with the symbol character set finds its glyphs the symbol way, but it is
// no symbol face: its bytes stand for the letters its glyphs are. The Symbol face standing in
// for an uninstalled symbol font is one.
TEST(FontResolver, TextFaceAskedForAsSymbolShowsLetters) {
  const auto& arial = Font("Arial", false, false, SYMBOL_CHARSET);
  // IsSymbol follows the charset that was asked for, while IsSymbolFace stays false for a text
  // face.
  EXPECT_TRUE(arial.IsSymbol());
  EXPECT_FALSE(arial.IsSymbolFace());
  EXPECT_EQ(arial.UnicodeForByte('B'), U'B');
  EXPECT_EQ(arial.GlyphForByte('B'), arial.Face().GlyphForUnicode(U'B'));
  // Byte 0xE9 finds the (1,0) cmap's glyph, "È" there.
  EXPECT_EQ(arial.GlyphForByte(0xE9), arial.Face().GlyphForMacRoman(0xE9));
  EXPECT_EQ(arial.UnicodeForByte(0xE9), U'\u00C8');
  for (const char* name : {"Wingdings", "Symbol", "No Such Symbol Face"})
    EXPECT_TRUE(Font(name, false, false, SYMBOL_CHARSET).IsSymbolFace()) << name;
  EXPECT_FALSE(Font("Arial").IsSymbolFace());
}

TEST(FontResolver, DescriptorValues) {
  const TFontFace& face = Font("Arial").Face();
  EXPECT_EQ(face.UnitsPerEm(), 2048);
  EXPECT_EQ(face.PostScriptName(), "LiberationSans");
  EXPECT_GT(face.CapHeight(), 1000);
  EXPECT_EQ(face.ItalicAngle(), 0.0);
  // The italic face reports a negative angle, which in PostScript terms means leaning right.
  EXPECT_LT(Font("Arial", false, true).Face().ItalicAngle(), 0.0);
  EXPECT_LT(face.BBox().YMin, 0);
  EXPECT_GT(face.Ascent(), 0);
  EXPECT_LT(face.Descent(), 0);
}

TEST(FontResolver, OutlineFontsOfAnyKindMeasure) {
  // A CFF-flavoured OpenType face measures like a TrueType one.
  const auto& font = Font("Nimbus Sans");
  // -83 is the same 10-point height at 600 dpi used above. Lower bounds are used so the test does
  // not depend on the exact Nimbus metrics.
  const TFontScale scale = TFontScale::ForHeight(font.Face(), -83, 0);
  const TTextMetric tm = ComputeTextMetric(font, scale, 600);
  EXPECT_GT(tm.tmAscent, 60);
  EXPECT_GT(tm.tmDescent, 10);
  int32_t widths[256];
  ComputeCharWidths(font, scale, widths);
  EXPECT_GT(widths['W'], 60);
}

TEST(FontResolver, SameRequestGivesTheSameObject) {
  EXPECT_EQ(&Font("Arial"), &Font("ARIAL"));
  // Helvetica is another alias that lands on the Arial face; only the face objects are compared
  // here.
  EXPECT_EQ(&Font("Arial").Face(), &Font("Helvetica").Face());
}

}  // namespace
}  // namespace kelvra
