// Landscape pages laid out on their sheet, converted by the benchmark harness and read back with
// pdfinfo, pdftotext and mutool. A document given landscape paper with the orientation words
// prints as the same document given the same paper without them: pages, every word's box and
// every picture's box. One given portrait paper with them keeps its portrait sheet and prints
// as that file without them. The review fixtures' own figures hold: table columns across the
// landscape text, pictures fitted to the landscape body, the header's room, the footer on the
// sheet, right stops on the margin, pictures placed on the page tested against the sheet.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "bench_runs.h"
#include "pdf_pages.h"
#include "pdf_reading.h"

namespace kelvra::test {
namespace {

namespace fs = std::filesystem;

constexpr double kSame = 0.5;  // points: two prints of one layout

const char* const kFixtures[] = {
    "landscape-footer-right-stops",     "landscape-header-banner",      "landscape-page-placed-below-sheet",
    "landscape-page-placed-pictures",   "landscape-picture-text-width", "landscape-section-form-table",
    "landscape-table-columns",          "landscape-tall-pictures",
};

std::string FixtureOf(const std::string& name) { return ReviewPath("t9/" + name + ".rtf"); }

// The file without its orientation words (and the blank that may end them).
std::string WithoutOrientation(const std::string& rtf) {
  static const std::regex words(R"(\\(landscape|lndscpsxn)(?![A-Za-z])(-?\d+)? ?)");
  return std::regex_replace(rtf, words, "");
}

// The file with each landscape paper size given the other way round: portrait paper.
std::string OnPortraitPaper(std::string rtf) {
  for (const auto& [w, h] : {std::pair{"paperw", "paperh"}, std::pair{"pgwsxn", "pghsxn"}}) {
    std::smatch mw, mh;
    const std::regex rw("\\\\" + std::string(w) + "(\\d+)"), rh("\\\\" + std::string(h) + "(\\d+)");
    const std::string text = rtf;
    if (!std::regex_search(text, mw, rw) || !std::regex_search(text, mh, rh)) continue;
    const std::string width = mw[1].str(), height = mh[1].str();
    if (std::stol(width) <= std::stol(height)) continue;
    rtf = std::regex_replace(rtf, rw, "\\" + std::string(w) + height);
    rtf = std::regex_replace(rtf, rh, "\\" + std::string(h) + width);
  }
  return rtf;
}

// The forms each fixture is converted in, named by a suffix.
struct TForm {
  const char* Suffix;
  std::string (*Make)(const std::string&);
};
const TForm kForms[] = {
    {"-plain", [](const std::string& rtf) { return WithoutOrientation(rtf); }},
    {"-portrait", [](const std::string& rtf) { return OnPortraitPaper(rtf); }},
    {"-portrait-plain", [](const std::string& rtf) { return WithoutOrientation(OnPortraitPaper(rtf)); }},
};

std::string PageSize(const std::string& pdf) {
  std::string out;
  EXPECT_EQ(RunCommand("pdfinfo '" + pdf + "'", out), 0) << out;
  std::smatch m;
  return std::regex_search(out, m, std::regex("Page size:\\s+([^\\n]*)")) ? m[1].str() : "";
}

class LandscapePages : public ::testing::Test {
 protected:
  // Every fixture as it is and in each form, converted in one run.
  static void SetUpTestSuite() {
    if (!fs::exists(FixtureOf(kFixtures[0]))) return;
    dir_ = new TempDir;
    std::vector<std::string> files;
    for (const char* name : kFixtures) {
      const std::string rtf = ReadFile(FixtureOf(name));
      files.push_back(dir_->file(std::string(name) + ".rtf"));
      WriteFile(files.back(), rtf);
      for (const TForm& form : kForms) {
        files.push_back(dir_->file(std::string(name) + form.Suffix + ".rtf"));
        WriteFile(files.back(), form.Make(rtf));
      }
    }
    run_ = RunBench(files).release();
  }
  static void TearDownTestSuite() {
    delete run_;
    delete dir_;
    run_ = nullptr;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!run_) GTEST_SKIP() << "no review fixtures beside the corpus";
    ASSERT_EQ(run_->Status, 0) << run_->Output;
  }

  static std::string Pdf(const std::string& name) { return run_->Pdf(name); }
  static std::string Warning(const std::string& name) { return WarningOf(run_->Output, name + ".rtf"); }

