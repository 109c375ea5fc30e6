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
#include "readers/layout_bounds.h"
#include "readers/reader_classes.h"
#include "readers/rtf_text_io.h"
#include "readers/style_collection.h"
#include "test_support.h"

namespace kelvra {
namespace {

using namespace std::string_literals;

std::unique_ptr<TWPRTFTextIo> LoadHtml(const std::string& html, TWPStyleCollection* styles = nullptr,
                                       std::unique_ptr<TWPRTFTextIo> engine = nullptr) {
  if (!engine) {
    engine = std::make_unique<TWPRTFTextIo>();
    engine->FullColors = 1;
    // Font 0 is the entry that an attribute with Font 0 resolves to, so the tests below that
    // expect Font 0 mean "the default font", not a font the page named.
    engine->Header->FontTable[0] = "Arial";  // the default font, as the converter's host sets it
  }
  // A null collection is set as it stands; WordPageStyles and
  // SecondDocumentKeepsStylesWithItsOwnTables show that the style block of a page then has no
  // effect on the text.
  engine->StyleCollection = styles;
  engine->TextLoadFormat = "HTML";
  TMemoryStream stream(html);
  engine->LoadFromStream(stream);
  // EXPECT rather than ASSERT, so a failed load still returns the engine and the hostile-input
  // loops keep running. Every page in these tests, junk included, must report status 0.
  EXPECT_EQ(engine->LoadStatus, 0);
  return engine;
}

// Collects the paragraph chain from FirstPar along Next into a vector so tests can index
// paragraphs by position. The pointers stay owned by the engine and are valid only while it lives.
std::vector<PTParagraph> Pars(const TWPRTFText& e) {
  std::vector<PTParagraph> pars;
  for (PTParagraph p = e.FirstPar; p; p = p->Next) pars.push_back(p);
  return pars;
}

// The paragraph's characters; with visibleOnly, hidden ones and object codes are left out.
std::string ParText(const TParagraph& par, bool visibleOnly = false) {
  // Concatenates the Len bytes of each line in chain order and adds no separator between lines, so
  // a paragraph's text reads as one string.
  std::string text;
  for (PTLine line = par.FirstLine; line; line = line->Next) {
    for (uint16_t i = 0; i < line->Len; ++i) {
      const uint8_t ch = line->Text[i];
      // Bytes below 4 are the object codes the later tests show: 1 for a picture or rule, 2 and 3
      // for a bookmark's start and end. Attrs is checked for null before it is indexed.
      if (visibleOnly && (ch < 4 || (line->Attrs && (line->Attrs[i].Flags & Bit(afsHidden))))) continue;
      text.push_back(static_cast<char>(ch));
    }
  }
  return text;
}

// One string per paragraph, in document order; this is the shape ExpectParagraphs compares
// against.
std::vector<std::string> Texts(const TWPRTFText& e) {
  std::vector<std::string> texts;
  for (PTParagraph p : Pars(e)) texts.push_back(ParText(*p));
  return texts;
}

// The attribute of the first occurrence of ch in the document.
TAttr AttrOf(const TWPRTFText& e, char ch) {
  // Searches paragraphs, then lines, then positions in order, so the result is the earliest match.
  // A match on a line without an Attrs array is passed over, not returned.
  for (PTParagraph p : Pars(e))
    for (PTLine line = p->FirstLine; line; line = line->Next)
      for (uint16_t i = 0; i < line->Len; ++i)
        if (line->Text[i] == static_cast<uint8_t>(ch) && line->Attrs) return line->Attrs[i];
  // The failure is non-fatal and a zeroed TAttr comes back, so the caller's following EXPECTs
  // still run and report against zero values.
  ADD_FAILURE() << "no '" << ch << "'";
  return TAttr{};
}

// Pages and the texts of their paragraphs.
struct ParagraphCase {
  // The name only labels the case through SCOPED_TRACE; the html and paragraphs fields carry the
  // check.
  const char* name;
  std::string html;
  std::vector<std::string> paragraphs;
};

// Each page is loaded into a fresh engine with no style collection, so no case can affect another.
void ExpectParagraphs(const std::vector<ParagraphCase>& cases) {
  for (const ParagraphCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = LoadHtml(c.html);
    EXPECT_EQ(Texts(*e), c.paragraphs);
  }
}

// The expected strings hold the stored bytes: a <br> stays inside its paragraph as "\n", entities
// become single bytes, and an empty <p> leaves no paragraph behind.
TEST(HtmlReader, TextEntitiesAndParagraphs) {
  ExpectParagraphs({
      {"a line break parts words", "<p>Hello\r\nworld</p>", {"Hello world"}},
      {"entities", "<p>a &amp; b &lt;c&gt; &eacute;&#65;&nbsp;</p>", {"a & b <c> \xE9" "A\xA0"}},
      {"blank between inline elements", "<p><b>x</b> <i>y</i></p>", {"x y"}},
      {"empty p opens nothing", "<p></p><p>b</p>", {"b"}},
      {"paragraph elements", "<h1>T</h1><p>one</p><div>two</div><h7>x</h7><hx>y</hx>", {"T", "one", "two", "x", "y"}},
      {"br", "<p>a<br>b</p>", {"a\nb"}},
      {"head, style and script skipped",
       "<html><head><title>T</title><style>p {}</style></head><body><script>s</script>x</body></html>",
       {"x"}},
      {"comments never reach the text", "<p>a<!-- c -->b</p>", {"ab"}},
      {"a run of white space is one space, none at a block's edges", "<p>  a \t\r\n   b\n  </p><div>\n c</div>",
       {"a b", "c"}},
      {"content attribute", "<p><x content=\"c\">t</x></p>", {"ct"}},
      {"a '<' before a blank is text", "<div>for (i=0; i< n; i++) f();</div><p>x</p>",
       {"for (i=0; i< n; i++) f();", "x"}},
      {"block elements open paragraphs",
       "<p>First</p><section>S</section><blockquote>Q</blockquote><article>A</article><center>C</center>"
       "<dl><dt>T</dt><dd>D</dd></dl><figure>F</figure><pre>P</pre>",
       {"First", "S", "Q", "A", "C", "T", "D", "F", "P"}},
      {"text after a closed block", "<body><p>x</p>Loose <b>text</b><div>d</div>\n after</body>",
       {"x", "Loose text", "d", "after"}},
      {"an empty block before text", "<body><p></p>loose</body>", {"loose"}},
      {"blanks between blocks", "<div>a</div>\n  <div>b</div> \n", {"a", "b"}},
      {"preformatted lines and blanks", "<p>Intro:<pre>\nLine 1\r\nLine 2\n  x  <b>y</b>\n\tz</pre>after",
       {"Intro:", "Line 1\nLine 2\n  x  y\n\tz", "after"}},
      {"a line feed outside pre is white space", "<p>a&#10;b&#9;&#13; c</p>", {"a b c"}},
  });
}

// Each probe character occurs once in the visible text, so AttrOf finds exactly the character
// under the element being tested.
TEST(HtmlReader, CharacterFormatsAndFonts) {
  auto e = LoadHtml(
      "<p><b>b</b><i>i</i><u>u</u><s>s</s><b><i>m</i></b>n"
      "<font name=\"Arial\" size=\"5\" color=\"#ff0000\" bgcolor=\"#0000ff\">f</font>"
      "<font size=\"+1\">g</font><font size=9 color=bogus face=Courier>h</font>"
      "<span style=\"font-weight:bold;color:#00ff00\">k</span><em>e</em><strong>t</strong><strike>K</strike>"
      "<del>d</del>x<sup>2</sup>H<sub>3</sub><sup><sub>4</sub></sub><span style=\"background-color:#ffff00\">y</span>"
      "<font style=\"background: #000080 none\">z</font><span style=\"background: transparent\">w</span></p>");
  // Flags are compared whole, so these checks also prove that no other flag is set on the
  // character.
  EXPECT_EQ(AttrOf(*e, 'b').Flags, Bit(afsBold));
  EXPECT_EQ(AttrOf(*e, 'i').Flags, Bit(afsItalic));
  EXPECT_EQ(AttrOf(*e, 'u').Flags, Bit(afsUnderline));
  EXPECT_EQ(AttrOf(*e, 's').Flags, Bit(afsStrikeOut));
  EXPECT_EQ(AttrOf(*e, 'm').Flags, Bit(afsBold) | Bit(afsItalic));
  EXPECT_EQ(AttrOf(*e, 'n').Flags, 0u);
  const TAttr f = AttrOf(*e, 'f');
  EXPECT_EQ(e->Header->FontTable[f.Font], "Arial");
  // A font size of 5 gives 18, and the relative size "+1" gives 8 (checked below).
  EXPECT_EQ(f.Size, 18);
  // IndexToColor returns the colour with its bytes in the reverse order of the HTML hex, so
  // #ff0000 comes back as 0x0000FF and #0000ff as 0xFF0000.
  EXPECT_EQ(e->IndexToColor(f.Color), 0x0000FF);
  EXPECT_EQ(e->IndexToColor(f.BGColor), 0xFF0000);
  EXPECT_EQ(AttrOf(*e, 'g').Size, 8);
  const TAttr h = AttrOf(*e, 'h');
  // size=9, color=bogus and face=Courier leave size, colour and font at 0, the default values,
  // rather than some clamped or guessed value.
  EXPECT_EQ(h.Size, 0);
  EXPECT_EQ(h.Color, 0);
  EXPECT_EQ(h.Font, 0);
  const TAttr k = AttrOf(*e, 'k');
  EXPECT_EQ(k.Flags, Bit(afsBold));
  EXPECT_EQ(e->IndexToColor(k.Color), 0x00FF00);
  EXPECT_EQ(AttrOf(*e, 'e').Flags, Bit(afsItalic));
  EXPECT_EQ(AttrOf(*e, 't').Flags, Bit(afsBold));
  EXPECT_EQ(AttrOf(*e, 'K').Flags, Bit(afsStrikeOut));
  EXPECT_EQ(AttrOf(*e, 'd').Flags, Bit(afsStrikeOut));
  EXPECT_EQ(AttrOf(*e, '2').Flags, Bit(afsSuper));
  EXPECT_EQ(AttrOf(*e, '3').Flags, Bit(afsSub));
  // For sub inside sup, the flags are exactly afsSub, so the outer superscript is dropped rather
  // than combined.
  EXPECT_EQ(AttrOf(*e, '4').Flags, Bit(afsSub)) << "the inner one wins";
  // A background on an inline element shades its characters, never the paragraph.
  EXPECT_EQ(e->IndexToColor(AttrOf(*e, 'y').BGColor), 0x00FFFF);
  // From the shorthand "background: #000080 none" the colour is taken and the keyword is ignored;
  // #000080 reads back as 0x800000.
  EXPECT_EQ(e->IndexToColor(AttrOf(*e, 'z').BGColor), 0x800000);
  // "transparent" sets no shading, and the unstyled 'x' has none either, so BGColor 0 means "no
  // background".
  EXPECT_EQ(AttrOf(*e, 'w').BGColor, 0);
  EXPECT_EQ(AttrOf(*e, 'x').BGColor, 0);
  // Paragraph colour 0 confirms that none of the inline backgrounds reached the paragraph.
  EXPECT_EQ(Pars(*e)[0]->Color, 0);
}

TEST(HtmlReader, ParagraphStyleAttributeAndBgcolor) {
  // One inch is 1440 twips, and text-align:center maps to Align 1. A bgcolor on a paragraph sets
  // its Color and a Shading of 100.
  auto e = LoadHtml("<p style=\"margin-left:1in;text-align:center\">x</p><p bgcolor=\"#00ff00\">y</p>");
  const auto pars = Pars(*e);
  ASSERT_EQ(pars.size(), 2u);
  EXPECT_EQ(pars[0]->IndentLeft, 1440);
  EXPECT_EQ(pars[0]->Align, 1);
  EXPECT_EQ(e->IndexToColor(pars[1]->Color), 0x00FF00);
  EXPECT_EQ(pars[1]->Shading, 100);
}

// Covers bullet and number styles, nested lists, type and start attributes, block content inside
// items, and a list as the document's first element.
TEST(HtmlReader, Lists) {
  auto e = LoadHtml(
      "<p>x</p><ul><li>a<li>b</ul><ol><li>c</ol><ol><li>d<ol><li>e</ol></ol><p>after</p>");
  const auto pars = Pars(*e);
  ASSERT_EQ(Texts(*e), (std::vector<std::string>{"x", "a", "b", "c", "d", "e", "after"}));
  TWPRTFNumberingStyleCollection& ns = *e->NumberStyles;
  // FindStyle takes the paragraph's Number and level 0; all numbering in these pages is looked up
  // at level 0.
  const TWPRTFNumberingStyle* bullet = ns.FindStyle(pars[1]->Number, 0);
  ASSERT_NE(bullet, nullptr);
  EXPECT_EQ(bullet->Style, wp_bullet);
  EXPECT_EQ(bullet->TextB, std::string(1, static_cast<char>(108)));
  EXPECT_TRUE(SameText(bullet->Font, "WingDings"));
  EXPECT_EQ(pars[2]->Number, pars[1]->Number);
  // A hanging indent: the left indent is 360 and the first line -360, so the label starts at the
  // margin and the text at 360.
  EXPECT_EQ(pars[1]->IndentLeft, 360);
  EXPECT_EQ(pars[1]->IndentFirst, -360);
  EXPECT_EQ(pars[1]->StyleDiffers, 0xC000u);
  const TWPRTFNumberingStyle* numbers = ns.FindStyle(pars[3]->Number, 0);
  ASSERT_NE(numbers, nullptr);
  EXPECT_EQ(numbers->Style, wp_1);
  EXPECT_EQ(numbers->TextA, ".");
  // Nested numbered lists are decimal lists of their own, one indent deeper; every item carries
  // its number.
  EXPECT_EQ(pars[4]->Number, pars[3]->Number);
  // The inner <ol> shares the outer list's Number and level; only its indent (720, twice 360)
  // shows it is nested.
  EXPECT_EQ(pars[5]->Number, pars[3]->Number);
  EXPECT_EQ(pars[4]->NumLevel, 0);
  EXPECT_EQ(pars[5]->NumLevel, 0);
  // Each of c, d and e starts at 1, which shows that every <ol> restarts its count.
  for (size_t i : {3u, 4u, 5u}) EXPECT_EQ(pars[i]->NumberStart, 1) << i;
  EXPECT_EQ(pars[5]->IndentLeft, 720);
  // The paragraph after a list takes neither its indent nor its number.
  EXPECT_EQ(pars[6]->Number, 0);
  // Number, level and both indents all go back to 0, so nothing of the list's template carries
  // over to "after".
  EXPECT_EQ(pars[6]->NumLevel, 0);
  EXPECT_EQ(pars[6]->IndentLeft, 0);
  EXPECT_EQ(pars[6]->IndentFirst, 0);

  // "type" and "start", each list counting on its own.
  auto typed = LoadHtml(
      "<ol type=\"a\"><li>a1<li>a2</ol><ol type=I start=\"4\"><li>r4<li>r5</ol><ol type=i><li>i1</ol>"
      "<ol type=A><li>A1</ol><ol type=x start=0><li>d1</ol><ol start=\"99999\"><li>big</ol>"
      "<ol start=\"2147483647\"><li>top<li>kept</ol>");
  // The expected numbering style and NumberStart for one item, in paragraph order.
  struct Item {
    TWPNumberStyle kind;
    int start;
  };
  // Traced: type="a" gives wp_a starting 1 and 2; an unknown type=x falls back to decimal, and
  // start=0 becomes 1; start 99999 is kept. With start=INT32_MAX both items carry INT32_MAX, so
  // the second item does not overflow.
  const std::vector<Item> items{{wp_a, 1}, {wp_a, 2}, {wp_lg_i, 4}, {wp_lg_i, 5}, {wp_i, 1},
                                {wp_lg_a, 1}, {wp_1, 1}, {wp_1, 99999}, {wp_1, INT32_MAX}, {wp_1, INT32_MAX}};
  const auto tp = Pars(*typed);
  // One paragraph per <li>, with no extra paragraphs between the lists.
  ASSERT_EQ(tp.size(), items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    // The style is looked up per item, because each <ol> here has its own Number.
    const TWPRTFNumberingStyle* style = typed->NumberStyles->FindStyle(tp[i]->Number, 0);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->Style, items[i].kind);
    EXPECT_EQ(tp[i]->NumberStart, items[i].start);
  }

