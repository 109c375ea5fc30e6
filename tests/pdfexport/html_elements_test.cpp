// Small HTML pages, each showing what its elements must mean on paper, converted in one run of the
// benchmark harness and judged by what pdftotext, mutool and pdfimages read in the PDFs: blocks
// kept apart, paragraphs that start from their enclosing elements, the looks of inline elements,
// list numbers, rules and placed pictures, and a page that converts after another as it does alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench_runs.h"
#include "fake_engine_support.h"
#include "page_pixels.h"
#include "pdf_reading.h"

namespace kelvra::test {
namespace {

namespace fs = std::filesystem;

// The text width of the converter's page: letter paper with margins of 1880 twips.
constexpr double kLeftMargin = 94, kRightMargin = 612 - 94;


// Every page of the table, converted once for all rows: the fixtures in one run (the style-block
// page before the plain one), the plain page once more on its own.
class HtmlElements : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    // The picture is 400 by 300 pixels. The aligned-picture row checks that it is placed 300 pt
    // wide, at 0.75 pt per pixel, and that the PDF still stores it at 400 by 300 pixels.
    WriteFile(dir_->file("picture.bmp"), RedBmpFile(400, 300));
    WriteFile(dir_->file("aligned-picture.html"),
              "<html><body><p>Before</p><p><img src=\"picture.bmp\" align=\"right\">After</p></body></html>");
    std::vector<std::string> files;
    // The style-block page is listed first and the plain page second, so in the run the plain page
    // is converted right after a page that declared styles. The row for the plain page compares it
    // with its lone conversion, so this order is what the comparison relies on.
    for (const char* name :
         {"html-batch-a-style-block", "html-batch-b-plain-h2", "html-paragraph-values-carry-over",
          "html-margin-carry-over", "html-cell-align-carry", "html-blocks-glued", "html-strike-del",
          "html-ol-type-start", "html-nested-ol", "html-nested-ol-two", "html-list-in-cell-spans", "html-hr-width"})
      files.push_back(FixturePath(std::string(name) + ".html"));
    // The written picture page is the last input, and its PDF is named after it,
    // "aligned-picture".
    files.push_back(dir_->file("aligned-picture.html"));
    // The corpus page joins the run only when the corpus holds it. Its row is skipped in the test
    // when no PDF was made for it.
    if (CorpusAvailable() && fs::exists(CorpusPath("html/htmldoc-list.html")))
      files.push_back(CorpusPath("html/htmldoc-list.html"));
    ConvertRun(files, dir_->path() / "run");
    // The same fixture path as in the batch run gives identical input, so any difference between
    // the two PDFs comes from the pages converted before it.
    ConvertRun({FixturePath("html-batch-b-plain-h2.html")}, dir_->path() / "alone");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // Output names are the input's base name with ".PDF" in the run directory, so a row's Page must
  // equal its input file name without ".html".
  static std::string Pdf(const std::string& name) { return (dir_->path() / "run" / (name + ".PDF")).string(); }

  // Shared by every test of the suite. It is set in SetUpTestSuite and is null outside the suite's
  // lifetime.
  static TempDir* dir_;
};

TempDir* HtmlElements::dir_ = nullptr;

// The absolute difference must be within the tolerance, inclusive. The default 1.5 pt is the slack
// used for positions, and colour components are compared with 0.01.
bool Near(double a, double b, double tolerance = 1.5) { return std::abs(a - b) <= tolerance; }

// The filled shapes of that colour (RGB components 0..1) under the glyphs of word.
int FillsUnder(const TTrace& trace, const std::string& word, const std::vector<double>& rgb) {
  // Returns -1 rather than 0 when the word is missing. A check for at least one fill fails either
  // way, but the printed count tells the two cases apart.
  const std::vector<TTracedGlyph> glyphs = trace.Word(word);
  if (glyphs.empty()) return -1;
  int count = 0;
  for (const TTracedFill& f : trace.Fills) {
    // A fill with a different number of components cannot match, and skipping it keeps the
    // component loop inside both vectors.
    if (f.Color.size() != rgb.size()) continue;
    bool same = true;
    for (size_t i = 0; i < rgb.size(); ++i) same = same && Near(f.Color[i], rgb[i], 0.01);
    // The fill must start at most half a point right of the first glyph's origin, reach the last
    // glyph's origin, and span from the baseline or below to half the font size above it. Trace y
    // grows upward, so for a 10 pt word at baseline 700, a fill from 698 to 709 counts and one
    // from 701 to 709 does not.
    if (same && f.XMin <= glyphs.front().X + 0.5 && f.XMax >= glyphs.back().X &&
        f.YMin <= glyphs.front().Y && f.YMax >= glyphs.front().Y + glyphs.front().Size * 0.5)
      ++count;
  }
  return count;
}

// A line of at most 2 points' height across the whole word, inside its letters' height.
bool StruckThrough(const TTrace& trace, const std::string& word) {
  // A missing word gives false, the same answer as a word without a line through it.
  const std::vector<TTracedGlyph> glyphs = trace.Word(word);
  if (glyphs.empty()) return false;
  const double baseline = glyphs.front().Y, size = glyphs.front().Size;
  for (const TTracedFill& f : trace.Fills) {
    // Only fills at most 2 pt high that cover the word from its first to its last glyph origin are
    // considered, which leaves out shading boxes taller than that.
    if (f.YMax - f.YMin > 2 || f.XMin > glyphs.front().X + 0.5 || f.XMax < glyphs.back().X) continue;
    // The line must lie strictly between 10% and 70% of the font size above the baseline. For 10
    // pt text at baseline 700 that is 701 to 707, so an underline at or under the baseline does
    // not count.
    if (f.YMin > baseline + size * 0.1 && f.YMax < baseline + size * 0.7) return true;
  }
  return false;
}

// The lines of the PDF's text that start with a list label ("1.", "iv.", "B.").
std::vector<std::string> NumberedLines(const std::string& pdf) {
  std::vector<std::string> numbered;
  for (const std::string& line : LayoutLines(pdf)) {
    const size_t dot = line.find(". ");
    if (dot == std::string::npos || dot == 0 || dot > 6) continue;
    // The cast turns the index into an iterator offset so the range covers exactly the label
    // before the dot.
    if (std::all_of(line.begin(), line.begin() + static_cast<long>(dot), [](char c) { return std::isalnum(c); }))
      numbered.push_back(line);
  }
  return numbered;
}

// One case of a table-driven test. Page is the input's base name, which the fixture turns into the
// PDF path. Shows labels the failure trace, and Check runs the assertions on that PDF.
struct TRow {
  const char* Page;
  const char* Shows;
  // An ASSERT inside Check returns only from this callable, so a failed row still lets the
  // following rows run.
  std::function<void(const std::string& pdf)> Check;
};

// White space, alignment attributes, blocks and headings in cells, captions, table frames, a head
// left open, meta data, long list numbers and text outside every element: pages converted in one
// run of their own.
class HtmlPageLayout : public ::testing::Test {
 protected:
  // Writes two generated pages, then converts them with the fixtures in one harness call.
  // Everything the harness printed is kept, because Warning searches it later.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    // The first list starts at the top of the signed 16-bit range and the second at the top of the
    // signed 32-bit range. Its row expects numbers to go past the first limit and hold at the
    // second.
    WriteFile(dir_->file("html-ol-high-start.html"),
              "<ol start=32767><li>a</li><li>b</li><li>c</li></ol>"
              "<ol start=\"2147483647\"><li>top</li><li>beyond</li></ol>");
    // A text file named .html: no tag at all.
    WriteFile(dir_->file("html-without-tags.html"), "Words of a page\r\nwithout tags &amp; markup\r\n");
    std::vector<std::string> files;
    for (const char* name : {"html-indented-source-lines", "html-align-attribute", "html-blocks-in-cell",
                             "html-caption", "html-table-border-zero", "html-tables-border-heading",
                             "html-head-not-closed", "html-meta-content-outside-head", "html-text-outside-elements",
                             "html-end-tag-with-space", "html-bogus-comment"})
      files.push_back(FixturePath(std::string(name) + ".html"));
    files.push_back(dir_->file("html-ol-high-start.html"));
    files.push_back(dir_->file("html-without-tags.html"));
    fs::create_directories(dir_->path() / "run");
    // Allocated before the run so that the assertion message and Warning always have a string to
    // read. An assertion failure here returns only from setup.
    output_ = new std::string;
    ASSERT_EQ(RunCommand(BenchCommand(files, (dir_->path() / "run").string()), *output_), 0) << *output_;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
    delete output_;
    output_ = nullptr;
  }
  static std::string Pdf(const std::string& name) { return (dir_->path() / "run" / (name + ".PDF")).string(); }
  // The harness's warning line for the page, empty when it has none.
  static std::string Warning(const std::string& name) {
    std::istringstream lines(*output_);
    for (std::string line; std::getline(lines, line);)
      if (line.find("/" + name + ".html\twarning\t") != std::string::npos) return line;
    return {};
  }

