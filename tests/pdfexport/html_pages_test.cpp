// HTML pages through the whole road (the benchmark harness converts them as the converter does),
// judged by what other programs read in the PDFs: the words of the corpus pages against the text
// another converter gives, and small pages that each show one thing the reader must get right.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "fake_engine_support.h"
#include "page_pixels.h"
#include "pdf_reading.h"
#include "platform/jpeg_fixtures.h"
#include "word_recall.h"

namespace kelvra::test {
namespace {

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Our words that the reference lacks but that are two of its words run together ("oftheir").
std::vector<std::string> GluedWords(const std::map<std::string, int>& reference, const std::map<std::string, int>& ours) {
  std::vector<std::string> glued;
  for (const auto& [word, count] : ours) {
    if (reference.contains(word)) continue;
    for (size_t cut = 1; cut < word.size(); ++cut) {
      if (reference.contains(word.substr(0, cut)) && reference.contains(word.substr(cut))) {
        glued.push_back(word);
        break;
      }
    }
  }
  return glued;
}

// Converts the files in one harness run into dir; each PDF's text by name, empty when it failed.
std::map<std::string, std::string> ConvertAndRead(const std::vector<std::string>& files, const std::string& dir) {
  std::string command = "'" + BinPath("kelvra-bench") + "' --out '" + dir + "'";
  for (const std::string& file : files) command += " '" + file + "'";
  std::string out;
  EXPECT_EQ(RunCommand(command, out), 0) << out;
  std::map<std::string, std::string> texts;
  for (const std::string& file : files) {
    const std::string stem = std::filesystem::path(file).stem().string();
    std::string text;
    EXPECT_EQ(RunCommand("pdftotext -enc UTF-8 '" + dir + "/" + stem + ".PDF' -", text), 0) << stem << ": " << text;
    texts[stem] = text;
  }
  return texts;
}

TEST(HtmlPages, CorpusPagesKeepTheirWords) {
  if (!CorpusAvailable() || !std::filesystem::is_directory(CorpusPath("reference-text/html")))
    GTEST_SKIP() << "no corpus";
  // Each page's recall before the reader read pages in their character set, parted words at line
  // breaks and labelled every list item: no page may fall below it.
  const std::map<std::string, double> before = {
      {"ckeditor-lo6-Multi_feature_document", 0.542}, {"ckeditor-lo6-Simple_table", 1.0},
      {"ckeditor-word-11477Table_in_word", 1.0},       {"ckeditor-word-12406Doc1", 0.897},
      {"ckeditor-word-12406Document1_3", 0.903},       {"ckeditor-word-4427test-document", 0.867},
      {"ckeditor-word-445Spanish", 0.747},             {"ckeditor-word-7610Multi_level_Numbered_list", 0.906},
      {"ckeditor-word-7620AlphabeticNumberingLists", 1.0}, {"htmldoc-basic", 1.0},
      {"htmldoc-list", 0.778},                         {"htmldoc-table-complex", 0.957},
      {"htmldoc-table-long", 0.878},                   {"pandoc-html-reader", 0.978},
      {"tidy-case-1067112", 1.0},                      {"tidy-case-431716", 0.953},
      {"tidy-case-431721", 0.892},                     {"tidy-case-463066", 0.936},
      {"tidy-case-588061", 0.981},                     {"tidy-case-590716", 0.915},
      {"tidy-case-660397", 0.905},                     {"tika-big-preamble", 0.030},
      {"tika-resume", 0.042},
  };
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(CorpusPath("reference-text/html"))) {
    const std::string page = CorpusPath("html/" + entry.path().stem().string() + ".html");
    if (std::filesystem::exists(page)) files.push_back(page);
  }
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 20u);
  TempDir dir;
  const std::map<std::string, std::string> texts = ConvertAndRead(files, dir.path().string());

