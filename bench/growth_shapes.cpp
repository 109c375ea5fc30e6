#include "bench/growth_shapes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace kelvra::bench {
namespace {

// Words from a fixed list by a fixed seed: the same size gives the same document.
std::string_view NextWord(unsigned& seed) {
  static constexpr std::string_view kWords[] = {"converter", "page",   "line",  "paragraph", "the",   "of",
                                                "document",  "fox",    "quick", "brown",     "jumps", "over",
                                                "lazy",      "dog",    "text",  "measured",  "font",  "and"};
  seed = seed * 1103515245u + 12345u;
  return kWords[(seed >> 16) % std::size(kWords)];
}

class TProse {
 public:
  std::string Words(size_t chars) {
    std::string text;
    while (text.size() < chars) {
      if (!text.empty()) text += ' ';
      text += NextWord(seed_);
    }
    return text;
  }

 private:
  unsigned seed_ = 12345;
};

std::string Num(int n) { return std::to_string(n); }

constexpr std::string_view kRtfHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\n";

// RTF text inside a bookmark of that name.
std::string Bookmarked(const std::string& name, const std::string& text) {
  return "{\\*\\bkmkstart " + name + "}" + text + "{\\*\\bkmkend " + name + "}";
}

// Text with a header and a footer that number every page: "Page N of M".
std::string HeaderDocument(int paragraphs) {
  TProse prose;
  std::string rtf(kRtfHead);
  const std::string numbering =
      "\\pard Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}\\par}\n";
  rtf += "{\\header" + numbering;
  rtf += "{\\footer" + numbering;
  for (int i = 0; i < paragraphs; ++i) rtf += "\\pard " + prose.Words(60) + "\\par\n";
  return rtf + "}";
}

// A header of as many one-word lines over 200 pages of a paragraph each: about 24 of its lines
// fit the room a header may take, the rest are cut on every page.
std::string HeaderLinesDocument(int lines) {
  TProse prose;
  std::string rtf(kRtfHead);
  rtf += "{\\header";
  for (int i = 0; i < lines; ++i) rtf += "\\pard H" + Num(i) + "\\par\n";
  rtf += "}\n";
  for (int i = 0; i < 200; ++i) rtf += "\\pard " + prose.Words(400) + (i < 199 ? "\\page\n" : "\\par\n");
  return rtf + "}";
}

// A bookmark around the first word of every paragraph.
std::string BookmarkDocument(int bookmarks) {
  TProse prose;
  std::string rtf(kRtfHead);
  for (int i = 0; i < bookmarks; ++i) {
    const std::string name = "mark" + Num(i);
    rtf += "\\pard" + Bookmarked(name, "Entry " + Num(i)) + " " + prose.Words(60) + "\\par\n";
  }
  return rtf + "}";
}

// HTML paragraphs that each open with a named anchor.
std::string AnchorDocument(int anchors) {
  TProse prose;
  std::string html = "<html><body>\n";
  for (int i = 0; i < anchors; ++i)
    html += "<p><a name=\"a" + Num(i) + "\">Entry " + Num(i) + "</a> " + prose.Words(60) + "</p>\n";
  return html + "</body></html>\n";
}

// A table of contents of page references, then one section of about a page per entry, each
// opening with the bookmark its entry refers to.
std::string TocDocument(int entries) {
  TProse prose;
  std::string rtf(kRtfHead);
  for (int i = 0; i < entries; ++i)
    rtf += "\\pard Section " + Num(i) + "\\tab {\\field{\\*\\fldinst PAGEREF sec" + Num(i) +
           " \\\\h}{\\fldrslt 1}}\\par\n";
  for (int i = 0; i < entries; ++i) {
    rtf += "\\pard" + Bookmarked("sec" + Num(i), "Section " + Num(i)) + "\\par\n";
    for (int p = 0; p < 10; ++p) rtf += "\\pard " + prose.Words(400) + "\\par\n";
  }
  return rtf + "}";
}

// A style sheet in which every style is based on the one before it, and a paragraph in each.
std::string StyleChainDocument(int styles) {
  TProse prose;
  std::string rtf(kRtfHead);
  rtf += "{\\stylesheet{\\s0\\f0\\fs20 Normal;}\n";
  for (int i = 1; i < styles; ++i)
    rtf += "{\\s" + Num(i) + "\\sbasedon" + Num(i - 1) + "\\fs" + Num(16 + i % 12) + (i % 3 == 0 ? "\\b" : "") +
           "\\li" + Num(i % 7 * 20) + " Style " + Num(i) + ";}\n";
  rtf += "}\n";
  for (int i = 0; i < styles; ++i) rtf += "\\pard\\plain\\s" + Num(i) + " " + prose.Words(60) + "\\par\n";
  return rtf + "}";
}

// An HTML style block of one class rule per selector, and a paragraph of each class.
std::string CssBlockDocument(int selectors) {
  TProse prose;
  std::string html = "<html><head><style><!--\n";
  char colour[8];
  for (int i = 0; i < selectors; ++i) {
    std::snprintf(colour, sizeof colour, "%06x", (i * 2654435761u) & 0xFFFFFF);
    html += "p.c" + Num(i) + " {color:#" + colour + "; margin-left:" + Num(i % 9) + "pt}\n";
  }
  html += "--></style></head><body>\n";
  for (int i = 0; i < selectors; ++i)
    html += "<p class=\"c" + Num(i) + "\">" + prose.Words(60) + "</p>\n";
  return html + "</body></html>\n";
}

// Paragraphs numbered by older-style numbering groups, each with a definition of its own.
std::string ListDocument(int definitions) {
  TProse prose;
  std::string rtf(kRtfHead);
  for (int i = 0; i < definitions; ++i)
    rtf += "\\pard{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnindent360{\\pntxtb " + Num(i % 97) +
           "-}{\\pntxta ." + Num(i) + "}}\\fi-360\\li360 " + prose.Words(60) + "\\par\n";
  return rtf + "}";
}

// Older-style numbering in which every paragraph defines its own list by a distinct indent.
std::string PnIndentDocument(int paragraphs) {
  std::string rtf(kRtfHead);
  for (int i = 0; i < paragraphs; ++i)
    rtf += "\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart" + Num(i % 50 + 1) + "\\pnindent" + Num(100 + i) +
           "{\\pntxta .}} Item " + Num(i) + "\\par\n";
  return rtf + "}";
}

// A bookmark per paragraph, and a page number field whose result holds a bookmark of its own,
// which the computed result replaces.
std::string FieldBookmarkDocument(int paragraphs) {
  TProse prose;
  std::string rtf(kRtfHead);
  for (int i = 0; i < paragraphs; ++i) {
    const std::string own = "own" + Num(i), inner = "b" + Num(i);
    rtf += "\\pard" + Bookmarked(own, "Entry " + Num(i)) + " p={\\field{\\*\\fldinst PAGE}{\\fldrslt " +
           Bookmarked(inner, "1") + "}} " + prose.Words(40) + "\\par\n";
  }
  return rtf + "}";
}

// One bookmark and as many page references to it.
std::string SamePageRefDocument(int references) {
  TProse prose;
  std::string rtf(kRtfHead);
  rtf += "\\pard" + Bookmarked("target", "Target") + "\\par\n";
  for (int i = 0; i < references; ++i)
    rtf += "\\pard See page {\\field{\\*\\fldinst PAGEREF target \\\\h}{\\fldrslt 1}} " + prose.Words(40) +
           "\\par\n";
  return rtf + "}";
}

// A picture placed at every paragraph, beside which the paragraph's lines wrap.
std::string FloatDocument(int pictures) {
  TProse prose;
  std::string rtf(kRtfHead);
  for (int i = 0; i < pictures; ++i)
    rtf += "\\pard{\\pict\\dibitmap0\\picw4\\pich4\\picwgoal720\\pichgoal720\\ppar\\relx0\\rely0\\picwrap0\n"
           "2800000004000000040000000100180000000000300000000000000000000000\n"
           "00000000000000000000ff0000ff0000ff0000ff0000ff0000ff0000ff0000ff\n"
           "0000ff0000ff0000ff0000ff0000ff0000ff0000ff0000ff}" +
           prose.Words(120) + "\\par\n";
  return rtf + "}";
}

// One paragraph of as many pictures placed with the text wrapping round them, ten words after
// each: in RTF square-wrapped at the paragraph's top left, in HTML floated left.
std::string OneParagraphFloatsRtf(int pictures) {
  std::string rtf(kRtfHead);
  rtf += "\\pard ";
  for (int i = 0; i < pictures; ++i) {
    rtf += "{\\pict\\ppar\\picwrap1\\relx0\\rely0\\picwgoal1500\\pichgoal300\\dibitmap0\\picw2\\pich2 "
           "280000000200000002000000010018000000000010000000130b0000130b000000000000000000000000ff0000ff00000000ff0000ff0000}";
    for (int j = 0; j < 10; ++j) rtf += "w" + Num(i * 10 + j) + " ";
  }
  return rtf + "LAST\\par}";
}

std::string OneParagraphFloatsHtml(int pictures) {
  // The picture file need not be there: each keeps the size the page gives it.
  std::string html = "<html><body><p>";
  for (int i = 0; i < pictures; ++i) {
    html += "<img src=\"red.bmp\" align=\"left\" width=\"100\" height=\"20\">";
    for (int j = 0; j < 10; ++j) html += "w" + Num(i * 10 + j) + " ";
  }
  return html + "LAST</p></body></html>\n";
}

// One paragraph of as many 1 x 1 pictures floated left, between two words: they stand side by side
// in rows beside the text, and the paragraph is broken again, its floats taken back and placed
// anew, wherever pagination places it.
std::string OneParagraphTinyFloatsHtml(int pictures) {
  std::string html = "<html><body><p>ALPHA ";
  for (int i = 0; i < pictures; ++i) html += "<img src=\"red.bmp\" align=\"left\" width=\"1\" height=\"1\">";
  return html + " BRAVO</p></body></html>\n";
}

// As many paragraphs, each a picture floated left or right (every third on the right) with a
// short caption beside it: the floats stack beside each other and run over many pages.
std::string CaptionedFloatsHtml(int paragraphs) {
  std::string html = "<html><body>";
  for (int i = 0; i < paragraphs; ++i)
    html += std::string("<p><img src=\"red.bmp\" align=\"") + (i % 3 == 2 ? "right" : "left") +
            "\" width=\"" + Num(100 + i % 4 * 20) + "\" height=\"60\">P" + Num(i) + " caption words</p>";
  return html + "</body></html>\n";
}

// A list table of as many single-level lists, their overrides (as many as the reader keeps) and
// a paragraph in each list.
std::string ListTableDocument(int lists) {
  constexpr int kOverrides = 2000;
  TProse prose;
  std::string rtf(kRtfHead);
  rtf += "{\\*\\listtable\n";
  for (int i = 1; i <= lists; ++i)
    rtf += "{\\list\\listtemplateid" + Num(i) + "{\\listlevel\\levelnfc" + Num(i % 5) +
           "\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li" +
           Num(360 + i % 9 * 20) + "}\\listid" + Num(i) + "}\n";
  rtf += "}{\\*\\listoverridetable\n";
  for (int i = 1; i <= std::min(lists, kOverrides); ++i)
    rtf += "{\\listoverride\\listid" + Num(i) + "\\listoverridecount0\\ls" + Num(i) + "}\n";
  rtf += "}\n";
  for (int i = 0; i < lists; ++i)
    rtf += "\\pard\\ls" + Num(i % std::min(lists, kOverrides) + 1) + "\\ilvl0 " + prose.Words(40) + "\\par\n";
  return rtf + "}";
}

// One nine-level list and as many list overrides, each of which replaces all nine levels with a
// format of its own that restarts its count, and a paragraph in each override at one of its levels.
std::string OverrideDocument(int overrides) {
  TProse prose;
  const auto level = [](int k) {
    return "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'0" + Num(k) + ".;}{\\levelnumbers\\'01;}\\fi-360\\li" +
           Num(720 * (k + 1)) + "}";
  };
  std::string levels;
  for (int k = 0; k < 9; ++k) levels += level(k);
  std::string rtf(kRtfHead);
  rtf += "{\\*\\listtable{\\list\\listtemplateid1" + levels + "\\listid1}}\n{\\*\\listoverridetable\n";
  for (int i = 1; i <= overrides; ++i) {
    rtf += "{\\listoverride\\listid1\\listoverridecount9";
    for (int k = 0; k < 9; ++k) rtf += "{\\lfolevel\\listoverridestartat\\listoverrideformat" + level(k) + "}";
    rtf += "\\ls" + Num(i) + "}\n";
  }
  rtf += "}\n";
  for (int i = 1; i <= overrides; ++i)
    rtf += "\\pard\\ls" + Num(i) + "\\ilvl" + Num(i % 9) + " " + prose.Words(40) + "\\par\n";
  return rtf + "}";
}

// Embedded objects of class names no one registered. The names are new on every call: the
// registry remembers the names whose creation failed for the life of the process.
std::string ObjectDocument(int objects) {
  static unsigned generation = 0;
  ++generation;
  TProse prose;
  std::string rtf(kRtfHead);
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto hex = [](std::string& out, uint8_t b) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  };
  for (int i = 0; i < objects; ++i) {
    if (i % 4 == 0) rtf += "\\pard " + prose.Words(40) + " ";
    const std::string name = "TUnknownObject" + Num(static_cast<int>(generation)) + "x" + Num(i);
    std::string data;
    hex(data, 0x11);  // the object stream's signature, little-endian
    hex(data, 0x0E);
    hex(data, static_cast<uint8_t>(name.size() + 1));
    hex(data, 0);
    for (char c : name) hex(data, static_cast<uint8_t>(c));
    hex(data, 0);
    rtf += "{\\*\\zedozed " + data + "}";
    if (i % 4 == 3) rtf += "\\par\n";
  }
  return rtf + "\\par}";
}