  static TempDir* dir_;
  static std::string* output_;  // what the harness printed
};

TempDir* HtmlPageLayout::dir_ = nullptr;
std::string* HtmlPageLayout::output_ = nullptr;

// The word boxes from the first that reads first on.
std::vector<TWordBox> WordsFrom(const std::vector<TWordBox>& words, const std::string& first) {
  for (size_t i = 0; i < words.size(); ++i)
    if (words[i].Text == first) return {words.begin() + static_cast<long>(i), words.end()};
  return {};
}

// Thin rules painted above and below the word, each across all of it: the word is framed.
bool Framed(const TTrace& trace, const std::string& word) {
  // Same thin-fill filter as StruckThrough: fills at most 2 pt high that cover the word's glyph
  // origins.
  const std::vector<TTracedGlyph> glyphs = trace.Word(word);
  if (glyphs.empty()) return false;
  const double baseline = glyphs.front().Y, size = glyphs.front().Size;
  bool above = false, below = false;
  for (const TTracedFill& f : trace.Fills) {
    if (f.YMax - f.YMin > 2 || f.XMin > glyphs.front().X + 0.5 || f.XMax < glyphs.back().X) continue;
    // A rule above must have its bottom between 0.7 and 3 font sizes over the baseline, and one
    // below its top between 2 sizes under the baseline and the baseline. For a 10 pt word at 700
    // that is 707 to 730 and 680 to 700. Both are required, so an underline alone is no frame.
    above = above || (f.YMin > baseline + size * 0.7 && f.YMin < baseline + size * 3);
    below = below || (f.YMax < baseline && f.YMax > baseline - size * 2);
  }
  return above && below;
}

// Two word boxes whose heights overlap: one line of text, or one row of a table.
bool SameRow(const TWordBox& a, const TWordBox& b) { return a.YMin < b.YMax && b.YMin < a.YMax; }