  std::vector<double> recalls, precisions;
  for (const auto& [name, text] : texts) {
    const std::map<std::string, int> reference = WordCounts(ReadFile(CorpusPath("reference-text/html/" + name + ".txt")));
    if (WordTotal(reference) < 20) continue;
    const std::map<std::string, int> ours = WordCounts(text);
    const double recall = WordRecall(reference, ours);
    const double precision = WordTotal(ours) ? WordRecall(ours, reference) : 0.0;
    recalls.push_back(recall);
    precisions.push_back(precision);
    std::printf("  %-45s recall %.3f precision %.3f\n", name.c_str(), recall, precision);
    const auto floor = before.find(name);
    if (floor != before.end()) {
      EXPECT_GE(recall, floor->second - 0.001) << name;
    }
    if (name == "tika-resume" || name == "tika-big-preamble") {
      EXPECT_GE(recall, 0.9) << name;
    }
  }
  ASSERT_GE(recalls.size(), 20u);
  std::printf("  median recall %.3f, median precision %.3f over %zu pages\n", Median(recalls), Median(precisions),
              recalls.size());
  EXPECT_GE(Median(recalls), 0.99);
  EXPECT_GE(Median(precisions), 0.98);

  // A line break between two words parts them: no "oftheir", every "their" of the page, and no
  // other pair of the reference's words run together.
  const std::string& table = texts.at("htmldoc-table-long");
  const std::map<std::string, int> tableReference =
      WordCounts(ReadFile(CorpusPath("reference-text/html/htmldoc-table-long.txt")));
  EXPECT_EQ(table.find("oftheir"), std::string::npos);
  EXPECT_EQ(WordCounts(table)["their"], tableReference.at("their"));
  EXPECT_EQ(GluedWords(tableReference, WordCounts(table)), std::vector<std::string>{});
}

class HtmlPageFixtures : public ::testing::Test {
 protected:
  // Writes the pages, converts them in one run and returns the path of each PDF by name.
  std::map<std::string, std::string> Convert(const std::map<std::string, std::string>& pages) {
    std::vector<std::string> files;
    for (const auto& [name, html] : pages) {
      files.push_back(dir_.file(name + ".html"));
      WriteFile(files.back(), html);
    }
    ConvertAndRead(files, dir_.path().string());
    std::map<std::string, std::string> pdfs;
    for (const auto& [name, html] : pages) pdfs[name] = dir_.file(name + ".PDF");
    return pdfs;
  }
  std::string Text(const std::string& pdf) {
    std::string out;
    EXPECT_EQ(RunCommand("pdftotext -enc UTF-8 '" + pdf + "' -", out), 0) << out;
    return out;
  }

  TempDir dir_;
};

TEST_F(HtmlPageFixtures, TextSurvivesAsWritten) {
  const auto pdfs = Convert({
      {"breaks", "<html><body><p>of\ntheir <span>own</span>\n<span>words</span>\tend</p></body></html>"},
      {"script", "<html><body><p>shown</p><script>var junk = 1 < 2;</script><p>also</p></body></html>"},
      {"references", "<html><body><p>don&#8217;t pay &euro;5 &ndash; &ldquo;ok&rdquo;&hellip;</p></body></html>"},
      {"cyrillic", "<html><head><meta charset=\"windows-1251\"></head><body><p>\xCF\xF0\xE8\xEC\xE5\xF0</p></body></html>"},
      {"utf8", "<html><body><p>Pel\xC3\xAD" "cula \xE2\x80\x9C" "Let\xE2\x80\x99s\xE2\x80\x9D</p></body></html>"},
  });
  EXPECT_NE(Text(pdfs.at("breaks")).find("of their own words end"), std::string::npos) << Text(pdfs.at("breaks"));
  EXPECT_EQ(Text(pdfs.at("script")).find("junk"), std::string::npos);
  EXPECT_NE(Text(pdfs.at("script")).find("also"), std::string::npos);
  EXPECT_NE(Text(pdfs.at("references")).find("don\xE2\x80\x99t pay"), std::string::npos) << Text(pdfs.at("references"));
  EXPECT_NE(Text(pdfs.at("references")).find("\xE2\x80\x93 \xE2\x80\x9Cok\xE2\x80\x9D\xE2\x80\xA6"), std::string::npos)
      << Text(pdfs.at("references"));
  EXPECT_NE(Text(pdfs.at("cyrillic")).find("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80"), std::string::npos)
      << Text(pdfs.at("cyrillic"));
  EXPECT_NE(Text(pdfs.at("utf8")).find("Pel\xC3\xAD" "cula \xE2\x80\x9CLet\xE2\x80\x99s\xE2\x80\x9D"), std::string::npos)
      << Text(pdfs.at("utf8"));
}

