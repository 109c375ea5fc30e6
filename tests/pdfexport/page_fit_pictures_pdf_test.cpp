// Pictures fitted to the page as pagination lays it out, converted by the benchmark harness and
// judged by what pdftotext, mutool and pdfimages read: pictures as tall as the body below a tall
// header, pictures placed in a header or a footer, a line that passed below a float opening the
// next page, the sizes an <img> takes from its attributes and from its file, the words next to
// inline pictures, and pictures fitted to less than a unit drawn as hairlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_runs.h"
#include "fake_engine_support.h"
#include "pdf_pages.h"
#include "pdf_reading.h"

namespace kelvra::test {
namespace {

namespace fs = std::filesystem;

// The converter's page: letter paper, text between 93.75 and 517.75 points, the body from 72 to
// 720, headers and footers half an inch from the sheet's edges.
constexpr double kPageWidth = 612, kPageHeight = 792, kTextLeft = 93.75, kTextRight = 517.75, kBodyTop = 72;
constexpr double kHeaderFooterDistance = 36;
constexpr double kTolerance = 1.0;

bool Overlap(double l1, double t1, double r1, double b1, double l2, double t2, double r2, double b2) {
  return l1 < r2 - kTolerance && r1 > l2 + kTolerance && t1 < b2 - kTolerance && b1 > t2 + kTolerance;
}

struct TPageFitCase {
  const char* File;
  const char* Words;  // every word of the source's text (headers and footers on every page), in order
  int Images;         // pictures drawn
};

const TPageFitCase kCases[] = {
    {"lay-tall-picture-tall-header-inline.rtf",
     "HEADONE HEADTWO HEADTHREE HEADFOUR HEADFIVE HEADSIX ALPHA BRAVO FOOTERLINE "
     "HEADONE HEADTWO HEADTHREE HEADFOUR HEADFIVE HEADSIX CHARLIE FOOTERLINE",
     1},
    {"lay-tall-picture-tall-header-placed.rtf",
     "HEADONE HEADTWO HEADTHREE HEADFOUR HEADFIVE HEADSIX ALPHA BRAVO FOOTERLINE", 1},
    {"lay-header-placed-picture.rtf", "HEADERTEXT ALPHA BRAVO CHARLIE", 1},
    {"lay-footer-placed-picture.rtf", "ALPHA BRAVO CHARLIE FOOTERTEXT", 1},
    {"lay-float-clearance-next-page.html", nullptr, 1},
    {"lay-img-aligned-width-only.html", nullptr, 3},
    {"lay-img-unreadable-size.html", "ALPHA NATURAL BRAVO LETTERS CHARLIE ZERO DELTA PERCENT", 4},
    {"lay-word-after-inline-picture.rtf", "BRAVO CHARLIE A DELTA", 2},
};

// The words of the clearance fixture: 46 lines of filler, the float's paragraph and one more.
std::string ClearanceWords() {
  std::string words;
  for (int i = 0; i < 46; ++i) {
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    words += "FILL" + n + " words on one line. ";
  }
  return words + "ALPHA BRAVO Averyveryverylongwordthatcannotfitbesidethepicture CHARLIE DELTA ECHO. FOXTROT.";
}

std::string WidthOnlyWords() {
  std::string words = "ALPHA BRAVO ";
  for (int i = 0; i < 20; ++i) words += "GAP ";
  words += "CHARLIE DELTA ";
  for (int i = 0; i < 20; ++i) words += "GAP ";
  return words + "ECHO FOXTROT";
}

class PageFitPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    std::vector<std::string> files;
    for (const TPageFitCase& c : kCases) files.push_back(FixturePath(c.File));
    files.push_back(FixturePath("pic-aligned-percent-width.html"));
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

TempDir* PageFitPictures::dir_ = nullptr;

// Every word whole and apart from every other word and every picture; every picture drawn, on
// the sheet and between the header's distance from the top edge and the footer's from the bottom.
TEST_F(PageFitPictures, EveryWordWholeAndEveryPictureInItsRoom) {
  for (const TPageFitCase& c : kCases) {
    SCOPED_TRACE(c.File);
    const std::string pdf = Pdf(c.File);
    ASSERT_TRUE(fs::exists(pdf));
    const std::string source = c.Words ? c.Words
                               : std::string(c.File) == "lay-float-clearance-next-page.html" ? ClearanceWords()
                                                                                              : WidthOnlyWords();
    const std::vector<std::string> expected = Split(source);
    const std::vector<TPageWord> words = PageWords(pdf);
    ExpectWordsWhole(pdf, words, expected);
    EXPECT_EQ(words.size(), expected.size()) << "no word is split into pieces";
    for (size_t i = 0; i < words.size(); ++i)
      for (size_t j = i + 1; j < words.size(); ++j) {
        const TWordBox& a = words[i].Box;
        const TWordBox& b = words[j].Box;
        EXPECT_FALSE(words[i].Page == words[j].Page &&
                     Overlap(a.XMin, a.YMin, a.XMax, a.YMax, b.XMin, b.YMin, b.XMax, b.YMax))
            << "\"" << a.Text << "\" drawn over \"" << b.Text << "\" on page " << words[i].Page;
      }

    const std::vector<TPagePicture> pictures = PagePictures(pdf);
    EXPECT_EQ(static_cast<int>(pictures.size()), c.Images);
    EXPECT_EQ(ListedImages(pdf), c.Images);
    for (const TPagePicture& p : pictures) {
      EXPECT_GE(p.Left, kTextLeft - kTolerance);
      EXPECT_LE(p.Right, kTextRight + kTolerance);
      EXPECT_GE(p.Top, kHeaderFooterDistance - kTolerance) << "page " << p.Page;
      EXPECT_LE(p.Bottom, kPageHeight - kHeaderFooterDistance + kTolerance) << "page " << p.Page << ": off the sheet";
      for (const TPageWord& w : words)
        EXPECT_FALSE(w.Page == p.Page &&
                     Overlap(w.Box.XMin, w.Box.YMin, w.Box.XMax, w.Box.YMax, p.Left, p.Top, p.Right, p.Bottom))
            << "\"" << w.Box.Text << "\" at " << w.Box.XMin << "," << w.Box.YMin << " under the picture " << p.Left
            << "," << p.Top << ".." << p.Right << "," << p.Bottom << " on page " << p.Page;
    }
  }
}

// A picture as tall as the body below a six-line header stands between the header and the
// footer, with the words of its line; the header's and footer's pictures keep their size and
// push the body down or up.
TEST_F(PageFitPictures, PicturesStayBetweenHeaderAndFooter) {
  for (const char* file : {"lay-tall-picture-tall-header-inline.rtf", "lay-tall-picture-tall-header-placed.rtf"}) {
    SCOPED_TRACE(file);
    const std::vector<TPageWord> words = PageWords(Pdf(file));
    double headerBottom = 0, footerTop = kPageHeight;
    for (const TPageWord& w : words) {
      if (w.Page != 1) continue;
      if (w.Box.Text == "HEADSIX") headerBottom = w.Box.YMax;
      if (w.Box.Text == "FOOTERLINE") footerTop = w.Box.YMin;
    }
    const std::vector<TPagePicture> pictures = PagePictures(Pdf(file));
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].Page, 1);
    EXPECT_GE(pictures[0].Top, headerBottom - kTolerance);
    EXPECT_LE(pictures[0].Bottom, footerTop);
    // Fitted to the body the header leaves, not shrunk further.
    EXPECT_GT(pictures[0].Bottom - pictures[0].Top, 0.9 * (footerTop - headerBottom - 30));
    for (const TPageWord& w : words)
      if (w.Box.Text == "ALPHA" || w.Box.Text == "BRAVO") {
        EXPECT_EQ(w.Page, 1) << w.Box.Text;
        EXPECT_LE(w.Box.YMax, footerTop) << w.Box.Text;
      }
  }
  // 150 x 150 points placed in the header and in the footer: kept at that size, the body's
  // words below the header's picture, the footer's picture on the sheet.
  for (const char* file : {"lay-header-placed-picture.rtf", "lay-footer-placed-picture.rtf"}) {
    SCOPED_TRACE(file);
    const std::vector<TPagePicture> pictures = PagePictures(Pdf(file));
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_NEAR(pictures[0].Right - pictures[0].Left, 150, 1);
    EXPECT_NEAR(pictures[0].Bottom - pictures[0].Top, 150, 1);
  }
  const std::vector<TPagePicture> header = PagePictures(Pdf("lay-header-placed-picture.rtf"));
  ASSERT_EQ(header.size(), 1u);
  for (const TPageWord& w : PageWords(Pdf("lay-header-placed-picture.rtf"))) {
    if (w.Box.Text != "HEADERTEXT") {
      EXPECT_GE(w.Box.YMin, header[0].Bottom - kTolerance) << w.Box.Text;
    }
  }
}