TEST_F(HtmlPageLayout, EachPageReadsAsItsMarkupMeans) {
  // 306 pt, the middle of the 424 pt text width between 94 and 518.
  const double centre = (kLeftMargin + kRightMargin) / 2;
  const std::vector<TRow> rows{
      {"html-indented-source-lines", "indentation of the source is one space; a cell's text at its left edge",
       [](const std::string& pdf) {
         const std::vector<TWordBox> words = WordBoxes(pdf);
         ASSERT_GE(words.size(), 10u);
         // Every neighbouring pair on one row must be less than 6 pt apart. This shows the runs of
         // indentation in the source collapsed.
         for (size_t i = 1; i < words.size(); ++i) {
           if (!SameRow(words[i - 1], words[i])) continue;
           // Two spaces of 10 pt Arial are 5.6 pt.
           EXPECT_LT(words[i].XMin - words[i - 1].XMax, 6) << words[i - 1].Text << " " << words[i].Text;
         }
         const TWordBox *para = FindWord(words, "Para"), *cell = FindWord(words, "Cell"),
                        *second = FindWord(words, "Second");
         ASSERT_TRUE(para && cell && second);
         // The cell's first word may start up to 4 pt away from the paragraph's.
         EXPECT_NEAR(cell->XMin, para->XMin, 4) << "at the cell's left edge";
         EXPECT_NEAR(second->XMin, cell->XMin, 0.5) << "a line after a break starts at the edge too";
       }},
      {"html-align-attribute", "align on p, div and a heading: centred, right, centred, centred",
       [&](const std::string& pdf) {
         const std::vector<TWordBox> words = WordBoxes(pdf);
         // The centred paragraph is judged by the span of its first two words, which must be
         // centred on 306 pt. The right-aligned line is judged by its second word ending at 518 pt
         // and its first starting right of the centre.
         const std::vector<TWordBox> centred = WordsFrom(words, "CENTERED"), right = WordsFrom(words, "RIGHTALIGNED");
         ASSERT_GE(centred.size(), 2u);
         ASSERT_GE(right.size(), 2u);
         EXPECT_NEAR((centred[0].XMin + centred[1].XMax) / 2, centre, 1.5);
         EXPECT_NEAR(right[1].XMax, kRightMargin, 1.5);
         EXPECT_GT(right[0].XMin, centre);
         // Each of these words is checked by its own midpoint, which must lie within 1.5 pt of the
         // centre.
         for (const char* word : {"DIVCENTER", "HCENTER"}) {
           const TWordBox* w = FindWord(words, word);
           ASSERT_NE(w, nullptr) << word;
           EXPECT_NEAR((w->XMin + w->XMax) / 2, centre, 1.5) << word;
         }
       }},
      {"html-blocks-in-cell", "blocks in a cell are lines of that cell; the row goes on",
       [](const std::string& pdf) {
         const std::vector<TWordBox> words = WordBoxes(pdf);
         const TWordBox *p1 = FindWord(words, "p1"), *p2 = FindWord(words, "p2"), *d1 = FindWord(words, "d1"),
                        *after = FindWord(words, "after"), *q1 = FindWord(words, "q1"), *q2 = FindWord(words, "q2");
         ASSERT_TRUE(p1 && p2 && d1 && after && q1 && q2) << "each a word of its own";
         // Each pair is an upper word and the word that must follow it on the next line of the
         // same cell. Their left edges must agree within 0.5 pt. The lower word's top may lie at
         // most 1 pt above the upper's bottom, since word-box y grows downward.
         for (const auto& [upper, lower] : {std::pair{p1, p2}, std::pair{d1, after}, std::pair{q1, q2}}) {
           EXPECT_NEAR(lower->XMin, upper->XMin, 0.5) << upper->Text << " " << lower->Text;
           EXPECT_GT(lower->YMin, upper->YMax - 1) << upper->Text << " " << lower->Text;
         }
         // p1, d1 and q1 must share a row and run left to right, so the blocks did not push the
         // cells onto separate lines.
         EXPECT_TRUE(SameRow(*p1, *d1) && SameRow(*d1, *q1)) << "one row";
         EXPECT_LT(p1->XMax, d1->XMin);
         EXPECT_LT(d1->XMax, q1->XMin);
         const std::vector<std::string> lines = LayoutLines(pdf);
         // x1 and x2 must each be a whole layout line, not part of one.
         for (const char* line : {"x1", "x2"}) EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end());
       }},
      {"html-caption", "a caption is a paragraph of its own above its table",
       [](const std::string& pdf) {
         const std::vector<TWordBox> words = WordBoxes(pdf);
         const TWordBox *intro = FindWord(words, "intro"), *cap = FindWord(words, "Cap"), *d1 = FindWord(words, "d1");
         ASSERT_TRUE(intro && cap && d1);
         // Word-box y grows downward, so the caption must start under the intro and the first cell
         // under the caption, each with 1 pt of overlap allowed.
         EXPECT_GT(cap->YMin, intro->YMax - 1);
         EXPECT_GT(d1->YMin, cap->YMax - 1);
         const std::vector<std::string> lines = LayoutLines(pdf);
         EXPECT_NE(std::find(lines.begin(), lines.end(), "Table caption"), lines.end());
       }},
      {"html-table-border-zero", "border=0 and no border draw no frame",
       [](const std::string& pdf) {
         const TTrace trace = TracePage(pdf);
         EXPECT_FALSE(trace.Word("NOBORDER").empty());
         // Not a single filled path may be on the page, so neither table painted a frame.
         EXPECT_TRUE(trace.Fills.empty()) << trace.Fills.size() << " paths";
       }},
      {"html-tables-border-heading", "a bare border frames; a heading stays in its cell",
       [](const std::string& pdf) {
         const TTrace trace = TracePage(pdf);
         // Framed needs thin rules both above and below the word, which tells the framed cells
         // apart from the paragraph before the table.
         for (const char* word : {"HEAD1", "bare", "LEFT", "r2b"}) EXPECT_TRUE(Framed(trace, word)) << word;
         EXPECT_FALSE(Framed(trace, "Bare")) << "the paragraph before the table";
         const std::vector<TWordBox> words = WordBoxes(pdf);
         const TWordBox *left = FindWord(words, "LEFT"), *head = FindWord(words, "HEAD"),
                        *right = FindWord(words, "RIGHT"), *under = FindWord(words, "under");
         ASSERT_TRUE(left && head && right && under);
         // The heading cell stays on the row between LEFT and RIGHT. "under" starts at the
         // heading's left edge on a later line, so the heading did not leave its cell.
         EXPECT_TRUE(SameRow(*left, *head) && SameRow(*head, *right)) << "one row";
         EXPECT_LT(left->XMax, head->XMin);
         EXPECT_LT(head->XMax, right->XMin);
         EXPECT_NEAR(under->XMin, head->XMin, 0.5);
         EXPECT_GT(under->YMin, head->YMax - 1);
       }},
      {"html-head-not-closed", "a head left open keeps the body's words and not the title",
       [](const std::string& pdf) {
         const std::vector<std::string> lines = LayoutLines(pdf);
         // Exactly one line is allowed: a printed title would add a line, and a lost body word
         // would change this one.
         EXPECT_EQ(lines, std::vector<std::string>{"ALPHA BRAVO CHARLIE"});
       }},
      {"html-meta-content-outside-head", "a meta element's content is no text",
       [](const std::string& pdf) {
         const std::vector<std::string> lines = LayoutLines(pdf);
         EXPECT_EQ(lines, std::vector<std::string>{"ALPHA BRAVO CHARLIE"});
       }},
      {"html-text-outside-elements", "text before, between and after elements, in order; not the title",
       [](const std::string& pdf) {
         // The order of the lines is checked as well as their words.
         EXPECT_EQ(LayoutLines(pdf),
                   (std::vector<std::string>{"ALPHA BRAVO CHARLIE", "DELTA", "ECHO", "FOXTROT", "HOTEL"}));
       }},
      {"html-end-tag-with-space", "a '</' before a blank or a digit shows nothing and adds no space",
       [](const std::string& pdf) {
         EXPECT_EQ(LayoutLines(pdf), (std::vector<std::string>{"ALPHABRAVO", "CHARLIEDELTA", "ECHO FOXTROT"}));
         std::string text;
         RunCommand("pdftotext '" + pdf + "' -", text);
         // find_first_of looks for either character, so neither a '<' nor a '/' may appear
         // anywhere in the extracted text.
         EXPECT_EQ(text.find_first_of("</"), std::string::npos) << text;
         // An empty string means the harness printed no warning line for this page.
         EXPECT_EQ(Warning("html-end-tag-with-space"), "");
       }},
      {"html-bogus-comment", "a '<!' that begins no comment ends at its '>': the page's words after it stay",
       [](const std::string& pdf) {
         EXPECT_EQ(LayoutLines(pdf), (std::vector<std::string>{"ALPHA CHARLIE", "DELTA"}));
         EXPECT_EQ(Warning("html-bogus-comment"), "");
       }},
      {"html-without-tags", "a page without tags prints its text",
       [](const std::string& pdf) {
         EXPECT_EQ(LayoutLines(pdf), std::vector<std::string>{"Words of a page without tags & markup"});
       }},
      {"html-ol-high-start", "list numbers count on past 16 bits and stop at the top of the range",
       [](const std::string& pdf) {
         // Labels wider than the list indent may run into their text: the numbers are what counts.
         std::vector<std::string> lines = LayoutLines(pdf);
         // Removing every space makes a label that runs into its text read the same as one set
         // apart: "32767. a" and "32767.a" both become "32767.a". The item after 2147483647 keeps
         // that number.
         for (std::string& line : lines) std::erase(line, ' ');
         EXPECT_EQ(lines, (std::vector<std::string>{"32767.a", "32768.b", "32769.c", "2147483647.top",
                                                    "2147483647.beyond"}));
       }},
  };
  // Each row runs under a trace naming its page. A missing PDF ends the whole test, while an
  // ASSERT inside a Check ends only that row.
  for (const TRow& row : rows) {
    SCOPED_TRACE(std::string(row.Page) + ": " + row.Shows);
    const std::string pdf = Pdf(row.Page);
    ASSERT_TRUE(fs::exists(pdf));
    row.Check(pdf);
  }
}

