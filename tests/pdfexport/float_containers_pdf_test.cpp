// Pictures placed beside tables and inside their cells, markup floats of paragraphs that follow
// each other, and pages whose headers and footers (with pictures) differ, converted by the
// benchmark harness and judged by what pdftotext, mutool and pdfimages read in the PDFs: every
// word of the source whole, every picture drawn on the sheet, no word under a picture, no cell
// rule across one, a picture in a cell inside its cell's column and row, no two floats over each
// other, each caption beside its own float, every word inside the text area's margins and apart
// from every other, the body of every page between its header and its footer, above the bottom
// margin, and no page without a word or a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "bench_runs.h"
#include "fake_engine_support.h"
#include "pdf_pages.h"
#include "pdf_reading.h"

namespace kelvra::test {
namespace {

namespace fs = std::filesystem;

constexpr double kPageWidth = 612, kPageHeight = 792;
// The converter's page: text between these x, the body above this y (points from the top).
constexpr double kTextLeft = 93.75, kTextRight = 517.75, kBodyBottom = 720;
constexpr double kTolerance = 1.0;

struct TBox {
  double Left, Top, Right, Bottom;
};

bool Overlap(const TBox& a, const TBox& b) {
  return a.Left < b.Right - kTolerance && a.Right > b.Left + kTolerance && a.Top < b.Bottom - kTolerance &&
         a.Bottom > b.Top + kTolerance;
}

struct TContainerCase {
  const char* File;
  const char* Words;  // every word of the source's text, in order
  int Images;         // pictures drawn
  // The column of the cell the picture is placed in (points), 0 and 0 for a picture beside the
  // table.
  double ColumnLeft, ColumnRight;
  const char* After;  // the picture ends above this word (the first below its row)
  // The first word of the table stands beside the picture (the row moved into the room beside
  // it) rather than below it.
  bool RowBeside;
  // The header and footer words of each page, pages apart by '|'; Words then holds the body's.
  const char* Furniture = nullptr;
  // Each paragraph's first word (P00, P01, ...) stands beside the paragraph's own picture, the
  // pictures drawn in the order of the text.
  bool CaptionsBeside = false;
  // The drawn size of the pictures in points, in the order they are drawn, page by page: "WxH"
  // (within 1 pt) for each, items apart by ','; a single item stands for every picture. "<WxH"
  // asks for a picture smaller than WxH but larger than half of it, with its aspect. nullptr: any.
  const char* Sizes = nullptr;
  // A part of the file's warning line; nullptr: the harness prints no warning for the file.
  const char* Warning = nullptr;
  // The pictures drawn on each page, pages apart by ','; nullptr: any.
  const char* PagePictures = nullptr;
  // The top-left corner of each picture drawn (points from the sheet's top-left), in the order
  // drawn: "X,Y" items apart by ' ', pages apart by '|'. nullptr: anywhere on the sheet; a row
  // that says where its pictures stand may place them partly off the sheet, which cuts them.
  const char* Places = nullptr;
  // Words and the page they stand on, with the top of their box when given: "WORD@PAGE" or
  // "WORD@PAGE:Y", apart by ' '.
  const char* WordsAt = nullptr;
};

constexpr const char* kTableWords =
    "ALPHA BRAVO. CHARLIE DELTA ECHO FOXTROT GOLF HOTEL INDIA JULIET KILO LIMA MIKE NOVEMBER OSCAR PAPA.";
constexpr const char* kSecondCellWords =
    "ALPHA BRAVO CHARLIE DELTA ECHO FOXTROT GOLF HOTEL INDIA JULIET KILO LIMA MIKE NOVEMBER OSCAR PAPA QUEBEC "
    "ROMEO SIERRA TANGO UNIFORM VICTOR.";

// The text of a row of floats with a picture below it (its title is not printed).
constexpr const char* kBelowARowWords =
    "Day one CAPTION photos of the first day. Day two TEXTTWO we walked along the coast and saw the old "
    "lighthouse before lunch. We walked along the coast and saw the old lighthouse before lunch.";

// "BODY00 line BODY01 line ...": count numbered lines of a page fixture's body, each number of
// two digits or as it is, followed by rest.
std::string NumberedLines(const std::string& word, int count, const std::string& rest = "line", bool twoDigits = true) {
  std::string text;
  for (int i = 0; i < count; ++i) text += word + (twoDigits && i < 10 ? "0" : "") + std::to_string(i) + " " + rest + " ";
  return text;
}

// The same words times times: a header's or footer's on each page it prints on.
std::string Repeated(const std::string& words, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += words + " ";
  return text;
}

// Letters of two pages whose header or footer links to a picture file: the body, then the words
// of the header or footer on each page.
const std::string kLetterBody = NumberedLines("BODY", 70, "ordinary text line of the letter.", false),
                  kLetterBody00 = NumberedLines("BODY", 70, "ordinary line of the letter."),
                  kLinkedBanner = kLetterBody + Repeated("HEADADDR1 Harbour Road 12 HEADADDR2 Telephone 555 0100", 2),
                  kLinkedFooterBanner = kLetterBody + Repeated("FOOTADDR1 Harbour Road 12", 2),
                  kLinkedFirstPageBanner = kLetterBody00 + "FIRSTADDR Harbour Road 12 RUNNING header",
                  kLinkedLogoRight = kLetterBody + Repeated("ACME LTD", 2),
                  kLinkedCellLogo = kLetterBody00 + Repeated("CELLADDR1 ACME Ltd CELLADDR2 Harbour Road", 2);

const std::string kBody4 = NumberedLines("BODY", 4), kBody10 = NumberedLines("BODY", 10),
                  kBody60 = NumberedLines("BODY", 60), kBody70 = NumberedLines("BODY", 70),
                  kBodyAndMore70 = kBody70 + NumberedLines("MORE", 70);

// A letterhead's body of 70 lines, then its address as each of its two pages prints it.
const std::string kBanner70 = kBody70 + " ACME Trading Ltd 1 Market Square Tel 01234 567890"
                                        " ACME Trading Ltd 1 Market Square Tel 01234 567890",
                  kBannerOwnParagraph70 = kBody70 + " ACME Trading Ltd 1 Market Square, Springfield Tel 01234 567890"
                                                    " ACME Trading Ltd 1 Market Square, Springfield Tel 01234 567890";

// HEADLINE00 ... HEADLINE23: the lines of a 40-line header that its room shows.
const std::string kFortyLinesShown = [] {
  std::string words;
  for (int i = 0; i < 24; ++i) words += std::string("HEADLINE") + (i < 10 ? "0" : "") + std::to_string(i) + " ";
  return words;
}();

// The body of the page-placed pictures' report, its paragraphs numbered from BODY00, then the
// header line each of its two pages prints.
const std::string kReportWords = [] {
  std::string words;
  for (int i = 0; i < 80; ++i)
    words += std::string(i < 10 ? "BODY0" : "BODY") + std::to_string(i) +
             (i == 3    ? " this paragraph anchors the corner logo. "
              : i == 60 ? " this paragraph anchors the foot stamp. "
                        : " ordinary line of the report. ");
  return words + "HEADLINE running header HEADLINE running header";
}();

// A letter of 70 numbered lines under a header of two lines beside a banner, on two pages.
const std::string kLetterWords = [] {
  std::string words;
  for (int i = 0; i < 70; ++i)
    words += std::string(i < 10 ? "BODY0" : "BODY") + std::to_string(i) + " ordinary line of the letter. ";
  return words + "HEADLINE ACME Ltd HEADADDR Harbour Road 12 HEADLINE ACME Ltd HEADADDR Harbour Road 12";
}();

const TContainerCase kCases[] = {
    {"lay-float-then-table.html", kTableWords, 1, 0, 0, "OSCAR", false},
    {"lay-float-then-table-placed.rtf", kTableWords, 1, 0, 0, "OSCAR", false},
    {"lay-float-beside-narrow-table.rtf", "ALPHA BRAVO. CHARLIE DELTA ECHO FOXTROT GOLF HOTEL INDIA JULIET.", 1, 0, 0,
     nullptr, true},
    {"lay-float-in-second-cell.html", kSecondCellWords, 1, 305, 518, "VICTOR.", false},
    {"lay-float-in-second-cell-placed.rtf", kSecondCellWords, 1, 318, 518, "VICTOR.", false},
    {"lay-float-wider-than-cell.html",
     "ALPHA BRAVO CHARLIE DELTA ECHO FOXTROT GOLF HOTEL INDIA JULIET KILO LIMA MIKE NOVEMBER OSCAR PAPA QUEBEC "
     "ROMEO SIERRA TANGO UNIFORM.",
     1, 93, 222, "UNIFORM.", false},
    {"lay-float-wider-than-cell-placed.rtf", "ALPHA BRAVO CHARLIE DELTA ECHO FOXTROT GOLF.", 1, 93, 244, "GOLF.",
     false},
    {"lay-floats-consecutive-paragraphs.html",
     "ALPHA BRAVO CHARLIE DELTA ECHO. Averyveryverylongwordthatcannotfitbesidethepicture FOXTROT. GOLF", 4, 0, 0,
     nullptr, false},
    // Floats of consecutive paragraphs stacked beside each other: the words of the markup (Words
    // nullptr) all whole, beside the pictures, on the first page and after a page break alike;
    // pages without header or footer ("" one page, "|" two).
    {"lay-floats-six-captioned.html", nullptr, 6, 0, 0, nullptr, false, ""},
    {"lay-floats-six-after-heading.html", nullptr, 6, 0, 0, nullptr, false, ""},
    {"lay-floats-across-page-break.html", nullptr, 6, 0, 0, nullptr, false, "|"},
    {"lay-floats-right-twelve.html", nullptr, 12, 0, 0, nullptr, false, ""},
    {"lay-floats-left-right-thirty.html", nullptr, 30, 0, 0, nullptr, false, "|", true},
    {"lay-floats-near-body-bottom.html", nullptr, 5, 0, 0, nullptr, false, "|"},
    // Floats that find no room on their page wait for the next, in the order of the text; those
    // still waiting when the text ends stand on pages added after its last one. The floats of a
    // paragraph that fit on its page stand there, beside its first line: the gallery's first page
    // holds the heading and as many floats as fit below it.
    {"floats-two-in-last-paragraph.html", nullptr, 2, 0, 0, nullptr, false, "|", false, "375x375", nullptr, "1,1"},
    {"floats-three-in-last-paragraph.html", nullptr, 3, 0, 0, nullptr, false, "|", false, "300x225", nullptr, "2,1"},
    {"floats-gallery-twenty-four.html", nullptr, 24, 0, 0, nullptr, false, "||", false, "150x112.5", nullptr,
     "10,10,4"},
    // A picture below a row of floats stands below all of them, whether it floats itself or
    // stands in a line that passes below them (a picture on the baseline beside text reaching
    // above its line's top by the text's descent; a CSS float, with or without a margin, is such a
    // picture), below floats and below placed pictures alike.
    // A picture fitted to less than a layout unit is drawn as a hairline, on a page of its own
    // when it finds no room among the floats waiting at the text's end; a float with nothing to
    // draw gets no page.
    {"floats-margin-below-a-row.html", kBelowARowWords, 4, 0, 0, nullptr, false, "", false, nullptr, nullptr, "4"},
    {"floats-aligned-below-a-row.html", kBelowARowWords, 4, 0, 0, nullptr, false, "", false, nullptr, nullptr, "4"},
    {"floats-picture-line-below-placed.rtf", "ALPHA BRAVO. CHARLIE DELTA.", 2, 0, 0, nullptr, false, "", false,
     "240x180,249.75x120", nullptr, "2"},
    {"floats-thin-picture-among-waiting.html", nullptr, 4, 0, 0, nullptr, false, "||||", false,
     "39x648,423.75x0.75,216x648,216x648", nullptr, "0,1,1,1,1"},
    {"floats-missing-pictures-at-end.html", nullptr, 1, 0, 0, nullptr, false, "|", false, "216x648", nullptr, "0,1"},
    // A first-page, left or right header or footer takes its own room from the body of its page;
    // the pictures of a header or footer give way to its lines.
    {"lay-first-page-header-picture.rtf", kBody70.c_str(), 1, 0, 0, nullptr, false, "FIRSTHEAD | PLAINHEAD FOOTERLINE"},
    {"lay-tall-body-picture-first-page-header.rtf", "BODY01 line", 2, 0, 0, nullptr, false,
     "FIRSTHEAD | PLAINHEAD FOOTERLINE"},
    {"lay-letterhead-first-page.rtf", kBody70.c_str(), 1, 0, 0, nullptr, false,
     "ACME Ltd FIRSTFOOT | PLAINHEAD FOOTERLINE"},
    {"lay-left-right-header-pictures.rtf", kBodyAndMore70.c_str(), 3, 0, 0, nullptr, false,
     "RIGHTHEAD | LEFTHEAD | RIGHTHEAD"},
    {"lay-first-page-header-lines.rtf", kBody70.c_str(), 0, 0, 0, nullptr, false,
     "FH0 FH1 FH2 FH3 FH4 FH5 FH6 FH7 FH8 FH9 FH10 FH11 | PLAINHEAD"},
    {"lay-header-lines-then-picture.rtf", kBody10.c_str(), 1, 0, 0, nullptr, false, "HEAD0 HEAD1 HEAD2 HEADPIC"},
    {"lay-footer-lines-then-picture.rtf", kBody60.c_str(), 2, 0, 0, nullptr, false,
     "FOOT0 FOOT1 FOOT2 FOOT3 FOOT4 FOOT5 FOOT6 FOOT7 FOOTPIC | "
     "FOOT0 FOOT1 FOOT2 FOOT3 FOOT4 FOOT5 FOOT6 FOOT7 FOOTPIC"},
    {"lay-header-wide-picture-line-below.rtf", kBody4.c_str(), 1, 0, 0, nullptr, false, "HEADERTEXT"},
    // A header's or footer's pictures keep their size when the item, laid out as printed, fits its
    // room; else they shrink by what is too much, placed or in a line, in a cell too, and no
    // line of the item is lost for them. Lines that alone pass the room are cut and counted.
    // (The letterheads' pages have margins of their own: their words are listed with the body's.)
    {"hf-header-banner-three-lines.rtf", kBanner70.c_str(), 2, 0, 0, nullptr, false, nullptr, false, "468x108"},
    {"hf-footer-banner-three-lines.rtf", kBanner70.c_str(), 2, 0, 0, nullptr, false, nullptr, false, "468x72"},
    {"hf-header-banner-own-paragraph.rtf", kBannerOwnParagraph70.c_str(), 2, 0, 0, nullptr, false, nullptr, false,
     "468x108"},
    {"hf-header-picture-shrinks-two-lines.rtf", kBody70.c_str(), 2, 0, 0, nullptr, false,
     "PICLINE EXTRA0 | PICLINE EXTRA0", false, "<450x285"},
    {"hf-header-inline-tall-picture.rtf", kBody60.c_str(), 2, 0, 0, nullptr, false,
     "HEAD0 HEAD1 HEAD2 HEADAFTER | HEAD0 HEAD1 HEAD2 HEADAFTER", false, "<150x300"},
    {"hf-header-cell-tall-picture.rtf", kBody60.c_str(), 2, 0, 0, nullptr, false,
     "HEAD0 CELLTWO HEAD1 HEADAFTER | HEAD0 CELLTWO HEAD1 HEADAFTER", false, "<150x300"},
    {"hf-footer-inline-tall-picture.rtf", kBody60.c_str(), 2, 0, 0, nullptr, false,
     "FOOT0 FOOT1 FOOT2 FOOT3 FOOT4 FOOT5 FOOT6 FOOT7 FOOTPIC | "
     "FOOT0 FOOT1 FOOT2 FOOT3 FOOT4 FOOT5 FOOT6 FOOT7 FOOTPIC",
     false, "<150x300"},
    {"hf-header-forty-lines.rtf", kBody10.c_str(), 0, 0, 0, nullptr, false, kFortyLinesShown.c_str(), false, nullptr,
     "16 header or footer lines were cut: they pass the room the item may take"},
    // Pictures placed relative to the page stand at their offsets from the sheet's corner on the
    // page that holds their paragraph's first line (a header's on every page), behind the text,
    // which stays where it is; those wholly off the sheet are left out and counted, one partly
    // off it is cut by the sheet. A placed picture at the left that shrinks stays at the left, in
    // the body and in a header.
    {"rtf-pictures-placed-on-page.rtf", kReportWords.c_str(), 4, 0, 0, nullptr, false, nullptr, false,
     "36x36,72x36,36x36,144x36", nullptr, "2,2", "18,360 468,18|18,360 72,738",
     "BODY03@1:107.6 BODY56@1 BODY57@2 BODY79@2"},
    {"rtf-pictures-placed-off-sheet.rtf",
     "RIGHTOFF wholly right of the sheet ABOVEOFF wholly above the sheet PARTLY partly off the right edge END", 1, 0, 0,
     nullptr, false, nullptr, false, "36x36", "2 pictures were left out: they are placed wholly off the sheet", "1",
     "594,200"},
    {"rtf-body-picture-too-tall-at-left.rtf", "BODYPIC1 text of the first BODYPIC2 text of the second", 2, 0, 0,
     nullptr, false, nullptr, false, "303x648,388.5x648", nullptr, "1,1", "72,72|72,72"},
    {"hf-header-banner-too-tall-at-left.rtf", kLetterWords.c_str(), 2, 0, 0, nullptr, false, nullptr, false, nullptr,
     nullptr, "1,1", "72,36|72,36", "HEADLINE@1 HEADADDR@1 HEADLINE@2 HEADADDR@2"},
    // A picture a header or footer links to (a file with no stored result) is drawn at the size
    // its file gives, on every page it prints on: first-page, in a line beside words, in a cell.
    {"hf-header-linked-banner.rtf", kLinkedBanner.c_str(), 2, 0, 0, "HEADADDR1", false, nullptr, false, "450x112.5"},
    {"hf-footer-linked-banner.rtf", kLinkedFooterBanner.c_str(), 2, 0, 0, nullptr, false, nullptr, false, "450x112.5"},
    {"hf-first-page-header-linked-banner.rtf", kLinkedFirstPageBanner.c_str(), 1, 0, 0, "FIRSTADDR", false, nullptr,
     false, "450x112.5", nullptr, "1,0"},
    {"hf-header-linked-logo-right.rtf", kLinkedLogoRight.c_str(), 2, 0, 0, nullptr, false, nullptr, false, "144x36"},
    {"hf-header-cell-linked-logo.rtf", kLinkedCellLogo.c_str(), 2, 0, 0, nullptr, false, nullptr, false, "144x36"},
};

// The words of a markup fixture's text: what lies between its tags.
std::string MarkupWords(const char* file) {
  std::ifstream in(FixturePath(file));
  const std::string markup{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return std::regex_replace(markup, std::regex("<[^>]*>"), " ");
}

// The header and footer words of each page.
std::vector<std::vector<std::string>> FurnitureByPage(const TContainerCase& c) {
  std::vector<std::vector<std::string>> pages;
  if (!c.Furniture) return pages;
  std::string text = c.Furniture;
  for (size_t start = 0;;) {
    const size_t bar = text.find('|', start);
    pages.push_back(Split(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return pages;
}

// Every word the row's PDF shows: the body's, then each page's header and footer words.
std::vector<std::string> ExpectedWords(const TContainerCase& c) {
  std::vector<std::string> words = Split(c.Words ? std::string(c.Words) : MarkupWords(c.File));
  for (const std::vector<std::string>& page : FurnitureByPage(c)) words.insert(words.end(), page.begin(), page.end());
  return words;
}

std::vector<TBox> PicturesOfPage(const std::string& pdf, int page) {
  std::vector<TBox> pictures;
  for (const TTracedImage& image : TracePage(pdf, page).Images)
    pictures.push_back({std::min(image.XMin, image.XMax), std::min(image.YMin, image.YMax),
                        std::max(image.XMin, image.XMax), std::max(image.YMin, image.YMax)});
  return pictures;
}

struct TSizeRule {
  double Width, Height;
  bool Smaller;  // smaller than Width x Height but larger than half of it, same aspect
};

std::vector<TSizeRule> SizeRules(const char* sizes) {
  std::vector<TSizeRule> rules;
  if (!sizes) return rules;
  static const std::regex item("(<?)([0-9.]+)x([0-9.]+)");
  const std::string text = sizes;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), item); it != std::sregex_iterator(); ++it)
    rules.push_back({std::stod((*it)[2]), std::stod((*it)[3]), (*it)[1].length() > 0});
  return rules;
}

void ExpectDrawnSize(const TBox& p, const TSizeRule& rule) {
  const double w = p.Right - p.Left, h = p.Bottom - p.Top;
  if (!rule.Smaller) {
    EXPECT_NEAR(w, rule.Width, kTolerance) << "picture drawn " << w << " x " << h;
    EXPECT_NEAR(h, rule.Height, kTolerance) << "picture drawn " << w << " x " << h;
    return;
  }
  EXPECT_LT(w, rule.Width - kTolerance) << "picture drawn " << w << " x " << h;
  EXPECT_GT(w, rule.Width / 2) << "picture drawn " << w << " x " << h;
  EXPECT_NEAR(h / w, rule.Height / rule.Width, 0.02 * rule.Height / rule.Width) << "picture drawn " << w << " x " << h;
}

class FloatContainers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run_ = new std::unique_ptr<TBenchRun>(RunBench([] {
      std::vector<std::string> files;
      for (const TContainerCase& c : kCases) files.push_back(FixturePath(c.File));
      return files;
    }()));
  }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
  }
  static const TBenchRun& Run() { return **run_; }
  static std::string Pdf(const char* file) { return Run().Pdf(fs::path(file).stem().string()); }

