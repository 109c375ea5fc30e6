// The same runs in every font mode, read back by real readers: the font types, embedding and
// subsetting as the mode says, and the same text in each.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "engine_driver.h"
#include "pdfengine/glyph_names.h"
#include "pdfengine/truetype_fonts.h"
#include "platform/fonts.h"

namespace kelvra::test {
namespace {

void WriteRuns(TEngineDriver& d) {
  d.StartPage();
  d.Text(96, 120, "Grand caf\xE9 \x80 5", "Arial", 16);
  d.Text(96, 160, "Bold words", "Arial", 16, {}, pisBold);
  d.Text(96, 200, "l", "Wingdings", 16, {}, 0, 0, 2);
  d.Text(96, 240, "abg", "Symbol", 16, {}, 0, 0, 2);
  d.EndPage();
}

struct TModeResult {
  std::string Fonts, Text;
  uintmax_t Size = 0;
};

TModeResult WriteInMode(const TempDir& dir, int mode, const std::string& excluded = "") {
  std::string file = dir.file("mode" + std::to_string(mode) + (excluded.empty() ? "" : "x") + ".pdf");
  TEngineDriver d;
  d.IProp(wpipFontMode, mode);
  d.IProp(wpipCompressStreamMethod, wpCompressFlate);
  if (!excluded.empty()) d.SProp(wpspExcludedFonts, excluded);
  EXPECT_EQ(d.Begin(file), 0);
  WriteRuns(d);
  EXPECT_EQ(d.Finish(file), 0);
  TToolResult check = RunTool("qpdf --check " + Quote(file));
  EXPECT_EQ(check.Status, 0) << "mode " << mode << "\n" << check.Output;
  TModeResult r;
  r.Fonts = RunTool("pdffonts " + Quote(file)).Output;
  r.Text = RunTool("pdftotext -enc UTF-8 " + Quote(file) + " -").Output;
  r.Size = std::filesystem::file_size(file);
  return r;
}

// The pdffonts line of a font whose name contains `part`.
std::string FontLine(const std::string& fonts, const std::string& part) {
  size_t at = fonts.find(part);
  if (at == std::string::npos) return {};
  size_t start = fonts.rfind('\n', at) + 1;
  return fonts.substr(start, fonts.find('\n', at) - start);
}

// The emb, sub and uni columns of a pdffonts line.
std::string Columns(const std::string& line) {
  std::string cols;
  size_t pos = line.find("TrueType");
  if (pos == std::string::npos) pos = line.find("Type 1");
  if (pos == std::string::npos) return {};
  std::istringstream in(line.substr(pos));
  std::string word;
  std::vector<std::string> words;
  while (in >> word) words.push_back(word);
  // type [WinAnsi|Builtin|Custom] emb sub uni object generation
  size_t n = words.size();
  return n >= 5 ? words[n - 5] + " " + words[n - 4] + " " + words[n - 3] : std::string();
}

TEST(PdfTrueTypeFonts, EveryModeWritesTheSameTextWithItsFonts) {
  TempDir dir;
  TModeResult modes[6];
  for (int mode = 0; mode < 6; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    modes[mode] = WriteInMode(dir, mode);
    const std::string& text = modes[mode].Text;
    EXPECT_NE(text.find("Grand caf\xC3\xA9 \xE2\x82\xAC 5"), std::string::npos) << text;
    EXPECT_NE(text.find("Bold words"), std::string::npos) << text;
    EXPECT_NE(text.find("\xE2\x97\x8F"), std::string::npos) << "Wingdings bullet\n" << text;
    EXPECT_NE(text.find("\xCE\xB1\xCE\xB2\xCE\xB3"), std::string::npos) << "Greek from Symbol\n" << text;
  }
  // mode 0: referenced by the document's face name; symbol faces other than Symbol embedded whole.
  EXPECT_NE(modes[0].Fonts.find("Arial,Bold"), std::string::npos) << modes[0].Fonts;
  EXPECT_EQ(Columns(FontLine(modes[0].Fonts, "Arial,Bold")), "no no yes") << modes[0].Fonts;
  EXPECT_EQ(Columns(FontLine(modes[0].Fonts, "Wingdings")), "yes no yes") << modes[0].Fonts;
  EXPECT_EQ(Columns(FontLine(modes[0].Fonts, "Symbol")), "no no yes") << modes[0].Fonts;
  // mode 1: everything embedded whole under its PostScript name.
  EXPECT_EQ(Columns(FontLine(modes[1].Fonts, "LiberationSans-Bold")), "yes no yes") << modes[1].Fonts;
  EXPECT_EQ(Columns(FontLine(modes[1].Fonts, "Wingdings")), "yes no yes") << modes[1].Fonts;
  // mode 2: only the symbol fonts embedded.
  EXPECT_EQ(Columns(FontLine(modes[2].Fonts, "Arial,Bold")), "no no yes") << modes[2].Fonts;
  EXPECT_EQ(Columns(FontLine(modes[2].Fonts, "Wingdings")), "yes no yes") << modes[2].Fonts;
  // mode 3: the base-14 fonts.
  EXPECT_NE(modes[3].Fonts.find("Helvetica-Bold"), std::string::npos) << modes[3].Fonts;
  // modes 4 and 5: tagged subsets; symbol fonts whole.
  for (int mode : {4, 5}) {
    std::string line = FontLine(modes[mode].Fonts, "+LiberationSans-Bold");
    EXPECT_EQ(Columns(line), "yes yes yes") << modes[mode].Fonts;
    EXPECT_EQ(line.find('+'), 6u) << line;
  }
  // A short text subset to its glyphs is much smaller than the whole fonts.
  EXPECT_LT(modes[5].Size * 3, modes[1].Size) << modes[5].Size << " vs " << modes[1].Size;
  EXPECT_LT(modes[5].Size, modes[4].Size);
}

TEST(PdfTrueTypeFonts, ExcludedFontsAreNeverEmbedded) {
  TempDir dir;
  TModeResult r = WriteInMode(dir, wpEmbedTrueTypeFonts, "\"Times New Roman\",Arial");
  EXPECT_EQ(Columns(FontLine(r.Fonts, "Arial,Bold")), "no no yes") << r.Fonts;
  EXPECT_EQ(Columns(FontLine(r.Fonts, "Wingdings")), "yes no yes") << r.Fonts;
}

// A copy of Liberation Sans renamed "Restricted Sans" (a name of the same length, so every
// table keeps its size) whose OS/2 fsType says the licence forbids embedding, with the table
// and whole-font checksums made right again.
std::string RestrictedFontCopy(const TempDir& dir) {
  std::string font = ReadFile("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
  auto u16 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(font[at]) << 8 | static_cast<uint8_t>(font[at + 1]));
  };
  auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) font[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  auto sum = [&](size_t at, size_t length) {
    uint32_t s = 0;
    for (size_t i = 0; i < length; i += 4) {
      uint32_t word = 0;
      for (size_t k = 0; k < 4; ++k)
        word = word << 8 | (at + i + k < font.size() && i + k < length ? static_cast<uint8_t>(font[at + i + k]) : 0u);
      s += word;
    }
    return s;
  };
  const std::string ascii = "Liberation Sans", renamed = "Restricted Sans";
  std::string wide, wideRenamed;
  for (size_t i = 0; i < ascii.size(); ++i)
    wide += std::string{'\0', ascii[i]}, wideRenamed += std::string{'\0', renamed[i]};
  const size_t tables = u16(4);
  size_t head = 0;
  for (size_t t = 0; t < tables; ++t) {
    const size_t entry = 12 + 16 * t;
    const std::string tag = font.substr(entry, 4);
    const size_t at = u32(entry + 8), length = u32(entry + 12);
    if (tag == "OS/2") font[at + 8] = 0, font[at + 9] = 2;  // restricted licence embedding
    if (tag == "name") {
      for (auto [from, to] : {std::pair{wide, wideRenamed}, std::pair{ascii, renamed}})
        for (size_t p = font.find(from, at); p != std::string::npos && p < at + length; p = font.find(from, p + 1))
          font.replace(p, from.size(), to);
      // The PostScript name has no blank: "LiberationSans" becomes "RestrictedSans".
      std::string ps = "LiberationSans", psRenamed = "RestrictedSans", psWide, psWideRenamed;
      for (size_t i = 0; i < ps.size(); ++i)
        psWide += std::string{'\0', ps[i]}, psWideRenamed += std::string{'\0', psRenamed[i]};
      for (auto [from, to] : {std::pair{psWide, psWideRenamed}, std::pair{ps, psRenamed}})
        for (size_t p = font.find(from, at); p != std::string::npos && p < at + length; p = font.find(from, p + 1))
          font.replace(p, from.size(), to);
    }
    if (tag == "head") head = at;
  }
  for (size_t t = 0; t < tables; ++t) {
    const size_t entry = 12 + 16 * t;
    const size_t at = u32(entry + 8), length = u32(entry + 12);
    if (font.substr(entry, 4) == "head") put32(at + 8, 0);
    put32(entry + 4, sum(at, length));
  }
  put32(head + 8, 0xB1B0AFBAu - sum(0, font.size()));
  const std::string path = dir.file("RestrictedSans.ttf");
  WriteFile(path, font);
  return path;
}

TEST(PdfTrueTypeFonts, AFontWhoseLicenceForbidsEmbeddingIsReferenced) {
  TempDir dir;
  const std::string path = RestrictedFontCopy(dir);
  const TFontFace& face = TFontResolver::Default().OpenFace(path);
  ASSERT_EQ(face.FsType(), 2);
  ASSERT_EQ(face.FamilyName(), "Restricted Sans");
  ASSERT_TRUE(TFontResolver::Default().AddFontDirectory(dir.path().string()));

  std::string file = dir.file("restricted.pdf");
  TEngineDriver d;
  d.IProp(wpipFontMode, wpEmbedTrueTypeFonts);
  ASSERT_EQ(d.Begin(file), 0);
  d.StartPage();
  d.Text(96, 120, "Licensed words", "Restricted Sans", 16);
  d.Text(96, 160, "Free words", "Arial", 16);
  d.EndPage();
  ASSERT_EQ(d.Finish(file), 0);
  const std::string fonts = RunTool("pdffonts " + Quote(file)).Output;
  EXPECT_EQ(Columns(FontLine(fonts, "Restricted")), "no no yes") << fonts;
  EXPECT_EQ(Columns(FontLine(fonts, "LiberationSans")), "yes no yes") << fonts;
  EXPECT_NE(RunTool("pdftotext " + Quote(file) + " -").Output.find("Licensed words"), std::string::npos);

  // Asked for as a symbol font in the default mode, which embeds symbol faces, it stays referenced.
  const std::string symbolFile = dir.file("restricted-symbol.pdf");
  TEngineDriver s;
  ASSERT_EQ(s.Begin(symbolFile), 0);
  s.StartPage();
  s.Text(96, 120, "abc", "Restricted Sans", 16, {}, 0, 0, SYMBOL_CHARSET);
  s.EndPage();
  ASSERT_EQ(s.Finish(symbolFile), 0);
  const std::string symbolFonts = RunTool("pdffonts " + Quote(symbolFile)).Output;
  EXPECT_EQ(Columns(FontLine(symbolFonts, "Restricted")), "no no yes") << symbolFonts;
}

// A value of each font's descriptor, by the font's name, as MuPDF reads it.
std::map<std::string, std::string> DescriptorValues(const std::string& file, const std::string& key) {
  std::map<std::string, std::string> values;
  std::istringstream lines(RunTool("pdffonts " + Quote(file)).Output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string w; fields >> w;) words.push_back(w);
    if (words.size() < 7 || words[1] != "TrueType") continue;
    std::string value = RunTool("mutool show " + Quote(file) + " " + words[words.size() - 2] + "/FontDescriptor/" + key).Output;
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
    values[words[0]] = value;
  }
  return values;
}

