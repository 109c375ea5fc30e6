// Words after a right tab at the text's right end (the page's right margin, a cell's edge),
// converted by the benchmark harness and read back with pdftotext. In the body, the header, the
// footer and table cells every line holds the words of its paragraph whole, the word after the
// tab ending at the stop whatever its size; a word that finds no room left before the stop moves
// whole to the next line, and only a word wider than a whole line is cut, its first part after
// the tab. Amounts at a decimal stop and words at a centre stop on the margin stay on their line
// aligned on the stop, drawn into the margin (read with mutool too); after a picture as wide as
// the line nearly, the text after an aligning tab breaks where words break.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include "bench_runs.h"
#include "page_pixels.h"
#include "pdf_pages.h"
#include "pdf_reading.h"

namespace kelvra::test {
namespace {

constexpr double kTolerance = 1.5;

// The words of one line of a page, left to right.
struct TPdfLine {
  int Page = 0;
  double Top = 0;
  std::vector<TWordBox> Words;

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const TWordBox& w : Words) texts.push_back(w.Text);
    return texts;
  }
};

// The lines of a PDF in reading order: the words of a page that share a top.
std::vector<TPdfLine> PdfLines(const std::string& pdf) {
  std::vector<TPdfLine> lines;
  for (const TPageWord& w : PageWords(pdf)) {
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const TPdfLine& l) {
      return l.Page == w.Page && std::abs(l.Top - w.Box.YMin) < 0.5;
    });
    if (line != lines.end()) line->Words.push_back(w.Box);
    else lines.push_back({w.Page, w.Box.YMin, {w.Box}});
  }
  for (TPdfLine& l : lines)
    std::sort(l.Words.begin(), l.Words.end(), [](const TWordBox& a, const TWordBox& b) { return a.XMin < b.XMin; });
  std::sort(lines.begin(), lines.end(),
            [](const TPdfLine& a, const TPdfLine& b) { return a.Page != b.Page ? a.Page < b.Page : a.Top < b.Top; });
  return lines;
}

// The paragraphs "\fsN WORDS\tab WORD\par" (or "\cell") of an RTF source, each as its words.
std::vector<std::vector<std::string>> TabParagraphs(const std::string& rtf) {
  static const std::regex paragraph(R"(\\fs\d+ ([^\\{}]+)\\tab ([^\\{}]+)\\(?:par|cell))");
  std::vector<std::vector<std::string>> paragraphs;
  for (auto it = std::sregex_iterator(rtf.begin(), rtf.end(), paragraph); it != std::sregex_iterator(); ++it)
    paragraphs.push_back(Split((*it)[1].str() + " " + (*it)[2].str()));
  return paragraphs;
}

struct TRightTabCase {
  const char* File;
  // The left end of the text (and of its one-cell tables) and the stop from there, in twips.
  int LeftTwips, StopTwips;
};

const TRightTabCase kCases[] = {
    // A4 with 2 cm margins, the stop at the text's width, in the body, the header and the footer.
    {"rtf-right-tab-at-text-width.rtf", 1134, 9638},
    // The same text width on paper widened for other margins: whether the text width rounds to
    // whole layout units up or down, the words stay whole.
    {"rtf-right-tab-margins-1181.rtf", 1181, 9638},
    {"rtf-right-tab-margins-1128.rtf", 1128, 9638},
    {"rtf-right-tab-margins-1440.rtf", 1440, 9638},
    // One-cell tables as wide as the text, the stop at the cell's text width.
    {"rtf-right-tab-in-cell-letter.rtf", 1440, 9335},
    {"rtf-right-tab-in-cell-a4.rtf", 1134, 9613},
};

