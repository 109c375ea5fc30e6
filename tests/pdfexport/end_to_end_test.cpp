// A plain-text file loaded by the host and exported through the real PDF engine library gives a
// valid PDF whose pages, text and fonts are right, in every compression, encoding and font mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "converter_host_test.h"
#include "page_pixels.h"
#include "model/reference_printer.h"
#include "model/text_header.h"
#include "pdfexport/pdf_export.h"
#include "readers/reader_classes.h"

namespace kelvra::test {
namespace {

struct Mode {
  TWPCompressStreamMethod compress;
  TWPEncodeStreamMethod encode;
  TWPPDFFontMode fonts;
};

std::string Describe(const Mode& m) {
  return "compress " + std::to_string(m.compress) + " encode " + std::to_string(m.encode) + " fonts " +
         std::to_string(m.fonts);
}

// Non-empty lines of a text, form feeds and trailing blanks dropped.
std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::erase(line, '\f');
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

class EndToEnd : public ConverterHostTest {
 protected:

  // Loads the text and exports it with the mode; the file's name.
  std::string Convert(const std::string& text, const Mode& mode, const std::string& name,
                      const std::string& extension = ".txt") {
    const std::string input = dir_.file(name + extension);
    WriteFile(input, text);
    rich_.Clear();
    rich_.LoadFromFile(input);
    const std::string output = dir_.file(name + ".pdf");
    TWPPDFExport exp;
    exp.Source = &rich_;
    exp.Filename = output;
    exp.CompressStreamMethod = mode.compress;
    exp.EncodeStreamMethod = mode.encode;
    exp.FontMode = mode.fonts;
    exp.Print();
    return output;
  }
};

TEST_F(EndToEnd, PlainTextInEveryMode) {
  // Two pages of short lines, so no line wraps and pdftotext gives them back one by one.
  std::vector<std::string> lines;
  std::string text;
  for (int i = 1; i <= 70; ++i) {
    lines.push_back("Line " + std::to_string(i) + " of the quick brown fox (" + std::to_string(i * 7) + ")");
    text += lines.back() + "\r\n";
  }
  std::vector<Mode> modes;
  for (auto compress : {wpCompressNone, wpCompressRunlength, wpCompressFlate, wpCompressFastFlate})
    for (auto encode : {wpEncodeNone, wpASCII85Encode, wpASCIIHexEncode})
      modes.push_back({compress, encode, wpUseTrueTypeFonts});
  for (auto fonts : {wpEmbedTrueTypeFonts, wpEmbedSymbolTrueTypeFonts, wpUseBase14Type1Fonts,
                     wpEmbedSubsetTrueType_Charsets, wpEmbedSubsetTrueType_UsedChar})
    modes.push_back({wpCompressFlate, wpEncodeNone, fonts});

  int n = 0;
  for (const Mode& mode : modes) {
    SCOPED_TRACE(Describe(mode));
    const std::string pdf = Convert(text, mode, "doc" + std::to_string(n++));
    std::string out;
    EXPECT_EQ(RunCommand("qpdf --check '" + pdf + "'", out), 0) << out;
    ASSERT_EQ(RunCommand("pdfinfo '" + pdf + "'", out), 0) << out;
    EXPECT_NE(out.find("Pages:           2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Page size:       612 x 792 pts (letter)"), std::string::npos) << out;
    ASSERT_EQ(RunCommand("pdftotext '" + pdf + "' -", out), 0) << out;
    EXPECT_EQ(TextLines(out), lines);
    ASSERT_EQ(RunCommand("pdffonts '" + pdf + "'", out), 0) << out;
    // One font, embedded as the mode says.
    const std::vector<std::string> fonts = TextLines(out);
    ASSERT_EQ(fonts.size(), 3u) << out;
    const std::string& font = fonts[2];
    const bool embedded = mode.fonts == wpEmbedTrueTypeFonts || mode.fonts == wpEmbedSubsetTrueType_Charsets ||
                          mode.fonts == wpEmbedSubsetTrueType_UsedChar;
    EXPECT_NE(font.find(embedded ? " yes " : " no "), std::string::npos) << font;
    if (mode.fonts == wpUseBase14Type1Fonts)
      EXPECT_EQ(font.rfind("Helvetica", 0), 0u) << font;
    else  // an embedded font is named for the face that stands in for Arial
      EXPECT_NE(font.find(embedded ? "LiberationSans" : "Arial"), std::string::npos) << font;
  }
}

// Three names of one face, one of them in a Central European character set: the font file is
// embedded once, with one font dictionary per encoding.
TEST_F(EndToEnd, EachFontFileIsEmbeddedOnce) {
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fswiss Helvetica;}{\\f2\\fswiss\\fcharset238 Arial;}}"
      "\\f0\\fs24 First line in Arial.\\par\\f1 Second line in Helvetica.\\par\\f2 Third line \\'b9\\'e8\\par}";
  const std::string pdf = Convert(rtf, {wpCompressFlate, wpEncodeNone, wpEmbedTrueTypeFonts}, "fonts", ".rtf");
  std::string out;
  ASSERT_EQ(RunCommand("qpdf --check '" + pdf + "'", out), 0) << out;
  EXPECT_LE(std::filesystem::file_size(pdf), 500u * 1024);
  ASSERT_EQ(RunCommand("qpdf --json '" + pdf + "'", out), 0);
  std::set<std::string> programs;
  const std::regex fontFile("\"/FontFile2\": \"([0-9]+) 0 R\"");
  for (std::sregex_iterator it(out.begin(), out.end(), fontFile), end; it != end; ++it) programs.insert((*it)[1]);
  EXPECT_EQ(programs.size(), 1u) << out.substr(0, 2000);
  size_t streams = 0;
  for (size_t at = out.find("\"/Length1\""); at != std::string::npos; at = out.find("\"/Length1\"", at + 1)) ++streams;
  EXPECT_EQ(streams, 1u);
  ASSERT_EQ(RunCommand("pdffonts '" + pdf + "'", out), 0) << out;
  std::vector<std::string> lines = TextLines(out);
  ASSERT_EQ(lines.size(), 4u) << out;
  EXPECT_NE(lines[2].find("LiberationSans"), std::string::npos) << out;
  EXPECT_NE(lines[3].find("LiberationSans"), std::string::npos) << out;
  EXPECT_NE(lines[2].find("WinAnsi"), lines[3].find("WinAnsi")) << "one dictionary per encoding\n" << out;
  ASSERT_EQ(RunCommand("pdftotext -enc UTF-8 '" + pdf + "' -", out), 0) << out;
  EXPECT_NE(out.find("Third line \xC4\x85\xC4\x8D"), std::string::npos) << out;
}