  static std::unique_ptr<TBenchRun>* run_;
};

std::unique_ptr<TBenchRun>* FloatContainers::run_ = nullptr;

TEST_F(FloatContainers, ReadersAcceptEveryPdf) {
  ASSERT_EQ(Run().Status, 0) << Run().Output;
  std::vector<std::string> names;
  for (const TContainerCase& c : kCases) names.push_back(fs::path(c.File).stem().string());
  EXPECT_EQ(Run().FirstRejected(names), "");
}

TEST_F(FloatContainers, NoWordOrRuleUnderAPictureAndEveryPictureInItsPlace) {
  for (const TContainerCase& c : kCases) {
    SCOPED_TRACE(c.File);
    const std::string pdf = Pdf(c.File);
    ASSERT_TRUE(fs::exists(pdf));
    const std::vector<TPageWord> words = PageWords(pdf);
    ExpectWordsWhole(pdf, words, ExpectedWords(c));
    EXPECT_EQ(words.size(), ExpectedWords(c).size()) << "no word is split into pieces";
    EXPECT_EQ(ListedImages(pdf), c.Images);
    std::vector<TBox> pictures;
    std::vector<int> picturePages;
    const int pages = PageCount(pdf);
    for (int page = 1; page <= pages; ++page) {
      const TTrace trace = TracePage(pdf, page);
      for (const TTracedImage& image : trace.Images) {
        const TBox p{std::min(image.XMin, image.XMax), std::min(image.YMin, image.YMax),
                     std::max(image.XMin, image.XMax), std::max(image.YMin, image.YMax)};
        if (!c.Places) {
          EXPECT_GE(p.Left, -kTolerance);
          EXPECT_LE(p.Right, kPageWidth + kTolerance);
          EXPECT_GE(p.Top, -kTolerance);
          EXPECT_LE(p.Bottom, kPageHeight + kTolerance);
        }
        for (const TPageWord& w : words) {
          if (w.Page != page) continue;
          EXPECT_FALSE(Overlap({w.Box.XMin, w.Box.YMin, w.Box.XMax, w.Box.YMax}, p))
              << "\"" << w.Box.Text << "\" at " << w.Box.XMin << "," << w.Box.YMin << " under the picture " << p.Left
              << "," << p.Top << ".." << p.Right << "," << p.Bottom;
        }
        // Cell rules are thin filled bars; none may cross a picture (the trace's y runs upwards).
        for (const TTracedFill& f : trace.Fills) {
          const TBox rule{f.XMin, kPageHeight - f.YMax, f.XMax, kPageHeight - f.YMin};
          const bool thin = rule.Right - rule.Left < 2 || rule.Bottom - rule.Top < 2;
          EXPECT_FALSE(thin && Overlap(rule, p)) << "a rule at " << rule.Left << "," << rule.Top << ".." << rule.Right
                                                 << "," << rule.Bottom << " crosses the picture";
        }
        if (c.ColumnRight > 0) {
          EXPECT_GE(p.Left, c.ColumnLeft - kTolerance) << "the picture leaves its cell on the left";
          EXPECT_LE(p.Right, c.ColumnRight + kTolerance) << "the picture leaves its cell on the right";
        }
        if (c.After) {
          const auto after = std::find_if(words.begin(), words.end(),
                                          [&](const TPageWord& w) { return w.Box.Text == c.After; });
          ASSERT_NE(after, words.end());
          if (after->Page == page) {
            EXPECT_LE(p.Bottom, after->Box.YMin + kTolerance) << "the picture reaches past its row";
          }
        }
        pictures.push_back(p);
        picturePages.push_back(page);
      }
    }
    EXPECT_EQ(static_cast<int>(pictures.size()), c.Images);
    // No page is left with nothing on it.
    for (int page = 1; page <= pages; ++page) {
      const bool word = std::any_of(words.begin(), words.end(), [&](const TPageWord& w) { return w.Page == page; });
      const bool picture = std::find(picturePages.begin(), picturePages.end(), page) != picturePages.end();
      EXPECT_TRUE(word || picture) << "page " << page << " shows no word and no picture";
    }
    if (c.PagePictures) {
      std::string drawn;
      for (int page = 1; page <= pages; ++page)
        drawn += (page > 1 ? "," : "") + std::to_string(std::count(picturePages.begin(), picturePages.end(), page));
      EXPECT_EQ(drawn, c.PagePictures) << "pictures drawn on each page";
    }
    const std::vector<TSizeRule> sizes = SizeRules(c.Sizes);
    if (!sizes.empty())
      for (size_t i = 0; i < pictures.size(); ++i) ExpectDrawnSize(pictures[i], sizes[std::min(i, sizes.size() - 1)]);
    const std::string warning = WarningOf(Run().Output, c.File);
    if (c.Warning) EXPECT_NE(warning.find(c.Warning), std::string::npos) << "warning: \"" << warning << "\"";
    else EXPECT_EQ(warning, "");
    for (size_t i = 0; i < pictures.size(); ++i)
      for (size_t j = i + 1; j < pictures.size(); ++j)
        EXPECT_FALSE(picturePages[i] == picturePages[j] && Overlap(pictures[i], pictures[j]))
            << "pictures " << i << " and " << j << " overlap";
    if (c.CaptionsBeside) {
      // A caption's first word stands at the height of its own picture, with no other picture
      // between them.
      for (size_t n = 0; n < pictures.size(); ++n) {
        const std::string label = (n < 10 ? "P0" : "P") + std::to_string(n);
        const auto w = std::find_if(words.begin(), words.end(), [&](const TPageWord& x) { return x.Box.Text == label; });
        ASSERT_NE(w, words.end()) << label;
        const auto atHeight = [&](size_t i) {
          return picturePages[i] == w->Page && pictures[i].Bottom > w->Box.YMin && pictures[i].Top < w->Box.YMax;
        };
        EXPECT_TRUE(atHeight(n)) << label << " is not at the height of its picture";
        const double from = std::min(w->Box.XMax, pictures[n].Right), to = std::max(w->Box.XMin, pictures[n].Left);
        for (size_t i = 0; i < pictures.size(); ++i)
          EXPECT_FALSE(i != n && atHeight(i) && pictures[i].Left >= from - kTolerance && pictures[i].Right <= to + kTolerance)
              << "picture " << i << " stands between " << label << " and its picture";
      }
    }
    if (c.RowBeside && !pictures.empty()) {
      const auto first = std::find_if(words.begin(), words.end(), [](const TPageWord& w) { return w.Box.Text == "CHARLIE"; });
      ASSERT_NE(first, words.end());
      EXPECT_LT(first->Box.YMin, pictures.front().Bottom) << "the row stands below the picture, not beside it";
    }
  }
}

