// Text outside Windows-1252 as viewers draw it: in the default font mode every word of a PDF has
// ink in poppler's and MuPDF's renderings, each word in a face of another code page or a symbol
// face looks as it does when the PDF embeds the glyphs it uses, and every face is written once
// per encoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "fake_engine_support.h"
#include "page_pixels.h"
#include "platform/code_pages.h"
#include "platform/text.h"

namespace kelvra::test {
namespace {

constexpr int kDpi = 100;

// One word of pdftotext -bbox: its page (1-based) and box in points, y from the top.
struct TWord {
  int Page = 0;
  double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  std::string Text;
};

std::vector<TWord> Words(const std::string& pdf) {
  std::string out;
  EXPECT_EQ(RunCommand("pdftotext -bbox '" + pdf + "' -", out), 0) << out;
  std::vector<TWord> words;
  int page = 0;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("<page ") != std::string::npos) ++page;
    TWord w;
    w.Page = page;
    char text[512] = {};
    if (std::sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%511[^<]", &w.X0, &w.Y0,
                    &w.X1, &w.Y1, text) == 5) {
      w.Text = text;
      words.push_back(w);
    }
  }
  return words;
}

// True when the word holds a character Windows-1252 has not: a letter of another code page,
// whose face is written with an encoding other than WinAnsi, or a symbol face's character.
bool OutsideWinAnsi(const std::string& utf8) {
  std::set<char32_t> winAnsi;
  for (int b = 0; b < 256; ++b) winAnsi.insert(CodePageToUnicode(1252, static_cast<uint8_t>(b)));
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t c = 0;
    NextUtf8Char(utf8, pos, c);
    if (!winAnsi.count(c)) return true;
  }
  return false;
}

// A page drawn in grey levels.
struct TRaster {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Grey;
  uint8_t At(int x, int y) const {
    return x < 0 || y < 0 || x >= Width || y >= Height ? 255 : Grey[static_cast<size_t>(y) * Width + x];
  }
};

