// How much of real documents' text survives the whole road: every RTF file of the corpus with a
// reference text is converted by the benchmark harness, once for all tests here, and its PDF's
// text compared word by word with the reference, the text another converter's PDF of the same
// file gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "fake_engine_support.h"
#include "platform/text.h"
#include "test_support.h"
#include "word_recall.h"

namespace kelvra::test {
namespace {

namespace fs = std::filesystem;

struct CorpusRun {
  TempDir Dir;
  std::vector<std::string> Names;  // files converted (names without extension)
  std::string Failure;             // why the conversion did not run; empty when it did

  std::string PdfText(const std::string& name, bool layout = false) const {
    std::string text;
    RunCommand(std::string("pdftotext ") + (layout ? "-layout " : "") + "-enc UTF-8 '" +
                   (Dir.path() / (name + ".PDF")).string() + "' - 2>/dev/null",
               text);
    return text;
  }
};

// Converts the corpus's RTF files that have a reference text; nullptr without the corpus.
const CorpusRun* ConvertedCorpus() {
  static const std::unique_ptr<CorpusRun> run = []() -> std::unique_ptr<CorpusRun> {
    if (!CorpusAvailable()) return nullptr;
    auto r = std::make_unique<CorpusRun>();
    std::string command = "'" + BinPath("kelvra-bench") + "' --out '" + r->Dir.path().string() + "'";
    for (const auto& entry : fs::directory_iterator(CorpusPath("reference-text/rtf"))) {
      const std::string name = entry.path().stem().string();
      const std::string source = CorpusPath("rtf/" + name + ".rtf");
      if (!fs::exists(source)) continue;
      r->Names.push_back(name);
      command += " '" + source + "'";
    }
    std::sort(r->Names.begin(), r->Names.end());
    std::string out;
    if (RunCommand(command + " 2>&1", out) != 0) r->Failure = out;
    return r;
  }();
  return run.get();
}

std::string Reference(const std::string& name) { return ReadFile(CorpusPath("reference-text/rtf/" + name + ".txt")); }
std::string Source(const std::string& name) { return ReadFile(CorpusPath("rtf/" + name + ".rtf")); }

bool HasEastAsianText(const std::string& utf8) {
  char32_t c = 0;
  for (size_t pos = 0; pos < utf8.size();) {
    NextUtf8Char(utf8, pos, c);
    if ((c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xFF00 && c <= 0xFFEF)) return true;
  }
  return false;
}

// The files whose recall is scored: RTF documents (a fragment without its "rtf" group is the
// other converter's plain text, so its reference is its own source) whose reference holds at
// least 20 words, with neither East Asian text (double-byte code pages are not read) nor nested
// tables (not laid out).
bool Scored(const std::string& name) {
  const std::string source = Source(name);
  const size_t start = source.find_first_not_of(" \t\r\n");
  if (start == std::string::npos || source.compare(start, 5, "{\\rtf") != 0) return false;
  if (source.find("\\itap2") != std::string::npos || source.find("\\nesttableprops") != std::string::npos) return false;
  const std::string reference = Reference(name);
  return WordTotal(WordCounts(reference)) >= 20 && !HasEastAsianText(reference);
}

TEST(WordRecall, CountsWordsAsTheyRead) {
  const struct {
    const char* text;
    std::map<std::string, int> words;
  } cases[] = {
      {"Two  words", {{"Two", 1}, {"words", 1}}},
      {"case counts: Word word", {{"case", 1}, {"counts", 1}, {"Word", 1}, {"word", 1}}},
      {"snake_case and don't", {{"snake_case", 1}, {"and", 1}, {"don", 1}, {"t", 1}}},
      {"\xC4\x8D" "esky \xC5\xBElut\xC3\xBD", {{"\xC4\x8D" "esky", 1}, {"\xC5\xBElut\xC3\xBD", 1}}},
      {"no\xC2\xA0" "break", {{"no", 1}, {"break", 1}}},
      {"\xEF\xAC\x81ne \xE2\x85\xA7 x\xC2\xB2", {{"fine", 1}, {"VIII", 1}, {"x2", 1}}},
      {"a a a", {{"a", 3}}},
      {"bro\xCC\x82nquios", {{"br\xC3\xB4nquios", 1}}},
  };
  for (const auto& c : cases) EXPECT_EQ(WordCounts(c.text), c.words) << c.text;
  EXPECT_DOUBLE_EQ(WordRecall(WordCounts("a a b c"), WordCounts("a b b")), 0.5);
}

TEST(CorpusRecall, MedianRtfFileKeepsItsWords) {
  const CorpusRun* run = ConvertedCorpus();
  if (!run) GTEST_SKIP() << "no corpus";
  ASSERT_EQ(run->Failure, "");
  ASSERT_GT(run->Names.size(), 10u);
  std::vector<double> recalls;
  for (const std::string& name : run->Names)
    recalls.push_back(WordRecall(WordCounts(Reference(name)), WordCounts(run->PdfText(name))));
  std::nth_element(recalls.begin(), recalls.begin() + recalls.size() / 2, recalls.end());
  EXPECT_GE(recalls[recalls.size() / 2], 0.95);
}

TEST(CorpusRecall, ScoredFilesKeepTheirWords) {
  const CorpusRun* run = ConvertedCorpus();
  if (!run) GTEST_SKIP() << "no corpus";
  ASSERT_EQ(run->Failure, "");
  // What each file keeps at least. Below 1: footnote texts (not laid out), small capitals,
  // field results the other converter computes afresh (file names, case switches), characters
  // no Windows code page holds.
  const std::map<std::string, double> floors = {
      {"pandoc-formatting", 0.84},
      {"pandoc-list_complex", 0.93},
      {"pandoc-writer", 0.90},
      {"rtfjs-sample", 0.91},
      {"rtfpipe-Issue39", 0.98},
      {"rtfpipe-phprtflite-chess_tournament", 0.89},
      {"rtfpipe-rtf2xml-fields_simple_format_switch", 0.88},
      {"rtfpipe-rtf2xml-toc", 0.9},
      {"striprtf-Speiseplan_KW_32-33_Eybl", 0.90},
      {"striprtf-TX_RTF32_18", 0.86},
  };
  std::vector<double> recalls;
  std::ostringstream report;
  for (const std::string& name : run->Names) {
    if (!Scored(name)) continue;
    const double recall = WordRecall(WordCounts(Reference(name)), WordCounts(run->PdfText(name)));
    recalls.push_back(recall);
    report << name << " " << recall << "\n";
    const auto floor = floors.find(name);
    EXPECT_GE(recall, floor == floors.end() ? 0.97 : floor->second) << name;
  }
  ASSERT_GE(recalls.size(), 30u);
  const double mean = std::accumulate(recalls.begin(), recalls.end(), 0.0) / static_cast<double>(recalls.size());
  EXPECT_GE(mean, 0.96) << report.str();
  std::printf("word recall over %zu files: mean %.4f\n", recalls.size(), mean);
}

// Blank paragraphs at the default size keep their lines: the document's many empty paragraphs
// carry its text onto a second page.
TEST(CorpusRecall, BlankParagraphsKeepTheirLines) {
  const CorpusRun* run = ConvertedCorpus();
  if (!run) GTEST_SKIP() << "no corpus";
  ASSERT_EQ(run->Failure, "");
  const std::string name = "rtfpipe-rtf2xml-fields_simple_format_switch";
  if (std::find(run->Names.begin(), run->Names.end(), name) == run->Names.end()) GTEST_SKIP() << name;
  std::string info;
  ASSERT_EQ(RunCommand("pdfinfo '" + (run->Dir.path() / (name + ".PDF")).string() + "'", info), 0) << info;
  const size_t at = info.find("Pages:");
  ASSERT_NE(at, std::string::npos) << info;
  EXPECT_GE(std::stoi(info.substr(at + 6)), 2) << info;
}

// The lines of a text that hold all the given parts in order.
bool HasLineWith(const std::string& text, const std::vector<std::string>& parts) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    size_t at = 0;
    bool all = true;
    for (const std::string& part : parts) {
      at = line.find(part, at);
      if (at == std::string::npos) {
        all = false;
        break;
      }
      at += part.size();
    }
    if (all) return true;
  }
  return false;
}

