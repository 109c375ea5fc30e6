// RTF documents whose list overrides, cell paragraphs, indents and marked files must come out as
// the document says, read back from the PDF as readers of it see them: the label of each list
// paragraph, where a cell's words stand and what is drawn behind them, words of ordinary indents
// (and of HTML margins, bounded the same way) where the document puts them, and every word of
// paragraphs indented past the page whole on the sheet. All files are converted in one run of the
// benchmark harness.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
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
    "rtf-override-level-shows-levels-above", "rtf-override-format-only-continues", "rtf-override-restart-one-level",
    "rtf-override-multilevel-labels",        "rtf-pnstart-past-16-bits",           "rtf-cell-shading-before-intbl",
    "rtf-cell-alignment-par-in-group",       "rtf-indent-past-text-width",         "rtf-override-start-in-format",
    "rtf-indents-letter",                    "rtf-indents-nine-levels",            "rtf-indents-nine-levels-from-list",
};
// Paragraphs with margins of inches and pixels, on one or both sides.
constexpr const char* kHtmlMargins = "html-margins-ordinary";
// RTF after a UTF-8 byte-order mark, under names that do not say RTF.
const char* const kMarkedFiles[] = {"file-bom-rtf.dat", "file-bom-rtf-no-extension"};

constexpr double kPageWidth = 612;  // letter, the documents' page
constexpr double kMargin = 94;      // the default margins of 1880 twips

// The indent keywords and values that take a paragraph past the page, each in the body, a cell
// and a header: one paragraph each, whose one word names it ("BodyLi8000", "CellFiN12000").
const char* const kIndentKeywords[] = {"li", "lin", "ri", "rin", "fi"};
const int kIndentValues[] = {8000, 12000, 32768, 40000, 100000, -12000};
const char* const kPlaces[] = {"Body", "Cell", "Head"};
constexpr int kCellRight = 4000;  // twips: the case's cell, a plain cell right of it

std::string IndentWord(const std::string& place, const std::string& keyword, int value) {
  std::string key = keyword;
  key[0] = static_cast<char>(key[0] - 'a' + 'A');
  return place + key + (value < 0 ? "N" + std::to_string(-value) : std::to_string(value));
}

// One document per place, so that thirty header paragraphs crowd no body text.
std::string IndentDocument(const std::string& place) {
  std::string paragraphs;
  for (const char* keyword : kIndentKeywords)
    for (const int value : kIndentValues) {
      const std::string word = IndentWord(place, keyword, value);
      const std::string indent = "\\" + std::string(keyword) + std::to_string(value);
      if (place == "Cell")
        paragraphs += "\\trowd\\cellx" + std::to_string(kCellRight) + "\\cellx8000\n\\pard\\intbl" + indent + " " + word +
                      "\\cell\\pard\\intbl Plain\\cell\\row\n";
      else
        paragraphs += "\\pard" + indent + " " + word + "\\par\n";
    }
  const std::string head = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs16\n";
  if (place == "Head") return head + "{\\header " + paragraphs + "}\\pard Body\\par}";
  return head + paragraphs + "\\pard End\\par}";
}

struct TConverted {
  TempDir Generated;
  std::unique_ptr<TBenchRun> Run;
};

const TConverted& Converted() {
  static const std::unique_ptr<TConverted> converted = [] {
    auto c = std::make_unique<TConverted>();
    std::vector<std::string> files = FixturePaths(kFixtures, ".rtf");
    for (const char* name : kMarkedFiles) files.push_back(FixturePath(name));
    files.push_back(FixturePath(std::string(kHtmlMargins) + ".html"));
    for (const char* place : kPlaces) {
      files.push_back(c->Generated.file("indents-" + std::string(place) + ".rtf"));
      WriteFile(files.back(), IndentDocument(place));
    }
    c->Run = RunBench(files);
    return c;
  }();
  return *converted;
}

const TBenchRun& Bench() { return *Converted().Run; }

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

class RtfListsCellsIndentsPdf : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Bench().Status, 0) << Bench().Output;
    ASSERT_EQ(Bench().FirstRejected(kFixtures), "");
    ASSERT_EQ(Bench().FirstRejected(std::vector<std::string>{kHtmlMargins}), "");
  }
};

