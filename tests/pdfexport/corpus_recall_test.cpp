// How much of real documents' text survives the whole road: every RTF file of the corpus is converted
// by the benchmark harness and its PDF text compared, word by word, with the text another converter's
// PDF of the same file gives. Single files may lose much (Unicode escapes, which this system does not
// interpret); the median file must keep nearly all its words.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fake_engine_support.h"
#include "test_support.h"

namespace kelvra::test {
namespace {

// Words as runs of letters and digits; bytes of UTF-8 sequences count as letters.
std::map<std::string, int> Words(const std::string& text) {
  std::map<std::string, int> words;
  std::string word;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (std::isalnum(b) || b >= 0x80) {
      word.push_back(c);
    } else if (!word.empty()) {
      ++words[word];
      word.clear();
    }
  }
  if (!word.empty()) ++words[word];
  return words;
}

TEST(CorpusRecall, MedianRtfFileKeepsItsWords) {
  if (!CorpusAvailable()) GTEST_SKIP() << "no corpus";
  namespace fs = std::filesystem;
  TempDir dir;
  std::string command = "'" + BinPath("kelvra-bench") + "' --out '" + dir.path().string() + "'";
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(CorpusPath("reference-text/rtf"))) {
    const std::string name = entry.path().stem().string();
    const std::string source = CorpusPath("rtf/" + name + ".rtf");
    if (!fs::exists(source)) continue;
    names.push_back(name);
    command += " '" + source + "'";
  }
  ASSERT_GT(names.size(), 10u);
  std::string out;
  ASSERT_EQ(RunCommand(command + " 2>&1", out), 0) << out;

  std::vector<double> recalls;
  for (const std::string& name : names) {
    std::string text;
    ASSERT_EQ(RunCommand("pdftotext -enc UTF-8 '" + dir.path().string() + "/" + name + ".PDF' - 2>&1", text), 0)
        << name << ": " << text;
    const auto ours = Words(text);
    int total = 0, kept = 0;
    for (const auto& [word, count] : Words(ReadFile(CorpusPath("reference-text/rtf/" + name + ".txt")))) {
      total += count;
      const auto it = ours.find(word);
      kept += std::min(count, it == ours.end() ? 0 : it->second);
    }
    recalls.push_back(total ? static_cast<double>(kept) / total : 1.0);
  }
  std::nth_element(recalls.begin(), recalls.begin() + recalls.size() / 2, recalls.end());
  EXPECT_GE(recalls[recalls.size() / 2], 0.95);
}

}  // namespace
}  // namespace kelvra::test
