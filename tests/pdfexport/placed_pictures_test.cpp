// Pictures in the text and placed beside it, converted by the benchmark harness and judged by
// what pdftotext, mutool and pdfimages read in the PDFs: every word of the source whole, no word
// under a picture, every picture on the sheet and above the bottom margin; hostile sizes and
// offsets of placed pictures in every wrap mode; a header taller than the page; aligned rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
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

// Placed pictures of hostile sizes and offsets in every wrap mode, placed at their paragraph and
// on the page: every word is kept (the sanitizer build runs the same conversions and must report
// nothing). One placed at its paragraph stays on the sheet and above the bottom margin; one placed
// on the page is drawn where and as large as its goals say: a goal of 0 is the 2 x 2 pixels' own
// 1.5 pt, one that is no length (below 0, past 100 inches) takes the other side's, or 1.5 pt where
// neither is one; one wholly off the sheet is counted in the warning.
TEST(PlacedPictureValues, HostileGoalsAndOffsetsInEveryWrapModeKeepEveryWord) {
  const std::string picture =
      "\\dibitmap0\\picw2\\pich2 280000000200000002000000010018000000000010000000130b0000130b0000000000000000000000"
      "00ff0000ff00000000ff0000ff0000}";
  const char* offsets[] = {"-2147483648", "6000", "2147483647"};
  const char* widths[] = {"-2147483648", "0", "11000", "2147483647"};
  const char* heights[] = {"-2147483648", "0", "2400", "2147483647"};
  // A side as drawn, in points: its goal, the picture's own for a goal of 0, else the other
  // side's (the picture is square), else the picture's own.
  const auto drawn = [](const char* own, const char* other) {
    const auto length = [](const char* goal) {
      const long long g = std::stoll(goal);
      return g == 0 ? 1.5 : g > 0 && g <= 144000 ? g / 20.0 : 0;
    };
    return length(own) > 0 ? length(own) : length(other) > 0 ? length(other) : 1.5;
  };
  struct TFile {
    std::string Path;
    bool OnPage;
    std::vector<std::string> Words;
    std::vector<TTracedImage> Drawn;  // the pictures placed on the page, in the text's order
    int OffSheet = 0;                 // those placed wholly off the sheet
  };
  TempDir dir;
  std::vector<TFile> files;
  for (const bool onPage : {false, true})
    for (int wrap = 0; wrap <= 3; ++wrap) {
      TFile file{dir.file(std::string(onPage ? "page" : "par") + "wrap" + std::to_string(wrap) + ".rtf"), onPage, {},
                 {}};
      std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}";
      int n = 0;
      for (const char* x : offsets)
        for (const char* w : widths)
          for (const char* h : heights) {
            const std::string tag = "Case" + std::to_string(wrap) + "x" + std::to_string(n++);
            rtf += std::string("\\pard {\\pict") + (onPage ? "\\ppag" : "\\ppar") + "\\relx" + x + "\\rely" + x +
                   "\\picwrap" + std::to_string(wrap) + "\\picwgoal" + w + "\\pichgoal" + h + picture + tag +
                   " alpha bravo charlie delta echo\\par";
            for (const std::string& word : {tag, std::string("alpha"), std::string("bravo"), std::string("charlie"),
                                             std::string("delta"), std::string("echo")})
              file.Words.push_back(word);
            if (!onPage) continue;
            if (std::string(x) != "6000") {
              ++file.OffSheet;
              continue;
            }
            file.Drawn.push_back({300, 300, 300 + drawn(w, h), 300 + drawn(h, w), 2, 2});
          }
      rtf += "}";
      WriteFile(file.Path, rtf);
      files.push_back(std::move(file));
    }
  std::vector<std::string> paths;
  for (const TFile& f : files) paths.push_back(f.Path);
  const auto run = RunBench(paths);
  ASSERT_EQ(run->Status, 0) << run->Output;
  for (const TFile& file : files) {
    SCOPED_TRACE(file.Path);
    const std::string pdf = run->Pdf(fs::path(file.Path).stem().string());
    const std::vector<TPageWord> words = PageWords(pdf);
    ExpectWordsWhole(pdf, words, file.Words);
    EXPECT_EQ(words.size(), file.Words.size());
    if (!file.OnPage) {
      // Wrap mode 3 lets the text run through the picture: only the sheet and margin are checked.
      CheckPictures(pdf, file.Path.ends_with("wrap3.rtf") ? std::vector<TPageWord>{} : words);
      EXPECT_EQ(run->Output.find(file.Path + "\twarning"), std::string::npos) << run->Output;
      continue;
    }
    std::vector<TTracedImage> images;
    for (int page = 1; page <= PageCount(pdf); ++page)
      for (const TTracedImage& image : TracePage(pdf, page).Images) images.push_back(image);
    ASSERT_EQ(images.size(), file.Drawn.size());
    for (size_t i = 0; i < images.size(); ++i) {
      SCOPED_TRACE(i);
      const TTracedImage &got = images[i], &want = file.Drawn[i];
      EXPECT_NEAR(got.XMin, want.XMin, 0.5);
      EXPECT_NEAR(got.YMin, want.YMin, 0.5);
      EXPECT_NEAR(got.XMax, want.XMax, 0.5);
      EXPECT_NEAR(got.YMax, want.YMax, 0.5);
      EXPECT_EQ(got.Width, want.Width);
      EXPECT_EQ(got.Height, want.Height);
    }
    EXPECT_EQ(ListedImages(pdf), static_cast<int>(file.Drawn.size()));
    const std::string warning = file.Path + "\twarning\t" + std::to_string(file.OffSheet) +
                                " pictures were left out: they are placed wholly off the sheet\n";
    EXPECT_NE(run->Output.find(warning), std::string::npos) << run->Output;
  }
}