TRaster Render(const std::string& renderer, const std::string& pdf, int page, const std::string& dir) {
  const std::string ppm = dir + "/" + renderer + "-" + std::to_string(page) + ".ppm";
  std::string command =
      renderer == "pdftoppm"
          ? "pdftoppm -r " + std::to_string(kDpi) + " -f " + std::to_string(page) + " -l " + std::to_string(page) +
                " -singlefile '" + pdf + "' '" + ppm.substr(0, ppm.size() - 4) + "'"
          : "mutool draw -q -r " + std::to_string(kDpi) + " -c rgb -F pnm -o '" + ppm + "' '" + pdf + "' " +
                std::to_string(page);
  std::string out;
  EXPECT_EQ(RunCommand(command, out), 0) << command << "\n" << out;
  const std::string bytes = ReadFile(ppm);
  std::istringstream in(bytes);
  std::string magic;
  TRaster r;
  int max = 0;
  in >> magic >> r.Width >> r.Height >> max;
  const std::vector<uint32_t> pixels = PpmPixels(bytes);
  for (uint32_t p : pixels)
    r.Grey.push_back(static_cast<uint8_t>((((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3));
  if (pixels.empty()) r.Width = r.Height = 0;
  return r;
}

struct TBox {
  int X0, Y0, X1, Y1;
};
TBox PixelBox(const TWord& w) {
  auto px = [](double pt) { return static_cast<int>(pt * kDpi / 72.0); };
  return {px(w.X0) - 1, px(w.Y0) - 1, px(w.X1) + 2, px(w.Y1) + 2};
}

int Ink(const TRaster& r, const TBox& b) {
  int ink = 0;
  for (int y = b.Y0; y < b.Y1; ++y)
    for (int x = b.X0; x < b.X1; ++x) ink += r.At(x, y) < 128;
  return ink;
}

// How far the ink of the box, column by column (summed over three columns), differs between two
// renderings, as a share of their ink: a letter left blank or drawn as another letter moves
// ink between columns, a stand-in face's own outline of the same letter hardly.
double ProfileDifference(const TRaster& a, const TRaster& b, const TBox& box) {
  auto profile = [&box](const TRaster& r) {
    std::vector<int> columns(static_cast<size_t>(box.X1 - box.X0 + 2), 0);
    for (int x = box.X0; x < box.X1; ++x)
      for (int y = box.Y0; y < box.Y1; ++y)
        if (r.At(x, y) < 128)
          for (int d = 0; d < 3; ++d) ++columns[static_cast<size_t>(x - box.X0 + d)];
    return columns;
  };
  const std::vector<int> pa = profile(a), pb = profile(b);
  long differ = 0, ink = 0;
  for (size_t i = 0; i < pa.size(); ++i) {
    differ += std::abs(pa[i] - pb[i]);
    ink += pa[i] + pb[i];
  }
  return ink ? static_cast<double>(differ) / ink : 1.0;
}

// The share of the box's inked pixels (in either rendering) that only one rendering inks: the
// same letters in faces of another design (serifs against none) differ in their outlines even
// where their columns hold about as much ink.
double PixelDifference(const TRaster& a, const TRaster& b, const TBox& box) {
  long differ = 0, inked = 0;
  for (int y = box.Y0; y < box.Y1; ++y)
    for (int x = box.X0; x < box.X1; ++x) {
      const bool inkA = a.At(x, y) < 128, inkB = b.At(x, y) < 128;
      differ += inkA != inkB;
      inked += inkA || inkB;
    }
  return inked ? static_cast<double>(differ) / inked : 1.0;
}

// Converts with the harness (streams uncompressed), in the default font mode or another; the
// PDF's path.
std::string Convert(const std::string& input, const std::string& outDir, const std::string& fonts = "") {
  std::filesystem::create_directories(outDir);
  std::string out;
  const std::string command = "'" + BinPath("kelvra-bench") + "' --out '" + outDir + "' --compress none " +
                              (fonts.empty() ? "" : "--fonts " + fonts + " ") + "'" + input + "'";
  EXPECT_EQ(RunCommand(command, out), 0) << out;
  return outDir + "/" + std::filesystem::path(input).stem().string() + ".PDF";
}

// A non-embedded face is drawn with the renderer's stand-in: poppler finds the face the PDF
// would embed, MuPDF uses its own faces (of other outlines: Nimbus for Calibri's Carlito).
// Measured at 100 dpi, the stand-ins' words differ from the embedded glyphs' by at most 0.15 of
// their column ink; a letter left blank or drawn as another letter gave 0.2 to 1.0.
constexpr double kTolerance = 0.2;
// By pixels, MuPDF's serif stand-in for Times differs from Liberation Serif's glyphs in 0.19 to
// 0.21 of their ink, its sans stand-in in 0.50 to 0.53.
constexpr double kOtherDesign = 0.35;

// Every word has ink in both renderers, and each word outside WinAnsi matches its rendering with
// the glyphs embedded. Returns how many such words were compared (in both renderers together).
int CheckDrawnWords(const std::string& input) {
  TempDir dir;
  const std::string pdf = Convert(input, dir.file("default"));
  const std::string embedded = Convert(input, dir.file("subset"), "subset-used");
  const std::vector<TWord> words = Words(pdf), reference = Words(embedded);
  EXPECT_FALSE(words.empty());
  EXPECT_EQ(words.size(), reference.size());
  std::set<int> pages;
  for (const TWord& w : words) pages.insert(w.Page);
  int compared = 0;
  for (const std::string renderer : {"pdftoppm", "mutool"}) {
    for (int page : pages) {
      const TRaster drawn = Render(renderer, pdf, page, dir.file("default"));
      const TRaster expected = Render(renderer, embedded, page, dir.file("subset"));
      EXPECT_GT(drawn.Width, 0);
      for (size_t i = 0; i < words.size(); ++i) {
        const TWord& w = words[i];
        if (w.Page != page) continue;
        const TBox box = PixelBox(w);
        EXPECT_GT(Ink(drawn, box), 0) << renderer << " draws nothing of \"" << w.Text << "\" on page " << page;
        if (!OutsideWinAnsi(w.Text)) continue;
        ++compared;
        EXPECT_LE(ProfileDifference(drawn, expected, box), kTolerance)
            << renderer << " draws \"" << w.Text << "\" on page " << page << " unlike its embedded glyphs";
      }
    }
  }
  return compared;
}

TEST(ScriptFaces, EveryViewerDrawsTheWordsOfOtherCodePages) {
  const std::string input = FixturePath("pdf-scripts-outside-1252.rtf");
  EXPECT_GT(CheckDrawnWords(input), 10);
  TempDir dir;
  const std::string pdf = Convert(input, dir.path().string());
  EXPECT_LT(std::filesystem::file_size(pdf), 150u * 1024);
}

TEST(ScriptFaces, CorpusCzechAndRussianPagesAreDrawn) {
  if (!CorpusAvailable()) GTEST_SKIP() << "corpus not present";
  EXPECT_GT(CheckDrawnWords(CorpusPath("rtf/tika-testRTFWord2010CzechCharacters.rtf")), 0);
  EXPECT_GT(CheckDrawnWords(CorpusPath("html/tika-big-preamble.html")), 0);
}

// The pdffonts lines of the fonts whose names hold `part`.
std::vector<std::string> FontLines(const std::string& pdf, const std::string& part) {
  std::string out;
  EXPECT_EQ(RunCommand("pdffonts '" + pdf + "'", out), 0) << out;
  std::vector<std::string> found;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.find(part) != std::string::npos) found.push_back(line);
  return found;
}

// The engine's list bullet (a Wingdings character) and Wingdings text: in the default font mode
// both viewers draw them as the embedded face shows them, since the face goes into the PDF.
TEST(ScriptFaces, EveryViewerDrawsSymbolFaces) {
  TempDir dir;
  const std::string list = dir.file("bullets.html");
  WriteFile(list, "<html><body><ul><li>First item</li><li>Second item</li><li>Third item</li></ul></body></html>");
  const std::string symbols = dir.file("wingdings.rtf");
  WriteFile(symbols, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Wingdings;}}"
                     "\\pard\\f0\\fs28 Done \\f1 \\'fc \\'fe\\f0  boxes\\par}");
  // Three bullets, and the check mark and the box (one word), each in two renderers.
  EXPECT_EQ(CheckDrawnWords(list), 6);
  EXPECT_EQ(CheckDrawnWords(symbols), 2);
  for (const std::string& input : {list, symbols}) {
    const std::vector<std::string> lines = FontLines(Convert(input, dir.file("fonts")), "Wingdings");
    ASSERT_EQ(lines.size(), 1u) << input;
    EXPECT_NE(lines[0].find(" yes no  yes "), std::string::npos) << lines[0];
  }
}