// The descriptor flags are the face file's: serif from the OS/2 family class (Liberation Serif)
// or PANOSE (Caladea for Cambria), fixed pitch from `post`, italic from the face or, for a
// referenced name asking a slant of an upright face, with the simulated slant; symbol faces
// symbolic. A name nobody installed is described by the face standing in for it.
TEST(PdfTrueTypeFonts, DescriptorsCarryTheFlagsOfTheirFaceFiles) {
  TempDir dir;
  for (int mode : {wpUseTrueTypeFonts, wpEmbedTrueTypeFonts}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    const std::string file = dir.file("flags" + std::to_string(mode) + ".pdf");
    TEngineDriver d;
    d.IProp(wpipFontMode, mode);
    ASSERT_EQ(d.Begin(file), 0);
    d.StartPage();
    d.Text(96, 100, "Times", "Times", 16);
    d.Text(96, 130, "Cambria", "Cambria", 16);
    d.Text(96, 160, "Courier", "Courier New", 16);
    d.Text(96, 190, "Arial", "Arial", 16);
    d.Text(96, 220, "Italic", "Times New Roman", 16, {}, pisItalic);
    d.Text(96, 250, "Slanted", "Tahoma", 16, {}, pisItalic);
    d.Text(96, 280, "Consolas", "Consolas", 16);
    d.Text(96, 310, "l", "Wingdings", 16, {}, 0, 0, SYMBOL_CHARSET);
    d.Text(96, 340, "a", "Symbol", 16, {}, 0, 0, SYMBOL_CHARSET);
    d.EndPage();
    ASSERT_EQ(d.Finish(file), 0);
    ExpectClean(file);
    const auto flags = DescriptorValues(file, "Flags"), angles = DescriptorValues(file, "ItalicAngle");
    const std::map<std::string, std::string> expected =
        mode == wpUseTrueTypeFonts
            ? std::map<std::string, std::string>{{"Times", "34"},          {"Cambria", "34"},
                                                 {"CourierNew", "33"},     {"Arial", "32"},
                                                 {"TimesNewRoman,Italic", "98"}, {"Tahoma,Italic", "96"},
                                                 {"Consolas", "33"},       {"WineWingdings", "4"},
                                                 {"Symbol", "4"}}
            : std::map<std::string, std::string>{{"LiberationSerif", "34"},      {"Caladea-Regular", "34"},
                                                 {"LiberationMono", "33"},       {"LiberationSans", "32"},
                                                 {"LiberationSerif-Italic", "98"}, {"WineTahoma", "32"},
                                                 {"WineWingdings", "4"},         {"WineSymbol", "4"}};
    EXPECT_EQ(flags, expected);
    if (mode == wpUseTrueTypeFonts) {
      EXPECT_EQ(angles.at("Arial"), "0");
      EXPECT_EQ(angles.at("Tahoma,Italic"), "-12");
      EXPECT_NE(angles.at("TimesNewRoman,Italic"), "0");
    }
  }
}