  // Content inside an item lines up with the item's text; its first block keeps the label.
  auto blocks = LoadHtml("<ul><li><p>first</p><p>second</p></li></ul>");
  // Only the first block of the item carries the number and the -360 first-line indent. The second
  // block has Number 0 and aligns at 360 with the item's text.
  const auto bp = Pars(*blocks);
  ASSERT_EQ(Texts(*blocks), (std::vector<std::string>{"first", "second"}));
  EXPECT_NE(bp[0]->Number, 0);
  EXPECT_EQ(bp[0]->IndentFirst, -360);
  EXPECT_EQ(bp[1]->Number, 0);
  EXPECT_EQ(bp[1]->IndentLeft, 360);
  EXPECT_EQ(bp[1]->IndentFirst, 0);

  // A list that opens the document or follows a table labels its first item as well.
  for (const char* html : {"<ul><li>a<li>b</ul>", "<ol><li>a<li>b</ol>", "<table><tr><td>t</td></tr></table><ol><li>a<li>b</ol>",
                           "<ul>\n  <li>a</li>\n  <li>b</li>\n</ul>"}) {
    // The table page also yields cell and empty paragraphs, so only paragraphs containing 'a' or
    // 'b' are taken as the list items.
    SCOPED_TRACE(html);
    auto first = LoadHtml(html);
    const auto fp = Pars(*first);
    std::vector<PTParagraph> items;
    for (PTParagraph p : fp)
      if (ParText(*p).find('a') != std::string::npos || ParText(*p).find('b') != std::string::npos) items.push_back(p);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_NE(items[0]->Number, 0);
    EXPECT_EQ(items[0]->Number, items[1]->Number);
    EXPECT_EQ(items[0]->IndentLeft, 360);
    EXPECT_EQ(items[0]->IndentFirst, -360);
  }
}

TEST(HtmlReader, LinksAndBookmarks) {
  // The first link's target is stored after its text, hidden. The second anchor has both a name
  // and an href; the expected text shows it becomes a bookmark and its href is not stored.
  auto e = LoadHtml("<p>go <a href=\"http://x.y/\">site</a>! <a name=\"m\" href=\"z\">QK</a>out</p>");
  const auto pars = Pars(*e);
  ASSERT_EQ(pars.size(), 1u);
  EXPECT_EQ(ParText(*pars[0]), "go sitehttp://x.y/! \x02QK\x03out");
  // With visibleOnly, the hidden target and the two bookmark codes drop out, leaving exactly what
  // a reader sees.
  EXPECT_EQ(ParText(*pars[0], true), "go site! QKout");
  EXPECT_TRUE(AttrOf(*e, 's').Flags & Bit(afsHyperLink));
  // The first 'h' in the document is the start of the hidden "http", so this probes the hidden
  // target's own attribute: hidden, and not part of the link.
  const TAttr hidden = AttrOf(*e, 'h');
  EXPECT_TRUE(hidden.Flags & Bit(afsHidden));
  EXPECT_FALSE(hidden.Flags & Bit(afsHyperLink));
  // The '!' after </a> has no flags, so both the link and its hidden target end at the end tag.
  EXPECT_EQ(AttrOf(*e, '!').Flags, 0u);
  const TAttr start = AttrOf(*e, '\x02');
  const TAttr end = AttrOf(*e, '\x03');
  // Both codes carry the same Id, and FindObjectById resolves that Id to the bookmark object named
  // "m".
  EXPECT_EQ(start.Id, end.Id);
  EXPECT_TRUE(end.Flags & Bit(afsIsObject));
  const TTextObj* mark = e->Objects->FindObjectById(static_cast<int32_t>(start.Id));
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->Kind, 3);
  EXPECT_EQ(mark->Type, 1);
  EXPECT_EQ(mark->Name, "m");
  // The bookmarked text is not a link, because the anchor's href was dropped.
  EXPECT_FALSE(AttrOf(*e, 'Q').Flags & Bit(afsHyperLink));
}

