// Layout as the written PDF shows it, read back with pdftotext, pdfimages and mutool: fields take
// the width of the text they show, floating pictures narrow only the lines beside them, a picture
// taller than the page is painted once, pictures on a spaced line keep their own size, and right
// tabs at the right margin hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "converter_host_test.h"
#include "model/reference_printer.h"
#include "model/text_header.h"
#include "pdfexport/pdf_export.h"
#include "readers/reader_classes.h"

namespace kelvra::test {
namespace {

// One word of pdftotext -bbox: points, y from the top of the page.
struct Word {
  int page = 0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::string text;
};

// The words of a laid-out line: same page, same top.
struct Line {
  int page = 0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::vector<std::string> words;
  std::vector<Word> boxes;
};

// An image as drawn (mutool trace): its box on its page, y from the top.
struct Image {
  int page = 0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

std::vector<Word> Words(const std::string& pdf) {
  std::string out;
  EXPECT_EQ(RunCommand("pdftotext -bbox '" + pdf + "' -", out), 0) << out;
  std::vector<Word> words;
  int page = 0;
  const std::regex word(R"re(xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    if (l.find("<page ") != std::string::npos) ++page;
    std::smatch m;
    if (std::regex_search(l, m, word))
      words.push_back({page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
  }
  return words;
}

std::vector<Line> Lines(const std::string& pdf) {
  std::map<std::pair<int, long>, Line> byTop;
  for (const Word& w : Words(pdf)) {
    Line& l = byTop[{w.page, std::lround(w.y0 * 10)}];
    if (l.words.empty()) l = Line{w.page, w.x0, w.y0, w.x1, w.y1, {}, {}};
    l.x0 = std::min(l.x0, w.x0);
    l.x1 = std::max(l.x1, w.x1);
    l.y1 = std::max(l.y1, w.y1);
    l.words.push_back(w.text);
    l.boxes.push_back(w);
  }
  std::vector<Line> lines;
  for (auto& [key, line] : byTop) lines.push_back(line);
  return lines;
}

std::vector<Image> Images(const std::string& pdf) {
  std::string out;
  EXPECT_EQ(RunCommand("mutool trace '" + pdf + "'", out), 0) << out;
  std::vector<Image> images;
  int page = 0;
  const std::regex image(R"re(<fill_image [^>]*transform="([-\d.]+) [-\d.]+ [-\d.]+ ([-\d.]+) ([-\d.]+) ([-\d.]+)")re");
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    if (l.find("<page ") != std::string::npos) ++page;
    std::smatch m;
    if (std::regex_search(l, m, image)) {
      const double w = std::stod(m[1]), h = std::stod(m[2]), x = std::stod(m[3]), y = std::stod(m[4]);
      images.push_back({page, x, y, x + w, y + h});
    }
  }
  return images;
}

class LayoutExport : public ConverterHostTest {
 protected:
  std::string Export(const std::string& input, const std::string& name) {
    rich_.Clear();
    rich_.LoadFromFile(input);
    const std::string output = dir_.file(name + ".pdf");
    TWPPDFExport exp;
    exp.Source = &rich_;
    exp.Filename = output;
    exp.Print();
    std::string out;
    EXPECT_EQ(RunCommand("qpdf --check '" + output + "'", out), 0) << out;
    return output;
  }
  std::string ExportText(const std::string& text, const std::string& name, const std::string& extension) {
    const std::string input = dir_.file(name + extension);
    WriteFile(input, text);
    return Export(input, name);
  }
  // The page's text area in points: left and right margin.
  std::pair<double, double> TextArea() const {
    const TTextHeader& h = rich_.Header();
    return {h.LeftMargin() / 20.0, (h.PageWidth() - h.RightMargin()) / 20.0};
  }
};

const Line* FindLine(const std::vector<Line>& lines, int page, const std::string& first) {
  for (const Line& l : lines)
    if (l.page == page && !l.words.empty() && l.words.front() == first) return &l;
  return nullptr;
}

// Page fields show the page's own number in the width it takes, not the widest number's: single
// spaces around them, no gap inside "1X", and a centred line centred between the margins.
TEST_F(LayoutExport, FieldsTakeTheWidthOfTheTextTheyShow) {
  const std::string pdf = Export(FixturePath("fields.rtf"), "fields");
  const std::vector<Line> lines = Lines(pdf);
  const auto [left, right] = TextArea();
  for (int page : {1, 12}) {
    SCOPED_TRACE(page);
    const Line* centred = FindLine(lines, page, "Page");
    ASSERT_NE(centred, nullptr);
    EXPECT_EQ(centred->words, (std::vector<std::string>{"Page", std::to_string(page), "of", "13", "end"}));
    // Every gap between the words is one space.
    const double space = centred->boxes[1].x0 - centred->boxes[0].x1;
    for (size_t i = 1; i < centred->boxes.size(); ++i)
      EXPECT_NEAR(centred->boxes[i].x0 - centred->boxes[i - 1].x1, space, 1.0) << centred->boxes[i].text;
    EXPECT_NEAR((centred->x0 + centred->x1) / 2, (left + right) / 2, 1.0);
    const Line* leftLine = FindLine(lines, page, "Left");
    ASSERT_NE(leftLine, nullptr);
    EXPECT_EQ(leftLine->words, (std::vector<std::string>{"Left", "Page", std::to_string(page) + "X"}));
  }
}

// A page field that ends an aligned line: the room the widest number reserved would show as a
// gap at the line's end, a centred line left of the centre and a right-aligned one short of the
// margin.
TEST_F(LayoutExport, AlignedLinesEndingInAFieldReachTheirPlace) {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}";
  for (int page = 1; page <= 13; ++page) {
    rtf += "\\pard\\qc Centre {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par"
           "\\pard\\qr Right {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par";
    if (page < 13) rtf += "\\page";
  }
  rtf += "}";
  const std::string pdf = ExportText(rtf, "aligned-fields", ".rtf");
  const std::vector<Line> lines = Lines(pdf);
  const auto [left, right] = TextArea();
  for (int page : {1, 13}) {
    SCOPED_TRACE(page);
    const Line* centred = FindLine(lines, page, "Centre");
    ASSERT_NE(centred, nullptr);
    EXPECT_EQ(centred->words, (std::vector<std::string>{"Centre", std::to_string(page)}));
    EXPECT_NEAR((centred->x0 + centred->x1) / 2, (left + right) / 2, 1.0);
    const Line* flush = FindLine(lines, page, "Right");
    ASSERT_NE(flush, nullptr);
    EXPECT_EQ(flush->words, (std::vector<std::string>{"Right", std::to_string(page)}));
    EXPECT_NEAR(flush->x1, right, 1.0);
  }
}

TEST_F(LayoutExport, ParagraphNumbersCountTheParagraphs) {
  const std::string pdf = Export(FixturePath("parnum.rtf"), "parnum");
  const std::vector<Line> lines = Lines(pdf);
  int n = 0;
  for (const char* first : {"First", "Second", "Third"}) {
    const Line* line = FindLine(lines, 1, first);
    ASSERT_NE(line, nullptr) << first;
    ASSERT_GE(line->words.size(), 2u);
    EXPECT_EQ(line->words[1], std::to_string(++n)) << first;
  }
}

// Beside a picture aligned right, then one aligned left (each 150 pt square, its paragraph much
// longer): only the lines beside each picture make room for it, every line below reaches across
// the text area again, and each picture is drawn once, on the page of the lines beside it.
TEST_F(LayoutExport, FloatingPicturesNarrowOnlyTheLinesBesideThem) {
  const std::string pdf = Export(FixturePath("float-wrap.html"), "float");
  const std::vector<Line> lines = Lines(pdf);
  const std::vector<Image> images = Images(pdf);
  ASSERT_EQ(images.size(), 2u);
  const auto [left, right] = TextArea();
  const double word = 45;  // wider than any "wordNNN " of the text: a full line ends within it
  for (size_t k = 0; k < images.size(); ++k) {
    const Image& im = images[k];
    const bool atRight = im.x1 > right - 1;
    SCOPED_TRACE(atRight ? "right" : "left");
    EXPECT_NEAR(atRight ? im.x1 : im.x0, atRight ? right : left, 1.0);
    int beside = 0, below = 0;
    for (const Line& l : lines) {
      if (l.page != im.page || l.y1 <= im.y0) continue;  // another page, or above the picture
      // The second paragraph, and its picture, start where the first paragraph ends.
      if (k == 0 && images[1].page == im.page && l.y0 >= images[1].y0) continue;
      if (l.y0 < im.y1) {
        ++beside;
        if (atRight) {
          EXPECT_LT(l.x1, im.x0) << l.y0;
        } else {
          EXPECT_GT(l.x0, im.x1) << l.y0;
        }
      } else if (below < 5) {
        ++below;
        EXPECT_NEAR(l.x0, left, 1.0) << l.y0;
        EXPECT_GT(l.x1, right - word) << l.y0;
      }
    }
    EXPECT_GE(beside, 10);
    EXPECT_EQ(below, 5);
  }
}

// A picture placed at a paragraph stands at the paragraph's top even when its anchor comes late
// in the text, on a later page than the paragraph's first line: it is drawn once, on the first
// page, beside the lines that make room for it.
TEST_F(LayoutExport, FloatingPictureIsDrawnOnThePageItsParagraphStarts) {
  std::filesystem::copy_file(FixturePath("red.bmp"), dir_.file("red.bmp"));
  std::string html = "<html><body><p>";
  for (int i = 0; i < 900; ++i) html += "word" + std::to_string(i) + " ";
  html += "<img src=\"red.bmp\" align=\"left\" width=\"200\" height=\"200\"> the end</p></body></html>";
  const std::string pdf = ExportText(html, "late-anchor", ".html");
  const std::vector<Image> images = Images(pdf);
  ASSERT_EQ(images.size(), 1u);
  const Image& im = images[0];
  EXPECT_EQ(im.page, 1);
  const std::vector<Line> lines = Lines(pdf);
  const Line* first = FindLine(lines, 1, "word0");
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR(im.y0, first->y0, 3.0);  // the paragraph's top, as the first line's text shows it
  int beside = 0;
  for (const Line& l : lines) {
    if (l.page != 1 || l.y1 <= im.y0 || l.y0 >= im.y1) continue;
    ++beside;
    EXPECT_GT(l.x0, im.x1) << l.y0;
  }
  EXPECT_GE(beside, 10);
}

// A picture taller than the page area, first on its page: drawn once, on the first page, and the
// text after it on the next.
TEST_F(LayoutExport, PictureTallerThanThePageIsDrawnOnce) {
  const std::string pdf = Export(FixturePath("tallpic.rtf"), "tall");
  std::string out;
  ASSERT_EQ(RunCommand("pdfimages -list '" + pdf + "'", out), 0) << out;
  // One row below the two heading lines: image 0, on page 1.
  std::istringstream rows(out);
  std::vector<std::string> listed;
  for (std::string row; std::getline(rows, row);)
    if (row.find(" image ") != std::string::npos) listed.push_back(row);
  EXPECT_EQ(listed.size(), 1u) << out;
  if (!listed.empty()) {
    std::istringstream row(listed[0]);
    int page = 0, num = -1;
    row >> page >> num;
    EXPECT_EQ(page, 1);
    EXPECT_EQ(num, 0);
  }
  const std::vector<Image> images = Images(pdf);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].page, 1);
  ASSERT_EQ(RunCommand("pdfinfo '" + pdf + "'", out), 0) << out;
  EXPECT_NE(out.find("Pages:           2\n"), std::string::npos) << out;
  const std::vector<Line> lines = Lines(pdf);
  EXPECT_NE(FindLine(lines, 2, "After"), nullptr);
}

// The A4 header of a word processor: a centre stop and a right stop at (or just inside) the right
// margin. The page number ends at its stop, apart from the text before it.
TEST_F(LayoutExport, RightTabUpToTheMarginAlignsTheHeaderPageNumber) {
  const double margin = (11906.0 - 1134.0) / 20;
  for (int stop : {9638, 9600}) {
    SCOPED_TRACE(stop);
    const std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\margl1134\\margr1134"
        "\\margt1134\\margb1134{\\header\\pard\\tqc\\tx4819\\tqr\\tx" + std::to_string(stop) +
        " Left\\tab Centre\\tab Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}\\pard Body\\par}";
    const std::string pdf = ExportText(rtf, "a4-" + std::to_string(stop), ".rtf");
    const std::vector<Line> lines = Lines(pdf);
    const Line* header = FindLine(lines, 1, "Left");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->words, (std::vector<std::string>{"Left", "Centre", "Page", "1"}));
    if (header->words.size() == 4) {
      EXPECT_NEAR(header->boxes[3].x1, margin - (9638 - stop) / 20.0, 1.0);
    }
  }
}