// A Cyrillic heading that wraps onto three lines: its outline entry is titled by the whole
// paragraph, in its own character set.
TEST_F(EndToEnd, OutlineTitlesAreTheWholeHeadingInItsCharacterSet) {
  const std::string input = dir_.file("heading.rtf");
  WriteFile(input,
            R"({\rtf1\ansi{\fonttbl{\f0\fswiss\fcharset204 Arial;}{\f1\fswiss Arial;}})"
            R"(\f0\fs72\toc \'cf\'f0\'e8\'e2\'e5\'f2 \'ec\'e8\'f0 and a heading long enough to wrap onto more lines\par)"
            R"(\f1\fs24 Body text.\par})");
  rich_.LoadFromFile(input);
  const std::string pdf = dir_.file("heading.pdf");
  TWPPDFExport exp;
  exp.Source = &rich_;
  exp.Filename = pdf;
  exp.CreateOutlines = true;
  exp.Print();
  std::string out;
  ASSERT_EQ(RunCommand("pdftotext '" + pdf + "' -", out), 0) << out;
  ASSERT_GE(TextLines(out).size(), 3u) << "the heading wraps\n" << out;
  ASSERT_EQ(RunCommand("mutool show '" + pdf + "' outline", out), 0) << out;
  EXPECT_NE(out.find("\"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80 and a heading long "
                     "enough to wrap onto more lines\""),
            std::string::npos)
      << out;
}

