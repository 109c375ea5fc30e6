// Bounded random-mutation fuzzing of the RTF syntax: every mutated input must be read to its end
// without a crash, a sanitizer report or a hang. The seed is fixed, so a failure repeats.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "readers/rtf/rtf_corpus.h"
#include "readers/rtf/rtf_recording_scanner.h"
#include "test_support.h"

namespace kelvra {
namespace {

std::vector<std::string> SeedInputs() {
  std::vector<std::string> seeds = {
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs20 Hello "
      "\\b bold\\b0 \\'e4\\u228?\\par World\\line x\\tab y}",
      "{\\rtf1{\\*\\shpinst{\\sp{\\sn a}{\\sv \\{b}}}{\\shprslt r{\\pict\\pngblip 89504e47}}}}",
      "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\\\\y\"}{\\fldrslt link}}\\wprtf1 {\\b}\\wprtf0 }",
      "{\\rtf1{\\pict\\wmetafile8\\picwgoal1440 0102\\bin3 abc 0304}{\\header h\\par}{\\footnote f}}",
      "{\\rtf1{\\*\\listtable{\\list{\\listlevel{\\leveltext\\'02\\'00.;}}}}{\\pntext 1.}\\pard\\ls1 a\\\n b}",
  };
  for (const auto& file : test::RtfCorpusFiles()) {
    std::string data = test::ReadFile(file.string());
    if (data.size() > 16 * 1024) data.resize(16 * 1024);  // keep each run quick
    seeds.push_back(std::move(data));
  }
  return seeds;
}

std::string Mutate(std::string data, std::mt19937& rng) {
  static const char kSpecial[] = "{}\\'*0123456789-abf ;\r\n";
  const int edits = 1 + static_cast<int>(rng() % 8);
  for (int e = 0; e < edits; ++e) {
    const size_t size = data.size();
    const size_t at = size ? rng() % size : 0;
    switch (rng() % 6) {
      case 0:  // flip a byte
        if (size) data[at] = static_cast<char>(rng());
        break;
      case 1:  // insert a syntax byte
        data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), kSpecial[rng() % (sizeof kSpecial - 1)]);
        break;
      case 2:  // drop a range
        if (size) data.erase(at, 1 + rng() % 16);
        break;
      case 3:  // duplicate a range
        if (size) data.insert(at, data.substr(at, 1 + rng() % 64));
        break;
      case 4:  // insert a control word that takes data or changes state
      {
        static const char* kWords[] = {"\\bin", "\\bin5 ", "\\bin-3", "\\bin99999999999", "\\'", "\\*\\", "\\wprtf1 ",
                                       "\\pict ", "\\shpinst ", "\\fldinst ", "\\pntxta ", "{{{{", "}}}}", "\\\r"};
        data.insert(at, kWords[rng() % (sizeof kWords / sizeof *kWords)]);
        break;
      }
      default:  // truncate
        data.resize(at);
        break;
    }
  }
  return data;
}

TEST(RtfFuzz, MutatedInputsReadSafely) {
  const std::vector<std::string> seeds = SeedInputs();
  std::mt19937 rng(20261214);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int runs = 0;
  // A fixed minimum keeps the check independent of the machine's speed; the deadline only
  // bounds the extra rounds a fast machine adds.
  while (runs < 200 || (runs < 200000 && std::chrono::steady_clock::now() < deadline)) {
    const std::string input = Mutate(seeds[rng() % seeds.size()], rng);
    test::RecordingScanner scanner(input);
    scanner.ReadRtf();
    ASSERT_LE(scanner.Consumed(), input.size());
    ASSERT_EQ(scanner.GroupDepth(), 0);
    ++runs;
  }
  EXPECT_GT(runs, 100);
  std::printf("%d mutated inputs from %zu seeds\n", runs, seeds.size());
}

}  // namespace
}  // namespace kelvra