TEST(HtmlReader, Tables) {
  auto e = LoadHtml(
      "<p>before</p><table border width=\"50%\"><tr><td>a</td><td>b</td><th>c</th></tr>"
      "<tr><td width=\"25\">d</td><td style=\"Width: 50%; border-width:1px\">e</td></tr></table>"
      "<p>after</p><table><tr><td>f</td><td>g</td></tr></table><table><td>h</td></table>");
  // A cell directly in its table (no counted row) takes the whole row.
  const auto pars = Pars(*e);
  // Traced: the second table is followed by an empty paragraph (index 9). The bare <td> table
  // gives "h" at 10, and the page ends with an empty paragraph at 11.
  const std::vector<std::string> texts = Texts(*e);
  ASSERT_EQ(texts, (std::vector<std::string>{"before", "a", "b", "c", "d", "e", "after", "f", "g", "", "h", ""}));
  // Index into pars, the cell's width and left offset in the CellInfo units, and the three cell
  // flags expected on that paragraph.
  struct Cell {
    int index;
    int width, left;
    uint32_t flags;
  };
  // A row's cells share 255: three cells of 85 at 0, 85 and 170; the 50% cell takes 170 beside d's
  // 85; two cells take 128 each; a lone cell takes all 255. HasNext is set on all but the row's
  // last cell, and NotFirst on all but its first.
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
    // Indexes 1 to 5 are the first table, which has a bare "border"; the later tables have no
    // border attribute.
    EXPECT_EQ(p.BrdLines, c.index < 6 ? brdOn | brdBox : 0) << "a bare border is a border, none is none";
  }
  // Any border but a number 0 draws the frame; a value that is no number stands for 1.
  for (const auto& [border, framed] : std::vector<std::pair<std::string, bool>>{
           {"border=0", false}, {"border=\"00\"", false}, {"border=0px", false}, {"border=2", true},
           {"border=yes", true}, {"BORDER", true}, {"class=x", false}}) {
    // Each variant is a one-cell table; the cell is found by pfTableCell because empty paragraphs
    // may come before it.
    SCOPED_TRACE(border);
    auto t = LoadHtml("<table " + border + "><tr><td>z</td></tr></table>");
    const auto tp = Pars(*t);
    const auto cell = std::find_if(tp.begin(), tp.end(), [](PTParagraph p) { return p->Flags & pfTableCell; });
    ASSERT_NE(cell, tp.end());
    EXPECT_EQ((*cell)->BrdLines, framed ? brdOn | brdBox : 0);
  }
  // The table in "alone" has no <tr>, so its cell is found at index 1 and spans the whole 255.
  auto alone = LoadHtml("<table><td>h</td></table>");
  ASSERT_GE(Pars(*alone).size(), 2u);
  ASSERT_NE(Pars(*alone)[1]->CellInfo, nullptr);
  EXPECT_EQ(Pars(*alone)[1]->CellInfo->CellWidth, 255);
  // A nonzero TableId for the first table, and a different one for the second, shows that each
  // <table> gets its own id.
  const uint32_t table1 = pars[1]->CellInfo->TableId;
  EXPECT_GT(table1, 0u);
  EXPECT_NE(pars[7]->CellInfo->TableId, table1);
  // a is the text width. The 50% table stores a - a/2, so a = 9001 gives 4501, the larger half,
  // rather than 4500.
  const int32_t a = e->Header->PageWidth() - e->Header->LeftMargin() - e->Header->RightMargin();
  EXPECT_EQ(e->Tables->GetNumber2(static_cast<int32_t>(table1)), a - a / 2);
  // The paragraph between the two tables is neither a cell nor bordered, so table state ends at
  // </table>.
  EXPECT_EQ(pars[6]->Flags & pfTableCell, 0u);
  EXPECT_EQ(pars[6]->BrdLines, 0);

  // The outer table of nested tables reads as plain paragraphs.
  auto nested = LoadHtml("<table><tr><td>o<table><tr><td>i</td></tr></table></td></tr></table>");
  // With tables nested, only the inner one becomes a table: its cell is flagged, the outer cell's
  // "o" is not, and the engine holds one table.
  const auto np = Pars(*nested);
  const auto nt = Texts(*nested);
  const auto inner = std::find(nt.begin(), nt.end(), "i") - nt.begin();
  ASSERT_LT(inner, static_cast<long>(np.size()));
  EXPECT_TRUE(np[static_cast<size_t>(inner)]->Flags & pfTableCell);
  EXPECT_EQ(np[0]->Flags & pfTableCell, 0u);
  EXPECT_EQ(nested->Tables->Count(), 1);
}

// A Word-style sheet inside comment markers. Two rules use element.class selectors, ".Note" is a
// class-only rule, and "Quote" has no dot, so only a class lookup can match <p class=Quote>.
constexpr const char* kWordPage =
    "<html><head><style><!--\n"
    "/* Style Definitions */\n"
    " p.MsoNormal, li.MsoNormal\n"
    "\t{margin:0cm; margin-bottom:.0001pt; font-size:12.0pt; font-family:\"Times New Roman\"; color:#0000ff;}\n"
    "h1 {margin-left:36.0pt; font-weight:bold}\n"
    ".Note {font-style:italic}\nQuote {font-style:italic}\n"
    "--></style></head><body><p class=MsoNormal>Text</p><h1>Head</h1><p class=Quote>q</p><p class=Note>n</p><p>z</p></body></html>";

