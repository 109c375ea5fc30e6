// Small RTF documents converted whole and read back from the PDF as a reader of it sees them:
// list labels and their places, default fonts and styles, section breaks, title pages, footnotes.
// The fixtures are converted in one run of the benchmark harness, once for all tests here.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "bench_runs.h"
#include "fake_engine_support.h"
#include "pdf_pages.h"
#include "test_support.h"

namespace kelvra::test {
namespace {

const char* const kFixtures[] = {
    "rtf-ilvl-without-ls-bullet-startat", "rtf-list-indent",      "rtf-list-indent2",
    "rtf-deff-basedon",                   "rtf-sbknone",          "rtf-titlepg-no-headerf",
    "rtf-footnote-field-leak",
};

const TBenchRun& Converted() {
  static const std::unique_ptr<TBenchRun> run = RunBench(FixturePaths(kFixtures, ".rtf"));
  return *run;
}

// The words of a page (all pages: 0) with their left edges, in reading order.
struct Word {
  std::string Text;
  double X = 0;
};
std::vector<Word> Words(const std::string& name, int page = 0) {
  const std::string range = page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
  const std::string html = Converted().Run("pdftotext -enc UTF-8 -bbox" + range, name);
  std::vector<Word> words;
  static const std::regex word(R"re(<word xMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
    words.push_back({(*it)[2].str(), std::stod((*it)[1].str())});
  return words;
}

// The left edge of the first word that is the label, or -1.
double LabelX(const std::vector<Word>& words, const std::string& label) {
  for (const Word& w : words)
    if (w.Text == label) return w.X;
  return -1;
}

int Pages(const std::string& name) {
  const std::string info = Converted().Run("pdfinfo", name);
  std::smatch m;
  return std::regex_search(info, m, std::regex(R"(Pages:\s+([0-9]+))")) ? std::stoi(m[1].str()) : -1;
}

class RtfDocumentPdf : public ::testing::Test {
 protected:
  void SetUp() override {
    const TBenchRun& run = Converted();
    ASSERT_EQ(run.Status, 0) << run.Output;
    ASSERT_EQ(run.FirstRejected(kFixtures), "");
  }
};

TEST_F(RtfDocumentPdf, ListLabelsAsTheDocumentNamesThem) {
  // A paragraph without "ls" after a list paragraph has no label; a bullet no code page holds
  // prints as a bullet; a list that starts at 7 counts 7, 8.
  const std::string text = Converted().Run("pdftotext -enc UTF-8 -layout", "rtf-ilvl-without-ls-bullet-startat");
  EXPECT_TRUE(std::regex_search(text, std::regex("\xE2\x80\xA2 +Bullet"))) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("\n *Plain paragraph"))) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("7\\. +Seven"))) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("8\\. +Eight"))) << text;
  EXPECT_EQ(text.find(';'), std::string::npos) << text;
  const std::vector<Word> words = Words("rtf-ilvl-without-ls-bullet-startat");
  EXPECT_LT(LabelX(words, "Plain"), LabelX(words, "7.")) << "the plain paragraph is not indented as a list item";
}

TEST_F(RtfDocumentPdf, NestedListItemsTakeTheirIndents) {
  const struct {
    const char* fixture;
    std::vector<std::pair<const char*, double>> labels;
  } cases[] = {
      // The paragraph's own "li" before "ls", and "ilvl" after "ls" with "li" after it.
      {"rtf-list-indent", {{"1.", 111.75}, {"a.", 147.75}, {"b.", 147.75}, {"2.", 111.75}}},
      // "lin" after "ilvl"; a level-0 item whose own "li" is deeper than the level's.
      {"rtf-list-indent2", {{"1.", 111.75}, {"a.", 147.75}, {"2.", 183.75}}},
  };
  for (const auto& c : cases) {
    const std::vector<Word> words = Words(c.fixture);
    for (const auto& [label, x] : c.labels) EXPECT_NEAR(LabelX(words, label), x, 0.01) << c.fixture << " " << label;
  }
}

TEST_F(RtfDocumentPdf, DefaultFontAndBasedOnStylesGiveFontAndSize) {
  const TBenchRun& run = Converted();
  const std::string fonts = run.Run("pdffonts", "rtf-deff-basedon");
  EXPECT_NE(fonts.find("LiberationSerif"), std::string::npos) << fonts;
  EXPECT_EQ(fonts.find("Arial"), std::string::npos) << fonts;
  EXPECT_EQ(fonts.find("LiberationSans"), std::string::npos) << fonts;
  // Sizes from the word heights: the s21 paragraph at 12 points (s0's), the s28 one at 10; the
  // plain paragraph's face is the only face of the file.
  const std::string html = run.Run("pdftotext -bbox", "rtf-deff-basedon");
  const auto height = [&html](const std::string& word) {
    std::smatch m;
    const std::regex r("yMin=\"([0-9.]+)\"[^>]*yMax=\"([0-9.]+)\">" + word + "<");
    return std::regex_search(html, m, r) ? std::stod(m[2].str()) - std::stod(m[1].str()) : -1.0;
  };
  const double s21 = height("s21"), s28 = height("s28");
  EXPECT_NEAR(s21 / s28, 1.2, 0.02) << s21 << " " << s28;
  EXPECT_NEAR(s21, 12 * 1.107, 0.05);  // the face's box is 1.107 of its size
}

