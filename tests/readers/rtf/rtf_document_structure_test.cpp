// What the RTF reader makes of a document's defaults and structure: the default font and
// based-on styles, section breaks, title pages, footnotes and tables nested in cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/header_footers.h"
#include "model/rtf_text.h"
#include "model/text_header.h"
#include "readers/rtf/rtf_load.h"
#include "test_support.h"

namespace kelvra {
namespace {

// The paragraphs' texts, "|" between them, line-break codes as "/".
std::string Paragraphs(const TWPRTFText& e) {
  std::string out;
  for (PTParagraph p = e.FirstPar; p; p = p->Next) {
    if (p != e.FirstPar) out += '|';
    for (PTLine l = p->FirstLine; l; l = l->Next)
      for (char c : LineText(l)) out += c == TextCodeLineBreak ? '/' : c;
  }
  return out;
}

PTParagraph ParOf(const TWPRTFText& e, const std::string& text) {
  for (PTParagraph p = e.FirstPar; p; p = p->Next)
    for (PTLine l = p->FirstLine; l; l = l->Next)
      if (LineText(l).find(text) != std::string::npos) return p;
  return nullptr;
}

// The font name and size of a paragraph's first character.
std::pair<std::string, int> FontOf(const TWPRTFText& e, const std::string& text) {
  PTParagraph p = ParOf(e, text);
  if (!p || !p->FirstLine || !p->FirstLine->Attrs) return {"", 0};
  const TAttr& a = p->FirstLine->Attrs[0];
  return {e.Header->FontTable[a.Font], a.Size};
}

TEST(RtfDefaults, DefaultFontAndBasedOnStylesGiveEveryParagraphItsFont) {
  auto e = LoadRtf(test::ReadFile(test::FixturePath("rtf-deff-basedon.rtf")));
  EXPECT_EQ(FontOf(*e, "Style s21"), std::make_pair(std::string("Liberation Serif"), 12));
  EXPECT_EQ(FontOf(*e, "Style s28"), std::make_pair(std::string("Liberation Serif"), 10));
  EXPECT_EQ(FontOf(*e, "Plain paragraph").first, "Liberation Serif");
  // Without "deff" font 0 stays the default; "sbasedon0" with no entry 0 bases on nothing.
  auto plain = LoadRtf(R"({\rtf1{\fonttbl{\f0 Arial;}{\f1 Courier New;}}{\stylesheet{\s5\sbasedon0\fs30 Five;}})"
                       R"(\f1 x\par\pard\plain y\par\pard\plain\s5 z\par})");
  EXPECT_EQ(FontOf(*plain, "y").first, "Arial");
  EXPECT_EQ(FontOf(*plain, "z"), std::make_pair(std::string("Arial"), 15));
}

TEST(RtfSections, OnlyContinuousBreaksRunOn) {
  const struct {
    const char* body;
    std::vector<bool> breaks;  // page break before each paragraph
  } cases[] = {
      {R"(a\par\sect\sectd\sbknone b\par)", {false, false, false}},
      {R"(a\sect\sectd\sbknone b\par)", {false, false, false}},
      {R"(a\sect\sectd b\par)", {false, true, false}},
      {R"(a\sect\sectd\sbkpage b\par)", {false, true, false}},
      {R"(a\sect\sectd\sbkodd b\par)", {false, true, false}},
      // A page break the text asked for stays whatever kind the next section has.
      {R"(a\par\page\sect\sectd\sbknone b\par)", {false, true, false}},
      // The kind belongs to the section it starts: one after text changes nothing.
      {R"(a\sect\sectd b\sbknone c\par)", {false, true, false}},
      // A break right after a row starts its section at the paragraph after the row, never at a
      // cell of the row.
      {R"(a\par\trowd\cellx1000\cellx2000\pard\intbl c\cell d\cell\row\sect\sectd\sbknone\pard b\par)",
       {false, false, false, false, false}},
      {R"(a\par\trowd\cellx1000\cellx2000\pard\intbl c\cell d\cell\row\sect\sectd\pard b\par)",
       {false, false, false, true, false}},
      {R"(a\par\trowd\cellx1000\pard\intbl c\cell\row\sect\sectd\sbkpage\pard b\par)",
       {false, false, true, false}},
      {R"(a\par\trowd\cellx1000\pard\intbl c\cell\row\pard\sect\sectd\sbknone\pard b\par)",
       {false, false, false, false}},
      // A break inside a row starts the row on a page, whatever kind the next section has.
      {R"(a\par\trowd\cellx1000\cellx2000\pard\intbl c\cell\sect\sectd\sbknone d\cell\row\pard b\par)",
       {false, true, false, false, false}},
  };
  for (const auto& c : cases) {
    auto e = LoadRtf(std::string(R"({\rtf1\sectd\sbknone )") + c.body + "}");
    std::vector<bool> breaks;
    for (PTParagraph p = e->FirstPar; p; p = p->Next) breaks.push_back((p->Flags & pfPageBreakBefore) != 0);
    EXPECT_EQ(breaks, c.breaks) << c.body;
  }
}

TEST(RtfHeaders, TitlePageWithoutItsOwnHeaderGetsAnEmptyOne) {
  const struct {
    const char* rtf;
    bool firstHeader, firstHeaderEmpty, firstFooter;
  } cases[] = {
      {R"({\rtf1\titlepg{\header RUN\par}x\par})", true, true, false},
      {R"({\rtf1\titlepg{\header RUN\par}{\footer FOOT\par}x\par})", true, true, true},
      {R"({\rtf1\titlepg{\header RUN\par}{\headerf FIRST\par}x\par})", true, false, false},
      {R"({\rtf1{\header RUN\par}x\par})", false, false, false},
  };
  for (const auto& c : cases) {
    auto e = LoadRtf(c.rtf);
    const TWPSpecialTextProperty* first = e->FindHeaderFooter(wpraOnFirstPage, wpIsHeader);
    EXPECT_EQ(first != nullptr, c.firstHeader) << c.rtf;
    if (first) {
      EXPECT_EQ(first->IsEmpty(), c.firstHeaderEmpty) << c.rtf;
    }
    EXPECT_EQ(e->FindHeaderFooter(wpraOnFirstPage, wpIsFooter) != nullptr, c.firstFooter) << c.rtf;
    EXPECT_NE(e->FindHeaderFooter(wpraOnAllPages, wpIsHeader), nullptr) << c.rtf;
  }
}

TEST(RtfFootnotes, NothingInsideAFootnoteReachesTheBody) {
  auto e = LoadRtf(test::ReadFile(test::FixturePath("rtf-footnote-field-leak.rtf")));
  EXPECT_EQ(Paragraphs(*e).find("LEAKED"), std::string::npos) << Paragraphs(*e);
  EXPECT_NE(Paragraphs(*e).find("Body with a note."), std::string::npos);
  EXPECT_NE(Paragraphs(*e).find("Next paragraph."), std::string::npos);
  // Pictures and nested groups of a note stay out as well.
  auto pict = LoadRtf(R"({\rtf1 a{\super\chftn}{\*\footnote{\pict\dibitmap0 00}{\b bold{\field{\*\fldinst PAGE}{\fldrslt 9}}}}b\par})");
  EXPECT_EQ(Paragraphs(*pict).substr(0, 3), "a1b");
}

TEST(RtfTables, NestedTableCellsBecomeLinesOfTheOuterCell) {
  // The nested rows come first, then the outer cell's own text, as writers put them.
  const std::string rtf =
      R"({\rtf1\trowd\cellx3000\cellx6000)"
      R"(\pard\intbl\itap2 n11\nestcell\pard\intbl\itap2 n12\nestcell)"
      R"({\*\nesttableprops\trowd\cellx1000\cellx2000\nestrow}{\nonesttables\par})"
      R"(\pard\intbl\itap2 n21\nestcell\pard\intbl\itap2 n22\nestcell)"
      R"({\*\nesttableprops\trowd\cellx1000\cellx2000\nestrow}{\nonesttables\par})"
      R"(\pard\intbl\itap1 outer\cell\pard\intbl second\cell\row\pard after\par})";
  auto e = LoadRtf(rtf);
  EXPECT_EQ(Paragraphs(*e), "n11/n12/n21/n22/outer|second|after|");
  PTParagraph first = ParOf(*e, "n11");
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->Flags & pfTableCell);
}

TEST(RtfTables, CellsBeforeTheRowDefinitionTakeTheirPlacesFromIt) {
  // The row's definition follows its first cell (as a writer puts it after a nested table).
  auto e = LoadRtf(R"({\rtf1\pard\intbl\itap2 n\nestcell{\*\nesttableprops\trowd\cellx500\nestrow}{\nonesttables\par})"
                   R"(\pard\intbl first\cell\trowd\cellx3000\cellx6000\pard\intbl second\cell\row\pard after\par})");
  PTParagraph first = ParOf(*e, "first");
  PTParagraph second = ParOf(*e, "second");
  ASSERT_TRUE(first && second && first->CellInfo && second->CellInfo);
  EXPECT_EQ(first->CellInfo->CellLeft, 0);
  EXPECT_EQ(first->CellInfo->CellWidth, 128);
  EXPECT_EQ(second->CellInfo->CellLeft, 128);
  EXPECT_EQ(second->CellInfo->CellWidth, 127);
  EXPECT_EQ(Paragraphs(*e), "n/first|second|after|");
}

}  // namespace
}  // namespace kelvra