// The styles come from the style block through a shared collection; the test checks both the
// character and the paragraph values they give.
TEST(HtmlReader, WordPageStyles) {
  TWPStyleCollection styles;
  auto e = LoadHtml(kWordPage, &styles);
  // Rule names are stored as written ("p.MsoNormal"), while the IdToName checks below show them
  // lower-cased on the paragraph.
  ASSERT_NE(styles.Find("p.MsoNormal"), nullptr);
  const auto pars = Pars(*e);
  ASSERT_EQ(Texts(*e), (std::vector<std::string>{"Text", "Head", "q", "n", "z"}));
  const TAttr t = AttrOf(*e, 'T');
  // 12.0pt reads as size 12, and color:#0000ff reads back byte-swapped as 0xFF0000.
  EXPECT_EQ(t.Size, 12);
  EXPECT_EQ(e->Header->FontTable[t.Font], "Times New Roman");
  EXPECT_EQ(e->IndexToColor(t.Color), 0xFF0000);
  EXPECT_EQ(e->IdToName(pars[0]->StyleId), "p.msonormal");
  EXPECT_TRUE(AttrOf(*e, 'H').Flags & Bit(afsBold));
  // h1's margin-left of 36pt gives 720 twips, at 20 twips per point.
  EXPECT_EQ(pars[1]->IndentLeft, 720);
  EXPECT_EQ(e->IdToName(pars[1]->StyleId), "h1");
  EXPECT_TRUE(AttrOf(*e, 'q').Flags & Bit(afsItalic)) << "the class alone finds the style";
  EXPECT_TRUE(AttrOf(*e, 'n').Flags & Bit(afsItalic)) << "a rule '.Note' is the style of class Note";
  // The plain <p> has no class, so no p.MsoNormal value reaches it and its size stays 0.
  EXPECT_EQ(AttrOf(*e, 'z').Size, 0);
  // Paragraph values of a style stay with the paragraph it styles.
  EXPECT_EQ(pars[4]->IndentLeft, 0);
  // "z" keeps StyleId 0 and IndentLeft 0, so the styled paragraphs before it leave no values
  // behind.
  EXPECT_EQ(pars[4]->StyleId, 0);
}

// Alignment and indent come from the enclosing div, cell or list, never from the paragraph before:
// 100px gives 1500 and 50px gives 750, at 15 twips per pixel. Align values are 0 left, 1 centre, 2
// right.
TEST(HtmlReader, ParagraphsStartFromTheirEnclosingElements) {
  auto e = LoadHtml(
      "<p style=\"text-align:right;margin-left:100px\">Right</p><p>Next</p>"
      "<div style=\"margin-left:50px;text-align:center\"><p>In div</p><p>Also</p></div><p>After div</p>"
      "<table><tr><td>a</td><td style=\"text-align:right\">b</td><td>c</td></tr></table><p>After table</p>"
      "<div style=\"text-align:right\"><table><tr><td>d</td></tr></table>tail</div>"
      "<p>x</p><ul style=\"margin-left:40px\"><li>item</li></ul>"
      "<table><tr><td>e</td><td><p style=\"text-align:center\">f</p></td></tr></table>");
  const auto pars = Pars(*e);
  // Returns the first paragraph whose whole text matches. On a miss it records a failure and
  // returns pars[0], so the loop goes on.
  auto find = [&](const std::string& text) -> const TParagraph& {
    for (PTParagraph p : pars)
      if (ParText(*p) == text) return *p;
    ADD_FAILURE() << "no paragraph " << text;
    return *pars[0];
  };
  struct Row {
    const char* text;
    int align, indentLeft;
  };
  // "d" and "tail" take right alignment from the div around the table, and "e" and "f" each keep
  // their own cell's values.
  for (const Row& r : std::vector<Row>{{"Right", 2, 1500}, {"Next", 0, 0}, {"In div", 1, 750}, {"Also", 1, 750},
                                       {"After div", 0, 0}, {"a", 0, 0}, {"b", 2, 0}, {"c", 0, 0},
                                       {"After table", 0, 0}, {"d", 2, 0}, {"tail", 2, 0}, {"x", 0, 0},
                                       {"e", 0, 0}, {"f", 1, 0}}) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(find(r.text).Align, r.align);
    EXPECT_EQ(find(r.text).IndentLeft, r.indentLeft);
  }
  // A list's style attribute is its items' template; it leaves the paragraph before it alone.
  EXPECT_EQ(find("x").IndentLeft, 0);
}

// Lists inside a cell do not become numbered paragraphs: each cell stays one paragraph.
TEST(HtmlReader, ListItemsInCellsStayInTheirCells) {
  auto e = LoadHtml(
      "<table><tr><td><ol start=3><li>alpha</li><li>beta</li></ol>end</td><td><ul><li>bullet</li></ul></td>"
      "<td>Cell 3</td></tr></table><p>after</p>");
  const auto pars = Pars(*e);
  // The labels are stored as literal text ("3. ", "4. ", a bullet byte and a space) joined by
  // "\n", and the first paragraph is an empty one before the table.
  ASSERT_EQ(Texts(*e), (std::vector<std::string>{"", "3. alpha\n4. beta\nend", "\x95 bullet", "Cell 3", "after"}));
  for (size_t i : {1u, 2u, 3u}) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(pars[i]->Flags & pfTableCell);
    EXPECT_EQ(pars[i]->Number, 0);
  }
  // The second cell continues the row, and the third cell, having no HasNext, closes it.
  EXPECT_TRUE(pars[2]->Flags & pfCellNotFirst);
  EXPECT_FALSE(pars[3]->Flags & pfCellHasNext) << "the row ends with its third cell";
}

TEST(HtmlReader, SecondDocumentKeepsStylesWithItsOwnTables) {
  TWPStyleCollection styles;
  auto first = LoadHtml(kWordPage, &styles);
  const TAttr t1 = AttrOf(*first, 'T');

  // A second engine whose font and colour tables already have entries, so indexes that worked for
  // the first load would point to the wrong entries here.
  auto engine = std::make_unique<TWPRTFTextIo>();
  engine->FullColors = 1;
  // Three fonts and two colours are added before loading, which shifts every index the page's own
  // fonts and colours receive.
  for (const char* face : {"Alpha", "Beta", "Gamma"}) engine->Header->GetFontIndexAnyCharset(face);
  engine->ColorToIndex(0x123456);
  engine->ColorToIndex(0x654321);
  auto second = LoadHtml("<p><font name=Zeta color=#111111>z</font></p><p class=MsoNormal>Text</p>", &styles,
                         std::move(engine));
  const TAttr t2 = AttrOf(*second, 'T');
  // Different font indexes that still name "Times New Roman" show that the shared style is
  // resolved against this engine's own table.
  EXPECT_NE(t2.Font, t1.Font);
  EXPECT_EQ(second->Header->FontTable[t2.Font], "Times New Roman");
  EXPECT_EQ(second->IndexToColor(t2.Color), 0xFF0000);
  EXPECT_EQ(t2.Size, 12);

  // A document without a collection ignores its style block.
  auto plain = LoadHtml(kWordPage);
  // With the same page and no style collection, the 12pt from p.MsoNormal never arrives.
  EXPECT_EQ(AttrOf(*plain, 'T').Size, 0);
}

