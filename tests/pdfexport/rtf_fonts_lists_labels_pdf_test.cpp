// RTF documents whose fonts, list numbers and labels must come out as the document says, read
// back from the PDF as readers of it see them: the text of each line, the faces used, the gap
// after a wide label, and what a file cut short or preceded by a byte-order mark gives. All
// fixtures are converted in one run of the benchmark harness; corpus files only where present.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_runs.h"
#include "fake_engine_support.h"
#include "pdf_reading.h"
#include "test_support.h"

namespace kelvra::test {
namespace {

const char* const kFixtures[] = {
    "rtf-font-without-charset",  "rtf-style-without-font",    "rtf-override-start-at",
    "rtf-override-format-level", "rtf-style-list-level",      "rtf-multilevel-labels",
    "rtf-label-wider-than-indent", "rtf-cut-off-in-one-group", "rtf-utf8-bom",
    "rtf-long-bookmark-pageref",
};
const char* const kCorpusFiles[] = {"pandoc-list_complex", "rtfpipe-rtf2xml-nested_lists_indents_word"};

// Whether the corpus files of the rows that read them are there.
bool CorpusFilesPresent() {
  if (!CorpusAvailable()) return false;
  for (const char* name : kCorpusFiles)
    if (!std::filesystem::exists(CorpusPath("rtf/" + std::string(name) + ".rtf"))) return false;
  return true;
}

// The fixtures and, where present, the corpus files, in one run.
const TBenchRun& Converted() {
  static const std::unique_ptr<TBenchRun> run = [] {
    std::vector<std::string> files = FixturePaths(kFixtures, ".rtf");
    if (CorpusFilesPresent())
      for (const char* name : kCorpusFiles) files.push_back(CorpusPath("rtf/" + std::string(name) + ".rtf"));
    return RunBench(files);
  }();
  return *run;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

class RtfFontsListsLabelsPdf : public ::testing::Test {
 protected:
  void SetUp() override {
    const TBenchRun& run = Converted();
    ASSERT_EQ(run.Status, 0) << run.Output;
    ASSERT_EQ(run.FirstRejected(kFixtures), "");
  }
};

// Each fixture's lines as pdftotext -layout reads them (runs of blanks made one): the lines
// given appear in this order, and no line starts with a text that must not appear.
TEST_F(RtfFontsListsLabelsPdf, LinesReadAsTheDocumentMeansThem) {
  const struct {
    const char* fixture;
    std::vector<std::string> lines;
    std::vector<std::string> absent;
  } cases[] = {
      // A font entry without a character set is Western: its è is not the Central European č
      // of a later entry of the same face.
      {"rtf-font-without-charset", {"B\xC3\xA8 and \xC4\x8D"}, {}},
      // An override with a start of its own numbers only its own paragraphs from it.
      {"rtf-override-start-at", {"1. One", "2. Two", "Break", "5. Five", "6. Six"}, {"7.", "8."}},
      // A level inside an override's format changes that override, not the last list read.
      {"rtf-override-format-level",
       {"1. List one a", "2. List one b", "1. List two a", "2. List two b"},
       {". List two", "\xC2\xB7", "\xE2\x80\xA2"}},
      // A style's "ilvl" picks the level of the list the style names.
      {"rtf-style-list-level", {"1. one", "a) letter", "i) roman expected", "ii) roman again"}, {"b) roman"}},
      // Level texts that hold the numbers of the levels above print them.
      {"rtf-multilevel-labels",
       {"I. Scope", "II. Terms", "II.A Payment", "II.B Delivery", "II.B.1 Deep", "Plain"},
       {".A Payment", ".B Delivery", ".1 Deep"}},
      // A UTF-8 byte-order mark before the document prints nothing.
      {"rtf-utf8-bom", {"After the mark"}, {"\xC3\xAF\xC2\xBB\xC2\xBF", "\xEF\xBB\xBF"}},
      // A bookmark name longer than names are kept still matches its reference.
      {"rtf-long-bookmark-pageref", {"Target", "See page 1 here"}, {"[?]"}},
      // Cut off inside one group: what was read is converted.
      {"rtf-cut-off-in-one-group", {"First paragraph", "Second paragraph"}, {}},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> lines = LayoutLines(Converted().Pdf(c.fixture));
    size_t at = 0;
    for (const std::string& expected : c.lines) {
      while (at < lines.size() && lines[at] != expected) ++at;
      EXPECT_LT(at, lines.size()) << c.fixture << ": no line \"" << expected << "\" in order\n" << Joined(lines);
    }
    for (const std::string& text : c.absent)
      for (const std::string& line : lines)
        EXPECT_NE(line.rfind(text, 0), 0u) << c.fixture << ": \"" << text << "\"\n" << Joined(lines);
  }
  // The BOM file's text starts with its first word.
  const std::vector<std::string> bom = LayoutLines(Converted().Pdf("rtf-utf8-bom"));
  ASSERT_FALSE(bom.empty());
  EXPECT_EQ(bom.front(), "After the mark");
}

TEST_F(RtfFontsListsLabelsPdf, StyleWithoutFontTakesTheDefaultFont) {
  // "deff0" is Times New Roman; the style chain of "Styled" names no font.
  const std::string pdf = Converted().Pdf("rtf-style-without-font");
  std::string fonts;
  ASSERT_EQ(RunCommand("pdffonts '" + pdf + "' 2>&1", fonts), 0) << fonts;
  EXPECT_EQ(fonts.find("LiberationSans"), std::string::npos) << fonts;
  EXPECT_EQ(fonts.find("Arial"), std::string::npos) << fonts;
  const TTrace trace = TracePage(pdf);
  for (const char* word : {"Styled", "Plain"}) {
    const std::vector<TTracedGlyph> glyphs = trace.Word(word);
    ASSERT_FALSE(glyphs.empty()) << word;
    const std::string& font = glyphs.front().Font;
    EXPECT_TRUE(font.find("Times") != std::string::npos || font.find("Serif") != std::string::npos)
        << word << " in " << font;
  }
}

TEST_F(RtfFontsListsLabelsPdf, WideLabelsStandApartFromTheirWords) {
  // The 10-point labels do not all fit the 180-twip hanging indent with a gap: each is
  // followed by at least a space's width (a quarter of the size) before its word; the one that
  // fits keeps its word at the indent, the 180 twips (9 points) of the hanging indent after it.
  const std::vector<TWordBox> words = WordBoxes(Converted().Pdf("rtf-label-wider-than-indent"));
  const std::pair<const char*, const char*> pairs[] = {{"i.", "One"}, {"ii.", "Two"}, {"iii.", "Three"}};
  for (const auto& [label, word] : pairs) {
    const TWordBox* l = FindWord(words, label);
    const TWordBox* w = FindWord(words, word);
    ASSERT_TRUE(l && w) << label << " " << word;
    EXPECT_GE(w->XMin - l->XMax, 2.5) << label << " " << word;
  }
  const TWordBox* one = FindWord(words, "One");
  const TWordBox* first = FindWord(words, "i.");
  ASSERT_TRUE(one && first);
  EXPECT_NEAR(one->XMin - first->XMin, 9.0, 0.01) << "the label that fits moved";
}

TEST_F(RtfFontsListsLabelsPdf, FileCutOffInsideOneGroupSaysSo) {
  const std::string& output = Converted().Output;
  const std::string input = FixturePath("rtf-cut-off-in-one-group.rtf");
  const size_t at = output.find(input + "\twarning\t");
  ASSERT_NE(at, std::string::npos) << output;
  const std::string line = output.substr(at, output.find('\n', at) - at);
  EXPECT_NE(line.find("the file ends inside 1 open group"), std::string::npos) << line;
  EXPECT_EQ(line.find("open groups"), std::string::npos) << line;
}

TEST_F(RtfFontsListsLabelsPdf, CorpusLabelsAndBullets) {
  if (!CorpusFilesPresent()) GTEST_SKIP() << "no corpus";
  // Roman labels wider than their hanging indent are words of their own.
  const std::vector<TWordBox> words = WordBoxes(Converted().Pdf("pandoc-list_complex"));
  for (const auto& [label, word] : {std::pair{"ii.", "Six"}, std::pair{"II.", "Ten"}}) {
    const TWordBox* w = FindWord(words, word);
    ASSERT_TRUE(w) << word;
    const TWordBox* l = nullptr;
    for (const TWordBox& b : words)
      if (b.Text == label && b.YMin == w->YMin) l = &b;
    ASSERT_TRUE(l) << label << " beside " << word;
    EXPECT_GT(w->XMin - l->XMax, 1.0) << label << " " << word;
  }
  // Word's Symbol bullets, given through the font of Latin text, print as bullets.
  const std::string text = Joined(LayoutLines(Converted().Pdf("rtfpipe-rtf2xml-nested_lists_indents_word")));
  EXPECT_NE(text.find("\xE2\x80\xA2"), std::string::npos) << text;
  EXPECT_EQ(text.find("\xC2\xB7"), std::string::npos) << text;
}

}  // namespace
}  // namespace kelvra::test