// A header tab stop among more tab positions than the document's tab table holds: the body's
// later stops must not take over the header's entry, so "HRIGHT" stays at the header's stop. In
// the fixture one body stop rounds onto the header's; the second document moves that one away.
TEST_F(LayoutExport, HeaderTabKeepsItsStopWhenTheBodyFillsTheTabTable) {
  const std::string fixture = ReadFile(FixturePath("tabs2.rtf"));
  std::string apart = fixture;
  const size_t shared = apart.find("\\tx4050 ");
  ASSERT_NE(shared, std::string::npos);
  apart.replace(shared, 8, "\\tx6480 ");
  for (const auto& [name, rtf] : {std::pair{"tabs2", fixture}, std::pair{"tabs2-apart", apart}}) {
    SCOPED_TRACE(name);
    const std::vector<Line> lines = Lines(ExportText(rtf, name, ".rtf"));
    const Line* header = FindLine(lines, 1, "HLEFT");
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->words, (std::vector<std::string>{"HLEFT", "HRIGHT"}));
    EXPECT_NEAR(header->boxes[1].x0, 296.25, 0.05);
  }
}

bool Overlaps(const Word& w, const Image& im) {
  return w.page == im.page && w.x0 < im.x1 && im.x0 < w.x1 && w.y0 < im.y1 && im.y0 < w.y1;
}