TEST(RightTabWords, EveryWordAfterATabAtTheTextsEndStaysWholeOnItsLine) {
  std::vector<std::string> files;
  for (const TRightTabCase& c : kCases) files.push_back(FixturePath(c.File));
  const std::unique_ptr<TBenchRun> run = RunBench(files);
  ASSERT_EQ(run->Status, 0) << run->Output;
  for (const TRightTabCase& c : kCases) {
    SCOPED_TRACE(c.File);
    const std::string name = std::filesystem::path(c.File).stem().string();
    std::vector<std::vector<std::string>> expected = TabParagraphs(ReadFile(FixturePath(c.File)));
    ASSERT_FALSE(expected.empty());
    const std::vector<TPdfLine> lines = PdfLines(run->Pdf(name));
    EXPECT_EQ(lines.size(), expected.size()) << "a line for each paragraph, none for a piece of a word";
    const double stop = (c.LeftTwips + c.StopTwips) / 20.0;
    for (const TPdfLine& line : lines) {
      const auto same = std::find(expected.begin(), expected.end(), line.Texts());
      EXPECT_NE(same, expected.end()) << "page " << line.Page << ", line at " << line.Top << " holds \""
                                      << line.Words.front().Text << " ... " << line.Words.back().Text << "\"";
      if (same != expected.end()) expected.erase(same);
      EXPECT_NEAR(line.Words.back().XMax, stop, kTolerance) << "\"" << line.Words.back().Text << "\" on page "
                                                            << line.Page << " at " << line.Top;
    }
    for (const std::vector<std::string>& missing : expected)
      ADD_FAILURE() << "no line holds \"" << missing.front() << " ... " << missing.back() << "\"";
  }
}

// A4 with 2 cm margins, a right stop at the text's width (a cell's in the table) and 12-point text.
// After a title that leaves the stop too little room, "Confidential" moves whole to the next line,
// in the header, the body and a cell; a word wider than a whole line after a tab, in the body and
// the footer, is cut: its first part after the tab, the rest on the next line.
TEST(RightTabWords, AWordWithoutRoomBeforeTheStopMovesToTheNextLineWhole) {
  const std::string title = "Quarterly report of the northern sales region for the year ending in March and April";
  std::string wide;
  for (int i = 0; i < 8; ++i) wide += "Confidential";
  const std::string tab = "\\tqr\\tx9638\\f0\\fs24 ";
  const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\margl1134\\margr1134\n"
                          "{\\header\\pard" + tab + title + "\\tab Confidential\\par}\n"
                          "{\\footer\\pard" + tab + "FOOTLEFT\\tab " + wide + "\\par}\n"
                          "\\pard" + tab + title + "\\tab Confidential\\par\n"
                          "\\trowd\\trgaph108\\cellx9638\\pard\\intbl\\tqr\\tx9613\\f0\\fs24 " + title +
                          "\\tab Confidential\\cell\\row\n"
                          "\\pard" + tab + "LEFT\\tab " + wide + "\\par\n}";
  TempDir in;
  WriteFile(in.file("tab-word-moves.rtf"), rtf);
  const std::unique_ptr<TBenchRun> run = RunBench({in.file("tab-word-moves.rtf")});
  ASSERT_EQ(run->Status, 0) << run->Output;
  const std::vector<TPdfLine> lines = PdfLines(run->Pdf("tab-word-moves"));
  const double left = 1134 / 20.0, right = (1134 + 9638) / 20.0;
  for (const TPdfLine& line : lines)
    for (const TWordBox& w : line.Words) {
      EXPECT_GE(w.XMin, left - kTolerance) << "\"" << w.Text << "\"";
      EXPECT_LE(w.XMax, right + kTolerance) << "\"" << w.Text << "\"";
    }
  // The header, the body paragraph and the cell, then the wide word in the body and the footer.
  ASSERT_EQ(lines.size(), 10u);
  for (size_t k = 0; k < 6; k += 2) {
    SCOPED_TRACE(k);
    EXPECT_EQ(lines[k].Texts(), Split(title));
    EXPECT_EQ(lines[k + 1].Texts(), std::vector<std::string>{"Confidential"});
    EXPECT_NEAR(lines[k + 1].Words.front().XMin, lines[k].Words.front().XMin, kTolerance) << "moved whole";
  }
  for (const auto& [k, first] : {std::pair<size_t, const char*>{6, "LEFT"}, {8, "FOOTLEFT"}}) {
    SCOPED_TRACE(first);
    ASSERT_EQ(lines[k].Words.size(), 2u);
    ASSERT_EQ(lines[k + 1].Words.size(), 1u);
    EXPECT_EQ(lines[k].Words[0].Text, first);
    EXPECT_EQ(lines[k].Words[1].Text + lines[k + 1].Words[0].Text, wide);
    EXPECT_LT(lines[k].Words[1].XMin, lines[k].Words[0].XMax + 6) << "the word starts right after the tab";
  }
}