// The page has no crash-specific checks: LoadHtml's status check and the text "x" surviving are
// the only expectations.
TEST(HtmlReader, HostileNestingAndMarkup) {
  std::string deep;
  // 20000 repetitions of eight opening tags with no end tags nest 160000 elements deep before the
  // single "x".
  for (int i = 0; i < 20000; ++i) deep += "<div><b><ul><li><table><tr><td>";
  deep += "x";
  auto e = LoadHtml(deep);
  bool found = false;
  // "x" may end up in any paragraph, so every paragraph's text is compared.
  for (const std::string& t : Texts(*e)) found = found || t == "x";
  EXPECT_TRUE(found);

  // Each fragment is loaded for LoadHtml's status check only: unclosed tags, stray end tags,
  // oversized widths and sizes, bad colours, embedded zero bytes and ten nested lists.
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
      "<img src=\"y.bmp\" align=right width=192></p><hr><hr width=\"200\"><hr width=\"50%\" height=\"10\">");
  // Three pictures stay in the first paragraph; the three rules share the second, one code each.
  const auto pars = Pars(*e);
  // The rules follow the closed paragraph in one of their own.
  ASSERT_EQ(Texts(*e), (std::vector<std::string>{"a\x01" "b\x01" "c\x01", "\x01\x01\x01"}));
  // Objects are collected in text order by resolving each code-1 character's Id, so objects[0..2]
  // are the images and [3..5] the rules.
  std::vector<TTextObj*> objects;
  for (PTParagraph par : pars)
    for (PTLine line = par->FirstLine; line; line = line->Next)
      for (uint16_t i = 0; i < line->Len; ++i)
        if (line->Text[i] == 1) {
          // Every code-1 character must carry afsIsObject; otherwise its Id would not point to an
          // object.
          ASSERT_TRUE(line->Attrs[i].Flags & Bit(afsIsObject));
          objects.push_back(e->Objects->FindObjectById(static_cast<int32_t>(line->Attrs[i].Id)));
          ASSERT_NE(objects.back(), nullptr);
        }
  // Six codes must give six resolved objects, with no picture or rule left out or doubled.
  ASSERT_EQ(objects.size(), 6u);
  // The text width: page width less both margins, the base for every per-cent width below.
  const int32_t a = e->Header->PageWidth() - e->Header->LeftMargin() - e->Header->RightMargin();
  // Inline, with the size in pixels at 96 per inch.
  EXPECT_EQ(objects[0]->Kind, 0);
  // 96 pixels are 1440 twips and 48 pixels are 720, at 15 twips per pixel.
  EXPECT_EQ(objects[0]->Width, 1440);
  EXPECT_EQ(objects[0]->Height, 720);
  ASSERT_NE(objects[0]->Obj, nullptr);
  EXPECT_EQ(objects[0]->Obj->ClassName(), "TWPOJpgImage");
  EXPECT_EQ(objects[0]->Obj->StreamName, "pic.jpg");
  EXPECT_EQ(objects[0]->Obj->TextObject, objects[0]);
  EXPECT_EQ(objects[0]->Obj->WidthTW(), 1440);
  // Aligned pictures are placed at their paragraph and keep an anchor in the text.
  EXPECT_EQ(objects[1]->Kind, 1);
  // A width in per cent is a share of the text width, resolved before the picture is placed.
  EXPECT_EQ(objects[1]->Width, a / 2);
  // The centred picture: with a = 9000 the width is 4500 and RelX is (9000 - 4500) / 2 = 2250.
  EXPECT_EQ(objects[1]->RelX, (a - a / 2) / 2);
  EXPECT_EQ(objects[1]->Obj->ClassName(), "TWPOImage");
  EXPECT_EQ(objects[2]->Kind, 1);
  // 192 pixels are 2880 twips, so right alignment puts the picture's left at a - 2880, at the top
  // of its paragraph.
  EXPECT_EQ(objects[2]->RelX, a - 2880);
  EXPECT_EQ(objects[2]->RelY, 0);
  // The class depends on the file extension: .jpg gives TWPOJpgImage and .png TWPOImage, while
  // <hr> gives TWPOHorzLine.
  EXPECT_EQ(objects[3]->Obj->ClassName(), "TWPOHorzLine");
  // A rule keeps its own height when only its width is given; a width in per cent is a share of
  // the text width.
  EXPECT_EQ(objects[4]->Width, 3000);
  // The 200-pixel rule is 3000 twips wide and keeps the default rule's height.
  EXPECT_EQ(objects[4]->Height, objects[3]->Height);
  EXPECT_GT(objects[4]->Height, 0);
  // The third rule: 50% is a / 2, and height=10 becomes 150 twips, at the same 15 per pixel.
  EXPECT_EQ(objects[5]->Width, a / 2);
  EXPECT_EQ(objects[5]->Height, 150);

  // A rule is never placed beside text, whatever its alignment; one of the whole width spans the
  // text as one without a width does.
  auto aligned = LoadHtml("<hr align=\"center\" width=\"100%\"><hr align=right width=10>");
  // Objects are collected from the reference list itself, because both rules share one paragraph.
  std::vector<TTextObj*> rules;
  // The list is walked from FirstItem along Next; PayloadOf gives the TTextObj each entry holds.
  for (TWPListItem* i = aligned->Objects->FirstItem(); i; i = i->Next) rules.push_back(&TWPObjReferenceList::PayloadOf(i));
  ASSERT_EQ(rules.size(), 2u);
  // Kind 0 is the inline kind seen for the first picture, so neither rule is placed beside text.
  for (const TTextObj* rule : rules) EXPECT_EQ(rule->Kind, 0);
  EXPECT_EQ(rules[0]->Width, rules[0]->Obj->WidthTW());
  // The 100% rule's width equals the object's own WidthTW, and both are a - 10.
  EXPECT_EQ(rules[0]->Width, a - 10);
  // A width of 10 pixels gives 150 twips.
  EXPECT_EQ(rules[1]->Width, 150);
  // A rule of its own width keeps its alignment for the line it stands on (2: right).
  EXPECT_EQ(rules[0]->PositionMode, 0);
  // The 100% rule gets mode 0 whatever its align, while the narrow rule keeps its right alignment
  // as mode 2.
  EXPECT_EQ(rules[1]->PositionMode, 2);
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
  // One collection serves all 60 pages, so style rules from earlier pages stay in it for later
  // ones.
  TWPStyleCollection styles;
  // A fixed seed makes the 60 pages the same on every run, so a failure can be replayed from its
  // doc index.
  uint32_t seed = 12345;
  // A linear congruential step; the high 16 bits are returned because the low bits of such a
  // generator repeat with short periods.
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int doc = 0; doc < 60; ++doc) {
    std::string html;
    // 400 pieces per page, so tags, comments, unclosed conditionals and broken markup nest and
    // overlap at random.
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
  // No TextLoadFormat is set: the .htm extension alone routes the file to the markup reader.
  engine.LoadFromFile(file);
  EXPECT_EQ(engine.LoadStatus, 0);
  EXPECT_EQ(Texts(engine), std::vector<std::string>{"from file"});
  // StartReaderUnits registers the reader classes; the checks that follow need that registration.
  StartReaderUnits();
  EXPECT_EQ(DefaultReaderWriter()->HTMLReaderName, "TWPXMLTextReader");
  EXPECT_TRUE(ReaderClasses().IsRegistered("TWPXMLTextReader"));
}

TEST(HtmlReader, LineBreaksAndBlanksPartWords) {
  ExpectParagraphs({
      {"a break inside text", "<p>of\ntheir own\r\nwords</p>", {"of their own words"}},
      {"a tab", "<p>a\t\tb</p>", {"a b"}},
      {"beside a space nothing is added", "<p>a \n b</p>", {"a b"}},
      {"between inline elements", "<p><span>a</span>\n<span>b</span><b>c</b> <i>d</i></p>", {"a bc d"}},
      {"at the edges of text runs", "<p>word\n<b>bold</b>\nend</p>", {"word bold end"}},
      {"not at a paragraph's start or end", "<p>\nHello\n</p>\n<p>\nNext</p>", {"Hello", "Next"}},
      {"indentation is no text", "<p>\n  Hello  \n  world\t</p>", {"Hello world"}},
      {"not around a line break", "<p>a\n<br>\nb</p>", {"a\nb"}},
      {"not before a space", "<p><b>a</b>\n<i> b</i></p>", {"a b"}},
      {"before and after an object", "<p>word\n<img src=\"x.bmp\">\nmore</p>", {"word \x01 more"}},
      {"list items start without one", "<ul>\n<li>x</li>\n<li>y</li>\n</ul>", {"x", "y"}},
  });
  // A link's hidden target does not take the space: it follows the visible text.
  auto link = LoadHtml("<p>go\n<a href=\"u\">link</a>\nend</p>");
  // With visibleOnly the hidden target drops out, and the space from the line break before "end"
  // stays after the visible link text.
  EXPECT_EQ(ParText(*Pars(*link)[0], true), "go link end");
}

// A style block with or without comment markers around it; class rules found by the class
// alone, on blocks and inside lines; only the page's first block counts.
TEST(HtmlReader, StyleBlocksAndClassRules) {
  TWPStyleCollection styles;
  auto e = LoadHtml(
      "<html><head><style>\np.r {text-align:right}\n.c {text-align:center}\n.big {font-size:20pt}\n"
      "</style><style><!-- .d {font-size:30pt} --></style></head><body>"
      "<p class=\"r\">R</p><p class=\"c\">C</p><p class=\"big\">B</p>"
      "<p>x<span class=\"big\">S</span><b class=big style=\"font-size:8pt\">T</b>y</p><p class=d>D</p></body></html>",
      &styles);
  // Five paragraphs, with S and T inside the fourth; rules from both blocks are read, but only the
  // first block's values are applied.
  ASSERT_EQ(Texts(*e), (std::vector<std::string>{"R", "C", "B", "xSTy", "D"}));
  const auto pars = Pars(*e);
  EXPECT_EQ(pars[0]->Align, 2);
  EXPECT_EQ(pars[1]->Align, 1);
  EXPECT_EQ(AttrOf(*e, 'B').Size, 20);
  // .big gives S size 20, the same as the whole paragraph B.
  EXPECT_EQ(AttrOf(*e, 'S').Size, 20) << "a class inside a line gives its character values";
  EXPECT_EQ(AttrOf(*e, 'T').Size, 8) << "the element's own style wins over its class";
  // The fourth paragraph keeps Align 0 although the span inside it has a class, so an inline class
  // gives no paragraph values.
  EXPECT_EQ(pars[3]->Align, 0) << "nor its paragraph values";
  EXPECT_EQ(AttrOf(*e, 'y').Size, 0);
  // The collection has no ".d", and D's size stays 0, because the second style block is not read.
  EXPECT_EQ(styles.Find(".d"), nullptr) << "a second block is not read";
  EXPECT_EQ(AttrOf(*e, 'D').Size, 0);
}