TEST_F(HtmlElements, EachPageShowsWhatItsElementsMean) {
  // EXPECT rather than ASSERT, together with the null guard, lets the calling row go on checking
  // its other words when one is missing.
  const auto left = [](const std::vector<TWordBox>& words, const std::string& word) {
    const TWordBox* w = FindWord(words, word);
    EXPECT_NE(w, nullptr) << word;
    if (w) {
      EXPECT_NEAR(w->XMin, kLeftMargin, 1.5) << word;
    }
  };
  const std::vector<TRow> rows{
      {"html-batch-b-plain-h2", "after a page with a style block as alone",
       [](const std::string& pdf) {
         // The PDF of the second, lone conversion of the same page.
         const std::string alone = (dir_->path() / "alone" / "html-batch-b-plain-h2.PDF").string();
         std::string a, b;
         RunCommand("pdftotext -bbox '" + alone + "' -", a);
         RunCommand("pdftotext -bbox '" + pdf + "' -", b);
         // Keeps two empty outputs from comparing equal: the lone PDF must hold at least one word
         // box.
         EXPECT_NE(a.find("<word"), std::string::npos);
         // Byte-equal bounding-box output puts every word exactly where the lone conversion put
         // it, so the style-block page before it changed nothing that the boxes show.
         EXPECT_EQ(b, a);
       }},
      {"html-paragraph-values-carry-over", "alignment stays with its paragraph",
       [&](const std::string& pdf) {
         const std::vector<TWordBox> words = WordBoxes(pdf);
         for (const char* w : {"Body", "Next", "After"}) left(words, w);
         const TWordBox* title = FindWord(words, "Title");
         ASSERT_NE(title, nullptr);
         // The title must be centred by its own alignment, its midpoint within 1.5 pt of 306 pt.
         EXPECT_NEAR((title->XMin + title->XMax) / 2, (kLeftMargin + kRightMargin) / 2, 1.5) << "its own align";
         const TWordBox* item = FindWord(words, "item");
         ASSERT_NE(item, nullptr);
         // The list item starts 18 pt inside the margin, near 112 pt.
         EXPECT_NEAR(item->XMin, kLeftMargin + 18, 1.5) << "at its list indent";
         const TWordBox* right = FindWord(words, "Right");
         ASSERT_NE(right, nullptr);
         // Right must end at the right margin, 518 pt.
         EXPECT_NEAR(right->XMax, kRightMargin, 1.5);
       }},
      {"html-margin-carry-over", "margins stay with their paragraph and their div",
       [&](const std::string& pdf) {
         const std::vector<TWordBox> words = WordBoxes(pdf);
         left(words, "Plain");
         left(words, "After");
         const TWordBox* in = FindWord(words, "In");
         ASSERT_NE(in, nullptr);
         // At 0.75 pt per pixel, 50 px is 37.5 pt, so "In" must start near 131.5 pt.
         EXPECT_NEAR(in->XMin, kLeftMargin + 37.5, 1.5) << "50 px inside the div";
       }},
      {"html-cell-align-carry", "a cell's alignment stays in its cell",
       [&](const std::string& pdf) { left(WordBoxes(pdf), "Paragraph"); }},
      {"html-blocks-glued", "blocks and loose text on lines of their own",
       [](const std::string& pdf) {
         const std::vector<std::string> lines = LayoutLines(pdf);
         // Each text must be a whole layout line, so no block was glued to its neighbour.
         for (const char* line : {"First para", "Section text", "Quoted", "Art", "x", "Loose text"})
           EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
       }},
      {"htmldoc-list", "preformatted lines",
       [](const std::string& pdf) {
         const std::vector<std::string> lines = LayoutLines(pdf);
         const auto first = std::find(lines.begin(), lines.end(), "Line 1");
         ASSERT_NE(first, lines.end());
         // Makes sure four lines exist from there on before the sub-vector is built from them.
         ASSERT_LE(first + 4, lines.end());
         EXPECT_EQ(std::vector<std::string>(first, first + 4),
                   (std::vector<std::string>{"Line 1", "Line 2", "Line 3", "Line 4"}));
       }},
      {"html-strike-del", "strike, del, strong, em, sup, a shaded span and center",
       [](const std::string& pdf) {
         const TTrace trace = TracePage(pdf);
         for (const char* word : {"s-struck", "strike-struck", "del-struck"})
           EXPECT_TRUE(StruckThrough(trace, word)) << word;
         // "plain" must have no thin line in the band through its letters.
         EXPECT_FALSE(StruckThrough(trace, "plain"));
         const std::vector<TTracedGlyph> strong = trace.Word("strong"), em = trace.Word("em");
         ASSERT_FALSE(strong.empty());
         ASSERT_FALSE(em.empty());
         // The first glyph's font name must contain "Bold" or "Italic", so this check relies on
         // the font's name carrying its style.
         EXPECT_NE(strong.front().Font.find("Bold"), std::string::npos) << strong.front().Font;
         EXPECT_NE(em.front().Font.find("Italic"), std::string::npos) << em.front().Font;
         const std::vector<TTracedGlyph> power = trace.Word("x2");
         // "x2" is two glyphs, the base letter and the exponent. The exponent must be smaller and
         // more than 1 pt higher, since trace y grows upward.
         ASSERT_EQ(power.size(), 2u);
         EXPECT_LT(power[1].Size, power[0].Size) << "smaller";
         EXPECT_GT(power[1].Y, power[0].Y + 1) << "raised";
         // A pure yellow fill, components 1, 1 and 0, must lie under the word "yellow".
         EXPECT_GE(FillsUnder(trace, "yellow", {1, 1, 0}), 1);
         const std::vector<TWordBox> words = WordBoxes(pdf);
         const TWordBox* centred = FindWord(words, "Centred");
         ASSERT_NE(centred, nullptr);
         EXPECT_NEAR((centred->XMin + centred->XMax) / 2, (kLeftMargin + kRightMargin) / 2, 1.5);
       }},
      {"html-ol-type-start", "list types, starts and lists counting on their own",
       [](const std::string& pdf) {
         // The full list of labelled lines in page order. Each return to "1." shows a list that
         // counts on its own.
         EXPECT_EQ(NumberedLines(pdf),
                   (std::vector<std::string>{"1. One", "1. One-a", "2. One-b", "2. Two", "a. alpha", "b. beta",
                                             "iv. roman four", "1. first", "2. second"}));
       }},
      {"html-nested-ol", "nested lists decimal",
       [](const std::string& pdf) {
         EXPECT_EQ(NumberedLines(pdf), (std::vector<std::string>{"1. One", "1. Sub A", "2. Sub B", "2. Two",
                                                                 "1. simple1", "2. simple2"}));
         const std::vector<std::string> lines = LayoutLines(pdf);
         // A line that is only "x" must also be on the page.
         EXPECT_NE(std::find(lines.begin(), lines.end(), "x"), lines.end());
       }},
      {"html-nested-ol-two", "a later nested list counts on its own",
       [](const std::string& pdf) {
         EXPECT_EQ(NumberedLines(pdf), (std::vector<std::string>{"1. N1", "1. n1", "2. N2", "1. M1", "1. m1",
                                                                 "2. m2", "2. M2"}));
       }},
      {"html-list-in-cell-spans", "lists stay in their cells; a shaded span",
       [](const std::string& pdf) {
         const std::vector<TWordBox> words = WordBoxes(pdf);
         const TWordBox *alpha = FindWord(words, "alpha"), *bullet = FindWord(words, "bullet"),
                        *cell = FindWord(words, "Cell");
         ASSERT_TRUE(alpha && bullet && cell);
         // The three words share a top within 1.5 pt and run left to right, so the lists stayed
         // inside their cells on one row.
         EXPECT_NEAR(bullet->YMin, alpha->YMin, 1.5);
         EXPECT_NEAR(cell->YMin, alpha->YMin, 1.5);
         EXPECT_LT(alpha->XMax, bullet->XMin);
         EXPECT_LT(bullet->XMax, cell->XMin);
         const std::vector<std::string> lines = LayoutLines(pdf);
         // A substring search, because the cells of a row can share one layout line.
         EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.find("1. alpha") != std::string::npos; }),
                   lines.end());
         EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.find("\xE2\x80\xA2 bullet") != std::string::npos; }),
                   lines.end());
         const TTrace trace = TracePage(pdf);
         // The navy fill's components are 0, 0 and 128/255, about 0.502. Near allows 0.01 on each
         // component.
         EXPECT_GE(FillsUnder(trace, "white", {0, 0, 128.0 / 255}), 1) << "white on navy";
         EXPECT_GE(FillsUnder(trace, "highlighted", {1, 1, 0}), 1);
       }},
      {"html-hr-width", "three rules, the second 200 px wide",
       [](const std::string& pdf) {
         // Rules are painted as pictures one or a few pixels high.
         std::vector<TTracedImage> rules;
         // Keeps only images under 12 pt high and over 100 pt wide, so any other image on the page
         // is not counted as a rule.
         for (const TTracedImage& image : TracePage(pdf).Images)
           if (image.YMax - image.YMin < 12 && image.XMax - image.XMin > 100) rules.push_back(image);
         ASSERT_EQ(rules.size(), 3u);
         // The first rule must span the text width, 518 − 94 = 424 pt. The second must span 200 px
         // at 0.75 pt per pixel, which is 150 pt.
         EXPECT_NEAR(rules[0].XMax - rules[0].XMin, kRightMargin - kLeftMargin, 1.5) << "the text width";
         EXPECT_NEAR(rules[1].XMax - rules[1].XMin, 150, 1.5);
         // Heights must agree within 0.1 pt, so the width attribute did not change the rule's
         // thickness.
         EXPECT_NEAR(rules[1].YMax - rules[1].YMin, rules[0].YMax - rules[0].YMin, 0.1) << "its default height";
       }},
      {"aligned-picture", "a right-aligned picture placed by its real width",
       [](const std::string& pdf) {
         // The checks read the first and third values as the left and right edges of the red area
         // in points, with a negative first value meaning no red was found.
         const std::vector<int> red = RedBox(pdf, 1, dir_->file("aligned.ppm"));
         ASSERT_GE(red[0], 0);
         // 400 px at 0.75 pt per pixel is 300 pt. Ending at 518 pt, the picture must start near
         // 218 pt.
         EXPECT_NEAR(red[2] - red[0], 300, 2) << "400 px";
         EXPECT_NEAR(red[2], kRightMargin, 2) << "ends at the right margin";
         std::string out;
         ASSERT_EQ(RunCommand("pdfimages -list '" + pdf + "'", out), 0) << out;
         std::istringstream lines(out);
         bool whole = false;
         // Each line of pdfimages -list begins with page, number, type, width and height. Header
         // lines give a type other than "image" and are passed over.
         for (std::string line; std::getline(lines, line);) {
           std::istringstream fields(line);
           std::string page, num, type, width, height;
           fields >> page >> num >> type >> width >> height;
           // The picture must be stored at its own 400 by 300 pixels.
           whole = whole || (type == "image" && width == "400" && height == "300");
         }
         EXPECT_TRUE(whole) << "the picture's own pixels: " << out;
       }},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(std::string(row.Page) + ": " + row.Shows);
    const std::string pdf = Pdf(row.Page);
    // Only the corpus page may be missing, and only its row is skipped then.
    if (std::string(row.Page) == "htmldoc-list" && !fs::exists(pdf)) continue;  // no corpus
    ASSERT_TRUE(fs::exists(pdf));
    row.Check(pdf);
  }
}

