#pragma once
// What other programs read in a written PDF: the words and their boxes (pdftotext -bbox), the
// lines of its text (pdftotext -layout), and the glyphs and filled shapes that are painted
// (mutool trace).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fake_engine_support.h"

namespace kelvra::test {

// A word of a PDF's text with its box, as pdftotext -bbox gives it (points, y downwards).
struct TWordBox {
  std::string Text;
  double XMin, YMin, XMax, YMax;
};

inline std::vector<TWordBox> WordBoxes(const std::string& pdf) {
  std::string out;
  EXPECT_EQ(RunCommand("pdftotext -bbox '" + pdf + "' -", out), 0) << out;
  std::vector<TWordBox> words;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    TWordBox w{};
    char text[512] = {};
    if (std::sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%511[^<]", &w.XMin,
                    &w.YMin, &w.XMax, &w.YMax, text) == 5) {
      w.Text = text;
      words.push_back(w);
    }
  }
  return words;
}

inline const TWordBox* FindWord(const std::vector<TWordBox>& words, const std::string& text) {
  for (const TWordBox& w : words)
    if (w.Text == text) return &w;
  return nullptr;
}

// The non-blank lines of pdftotext -layout, each with its runs of blanks made one space.
inline std::vector<std::string> LayoutLines(const std::string& pdf) {
  std::string out;
  EXPECT_EQ(RunCommand("pdftotext -layout -enc UTF-8 '" + pdf + "' -", out), 0) << out;
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string joined, w;
    while (words >> w) joined += (joined.empty() ? "" : " ") + w;
    if (!joined.empty()) lines.push_back(joined);
  }
  return lines;
}

// What mutool trace reports of a page: every glyph with its font and size, and every filled
// path with its colour and box. Coordinates are those of the trace: the page's own space in
// points, y upwards from the bottom edge.
struct TTracedGlyph {
  std::string Unicode, Font;
  double Size, X, Y;
};
struct TTracedFill {
  std::vector<double> Color;  // components in the colour space
  double XMin, YMin, XMax, YMax;
};
// A picture painted: the box it fills on the page and its own size in pixels.
struct TTracedImage {
  double XMin, YMin, XMax, YMax;
  int Width, Height;
};
struct TTrace {
  std::vector<TTracedGlyph> Glyphs;
  std::vector<TTracedFill> Fills;
  std::vector<TTracedImage> Images;

  // The glyphs of the first run of consecutive glyphs that spells text; empty when none does.
  std::vector<TTracedGlyph> Word(const std::string& text) const {
    for (size_t i = 0; i + text.size() <= Glyphs.size(); ++i) {
      size_t n = 0;
      while (n < text.size() && Glyphs[i + n].Unicode == text.substr(n, 1)) ++n;
      if (n == text.size()) return {Glyphs.begin() + static_cast<long>(i), Glyphs.begin() + static_cast<long>(i + n)};
    }
    return {};
  }
};

inline std::string TraceAttribute(const std::string& line, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const size_t at = line.find(key);
  if (at == std::string::npos) return {};
  const size_t start = at + key.size();
  return line.substr(start, line.find('"', start) - start);
}

inline TTrace TracePage(const std::string& pdf, int page = 1) {
  std::string out;
  EXPECT_EQ(RunCommand("mutool trace '" + pdf + "' " + std::to_string(page), out), 0) << out;
  TTrace trace;
  std::istringstream in(out);
  std::string font;
  double size = 0;
  TTracedFill* fill = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (line.find("<span ") != std::string::npos) {
      font = TraceAttribute(line, "font");
      size = std::atof(TraceAttribute(line, "trm").c_str());
    } else if (line.find("<g ") != std::string::npos) {
      trace.Glyphs.push_back({TraceAttribute(line, "unicode"), font, size,
                              std::atof(TraceAttribute(line, "x").c_str()),
                              std::atof(TraceAttribute(line, "y").c_str())});
    } else if (line.find("<fill_path ") != std::string::npos) {
      TTracedFill f{{}, 1e9, 1e9, -1e9, -1e9};
      std::istringstream color(TraceAttribute(line, "color"));
      for (double c; color >> c;) f.Color.push_back(c);
      trace.Fills.push_back(f);
      fill = &trace.Fills.back();
    } else if (line.find("<fill_image ") != std::string::npos) {
      // An unrotated picture: "width 0 0 height x y".
      std::istringstream m(TraceAttribute(line, "transform"));
      double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
      m >> a >> b >> c >> d >> e >> f;
      trace.Images.push_back({e, f, e + a, f + d, std::atoi(TraceAttribute(line, "width").c_str()),
                              std::atoi(TraceAttribute(line, "height").c_str())});
    } else if (line.find("</fill_path>") != std::string::npos) {
      fill = nullptr;
    } else if (fill && (line.find("<moveto ") != std::string::npos || line.find("<lineto ") != std::string::npos)) {
      const double x = std::atof(TraceAttribute(line, "x").c_str()), y = std::atof(TraceAttribute(line, "y").c_str());
      fill->XMin = std::min(fill->XMin, x);
      fill->XMax = std::max(fill->XMax, x);
      fill->YMin = std::min(fill->YMin, y);
      fill->YMax = std::max(fill->YMax, y);
    }
  }
  return trace;
}

// The width and height in pixels of each image the pages draw, one a drawing, as pdfimages -list
// gives them.
inline std::vector<std::pair<int64_t, int64_t>> ListedImageSizes(const std::string& pdf) {
  std::string out;
  EXPECT_EQ(RunCommand("pdfimages -list '" + pdf + "'", out), 0) << out;
  std::vector<std::pair<int64_t, int64_t>> sizes;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    int page = 0, num = 0;
    std::string type;
    int64_t width = 0, height = 0;
    if (fields >> page >> num >> type >> width >> height) sizes.emplace_back(width, height);
  }
  return sizes;
}

}  // namespace kelvra::test