// Text is set at its point size, not at the whole pixels of its height (10 pt is 13 pixels at
// 96 dpi, which would be 9.75 pt); a superscript keeps the height the painter gave it. Calibri
// is measured with its metric twin and still named Calibri when fonts are referenced.
TEST_F(EndToEnd, TextIsSetAtItsPointSize) {
  const std::string rtf =
      R"({\rtf1\ansi{\fonttbl{\f0\fswiss Arial;}{\f1\fswiss Calibri;}})"
      R"(\f0\fs20 Ten point text\par\fs22 Eleven point text{\super 2}\par\f1\fs22 Calibri text\par})";
  const std::string pdf = Convert(rtf, {wpCompressFlate, wpEncodeNone, wpUseTrueTypeFonts}, "sizes", ".rtf");
  std::string out;
  ASSERT_EQ(RunCommand("mutool draw -q -F stext -o - '" + pdf + "' 1", out), 0) << out;
  const std::regex font("<font name=\"([^\"]+)\" size=\"([0-9.]+)\">");
  std::vector<std::pair<std::string, std::string>> fonts;
  for (std::sregex_iterator it(out.begin(), out.end(), font), end; it != end; ++it)
    fonts.emplace_back((*it)[1], (*it)[2]);
  ASSERT_GE(fonts.size(), 4u) << out;
  EXPECT_EQ(fonts[0].second, "10") << out;
  EXPECT_EQ(fonts[1].second, "11") << out;
  EXPECT_NE(fonts[2].second, "11") << "superscript\n" << out;
  EXPECT_EQ(fonts[3].second, "11") << out;
  EXPECT_NE(fonts[3].first.find("Calibri"), std::string::npos) << out;
}

TEST_F(EndToEnd, EmptyFileIsOneLetterPage) {
  const std::string pdf = Convert("", {wpCompressFlate, wpEncodeNone, wpUseTrueTypeFonts}, "empty");
  std::string out;
  EXPECT_EQ(RunCommand("qpdf --check '" + pdf + "'", out), 0) << out;
  ASSERT_EQ(RunCommand("pdfinfo '" + pdf + "'", out), 0) << out;
  EXPECT_NE(out.find("Pages:           1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Page size:       612 x 792 pts (letter)"), std::string::npos) << out;
}

// List numbers are painted, not stored in the text: they must still reach the PDF's text, decimal and
// roman, restarting after an unnumbered paragraph.
TEST_F(EndToEnd, NumberedParagraphsShowTheirNumbers) {
  const std::string dec = R"({\*\pn\pnlvlbody\pndec\pnstart1\pnindent360{\pntxta .}}\fi-360\li720 )";
  const std::string rom = R"({\*\pn\pnlvlbody\pnlcrm\pnstart1\pnindent360{\pntxta )}}\fi-360\li720 )";
  const std::string rtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}})"
                          "{\\pard" + dec + "Apples\\par}{\\pard" + dec + "Pears\\par}{\\pard" + dec +
                          "Plums\\par}\\pard Plain text\\par{\\pard" + rom + "Alpha\\par}{\\pard" + rom +
                          "Beta\\par}}";
  const std::string pdf = Convert(rtf, {wpCompressFlate, wpEncodeNone, wpUseTrueTypeFonts}, "numbered", ".rtf");
  std::string out;
  EXPECT_EQ(RunCommand("qpdf --check '" + pdf + "'", out), 0) << out;
  ASSERT_EQ(RunCommand("pdftotext -layout '" + pdf + "' -", out), 0) << out;
  std::vector<std::string> lines;
  for (std::string line : TextLines(out)) {
    line.erase(0, line.find_first_not_of(' '));
    lines.push_back(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"1. Apples", "2. Pears", "3. Plums", "Plain text", "i) Alpha", "ii) Beta"}));
}

// WordPad writes bullets as a Symbol-font character in the numbering group; the PDF text shows a
// bullet, not the Symbol code point.
TEST_F(EndToEnd, WordPadBulletsReachThePdf) {
  const std::string rtf =
      R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fnil\fcharset0 Calibri;}{\f1\fnil\fcharset2 Symbol;}})"
      R"(\pard{\pntext\f1\'B7\tab}{\*\pn\pnlvlblt\pnf1\pnindent0{\pntxtb\'B7}}\fi-360\li720\f0\fs22 One\par)"
      R"({\pntext\f1\'B7\tab}Two\par\pard Done\par})";
  const std::string pdf = Convert(rtf, {wpCompressFlate, wpEncodeNone, wpUseTrueTypeFonts}, "bullets", ".rtf");
  std::string out;
  ASSERT_EQ(RunCommand("pdftotext -enc UTF-8 -layout '" + pdf + "' -", out), 0) << out;
  std::vector<std::string> lines;
  for (std::string line : TextLines(out)) {
    line.erase(0, line.find_first_not_of(' '));
    // The blanks -layout puts for the gap after the bullet depend on the font's widths.
    line = std::regex_replace(line, std::regex(" +"), " ");
    lines.push_back(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"\u2022 One", "\u2022 Two", "Done"}));
}