// Centred, right-aligned and justified lines beside a floating picture (the justified one holding
// a field that is measured again when painted) keep to the band the picture leaves.
TEST_F(LayoutExport, LinesOfEveryAlignmentKeepOffAFloatingPicture) {
  for (const char* name : {"layout-float-centred.html", "layout-float-right-aligned.rtf",
                           "layout-float-justified-field.rtf"}) {
    SCOPED_TRACE(name);
    const std::string pdf = Export(FixturePath(name), std::filesystem::path(name).stem().string());
    const std::vector<Image> images = Images(pdf);
    ASSERT_FALSE(images.empty());
    const std::vector<Word> words = Words(pdf);
    int beside = 0;
    for (const Image& im : images) {
      for (const Word& w : words) {
        EXPECT_FALSE(Overlaps(w, im)) << w.text << " at " << w.x0 << "-" << w.x1 << ", " << w.y0;
        beside += w.page == im.page && w.y0 < im.y1 && im.y0 < w.y1;
      }
    }
    EXPECT_GE(beside, 5);
  }
}

// A picture placed in the header stands in the header, beside its text, on every page.
TEST_F(LayoutExport, HeaderPictureStandsInTheHeaderOnEveryPage) {
  const std::string pdf = Export(FixturePath("layout-header-picture.rtf"), "header-picture");
  const std::vector<Image> images = Images(pdf);
  const std::vector<Line> lines = Lines(pdf);
  const double sheet = rich_.Header().PageHeight() / 20.0;
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    const Line* header = FindLine(lines, page, "HEADERTEXT");
    ASSERT_NE(header, nullptr);
    int found = 0;
    for (const Image& im : images) {
      if (im.page != page) continue;
      ++found;
      EXPECT_NEAR(im.x0, 444, 1.0);
      EXPECT_NEAR(im.y0, header->y0, 3.0);
      EXPECT_GE(im.y0, 0);
      EXPECT_LE(im.y1, sheet);
    }
    EXPECT_EQ(found, 1);
  }
}

