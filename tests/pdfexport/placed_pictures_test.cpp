// Pictures in the text and placed beside it, converted by the benchmark harness and judged by
// what pdftotext, mutool and pdfimages read in the PDFs: every word of the source whole, no word
// under a picture, every picture on the sheet and above the bottom margin; hostile sizes and
// offsets of placed pictures in every wrap mode; a header taller than the page; aligned rules.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench_runs.h"
#include "fake_engine_support.h"
#include "pdf_pages.h"
#include "pdf_reading.h"

namespace kelvra::test {
namespace {

namespace fs = std::filesystem;

// The converter's page: letter paper, text between 94 and 518 points, body from 72 to 720.
constexpr double kPageWidth = 612, kPageHeight = 792, kTextLeft = 93.75, kTextRight = 517.75, kBodyBottom = 720;
constexpr double kTolerance = 1.0;

struct TPictureCheck {
  int Images = 0;                 // pictures drawn in all
  std::vector<TTracedImage> All;  // their boxes, left/top in XMin/YMin
  std::vector<int> Pages;         // the page of each
};

// Every picture of every page, checked to lie on the sheet and above the bottom margin, and no
// word of its page to overlap it. Answers the pictures found.
TPictureCheck CheckPictures(const std::string& pdf, const std::vector<TPageWord>& words) {
  TPictureCheck result;
  const int pages = PageCount(pdf);
  for (int page = 1; page <= pages; ++page) {
    for (const TTracedImage& image : TracePage(pdf, page).Images) {
      const double top = std::min(image.YMin, image.YMax), bottom = std::max(image.YMin, image.YMax);
      const double left = std::min(image.XMin, image.XMax), right = std::max(image.XMin, image.XMax);
      EXPECT_GE(left, -kTolerance) << pdf << " page " << page;
      EXPECT_LE(right, kPageWidth + kTolerance) << pdf << " page " << page;
      EXPECT_GE(top, -kTolerance) << pdf << " page " << page;
      EXPECT_LE(bottom, kBodyBottom + kTolerance) << pdf << " page " << page << ": below the bottom margin";
      for (const TPageWord& w : words) {
        if (w.Page != page) continue;
        const bool overlaps = w.Box.XMin < right - kTolerance && w.Box.XMax > left + kTolerance &&
                              w.Box.YMin < bottom - kTolerance && w.Box.YMax > top + kTolerance;
        EXPECT_FALSE(overlaps) << pdf << " page " << page << ": \"" << w.Box.Text << "\" at " << w.Box.XMin << ","
                               << w.Box.YMin << " under the picture " << left << "," << top << ".." << right << ","
                               << bottom;
      }
      result.All.push_back({left, top, right, bottom, image.Width, image.Height});
      result.Pages.push_back(page);
      ++result.Images;
    }
  }
  return result;
}


struct TFixtureCase {
  const char* File;
  const char* Words;  // every word of the source's text, in order
  int Images;         // pictures drawn
};

const TFixtureCase kFixtures[] = {
    {"pic-aligned-percent-width.html",
     "Percent right gap gap gap gap gap gap gap gap gap gap gap gap gap gap gap gap gap gap gap gap gap "
     "Percent centre gap gap gap gap gap gap gap gap gap gap gap gap gap gap gap gap gap gap gap gap gap "
     "px right Percent inline",
     4},
    {"pic-aligned-wider-than-text.html",
     "Wide right gap gap gap gap gap gap gap gap gap gap gap gap Wide centre gap gap gap gap gap gap gap gap gap gap "
     "gap gap Wide 800 right",
     3},
    {"pic-float-full-column.html",
     "Text that wraps beside a Word picture of the full column width. Next paragraph of the report.", 1},
    {"pic-float-wider-than-text.html",
     "Text beside a left float six hundred pixels wide, with some more words to wrap around it. After.", 1},
    {"pic-placed-hostile-width.rtf", "ALPHA BRAVO CHARLIE", 1},
    {"pic-placed-wider-than-text.rtf", "Text beside a wide placed picture in RTF, with more words here. After.", 1},
    {"pic-square-wrap-past-right-edge.rtf", "ALPHA BRAVO CHARLIE DELTA ECHO", 1},
    {"pic-tall-after-border-spacing.rtf", "HEADERLINE ALPHA BRAVO FOOTERLINE HEADERLINE CHARLIE FOOTERLINE", 1},
    {"pic-tall-after-space-before.rtf", "HEADERLINE ALPHA BRAVO FOOTERLINE HEADERLINE CHARLIE FOOTERLINE", 1},
    // The JPEG has no frame header: its size cannot be known, so it counts as missing.
    {"pic-tall-without-width.rtf", "ALPHA BRAVO CHARLIE", 0},
};

class PlacedPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    std::vector<std::string> files;
    for (const TFixtureCase& c : kFixtures) files.push_back(FixturePath(c.File));
    files.push_back(FixturePath("rtf-header-taller-than-page.rtf"));
    files.push_back(FixturePath("html-rules.html"));
    WriteFile(dir_->file("rule-right.html"),
              "<html><body><p>above</p><hr align=\"right\" width=\"50%\"><p>below</p>"
              "<hr align=\"center\" width=\"100\"><p>last</p></body></html>");
    files.push_back(dir_->file("rule-right.html"));
    ConvertRun(files, dir_->path() / "run");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string Pdf(const std::string& file) {
    return (dir_->path() / "run" / (fs::path(file).stem().string() + ".PDF")).string();
  }