// Each document's lines as pdftotext -layout reads them: the lines given appear in this order
// and no line starts with a text that must not appear (nor holds the source's braces or mark).
TEST_F(RtfListsCellsIndentsPdf, LabelsAndTextAsTheDocumentSays) {
  const struct {
    const char* pdf;
    std::vector<std::string> lines;
    std::vector<std::string> absent;
  } cases[] = {
      // A replacement level says itself whether the levels above show: "A)" alone, a bullet alone.
      {"rtf-override-level-shows-levels-above",
       {"I. ALPHA", "I.A BRAVO", "II. CHARLIE", "A) DELTA", "1. ECHO", "1.1 FOXTROT", "2. GOLF",
        "\xE2\x80\xA2 HOTEL"},
       {"I.A) DELTA", "II.A) DELTA", "1.\xE2\x80\xA2", "2.\xE2\x80\xA2"}},
      // An override that changes a format only counts on with its list.
      {"rtf-override-format-only-continues", {"1. ALPHA", "2. BRAVO", "\xE2\x80\xA2 CHARLIE", "3. DELTA"},
       {"1. BRAVO", "2. DELTA"}},
      // A start on the second level restarts that level alone; the first counts with the list.
      {"rtf-override-restart-one-level",
       {"1. ALPHA", "a) BRAVO", "b) CHARLIE", "2. DELTA", "a) ECHO", "3. FOXTROT"},
       {"1. FOXTROT"}},
      // The override's multilevel labels take the first level from the list's paragraphs.
      {"rtf-override-multilevel-labels",
       {"I. ALPHA", "II. BRAVO", "II.A CHARLIE", "II.B DELTA", "III. ECHO", "III.A FOXTROT", "III.B GOLF"},
       {"I.A FOXTROT", "I.B GOLF"}},
      // A replacement level that says its override restarts: the override's paragraphs count
      // from its start; the list's own paragraphs before them leave no mark.
      {"rtf-override-start-in-format", {"1. ALPHA", "2. BRAVO", "3. CHARLIE", "Plain", "1. DELTA", "2. ECHO"},
       {"4. DELTA", "5. ECHO"}},
      // Starts past 16 bits.
      {"rtf-pnstart-past-16-bits", {"70000. ALPHA", "Plain", "40000. BRAVO"}, {"4464.", "1. BRAVO"}},
      // RTF after a byte-order mark in files not named .rtf: read as RTF.
      {"file-bom-rtf", {"ALPHA BRAVO", "CHARLIE"}, {}},
      {"file-bom-rtf-no-extension", {"DELTA ECHO", "FOXTROT"}, {}},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> lines = LayoutLines(Bench().Pdf(c.pdf));
    size_t at = 0;
    for (const std::string& expected : c.lines) {
      while (at < lines.size() && lines[at] != expected) ++at;
      EXPECT_LT(at, lines.size()) << c.pdf << ": no line \"" << expected << "\" in order\n" << Joined(lines);
    }
    for (const std::string& text : c.absent)
      for (const std::string& line : lines)
        EXPECT_NE(line.rfind(text, 0), 0u) << c.pdf << ": \"" << text << "\"\n" << Joined(lines);
    const std::string all = Joined(lines);
    for (const char* source : {"{\\rtf1", "\xEF\xBB\xBF", "\xC3\xAF\xC2\xBB\xC2\xBF"})
      EXPECT_EQ(all.find(source), std::string::npos) << c.pdf << "\n" << all;
  }
}

// "{{\pard\intbl\qr DELTA\par}\cell}": the group that closes before the cell's end takes back
// its keywords, not the alignment DELTA's paragraph had. The group form stands where the plain
// form's words stand, column by column.
TEST_F(RtfListsCellsIndentsPdf, CellParagraphsEndedInsideAGroupKeepTheirAlignment) {
  const std::vector<TWordBox> words = WordBoxes(Bench().Pdf("rtf-cell-alignment-par-in-group"));
  const struct {
    const char* plain;
    const char* group;
    const char* alignment;
  } columns[] = {{"ALPHA", "DELTA", "right"}, {"BRAVO", "ECHO", "centred"}, {"CHARLIE", "FOXTROT", "left"}};
  for (const auto& c : columns) {
    const TWordBox* plain = FindWord(words, c.plain);
    const TWordBox* group = FindWord(words, c.group);
    ASSERT_TRUE(plain && group) << c.plain << " " << c.group;
    const double plainAt = c.alignment[0] == 'r' ? plain->XMax : c.alignment[0] == 'c' ? (plain->XMin + plain->XMax) / 2 : plain->XMin;
    const double groupAt = c.alignment[0] == 'r' ? group->XMax : c.alignment[0] == 'c' ? (group->XMin + group->XMax) / 2 : group->XMin;
    EXPECT_NEAR(groupAt, plainAt, 1.0) << c.group << " " << c.alignment;
  }
}

// White text on navy: shading a cell's paragraph gives before "intbl" is drawn as the shading it
// gives after, under the word; DELTA, unshaded, has none.
TEST_F(RtfListsCellsIndentsPdf, CellShadingBeforeIntblIsDrawn) {
  const std::string pdf = Bench().Pdf("rtf-cell-shading-before-intbl");
  const std::vector<TWordBox> words = WordBoxes(pdf);
  const TTrace trace = TracePage(pdf);
  constexpr double kPageHeight = 792;
  const auto navyUnder = [&](const TWordBox& w) {
    for (const TTracedFill& f : trace.Fills) {
      const bool navy = f.Color.size() == 3 && f.Color[0] < 0.05 && f.Color[1] < 0.05 && std::fabs(f.Color[2] - 0.5) < 0.05;
      if (navy && f.XMin <= w.XMin && f.XMax >= w.XMax && kPageHeight - f.YMax <= w.YMin + 1 &&
          kPageHeight - f.YMin >= w.YMax - 1)
        return true;
    }
    return false;
  };
  for (const char* text : {"ALPHA", "BRAVO", "CHARLIE", "DELTA"}) {
    const TWordBox* w = FindWord(words, text);
    ASSERT_TRUE(w) << text;
    EXPECT_EQ(navyUnder(*w), std::string(text) != "DELTA") << text;
  }
}