// Pages that must be read as they are written: style blocks without comment markers and their
// class rules, end tags broken before their '>', style text that mentions "<style>", a zero
// byte, a 16-bit page without a mark, hyphens no code page holds, and a text file that is UTF-8
// but for one byte. Converted in one run, whose warning lines are kept.
class PagesReadAsWritten : public ::testing::Test {
 protected:
  // Writes three inputs, then converts them with six fixtures in a single harness run and keeps
  // the harness output for Warning.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    std::string utf16;
    // Each character followed by a zero byte gives a little-endian 16-bit page with no byte order
    // mark in front.
    for (const char c : std::string("<p>SIXTEEN BITS</p>")) utf16 += std::string{c, '\0'};
    WriteFile(dir_->file("utf16-no-mark.html"), utf16);
    WriteFile(dir_->file("hyphen-reference.html"), "<p>NB&#8209;HYPHEN</p>");
    WriteFile(dir_->file("hyphen-escape.rtf"), "{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}}\\f0 RTF\\u8209?HYPHEN\\par}");
    std::vector<std::string> files;
    for (const char* name : {"html-class-rules.html", "html-end-tag-line-break.html",
                             "html-style-comment-mentions-style.html", "html-style-text-holds-style.html",
                             "html-zero-byte.html", "text-utf8-one-bad-byte.txt"})
      files.push_back(FixturePath(name));
    for (const char* name : {"utf16-no-mark.html", "hyphen-reference.html", "hyphen-escape.rtf"})
      files.push_back(dir_->file(name));
    // file("run") gives the output directory as a path string, made before the harness writes into
    // it.
    fs::create_directories(dir_->file("run"));
    output_ = new std::string;
    ASSERT_EQ(RunCommand(BenchCommand(files, dir_->file("run")), *output_), 0) << *output_;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
    delete output_;
    output_ = nullptr;
  }
  // The PDF sits in run under the input's base name with ".PDF".
  static std::string Pdf(const std::string& name) { return dir_->file("run/" + name + ".PDF"); }
  // The bench's warning line for the input file of that name, or "" when it printed none.
  static std::string Warning(const std::string& file) {
    std::istringstream lines(*output_);
    for (std::string line; std::getline(lines, line);) {
      // A warning line holds the input path, then "warning", then the message, separated by tabs.
      // "\twarning\t" is 9 characters, so the message begins 9 after the tab.
      const size_t tab = line.find("\twarning\t");
      // Only the file name of the path before the tab is compared, extension included, so callers
      // pass "page.html" or "page.txt". The first matching line wins, and "" comes back when there
      // is none.
      if (tab != std::string::npos && fs::path(line.substr(0, tab)).filename() == file) return line.substr(tab + 9);
    }
    return {};
  }
  static std::string Text(const std::string& pdf) {
    std::string out;
    // -enc UTF-8 makes the extracted text UTF-8, the encoding the rows' byte strings are written
    // in. A failed command is reported here, and its output is still returned.
    EXPECT_EQ(RunCommand("pdftotext -enc UTF-8 '" + pdf + "' -", out), 0) << out;
    return out;
  }

  static TempDir* dir_;
  static std::string* output_;
};