  static TempDir* dir_;
};

TempDir* PlacedPictures::dir_ = nullptr;

TEST_F(PlacedPictures, EveryWordWholeAndNoPictureOverTextOrOffTheBody) {
  for (const TFixtureCase& c : kFixtures) {
    SCOPED_TRACE(c.File);
    const std::string pdf = Pdf(c.File);
    ASSERT_TRUE(fs::exists(pdf));
    const std::vector<TPageWord> words = PageWords(pdf);
    ExpectWordsWhole(pdf, words, Split(c.Words));
    EXPECT_EQ(words.size(), Split(c.Words).size()) << "no word is split into pieces";
    const TPictureCheck pictures = CheckPictures(pdf, words);
    EXPECT_EQ(pictures.Images, c.Images);
    EXPECT_EQ(ListedImages(pdf), c.Images);
  }
}

// Percent and pixel widths are resolved before the picture is placed: a share of the text width.
TEST_F(PlacedPictures, PercentAndPixelWidthsStayInsideTheTextArea) {
  const std::string pdf = Pdf("pic-aligned-percent-width.html");
  const TPictureCheck pictures = CheckPictures(pdf, PageWords(pdf));
  ASSERT_EQ(pictures.Images, 4);
  const double half = (kTextRight - kTextLeft) / 2;
  for (size_t i = 0; i < pictures.All.size(); ++i) {
    const TTracedImage& p = pictures.All[i];
    EXPECT_GE(p.XMin, kTextLeft - kTolerance) << i;
    EXPECT_LE(p.XMax, kTextRight + kTolerance) << i;
  }
  // 50 % right, 50 % centred, 200 px right, 50 % inline.
  EXPECT_NEAR(pictures.All[0].XMax - pictures.All[0].XMin, half, 1.5);
  EXPECT_NEAR(pictures.All[0].XMax, kTextRight, 1.5);
  EXPECT_NEAR((pictures.All[1].XMin + pictures.All[1].XMax) / 2, (kTextLeft + kTextRight) / 2, 1.5);
  EXPECT_NEAR(pictures.All[2].XMax - pictures.All[2].XMin, 150, 1.5);
  EXPECT_NEAR(pictures.All[2].XMax, kTextRight, 1.5);
  EXPECT_NEAR(pictures.All[3].XMax - pictures.All[3].XMin, half, 1.5);
}

// A placed picture wider than the text is fitted, keeping its aspect, and the text goes below it.
TEST_F(PlacedPictures, WidePlacedPictureFillsTheTextWidthWithTheTextBelow) {
  for (const char* file : {"pic-float-wider-than-text.html", "pic-placed-wider-than-text.rtf",
                           "pic-float-full-column.html", "pic-square-wrap-past-right-edge.rtf"}) {
    SCOPED_TRACE(file);
    const std::string pdf = Pdf(file);
    const std::vector<TPageWord> words = PageWords(pdf);
    const TPictureCheck pictures = CheckPictures(pdf, words);
    ASSERT_EQ(pictures.Images, 1);
    const TTracedImage& p = pictures.All[0];
    EXPECT_NEAR(p.XMin, kTextLeft, 1.5);
    EXPECT_NEAR(p.XMax, kTextRight, 1.5);
    ASSERT_FALSE(words.empty());
    EXPECT_GE(words.front().Box.YMin, p.YMax - kTolerance) << "the first line starts below the picture";
  }
  // The 600 x 200 px float keeps its aspect of 3 to 1.
  const TPictureCheck wide = CheckPictures(Pdf("pic-float-wider-than-text.html"), {});
  EXPECT_NEAR((wide.All[0].XMax - wide.All[0].XMin) / (wide.All[0].YMax - wide.All[0].YMin), 3.0, 0.05);
}

// A tall picture after space before or border spacing keeps its line's words on the page with it.
TEST_F(PlacedPictures, TallPictureKeepsItsLineOnItsPage) {
  for (const char* file : {"pic-tall-after-space-before.rtf", "pic-tall-after-border-spacing.rtf"}) {
    SCOPED_TRACE(file);
    const std::string pdf = Pdf(file);
    const std::vector<TPageWord> words = PageWords(pdf);
    const TPictureCheck pictures = CheckPictures(pdf, words);
    ASSERT_EQ(pictures.Images, 1);
    for (const TPageWord& w : words) {
      if (w.Box.Text != "ALPHA" && w.Box.Text != "BRAVO") continue;
      EXPECT_EQ(w.Page, pictures.Pages[0]) << w.Box.Text;
      EXPECT_LE(w.Box.YMax, kBodyBottom + kTolerance) << w.Box.Text;
    }
  }
}

// However tall the header, the body is printed below it on the same page.
TEST_F(PlacedPictures, HeaderTallerThanThePageLeavesTheBodyItsRoom) {
  const std::string pdf = Pdf("rtf-header-taller-than-page.rtf");
  const std::vector<TPageWord> words = PageWords(pdf);
  double headerBottom = 0;
  for (const TPageWord& w : words)
    if (w.Box.Text == "header" && w.Page == 1) headerBottom = std::max(headerBottom, w.Box.YMax);
  EXPECT_GT(headerBottom, 0);
  for (const std::string body : {"ALPHA", "BRAVO", "CHARLIE"}) {
    bool found = false;
    for (const TPageWord& w : words) {
      if (w.Box.Text != body) continue;
      found = true;
      EXPECT_EQ(w.Page, 1);
      EXPECT_GE(w.Box.YMin, headerBottom - kTolerance) << body << " is not drawn over the header";
      EXPECT_LE(w.Box.YMax, kBodyBottom + kTolerance);
    }
    EXPECT_TRUE(found) << body;
  }
  EXPECT_EQ(PageCount(pdf), 1);
}

// A rule with an alignment and a width stands centred or right-aligned on its own line.
TEST_F(PlacedPictures, AlignedRulesAreCentredOrRightAligned) {
  const double middle = (kTextLeft + kTextRight) / 2, width = kTextRight - kTextLeft;
  const std::vector<TTracedImage> rules = TracePage(Pdf("html-rules.html")).Images;
  bool centred = false;
  for (const TTracedImage& r : rules) {
    const double left = std::min(r.XMin, r.XMax), right = std::max(r.XMin, r.XMax);
    if (std::abs(right - left - 0.8 * width) > 1.5) continue;
    centred = true;
    EXPECT_NEAR((left + right) / 2, middle, 1.5);
  }
  EXPECT_TRUE(centred) << "the rule of 80 % is drawn";

  const std::string pdf = Pdf("rule-right.html");
  const std::vector<TTracedImage> own = TracePage(pdf).Images;
  ASSERT_EQ(own.size(), 2u);
  EXPECT_NEAR(std::max(own[0].XMin, own[0].XMax), kTextRight, 1.5);
  EXPECT_NEAR(std::abs(own[0].XMax - own[0].XMin), width / 2, 1.5);
  EXPECT_NEAR((own[1].XMin + own[1].XMax) / 2, middle, 1.5);
  EXPECT_NEAR(std::abs(own[1].XMax - own[1].XMin), 75, 1.5);
  // The text around the rules stays where it was: at the left margin.
  for (const TPageWord& w : PageWords(pdf)) EXPECT_NEAR(w.Box.XMin, kTextLeft, 1.5) << w.Box.Text;
}

// Placed pictures of hostile sizes and offsets in every wrap mode: every word is kept (the
// sanitizer build runs the same conversions and must report nothing).
TEST(PlacedPictureValues, HostileGoalsAndOffsetsInEveryWrapModeKeepEveryWord) {
  TempDir dir;
  const std::string picture =
      "\\dibitmap0\\picw2\\pich2 280000000200000002000000010018000000000010000000130b0000130b0000000000000000000000"
      "00ff0000ff00000000ff0000ff0000}";
  const char* offsets[] = {"-2147483648", "6000", "2147483647"};
  const char* widths[] = {"-2147483648", "0", "11000", "2147483647"};
  const char* heights[] = {"-2147483648", "2400", "2147483647"};
  std::vector<std::string> files;
  std::vector<std::vector<std::string>> expected;
  for (int wrap = 0; wrap <= 3; ++wrap) {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}";
    std::vector<std::string> words;
    int n = 0;
    for (const char* x : offsets)
      for (const char* w : widths)
        for (const char* h : heights) {
          const std::string tag = "Case" + std::to_string(wrap) + "x" + std::to_string(n++);
          rtf += std::string("\\pard {\\pict\\ppar\\relx") + x + "\\rely" + x + "\\picwrap" + std::to_string(wrap) +
                 "\\picwgoal" + w + "\\pichgoal" + h + picture + tag + " alpha bravo charlie delta echo\\par";
          for (const std::string& word : {tag, std::string("alpha"), std::string("bravo"), std::string("charlie"),
                                           std::string("delta"), std::string("echo")})
            words.push_back(word);
        }
    rtf += "}";
    files.push_back(dir.file("wrap" + std::to_string(wrap) + ".rtf"));
    WriteFile(files.back(), rtf);
    expected.push_back(words);
  }
  ConvertRun(files, dir.path() / "out");
  for (size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(files[k]);
    const std::string pdf = (dir.path() / "out" / ("wrap" + std::to_string(k) + ".PDF")).string();
    const std::vector<TPageWord> words = PageWords(pdf);
    ExpectWordsWhole(pdf, words, expected[k]);
    EXPECT_EQ(words.size(), expected[k].size());
    // Wrap mode 3 lets the text run through the picture: only the sheet and margin are checked.
    CheckPictures(pdf, k == 3 ? std::vector<TPageWord>{} : words);
  }
}

}  // namespace
}  // namespace kelvra::test
