// Words after a right tab at the text's right end (the page's right margin, a cell's edge),
// converted by the benchmark harness and read back with pdftotext. In the body, the header, the
// footer and table cells every line holds the words of its paragraph whole, the word after the
// tab ending at the stop whatever its size; a word that finds no room left before the stop moves
// whole to the next line, and only a word wider than a whole line is cut, its first part after
// the tab.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "bench_runs.h"
#include "pdf_pages.h"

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

}  // namespace
}  // namespace kelvra::test
