// Paragraph borders and shading of RTF documents as a reader of the PDF sees them: which sides
// are drawn, where the rules of a box stand around its text, and a cell paragraph's shading
// behind its text. The fixtures are converted in one run of the benchmark harness.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench_runs.h"
#include "fake_engine_support.h"
#include "page_pixels.h"
#include "pdf_reading.h"
#include "test_support.h"

namespace kelvra::test {
namespace {

const char* const kFixtures[] = {"rtf-border-without-style", "rtf-border-styles", "rtf-border-spacing-box",
                                 "rtf-cell-paragraph-shading"};

constexpr double kPageHeight = 792;  // letter, the fixtures' page

const TBenchRun& Converted() {
  static const std::unique_ptr<TBenchRun> run = RunBench(FixturePaths(kFixtures, ".rtf"));
  return *run;
}

// A filled path in the coordinates of pdftotext: points, y downwards from the page's top.
struct TBox {
  double Left, Top, Right, Bottom;
  double Width() const { return Right - Left; }
  double Height() const { return Bottom - Top; }
};

std::vector<TBox> FilledBoxes(const std::string& pdf) {
  std::vector<TBox> boxes;
  for (const TTracedFill& f : TracePage(pdf).Fills)
    boxes.push_back({f.XMin, kPageHeight - f.YMax, f.XMax, kPageHeight - f.YMin});
  return boxes;
}

// The fills that lie within a word's line: from just above its text to just below it.
std::vector<TBox> RulesAt(const std::vector<TBox>& fills, const TWordBox& word) {
  std::vector<TBox> rules;
  for (const TBox& b : fills)
    if (b.Bottom > word.YMin - 3 && b.Top < word.YMax + 3) rules.push_back(b);
  return rules;
}

class RtfBordersPdf : public ::testing::Test {
 protected:
  void SetUp() override {
    const TBenchRun& run = Converted();
    ASSERT_EQ(run.Status, 0) << run.Output;
    ASSERT_EQ(run.FirstRejected(kFixtures), "");
  }
};

// Border keywords without a style keyword (Google Docs writes all sides and "brdrbar" that way
// on every paragraph, meaning no border) draw nothing; the styled bottom rule alone is drawn.
TEST_F(RtfBordersPdf, OnlyTheStyledRuleIsDrawn) {
  const std::string pdf = Converted().Pdf("rtf-border-without-style");
  const std::vector<TWordBox> words = WordBoxes(pdf);
  const TWordBox* styled = FindWord(words, "STYLED");
  const TWordBox* end = FindWord(words, "end");
  ASSERT_TRUE(styled && end);
  const std::vector<TBox> fills = FilledBoxes(pdf);
  ASSERT_EQ(fills.size(), 1u);
  const TBox& rule = fills[0];
  EXPECT_LE(rule.Height(), 1.0);
  EXPECT_GT(rule.Width(), 300);
  EXPECT_GE(rule.Top, styled->YMax - 1.5) << "below STYLED";
  EXPECT_LE(rule.Bottom, end->YMin) << "above the next line's text";
}

// One paragraph each: how many rules its line draws.
TEST_F(RtfBordersPdf, SidesDrawOnlyWithAStyle) {
  const std::string pdf = Converted().Pdf("rtf-border-styles");
  const std::vector<TWordBox> words = WordBoxes(pdf);
  const std::vector<TBox> fills = FilledBoxes(pdf);
  const struct {
    const char* Word;
    size_t Rules;
  } kCases[] = {
      {"WIDTHONLY", 0},        // a width but no style
      {"DOUBLE", 2},           // two lines
      {"THICK", 1},            // the style after the width
      {"DASHED", 1},           // drawn as a single line
      {"TRIPLE", 1},           // drawn as a single line
      {"BAR", 0},              // "brdrbar" names no side a style could draw
      {"BOXNOSTYLE", 0},       // "box" without a style
      {"BOXSTYLED", 4},        // all four sides
      {"BOTTOMAFTERNONE", 1},  // "brdrnone" took the top only
      {"GDOCS", 0},            // every side and the bar, no style, on two paragraphs
      {"GDOCSNEXT", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Word);
    const TWordBox* word = FindWord(words, c.Word);
    ASSERT_TRUE(word);
    EXPECT_EQ(RulesAt(fills, *word).size(), c.Rules);
  }
}

// "\brsp" 20 above and below, 80 left and right: each rule stands its own spacing outside the
// text, the box is the line's height plus the two spacings, and the rules meet at the corners.
TEST_F(RtfBordersPdf, BoxRulesStandTheirSpacingOutsideTheText) {
  const std::string pdf = Converted().Pdf("rtf-border-spacing-box");
  const std::vector<TWordBox> words = WordBoxes(pdf);
  const TWordBox* boxed = FindWord(words, "BOXED");
  const TWordBox* paragraph = FindWord(words, "paragraph");
  const TWordBox* before = FindWord(words, "before");
  const TWordBox* after = FindWord(words, "after");
  ASSERT_TRUE(boxed && paragraph && before && after);
  const std::vector<TBox> fills = FilledBoxes(pdf);
  ASSERT_EQ(fills.size(), 4u);
  // Thin and wide: top and bottom; thin and tall: left and right.
  std::vector<TBox> across, down;
  for (const TBox& b : fills) (b.Width() > b.Height() ? across : down).push_back(b);
  ASSERT_EQ(across.size(), 2u);
  ASSERT_EQ(down.size(), 2u);
  const TBox& top = across[0].Top < across[1].Top ? across[0] : across[1];
  const TBox& bottom = across[0].Top < across[1].Top ? across[1] : across[0];
  const TBox& left = down[0].Left < down[1].Left ? down[0] : down[1];
  const TBox& right = down[0].Left < down[1].Left ? down[1] : down[0];

  const double lineHeight = boxed->YMax - boxed->YMin;
  EXPECT_LE(bottom.Bottom - top.Top, lineHeight + 6);
  // The corners meet.
  for (const TBox* side : {&left, &right}) {
    EXPECT_NEAR(side->Top, top.Top, 0.5);
    EXPECT_NEAR(side->Bottom, bottom.Bottom, 0.5);
  }
  for (const TBox* rule : {&top, &bottom}) {
    EXPECT_NEAR(rule->Left, left.Left, 0.5);
    EXPECT_NEAR(rule->Right, right.Right, 0.5);
  }
  // The text inside, the left rule 4 points left of it (the first line starts at the smaller
  // indent), and the neighbours outside.
  EXPECT_NEAR(boxed->XMin - left.Left, 4, 1);
  EXPECT_LT(top.Bottom, boxed->YMin);
  EXPECT_GT(bottom.Top, boxed->YMax);
  EXPECT_GT(right.Left, paragraph->XMax);
  EXPECT_GT(top.Top, before->YMax);
  EXPECT_LT(bottom.Bottom, after->YMin);
}

// White text on a cell paragraph's own navy shading: the shading is drawn, so the word's box
// holds both the fill and the ink.
TEST_F(RtfBordersPdf, CellParagraphShadingIsDrawnBehindItsText) {
  const std::string pdf = Converted().Pdf("rtf-cell-paragraph-shading");
  const std::vector<TWordBox> words = WordBoxes(pdf);
  const std::string ppm = (Converted().Dir.path() / "cell.ppm").string();
  std::string out;
  ASSERT_EQ(RunCommand("mutool draw -q -r 72 -c rgb -F pnm -o '" + ppm + "' '" + pdf + "' 1", out), 0) << out;
  const std::vector<uint32_t> pixels = PpmPixels(ReadFile(ppm));
  constexpr int kWidth = 612;
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kPageHeight));
  for (const char* text : {"CELLPARA", "CELLSHADE", "OUTSIDE"}) {
    SCOPED_TRACE(text);
    const TWordBox* word = FindWord(words, text);
    ASSERT_TRUE(word);
    int navy = 0, light = 0;
    for (int y = static_cast<int>(word->YMin); y < static_cast<int>(std::ceil(word->YMax)); ++y) {
      for (int x = static_cast<int>(word->XMin); x < static_cast<int>(std::ceil(word->XMax)); ++x) {
        const uint32_t p = pixels[static_cast<size_t>(y * kWidth + x)];
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (r < 80 && g < 80 && b > 80 && b < 140) ++navy;  // the fill, 51 51 102
        if (r > 200 && g > 200 && b > 200) ++light;          // the ink
      }
    }
    EXPECT_GT(navy, 50);
    EXPECT_GT(light, 20);
  }
}

}  // namespace
}  // namespace kelvra::test