// A descriptor value of the fonts whose names hold `part`, as MuPDF reads them.
std::vector<std::string> DescriptorValues(const std::string& pdf, const std::string& part, const std::string& key) {
  std::vector<std::string> values;
  for (const std::string& line : FontLines(pdf, part)) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string w; fields >> w;) words.push_back(w);
    std::string value;
    EXPECT_EQ(RunCommand("mutool show '" + pdf + "' " + words[words.size() - 2] + "/FontDescriptor/" + key, value), 0);
    values.push_back(value.substr(0, value.find('\n')));
  }
  return values;
}

// Viewers without the named face choose their stand-in by the descriptor flags: Times, stood in
// for by Liberation Serif, is marked serif, and MuPDF draws its words with serifs, as with the
// face embedded, and unlike the same file with the serif bit taken away.
TEST(ScriptFaces, SerifFacesAreDrawnWithSerifs) {
  TempDir dir;
  const std::string input = FixturePath("pdf-serif-faces.rtf");
  const std::string pdf = Convert(input, dir.file("default"));
  const std::string embedded = Convert(input, dir.file("subset"), "subset-used");
  const std::vector<std::string> flags = DescriptorValues(pdf, "Times", "Flags");
  ASSERT_EQ(flags.size(), 2u);  // Western and Central European; the Greek face is embedded
  for (const std::string& f : flags) EXPECT_EQ(std::stoi(f) & (1 | 2 | 4 | 32 | 64), 2 | 32) << f;
  // The same file described as sans: only the flags differ (same length, same offsets).
  std::string bytes = ReadFile(pdf);
  int replaced = 0;
  for (size_t at = bytes.find("/Flags 34 "); at != std::string::npos; at = bytes.find("/Flags 34 ", at))
    bytes.replace(at, 10, "/Flags 32 "), ++replaced;
  EXPECT_GE(replaced, 2);
  const std::string sansPdf = dir.file("sans.pdf");
  WriteFile(sansPdf, bytes);
  const TRaster drawn = Render("mutool", pdf, 1, dir.file("default"));
  const TRaster sans = Render("mutool", sansPdf, 1, dir.path().string());
  const TRaster expected = Render("mutool", embedded, 1, dir.file("subset"));
  int compared = 0;
  for (const TWord& w : Words(pdf)) {
    if (w.Text != "Hamburg" || compared == 2) continue;
    const TBox box = PixelBox(w);
    EXPECT_LE(ProfileDifference(drawn, expected, box), kTolerance) << "line at " << w.Y0;
    EXPECT_LT(PixelDifference(drawn, expected, box), kOtherDesign) << "line at " << w.Y0;
    EXPECT_GT(PixelDifference(drawn, sans, box), kOtherDesign) << "line at " << w.Y0;
    ++compared;
  }
  EXPECT_EQ(compared, 2);
}