// End tags whose '>' stands on the next line close their elements: nothing after a list is
// indented as if it were still in it.
TEST(HtmlReader, EndTagsWithLineBreaksClose) {
  auto e = LoadHtml("<ol\n><li\n>A<ol\n><li\n>B</li\n></ol\n></li\n></ol\n><p\n>after</p\n>");
  ASSERT_EQ(Texts(*e), (std::vector<std::string>{"A", "B", "after"}));
  // "after" has no list indent or number, which shows the end tags with a line break before '>'
  // closed both lists.
  EXPECT_EQ(Pars(*e)[2]->IndentLeft, 0);
  EXPECT_EQ(Pars(*e)[2]->Number, 0);
}

TEST(HtmlReader, ScriptTextIsNotPrinted) {
  auto e = LoadHtml(
      "<html><head><script>var a = 1;</script></head><body><p>a</p>"
      "<script type=\"text/javascript\">if (x < 3 && y > 2) document.write('<p>junk</p>');</script>"
      "<p>b</p><SCRIPT>x</SCRIPT ><p>c</p></body></html>");
  // The script's text contains '<' and '>' and an embedded "<p>junk</p>". It still gives no
  // paragraph, and "</SCRIPT >" with a blank before '>' ends it.
  EXPECT_EQ(Texts(*e), (std::vector<std::string>{"a", "b", "c"}));
}

// The characters of the page become code-page bytes in font entries whose character set holds
// them; the font's character set is given with each character that does not use the base font.
struct StoredChar {
  // One stored byte and the character set of its font entry, with negative sets read as 0.
  uint8_t byte;
  int charset;
};

// Every character of every line, in order, with the character set looked up through its
// attribute's Font index.
std::vector<StoredChar> StoredText(const TWPRTFText& e) {
  std::vector<StoredChar> out;
  for (PTParagraph p : Pars(e))
    for (PTLine line = p->FirstLine; line; line = line->Next)
      for (uint16_t i = 0; i < line->Len; ++i) {
        // A line without attributes uses the base font's set 0.
        const int charset = line->Attrs ? e.Header->FontCharsets[line->Attrs[i].Font] : 0;
        out.push_back({line->Text[i], charset < 0 ? 0 : charset});
      }
  return out;
}

// The stored bytes only, joined in order, with the character sets dropped.
std::string Bytes(const std::vector<StoredChar>& chars) {
  std::string out;
  for (const StoredChar& c : chars) out += static_cast<char>(c.byte);
  return out;
}

// Pages and the bytes they store, with the character set of the font of their last character.
struct StoredCase {
  std::string html;
  std::string bytes;
  int charset;
  // An optional label shown in the trace ahead of the page.
  const char* note = "";
};

// Compares all the bytes but only the last character's set, so each case puts the character whose
// set matters at the end.
void ExpectStored(const std::vector<StoredCase>& cases) {
  for (const StoredCase& c : cases) {
    SCOPED_TRACE(std::string(c.note) + ": " + c.html);
    auto e = LoadHtml(c.html);
    const std::vector<StoredChar> chars = StoredText(*e);
    EXPECT_EQ(Bytes(chars), c.bytes);
    // ASSERT, because back() on an empty vector would be undefined.
    ASSERT_FALSE(chars.empty());
    EXPECT_EQ(chars.back().charset, c.charset);
  }
}

// Named, decimal and hex references to one character store the same byte, and characters no code
// page holds store '?'. The expected set is 0 wherever the byte is in the base code page.
TEST(HtmlReader, CharacterReferences) {
  ExpectStored({
      {"<p>don&#8217;t</p>", "don\x92t", 0},
      {"<p>&#x2019;&#X201C;&#8220;</p>", "\x92\x93\x93", 0},
      {"<p>&euro;&#8364;&#128;</p>", "\x80\x80\x80", 0},
      {"<p>&ldquo;&rdquo;&ndash;&mdash;&hellip;&bull;&trade;</p>", "\x93\x94\x96\x97\x85\x95\x99", 0},
      {"<p>&lsquo;&sbquo;&bdquo;&dagger;&permil;&Scaron;&oelig;&Yuml;&tilde;</p>",
       "\x91\x82\x84\x86\x89\x8A\x9C\x9F\x98", 0},
      {"<p>&#10003;</p>", "?", 0},           // a check mark: no code page holds it
      {"<p>&#x4E2D;&#128512;</p>", "??", 0},  // nor CJK or emoji
      {"<p>&#1046;</p>", "\xC6", 204},       // Cyrillic Zhe in Windows-1251
      {"<p>&alpha;</p>", "\xE1", 161},       // Greek in Windows-1253
      {"<p>&#x0141;</p>", "\xA3", 238},      // Polish L with stroke in Windows-1250
      {"<p>a&ensp;b&zwj;c</p>", "a bc", 0},  // a typographic space is a space, a joiner nothing
      // Hyphens and the minus sign no code page holds print as the hyphen-minus.
      {"<p>a&#8209;b&#x2010;c&#8210;d&minus;e</p>", "a-b-c-d-e", 0},
      {"<p>AT&T and R&D; a & b</p>", "AT&T and R&D; a & b", 0},
  });
}

