// Pictures placed beside tables and inside their cells, and markup floats of paragraphs that
// follow each other, converted by the benchmark harness and judged by what pdftotext, mutool and
// pdfimages read in the PDFs: every word of the source whole, every picture drawn on the sheet,
// no word under a picture, no cell rule across one, a picture in a cell inside its cell's column
// and row, and no two floats over each other. Pages of many floats also keep every word inside
// the margins and apart from every other word, and each caption beside its own picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
  // The page's left and right margins (points): every word stands between them and above the
  // bottom margin; 0: not checked.
  double Margin = 0;
  // Each paragraph's first word (P00, P01, ...) stands beside the paragraph's own picture, the
  // pictures drawn in the order of the text.
  bool CaptionsBeside = false;
};

constexpr const char* kTableWords =
    "ALPHA BRAVO. CHARLIE DELTA ECHO FOXTROT GOLF HOTEL INDIA JULIET KILO LIMA MIKE NOVEMBER OSCAR PAPA.";
constexpr const char* kSecondCellWords =
    "ALPHA BRAVO CHARLIE DELTA ECHO FOXTROT GOLF HOTEL INDIA JULIET KILO LIMA MIKE NOVEMBER OSCAR PAPA QUEBEC "
    "ROMEO SIERRA TANGO UNIFORM VICTOR.";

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
    // nullptr) all whole, beside the pictures, on the first page and after a page break alike.
    {"lay-floats-six-captioned.html", nullptr, 6, 0, 0, nullptr, false, 72},
    {"lay-floats-six-after-heading.html", nullptr, 6, 0, 0, nullptr, false, 72},
    {"lay-floats-across-page-break.html", nullptr, 6, 0, 0, nullptr, false, 72},
    {"lay-floats-right-twelve.html", nullptr, 12, 0, 0, nullptr, false, 72},
    {"lay-floats-left-right-thirty.html", nullptr, 30, 0, 0, nullptr, false, 72, true},
    {"lay-floats-near-body-bottom.html", nullptr, 5, 0, 0, nullptr, false, 72},
};

// The words of a markup fixture's text: what lies between its tags.
std::string MarkupWords(const char* file) {
  std::ifstream in(FixturePath(file));
  const std::string markup{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return std::regex_replace(markup, std::regex("<[^>]*>"), " ");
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
    const std::vector<std::string> source = Split(c.Words ? c.Words : MarkupWords(c.File));
    ExpectWordsWhole(pdf, words, source);
    EXPECT_EQ(words.size(), source.size()) << "no word is split into pieces";
    EXPECT_EQ(ListedImages(pdf), c.Images);
    if (c.Margin > 0) {
      for (size_t i = 0; i < words.size(); ++i) {
        const TWordBox& w = words[i].Box;
        EXPECT_GE(w.XMin, c.Margin - kTolerance) << "\"" << w.Text << "\" left of the margin";
        EXPECT_LE(w.XMax, kPageWidth - c.Margin + kTolerance) << "\"" << w.Text << "\" right of the margin";
        EXPECT_LE(w.YMax, kPageHeight - c.Margin + kTolerance) << "\"" << w.Text << "\" below the bottom margin";
        for (size_t j = i + 1; j < words.size(); ++j)
          EXPECT_FALSE(words[j].Page == words[i].Page &&
                       Overlap({w.XMin, w.YMin, w.XMax, w.YMax},
                               {words[j].Box.XMin, words[j].Box.YMin, words[j].Box.XMax, words[j].Box.YMax}))
              << "\"" << w.Text << "\" and \"" << words[j].Box.Text << "\" overlap on page " << words[i].Page;
      }
    }

    std::vector<TBox> pictures;
    std::vector<int> picturePages;
    const int pages = PageCount(pdf);
    for (int page = 1; page <= pages; ++page) {
      const TTrace trace = TracePage(pdf, page);
      for (const TTracedImage& image : trace.Images) {
        const TBox p{std::min(image.XMin, image.XMax), std::min(image.YMin, image.YMax),
                     std::max(image.XMin, image.XMax), std::max(image.YMin, image.YMax)};
        EXPECT_GE(p.Left, -kTolerance);
        EXPECT_LE(p.Right, kPageWidth + kTolerance);
        EXPECT_GE(p.Top, -kTolerance);
        EXPECT_LE(p.Bottom, kPageHeight + kTolerance);
        if (c.Margin > 0) {
          EXPECT_GE(p.Left, c.Margin - kTolerance);
          EXPECT_LE(p.Right, kPageWidth - c.Margin + kTolerance);
          EXPECT_LE(p.Bottom, kPageHeight - c.Margin + kTolerance) << "a picture below the bottom margin";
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

}  // namespace
}  // namespace kelvra::test
