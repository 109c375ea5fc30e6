// Text faces asked for with the symbol character set: in the default mode and both subset modes
// they are referenced or subset like any text face, while a real symbol face (Wingdings) still
// goes in whole; their letters are drawn by both readers of the PDF.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fake_engine_support.h"
#include "pdf_reading.h"
#include "test_support.h"

namespace kelvra::test {
namespace {

constexpr const char* kFixture = "rtf-symbol-charset-text-faces";

// An RTF file converted in one font mode (the harness's --fonts value; empty: the default).
std::string Converted(const TempDir& dir, const std::string& mode, const std::string& rtf) {
  const std::string out = dir.file((mode.empty() ? "default" : mode) + "-" + std::filesystem::path(rtf).stem().string());
  std::filesystem::create_directories(out);
  std::string output;
  EXPECT_EQ(RunCommand("'" + BinPath("kelvra-bench") + "'" + (mode.empty() ? "" : " --fonts " + mode) + " --out '" +
                           out + "' '" + rtf + "'",
                       output),
            0)
      << output;
  return out + "/" + std::filesystem::path(rtf).stem().string() + ".PDF";
}

// pdffonts' lines: name, type, encoding, emb, sub, uni, object, generation.
std::vector<std::vector<std::string>> FontRows(const std::string& pdf) {
  std::string out;
  EXPECT_EQ(RunCommand("pdffonts '" + pdf + "'", out), 0) << out;
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::vector<std::string> row;
    for (std::string f; fields >> f;) row.push_back(f);
    if (row.size() >= 7 && row[1] == "TrueType") rows.push_back(row);
  }
  return rows;
}

// Dark pixels of a page rendered in grey at 72 dpi by one reader, a byte a pixel.
struct TGreyPage {
  int Width = 0, Height = 0;
  std::string Pixels;
  // The share of dark pixels in a box of points.
  double Ink(const TWordBox& w) const {
    long dark = 0, all = 0;
    for (int y = static_cast<int>(w.YMin); y < static_cast<int>(w.YMax) && y < Height; ++y)
      for (int x = static_cast<int>(w.XMin); x < static_cast<int>(w.XMax) && x < Width; ++x, ++all)
        dark += static_cast<unsigned char>(Pixels[static_cast<size_t>(y) * Width + x]) < 128;
    return all ? static_cast<double>(dark) / all : 0;
  }
};

TGreyPage Rendered(const std::string& pdf, bool poppler, const TempDir& dir) {
  const std::string pgm = dir.file(poppler ? "poppler.pgm" : "mupdf.pgm");
  std::string out;
  const std::string command =
      poppler ? "pdftoppm -r 72 -gray -singlefile '" + pdf + "' > '" + pgm + "'"
              : "mutool draw -q -r 72 -c gray -o '" + pgm + "' '" + pdf + "' 1";
  EXPECT_EQ(RunCommand(command, out), 0) << out;
  TGreyPage page;
  std::istringstream in(ReadFile(pgm));
  std::string magic;
  int max = 0;
  in >> magic >> page.Width >> page.Height >> max;
  in.get();
  page.Pixels.assign(std::istreambuf_iterator<char>(in), {});
  if (magic != "P5" || page.Pixels.size() < static_cast<size_t>(page.Width) * page.Height) page = {};
  return page;
}

TEST(SymbolCharsetFaces, TextFacesStaySmallAndDrawTheirLetters) {
  TempDir dir;
  // The same document with its text faces asked for in the ANSI character set.
  std::string ansi = ReadFile(FixturePath(std::string(kFixture) + ".rtf"));
  for (const char* face : {"Arial;", "Courier New;", "Times New Roman;"})
    for (size_t at; (at = ansi.find("\\fcharset2 " + std::string(face))) != std::string::npos;)
      ansi.replace(at, sizeof "\\fcharset2" - 1, "\\fcharset0");
  ASSERT_NE(ansi.find("\\fcharset2 Wingdings"), std::string::npos);
  WriteFile(dir.file("ansi.rtf"), ansi);
  for (const std::string mode : {"", "subset-used", "subset-charsets"}) {
    SCOPED_TRACE("mode " + (mode.empty() ? std::string("default") : mode));
    const std::string pdf = Converted(dir, mode, FixturePath(std::string(kFixture) + ".rtf"));
    std::string check;
    ASSERT_EQ(RunCommand("qpdf --check '" + pdf + "'", check), 0) << check;
    // Five text faces embedded whole made it some 1.9 MB in every one of these modes. Referenced
    // it stays small; subset it costs about what the same faces cost as ANSI text.
    if (mode.empty()) {
      EXPECT_LT(std::filesystem::file_size(pdf), 60'000u);
    } else {
      const auto ansiSize = std::filesystem::file_size(Converted(dir, mode, dir.file("ansi.rtf")));
      EXPECT_LT(std::filesystem::file_size(pdf), ansiSize * 5 / 4) << ansiSize;
    }

    // Wingdings goes in whole (no subset tag); the text faces are referenced or subset.
    bool wingdings = false;
    for (const auto& row : FontRows(pdf)) {
      const std::string& name = row[0];
      const bool embedded = row[row.size() - 5] == "yes", subset = row[row.size() - 4] == "yes";
      if (name.find("Wingdings") != std::string::npos) {
        wingdings = true;
        EXPECT_TRUE(embedded && !subset) << name;
      } else {
        EXPECT_TRUE(!embedded || subset) << name << " embedded whole";
      }
    }
    EXPECT_TRUE(wingdings);

    // The letters read back as letters, and both readers draw them with about the ink of the
    // words in the plain face; the two Wingdings marks are drawn too.
    const std::vector<TWordBox> words = WordBoxes(pdf);
    for (const bool poppler : {true, false}) {
      SCOPED_TRACE(poppler ? "poppler" : "MuPDF");
      const TGreyPage page = Rendered(pdf, poppler, dir);
      ASSERT_GT(page.Width, 0);
      double plain = 1;
      for (const char* word : {"ALPHA", "CHARLIE", "ECHO", "INDIA"}) {
        const TWordBox* box = FindWord(words, word);
        ASSERT_NE(box, nullptr) << word;
        plain = std::min(plain, page.Ink(*box));
      }
      ASSERT_GT(plain, 0.05);
      for (const char* word : {"BRAVO", "DELTA", "FOXTROT", "GOLF", "HOTEL"}) {
        const TWordBox* box = FindWord(words, word);
        ASSERT_NE(box, nullptr) << word;
        EXPECT_GT(page.Ink(*box), plain / 2) << word;
      }
      // The marks between "check" and "box", and between "box" and "KILO".
      const TWordBox *check = FindWord(words, "check"), *box = FindWord(words, "box"), *kilo = FindWord(words, "KILO");
      ASSERT_TRUE(check && box && kilo);
      for (const auto& [before, after] : {std::pair{check, box}, std::pair{box, kilo}}) {
        const TWordBox mark{"", before->XMax + 1, before->YMin, after->XMin - 1, before->YMax};
        EXPECT_GT(page.Ink(mark), 0.02) << "after " << before->Text;
      }
    }
  }
}

}  // namespace
}  // namespace kelvra::test