// ---- centre and decimal stops on the margin, pictures before aligning tabs ----

// A document fixture kept beside the shared corpus; the tests that read one skip where
// it is not there.
std::string ReviewFixture(const std::string& name) { return ReviewPath("t9/" + name); }

// A page as mutool draws it at 144 dpi: which pixels are dark, in points from the top-left.
class TPageInk {
 public:
  TPageInk(const std::string& pdf, int page, const std::string& ppm) {
    std::string out;
    EXPECT_EQ(RunCommand("mutool draw -q -r 144 -c rgb -F pnm -o '" + ppm + "' '" + pdf + "' " + std::to_string(page),
                         out), 0) << out;
    const std::string bytes = ReadFile(ppm);
    std::istringstream header(bytes);
    std::string magic;
    header >> magic >> width_ >> height_;
    pixels_ = PpmPixels(bytes);
    EXPECT_EQ(pixels_.size(), static_cast<size_t>(width_) * static_cast<size_t>(height_)) << pdf;
  }

  // The right end of the ink in the band from top to bottom; -1 where there is none.
  double InkRight(double top, double bottom) const {
    int right = -1;
    for (int y = Row(top); y <= Row(bottom); ++y)
      for (int x = width_ - 1; x > right; --x)
        if (Dark(x, y)) right = x;
    return right < 0 ? -1 : (right + 1) / kScale;
  }

  // Whether a dark rule runs under the word from its left end to its right end: one row at or
  // below its middle that is dark all along (glyphs alone leave gaps between them).
  bool RuledAcross(const TWordBox& w) const {
    for (int y = Row((w.YMin + w.YMax) / 2); y <= Row(w.YMax + 3); ++y) {
      bool all = true;
      for (int x = Row(w.XMin + 1); x <= Row(w.XMax - 1) && all; ++x) all = Dark(x, y);
      if (all) return true;
    }
    return false;
  }

 private:
  static constexpr double kScale = 2;  // pixels a point
  static int Row(double points) { return static_cast<int>(std::lround(points * kScale)); }
  bool Dark(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    const uint32_t p = pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
    return ((p >> 16) & 0xFF) < 128 && ((p >> 8) & 0xFF) < 128 && (p & 0xFF) < 128;
  }

  int width_ = 0, height_ = 0;
  std::vector<uint32_t> pixels_;
};

const TWordBox* WordOn(const std::vector<TPdfLine>& lines, const std::string& text) {
  for (const TPdfLine& l : lines)
    for (const TWordBox& w : l.Words)
      if (w.Text == text) return &w;
  return nullptr;
}

// The x of the decimal point of the first amount the page spells so, as mutool traces its glyphs.
double DecimalPointX(const TTrace& trace, const std::string& amount) {
  const std::vector<TTracedGlyph> glyphs = trace.Word(amount);
  for (const TTracedGlyph& g : glyphs)
    if (g.Unicode == ".") return g.X;
  ADD_FAILURE() << "no glyphs spell \"" << amount << "\"";
  return -1;
}

// What an amount at a decimal stop and a word at a centre stop must show on the drawn page: on
// its line, its decimal point (or its middle) on the stop, its ink drawn to its end, past the
// margin by the given much, within the sheet.
struct TAlignedWord {
  const char* Text;
  bool Decimal;   // else centred
  double Stop;    // points from the sheet's left edge
  double PastBy;  // its ink passes the stop by at least this much
};