// The line that moved below a float at the bottom of page 1 opens page 2 at the top margin.
TEST_F(PageFitPictures, LineBelowFloatOfThePageBeforeOpensItsPageAtTheTop) {
  const std::vector<TPageWord> words = PageWords(Pdf("lay-float-clearance-next-page.html"));
  double firstTop[3] = {kPageHeight, kPageHeight, kPageHeight};
  for (const TPageWord& w : words)
    if (w.Page >= 1 && w.Page <= 2) firstTop[w.Page] = std::min(firstTop[w.Page], w.Box.YMin);
  ASSERT_LT(firstTop[2], kPageHeight) << "the text reaches page 2";
  EXPECT_NEAR(firstTop[1], kBodyTop, 3);
  EXPECT_NEAR(firstTop[2], firstTop[1], kTolerance);
  // And the picture stayed on page 1.
  const std::vector<TPagePicture> pictures = PagePictures(Pdf("lay-float-clearance-next-page.html"));
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].Page, 1);
}

// An <img> given one side keeps the picture's 4:3 aspect: 200 px wide, half the text width, or
// 150 px tall, aligned or in the text; a percent width stays a share of the text width.
TEST_F(PageFitPictures, ImageGivenOneSideKeepsItsAspect) {
  for (const char* file : {"lay-img-aligned-width-only.html", "pic-aligned-percent-width.html"}) {
    SCOPED_TRACE(file);
    const std::vector<TPagePicture> pictures = PagePictures(Pdf(file));
    ASSERT_FALSE(pictures.empty());
    for (const TPagePicture& p : pictures) {
      const double width = p.Right - p.Left, height = p.Bottom - p.Top;
      ASSERT_GT(height, 0);
      EXPECT_NEAR(width / height, 4.0 / 3.0, 0.02 * 4.0 / 3.0) << width << " x " << height;
    }
  }
  const std::vector<TPagePicture> own = PagePictures(Pdf("lay-img-aligned-width-only.html"));
  ASSERT_EQ(own.size(), 3u);
  EXPECT_NEAR(own[0].Right - own[0].Left, 150, 1);
  EXPECT_NEAR(own[0].Right, kTextRight, 1.5);
  EXPECT_NEAR(own[1].Right - own[1].Left, (kTextRight - kTextLeft) / 2, 1.5);
  EXPECT_NEAR(own[2].Bottom - own[2].Top, 112.5, 1);
}