// Ordinary indents, far from using up the text width, stand as the document gives them: each
// paragraph's first word at the margin plus its indent, and every word of a block indented on both
// sides within both indents. The RTF pages have margins of 72 pt; the HTML page's are told by
// BASE, which stands at the left one, the right one as wide.
TEST_F(RtfListsCellsIndentsPdf, OrdinaryIndentsStandWhereTheDocumentPutsThem) {
  struct TCase {
    std::string pdf, word;
    double indent;            // points past the left margin
    double rightIndent = -1;  // both sides: points before the right margin
    std::string next = {};    // both sides: the first word after the block, if any
  };
  std::vector<TCase> cases = {
      {"rtf-indents-letter", "Dear", 0},
      {"rtf-indents-letter", "QUOTED", 72, 72, "NARROW"},
      {"rtf-indents-letter", "NARROW", 150, 150, "DATE"},
      {"rtf-indents-letter", "DATE", 216},
      {"rtf-indents-letter", "YOURS", 252},
      {"rtf-indents-letter", "SIGNED", 324},
      {"rtf-indents-letter", "TITLE", 360},
      {"rtf-indents-letter", "LAST", 396},
      {kHtmlMargins, "TWO", 144},
      {kHtmlMargins, "THREE", 216},
      {kHtmlMargins, "SINCERELY", 252},
      {kHtmlMargins, "FOUR", 288},
      {kHtmlMargins, "PX300", 225},
      {kHtmlMargins, "BOTH", 144, 144},
  };
  // Nine list levels, 36 pt apart, whether the paragraphs give the indents or take their level's.
  for (const char* pdf : {"rtf-indents-nine-levels", "rtf-indents-nine-levels-from-list"})
    for (int level = 1; level <= 9; ++level) cases.push_back({pdf, "Level" + std::to_string(level), 36.0 * level});
  std::map<std::string, std::vector<TWordBox>> boxes;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pdf + " " + c.word);
    if (!boxes.contains(c.pdf)) boxes[c.pdf] = WordBoxes(Bench().Pdf(c.pdf));
    const std::vector<TWordBox>& words = boxes[c.pdf];
    const TWordBox* base = FindWord(words, "BASE");
    const double margin = c.pdf == kHtmlMargins ? (base ? base->XMin : 0) : 72;
    const TWordBox* first = FindWord(words, c.word);
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->XMin, margin + c.indent, 0.5);
    if (c.rightIndent < 0) continue;
    const TWordBox* next = c.next.empty() ? nullptr : FindWord(words, c.next);
    const double right = kPageWidth - margin - c.rightIndent;
    for (const TWordBox& w : words)
      if (w.YMin >= first->YMin - 0.5 && (!next || w.YMin < next->YMin - 0.5)) {
        EXPECT_GE(w.XMin, margin + c.indent - 0.5) << w.Text;
        EXPECT_LE(w.XMax, right + 0.5) << w.Text;
      }
  }
}

// Every word of paragraphs indented past the page is whole and on the sheet; a cell's stays in
// its cell.
TEST_F(RtfListsCellsIndentsPdf, IndentsPastTheTextWidthKeepEveryWordOnTheSheet) {
  const auto check = [](const std::vector<TWordBox>& words, const std::string& word, double left, double right) {
    const TWordBox* w = FindWord(words, word);
    ASSERT_TRUE(w) << word << " is missing or broken";
    EXPECT_GE(w->XMin, left - 0.5) << word;
    EXPECT_LE(w->XMax, right + 0.5) << word;
  };
  for (const char* place : kPlaces) {
    const std::vector<TWordBox> words = WordBoxes(Bench().Pdf("indents-" + std::string(place)));
    const bool cell = std::string(place) == "Cell";
    const double left = cell ? kMargin : 0, right = cell ? kMargin + kCellRight / 20.0 : kPageWidth;
    for (const char* keyword : kIndentKeywords)
      for (const int value : kIndentValues) check(words, IndentWord(place, keyword, value), left, right);
  }
  const std::vector<TWordBox> words = WordBoxes(Bench().Pdf("rtf-indent-past-text-width"));
  for (const char* word : {"KILO", "LIMA", "MIKE", "NOVEMBER", "OSCAR", "Head", "ALPHA", "BRAVO", "CHARLIE", "DELTA",
                           "ECHO", "PAPA", "QUEBEC", "Middle", "End"})
    check(words, word, 0, kPageWidth);
  // The cells of 4000 twips each from the margin.
  for (const char* word : {"FOXTROT", "HOTEL", "JULIET"}) check(words, word, kMargin, kMargin + 200);
  for (const char* word : {"GOLF", "INDIA", "Plain"}) check(words, word, kMargin + 200, kMargin + 400);
}

}  // namespace
}  // namespace kelvra::test
