#pragma once
// The words of every page of a written PDF with their boxes, the page count and the pictures
// listed, as pdftotext, pdfinfo and pdfimages read them; shared by the tests of pictures in the
// text, beside it and in tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fake_engine_support.h"
#include "pdf_reading.h"

namespace kelvra::test {

// A word of one page.
struct TPageWord {
  int Page;
  TWordBox Box;
};

inline std::vector<TPageWord> PageWords(const std::string& pdf) {
  std::string out;
  // A page without words makes pdftotext say so on its error output, which must not land in the
  // middle of the words.
  EXPECT_EQ(RunCommand("(pdftotext -bbox '" + pdf + "' - 2>/dev/null)", out), 0) << out;
  std::vector<TPageWord> words;
  std::istringstream lines(out);
  int page = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("<page ") != std::string::npos) ++page;
    TWordBox w{};
    char text[512] = {};
    if (std::sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%511[^<]", &w.XMin,
                    &w.YMin, &w.XMax, &w.YMax, text) == 5) {
      w.Text = text;
      words.push_back({page, w});
    }
  }
  return words;
}

inline int PageCount(const std::string& pdf) {
  std::string out;
  EXPECT_EQ(RunCommand("pdfinfo '" + pdf + "'", out), 0) << out;
  std::smatch m;
  return std::regex_search(out, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : 0;
}

// The pictures pdfimages lists (one row a picture drawn).
inline int ListedImages(const std::string& pdf) {
  std::string out;
  EXPECT_EQ(RunCommand("pdfimages -list '" + pdf + "'", out), 0) << out;
  int rows = 0;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (std::regex_search(line, std::regex("^\\s*\\d+\\s+\\d+\\s+image"))) ++rows;
  return rows;
}

// A picture drawn: its page and its box on the page in points (y downwards).
struct TPagePicture {
  int Page;
  double Left, Top, Right, Bottom;
};

// Every picture drawn, page by page, as mutool traces it.
inline std::vector<TPagePicture> PagePictures(const std::string& pdf) {
  std::vector<TPagePicture> pictures;
  const int pages = PageCount(pdf);
  for (int page = 1; page <= pages; ++page)
    for (const TTracedImage& image : TracePage(pdf, page).Images)
      pictures.push_back({page, std::min(image.XMin, image.XMax), std::min(image.YMin, image.YMax),
                          std::max(image.XMin, image.XMax), std::max(image.YMin, image.YMax)});
  return pictures;
}

// Every word of the list appears whole, as often as it is listed.
inline void ExpectWordsWhole(const std::string& pdf, const std::vector<TPageWord>& words,
                             const std::vector<std::string>& expected) {
  std::vector<bool> used(words.size(), false);
  for (const std::string& e : expected) {
    bool found = false;
    for (size_t i = 0; i < words.size() && !found; ++i)
      if (!used[i] && words[i].Box.Text == e) used[i] = found = true;
    EXPECT_TRUE(found) << pdf << ": \"" << e << "\" is not on any page whole";
  }
}

inline std::vector<std::string> Split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

}  // namespace kelvra::test