// A width or height that is no length (letters, 0, a percent height) counts as not given: the
// picture's own 400 x 300 pixels, 300 x 225 points.
TEST_F(PageFitPictures, SizesThatAreNoLengthsGiveTheNaturalSize) {
  const std::vector<TPagePicture> pictures = PagePictures(Pdf("lay-img-unreadable-size.html"));
  ASSERT_EQ(pictures.size(), 4u);
  for (const TPagePicture& p : pictures) {
    EXPECT_NEAR(p.Right - p.Left, 300, 1);
    EXPECT_NEAR(p.Bottom - p.Top, 225, 1);
  }
}

// A two-pixel picture, as the RTF fixtures hold it.
constexpr const char* kDib =
    "280000000200000002000000010018000000000010000000130b0000130b000000000000000000000000ff0000ff00000000ff0000ff"
    "0000";

// A 150-point picture placed in a header, with a word beside it.
std::string HeaderPicture(const std::string& word) {
  return std::string("\\pard {\\pict\\ppar\\relx0\\rely0\\picwrap0\\picwgoal3000\\pichgoal3000\\dibitmap0"
                     "\\picw2\\pich2 ") +
         kDib + "}" + word + "\\par";
}

// A header whose lines alone fill the room the item may take leaves its picture out: the page is the
// one the same header without the picture gives, and the warning counts the picture.
TEST(HeaderPictureWithoutRoom, IsLeftOutAndCounted) {
  const auto header = [](bool picture) {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\header ";
    for (int i = 0; i < 25; ++i) rtf += "\\pard HL" + std::to_string(i) + "\\par ";
    rtf += picture ? HeaderPicture("HEADPIC") : "\\pard HEADPIC\\par";
    return rtf + "}\\pard ALPHA BRAVO\\par}";
  };
  TempDir in;
  WriteFile(in.file("with.rtf"), header(true));
  WriteFile(in.file("without.rtf"), header(false));
  const std::unique_ptr<TBenchRun> run = RunBench({in.file("with.rtf"), in.file("without.rtf")});
  ASSERT_EQ(run->Status, 0) << run->Output;
  EXPECT_EQ(ListedImages(run->Pdf("with")), 0);
  const auto boxes = [](const std::string& pdf) {
    std::vector<std::string> words;
    for (const TPageWord& w : PageWords(pdf))
      words.push_back(std::to_string(w.Page) + " " + w.Box.Text + " " + std::to_string(w.Box.XMin) + " " +
                      std::to_string(w.Box.YMin));
    return words;
  };
  const std::vector<std::string> with = boxes(run->Pdf("with"));
  EXPECT_EQ(with, boxes(run->Pdf("without")));
  EXPECT_TRUE(std::any_of(with.begin(), with.end(),
                          [](const std::string& w) { return w.find(" ALPHA ") != std::string::npos; }));
  EXPECT_NE(run->Output.find("1 picture was left out: the lines of its header or footer fill the room"),
            std::string::npos)
      << run->Output;
}