TEST(CorpusRecall, ListsShowTheirLabels) {
  const CorpusRun* run = ConvertedCorpus();
  if (!run) GTEST_SKIP() << "no corpus";
  ASSERT_EQ(run->Failure, "");
  const struct {
    const char* file;
    std::vector<std::string> parts;
  } cases[] = {
      {"pandoc-list_complex", {"1.", "One"}},           {"pandoc-list_complex", {"b.", "Four"}},
      {"pandoc-list_complex", {"ii.", "Six"}},          {"pandoc-list_complex", {"A.", "Seven"}},
      {"pandoc-list_complex", {"II.", "Ten"}},          {"tika-testRTFListLibreOffice", {"3.", "three"}},
      {"tika-testRTFListLibreOffice", {"\xE2\x80\x93", "first"}},
      {"tika-testRTFListMicrosoftWord", {"\xE2\x80\x93", "first"}},
  };
  for (const auto& c : cases) {
    if (std::find(run->Names.begin(), run->Names.end(), c.file) == run->Names.end()) continue;
    EXPECT_TRUE(HasLineWith(run->PdfText(c.file, true), c.parts)) << c.file << ": " << c.parts.back();
  }
}

TEST(CorpusRecall, LibreOfficeHeadingsGainNoNumber) {
  const CorpusRun* run = ConvertedCorpus();
  if (!run) GTEST_SKIP() << "no corpus";
  ASSERT_EQ(run->Failure, "");
  // Every line of ours that starts with a number label ("1.", "2.3", "4)") has that label in the
  // other converter's text too.
  for (const std::string& name : run->Names) {
    if (Source(name).find("LibreOffice") == std::string::npos) continue;
    const std::string reference = Reference(name);
    std::istringstream lines(run->PdfText(name));
    for (std::string line; std::getline(lines, line);) {
      const size_t start = line.find_first_not_of(" \t");
      if (start == std::string::npos || line[start] < '0' || line[start] > '9') continue;
      const std::string label = line.substr(start, line.find_first_of(" \t", start) - start);
      const bool isLabel = label.find_first_not_of("0123456789.)") == std::string::npos &&
                           label.find_first_of(".)") != std::string::npos;
      if (!isLabel) continue;
      EXPECT_NE(reference.find(label), std::string::npos) << name << ": " << line;
    }
  }
}