// Covers a declaration through meta charset, http-equiv, an XML declaration or a byte-order mark,
// and undeclared UTF-8 or raw bytes. The note string names each case in the failure trace.
TEST(HtmlReader, DeclaredCharacterSets) {
  ExpectStored({
      {"<meta charset=\"utf-8\"><p>Pel\xC3\xAD" "cula\xC2\xA0</p>", "Pel\xED" "cula\xA0", 0, "meta charset utf-8"},
      {"<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"></head><p>\xC0\xE1</p>",
       "\xC0\xE1", 204, "http-equiv windows-1251"},
      {"<head><meta http-equiv='content-type' content='text/html; charset=windows-1250'></head><p>\xB9</p>", "\xB9",
       238, "single-quoted meta"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><p>\xB1</p>", "\xB9", 238, "xml declaration"},
      {"\xEF\xBB\xBF<p>Let\xE2\x80\x99s</p>", "Let\x92s", 0, "byte-order mark"},
      {"<meta charset=iso-8859-15><p>\xA4</p>", "\x80", 0, "iso-8859-15"},
      {"<meta charset=ISO-8859-5><p>\xB0</p>", "\xC0", 204, "iso-8859-5"},
      {"<meta charset=iso-8859-7><p>\xE1</p>", "\xE1", 161, "iso-8859-7"},
      {"<meta charset=iso-8859-1><p>\x93x\x94</p>", "\x93x\x94", 0, "iso-8859-1 reads as windows-1252"},
      {"<meta charset=windows-1254><p>\xF0</p>", "\xF0", 162, "windows-1254"},
      {"<meta charset=windows-1257><p>\xEC</p>", "\xEC", 186, "windows-1257"},  // e with dot above
      {"<p>Let\xE2\x80\x99s caf\xC3\xA9</p>", "Let\x92s caf\xE9", 0, "undeclared UTF-8"},
      {"<p>caf\xE9 \x93q\x94</p>", "caf\xE9 \x93q\x94", 0, "undeclared bytes read byte for byte"},
      {"<meta charset=utf-8><p>caf\xE9 \xC3\xA9</p>", "caf\xE9 \xE9", 0, "declared UTF-8 with a stray byte"},
      {"<meta charset=x-unknown><p>\xC3\xA9</p>", "\xE9", 0, "an unknown label counts as none"},
      {"<!-- <meta charset=windows-1251> --><p>\xC0</p>", "\xC0", 0, "a commented-out meta counts as none"},
      {"<p>\xC0</p><meta charset=windows-1251>", "\xC0", 204, "a declaration after the text"},
      // 16-bit pages without mark or declaration, told by the zeros beside "<" and the next two.
      {"<\0p\0>\0c\0a\0f\0\xE9\0 \0\x1F\x04<\0/\0p\0>\0"s, "caf\xE9 \xCF", 204, "UTF-16LE"},
      {"\0<\0p\0>\0x\0<\0/\0p\0>"s, "x", 0, "UTF-16BE"},
  });
}

TEST(HtmlReader, SingleQuotedAttributes) {
  TWPStyleCollection styles;
  auto e = LoadHtml(
      "<p class='note' style='margin-left:1in;font-family:\"Courier New\"'>x</p>"
      "<p><font color='#ff0000' size='5'>r</font><a href='http://a.b/c d'>l</a></p>",
      &styles);
  const auto pars = Pars(*e);
  ASSERT_EQ(pars.size(), 2u);
  // The style attribute is read the same in single quotes, including the double-quoted font name
  // nested inside it.
  EXPECT_EQ(pars[0]->IndentLeft, 1440);
  EXPECT_EQ(e->Header->FontTable[AttrOf(*e, 'x').Font], "Courier New");
  EXPECT_EQ(e->IndexToColor(AttrOf(*e, 'r').Color), 0x0000FF);
  // A single-quoted size='5' gives 18, as the double-quoted form does in CharacterFormatsAndFonts.
  EXPECT_EQ(AttrOf(*e, 'r').Size, 18);
  // The href's space is kept inside the hidden target, because the single quotes delimit the
  // value.
  EXPECT_EQ(ParText(*pars[1]), "rlhttp://a.b/c d");
}

TEST(HtmlReader, LengthsAndSizesStayInRange) {
  auto e = LoadHtml(
      "<p>a</p><p style=\"margin-left:3000px\">wide</p><p>inherits</p>"
      "<p style=\"margin-left:0;margin-right:3000px;text-indent:-2in\">b</p>"
      "<p style=\"margin-right:0;font-size:300pt\">H</p><p style=\"font-size:-5pt\">Q</p>");
  // The same text-width formula as in the table and picture tests; the clamps below are measured
  // against it.
  const int32_t width = e->Header->PageWidth() - e->Header->LeftMargin() - e->Header->RightMargin();
  const auto pars = Pars(*e);
  ASSERT_EQ(pars.size(), 6u);
  // Indents leave the text kMinTextRoom of its width and never start a line left of the margin.
  EXPECT_EQ(pars[1]->IndentLeft, width - kMinTextRoom);
  // The clamped indent of 3000px does not carry over: the next paragraph starts at the margin.
  EXPECT_EQ(pars[2]->IndentLeft, 0) << "the next paragraph starts at the margin";
  EXPECT_EQ(pars[3]->IndentLeft, 0);
  // The right indent is clamped to the same limit as the left indent.
  EXPECT_EQ(pars[3]->IndentRight, width - kMinTextRoom);
  // text-indent of -2in with a zero left margin would start the first line left of the margin, so
  // it becomes 0.
  EXPECT_EQ(pars[3]->IndentFirst, 0);
  // Font sizes are held to the range 1 to 255: 300pt gives 255, and -5pt gives 1.
  EXPECT_EQ(AttrOf(*e, 'H').Size, 255);
  EXPECT_EQ(AttrOf(*e, 'Q').Size, 1);

  // The same from a style block and from a hostile list depth.
  TWPStyleCollection styles;
  // 40000pt from a style block hits the same limit as 3000px from a style attribute.
  auto styled = LoadHtml("<style><!-- p {margin-left:40000pt} --></style><p>x</p>", &styles);
  EXPECT_EQ(Pars(*styled)[0]->IndentLeft, width - kMinTextRoom);
  // 40 nested lists at 360 each would reach 14400, so every paragraph must stay within the limit.
  std::string deep;
  for (int i = 0; i < 40; ++i) deep += "<ul><li>";
  auto nested = LoadHtml(deep + "x");
  for (PTParagraph p : Pars(*nested)) EXPECT_LE(p->IndentLeft, width - kMinTextRoom);
}

TEST(HtmlReader, CellShadingStaysInItsCell) {
  for (const char* html : {"<table><tr><td bgcolor=\"#ff0000\">c</td></tr></table><p>after</p>",
                           "<body><table><tr><td>a</td><td bgcolor=red>c</td></tr></table>after</body>",
                           "<p>x</p><table><tr><td style=\"background-color:#ff0000\">c</td></tr></table><p>after</p>",
                           // A styled block inside is a line of the cell and keeps its shading.
                           "<body><table><tr><td bgcolor=red><p style=\"margin-top:0\">c</p></td></tr></table>after</body>"}) {
    SCOPED_TRACE(html);
    auto e = LoadHtml(html);
    // The cell and the paragraph after the table are found by text, because each page puts
    // different paragraphs before them.
    PTParagraph cell = nullptr, after = nullptr;
    for (PTParagraph p : Pars(*e)) {
      if (ParText(*p) == "c") cell = p;
      if (ParText(*p) == "after") after = p;
    }
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(after, nullptr);
    // red and #ff0000 both read back as 0x0000FF in the reversed byte order.
    EXPECT_EQ(e->IndexToColor(cell->Color), 0x0000FF);
    // Colour and Shading both 0 on "after" show the cell's shading ended with the cell.
    EXPECT_EQ(after->Color, 0);
    EXPECT_EQ(after->Shading, 0);
  }
}

// In each case the title, meta and link content give no paragraph, and only the body text is
// expected.
TEST(HtmlReader, HeadKeepsOnlyHeadElements) {
  ExpectParagraphs({
      {"an open head: the first other element starts the body",
       "<head>\n<title>T</title><!-- c --><meta name=a content=b><link rel=x><base href=y><body><p>x</p>", {"x"}},
      {"text starts the body as well", "<html><head><title>T</title>loose<p>x</p>", {"loose", "x"}},
      {"a closed head with only head elements", "<head><title>T</title></head><p>x</p>", {"x"}},
      // A closed head ends at its end tag, whatever stands in it before the title.
      {"a closed head: noscript first", "<head><noscript><img src=t.gif></noscript><title>T</title></head><p>x</p>",
       {"x"}},
      {"a closed head: an object first", "<head><object></object><title>T</title><style>p{}</style></head><p>x</p>",
       {"x"}},
      {"a closed head: text first", "<html><head>stray<title>T</title></head><body><p>x</p></body></html>", {"x"}},
      {"a body inside a closed head is read", "<head><title>T</title><body><p>x</p></body></head>", {"x"}},
      {"a head closed by the page's end is open", "<html><head><object></object><p>x</p></html>", {"x"}},
      {"meta content is never text", "<p>a<meta name=a content=\"b c\">d</p>", {"ad"}},
  });
}

// Text that stands in no element is body text, in its place among the elements, as a browser
// shows it; a title never is, wherever it stands.
TEST(HtmlReader, TextOutsideEveryElement) {
  // The expected lists show that loose text becomes a paragraph of its own between block elements,
  // and that a title's text is dropped in every position.
  ExpectParagraphs({
      {"text before, between and after elements",
       "<!DOCTYPE html>\nALPHA <b>BRAVO</b> CHARLIE\n<p>DELTA</p> ECHO <p>FOXTROT</p>\n<title>GOLF</title>HOTEL\n",
       {"ALPHA BRAVO CHARLIE", "DELTA", "ECHO", "FOXTROT", "HOTEL"}},
      {"a page without tags", "Plain words\r\nof a text file\n\nnamed .html\n", {"Plain words of a text file named .html"}},
      {"blanks between inline elements at the top part words", "<b>x</b> <i>y</i>", {"x y"}},
      {"blanks between blocks at the top are nothing", "\n<p>a</p>\n\n<div>b</div>\n \n", {"a", "b"}},
      {"text after a body closed early and after the page's end",
       "<html><body><p>a</p></body>b</html>\nc", {"a", "b c"}},
      {"a mark, a declaration and comments before the page show nothing",
       "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE html>\n<!-- c -->\n"
       "<html><head><title>T</title></head><body>x</body></html>\n<!-- end -->\n",
       {"x"}},
      {"head elements at the top stay out", "<title>T</title>\n<style>p {}</style><script>s</script>text", {"text"}},
      {"a title in the body", "<body><p>a</p><title>T</title>b <title>U</title>c</body>", {"a", "b c"}},
      // A '<' that opens no markup is a character of the text: read as a tag it would take the
      // words up to the next '>' (or the page's end) with it.
      {"a page of text with '<' in it", "a <- b\r\nx < y\r\n1<2 < p> and <", {"a <- b x < y 1<2 < p> and <"}},
      {"'<' inside elements", "<p>if x < y then 1<2</p><ul><li>a <- b</li></ul><pre>c\n  <- d <</pre>",
       {"if x < y then 1<2", "a <- b", "c\n  <- d <"}},
      // "</" and "<!" always open markup: before anything that makes no end tag and no comment
      // they open a bogus comment up to the next '>', which shows nothing and adds no space.
      {"'</' before a blank or a digit",
       "<html><body><p>ALPHA</ p>BRAVO</p><p>CHARLIE</ br>DELTA</p><p>ECHO </ 3>FOXTROT</p></body></html>",
       {"ALPHABRAVO", "CHARLIEDELTA", "ECHO FOXTROT"}},
      {"'</' at the page's end", "<p>ALPHA</p>BRAVO </", {"ALPHA", "BRAVO"}},
      {"'<!' that begins no comment", "<p>ALPHA <! BRAVO > CHARLIE</p><p>DELTA</p><p>a<!-x>b<![CDATA[c>d]]></p>",
       {"ALPHA CHARLIE", "DELTA", "abd]]>"}},
  });
}

TEST(HtmlReader, PictureWithOneSideLeavesTheOtherToItsAspect) {
  auto e = LoadHtml("<p><img src=\"a.jpg\" width=96><img src=\"b.jpg\" height=48><img src=\"c.jpg\"></p>");
  std::vector<TTextObj*> objects;
  for (PTLine line = e->FirstPar->FirstLine; line; line = line->Next)
    for (uint16_t i = 0; i < line->Len; ++i)
      if (line->Text[i] == 1) objects.push_back(e->Objects->FindObjectById(static_cast<int32_t>(line->Attrs[i].Id)));
  // One code-1 character per <img>, all three in the first paragraph.
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0]->Width, 1440);
  // Height 0 on both the text object and the picture leaves the height to the picture's aspect.
  EXPECT_EQ(objects[0]->Height, 0);
  EXPECT_EQ(objects[0]->Obj->HeightTW(), 0);
  EXPECT_EQ(objects[1]->Width, 0);
  EXPECT_EQ(objects[1]->Height, 720);
  // Without either side the object keeps its own size until its file is read.
  EXPECT_EQ(objects[2]->Width, objects[2]->Obj->WidthTW());
  // The size of the third object is its own default, which the test requires to be nonzero.
  EXPECT_EQ(objects[2]->Height, objects[2]->Obj->HeightTW());
  EXPECT_GT(objects[2]->Height, 0);
}

