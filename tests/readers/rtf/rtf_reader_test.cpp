// The RTF reader on the document store, chosen by the load operation.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <random>
#include <string>
#include <vector>

#include "model/rtf_text.h"
#include "model/text_header.h"
#include "platform/streams.h"
#include "readers/reader_classes.h"
#include "readers/rtf/rtf_corpus.h"
#include "readers/rtf/rtf_reader.h"
#include "readers/rtf_text_io.h"
#include "test_support.h"

namespace kelvra {
namespace {

using namespace std::string_literals;

// Flattened result of one load: Texts holds one string per paragraph, Attrs the per-character
// attributes of that paragraph in the same order, and Status the engine's LoadStatus after the
// read.
struct Loaded {
  std::vector<std::string> Texts;
  std::vector<std::vector<TAttr>> Attrs;
  uint8_t Status = 0;
  // Paragraphs are joined with "|", so "Hello" and "World" give "Hello|World"; a trailing empty
  // paragraph leaves a final "|", as in "A|B|", and no paragraphs give "".
  std::string Joined() const {
    std::string out;
    for (size_t i = 0; i < Texts.size(); ++i) out += (i ? "|" : "") + Texts[i];
    return out;
  }
};

// Reads the string through a fresh TWPRTFTextIo and concatenates the text of every line in each
// paragraph. StartReaderUnits runs first so the reader classes exist before loading, and the
// "AUTO" format leaves the choice of reader to the content.
Loaded Load(const std::string& rtf, const std::string& format = "RTF") {
  StartReaderUnits();
  TWPRTFTextIo engine;
  engine.TextLoadFormat = format;
  TMemoryStream stream(rtf);
  engine.LoadFromStream(stream);
  Loaded out;
  out.Status = engine.LoadStatus;
  for (PTParagraph p = engine.FirstPar; p; p = p->Next) {
    std::string text;
    std::vector<TAttr> attrs;
    for (PTLine l = p->FirstLine; l; l = l->Next) {
      text += LineText(l);
      // A line without an attribute array adds text but no attributes, so a paragraph's Attrs can
      // be shorter than its text.
      if (l->Attrs) attrs.insert(attrs.end(), l->Attrs, l->Attrs + l->Len);
    }
    out.Texts.push_back(text);
    out.Attrs.push_back(attrs);
  }
  return out;
}

// The lookup by name ignores case: the lowercase name must be registered, and creating by the
// mixed-case name must give a TWPRtfReader.
TEST(RtfReader, RegisteredUnderItsName) {
  StartReaderUnits();
  EXPECT_TRUE(ReaderClasses().IsRegistered("twprtfreader"));
  auto reader = ReaderClasses().Create("TWPRTFReader");
  ASSERT_TRUE(reader);
  EXPECT_NE(dynamic_cast<TWPRtfReader*>(reader.get()), nullptr);
}

TEST(RtfReader, ChosenByContent) {
  // No format is named, so only the leading "{\rtf1" can select the RTF reader here.
  const Loaded doc = Load("{\\rtf1\\ansi Hello\\par World}", "AUTO");
  EXPECT_EQ(doc.Status, 0);
  EXPECT_EQ(doc.Joined(), "Hello|World");
}

struct TextCase {
  const char* what;
  std::string rtf;
  std::string text;
};

TEST(RtfReader, SnippetsToDocumentText) {
  // The zero-byte case is a std::string literal, so the embedded NUL reaches the reader instead of
  // ending the C string.
  const TextCase cases[] = {
      {"two paragraphs, text after the end ignored", "{\\rtf1 Hello\\par World}tail", "Hello|World"},
      {"a fragment without the rtf group is read whole", "{\\pard A\\par}\n{\\pard B\\par}", "A|B|"},
      {"hex escape keeps the byte", "{\\rtf1 \\'e4}", "\xE4"},
      {"unicode escape a code page holds replaces its fallback", "{\\rtf1 \\u228?}", "\xE4"},
      {"unicode escape no code page holds keeps its fallback", "{\\rtf1 \\u20013?}", "?"},
      {"\\* with an unknown word skips the group", "{\\rtf1 a{\\*\\unknown x}b}", "ab"},
      {"without \\* the text stays", "{\\rtf1 a{\\unknown x}b}", "axb"},
      {"tilde and escaped brace", "{\\rtf1 a\\~\\{b}", "a {b"},
      {"broken hex escape ends the read", "{\\rtf1 a\\par b\\'4xc}", "a|b"},
      {"a zero byte ends the read", "{\\rtf1 a\0b}"s, "a"},
      {"line", "{\\rtf1 a\\line b}", "a\nb"},
      {"source line breaks", "{\\rtf1 a\r\nb}", "ab"},
      {"backslash before a line break ends the paragraph", "{\\rtf1 a\\\nb\\\r\nc}", "a|b|c"},
      {"page right after par marks the paragraph", "{\\rtf1 a\\par\\page b}", "a|b"},
      {"rtf-code region", "{\\rtf1 \\wprtf1 {\\b}\\wprtf0 }", "{\\b} "},
      {"empty document", "", ""},
      {"unterminated group", "{\\rtf1 {\\b a", "a"},
  };
  // Every case is checked even after one fails, each labelled by its what string.
  for (const TextCase& c : cases) {
    const Loaded doc = Load(c.rtf);
    EXPECT_EQ(doc.Status, 0) << c.what;
    EXPECT_EQ(doc.Joined(), c.text) << c.what;
  }
}

TEST(RtfReader, FlagsOfTheText) {
  const Loaded doc = Load("{\\rtf1 \\b x\\b0 y\\b z\\par\\wprtf1 {c}\\wprtf0 d}");
  ASSERT_EQ(doc.Joined(), "xyz|{c} d");
  // Attribute indices line up with the text: in the first paragraph x, y and z; in the second,
  // indices 0 to 2 are "{c}" inside the RTF-code region and index 3 is the first character after
  // \wprtf0.
  const auto& first = doc.Attrs.at(0);
  EXPECT_TRUE(first[0].Flags & Bit(afsBold));
  EXPECT_FALSE(first[1].Flags & Bit(afsBold));
  EXPECT_TRUE(first[2].Flags & Bit(afsBold));
  const auto& second = doc.Attrs.at(1);
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(second[i].Flags & Bit(afsIsRTFCode)) << i;
  EXPECT_FALSE(second[3].Flags & Bit(afsIsRTFCode));
}

TEST(RtfReader, LongParagraphSpansLineRecords) {
  const std::string word(1000, 'w');
  // Load joins every line record of a paragraph, so each 1000-character word must come back whole
  // however the reader splits it.
  const Loaded doc = Load("{\\rtf1 " + word + "\\par " + word + "}");
  EXPECT_EQ(doc.Texts, (std::vector<std::string>{word, word}));
}

TEST(RtfReader, UpTakesTheSizeOfACharacterInATrimmedLine) {
  // The paragraph end trims the line that holds "a"; the size is read from a kept copy.
  const Loaded doc = Load("{\\rtf1 \\fs24 a\\par\\plain\\up b}");
  ASSERT_EQ(doc.Joined(), "a|b");
  EXPECT_EQ(doc.Attrs.at(1).at(0).Size, 12);
  EXPECT_TRUE(doc.Attrs.at(1).at(0).Flags & Bit(afsSuper));
}

TEST(RtfReader, DeepNestingKeepsWhatWasRead) {
  // A hundred thousand opening braces that never close; the two paragraphs already read must
  // survive with status 0, and "c" is dropped.
  const Loaded doc = Load("{\\rtf1 a\\par b" + std::string(100000, '{') + "c");
  EXPECT_EQ(doc.Status, 0);
  EXPECT_EQ(doc.Joined(), "a|b");
}

// Distinct words of six or more ASCII letters.
std::set<std::string> Words(const std::string& text) {
  std::set<std::string> words;
  std::string word;
  // The loop runs one past the end with a space as sentinel so the last word is flushed; "Reading
  // done" gives only "Reading", since "done" has four letters.
  for (size_t i = 0; i <= text.size(); ++i) {
    const unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
    if (std::isalpha(c) && c < 128) {
      word += static_cast<char>(c);
      continue;
    }
    // Only the letters gathered before a non-ASCII byte are thrown away; letters after it start a
    // new word.
    if (c >= 128) word.clear();  // a word with a non-ASCII letter is not compared
    if (word.size() >= 6) words.insert(word);
    word.clear();
  }
  return words;
}

// Files whose reference text cannot come out of the document text.
const std::map<std::string, std::string> kCorpusExceptions = {
    {"tika-testRTFEmbeddedLink.rtf", "the visible text is the picture of an embedded document"},
};

// Every corpus file loads, and most of the words the reference conversion shows come out.
TEST(RtfReader, CorpusFilesLoadAndTheirTextComesOut) {
  const auto files = test::RtfCorpusFiles();
  // Without corpus files the test is skipped rather than failed.
  if (files.empty()) GTEST_SKIP() << "no RTF corpus beside the checkout";
  for (const auto& file : files) {
    const Loaded doc = Load(test::ReadFile(file.string()), "AUTO");
    EXPECT_EQ(doc.Status, 0) << file;
    // The reference sits two directories up, under reference-text/rtf, with the file's stem and a
    // .txt extension.
    const std::filesystem::path reference =
        file.parent_path().parent_path() / "reference-text" / "rtf" / file.filename().replace_extension(".txt");
    const std::set<std::string> expected = Words(test::ReadFile(reference.string()));
    // Short references and the listed exceptions are still loaded and checked for status, but
    // their words are not compared.
    if (expected.size() < 5 || kCorpusExceptions.count(file.filename().string())) continue;
    std::string all;
    for (const auto& t : doc.Texts) all += t + "\n";
    const std::set<std::string> got = Words(all);
    size_t found = 0;
    for (const std::string& w : expected) found += got.count(w);
    // At least 60 % of the reference's distinct words must appear; 40 expected words need 24
    // found.
    EXPECT_GE(static_cast<double>(found), 0.6 * static_cast<double>(expected.size()))
        << file << ": " << found << " of " << expected.size() << " words";
  }
}

TEST(RtfReader, FuzzedInputsLoadSafely) {
  std::vector<std::string> seeds = {"{\\rtf1{\\fonttbl{\\f0 A;}}\\b x\\par{\\*\\shpinst{\\sp}}\\bin2 ab\\'e4\\wprtf1 }"};
  for (const auto& file : test::RtfCorpusFiles()) {
    std::string data = test::ReadFile(file.string());
    // Seeds are cut to 16 KiB so each mutated load stays short within the two-second budget.
    if (data.size() > 16 * 1024) data.resize(16 * 1024);
    seeds.push_back(std::move(data));
  }
  // The fixed seed repeats the same mutations from run to run, although how many runs fit the
  // deadline depends on the machine.
  std::mt19937 rng(7041);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int runs = 0;
  // The fixed minimum keeps the check below independent of the machine's speed.
  while (runs < 20 || (runs < 20000 && std::chrono::steady_clock::now() < deadline)) {
    std::string input = seeds[rng() % seeds.size()];
    // Each input gets one to six edits: a byte replaced by one of the RTF-significant characters
    // in kBytes, or a copy of up to 32 bytes from elsewhere inserted at a random point.
    for (int e = 0, n = 1 + static_cast<int>(rng() % 6); e < n && !input.empty(); ++e) {
      const size_t at = rng() % input.size();
      static const char kBytes[] = "{}\\'0-9*\r\n ";
      if (rng() % 2) {
        // sizeof kBytes - 1 leaves out the terminating NUL, so it is never written into the input.
        input[at] = kBytes[rng() % (sizeof kBytes - 1)];
      } else {
        input.insert(at, input.substr(rng() % input.size(), 1 + rng() % 32));
      }
    }
    const Loaded doc = Load(input);
    // Every mutated input must load with status 0 and yield at least one paragraph.
    ASSERT_EQ(doc.Status, 0);
    ASSERT_FALSE(doc.Texts.empty());
    ++runs;
  }
  EXPECT_GT(runs, 10);
  std::printf("%d mutated documents loaded\n", runs);
}

}  // namespace
}  // namespace kelvra