void ExpectAligned(const std::vector<TPdfLine>& lines, const TTrace& trace, const TPageInk& ink,
                   const TAlignedWord& a, double sheetWidth) {
  SCOPED_TRACE(a.Text);
  const TWordBox* w = WordOn(lines, a.Text);
  ASSERT_NE(w, nullptr) << "not on the page whole";
  if (a.Decimal) EXPECT_NEAR(DecimalPointX(trace, a.Text), a.Stop, 1.0) << "decimal point on the stop";
  else EXPECT_NEAR((w->XMin + w->XMax) / 2, a.Stop, 1.0) << "centred on the stop";
  EXPECT_GT(w->XMax, a.Stop + a.PastBy);
  EXPECT_LE(w->XMax, sheetWidth);
  EXPECT_GT(ink.InkRight(w->YMin, w->YMax), std::min(w->XMax - 1.5, a.Stop + a.PastBy)) << "drawn to its end";
}

// decimal-stops-at-the-margin.rtf: an invoice on letter paper (text from 72 to 540 points) with
// amounts at a decimal stop on the margin, in the body and the header, a word at a centre stop on
// the margin in the body and the footer, a word too wide to stand centred, and an amount at a
// decimal stop on a cell's edge.
TEST(AligningStops, AmountsAndCentredWordsOnTheMarginKeepTheirLine) {
  const std::string file = ReviewFixture("decimal-stops-at-the-margin.rtf");
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no review fixture " << file;
  const std::unique_ptr<TBenchRun> run = RunBench({file});
  ASSERT_EQ(run->Status, 0) << run->Output;
  const std::string pdf = run->Pdf("decimal-stops-at-the-margin");
  const std::vector<TPdfLine> lines = PdfLines(pdf);
  std::vector<std::vector<std::string>> texts;
  for (const TPdfLine& l : lines) texts.push_back(l.Texts());
  const std::string wide = "ACENTREDWORDTHATISFARTOOWIDETOFITBESIDEANYTHINGATALLHEREXX";
  const std::vector<std::vector<std::string>> expected = {
      {"HEADSTATEMENT", "2,500.75"}, {"INVOICE", "2026-114"},
      {"Consulting,", "12", "hours", "1,440.00"}, {"Travel", "86.50"},
      {"Materials", "and", "printing", "312.25"}, {"Total", "1,838.75"},
      {"Centred", "at", "the", "margin", "MIDDLE"}, {"Wide"}, {wide},
      {"CELLITEM", "CELLLABEL", "9,999.99"}, {"After", "the", "table."},
      {"FOOTNOTICE", "PAGEEND"}};
  EXPECT_EQ(texts, expected);

  const TTrace trace = TracePage(pdf);
  const TPageInk ink(pdf, 1, run->Dir.file("page.ppm"));
  for (const TAlignedWord& a : {TAlignedWord{"2,500.75", true, 540, 1}, TAlignedWord{"1,440.00", true, 540, 1},
                                TAlignedWord{"86.50", true, 540, 1}, TAlignedWord{"312.25", true, 540, 1},
                                TAlignedWord{"1,838.75", true, 540, 1}, TAlignedWord{"MIDDLE", false, 540, 1},
                                TAlignedWord{"PAGEEND", false, 540, 1}})
    ExpectAligned(lines, trace, ink, a, 612);
  const TWordBox* underlined = WordOn(lines, "86.50");
  ASSERT_NE(underlined, nullptr);
  EXPECT_TRUE(ink.RuledAcross(*underlined)) << "underlined to its end";

  // In the cell nothing lies past its margin: the amount ends where a right stop's text ends.
  const TWordBox* cell = WordOn(lines, "9,999.99");
  ASSERT_NE(cell, nullptr);
  EXPECT_NEAR(cell->XMax, 536.25, 1.0);
  EXPECT_LE(ink.InkRight(cell->YMin, cell->YMax), 537.25);
  // The word that can stand neither centred within the sheet nor beside "Wide" starts the next line.
  const TWordBox* moved = WordOn(lines, wide);
  ASSERT_NE(moved, nullptr);
  EXPECT_NEAR(moved->XMin, 72, 1.0);
  EXPECT_LE(moved->XMax, 540.0);
  for (const TPdfLine& l : lines)
    for (const TWordBox& w : l.Words) {
      EXPECT_GE(w.XMin, 0) << w.Text;
      EXPECT_LE(w.XMax, 612) << w.Text;
    }
}