// Page fields compute their numbers per page while the export paints; the document's cached
// result ("9") must not appear.
TEST_F(EndToEnd, PageFieldsPrintTheirNumbers) {
  const std::string rtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}A\page Page {\field{\*\fldinst PAGE}{\fldrslt 9}})"
                          R"( of {\field{\*\fldinst NUMPAGES}{\fldrslt 9}}\page C\par})";
  const std::string pdf = Convert(rtf, {wpCompressFlate, wpEncodeNone, wpUseTrueTypeFonts}, "fields", ".rtf");
  std::string out;
  ASSERT_EQ(RunCommand("pdftotext -f 2 -l 2 '" + pdf + "' -", out), 0) << out;
  EXPECT_EQ(TextLines(out), std::vector<std::string>{"Page 2 of 3"});
}

// A header or footer is laid out once for the document, but its page fields show the page each copy
// of it is printed on; a centred footer stays centred around its text as printed.
TEST_F(EndToEnd, PageFieldsInHeadersAndFootersPrintEachPage) {
  const std::string fields = R"(Page {\field{\*\fldinst PAGE}{\fldrslt 9}} of {\field{\*\fldinst NUMPAGES}{\fldrslt 9}})";
  const std::string body = R"(A\par\page B\par\page C\par})";
  struct Case {
    const char* name;
    std::string group;
    std::string bodyLine;  // the body's line on page 1, which the header comes before or the footer after
    bool before;
  };
  const std::vector<Case> cases = {
      {"header", R"({\header \pard )" + fields + R"(\par})", "A", true},
      {"footer", R"({\footer \pard\qc )" + fields + R"(\par})", "A", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string rtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}})" + c.group + body;
    const std::string pdf = Convert(rtf, {wpCompressFlate, wpEncodeNone, wpUseTrueTypeFonts}, c.name, ".rtf");
    std::string out;
    EXPECT_EQ(RunCommand("qpdf --check '" + pdf + "'", out), 0) << out;
    const char* bodyLines[] = {"A", "B", "C"};
    for (int page = 1; page <= 3; ++page) {
      SCOPED_TRACE(page);
      ASSERT_EQ(RunCommand("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf +
                               "' -",
                           out),
                0)
          << out;
      const std::string field = "Page " + std::to_string(page) + " of 3";
      const std::string line = bodyLines[page - 1];
      EXPECT_EQ(TextLines(out), c.before ? (std::vector<std::string>{field, line})
                                         : (std::vector<std::string>{line, field}));
    }
    if (c.before) continue;
    // The centred footer of page 2: its words span an equal distance either side of the sheet's
    // middle (the default margins are equal), as they would had the numbers been measured wide.
    ASSERT_EQ(RunCommand("pdftotext -bbox -f 2 -l 2 '" + pdf + "' -", out), 0) << out;
    double left = 1e9, right = -1e9;
    const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
    for (std::sregex_iterator it(out.begin(), out.end(), word), end; it != end; ++it) {
      if ((*it)[3] == "B") continue;
      left = std::min(left, std::stod((*it)[1]));
      right = std::max(right, std::stod((*it)[2]));
    }
    ASSERT_LT(left, right) << out;
    EXPECT_NEAR((left + right) / 2, 306.0, 1.5) << out;
  }
}