// pdffonts lists each face once per encoding: the name, type and encoding object (pdffonts
// calls every /Differences encoding "Custom", so the encoding is read from the font itself).
std::vector<std::string> RepeatedFonts(const std::string& pdf) {
  std::string out;
  EXPECT_EQ(RunCommand("pdffonts '" + pdf + "'", out), 0) << out;
  std::map<std::string, int> seen;
  std::vector<std::string> repeated;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string name, type, encoding, object;
    fields >> name >> type;
    if (type != "TrueType" && type != "Type") continue;
    if (type == "Type") fields >> object;  // "Type 1"
    fields >> encoding;
    std::vector<std::string> rest;
    for (std::string f; fields >> f;) rest.push_back(f);
    if (rest.size() < 2) continue;
    object = rest[rest.size() - 2];
    std::string encodingObject = encoding;
    if (encoding == "Custom") {
      std::string shown;
      EXPECT_EQ(RunCommand("mutool show '" + pdf + "' " + object + "/Encoding/Differences", shown), 0) << shown;
      encodingObject = shown;
    }
    const std::string key = name + " " + type + " " + encodingObject;
    if (++seen[key] == 2) repeated.push_back(name + " " + type + " " + encoding);
  }
  return repeated;
}

TEST(ScriptFaces, EachFaceIsWrittenOncePerEncoding) {
  TempDir dir;
  const std::string pdf = Convert(FixturePath("pdf-scripts-outside-1252.rtf"), dir.path().string());
  EXPECT_EQ(RepeatedFonts(pdf), std::vector<std::string>{});
  // Arial's Western text comes from layout in character set 0 and 1 alike: one font.
  std::string out;
  EXPECT_EQ(RunCommand("pdffonts '" + pdf + "' | grep -c '^Arial  *TrueType  *WinAnsi'", out), 0);
  EXPECT_EQ(out, "1\n");
  // A script variant's name without its character set is its face's Western font.
  const std::string variants = dir.file("variants.rtf");
  WriteFile(variants, "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1 Times New Roman CE;}}"
                      "\\pard\\f0 Plain \\f1 variant\\par}");
  EXPECT_EQ(RunCommand("pdffonts '" + Convert(variants, dir.path().string()) + "' | grep -c WinAnsi", out), 0);
  EXPECT_EQ(out, "1\n");
  if (!CorpusAvailable()) return;
  const std::string issue39 = Convert(CorpusPath("rtf/rtfpipe-Issue39.rtf"), dir.path().string());
  EXPECT_EQ(RepeatedFonts(issue39), std::vector<std::string>{});
}

// A run of tabs and line breaks in a heading is one space of its outline title; a symbol
// character, left out of the title, leaves one blank where it stood between two.
TEST(ScriptFaces, OutlineTitlesPartWordsAtTabsAndLineBreaks) {
  TempDir dir;
  const std::string input = dir.file("heading.rtf");
  WriteFile(input, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Wingdings;}}"
                   "\\pard\\toc First\\line Second\\tab\\tab Third\\par"
                   "\\pard\\toc Done \\f1 \\'fc \\'fe\\f0  today\\par"
                   "\\pard\\toc \\f1 \\'fe\\f0  Checked  twice \\f1 \\'fc\\par"
                   "\\pard Body.\\par}");
  std::string out;
  ASSERT_EQ(RunCommand("'" + BinPath("kelvra-bench") + "' --outlines --out '" + dir.path().string() + "' '" + input +
                           "'",
                       out),
            0)
      << out;
  EXPECT_EQ(RunCommand("mutool show '" + dir.file("heading.PDF") + "' outline", out), 0);
  for (const char* title : {"\"First Second Third\"", "\"Done today\"", "\"Checked  twice\""})
    EXPECT_NE(out.find(title), std::string::npos) << title << "\n" << out;
}

// A face name of 300 characters, in bold italic, gives names readers take without a word.
TEST(ScriptFaces, LongFaceNamesAreReadWithoutWarnings) {
  TempDir dir;
  const std::string input = dir.file("long-name.rtf");
  WriteFile(input, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 " + std::string(300, 'L') +
                       ";}}\\pard\\f1\\b\\i Long name\\par}");
  for (const std::string fonts : {"", "subset-used"}) {
    const std::string pdf = Convert(input, dir.file("out" + fonts), fonts);
    std::string out;
    EXPECT_EQ(RunCommand("qpdf --check '" + pdf + "'", out), 0) << out;
    EXPECT_EQ(RunCommand("pdftotext '" + pdf + "' -", out), 0);
    EXPECT_EQ(out, "Long name\n\n\f") << fonts;
  }
}

// The euro sign is laid out as wide as its glyph: no gap follows it.
TEST(ScriptFaces, EuroSignTakesItsOwnWidth) {
  TempDir dir;
  const std::string input = dir.file("euro.rtf");
  WriteFile(input, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0\\fs20 A\\'80B \\'805\\par}");
  const std::vector<TWord> words = Words(Convert(input, dir.path().string()));
  std::vector<std::string> texts;
  for (const TWord& w : words) texts.push_back(w.Text);
  EXPECT_EQ(texts, (std::vector<std::string>{"A\xE2\x82\xAC" "B", "\xE2\x82\xAC" "5"}));
}

}  // namespace
}  // namespace kelvra::test