// The forms the invoice lacks, on A4 with 2 cm margins (text from 56.7 to 538.6 points): a centre
// stop in the header, its text ending in a page number, a decimal stop in the footer, a paragraph indented from the right whose
// amount passes into the indent and the margin, a centre stop on a cell's edge (its word ends
// where the right stop's word of the row below ends), and words after an amount, which wrap at
// the margin.
TEST(AligningStops, EveryFormKeepsItsLineAndItsStop) {
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\paperw11906\\paperh16838\\margl1134\\margr1134\\f0\\fs22\n"
      "{\\header\\pard\\tqc\\tx9638 HEADLEFT\\tab HEADMIDDLE{\\field{\\*\\fldinst PAGE}{\\fldrslt 9}}\\par}\n"
      "{\\footer\\pard\\tqdec\\tx9638 FOOTLEFT\\tab 7,250.40\\par}\n"
      "\\pard\\ri567\\tqdec\\tx9071 INDENTED\\tab 4,321.09\\par\n"
      "\\trowd\\trgaph108\\cellx4819\\cellx9638\\pard\\intbl CELLONE\\cell"
      "\\pard\\intbl\\tqc\\tx4603 CELLTWO\\tab CENTREDINCELL\\cell\\row\n"
      "\\trowd\\trgaph108\\cellx4819\\cellx9638\\pard\\intbl CELLTHREE\\cell"
      "\\pard\\intbl\\tqr\\tx4603 CELLFOUR\\tab RIGHTINCELL\\cell\\row\n"
      "\\pard\\tqdec\\tx9638 BODYLEFT\\tab 12,345.67 EUR\\par\n}";
  TempDir in;
  WriteFile(in.file("aligning-forms.rtf"), rtf);
  const std::unique_ptr<TBenchRun> run = RunBench({in.file("aligning-forms.rtf")});
  ASSERT_EQ(run->Status, 0) << run->Output;
  const std::string pdf = run->Pdf("aligning-forms");
  const std::vector<TPdfLine> lines = PdfLines(pdf);
  std::vector<std::vector<std::string>> texts;
  for (const TPdfLine& l : lines) texts.push_back(l.Texts());
  const std::vector<std::vector<std::string>> expected = {
      {"HEADLEFT", "HEADMIDDLE1"}, {"INDENTED", "4,321.09"}, {"CELLONE", "CELLTWO", "CENTREDINCELL"},
      {"CELLTHREE", "CELLFOUR", "RIGHTINCELL"}, {"BODYLEFT", "12,345.67"}, {"EUR"}, {"FOOTLEFT", "7,250.40"}};
  EXPECT_EQ(texts, expected);
  const double margin = (1134 + 9638) / 20.0, sheet = 11906 / 20.0;
  const TTrace trace = TracePage(pdf);
  const TPageInk ink(pdf, 1, run->Dir.file("page.ppm"));
  for (const TAlignedWord& a : {TAlignedWord{"HEADMIDDLE1", false, margin, 1}, TAlignedWord{"7,250.40", true, margin, 1},
                                TAlignedWord{"4,321.09", true, (1134 + 9071) / 20.0, 1},
                                TAlignedWord{"12,345.67", true, margin, 1}})
    ExpectAligned(lines, trace, ink, a, sheet);
  const TWordBox* centred = WordOn(lines, "CENTREDINCELL");
  const TWordBox* right = WordOn(lines, "RIGHTINCELL");
  ASSERT_TRUE(centred && right);
  EXPECT_NEAR(centred->XMax, right->XMax, 0.5);
  EXPECT_LE(ink.InkRight(centred->YMin, centred->YMax), right->XMax + 1);
}