// The pictures page of pdf draws, as a reader traces them: 6 x 6 points each, their top-left
// corners at (within 0.5 pt).
void ExpectSquaresAt(const std::string& pdf, int page, std::vector<std::pair<double, double>> at) {
  SCOPED_TRACE(pdf + " page " + std::to_string(page));
  std::vector<TTracedImage> images = TracePage(pdf, page).Images;
  std::sort(images.begin(), images.end(), [](const TTracedImage& a, const TTracedImage& b) {
    return std::tie(a.XMin, a.YMin) < std::tie(b.XMin, b.YMin);
  });
  std::sort(at.begin(), at.end());
  ASSERT_EQ(images.size(), at.size());
  for (size_t i = 0; i < at.size(); ++i) {
    SCOPED_TRACE(std::to_string(at[i].first) + ", " + std::to_string(at[i].second));
    EXPECT_NEAR(images[i].XMin, at[i].first, 0.5);
    EXPECT_NEAR(images[i].YMin, at[i].second, 0.5);
    EXPECT_NEAR(images[i].XMax - images[i].XMin, 6, 0.5);
    EXPECT_NEAR(images[i].YMax - images[i].YMin, 6, 0.5);
  }
}

// A picture placed on the page whose goals are no length (below 0, or 0) is drawn at its own size
// where it is placed, wherever its code stands: in the body, a table cell, the header and the
// footer, on the first and a later page; nothing is left out. An 8 x 8 bitmap: 6 x 6 points.
TEST(PlacedPictureValues, PagePictureWithoutGoalsIsDrawnAtItsOwnSizeInEveryPlace) {
  std::string bitmap = "\\dibitmap0\\picw8\\pich8 2800000008000000080000000100180000000000c0000000c40e0000c40e0000"
                       "0000000000000000";
  for (int i = 0; i < 64; ++i) bitmap += "2828c8";
  struct TPlace {
    const char* Where;  // body, cell, header or footer
    const char* Goals;
    int Page;           // the page its code stands on; 0: every page (header and footer)
    double X, Y;        // points from the sheet's top-left corner
  } const places[] = {
      {"body", "\\picwgoal-5000\\pichgoal-5000", 1, 100, 100},
      {"body", "\\picwgoal0\\pichgoal0", 1, 150, 100},
      {"body", "\\picwgoal-2147483648\\pichgoal0", 1, 200, 100},
      {"body", "\\picwgoal-5000\\pichgoal-5000", 2, 250, 100},
      {"cell", "\\picwgoal-5000\\pichgoal-5000", 1, 100, 200},
      {"cell", "\\picwgoal0\\pichgoal0", 1, 150, 200},
      {"header", "\\picwgoal-5000\\pichgoal-5000", 0, 100, 300},
      {"header", "\\picwgoal0\\pichgoal0", 0, 150, 300},
      {"footer", "\\picwgoal-5000\\pichgoal-5000", 0, 100, 400},
      {"footer", "\\picwgoal0\\pichgoal0", 0, 150, 400},
  };
  std::string header, footer, first, cell, second;
  for (const TPlace& p : places) {
    const std::string pict = "{\\pict\\ppag\\relx" + std::to_string(static_cast<int>(p.X * 20)) + "\\rely" +
                             std::to_string(static_cast<int>(p.Y * 20)) + "\\picwrap0" + p.Goals + bitmap + "}";
    const std::string where = p.Where;
    if (where == "header") header += pict;
    else if (where == "footer") footer += pict;
    else if (where == "cell") cell += pict;
    else if (p.Page == 1) first += pict;
    else second += pict;
  }
  TempDir dir;
  const std::string own = dir.file("page-pictures-without-goals.rtf");
  WriteFile(own, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh15840\\margl1440\\margr1440"
                 "\\margt1440\\margb1440\\headery720\\footery720{\\header\\pard HEADWORD " + header +
                 "\\par}{\\footer\\pard FOOTWORD " + footer + "\\par}\\pard BODYONE " + first +
                 "\\par\\trowd\\cellx4000\\cellx8000\\pard\\intbl CELLONE " + cell +
                 "\\cell\\pard\\intbl CELLTWO\\cell\\row\\pard AFTERROW\\par\\page\\pard BODYTWO " + second + "\\par}");
  const auto run = RunBench({own});
  ASSERT_EQ(run->Status, 0) << run->Output;
  EXPECT_EQ(run->Output.find("warning"), std::string::npos) << run->Output;
  const std::string pdf = run->Pdf("page-pictures-without-goals");
  ASSERT_EQ(PageCount(pdf), 2);
  for (const int page : {1, 2}) {
    std::vector<std::pair<double, double>> at;
    for (const TPlace& p : places)
      if (p.Page == 0 || p.Page == page) at.emplace_back(p.X, p.Y);
    ExpectSquaresAt(pdf, page, at);
  }
  ExpectWordsWhole(pdf, PageWords(pdf),
                   Split("HEADWORD BODYONE CELLONE CELLTWO AFTERROW FOOTWORD HEADWORD BODYTWO FOOTWORD"));
}

// The review document: an 8 x 8 bitmap placed on the page at (100, 100) pt with goals of -5000.
TEST(PlacedPictureValues, ReviewPagePictureWithNegativeGoalsIsDrawn) {
  const std::string review = ReviewPath("t9/ppag-negative-goals.rtf");
  if (!fs::exists(review)) GTEST_SKIP() << review << " is not here";
  const auto run = RunBench({review});
  ASSERT_EQ(run->Status, 0) << run->Output;
  EXPECT_EQ(run->Output.find("warning"), std::string::npos) << run->Output;
  const std::string pdf = run->Pdf("ppag-negative-goals");
  ExpectSquaresAt(pdf, 1, {{100, 100}});
  ExpectWordsWhole(pdf, PageWords(pdf), Split("HOST END"));
}

}  // namespace
}  // namespace kelvra::test