TEST_F(HtmlPageFixtures, ListsShowEveryLabel) {
  const auto pdfs = Convert({
      {"lists", "<html><body><ol><li>one<li>two</ol><table><tr><td>cell</td></tr></table>"
                "<ol><li>three<li>four</ol></body></html>"},
  });
  EXPECT_EQ(LayoutLines(pdfs.at("lists")), (std::vector<std::string>{"1. one", "2. two", "cell", "1. three", "2. four"}));
}

TEST_F(HtmlPageFixtures, LengthsAndSizesClampInsteadOfWrapping) {
  const auto pdfs = Convert({
      {"geometry", "<html><body><p>First</p><p style=\"margin-left:3000px\">Wide</p>"
                   "<p style=\"margin-left:0\">After the wide one</p><p style=\"font-size:300pt\">H</p>"
                   "<p style=\"font-size:-5pt\">tiny</p></body></html>"},
  });
  const std::vector<TWordBox> words = WordBoxes(pdfs.at("geometry"));
  const TWordBox* wide = FindWord(words, "Wide");
  ASSERT_NE(wide, nullptr) << "the indented paragraph is on the page";
  EXPECT_LE(wide->XMax, 612);
  ASSERT_NE(FindWord(words, "After"), nullptr) << "and so is the next one";
  const TWordBox* huge = FindWord(words, "H");
  ASSERT_NE(huge, nullptr);
  EXPECT_GT(huge->YMax - huge->YMin, 200) << "300 points print at 255, not at 44";
  // At one point the reader takes the letters of "tiny" for words of their own.
  const TWordBox* tiny = FindWord(words, "t");
  ASSERT_NE(tiny, nullptr);
  EXPECT_LT(tiny->YMax - tiny->YMin, 3) << "-5 points print at 1, not at 251";
}

TEST_F(HtmlPageFixtures, CellShadingEndsWithItsTable) {
  const auto pdfs = Convert({
      {"shading", "<html><body><table><tr><td bgcolor=\"#ff0000\">cell</td></tr></table>"
                  "<p>after the table</p><p>and more</p></body></html>"},
  });
  const std::vector<int> red = RedBox(pdfs.at("shading"), 1, dir_.file("shading.ppm"));
  ASSERT_GE(red[3], 0) << "the cell is red";
  const std::vector<TWordBox> words = WordBoxes(pdfs.at("shading"));
  const TWordBox* after = FindWord(words, "after");
  ASSERT_NE(after, nullptr);
  EXPECT_LE(red[3], std::lround(after->YMin) + 1) << "no red band behind the paragraph after the table";
}

// A JPEG past the decoding limit goes in decoded at half its sides, still grey and a JPEG.
TEST_F(HtmlPageFixtures, PicturesKeepTheirAspectAndLargeJpegsGoInReduced) {
  WriteFile(dir_.file("wide.bmp"), RedBmpFile(4, 2));
  WriteFile(dir_.file("big.jpg"), EncodeFlatGrayJpeg(7100, 7100, 0x80));  // above the decoding limit
  const auto pdfs = Convert({
      {"width", "<html><body><p><img src=\"wide.bmp\" width=\"192\"></p></body></html>"},
      {"height", "<html><body><p><img src=\"wide.bmp\" height=\"96\"></p></body></html>"},
      {"large", "<html><body><p>Before<img src=\"big.jpg\" width=\"96\" height=\"96\">After</p></body></html>"},
  });
  // One side given, the other follows the picture: twice as wide as high.
  for (const auto& [name, width, height] : {std::tuple{"width", 144, 72}, std::tuple{"height", 144, 72}}) {
    SCOPED_TRACE(name);
    const std::vector<int> red = RedBox(pdfs.at(name), 1, dir_.file(std::string(name) + ".ppm"));
    EXPECT_NEAR(red[2] - red[0], width, 2);
    EXPECT_NEAR(red[3] - red[1], height, 2);
  }

  std::string out;
  ASSERT_EQ(RunCommand("qpdf --check '" + pdfs.at("large") + "'", out), 0) << out;
  ASSERT_EQ(RunCommand("pdfimages -list '" + pdfs.at("large") + "'", out), 0) << out;
  EXPECT_NE(out.find(" 3550  3550  gray    1   8  jpeg "), std::string::npos) << out;
}

}  // namespace
}  // namespace kelvra::test