TEST_F(RtfDocumentPdf, ContinuousSectionsShareThePage) {
  EXPECT_EQ(Pages("rtf-sbknone"), 1);
  // Set in one column: the three lines start at the same left edge.
  const std::vector<Word> words = Words("rtf-sbknone");
  EXPECT_NEAR(LabelX(words, "Section"), 90.0, 20.0);
  double first = -1;
  for (const Word& w : words) {
    if (w.Text != "Section") continue;
    if (first < 0) first = w.X;
    EXPECT_DOUBLE_EQ(w.X, first);
  }
}

TEST(RtfSectionAfterTablePdf, ContinuousSectionRightAfterARowSharesThePage) {
  // The same document with every "sbknone" taken out: each section starts a page.
  const std::string fixture = FixturePath("rtf-continuous-section-after-table.rtf");
  std::string paged = ReadFile(fixture);
  for (size_t at; (at = paged.find("\\sbknone")) != std::string::npos;) paged.erase(at, 8);
  TempDir dir;
  WriteFile(dir.file("rtf-page-section-after-table.rtf"), paged);
  const std::unique_ptr<TBenchRun> run = RunBench({fixture, dir.file("rtf-page-section-after-table.rtf")});
  ASSERT_EQ(run->Status, 0) << run->Output;
  const struct {
    const char* name;
    std::vector<std::vector<std::string>> pages;  // the words of each page, in reading order
  } cases[] = {
      {"rtf-continuous-section-after-table",
       {Split("ALPHA before the table CELLA CELLB BRAVO after the table, same page CHARLIE after text, same page")}},
      {"rtf-page-section-after-table",
       {Split("ALPHA before the table CELLA CELLB"), Split("BRAVO after the table, same page"),
        Split("CHARLIE after text, same page")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = run->Pdf(c.name);
    EXPECT_EQ(PageCount(pdf), static_cast<int>(c.pages.size()));
    std::vector<std::vector<std::string>> pages(c.pages.size());
    double bravoTop = -1, alphaTop = -1;
    for (const TPageWord& w : PageWords(pdf)) {
      ASSERT_GE(w.Page, 1);
      ASSERT_LE(w.Page, static_cast<int>(pages.size())) << w.Box.Text;
      pages[static_cast<size_t>(w.Page - 1)].push_back(w.Box.Text);
      if (w.Box.Text == "ALPHA") alphaTop = w.Box.YMin;
      if (w.Box.Text == "BRAVO") bravoTop = w.Box.YMin;
    }
    EXPECT_EQ(pages, c.pages);
    // On a page of its own the paragraph after the table starts at the top of the text.
    if (c.pages.size() > 1) {
      EXPECT_NEAR(bravoTop, alphaTop, 0.5);
    }
  }
  EXPECT_EQ(run->FirstRejected(std::vector<std::string>{cases[0].name, cases[1].name}), "");
}

TEST_F(RtfDocumentPdf, TitlePageWithoutItsOwnHeaderHasNone) {
  EXPECT_EQ(Pages("rtf-titlepg-no-headerf"), 2);
  const std::string page1 = Converted().Run("pdftotext -f 1 -l 1", "rtf-titlepg-no-headerf");
  const std::string page2 = Converted().Run("pdftotext -f 2 -l 2", "rtf-titlepg-no-headerf");
  EXPECT_EQ(page1.find("RUNNING HEADER"), std::string::npos) << page1;
  EXPECT_NE(page1.find("Page one"), std::string::npos) << page1;
  EXPECT_NE(page2.find("RUNNING HEADER"), std::string::npos) << page2;
}

TEST_F(RtfDocumentPdf, NothingOfAFootnoteReachesTheBody) {
  const std::string text = Converted().Run("pdftotext", "rtf-footnote-field-leak");
  EXPECT_EQ(text.find("LEAKEDLINK"), std::string::npos) << text;
  EXPECT_NE(text.find("Body with a note."), std::string::npos) << text;
  EXPECT_NE(text.find("Next paragraph."), std::string::npos) << text;
}

}  // namespace
}  // namespace kelvra::test