// For the rows that say where their pictures and some of their words stand: each picture's
// top-left corner on its page, in the order drawn, and each named word on its page and height.
TEST_F(FloatContainers, PicturesAndWordsStandWhereTheRowSays) {
  for (const TContainerCase& c : kCases) {
    if (!c.Places && !c.WordsAt) continue;
    SCOPED_TRACE(c.File);
    const std::string pdf = Pdf(c.File);
    ASSERT_TRUE(fs::exists(pdf));
    if (c.Places) {
      std::string drawn;
      for (int page = 1; page <= PageCount(pdf); ++page) {
        std::string corners;
        for (const TBox& p : PicturesOfPage(pdf, page)) {
          // Rounded to the nearest point: the layout places in units of three quarters of one.
          char corner[64];
          std::snprintf(corner, sizeof corner, "%s%.0f,%.0f", corners.empty() ? "" : " ", p.Left, p.Top);
          corners += corner;
        }
        drawn += (page > 1 ? "|" : "") + corners;
      }
      EXPECT_EQ(drawn, c.Places) << "the pictures' corners, page by page";
    }
    const std::vector<TPageWord> words = PageWords(pdf);
    static const std::regex item("([^@ ]+)@([0-9]+)(:([0-9.]+))?");
    const std::string wordsAt = c.WordsAt ? c.WordsAt : "";
    for (auto it = std::sregex_iterator(wordsAt.begin(), wordsAt.end(), item); it != std::sregex_iterator(); ++it) {
      const std::string text = (*it)[1];
      const int page = std::stoi((*it)[2]);
      const bool atHeight = (*it)[4].length() > 0;
      const auto found = std::find_if(words.begin(), words.end(), [&](const TPageWord& w) {
        return w.Box.Text == text && w.Page == page &&
               (!atHeight || std::abs(w.Box.YMin - std::stod((*it)[4])) <= kTolerance);
      });
      EXPECT_NE(found, words.end()) << "\"" << text << "\" is not on page " << page
                                    << (atHeight ? " at y " + (*it)[4].str() : std::string());
    }
  }
}