// A picture as wide as the line nearly (6.25 of 6.5 inches), then a tab to a stop on the margin
// and its text: the text breaks where words break, no word cut and none over the picture.
void ExpectWordsBesidePictures(const std::string& pdf, const std::vector<std::string>& words) {
  const std::vector<TPageWord> boxes = PageWords(pdf);
  ExpectWordsWhole(pdf, boxes, words);
  const int pages = PageCount(pdf);
  int pictures = 0;
  for (int page = 1; page <= pages; ++page)
    for (const TTracedImage& image : TracePage(pdf, page).Images) {
      ++pictures;
      const double top = std::min(image.YMin, image.YMax), bottom = std::max(image.YMin, image.YMax);
      const double left = std::min(image.XMin, image.XMax), right = std::max(image.XMin, image.XMax);
      for (const TPageWord& w : boxes)
        EXPECT_FALSE(w.Page == page && w.Box.XMin < right - 0.5 && w.Box.XMax > left + 0.5 &&
                     w.Box.YMin < bottom - 0.5 && w.Box.YMax > top + 0.5)
            << pdf << ": \"" << w.Box.Text << "\" over the picture";
    }
  EXPECT_GT(pictures, 0) << pdf;
}

TEST(AligningStops, TextAfterAPictureAndAnAligningTabBreaksWhereWordsBreak) {
  const std::string file = ReviewFixture("tab-after-wide-logo.rtf");
  if (std::filesystem::exists(file)) {
    SCOPED_TRACE(file);
    const std::unique_ptr<TBenchRun> run = RunBench({file});
    ASSERT_EQ(run->Status, 0) << run->Output;
    ExpectWordsBesidePictures(run->Pdf("tab-after-wide-logo"), Split("Annual report 2026 Body text follows here."));
  }
  // The same after a right, centre and decimal stop, in the header, the body and a cell (a 1 x 1
  // bitmap drawn 6.25 x 1 inches), and a word wider than a whole line after the picture, which is
  // cut: its pieces, in order, spell it.
  const std::string logo =
      "{\\pict\\dibitmap0\\picwgoal9000\\pichgoal1440 "
      "28000000010000000100000001001800000000000400000000000000000000000000000000000000143cc800}";
  std::string wide;
  for (int i = 0; i < 7; ++i) wide += "WIDEWORDSX";
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh15840\\margl1440\\margr1440\\f0\\fs28\n"
      "{\\header\\pard\\tqc\\tx9360 " + logo + "\\tab Heading report 2026\\par}\n"
      "\\pard\\tqr\\tx9360 " + logo + "\\tab Annual report 2026\\par\n"
      "\\pard\\tqc\\tx9360 " + logo + "\\tab Centred report 2026\\par\n"
      "\\pard\\tqdec\\tx9360 " + logo + "\\tab Amount 2,026.50\\par\n"
      "\\trowd\\trgaph108\\cellx9360\\pard\\intbl\\tqr\\tx9144 " + logo + "\\tab Cell report 2026\\cell\\row\n"
      "\\pard\\tqr\\tx9360 " + logo + "\\tab " + wide + "\\par\n}";
  TempDir in;
  WriteFile(in.file("logo-tabs.rtf"), rtf);
  const std::unique_ptr<TBenchRun> run = RunBench({in.file("logo-tabs.rtf")});
  ASSERT_EQ(run->Status, 0) << run->Output;
  const std::string pdf = run->Pdf("logo-tabs");
  ExpectWordsBesidePictures(pdf, Split("Heading report 2026 Annual report 2026 Centred report 2026 Amount 2,026.50 "
                                       "Cell report 2026"));
  EXPECT_EQ(ListedImages(pdf), 6);
  const std::vector<TPageWord> boxes = PageWords(pdf);
  std::string pieces;
  int count = 0;
  for (const TPageWord& w : boxes)
    if (wide.find(w.Box.Text) != std::string::npos) {
      pieces += w.Box.Text;
      ++count;
      EXPECT_LE(w.Box.XMax, 540 + kTolerance) << w.Box.Text;
    }
  EXPECT_EQ(pieces, wide);
  EXPECT_GT(count, 1) << "a word wider than a line is cut";
}

}  // namespace
}  // namespace kelvra::test