// A document that says on which pages its header and footer print (and a caller that lets it) gets
// them on those pages only; a caller that does not gets them on every page.
TEST_F(EndToEnd, DocumentChoosesThePagesOfItsHeaderAndFooter) {
  struct Case {
    int setting;
    bool allowed;
    std::vector<bool> shown;  // pages 1 to 3
  };
  const std::vector<Case> cases = {{2, true, {false, true, true}},
                                   {3, true, {true, false, false}},
                                   {0, true, {false, false, false}},
                                   {2, false, {true, true, true}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.setting) + (c.allowed ? " allowed" : ""));
    const std::string rtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\wpprheadfoot)" + std::to_string(c.setting) +
                            R"({\header Head\par}{\footer Foot\par}A\par\page B\par\page C\par})";
    const std::string input = dir_.file("choose.rtf");
    WriteFile(input, rtf);
    rich_.Clear();
    if (c.allowed) rich_.Header().LoadOptions |= Bit(loPrintHeaderFooterParameter);
    rich_.LoadFromFile(input);
    const std::string pdf = dir_.file("choose.pdf");
    TWPPDFExport exp;
    exp.Source = &rich_;
    exp.Filename = pdf;
    exp.Print();
    rich_.Header().LoadOptions = 0;
    rich_.GetEngine()->PrintHeaderMode = 1;
    std::string out;
    const char* bodyLines[] = {"A", "B", "C"};
    for (int page = 1; page <= 3; ++page) {
      SCOPED_TRACE(page);
      ASSERT_EQ(RunCommand("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf +
                               "' -",
                           out),
                0)
          << out;
      const std::vector<std::string> expected =
          c.shown[page - 1] ? std::vector<std::string>{"Head", bodyLines[page - 1], "Foot"}
                            : std::vector<std::string>{bodyLines[page - 1]};
      EXPECT_EQ(TextLines(out), expected);
    }
  }
}

// A copy of a loaded engine is a whole document of its own: exported, it gives the original's text.
TEST_F(EndToEnd, CopiedEngineExportsTheSameText) {
  const std::string rtf =
      R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}{\f1 Times New Roman;}}{\colortbl;\red200\green0\blue0;})"
      R"(\pard\qc\f1\fs32 Report on the harvest\par)"
      R"(\pard\f0\fs22 Apples were \b plenty\b0 , pears \cf1 few\cf0 .\par)"
      R"({\pard{\*\pn\pnlvlbody\pndec\pnstart1{\pntxta .}}\fi-360\li720 First\par})"
      R"({\pard{\*\pn\pnlvlbody\pndec\pnstart1{\pntxta .}}\fi-360\li720 Second\par})"
      R"(\pard\page Closing words on a second page.\par})";
  const Mode mode{wpCompressFlate, wpEncodeNone, wpUseTrueTypeFonts};
  const std::string original = Convert(rtf, mode, "original", ".rtf");

  TWPRichText copy;
  ConfigureConverterHost(copy, nullptr);
  copy.Clear();
  copy.GetEngine()->Assign(static_cast<const TPersistent&>(*rich_.GetEngine()));
  const std::string copied = dir_.file("copied.pdf");
  TWPPDFExport exp;
  exp.Source = &copy;
  exp.Filename = copied;
  exp.Print();

  std::string a, b;
  ASSERT_EQ(RunCommand("pdftotext -layout '" + original + "' -", a), 0) << a;
  ASSERT_EQ(RunCommand("pdftotext -layout '" + copied + "' -", b), 0) << b;
  EXPECT_NE(a.find("plenty"), std::string::npos) << a;
  EXPECT_NE(a.find("2. Second"), std::string::npos) << a;
  EXPECT_EQ(a, b);
  ASSERT_EQ(RunCommand("pdfinfo '" + copied + "'", b), 0) << b;
  EXPECT_NE(b.find("Pages:           2\n"), std::string::npos) << b;
}

// An HTML page that shows a text file as an image: a link reaches only pictures, so the memo
// object the file's name makes stays empty and nothing of the file reaches the PDF, neither as
// text nor as a picture of its lines.
TEST_F(EndToEnd, LinkedTextFileIsNotShown) {
  WriteFile(dir_.file("notes.txt"), "Memo line\r\nSecond line\r\n");
  const std::string html = "<html><body><p>Before</p><p><img src=\"notes.txt\"></p>"
                           "<p>After</p></body></html>";
  const std::string pdf = Convert(html, {wpCompressFlate, wpEncodeNone, wpUseTrueTypeFonts}, "memo", ".html");
  std::string out;
  EXPECT_EQ(RunCommand("qpdf --check '" + pdf + "'", out), 0) << out;
  // The empty memo paints its white box, as it does for a file that is not there; not a pixel
  // of the box is dark.
  ASSERT_EQ(RunCommand("pdfimages '" + pdf + "' '" + dir_.file("img") + "'", out), 0) << out;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("img-")) continue;
    const std::vector<uint32_t> pixels = PpmPixels(ReadFile(entry.path().string()));
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xFFFFFFu), static_cast<std::ptrdiff_t>(pixels.size())) << name;
  }
  ASSERT_EQ(RunCommand("pdftotext '" + pdf + "' -", out), 0) << out;
  EXPECT_EQ(TextLines(out), (std::vector<std::string>{"Before", "After"}));
}