// For the rows that name each page's header and footer words: every word inside the text area's
// margins and apart from every other; each page's header and footer words on that page; the
// body's words and pictures between the header's bottom and the footer's top, above the bottom
// margin. A picture belongs to the header or footer whose words
// stand beside it or just above or below it; header and footer items are told apart by the half
// of the sheet they stand in.
TEST_F(FloatContainers, EveryPageKeepsItsBodyBetweenHeaderAndFooter) {
  for (const TContainerCase& c : kCases) {
    if (!c.Furniture) continue;  // rows that say what each page's header and footer hold
    SCOPED_TRACE(c.File);
    const std::string pdf = Pdf(c.File);
    ASSERT_TRUE(fs::exists(pdf));
    const std::vector<TPageWord> words = PageWords(pdf);
    const std::vector<std::vector<std::string>> furniture = FurnitureByPage(c);
    const int pages = PageCount(pdf);
    EXPECT_EQ(pages, static_cast<int>(furniture.size()));
    for (int page = 1; page <= pages; ++page) {
      const std::vector<std::string> own = page <= static_cast<int>(furniture.size())
                                               ? furniture[static_cast<size_t>(page - 1)]
                                               : std::vector<std::string>{};
      const auto isFurniture = [&](const std::string& text) {
        return std::find(own.begin(), own.end(), text) != own.end();
      };
      std::vector<TBox> header, footer, body;
      std::vector<std::string> seen;
      for (const TPageWord& w : words) {
        if (w.Page != page) continue;
        const TBox box{w.Box.XMin, w.Box.YMin, w.Box.XMax, w.Box.YMax};
        EXPECT_GE(box.Left, kTextLeft - kTolerance) << "\"" << w.Box.Text << "\" on page " << page;
        EXPECT_LE(box.Right, kTextRight + kTolerance) << "\"" << w.Box.Text << "\" on page " << page;
        if (isFurniture(w.Box.Text)) {
          seen.push_back(w.Box.Text);
          (box.Top < kPageHeight / 2 ? header : footer).push_back(box);
        } else {
          body.push_back(box);
        }
      }
      for (const std::string& text : own)
        EXPECT_NE(std::find(seen.begin(), seen.end(), text), seen.end())
            << "\"" << text << "\" missing on page " << page;
      for (size_t i = 0; i < words.size(); ++i)
        for (size_t j = i + 1; j < words.size(); ++j) {
          if (words[i].Page != page || words[j].Page != page) continue;
          const TWordBox& a = words[i].Box;
          const TWordBox& b = words[j].Box;
          EXPECT_FALSE(Overlap({a.XMin, a.YMin, a.XMax, a.YMax}, {b.XMin, b.YMin, b.XMax, b.YMax}))
              << "\"" << a.Text << "\" drawn over \"" << b.Text << "\" on page " << page;
        }
      for (const TBox& p : PicturesOfPage(pdf, page)) {
        const auto nextTo = [&p](const std::vector<TBox>& items) {
          return std::any_of(items.begin(), items.end(),
                             [&p](const TBox& w) { return w.Top < p.Bottom + 4 && w.Bottom > p.Top - 4; });
        };
        if (nextTo(header) && p.Top < kPageHeight / 2) header.push_back(p);
        else if (nextTo(footer) && p.Top >= kPageHeight / 2) footer.push_back(p);
        else body.push_back(p);
      }
      double headerBottom = 0, footerTop = kPageHeight;
      for (const TBox& b : header) headerBottom = std::max(headerBottom, b.Bottom);
      for (const TBox& b : footer) footerTop = std::min(footerTop, b.Top);
      for (const TBox& b : body) {
        EXPECT_GE(b.Top, headerBottom - kTolerance) << "page " << page << ": body at " << b.Left << "," << b.Top
                                                    << " above the header's bottom " << headerBottom;
        EXPECT_LE(b.Bottom, std::min(footerTop, kBodyBottom) + kTolerance)
            << "page " << page << ": body at " << b.Left << "," << b.Top << ".." << b.Bottom
            << " below the footer's top " << footerTop << " or the bottom margin";
      }
    }
  }
}