  // Two prints of one layout: the same pages and sheet, every word and picture in the same box.
  static void ExpectSamePrint(const std::string& a, const std::string& b) {
    SCOPED_TRACE(a + " as " + b);
    EXPECT_EQ(PageCount(Pdf(a)), PageCount(Pdf(b)));
    EXPECT_EQ(PageSize(Pdf(a)), PageSize(Pdf(b)));
    EXPECT_EQ(Warning(a), Warning(b));
    const std::vector<TPageWord> wa = PageWords(Pdf(a)), wb = PageWords(Pdf(b));
    ASSERT_EQ(wa.size(), wb.size());
    for (size_t i = 0; i < wa.size(); ++i) {
      const TWordBox &x = wa[i].Box, &y = wb[i].Box;
      EXPECT_TRUE(wa[i].Page == wb[i].Page && x.Text == y.Text && std::abs(x.XMin - y.XMin) <= kSame &&
                  std::abs(x.YMin - y.YMin) <= kSame && std::abs(x.XMax - y.XMax) <= kSame &&
                  std::abs(x.YMax - y.YMax) <= kSame)
          << "\"" << x.Text << "\" on page " << wa[i].Page << " at " << x.XMin << "," << x.YMin << ".." << x.XMax
          << "," << x.YMax << "; \"" << y.Text << "\" on page " << wb[i].Page << " at " << y.XMin << "," << y.YMin
          << ".." << y.XMax << "," << y.YMax;
    }
    const std::vector<TPagePicture> pa = PagePictures(Pdf(a)), pb = PagePictures(Pdf(b));
    ASSERT_EQ(pa.size(), pb.size());
    for (size_t i = 0; i < pa.size(); ++i)
      EXPECT_TRUE(pa[i].Page == pb[i].Page && std::abs(pa[i].Left - pb[i].Left) <= kSame &&
                  std::abs(pa[i].Top - pb[i].Top) <= kSame && std::abs(pa[i].Right - pb[i].Right) <= kSame &&
                  std::abs(pa[i].Bottom - pb[i].Bottom) <= kSame)
          << "picture " << i << " on page " << pa[i].Page << " at " << pa[i].Left << "," << pa[i].Top << ".."
          << pa[i].Right << "," << pa[i].Bottom << "; on page " << pb[i].Page << " at " << pb[i].Left << ","
          << pb[i].Top << ".." << pb[i].Right << "," << pb[i].Bottom;
  }

  static std::optional<TWordBox> Word(const std::string& name, const std::string& text) {
    const std::vector<TWordBox> words = WordBoxes(Pdf(name));
    const TWordBox* w = FindWord(words, text);
    EXPECT_TRUE(w) << name << ": no \"" << text << "\"";
    return w ? std::optional<TWordBox>(*w) : std::nullopt;
  }

  static TempDir* dir_;
  static TBenchRun* run_;
};

TempDir* LandscapePages::dir_ = nullptr;
TBenchRun* LandscapePages::run_ = nullptr;

TEST_F(LandscapePages, PrintAsTheSamePaperWithoutTheOrientationWords) {
  for (const char* name : kFixtures) {
    const std::string n = name;
    ExpectSamePrint(n, n + "-plain");
    // Portrait paper with the orientation words keeps its portrait sheet.
    ExpectSamePrint(n + "-portrait", n + "-portrait-plain");
  }
  EXPECT_EQ(PageSize(Pdf("landscape-table-columns")), "792 x 612 pts (letter)");
  EXPECT_EQ(PageSize(Pdf("landscape-table-columns-portrait")), "612 x 792 pts (letter)");
  // The section form is the document form.
  ExpectSamePrint("landscape-section-form-table", "landscape-table-columns");
}

// Where words of the fixtures stand: the left or right end of a word's box, in points.
TEST_F(LandscapePages, WordsStandAcrossTheLandscapeText) {
  struct TWordAt {
    const char* File;
    const char* Word;
    bool RightEnd;
    double X;
  };
  const TWordAt cases[] = {
      // A row of four cells across the 9 inches of text.
      {"landscape-table-columns", "Name", false, 72},
      {"landscape-table-columns", "Q1", false, 237.0},
      {"landscape-table-columns", "Q2", false, 399.8},
      {"landscape-table-columns", "TOTALCOL", false, 560.2},
      {"landscape-section-form-table", "TOTALCOL", false, 560.2},
      // On portrait paper the last cell stays on the sheet.
      {"landscape-table-columns-portrait", "TOTALCOL", false, 478.5},
      // Right stops and a right-aligned line end on the margin (the footer's stop 50 twips short
      // of it), not 1.5 points short.
      {"landscape-footer-right-stops", "HEADRIGHT", true, 720},
      {"landscape-footer-right-stops", "line", true, 720},
      {"landscape-footer-right-stops", "AMOUNT00", true, 720},
      {"landscape-footer-right-stops", "1", true, 717.5},
      // The body starts below the banner the header's room allows.
      {"landscape-header-banner", "BODY00", false, 72},
  };
  for (const TWordAt& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " " + c.Word);
    if (const std::optional<TWordBox> w = Word(c.File, c.Word)) {
      EXPECT_NEAR(c.RightEnd ? w->XMax : w->XMin, c.X, 0.6);
    }
  }
  if (const std::optional<TWordBox> w = Word("landscape-header-banner", "BODY00")) {
    EXPECT_NEAR(w->YMin, 249.7, kSame);
  }
}