// A picture placed at a paragraph of the second page (an inch square, two inches right of the
// left margin and one below the top margin) is an image on that page, drawn where it was placed.
TEST_F(EndToEnd, PictureAtItsParagraphIsOnItsPage) {
  rich_.LoadFromFile(FixturePath("positioned_picture.rtf"));
  const std::string pdf = dir_.file("placed.pdf");
  TWPPDFExport exp;
  exp.Source = &rich_;
  exp.Filename = pdf;
  exp.Print();
  std::string out;
  ASSERT_EQ(RunCommand("qpdf --check '" + pdf + "'", out), 0) << out;
  ASSERT_EQ(RunCommand("pdfimages -list '" + pdf + "'", out), 0) << out;
  const std::vector<std::string> rows = TextLines(out);
  ASSERT_EQ(rows.size(), 3u) << out;  // two heading lines, one image
  std::istringstream row(rows[2]);
  int page = 0, num = 0, width = 0, height = 0;
  std::string type;
  row >> page >> num >> type >> width >> height;
  EXPECT_EQ(page, 2) << rows[2];
  EXPECT_EQ(width, 4) << rows[2];
  EXPECT_EQ(height, 4) << rows[2];
  ASSERT_EQ(RunCommand("pdftotext -f 2 -l 2 '" + pdf + "' -", out), 0) << out;
  EXPECT_NE(out.find("and text after it."), std::string::npos) << out;

  const std::vector<int> box = RedBox(pdf, 2, dir_.file("page.ppm"));
  EXPECT_NEAR(box[0], 216, 2);
  EXPECT_NEAR(box[1], 144, 2);
  EXPECT_NEAR(box[2], 288, 2);
  EXPECT_NEAR(box[3], 216, 2);
}

// An HTML picture aligned right floats at the right edge of the text area, beside its paragraph.
TEST_F(EndToEnd, RightAlignedHtmlPictureIsAtTheRightMargin) {
  WriteFile(dir_.file("red.bmp"), RedBmpFile(4, 4));
  const std::string html = "<html><body><p><img src=\"red.bmp\" width=\"96\" height=\"96\" align=\"right\">"
                           "Text beside the picture</p></body></html>";
  const std::string pdf = Convert(html, {wpCompressFlate, wpEncodeNone, wpUseTrueTypeFonts}, "aligned", ".html");
  std::string out;
  ASSERT_EQ(RunCommand("pdfimages -list '" + pdf + "'", out), 0) << out;
  ASSERT_EQ(TextLines(out).size(), 3u) << out;
  const TTextHeader& h = rich_.Header();
  const std::vector<int> box = RedBox(pdf, 1, dir_.file("page.ppm"));
  EXPECT_NEAR(box[2], (h.PageWidth() - h.RightMargin()) / 20, 2);
  EXPECT_NEAR(box[2] - box[0], 72, 2);
  EXPECT_NEAR(box[1], h.TopMargin() / 20, 2);
}

// A file that cannot be written is an error for the caller, and nothing is left under its name.
TEST_F(EndToEnd, UnwritableOutputFails) {
  const std::string input = dir_.file("in.txt");
  WriteFile(input, "text\r\n");
  rich_.LoadFromFile(input);
  TWPPDFExport exp;
  exp.Source = &rich_;
  exp.Filename = dir_.file("missing folder/out.pdf");
  EXPECT_THROW(exp.Print(), Exception);
  EXPECT_TRUE(exp.HasExportFailed());
  EXPECT_FALSE(std::filesystem::exists(exp.Filename));
}

}  // namespace
}  // namespace kelvra::test