TempDir* PagesReadAsWritten::dir_ = nullptr;
std::string* PagesReadAsWritten::output_ = nullptr;

TEST_F(PagesReadAsWritten, EachPageKeepsWhatItsSourceSays) {
  // Checks only that each word appears as a word box, not where it is.
  const auto hasWords = [](const std::string& pdf, std::initializer_list<const char*> words) {
    const std::vector<TWordBox> boxes = WordBoxes(pdf);
    for (const char* w : words) EXPECT_NE(FindWord(boxes, w), nullptr) << w;
  };
  const std::vector<TRow> rows{
      {"html-class-rules", "a style block without comment markers; rules found by the class alone",
       [](const std::string& pdf) {
         const std::vector<TWordBox> words = WordBoxes(pdf);
         const TWordBox *right = FindWord(words, "PDOTR"), *centred = FindWord(words, "DOTC");
         ASSERT_TRUE(right && centred);
         // The class rules must put PDOTR's right edge at 518 pt and DOTC's midpoint at 306 pt.
         EXPECT_NEAR(right->XMax, kRightMargin, 1.5);
         EXPECT_NEAR((centred->XMin + centred->XMax) / 2, (kLeftMargin + kRightMargin) / 2, 1.5);
         const TTrace trace = TracePage(pdf);
         for (const char* word : {"DOTBIG", "SPANBIG", "MSONORMAL"}) {
           const std::vector<TTracedGlyph> glyphs = trace.Word(word);
           ASSERT_FALSE(glyphs.empty()) << word;
           // All three words reach 20 pt through class rules. "small" must stay under 20, so the
           // rules did not reach every word.
           EXPECT_NEAR(glyphs.front().Size, 20, 0.01) << word;
         }
         const std::vector<TTracedGlyph> small = trace.Word("small");
         ASSERT_FALSE(small.empty());
         EXPECT_LT(small.front().Size, 20);
       }},
      {"html-end-tag-line-break", "end tags with a line break before '>' close their lists",
       [](const std::string& pdf) {
         const std::vector<TWordBox> words = WordBoxes(pdf);
         // Each word after a list must start at the 94 pt margin, which holds only if the end tag
         // closed its list and the list's indent ended.
         for (const char* word : {"AFTERPLAIN", "AFTERNEWLINE", "AFTERUL", "AFTERDEEP"}) {
           const TWordBox* w = FindWord(words, word);
           ASSERT_NE(w, nullptr) << word;
           EXPECT_NEAR(w->XMin, kLeftMargin, 1.5) << word;
         }
       }},
      {"html-style-comment-mentions-style", "\"<style>\" in a style comment hides nothing",
       [&](const std::string& pdf) {
         hasWords(pdf, {"ALPHA", "BRAVO", "CHARLIE"});
         // Empty means the harness printed no warning for this page.
         EXPECT_EQ(Warning("html-style-comment-mentions-style.html"), "");
       }},
      {"html-style-text-holds-style", "the style text ends at the first </style>",
       [&](const std::string& pdf) {
         hasWords(pdf, {"ALPHA", "BRAVO", "text", "CHARLIE"});
         EXPECT_EQ(Warning("html-style-text-holds-style.html"), "");
       }},
      {"html-zero-byte", "a zero byte is dropped, with a warning",
       [](const std::string& pdf) {
         const std::string text = Text(pdf);
         // The text on both sides of the zero byte must survive.
         EXPECT_NE(text.find("A before"), std::string::npos) << text;
         EXPECT_NE(text.find("B after nul"), std::string::npos) << text;
         // The exact message the harness prints for this file.
         EXPECT_EQ(Warning("html-zero-byte.html"), "a zero byte in the page was dropped");
       }},
      {"utf16-no-mark", "a 16-bit page without a mark",
       [&](const std::string& pdf) { hasWords(pdf, {"SIXTEEN", "BITS"}); }},
      {"hyphen-reference", "a non-breaking hyphen reference prints a hyphen",
       [](const std::string& pdf) { EXPECT_NE(Text(pdf).find("NB-HYPHEN"), std::string::npos); }},
      {"hyphen-escape", "an RTF non-breaking hyphen escape prints a hyphen",
       [](const std::string& pdf) { EXPECT_NE(Text(pdf).find("RTF-HYPHEN"), std::string::npos); }},
      {"text-utf8-one-bad-byte", "UTF-8 text with one bad byte keeps its letters, with a warning",
       [](const std::string& pdf) {
         const std::string text = Text(pdf);
         // The letters after "CHARLIE" in the fixture must come through as these UTF-8 bytes.
         EXPECT_NE(text.find("CHARLIE \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"), std::string::npos) << text;
         // This byte pair must not appear anywhere in the text, as the message says.
         EXPECT_EQ(text.find("\xC3\x90"), std::string::npos) << "no Windows-1252 reading: " << text;
         // The bad byte must be reported with exactly this message.
         EXPECT_EQ(Warning("text-utf8-one-bad-byte.txt"), "a byte that is not UTF-8 was read as a replacement character");
       }},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(std::string(row.Page) + ": " + row.Shows);
    const std::string pdf = Pdf(row.Page);
    ASSERT_TRUE(fs::exists(pdf));
    row.Check(pdf);
  }
}