// Names of at most 127 bytes (126: MuPDF warns at 127): a face name as long as a paint item
// holds, in bold italic, is cut, and two such names that differ only at their ends stay two
// fonts.
TEST(PdfTrueTypeFonts, LongFaceNamesAreCutToDistinctNames) {
  TempDir dir;
  const std::string stem(120, 'N');
  for (int mode : {wpUseTrueTypeFonts, wpEmbedSubsetTrueType_UsedChar}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    const std::string file = dir.file("names" + std::to_string(mode) + ".pdf");
    TEngineDriver d;
    d.IProp(wpipFontMode, mode);
    ASSERT_EQ(d.Begin(file), 0);
    d.StartPage();
    d.Text(96, 100, "First", (stem + "FaceOne").c_str(), 16, {}, pisBold | pisItalic);
    d.Text(96, 140, "Second", (stem + "FaceTwo").c_str(), 16, {}, pisBold | pisItalic);
    d.EndPage();
    ASSERT_EQ(d.Finish(file), 0);
    ExpectClean(file);
    const TToolResult text = RunTool("pdftotext " + Quote(file) + " -");
    EXPECT_EQ(text.Output, "First\nSecond\n\n\f");
    if (mode != wpUseTrueTypeFonts) continue;
    const auto names = DescriptorValues(file, "FontName");
    ASSERT_EQ(names.size(), 2u);
    for (const auto& [name, value] : names) {
      EXPECT_LE(name.size(), 126u) << name;
      EXPECT_EQ(value, "/" + name);  // and no warning
      EXPECT_EQ(name.substr(0, 100), stem.substr(0, 100));
    }
  }
}