// Right stops past the text width (set for narrower margins) align at the right margin, and the
// tab keeps the words apart.
TEST_F(LayoutExport, RightStopsPastTheTextWidthAlignAtTheMargin) {
  const std::vector<Line> lines = Lines(Export(FixturePath("layout-right-tab-past-text-width.rtf"), "tab-past"));
  const auto [left, right] = TextArea();
  EXPECT_NEAR(right, 518, 0.01);
  for (const auto& [first, number] : {std::pair{"Heading", "1"}, std::pair{"H4", "4"}}) {
    SCOPED_TRACE(first);
    const Line* line = FindLine(lines, 1, first);
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->words, (std::vector<std::string>{first, number}));
    EXPECT_NEAR(line->boxes[1].x1, 518, 1.0);
  }
}

// A rule inside a paragraph stands on a line of its own; the words before it stay together.
TEST_F(LayoutExport, RuleInsideAParagraphBreaksOnlyAroundItself) {
  const std::vector<Line> lines = Lines(Export(FixturePath("layout-hr-last-word.html"), "hr-last-word"));
  const Line* above = FindLine(lines, 1, "Above");
  ASSERT_NE(above, nullptr);
  EXPECT_EQ(above->words, (std::vector<std::string>{"Above", "the", "rule"}));
  const Line* below = FindLine(lines, 1, "Below");
  ASSERT_NE(below, nullptr);
  EXPECT_EQ(below->words, (std::vector<std::string>{"Below", "the", "rule"}));
  EXPECT_GT(below->y0, above->y1);
}