// A link annotation of a page: where it lies (points, y downwards as pdftotext reads) and its URI.
struct TLinkArea {
  // The URI text as written between the parentheses.
  std::string Uri;
  // Edges in points with y measured down from the top of the page, so they compare directly with
  // TWordBox values.
  double XMin, YMin, XMax, YMax;
};

// Lists the link annotations of page 1 through mutool. pageHeight, 792 pt for letter paper by
// default, turns the PDF's upward y into downward y.
std::vector<TLinkArea> LinkAreas(const std::string& pdf, double pageHeight = 792) {
  std::string out;
  EXPECT_EQ(RunCommand("mutool show '" + pdf + "' 'pages/1/Annots/*'", out), 0) << out;
  std::vector<TLinkArea> links;
  // One object per annotation, each ending in "endobj".
  for (size_t from = 0, end; (end = out.find("endobj", from)) != std::string::npos; from = end + 6) {
    const std::string object = out.substr(from, end - from);
    // Objects without a rectangle or a URI, or whose rectangle does not scan as four numbers, are
    // skipped.
    const size_t rect = object.find("/Rect ["), uri = object.find("/URI (");
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (rect == std::string::npos || uri == std::string::npos ||
        std::sscanf(object.c_str() + rect, "/Rect [ %lf %lf %lf %lf ]", &x0, &y0, &x1, &y1) != 4)
      continue;
    // The URI runs from after "/URI (", 6 characters, to the next ')'. Corners are sorted and then
    // flipped: Rect [100 700 150 712] gives XMin 100, YMin 80, XMax 150, YMax 92.
    links.push_back({object.substr(uri + 6, object.find(')', uri) - uri - 6), std::min(x0, x1),
                     pageHeight - std::max(y0, y1), std::max(x0, x1), pageHeight - std::min(y0, y1)});
  }
  return links;
}

// Pages of the HTML reader: a closed head, a heading's style inside a cell, start tags
// broken across lines or holding '>' in quoted values, and pages and text whose encoding says one thing while their bytes say
// another. Converted in one run, whose warning lines are kept.
class HtmlHeadsCellsTagsPages : public ::testing::Test {
 protected:
  // Writes two inputs, then converts them with the fixtures through RunBench. Its result gives the
  // exit status, the printed output and each page's PDF path.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    // An attribute after an unquoted value and a line break.
    WriteFile(dir_->file("html-attribute-after-line-break.html"),
              "<html><body><p>lead <a title=x\nhref=\"http://example.com/y\">ECHO</a> tail</p>"
              "<p><a\ttitle=\"t\"\r\nhref=http://example.com/z>FOXTROT</a></p></body></html>");
    // A text file with a UTF-16 mark before 8-bit text.
    WriteFile(dir_->file("text-utf16-mark-then-8-bit.txt"), "\xFF\xFEGOLF HOTEL INDIA\r\n");
    std::vector<std::string> files;
    for (const char* name : {"html-head-title-after-noscript", "html-head-title-after-object",
                             "html-head-title-after-stray-text", "html-heading-in-cell-style",
                             "html-start-tag-line-break", "html-utf16-mark-then-8-bit", "html-utf16-start-then-8-bit",
                             "html-quoted-greater-than"})
      files.push_back(FixturePath(std::string(name) + ".html"));
    files.push_back(dir_->file("html-attribute-after-line-break.html"));
    files.push_back(dir_->file("text-utf16-mark-then-8-bit.txt"));
    // release() hands ownership of the run to the static raw pointer, which TearDownTestSuite
    // deletes.
    run_ = RunBench(files).release();
  }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
    delete dir_;
    dir_ = nullptr;
  }
  // The bench's warning lines for the input file of that name.
  static std::vector<std::string> Warnings(const std::string& file) {
    std::vector<std::string> warnings;
    // Unlike the Warning of PagesReadAsWritten, this collects every warning line for the file. A
    // row can then require exactly one warning, or exactly a given list.
    std::istringstream lines(run_->Output);
    for (std::string line; std::getline(lines, line);) {
      const size_t tab = line.find("\twarning\t");
      if (tab != std::string::npos && fs::path(line.substr(0, tab)).filename() == file)
        warnings.push_back(line.substr(tab + 9));
    }
    return warnings;
  }

  static TempDir* dir_;
  // Set once in setup. Every row reads its status, output and PDF paths from it.
  static TBenchRun* run_;
};

TempDir* HtmlHeadsCellsTagsPages::dir_ = nullptr;
TBenchRun* HtmlHeadsCellsTagsPages::run_ = nullptr;