// Words of at least five letters in text, in order.
void AddWords(const std::string& text, std::vector<std::string>& words) {
  // A trailing space is appended to the text so the last word is flushed by the same branch as all
  // the others.
  std::string word;
  for (const char c : text + " ") {
    // Only ASCII letters count, so digits and any byte of 128 or above end a word; "naïve" in
    // UTF-8 yields no 5-letter word.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      word += c;
    } else {
      if (word.size() >= 5) words.push_back(word);
      word.clear();
    }
  }
}

// The words of the page's text as the element tree holds it (head, style and title left out).
std::vector<std::string> TreeWords(const std::string& html) {
  // With HTMLMode and TextNodes on, the tree parser's text nodes give an independent reading of
  // the page's words.
  TWPCustomXMLTree tree;
  tree.HTMLMode = true;
  tree.TextNodes = true;
  TMemoryStream stream(html);
  tree.LoadFromStream(stream);
  std::vector<std::string> words;
  WalkTree(
      *tree.Root(),
      [&](TWPXMLOneLevel& node) {
        // Returning false for these four elements keeps their own text out of the word list.
        if (node.IsName("head") || node.IsName("style") || node.IsName("script") || node.IsName("title")) return false;
        AddWords(node.Text, words);
        return true;
      },
      [](TWPXMLOneLevel&) {});
  return words;
}

// The words of the page's source between tags, comments, scripts and the head left out: a
// check of the tokenizer's share, for pages with enough text to judge.
std::vector<std::string> SourceWords(const std::string& html) {
  // Indexes are shared between html and its lower-case copy, which relies on LowerCase keeping the
  // string's length.
  const std::string lower = LowerCase(html);
  std::string text;
  // Scanning starts at "<body" when there is one, so head text before it is skipped; otherwise it
  // starts at 0.
  size_t i = lower.find("<body");
  if (i == std::string::npos) i = 0;
  // Each branch moves i past one comment, script or style, tag, or entity, then adds a space;
  // plain characters are copied.
  while (i < html.size()) {
    // An unclosed comment takes the rest of the page.
    if (lower.compare(i, 4, "<!--") == 0) {
      const size_t e = lower.find("-->", i);
      i = e == std::string::npos ? html.size() : e + 3;
    } else if (lower.compare(i, 7, "<script") == 0 || lower.compare(i, 6, "<style") == 0) {
      // The third character tells "<script" ('c') from "<style" ('t'), choosing which end tag to
      // look for.
      const size_t e = lower.find(lower[i + 2] == 'c' ? "</script>" : "</style>", i);
      // A found end tag is skipped up to and including its '>'.
      i = e == std::string::npos ? html.size() : lower.find('>', e) + 1;
    } else if (html[i] == '<') {
      // A '<' with no '>' after it ends the scan at the page's end.
      const size_t e = html.find('>', i);
      i = e == std::string::npos ? html.size() : e + 1;
    } else if (html[i] == '&') {
      const size_t e = html.find(';', i);
      // An entity is skipped only if its ';' comes within 10 characters; otherwise just the '&' is
      // dropped and scanning goes on after it.
      i = (e == std::string::npos || e - i > 10) ? i + 1 : e + 1;
    } else {
      // Plain characters skip the space added below, so a word is not split.
      text += html[i++];
      continue;
    }
    // Each skipped piece becomes a space, so "a<b>c" gives two words, not one.
    text += ' ';
  }
  std::vector<std::string> words;
  AddWords(text, words);
  return words;
}

// How many of the words occur in text in their order.
size_t WordsInOrder(const std::vector<std::string>& words, const std::string& text) {
  // A greedy match: each word is searched from the end of the last one found.
  size_t at = 0, found = 0;
  for (const std::string& w : words) {
    const size_t pos = text.find(w, at);
    // A missing word is skipped without moving the position, so one lost word does not hide the
    // rest.
    if (pos == std::string::npos) continue;
    // find matches substrings, so a word can be found inside a longer one: "plain" inside
    // "explained".
    at = pos + w.size();
    ++found;
  }
  return found;
}

TEST(HtmlReader, WordConditionalMarkersKeepTheText) {
  auto e = LoadHtml(
      "<p>a<![if !supportLists]>1.<![endif]>b</p><p><![if !supportEmptyParas]>&nbsp;<![endif]><o:p></o:p></p>"
      "<p>c<!--[if gte mso 9]><xml>x</xml><![endif]-->d</p><p>e<![if unclosed</p>");
  // The conditional markers themselves show nothing, but their contents stay. The commented-out
  // form hides its XML, and an unclosed "<![if" keeps the text before it.
  EXPECT_EQ(Texts(*e), (std::vector<std::string>{"a1.b", "\xA0", "cd", "e"}));
}

TEST(HtmlReader, CorpusFilesLoadWithTheirTextInOrder) {
  // The test is skipped, not failed, when the corpus or its html folder is missing.
  if (!test::CorpusAvailable() || !std::filesystem::is_directory(test::CorpusPath("html")))
    GTEST_SKIP() << "no corpus";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(test::CorpusPath("html")))
    if (entry.is_regular_file()) files.push_back(entry.path());
  // Sorted so the files and their traces come in the same order on every run.
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    const std::string html = test::ReadFile(path.string());
    // A fresh collection and engine per file, so styles from one file never reach the next.
    TWPStyleCollection styles;
    TWPRTFTextIo engine;
    engine.FullColors = 1;
    engine.StyleCollection = &styles;
    // Loaded by path, so each file goes through the extension-based reader choice.
    engine.LoadFromFile(path.string());
    EXPECT_EQ(engine.LoadStatus, 0);
    std::string all;
    // Paragraphs are joined with a space so a word cannot run on across a paragraph boundary.
    for (PTParagraph p : Pars(engine)) all += ParText(*p) + " ";
    const std::vector<std::string> tree = TreeWords(html);
    // Every word the tree holds must be found, in order.
    EXPECT_EQ(WordsInOrder(tree, all), tree.size()) << "the tree's text comes through in order";
    const std::vector<std::string> source = SourceWords(html);
    // The check is made only for pages of 20 or more words: 90% must be found, so 40 words need
    // 36, checked as found × 10 ≥ words × 9.
    if (source.size() >= 20) {
      EXPECT_GE(WordsInOrder(source, all) * 10, source.size() * 9) << "of the page's words";
    }
  }
}

}  // namespace
}  // namespace kelvra