// One row of as many cells as the size, then as many rows of three cells.
std::string TableDocument(int size) {
  TProse prose;
  std::string html = "<html><body>\n<table border=\"1\"><tr>";
  for (int i = 0; i < size; ++i) html += "<td>" + Num(i) + "</td>";
  html += "</tr></table>\n<table border=\"1\">\n";
  for (int i = 0; i < size; ++i)
    html += "<tr><td>Row " + Num(i) + "</td><td>" + prose.Words(50) + "</td><td>" + prose.Words(20) + "</td></tr>\n";
  return html + "</table>\n</body></html>\n";
}

}  // namespace

std::string GeneratedText(int pages) {
  // About 40 lines of 80 characters a page at the converter's page and font.
  std::string text;
  unsigned seed = 12345;
  const int lines = pages * 48;
  for (int l = 0; l < lines; ++l) {
    std::string line;
    while (line.size() < 72) {
      line += NextWord(seed);
      line += ' ';
    }
    text += line + "\r\n";
  }
  return text;
}

const std::vector<TGrowthShape>& GrowthShapes() {
  static const std::vector<TGrowthShape> shapes{
      {"text", ".txt", "pages", 100, GeneratedText},
      {"header", ".rtf", "paragraphs", 10000, HeaderDocument},
      {"bookmarks", ".rtf", "bookmarks", 6000, BookmarkDocument},
      {"anchors", ".html", "anchors", 5000, AnchorDocument},
      {"toc", ".rtf", "entries", 100, TocDocument},
      {"styles", ".rtf", "styles", 5000, StyleChainDocument},
      {"cssblock", ".html", "selectors", 5000, CssBlockDocument},
      {"lists", ".rtf", "definitions", 5000, ListDocument},
      {"objects", ".rtf", "objects", 20000, ObjectDocument},
      {"table", ".html", "cells and rows", 1500, TableDocument},
      {"pnindents", ".rtf", "paragraphs", 20000, PnIndentDocument},
      {"fieldbookmarks", ".rtf", "paragraphs", 2000, FieldBookmarkDocument},
      {"samepageref", ".rtf", "references", 2000, SamePageRefDocument},
      {"floats", ".rtf", "pictures", 2000, FloatDocument},
      {"listtable", ".rtf", "lists", 4000, ListTableDocument},
      {"overrides", ".rtf", "list overrides", 200, OverrideDocument},
      {"onepar-floats", ".rtf", "pictures", 500, OneParagraphFloatsRtf},
      {"onepar-floats-html", ".html", "pictures", 500, OneParagraphFloatsHtml},
      {"captioned-floats-html", ".html", "paragraphs", 500, CaptionedFloatsHtml},
      {"tiny-floats-html", ".html", "pictures", 4000, OneParagraphTinyFloatsHtml},
      {"header-lines", ".rtf", "header lines", 400, HeaderLinesDocument},
  };
  return shapes;
}

const TGrowthShape* FindGrowthShape(std::string_view name) {
  for (const TGrowthShape& shape : GrowthShapes())
    if (shape.Name == name) return &shape;
  return nullptr;
}

}  // namespace kelvra::bench