// Floats that find no room on their page wait for the next one: where the text goes on they
// stand there, and where it ends first they stand on pages added after its last one, each at its
// own size, with no warning.
TEST(FloatsWaitingForRoom, StandOnTheNextPageOrOnPagesAddedAfterTheText) {
  const auto page = [](int lines) {
    std::string html = "<html><body><p>";
    for (int i = 0; i < 3; ++i) html += "<img src=\"" + FixturePath("red.bmp") + "\" align=\"left\" width=\"400\" height=\"700\">";
    html += "ALPHA</p>";
    for (int i = 0; i < lines; ++i) html += "<p>LINE" + std::to_string(i) + "</p>";
    return html + "</body></html>";
  };
  TempDir in;
  WriteFile(in.file("ends.html"), page(0));
  WriteFile(in.file("goes-on.html"), page(200));
  const std::unique_ptr<TBenchRun> run = RunBench({in.file("ends.html"), in.file("goes-on.html")});
  ASSERT_EQ(run->Status, 0) << run->Output;
  EXPECT_EQ(ListedImages(run->Pdf("goes-on")), 3);
  EXPECT_EQ(run->Output.find("warning"), std::string::npos) << run->Output;
  // One float a page: ALPHA beside the first, the other two on pages of their own.
  const std::string ends = run->Pdf("ends");
  ASSERT_EQ(PageCount(ends), 3);
  const std::vector<TPageWord> words = PageWords(ends);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].Page, 1);
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE("page " + std::to_string(n));
    const std::vector<TTracedImage> images = TracePage(ends, n).Images;
    ASSERT_EQ(images.size(), 1u);
    EXPECT_NEAR(std::abs(images[0].XMax - images[0].XMin), 300, kTolerance);
    EXPECT_NEAR(std::abs(images[0].YMax - images[0].YMin), 525, kTolerance);
    EXPECT_NEAR(std::min(images[0].XMin, images[0].XMax), kTextLeft, kTolerance);
  }
}

}  // namespace
}  // namespace kelvra::test