TEST_F(HtmlHeadsCellsTagsPages, EachPageShowsWhatItsSourceMeans) {
  // A failed run ends the test before any row, with the harness output printed.
  ASSERT_EQ(run_->Status, 0) << run_->Output;
  // The body's words and nothing of the head, whatever stands in it before the title.
  const auto bodyOnly = [](const char* words) {
    // Returns a Check for a page that must read as exactly one line holding the given words. The
    // closure keeps the pointer to a string literal.
    return [words](const std::string& pdf) { EXPECT_EQ(LayoutLines(pdf), std::vector<std::string>{words}); };
  };
  // Every link with the URI must cover the word horizontally, with 0.5 pt of slack, and overlap it
  // vertically. found fails the row when no link carries that URI.
  const auto linkOver = [](const std::string& pdf, const std::string& word, const std::string& uri) {
    const std::vector<TWordBox> words = WordBoxes(pdf);
    const TWordBox* box = FindWord(words, word);
    ASSERT_NE(box, nullptr) << word;
    bool found = false;
    for (const TLinkArea& link : LinkAreas(pdf)) {
      if (link.Uri != uri) continue;
      found = true;
      EXPECT_LE(link.XMin, box->XMin + 0.5) << word;
      EXPECT_GE(link.XMax, box->XMax - 0.5) << word;
      EXPECT_LT(link.YMin, box->YMax) << word;
      EXPECT_GT(link.YMax, box->YMin) << word;
    }
    EXPECT_TRUE(found) << word << " links to " << uri;
  };
  // The shared ending of the warnings for pages read as little-endian UTF-16.
  const std::string undrawable16 = ", read as UTF-16 (little-endian), can be drawn";
  const std::vector<TRow> rows{
      {"html-head-title-after-noscript", "a closed head: a noscript before the title", bodyOnly("ALPHA body")},
      {"html-head-title-after-object", "a closed head: an object before the title", bodyOnly("BRAVO body")},
      {"html-head-title-after-stray-text", "a closed head: text before the title", bodyOnly("CHARLIE body")},
      {"html-heading-in-cell-style", "an h3 styled 20 pt bold, outside a cell and in one",
       [](const std::string& pdf) {
         // Both heading words must be 20 pt and bold.
         const TTrace trace = TracePage(pdf);
         for (const char* word : {"ALPHA", "BRAVO"}) {
           const std::vector<TTracedGlyph> glyphs = trace.Word(word);
           ASSERT_FALSE(glyphs.empty()) << word;
           EXPECT_NEAR(glyphs.front().Size, 20, 0.01) << word;
           EXPECT_NE(glyphs.front().Font.find("Bold"), std::string::npos) << word << " " << glyphs.front().Font;
         }
         // The cell's other words keep the cell's own looks.
         for (const char* word : {"lead", "text", "CHARLIE"}) {
           const std::vector<TTracedGlyph> glyphs = trace.Word(word);
           ASSERT_FALSE(glyphs.empty()) << word;
           // The cell's ordinary words must stay 10 pt and not bold, so the heading's style did
           // not spread through its cell.
           EXPECT_NEAR(glyphs.front().Size, 10, 0.01) << word;
           EXPECT_EQ(glyphs.front().Font.find("Bold"), std::string::npos) << word << " " << glyphs.front().Font;
         }
         EXPECT_TRUE(Framed(trace, "BRAVO")) << "still in its cell";
       }},
      {"html-start-tag-line-break", "a line break after a tag's name: a link and a framed table",
       [&](const std::string& pdf) {
         // The link whose tag breaks after its name must still cover ALPHA.
         linkOver(pdf, "ALPHA", "http://example.com/x");
         const TTrace trace = TracePage(pdf);
         for (const char* word : {"BRAVO", "CHARLIE"}) EXPECT_TRUE(Framed(trace, word)) << word;
         // BRAVO and CHARLIE must be framed cells side by side, and DELTA must be unframed.
         EXPECT_FALSE(Framed(trace, "DELTA"));
         const std::vector<TWordBox> words = WordBoxes(pdf);
         const TWordBox *bravo = FindWord(words, "BRAVO"), *charlie = FindWord(words, "CHARLIE");
         ASSERT_TRUE(bravo && charlie);
         EXPECT_TRUE(SameRow(*bravo, *charlie)) << "one row of two cells";
         EXPECT_LT(bravo->XMax, charlie->XMin);
         // The first layout line shows the link's word in place between its neighbours.
         EXPECT_EQ(LayoutLines(pdf).front(), "before ALPHA after");
       }},
      {"html-attribute-after-line-break", "a line break or tab after an unquoted value parts the attributes",
       [&](const std::string& pdf) {
         // Both links must be found, which holds only if the line break and the tab ended the
         // unquoted values before them.
         linkOver(pdf, "ECHO", "http://example.com/y");
         linkOver(pdf, "FOXTROT", "http://example.com/z");
       }},
      {"html-quoted-greater-than", "a '>' in a quoted value stays in its tag; a stray quote opens nothing",
       [](const std::string& pdf) {
         // The exact lines show that no attribute text spilled out of a tag holding a quoted '>'.
         EXPECT_EQ(LayoutLines(pdf), (std::vector<std::string>{"ALPHA BRAVO CHARLIE", "DELTA", "ECHO FOXTROT GOLF",
                                                               "HOTEL INDIA", "JULIET", "KILO"}));
         // Both pictures at the 120 x 90 pixels their tags give, the one whose alt text holds a '>' too.
         const TTrace trace = TracePage(pdf);
         // Exactly two images are allowed. At 0.75 pt per pixel, 120 by 90 px is 90 by 67.5 pt.
         ASSERT_EQ(trace.Images.size(), 2u);
         for (const TTracedImage& image : trace.Images) {
           EXPECT_NEAR(image.XMax - image.XMin, 90, 0.01);
           EXPECT_NEAR(image.YMax - image.YMin, 67.5, 0.01);
         }
       }},
      {"html-utf16-mark-then-8-bit", "a UTF-16 mark before 8-bit text: a warning line, as the page's text is '?'",
       [&](const std::string& pdf) {
         // Read as UTF-16 the page holds no '<': all of it is text outside every element.
         EXPECT_EQ(WordBoxes(pdf).size(), 1u) << "a row of '?'";
         const std::vector<std::string> warnings = Warnings("html-utf16-mark-then-8-bit.html");
         ASSERT_EQ(warnings.size(), 1u) << run_->Output;
         // rfind at position 0 tests whether the warning starts with "none of the ".
         EXPECT_EQ(warnings[0].rfind("none of the ", 0), 0u) << warnings[0];
         // The count in the middle of the warning is not fixed here; only the start and the end of
         // the message are checked.
         EXPECT_NE(warnings[0].find(" characters of the page" + undrawable16), std::string::npos) << warnings[0];
       }},
      {"html-utf16-start-then-8-bit", "a 16-bit start before 8-bit text: the page is read as 8-bit text",
       [&](const std::string& pdf) {
         // The zero bytes at the start do not make this page 16-bit: it reads as one line of 8-bit
         // text.
         EXPECT_EQ(LayoutLines(pdf), std::vector<std::string>{"DELTA ECHO FOXTROT"});
         // The start's zero bytes are no characters of 8-bit text.
         EXPECT_EQ(Warnings("html-utf16-start-then-8-bit.html"),
                   std::vector<std::string>{"3 zero bytes in the page were dropped"});
       }},
      {"text-utf16-mark-then-8-bit", "a text file with a UTF-16 mark before 8-bit text: a warning line",
       [&](const std::string& pdf) {
         // The bytes after the mark pair up into 16-bit characters, and the page must read as a
         // single word box.
         EXPECT_EQ(WordBoxes(pdf).size(), 1u) << "a row of '?'";
         const std::vector<std::string> warnings = Warnings("text-utf16-mark-then-8-bit.txt");
         ASSERT_EQ(warnings.size(), 1u) << run_->Output;
         // "GOLF HOTEL INDIA" plus CR LF is 18 bytes, read as 9 16-bit characters, hence the 9 in
         // the message.
         EXPECT_EQ(warnings[0], "none of the 9 characters of the text" + undrawable16);
       }},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(std::string(row.Page) + ": " + row.Shows);
    // The PDF path comes from the bench run.
    const std::string pdf = run_->Pdf(row.Page);
    ASSERT_TRUE(fs::exists(pdf));
    row.Check(pdf);
  }
  // The pages that read as they stand say nothing.
  for (const char* file : {"html-head-title-after-noscript.html", "html-heading-in-cell-style.html",
                           "html-start-tag-line-break.html", "html-attribute-after-line-break.html",
                           "html-quoted-greater-than.html"})
    EXPECT_TRUE(Warnings(file).empty()) << file;
  // The run's FirstRejected must give an empty string for these three pages, two of which print
  // warnings.
  EXPECT_EQ(run_->FirstRejected(std::vector<std::string>{"html-heading-in-cell-style", "html-utf16-mark-then-8-bit",
                                                         "text-utf16-mark-then-8-bit"}),
            "");
}

}  // namespace
}  // namespace kelvra::test
