// Every RTF file of the shared corpus reads to its end, and its text comes out: most of the
// words the reference conversion shows appear in what was read.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "readers/rtf/rtf_corpus.h"
#include "readers/rtf/rtf_recording_scanner.h"

namespace kelvra {
namespace {

// Distinct words of six or more ASCII letters.
std::set<std::string> Words(const std::string& text) {
  std::set<std::string> words;
  std::string word;
  for (size_t i = 0; i <= text.size(); ++i) {
    const unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
    if (std::isalpha(c) && c < 128) {
      word += static_cast<char>(c);
      continue;
    }
    if (c >= 128) word.clear();  // a word with a non-ASCII letter is not compared
    if (word.size() >= 6) words.insert(word);
    word.clear();
  }
  return words;
}

// Files whose reference text cannot come out of the document text.
const std::map<std::string, std::string> kExceptions = {
    {"pandoc-tables.rtf", "a fragment without the RTF header: the read ends with its first group"},
    {"tika-testRTFEmbeddedLink.rtf", "the visible text is the picture of an embedded document"},
};

TEST(RtfCorpus, EveryFileReadsAndItsTextComesOut) {
  const auto files = test::RtfCorpusFiles();
  if (files.empty()) GTEST_SKIP() << "no RTF corpus beside the checkout";
  for (const auto& file : files) {
    test::RecordingScanner scanner(test::ReadFile(file.string()));
    scanner.ReadRtf();
    EXPECT_EQ(scanner.GroupDepth(), 0) << file;
    const std::filesystem::path reference =
        file.parent_path().parent_path() / "reference-text" / "rtf" / file.filename().replace_extension(".txt");
    const std::set<std::string> expected = Words(test::ReadFile(reference.string()));
    if (expected.size() < 5 || kExceptions.count(file.filename().string())) continue;
    const std::set<std::string> got = Words(scanner.Text());
    size_t found = 0;
    for (const std::string& w : expected) found += got.count(w);
    const double share = static_cast<double>(found) / static_cast<double>(expected.size());
    EXPECT_GE(share, 0.6) << file;
  }
}

}  // namespace
}  // namespace kelvra