// Border spacing puts the border away from the text; the text keeps its width, so an amount at a
// right stop on the margin stays whole in every bordered row.
TEST_F(LayoutExport, BorderSpacingLeavesTheTextItsWidth) {
  const std::vector<Line> lines = Lines(Export(FixturePath("layout-brsp-right-tab.rtf"), "brsp"));
  const auto [left, right] = TextArea();
  int amounts = 0;
  for (const Line& l : lines) {
    if (l.words.empty() || l.words.back() != "\u20AC1,272.00") continue;
    ++amounts;
    EXPECT_NEAR(l.x0, left, 1.0) << l.words.front();
    EXPECT_NEAR(l.x1, right, 1.0) << l.words.front();
  }
  EXPECT_EQ(amounts, 3);
}

// Blank paragraphs without a size of their own are as tall as a line at the default size. The
// converter itself writes the PDF: the positions are those of its fonts.
TEST_F(LayoutExport, EmptyParagraphsKeepTheirLine) {
  std::string out;
  ASSERT_EQ(RunCommand("'" + BinPath("kelvra-bench") + "' --out '" + dir_.path().string() + "' '" +
                           FixturePath("rtf-empty-paragraphs.rtf") + "' 2>&1",
                       out),
            0)
      << out;
  const std::vector<Line> lines = Lines(dir_.file("rtf-empty-paragraphs.PDF"));
  const std::vector<std::pair<std::string, double>> expected = {{"one", 74.17}, {"three", 96.67}, {"five", 119.17}};
  for (const auto& [second, top] : expected) {
    SCOPED_TRACE(second);
    const Line* line = nullptr;
    for (const Line& l : lines)
      if (l.words == std::vector<std::string>{"Line", second}) line = &l;
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->y0, top, 0.05);
  }
}

// A picture taller than the page shares its line with text: the text stays on the page.
TEST_F(LayoutExport, TextBesideAPictureTallerThanThePageIsKept) {
  const std::string pdf = Export(FixturePath("rel-rtf-tall-picture-line-text-lost.rtf"), "tall-line");
  std::vector<std::string> texts;
  const double sheet = rich_.Header().PageHeight() / 20.0;
  for (const Word& w : Words(pdf)) {
    texts.push_back(w.text);
    EXPECT_GE(w.y0, 0) << w.text;
    EXPECT_LE(w.y1, sheet) << w.text;
  }
  for (const char* word : {"ALPHA", "BRAVO", "CHARLIE"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), word), texts.end()) << word;
}

// Two pictures of different heights share a line, single spaced, 1.15 lines and at least 120 pt:
// each is drawn at its own size, however tall the line's spacing makes the line, and the tall one
// stays within its line, reaching down to the short one's foot on the baseline.
TEST_F(LayoutExport, PicturesSharingASpacedLineKeepTheirOwnSize) {
  const std::vector<Image> images = Images(Export(FixturePath("layout-pictures-one-line.rtf"), "pictures-one-line"));
  ASSERT_EQ(images.size(), 6u);
  for (size_t i = 0; i < images.size(); i += 2) {
    SCOPED_TRACE(i / 2);
    const Image& small = images[i];
    const Image& tall = images[i + 1];
    EXPECT_NEAR(small.x1 - small.x0, 30, 0.5);
    EXPECT_NEAR(small.y1 - small.y0, 20.4, 0.5);
    EXPECT_NEAR(tall.x1 - tall.x0, 99, 0.5);
    EXPECT_NEAR(tall.y1 - tall.y0, 75, 0.5);
    EXPECT_NEAR(tall.y1, small.y1, 3.0);
  }
}

// A picture wider than the text is scaled down to the text width, keeping its aspect.
TEST_F(LayoutExport, PictureWiderThanTheTextKeepsItsAspect) {
  const std::string pdf = Export(FixturePath("layout-wide-picture.html"), "wide-picture");
  const std::vector<Image> images = Images(pdf);
  ASSERT_EQ(images.size(), 1u);
  const auto [left, right] = TextArea();
  const double width = images[0].x1 - images[0].x0, height = images[0].y1 - images[0].y0;
  EXPECT_NEAR(width, right - left, 1.5);
  EXPECT_NEAR(height, width / 4, 1.0);
  EXPECT_GE(images[0].x0, left - 0.5);
}

}  // namespace
}  // namespace kelvra::test