TEST(PdfTrueTypeFonts, OneFontObjectPerFaceAcrossPages) {
  TempDir dir;
  std::string file = dir.file("shared.pdf");
  TEngineDriver d;
  d.IProp(wpipFontMode, wpEmbedSubsetTrueType_UsedChar);
  ASSERT_EQ(d.Begin(file), 0);
  for (int page = 0; page < 3; ++page) {
    d.StartPage();
    d.Text(96, 120, "Page text " + std::to_string(page), "Arial", 16);
    d.EndPage();
  }
  ASSERT_EQ(d.Finish(file), 0);
  TToolResult fonts = RunTool("pdffonts " + Quote(file));
  size_t first = fonts.Output.find("LiberationSans");
  ASSERT_NE(first, std::string::npos) << fonts.Output;
  EXPECT_EQ(fonts.Output.find("LiberationSans", first + 20), std::string::npos) << fonts.Output;
  EXPECT_NE(RunTool("pdftotext " + Quote(file) + " -").Output.find("Page text 2"), std::string::npos);
}

}  // namespace
}  // namespace kelvra::test

namespace kelvra::test {
namespace {

// Glyph names viewers find in their stand-in faces, and which code pages can rely on them.
TEST(PdfGlyphNames, StandardLatinNamesAndTheCodePagesTheyCover) {
  struct Row {
    char32_t Unicode;
    const char* Name;  // nullptr: no standard Latin name
  };
  for (const Row& r : {Row{0x010C, "Ccaron"}, Row{0x0141, "Lslash"}, Row{0x011E, "Gbreve"}, Row{0x0101, "amacron"},
                       Row{0x0131, "dotlessi"}, Row{0x20AC, "Euro"}, Row{0x02C7, "caron"}, Row{0x00FF, "ydieresis"},
                       Row{0x017F, "longs"}, Row{0x0410, nullptr}, Row{0x03B1, nullptr}, Row{0x01A0, nullptr},
                       Row{0x0301, nullptr}, Row{0x0041, nullptr}}) {
    const char* name = pdf::StandardLatinGlyphName(r.Unicode);
    EXPECT_EQ(name ? std::string(name) : std::string(), r.Name ? std::string(r.Name) : std::string()) << static_cast<unsigned>(r.Unicode);
  }
  EXPECT_EQ(pdf::GlyphName(0x0119), "eogonek");
  EXPECT_EQ(pdf::GlyphName(0x0410), "uni0410");
  EXPECT_EQ(pdf::GlyphName(0x1F600), "u1F600");
  for (int cp : {1250, 1252, 1254, 1257}) EXPECT_TRUE(pdf::CodePageHasStandardNames(cp)) << cp;
  // Cyrillic, Greek, Hebrew, Arabic, Vietnamese (horns, combining marks) and Thai.
  for (int cp : {1251, 1253, 1255, 1256, 1258, 874}) EXPECT_FALSE(pdf::CodePageHasStandardNames(cp)) << cp;
}

// Referenced modes embed what a stand-in may lack: the used glyphs of a face in a code page
// without standard Latin names, and (the default mode) symbol faces other than Symbol; Central
// European text stays referenced.
TEST(PdfGlyphNames, ReferencedModesEmbedWhatAStandInLacks) {
  auto font = [](int charset, const char* name = "Arial") -> const TResolvedFont& {
    TFontRequest request;
    request.FaceName = name;
    request.Charset = charset;
    return TFontResolver::Default().Resolve(request);
  };
  for (int mode : {wpUseTrueTypeFonts, wpEmbedSymbolTrueTypeFonts}) {
    EXPECT_EQ(pdf::ChooseEmbedding(mode, font(ANSI_CHARSET), {}), pdf::TEmbedding::Reference);
    EXPECT_EQ(pdf::ChooseEmbedding(mode, font(EASTEUROPE_CHARSET), {}), pdf::TEmbedding::Reference);
    EXPECT_EQ(pdf::ChooseEmbedding(mode, font(RUSSIAN_CHARSET), {}), pdf::TEmbedding::SubsetUsed);
    EXPECT_EQ(pdf::ChooseEmbedding(mode, font(GREEK_CHARSET), {}), pdf::TEmbedding::SubsetUsed);
    // Excluded faces stay referenced whatever they show.
    EXPECT_EQ(pdf::ChooseEmbedding(mode, font(RUSSIAN_CHARSET), {"Arial"}), pdf::TEmbedding::Reference);
  }
  // Symbol faces: every viewer has Symbol; no viewer need have another one's glyphs.
  EXPECT_EQ(pdf::ChooseEmbedding(wpUseTrueTypeFonts, font(SYMBOL_CHARSET, "Symbol"), {}),
            pdf::TEmbedding::Reference);
  for (const char* face : {"Wingdings", "Webdings", "Marlett"})
    EXPECT_EQ(pdf::ChooseEmbedding(wpUseTrueTypeFonts, font(SYMBOL_CHARSET, face), {}), pdf::TEmbedding::Whole)
        << face;
  // A symbol face nobody installed is drawn with Symbol's glyphs under its own name.
  EXPECT_EQ(pdf::ChooseEmbedding(wpUseTrueTypeFonts, font(SYMBOL_CHARSET, "Monotype Sorts"), {}),
            pdf::TEmbedding::Whole);
  EXPECT_EQ(pdf::ChooseEmbedding(wpUseTrueTypeFonts, font(SYMBOL_CHARSET, "Wingdings"), {"Wingdings"}),
            pdf::TEmbedding::Reference);
  // A text face asked for with the symbol character set is a text face to every mode but the
  // symbols one, which embeds whatever was asked for as a symbol font.
  const struct {
    int mode;
    pdf::TEmbedding embedding;
  } textFaceAsSymbol[] = {
      {wpUseTrueTypeFonts, pdf::TEmbedding::Reference},
      {wpEmbedSubsetTrueType_UsedChar, pdf::TEmbedding::SubsetUsed},
      {wpEmbedSubsetTrueType_Charsets, pdf::TEmbedding::SubsetCodePage},
      {wpEmbedSymbolTrueTypeFonts, pdf::TEmbedding::Whole},
  };
  for (const auto& c : textFaceAsSymbol) {
    EXPECT_EQ(pdf::ChooseEmbedding(c.mode, font(SYMBOL_CHARSET, "Arial"), {}), c.embedding) << c.mode;
    // A real symbol face goes in whole in each of them.
    EXPECT_EQ(pdf::ChooseEmbedding(c.mode, font(SYMBOL_CHARSET, "Wingdings"), {}), pdf::TEmbedding::Whole) << c.mode;
  }
  // The default character set is the ANSI one: one font for both.
  EXPECT_EQ(&font(DEFAULT_CHARSET), &font(ANSI_CHARSET));
}

}  // namespace
}  // namespace kelvra::test
