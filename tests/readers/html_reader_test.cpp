// The HTML reader: text, paragraphs, lists, character formats, links, bookmarks, tables, styles,
// and the real HTML files of the corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/id_lists.h"
#include "model/numbering_styles.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "model/wp_object.h"
#include "platform/streams.h"
#include "platform/text.h"
#include "readers/html/html_reader.h"
#include "readers/reader_classes.h"
#include "readers/rtf_text_io.h"
#include "readers/style_collection.h"
#include "test_support.h"

namespace kelvra {
namespace {

std::unique_ptr<TWPRTFTextIo> LoadHtml(const std::string& html, TWPStyleCollection* styles = nullptr,
                                       std::unique_ptr<TWPRTFTextIo> engine = nullptr) {
  if (!engine) {
    engine = std::make_unique<TWPRTFTextIo>();
    engine->FullColors = 1;
  }
  engine->StyleCollection = styles;
  engine->TextLoadFormat = "HTML";
  TMemoryStream stream(html);
  engine->LoadFromStream(stream);
  EXPECT_EQ(engine->LoadStatus, 0);
  return engine;
}

std::vector<PTParagraph> Pars(const TWPRTFText& e) {
  std::vector<PTParagraph> pars;
  for (PTParagraph p = e.FirstPar; p; p = p->Next) pars.push_back(p);
  return pars;
}

// The paragraph's characters; with visibleOnly, hidden ones and object codes are left out.
std::string ParText(const TParagraph& par, bool visibleOnly = false) {
  std::string text;
  for (PTLine line = par.FirstLine; line; line = line->Next) {
    for (uint16_t i = 0; i < line->Len; ++i) {
      const uint8_t ch = line->Text[i];
      if (visibleOnly && (ch < 4 || (line->Attrs && (line->Attrs[i].Flags & Bit(afsHidden))))) continue;
      text.push_back(static_cast<char>(ch));
    }
  }
  return text;
}

std::vector<std::string> Texts(const TWPRTFText& e) {
  std::vector<std::string> texts;
  for (PTParagraph p : Pars(e)) texts.push_back(ParText(*p));
  return texts;
}

// The attribute of the first occurrence of ch in the document.
TAttr AttrOf(const TWPRTFText& e, char ch) {
  for (PTParagraph p : Pars(e))
    for (PTLine line = p->FirstLine; line; line = line->Next)
      for (uint16_t i = 0; i < line->Len; ++i)
        if (line->Text[i] == static_cast<uint8_t>(ch) && line->Attrs) return line->Attrs[i];
  ADD_FAILURE() << "no '" << ch << "'";
  return TAttr{};
}

TEST(HtmlReader, TextEntitiesAndParagraphs) {
  struct Case {
    const char* name;
    std::string html;
    std::vector<std::string> paragraphs;
  };
  const std::vector<Case> cases = {
      {"line breaks vanish", "<p>Hello\r\nworld</p>", {"Helloworld"}},
      {"entities", "<p>a &amp; b &lt;c&gt; &eacute;&#65;&nbsp;</p>", {"a & b <c> \xE9" "A\xA0"}},
      {"blank between inline elements", "<b>x</b> <i>y</i>", {"xy"}},
      {"empty p opens nothing", "<p></p><p>b</p>", {"b"}},
      {"paragraph elements", "<h1>T</h1><p>one</p><div>two</div><h7>x</h7><hx>y</hx>", {"T", "one", "two", "xy"}},
      {"br", "<p>a<br>b</p>", {"a\nb"}},
      {"head and style skipped, script read",
       "<html><head><title>T</title><style>p {}</style></head><body><script>s</script>x</body></html>",
       {"sx"}},
      {"comments never reach the text", "<p>a<!-- c -->b</p>", {"ab"}},
      {"spaces kept", "<p>  a  b</p>", {"  a  b"}},
      {"content attribute", "<p><x content=\"c\">t</x></p>", {"ct"}},
      {"a tag without a name keeps what lies below it", "<script>for (i=0; i< n; i++) f();</script><p>x</p>",
       {"for (i=0; i", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = LoadHtml(c.html);
    EXPECT_EQ(Texts(*e), c.paragraphs);
  }
}

TEST(HtmlReader, CharacterFormatsAndFonts) {
  auto e = LoadHtml(
      "<p><b>b</b><i>i</i><u>u</u><s>s</s><b><i>m</i></b>n"
      "<font name=\"Arial\" size=\"5\" color=\"#ff0000\" bgcolor=\"#0000ff\">f</font>"
      "<font size=\"+1\">g</font><font size=9 color=bogus face=Courier>h</font>"
      "<span style=\"font-weight:bold;color:#00ff00\">k</span><em>e</em></p>");
  EXPECT_EQ(AttrOf(*e, 'b').Flags, Bit(afsBold));
  EXPECT_EQ(AttrOf(*e, 'i').Flags, Bit(afsItalic));
  EXPECT_EQ(AttrOf(*e, 'u').Flags, Bit(afsUnderline));
  EXPECT_EQ(AttrOf(*e, 's').Flags, Bit(afsStrikeOut));
  EXPECT_EQ(AttrOf(*e, 'm').Flags, Bit(afsBold) | Bit(afsItalic));
  EXPECT_EQ(AttrOf(*e, 'n').Flags, 0u);
  const TAttr f = AttrOf(*e, 'f');
  EXPECT_EQ(e->Header->FontTable[f.Font], "Arial");
  EXPECT_EQ(f.Size, 18);
  EXPECT_EQ(e->IndexToColor(f.Color), 0x0000FF);
  EXPECT_EQ(e->IndexToColor(f.BGColor), 0xFF0000);
  EXPECT_EQ(AttrOf(*e, 'g').Size, 8);
  const TAttr h = AttrOf(*e, 'h');
  EXPECT_EQ(h.Size, 0);
  EXPECT_EQ(h.Color, 0);
  EXPECT_EQ(h.Font, 0);
  const TAttr k = AttrOf(*e, 'k');
  EXPECT_EQ(k.Flags, Bit(afsBold));
  EXPECT_EQ(e->IndexToColor(k.Color), 0x00FF00);
  EXPECT_EQ(AttrOf(*e, 'e').Flags, 0u);
}

TEST(HtmlReader, ParagraphStyleAttributeAndBgcolor) {
  auto e = LoadHtml("<p style=\"margin-left:1in;text-align:center\">x</p><p bgcolor=\"#00ff00\">y</p>");
  const auto pars = Pars(*e);
  ASSERT_EQ(pars.size(), 2u);
  EXPECT_EQ(pars[0]->IndentLeft, 1440);
  EXPECT_EQ(pars[0]->Align, 1);
  EXPECT_EQ(e->IndexToColor(pars[1]->Color), 0x00FF00);
  EXPECT_EQ(pars[1]->Shading, 100);
}

TEST(HtmlReader, Lists) {
  auto e = LoadHtml(
      "<p>x</p><ul><li>a<li>b</ul><ol><li>c</ol><ol><li>d<ol><li>e</ol></ol><p>after</p>");
  const auto pars = Pars(*e);
  ASSERT_EQ(Texts(*e), (std::vector<std::string>{"x", "a", "b", "c", "d", "e", "after"}));
  TWPRTFNumberingStyleCollection& ns = *e->NumberStyles;
  const TWPRTFNumberingStyle* bullet = ns.FindStyle(pars[1]->Number, 0);
  ASSERT_NE(bullet, nullptr);
  EXPECT_EQ(bullet->Style, wp_bullet);
  EXPECT_EQ(bullet->TextB, std::string(1, static_cast<char>(108)));
  EXPECT_TRUE(SameText(bullet->Font, "WingDings"));
  EXPECT_EQ(pars[2]->Number, pars[1]->Number);
  EXPECT_EQ(pars[1]->IndentLeft, 360);
  EXPECT_EQ(pars[1]->IndentFirst, -360);
  EXPECT_EQ(pars[1]->StyleDiffers, 0xC000u);
  const TWPRTFNumberingStyle* numbers = ns.FindStyle(pars[3]->Number, 0);
  ASSERT_NE(numbers, nullptr);
  EXPECT_EQ(numbers->Style, wp_1);
  EXPECT_EQ(numbers->TextA, ".");
  // Nested numbered lists use outline levels.
  EXPECT_EQ(pars[4]->Number, 0);
  EXPECT_EQ(pars[4]->NumLevel, 1);
  EXPECT_EQ(pars[5]->NumLevel, 2);
  EXPECT_EQ(pars[5]->IndentLeft, 720);
  // The paragraph after a list keeps its indent but not its number.
  EXPECT_EQ(pars[6]->Number, 0);
  EXPECT_EQ(pars[6]->NumLevel, 0);
  EXPECT_EQ(pars[6]->IndentLeft, 720);

  // A document that starts with a list item shows it without a bullet.
  auto first = LoadHtml("<ul><li>a<li>b</ul>");
  EXPECT_EQ(Pars(*first)[0]->Number, 0);
  EXPECT_NE(Pars(*first)[1]->Number, 0);
}

TEST(HtmlReader, LinksAndBookmarks) {
  auto e = LoadHtml("<p>go <a href=\"http://x.y/\">site</a>! <a name=\"m\" href=\"z\">QK</a>out</p>");
  const auto pars = Pars(*e);
  ASSERT_EQ(pars.size(), 1u);
  EXPECT_EQ(ParText(*pars[0]), "go sitehttp://x.y/! \x02QK\x03out");
  EXPECT_EQ(ParText(*pars[0], true), "go site! QKout");
  EXPECT_TRUE(AttrOf(*e, 's').Flags & Bit(afsHyperLink));
  const TAttr hidden = AttrOf(*e, 'h');
  EXPECT_TRUE(hidden.Flags & Bit(afsHidden));
  EXPECT_FALSE(hidden.Flags & Bit(afsHyperLink));
  EXPECT_EQ(AttrOf(*e, '!').Flags, 0u);
  const TAttr start = AttrOf(*e, '\x02');
  const TAttr end = AttrOf(*e, '\x03');
  EXPECT_EQ(start.Id, end.Id);
  EXPECT_TRUE(end.Flags & Bit(afsIsObject));
  const TTextObj* mark = e->Objects->FindObjectById(static_cast<int32_t>(start.Id));
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->Kind, 3);
  EXPECT_EQ(mark->Type, 1);
  EXPECT_EQ(mark->Name, "m");
  EXPECT_FALSE(AttrOf(*e, 'Q').Flags & Bit(afsHyperLink));
}

TEST(HtmlReader, Tables) {
  auto e = LoadHtml(
      "<p>before</p><table border=0 width=\"50%\"><tr><td>a</td><td>b</td><th>c</th></tr>"
      "<tr><td width=\"25\">d</td><td style=\"Width: 50%; border-width:1px\">e</td></tr></table>"
      "<p>after</p><table><tr><td>f</td><td>g</td></tr></table><table><td>h</td></table>");
  // A cell directly in its table (no counted row) takes the whole row.
  const auto pars = Pars(*e);
  const std::vector<std::string> texts = Texts(*e);
  ASSERT_EQ(texts, (std::vector<std::string>{"before", "a", "b", "c", "d", "e", "after", "f", "g", "", "h", ""}));
  struct Cell {
    int index;
    int width, left;
    uint32_t flags;
  };
  for (const Cell& c : std::vector<Cell>{{1, 85, 0, pfTableCell | pfCellHasNext},
                                         {2, 85, 85, pfTableCell | pfCellHasNext | pfCellNotFirst},
                                         {3, 85, 170, pfTableCell | pfCellNotFirst},
                                         {4, 85, 0, pfTableCell | pfCellHasNext},
                                         {5, 170, 85, pfTableCell | pfCellNotFirst},
                                         {7, 128, 0, pfTableCell | pfCellHasNext},
                                         {8, 128, 128, pfTableCell | pfCellNotFirst},
                                         {10, 255, 0, pfTableCell | pfCellHasNext}}) {
    SCOPED_TRACE(c.index);
    const TParagraph& p = *pars[static_cast<size_t>(c.index)];
    ASSERT_NE(p.CellInfo, nullptr);
    EXPECT_EQ(p.CellInfo->CellWidth, c.width);
    EXPECT_EQ(p.CellInfo->CellLeft, c.left);
    EXPECT_EQ(p.Flags & (pfTableCell | pfCellHasNext | pfCellNotFirst), c.flags);
    EXPECT_EQ(p.BrdLines, c.index < 6 ? brdOn | brdBox : 0) << "border=0 is a border, none is none";
  }
  auto alone = LoadHtml("<table><td>h</td></table>");
  ASSERT_GE(Pars(*alone).size(), 2u);
  ASSERT_NE(Pars(*alone)[1]->CellInfo, nullptr);
  EXPECT_EQ(Pars(*alone)[1]->CellInfo->CellWidth, 255);
  const uint32_t table1 = pars[1]->CellInfo->TableId;
  EXPECT_GT(table1, 0u);
  EXPECT_NE(pars[7]->CellInfo->TableId, table1);
  const int32_t a = e->Header->PageWidth() - e->Header->LeftMargin() - e->Header->RightMargin();
  EXPECT_EQ(e->Tables->GetNumber2(static_cast<int32_t>(table1)), a - a / 2);
  EXPECT_EQ(pars[6]->Flags & pfTableCell, 0u);
  EXPECT_EQ(pars[6]->BrdLines, 0);

  // The outer table of nested tables reads as plain paragraphs.
  auto nested = LoadHtml("<table><tr><td>o<table><tr><td>i</td></tr></table></td></tr></table>");
  const auto np = Pars(*nested);
  const auto nt = Texts(*nested);
  const auto inner = std::find(nt.begin(), nt.end(), "i") - nt.begin();
  ASSERT_LT(inner, static_cast<long>(np.size()));
  EXPECT_TRUE(np[static_cast<size_t>(inner)]->Flags & pfTableCell);
  EXPECT_EQ(np[0]->Flags & pfTableCell, 0u);
  EXPECT_EQ(nested->Tables->Count(), 1);
}

constexpr const char* kWordPage =
    "<html><head><style><!--\n"
    "/* Style Definitions */\n"
    " p.MsoNormal, li.MsoNormal\n"
    "\t{margin:0cm; margin-bottom:.0001pt; font-size:12.0pt; font-family:\"Times New Roman\"; color:#0000ff;}\n"
    "h1 {margin-left:36.0pt; font-weight:bold}\n"
    ".Note {font-style:italic}\nQuote {font-style:italic}\n"
    "--></style></head><body><p class=MsoNormal>Text</p><h1>Head</h1><p class=Quote>q</p><p class=Note>n</p><p>z</p></body></html>";

TEST(HtmlReader, WordPageStyles) {
  TWPStyleCollection styles;
  auto e = LoadHtml(kWordPage, &styles);
  ASSERT_NE(styles.Find("p.MsoNormal"), nullptr);
  const auto pars = Pars(*e);
  ASSERT_EQ(Texts(*e), (std::vector<std::string>{"Text", "Head", "q", "n", "z"}));
  const TAttr t = AttrOf(*e, 'T');
  EXPECT_EQ(t.Size, 12);
  EXPECT_EQ(e->Header->FontTable[t.Font], "Times New Roman");
  EXPECT_EQ(e->IndexToColor(t.Color), 0xFF0000);
  EXPECT_EQ(e->IdToName(pars[0]->StyleId), "p.msonormal");
  EXPECT_TRUE(AttrOf(*e, 'H').Flags & Bit(afsBold));
  EXPECT_EQ(pars[1]->IndentLeft, 720);
  EXPECT_EQ(e->IdToName(pars[1]->StyleId), "h1");
  EXPECT_TRUE(AttrOf(*e, 'q').Flags & Bit(afsItalic)) << "the class alone finds the style";
  EXPECT_FALSE(AttrOf(*e, 'n').Flags & Bit(afsItalic)) << "a rule '.Note' is a style named '.Note'";
  EXPECT_EQ(AttrOf(*e, 'z').Size, 0);
  // Paragraph values of a style carry over to the following paragraphs.
  EXPECT_EQ(pars[4]->IndentLeft, 720);
}

TEST(HtmlReader, SecondDocumentKeepsStylesWithItsOwnTables) {
  TWPStyleCollection styles;
  auto first = LoadHtml(kWordPage, &styles);
  const TAttr t1 = AttrOf(*first, 'T');

  auto engine = std::make_unique<TWPRTFTextIo>();
  engine->FullColors = 1;
  for (const char* face : {"Alpha", "Beta", "Gamma"}) engine->Header->GetFontIndexAnyCharset(face);
  engine->ColorToIndex(0x123456);
  engine->ColorToIndex(0x654321);
  auto second = LoadHtml("<p><font name=Zeta color=#111111>z</font></p><p class=MsoNormal>Text</p>", &styles,
                         std::move(engine));
  const TAttr t2 = AttrOf(*second, 'T');
  EXPECT_NE(t2.Font, t1.Font);
  EXPECT_EQ(second->Header->FontTable[t2.Font], "Times New Roman");
  EXPECT_EQ(second->IndexToColor(t2.Color), 0xFF0000);
  EXPECT_EQ(t2.Size, 12);

  // A document without a collection ignores its style block.
  auto plain = LoadHtml(kWordPage);
  EXPECT_EQ(AttrOf(*plain, 'T').Size, 0);
}

TEST(HtmlReader, HostileNestingAndMarkup) {
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "<div><b><ul><li><table><tr><td>";
  deep += "x";
  auto e = LoadHtml(deep);
  bool found = false;
  for (const std::string& t : Texts(*e)) found = found || t == "x";
  EXPECT_TRUE(found);

  for (const std::string& junk :
       {std::string("<"), std::string("<p"), std::string("</p></p></td>"), std::string("<td>x"),
        std::string("<tr><td>x</td></tr>"), std::string("<table width=\"99999999999%\"><tr><td width=-50>a</td>"
                                                        "<td width=50>b</td></tr></table>"),
        std::string("<font size=2147483648 color=#zzzzzz>x</font>"), std::string("\0<p>a\0b", 8),
        std::string("<ol><li><ol><li><ol><li><ol><li><ol><li><ol><li><ol><li><ol><li><ol><li><ol><li>x")}) {
    SCOPED_TRACE(junk);
    LoadHtml(junk);
  }
}

TEST(HtmlReader, ImagesAndRules) {
  auto e = LoadHtml(
      "<p>a<img src=\"pic.jpg\" width=96 height=48>b<img SRC=\"x.png\" align=Center width=\"50%\">c"
      "<img src=\"y.bmp\" align=right width=192></p><hr>");
  const auto pars = Pars(*e);
  ASSERT_EQ(Texts(*e), (std::vector<std::string>{"a\x01" "b\x01" "c\x01" "\x01"}));
  std::vector<TTextObj*> objects;
  for (PTLine line = pars[0]->FirstLine; line; line = line->Next)
    for (uint16_t i = 0; i < line->Len; ++i)
      if (line->Text[i] == 1) {
        ASSERT_TRUE(line->Attrs[i].Flags & Bit(afsIsObject));
        objects.push_back(e->Objects->FindObjectById(static_cast<int32_t>(line->Attrs[i].Id)));
        ASSERT_NE(objects.back(), nullptr);
      }
  ASSERT_EQ(objects.size(), 4u);
  const int32_t a = e->Header->PageWidth() - e->Header->LeftMargin() - e->Header->RightMargin();
  // Inline, with the size in pixels at 96 per inch.
  EXPECT_EQ(objects[0]->Kind, 0);
  EXPECT_EQ(objects[0]->Width, 1440);
  EXPECT_EQ(objects[0]->Height, 720);
  ASSERT_NE(objects[0]->Obj, nullptr);
  EXPECT_EQ(objects[0]->Obj->ClassName(), "TWPOJpgImage");
  EXPECT_EQ(objects[0]->Obj->StreamName, "pic.jpg");
  EXPECT_EQ(objects[0]->Obj->TextObject, objects[0]);
  EXPECT_EQ(objects[0]->Obj->WidthTW(), 1440);
  // Aligned pictures are placed at their paragraph and keep an anchor in the text.
  EXPECT_EQ(objects[1]->Kind, 1);
  EXPECT_EQ(objects[1]->Width, 0) << "a percentage is not a number";
  EXPECT_EQ(objects[1]->RelX, a / 2);
  EXPECT_EQ(objects[1]->Obj->ClassName(), "TWPOImage");
  EXPECT_EQ(objects[2]->Kind, 1);
  EXPECT_EQ(objects[2]->RelX, a - 2880);
  EXPECT_EQ(objects[2]->RelY, 0);
  EXPECT_EQ(objects[3]->Obj->ClassName(), "TWPOHorzLine");
}

TEST(HtmlReader, RandomMarkupNeverBreaksTheReader) {
  // Pages put together from the pieces the walk reacts to, in random order and nesting.
  static const char* const kPieces[] = {
      "<p>", "</p>", "<div class=c>", "</div>", "<table border width=\"120%\">", "</table>", "<tr>", "</tr>",
      "<td width=\"-5\">", "<td style=\"width:300%\">", "<th>", "</td>", "<ul>", "</ul>", "<ol>", "</ol>",
      "<li>", "<a name=\"n\">", "<a href=\"u\">", "</a>", "<font size=7 color=red name=X>", "</font>",
      "<b>", "</b>", "<span style=\"font-size:large;margin-left:-9in\">", "</span>", "<br>", "<hr>",
      "<h3 bgcolor=#123>", "</h3>", "text ", "&amp;&#300;&bogus;", "<![if x]>", "<![endif]>", "<!--", "-->",
      "<style><!-- p {margin-left:40000pt} td {color:blue} --></style>", "<head>", "</head>", "< x", ">", "\xEF\xBB\xBF",
  };
  TWPStyleCollection styles;
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int doc = 0; doc < 60; ++doc) {
    std::string html;
    for (int i = 0; i < 400; ++i) html += kPieces[next() % std::size(kPieces)];
    SCOPED_TRACE(doc);
    LoadHtml(html, &styles);
  }
}

TEST(HtmlReader, HtmFilesLoadThroughTheMarkupReader) {
  test::TempDir dir;
  const std::string file = dir.file("page.htm");
  test::WriteFile(file, "<p>from <b>file</b></p>");
  TWPRTFTextIo engine;
  engine.LoadFromFile(file);
  EXPECT_EQ(engine.LoadStatus, 0);
  EXPECT_EQ(Texts(engine), std::vector<std::string>{"from file"});
  StartReaderUnits();
  EXPECT_EQ(DefaultReaderWriter()->HTMLReaderName, "TWPXMLTextReader");
  EXPECT_TRUE(ReaderClasses().IsRegistered("TWPXMLTextReader"));
}

// Words of at least five letters in text, in order.
void AddWords(const std::string& text, std::vector<std::string>& words) {
  std::string word;
  for (const char c : text + " ") {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      word += c;
    } else {
      if (word.size() >= 5) words.push_back(word);
      word.clear();
    }
  }
}

// The words of the page's text as the element tree holds it (head and style left out).
std::vector<std::string> TreeWords(const std::string& html) {
  TWPCustomXMLTree tree;
  tree.HTMLMode = true;
  tree.TextNodes = true;
  TMemoryStream stream(html);
  tree.LoadFromStream(stream);
  std::vector<std::string> words;
  WalkTree(
      *tree.Root(),
      [&](TWPXMLOneLevel& node) {
        if (node.IsName("head") || node.IsName("style")) return false;
        AddWords(node.Text, words);
        return true;
      },
      [](TWPXMLOneLevel&) {});
  return words;
}

// The words of the page's source between tags, comments, scripts and the head left out: a
// check of the tokenizer's share, for pages with enough text to judge.
std::vector<std::string> SourceWords(const std::string& html) {
  const std::string lower = LowerCase(html);
  std::string text;
  size_t i = lower.find("<body");
  if (i == std::string::npos) i = 0;
  while (i < html.size()) {
    if (lower.compare(i, 4, "<!--") == 0) {
      const size_t e = lower.find("-->", i);
      i = e == std::string::npos ? html.size() : e + 3;
    } else if (lower.compare(i, 7, "<script") == 0 || lower.compare(i, 6, "<style") == 0) {
      const size_t e = lower.find(lower[i + 2] == 'c' ? "</script>" : "</style>", i);
      i = e == std::string::npos ? html.size() : lower.find('>', e) + 1;
    } else if (html[i] == '<') {
      const size_t e = html.find('>', i);
      i = e == std::string::npos ? html.size() : e + 1;
    } else if (html[i] == '&') {
      const size_t e = html.find(';', i);
      i = (e == std::string::npos || e - i > 10) ? i + 1 : e + 1;
    } else {
      text += html[i++];
      continue;
    }
    text += ' ';
  }
  std::vector<std::string> words;
  AddWords(text, words);
  return words;
}

// How many of the words occur in text in their order.
size_t WordsInOrder(const std::vector<std::string>& words, const std::string& text) {
  size_t at = 0, found = 0;
  for (const std::string& w : words) {
    const size_t pos = text.find(w, at);
    if (pos == std::string::npos) continue;
    at = pos + w.size();
    ++found;
  }
  return found;
}

TEST(HtmlReader, WordConditionalMarkersKeepTheText) {
  auto e = LoadHtml(
      "<p>a<![if !supportLists]>1.<![endif]>b</p><p><![if !supportEmptyParas]>&nbsp;<![endif]><o:p></o:p></p>"
      "<p>c<!--[if gte mso 9]><xml>x</xml><![endif]-->d</p><p>e<![if unclosed</p>");
  EXPECT_EQ(Texts(*e), (std::vector<std::string>{"a1.b", "\xA0", "cd", "e"}));
}

TEST(HtmlReader, CorpusFilesLoadWithTheirTextInOrder) {
  if (!test::CorpusAvailable() || !std::filesystem::is_directory(test::CorpusPath("html")))
    GTEST_SKIP() << "no corpus";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(test::CorpusPath("html")))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    const std::string html = test::ReadFile(path.string());
    TWPStyleCollection styles;
    TWPRTFTextIo engine;
    engine.FullColors = 1;
    engine.StyleCollection = &styles;
    engine.LoadFromFile(path.string());
    EXPECT_EQ(engine.LoadStatus, 0);
    std::string all;
    for (PTParagraph p : Pars(engine)) all += ParText(*p) + " ";
    const std::vector<std::string> tree = TreeWords(html);
    EXPECT_EQ(WordsInOrder(tree, all), tree.size()) << "the tree's text comes through in order";
    const std::vector<std::string> source = SourceWords(html);
    if (source.size() >= 20) {
      EXPECT_GE(WordsInOrder(source, all) * 10, source.size() * 9) << "of the page's words";
    }
  }
}

}  // namespace
}  // namespace kelvra