TEST(CorpusRecall, WordShapePicturesAppear) {
  const CorpusRun* run = ConvertedCorpus();
  if (!run) GTEST_SKIP() << "no corpus";
  ASSERT_EQ(run->Failure, "");
  const std::string name = "rtfpipe-phprtflite-images";
  if (std::find(run->Names.begin(), run->Names.end(), name) == run->Names.end()) GTEST_SKIP();
  std::string list;
  ASSERT_EQ(RunCommand("pdfimages -list '" + (run->Dir.path() / (name + ".PDF")).string() + "'", list), 0) << list;
  int jpegs = 0;
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) jpegs += line.find(" jpeg ") != std::string::npos;
  EXPECT_GE(jpegs, 10);  // its ten JPEG pictures (its two PNG pictures have no alternative)
}

// The pictures of a converted file by their encoding ("jpeg", "image", ...), from pdfimages.
std::map<std::string, int> ImagesByEncoding(const CorpusRun& run, const std::string& name) {
  std::string list;
  RunCommand("pdfimages -list '" + (run.Dir.path() / (name + ".PDF")).string() + "' 2>/dev/null", list);
  std::map<std::string, int> counts;
  std::istringstream lines(list);
  std::string line;
  std::getline(lines, line);
  std::getline(lines, line);  // the two heading lines
  for (std::string page, num, type, width, height, color, comp, bpc, enc; std::getline(lines, line);) {
    std::istringstream fields(line);
    if (fields >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc) ++counts[enc];
  }
  return counts;
}

int PdfPages(const CorpusRun& run, const std::string& name) {
  std::string info;
  RunCommand("pdfinfo '" + (run.Dir.path() / (name + ".PDF")).string() + "' 2>/dev/null", info);
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// Lists start where the document says and print only their level text; floating shapes show
// their pictures; continuous section breaks start no page; nested tables stay readable.
TEST(CorpusRecall, DocumentsKeepTheirListsShapesSectionsAndNestedTables) {
  const CorpusRun* run = ConvertedCorpus();
  if (!run) GTEST_SKIP() << "no corpus";
  ASSERT_EQ(run->Failure, "");
  const auto has = [run](const std::string& name) {
    return std::find(run->Names.begin(), run->Names.end(), name) != run->Names.end();
  };
  if (has("pandoc-list_complex")) {
    const std::string text = run->PdfText("pandoc-list_complex", true);
    EXPECT_TRUE(HasLineWith(text, {"7.", "Seven Start"})) << text;
    EXPECT_TRUE(HasLineWith(text, {"8.", "Eight Continue"})) << text;
  }
  if (has("pandoc-writer")) {
    EXPECT_EQ(run->PdfText("pandoc-writer").find("\xE2\x80\xA2" "1"), std::string::npos);
  }
  if (has("ckeditor-lo7-WrappedImages")) {
    EXPECT_EQ(ImagesByEncoding(*run, "ckeditor-lo7-WrappedImages")["jpeg"], 2);
  }
  if (has("ckeditor-word365-DrawnObject")) {
    EXPECT_EQ(ImagesByEncoding(*run, "ckeditor-word365-DrawnObject")["jpeg"], 1);
  }
  if (has("rtfpipe-Issue51")) {
    // 14 while its two continuous section breaks started pages. The rest of the distance to the
    // other converter's 8 is its nested tables: 56 rows of 255 cells, each cell a line of its own
    // once flattened into the outer cell, some 209 lines (about 3.7 pages) more than rows side by
    // side would take.
    EXPECT_LE(PdfPages(*run, "rtfpipe-Issue51"), 11);
  }
  if (has("striprtf-calcium_score")) {
    EXPECT_GE(WordRecall(WordCounts(Reference("striprtf-calcium_score")), WordCounts(run->PdfText("striprtf-calcium_score"))),
              0.9);
  }
}

}  // namespace
}  // namespace kelvra::test