// The footer lies on the sheet, below the body, on every page.
TEST_F(LandscapePages, TheFooterIsOnEveryPage) {
  const std::string name = "landscape-footer-right-stops";
  EXPECT_EQ(PageCount(Pdf(name)), 2);
  std::vector<int> pages;
  for (const TPageWord& w : PageWords(Pdf(name)))
    if (w.Box.Text == "FOOTLEFT") {
      pages.push_back(w.Page);
      EXPECT_NEAR(w.Box.YMin, 566.2, kSame) << "page " << w.Page;
    }
  EXPECT_EQ(pages, (std::vector<int>{1, 2}));
}

// Pictures as the fixtures draw them (points, y downwards), and the warning of each file.
TEST_F(LandscapePages, PicturesFitTheLandscapeSheet) {
  struct TPicture {
    int Page;
    double Left, Top, Width, Height;
  };
  struct TCase {
    const char* File;
    std::vector<TPicture> Pictures;
    const char* Warning;
  };
  const TCase cases[] = {
      // As wide as the landscape text.
      {"landscape-picture-text-width", {{1, 72, 83.25, 648, 162}}, ""},
      // Fitted to the 468-point body: the placed one on page 1, the one in the line on page 2.
      {"landscape-tall-pictures", {{1, 72, 72, 100.5, 468}, {2, 72, 72, 99.75, 465.75}}, ""},
      // A header banner within the header's room, on both pages.
      {"landscape-header-banner", {{1, 72, 36, 126, 189}, {2, 72, 36, 126, 189}}, ""},
      // Placed on the A4 landscape sheet: all three drawn where they are placed.
      {"landscape-page-placed-pictures",
       {{1, 699.75, 20.25, 108, 27}, {1, 30, 525, 108, 27}, {1, 624.75, 450, 108, 27}},
       ""},
      // Placed below the sheet: left out and counted.
      {"landscape-page-placed-below-sheet", {}, "1 picture was left out: it is placed wholly off the sheet"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    EXPECT_EQ(Warning(c.File), c.Warning);
    const std::vector<TPagePicture> drawn = PagePictures(Pdf(c.File));
    ASSERT_EQ(drawn.size(), c.Pictures.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
      const TPagePicture& d = drawn[i];
      const TPicture& e = c.Pictures[i];
      EXPECT_EQ(d.Page, e.Page) << "picture " << i;
      EXPECT_NEAR(d.Left, e.Left, kSame) << "picture " << i;
      EXPECT_NEAR(d.Top, e.Top, kSame) << "picture " << i;
      EXPECT_NEAR(d.Right - d.Left, e.Width, kSame) << "picture " << i;
      EXPECT_NEAR(d.Bottom - d.Top, e.Height, kSame) << "picture " << i;
    }
  }
  // The word beside the picture in its line stands on the sheet, after the picture.
  for (const TPageWord& w : PageWords(Pdf("landscape-tall-pictures")))
    if (w.Box.Text == "INLINE") {
      EXPECT_EQ(w.Page, 2);
      EXPECT_GE(w.Box.XMin, 72 + 99.75);
      EXPECT_LE(w.Box.YMax, 540);
      return;
    }
  ADD_FAILURE() << "INLINE is not in the PDF";
}

}  // namespace
}  // namespace kelvra::test