// A header whose lines alone pass its room, on every page of a long body: each page prints the
// same lines of it, both its pictures (placed, and in a line) are left out, and the warning counts
// the pictures and the cut lines once, however many pages print the header.
TEST(HeaderLinesPastTheRoom, AreCutOnEveryPageAndCountedOnce) {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\header " + HeaderPicture("PLACED") +
                    "\\pard {\\pict\\picwgoal3000\\pichgoal3000\\dibitmap0\\picw2\\pich2 " + kDib + "}INLINE\\par ";
  constexpr int kHeaderLines = 42;  // PLACED, INLINE and forty more
  for (int i = 0; i < kHeaderLines - 2; ++i) rtf += "\\pard HL" + std::to_string(i) + "\\par ";
  rtf += "}";
  for (int i = 0; i < 150; ++i) rtf += "\\pard BODY" + std::to_string(i) + "\\par ";
  TempDir in;
  WriteFile(in.file("long.rtf"), rtf + "}");
  const std::unique_ptr<TBenchRun> run = RunBench({in.file("long.rtf")});
  ASSERT_EQ(run->Status, 0) << run->Output;
  const std::string pdf = run->Pdf("long");
  EXPECT_EQ(ListedImages(pdf), 0);
  const int pages = PageCount(pdf);
  ASSERT_GE(pages, 3);
  std::vector<std::vector<std::string>> header(static_cast<size_t>(pages));
  for (const TPageWord& w : PageWords(pdf))
    if (w.Box.Text.rfind("BODY", 0) != 0) header[static_cast<size_t>(w.Page - 1)].push_back(w.Box.Text);
  const size_t shown = header[0].size();
  ASSERT_GT(shown, 2u);
  ASSERT_LT(shown, static_cast<size_t>(kHeaderLines));
  EXPECT_EQ(header[0][0], "PLACED");
  EXPECT_EQ(header[0][1], "INLINE");
  for (int page = 1; page < pages; ++page) EXPECT_EQ(header[static_cast<size_t>(page)], header[0]) << page + 1;
  EXPECT_NE(run->Output.find("long.rtf\twarning\t2 pictures were left out: the lines of their header or footer fill "
                             "the room the item may take; " +
                             std::to_string(kHeaderLines - shown) +
                             " header or footer lines were cut: they pass the room the item may take\n"),
            std::string::npos)
      << run->Output;
}

// A picture taller than any page's body, after ten lines, measured first for the first page's
// body, whose body differs from the next page's. Below a first-page header it goes to the next
// page and grows to that page's larger body. Fitted to the first page's larger body it would go
// to a left page with a taller header and reach past the bottom margin there: it is made as
// small as that page's body asks, and then fits after the ten lines, where it stays.
TEST(TallPictureOnTheNextPage, FitsTheBodyOfThatPage) {
  struct TCase {
    const char* Name;
    std::string Headers;
    int Page;
    double Body;  // the height it is fitted to: the body of the page it was made for
  };
  const TCase cases[] = {
      {"first-page", "\\titlepg{\\headerf " + HeaderPicture("FIRSTHEAD") + "}{\\header \\pard PLAINHEAD\\par}", 2,
       kPageHeight - 2 * kBodyTop},
      {"left-page", "\\facingp{\\headerr \\pard PLAINHEAD\\par}{\\headerl " + HeaderPicture("LEFTHEAD") + "}", 1,
       kPageHeight - kBodyTop - kHeaderFooterDistance - 150},
  };
  TempDir in;
  std::vector<std::string> files;
  for (const TCase& c : cases) {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}" + c.Headers;
    for (int i = 0; i < 10; ++i) rtf += "\\pard LINE" + std::to_string(i) + "\\par ";
    rtf += std::string("\\pard {\\pict\\picwgoal6000\\pichgoal14000\\dibitmap0\\picw2\\pich2 ") + kDib +
           "}\\par\\pard AFTER\\par}";
    files.push_back(in.file(std::string(c.Name) + ".rtf"));
    WriteFile(files.back(), rtf);
  }
  const std::unique_ptr<TBenchRun> run = RunBench(files);
  ASSERT_EQ(run->Status, 0) << run->Output;
  constexpr double kBodyBottom = kPageHeight - kBodyTop;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TPagePicture> tall;
    for (const TPagePicture& p : PagePictures(run->Pdf(c.Name)))
      if (p.Bottom - p.Top > 200) tall.push_back(p);
    ASSERT_EQ(tall.size(), 1u);
    EXPECT_EQ(tall[0].Page, c.Page);
    EXPECT_GE(tall[0].Top, kBodyTop - kTolerance);
    EXPECT_LE(tall[0].Bottom, kBodyBottom + kTolerance);
    // As tall as that body lets it be, less the line's descent.
    EXPECT_GT(tall[0].Bottom - tall[0].Top, c.Body - 12);
  }
}

// A picture fitted to a room that leaves it less than a layout unit one way keeps one unit: a rule
// as wide as the text (or as tall as the body) is drawn as a hairline, in every form a picture is
// fitted in: in a line of the body, of a cell or of a header, floated, and placed at its paragraph
// in the body or in a header.
TEST(ThinPictures, AreDrawnAsHairlinesInEveryForm) {
  const std::string bmp = FixturePath("red.bmp");
  // The picture stands at the '*' of the page's body.
  const auto html = [&](const std::string& attributes, std::string body) {
    body.replace(body.find('*'), 1, "<img src=\"" + bmp + "\" " + attributes + ">");
    return "<html><body>" + body + "</body></html>";
  };
  const auto rtf = [](const std::string& header, const std::string& body) {
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}" + header + body + "}";
  };
  const auto pict = [](const std::string& place, const char* goals) {
    return "{\\pict" + place + goals + "\\dibitmap0\\picw2\\pich2 " + kDib + "}";
  };
  const std::string placed = "\\ppar\\relx0\\rely0\\picwrap0";
  constexpr const char* kWide = "\\picwgoal75000\\pichgoal15";
  constexpr const char* kTall = "\\picwgoal15\\pichgoal75000";
  struct TCase {
    const char* Name;
    std::string Text;
    bool Wide;  // a rule across the text; else one down the body
  };
  const TCase cases[] = {
      {"line", html("width=\"5000\" height=\"1\"", "<p>ALPHA * BRAVO</p>"), true},
      {"line-tall", html("width=\"1\" height=\"5000\"", "<p>* ALPHA</p>"), false},
      {"cell", html("width=\"5000\" height=\"1\"", "<table><tr><td>ALPHA * BRAVO</td><td>CHARLIE</td></tr></table>"),
       true},
      {"float-left", html("align=\"left\" width=\"5000\" height=\"1\"", "<p>*ALPHA BRAVO</p>"), true},
      {"float-right", html("align=\"right\" width=\"1\" height=\"5000\"", "<p>*ALPHA BRAVO</p>"), false},
      {"placed-wide", rtf("", "\\pard " + pict(placed, kWide) + "ALPHA\\par"), true},
      {"placed-tall", rtf("", "\\pard " + pict(placed, kTall) + "ALPHA\\par"), false},
      {"header-line", rtf("{\\header\\pard HEAD " + pict("", kWide) + " TWO\\par}", "\\pard ALPHA\\par"), true},
      {"header-placed", rtf("{\\header\\pard " + pict(placed, kWide) + "HEAD\\par}", "\\pard ALPHA\\par"), true},
  };
  TempDir in;
  std::vector<std::string> files;
  for (const TCase& c : cases) {
    files.push_back(in.file(std::string(c.Name) + (c.Text[0] == '<' ? ".html" : ".rtf")));
    WriteFile(files.back(), c.Text);
  }
  const std::unique_ptr<TBenchRun> run = RunBench(files);
  ASSERT_EQ(run->Status, 0) << run->Output;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<TPagePicture> pictures = PagePictures(run->Pdf(c.Name));
    EXPECT_EQ(pictures.size(), 1u);
    if (pictures.empty()) continue;
    const TPagePicture& p = pictures[0];
    const double across = c.Wide ? p.Right - p.Left : p.Bottom - p.Top, thin = c.Wide ? p.Bottom - p.Top : p.Right - p.Left;
    EXPECT_NEAR(thin, 0.75, 0.01) << "one layout unit";
    EXPECT_GT(across, 200) << "fitted to its room";
    EXPECT_GE(p.Left, kTextLeft - kTolerance);
    EXPECT_LE(p.Right, kTextRight + kTolerance);
  }
}

}  // namespace
}  // namespace kelvra::test
