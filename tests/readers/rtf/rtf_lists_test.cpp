// The RTF reader's paragraph numbering: older numbering groups and list tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/numbering_styles.h"
#include "model/rtf_text.h"
#include "model/text_header.h"
#include "platform/streams.h"
#include "readers/reader_classes.h"
#include "readers/rtf_text_io.h"
#include "readers/rtf/rtf_load.h"
#include "test_support.h"

namespace kelvra {
namespace {

PTParagraph ParOf(const TWPRTFText& engine, const std::string& text) {
  for (PTParagraph p = engine.FirstPar; p; p = p->Next)
    for (PTLine l = p->FirstLine; l; l = l->Next)
      if (LineText(l).find(text) != std::string::npos) return p;
  return nullptr;
}

const TWPRTFNumberingStyle* StyleOf(const TWPRTFText& engine, const std::string& text) {
  PTParagraph p = ParOf(engine, text);
  if (!p || p->Number == 0) return nullptr;
  return engine.NumberStyles->GetStyleOfParagraph(*p);
}

// A list of two levels: "1." and "(a)".
const std::string kWordList =
    R"({\rtf1{\fonttbl{\f0 Arial;}{\f1 Symbol;}})"
    R"({\*\listtable{\list\listtemplateid1)"
    R"({\listlevel\levelnfc0\levelstartat1{\leveltext\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720})"
    R"({\listlevel\levelnfc4{\leveltext\'03(\'01);}{\levelnumbers\'02;}\fi-360\li1440})"
    R"(\listid77}})"
    R"({\*\listoverridetable{\listoverride\listid77\listoverridecount0\ls1}{\listoverride\listid77\ls2}})";

TEST(RtfLists, WordListTableGivesNumbersAndLevels) {
  auto e = LoadRtf(kWordList + R"({\listtext 1.\tab}\pard\ls1 first\par{\listtext (a)\tab}\pard\ls1\ilvl1 second\par)"
                               R"(\pard\ls3 none\par\pard plain\par})");
  const TWPRTFNumberingStyle* first = StyleOf(*e, "first");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Style, wp_1);
  EXPECT_EQ(first->TextB, "");
  EXPECT_EQ(first->TextA, ".");
  EXPECT_EQ(first->ListId, 77);
  EXPECT_EQ(ParOf(*e, "first")->NumLevel, 1);
  EXPECT_EQ(ParOf(*e, "first")->IndentLeft, 720);
  EXPECT_EQ(ParOf(*e, "first")->IndentFirst, -360);
  const TWPRTFNumberingStyle* second = StyleOf(*e, "second");
  ASSERT_TRUE(second);
  EXPECT_EQ(ParOf(*e, "second")->NumLevel, 2);
  EXPECT_EQ(second->Style, wp_a);
  EXPECT_EQ(second->TextB, "(");
  EXPECT_EQ(second->TextA, ")");
  EXPECT_EQ(ParOf(*e, "none")->Number, 0);  // ls3 with two overrides
  EXPECT_EQ(ParOf(*e, "plain")->Number, 0);
  // The list's number texts are not document text.
  EXPECT_FALSE(ParOf(*e, "1."));
}

TEST(RtfLists, WordPadBullets) {
  auto e = LoadRtf(R"({\rtf1{\fonttbl{\f0 Arial;}{\f1 Symbol;}})"
                   R"({\pntext\f1\'b7\tab}{\*\pn\pnlvlblt\pnf1\pnindent0{\pntxtb\'b7}}\fi-720\li720 item\par})");
  const TWPRTFNumberingStyle* s = StyleOf(*e, "item");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Style, wp_bullet);
  EXPECT_EQ(s->TextB, "\xb7");
  EXPECT_EQ(s->Font, "Symbol");
  EXPECT_EQ(ParOf(*e, "item")->IndentLeft, 720);
  EXPECT_FALSE(ParOf(*e, "\xb7"));
}

TEST(RtfLists, LevelTextIsReadWithinItsStoredLength) {
  // The length byte claims 99 bytes, three are stored.
  auto e = LoadRtf(R"({\rtf1{\*\listtable{\list{\listlevel\levelnfc0{\leveltext\'63x\'00y}}\listid5}})"
                   R"({\*\listoverridetable{\listoverride\listid5\ls1}}\ls1 t\par})");
  const TWPRTFNumberingStyle* s = StyleOf(*e, "t");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->TextB, "x");
  EXPECT_EQ(s->TextA, "y");
}

TEST(RtfLists, PnstartOneWithoutNumberHasNoEffect) {
  auto e = LoadRtf(R"({\rtf1\pnstart1 t\par})");
  EXPECT_EQ(ParOf(*e, "t")->NumberStart, 0);
}

TEST(RtfLists, OnlyListTextKeepsTheTextAndNoNumbers) {
  StartReaderUnits();
  TWPRTFTextIo engine;
  engine.TextLoadFormat = "RTF";
  engine.Header->LoadOptions |= Bit(loOnlyListText);
  TMemoryStream stream(kWordList + R"({\listtext 1.\tab}\pard\ls1 first\par})");
  engine.LoadFromStream(stream);
  PTParagraph p = ParOf(engine, "first");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Number, 0);
  EXPECT_TRUE(ParOf(engine, "1."));
}

TEST(RtfLists, ListWithoutIdGetsAFreshOne) {
  auto e = LoadRtf(R"({\rtf1{\*\listtable{\list{\listlevel\levelnfc23{\leveltext\'01\'b7;}}}}t\par})");
  const TWPRTFNumberingStyle* level1 = e->NumberStyles->FindOrAddGroupLevel(1, 1);
  ASSERT_TRUE(level1);
  EXPECT_NE(level1->ListId, 0);
  EXPECT_EQ(level1->Style, wp_bullet);
  EXPECT_EQ(level1->TextB, "\xb7");
}

// The number texts of the paragraphs, "|" between paragraphs, after renumbering.
std::string Labels(TWPRTFText& engine) {
  engine.UpdateNumbering();
  std::string out;
  for (PTParagraph p = engine.FirstPar; p; p = p->Next) {
    TWPRTFNumberingStyle* style = nullptr;
    std::string text;
    engine.GetNumberText(p, style, text);
    out += (p == engine.FirstPar ? "" : "|") + text;
  }
  return out;
}

TEST(RtfLists, PnstartPastSixteenBits) {
  auto e = LoadRtf(R"({\rtf1\pard{\*\pn\pnlvlbody\pndec\pnstart70000{\pntxta .}} a\par\pard b\par)"
                   R"(\pard{\*\pn\pnlvlbody\pndec\pnstart40000{\pntxta .}} c\par\pard{\*\pn\pnlvlbody\pndec\pnstart2147483647{\pntxta .}} d\par})");
  EXPECT_EQ(Labels(*e), "70000.||40000.|2147483647.|");
}

// Two lists of their own: decimal (list 10, "ls1") and lower-case letters (list 20, "ls2").
const std::string kTwoLists =
    R"({\rtf1{\*\listtable)"
    R"({\list{\listlevel\levelnfc0{\leveltext\'02\'00.;}}{\listlevel\levelnfc2{\leveltext\'02\'01.;}}\listid10})"
    R"({\list{\listlevel\levelnfc4{\leveltext\'02\'00);}}\listid20}})"
    R"({\*\listoverridetable{\listoverride\listid10\ls1}{\listoverride\listid20\ls2}})";

TEST(RtfLists, EachListKeepsItsOwnLevelsAndCounts) {
  auto e = LoadRtf(kTwoLists + R"(\pard\ls1 a1\par\pard\ls2 b1\par\pard\ls1 a2\par\pard\ls1\ilvl1 a2i\par)"
                               R"(\pard\ls2 b2\par\pard\ls1 a3\par})");
  EXPECT_EQ(Labels(*e), "1.|a)|2.|i.|b)|3.|");
  EXPECT_EQ(StyleOf(*e, "a1")->Group, 1);  // the first list keeps group 1, as a document with one list always has
  EXPECT_EQ(StyleOf(*e, "b1")->Group, 2);
  EXPECT_EQ(StyleOf(*e, "a2i")->Group, 1);
}

TEST(RtfLists, AListReadAfterTextNumbersTheParagraphsAfterIt) {
  // Paragraphs look their list levels up as they come: a list table and override table read
  // after some of them, relabelling the list an override names, still count for the rest.
  auto e = LoadRtf(kTwoLists + R"(\pard\ls1 a1\par\pard\ls2 b1\par)"
                               R"({\*\listtable{\list{\listlevel\levelnfc3{\leveltext\'02\'00.;}}\listid30}})"
                               R"({\*\listoverridetable{\listoverride\listid30\ls1}{\listoverride\listid10\ls2}})"
                               R"(\pard\ls1 c1\par\pard\ls2 a2\par\pard\ls2\ilvl1 a2i\par})");
  EXPECT_EQ(Labels(*e), "1.|a)|A.|2.|i.|");
}

TEST(RtfLists, LevelBeforeListInTheSameParagraph) {
  // LibreOffice writes "\ilvl" before "\ls": the list named after it still decides.
  auto e = LoadRtf(kTwoLists + R"(\pard\ls1 a1\par\pard\ilvl0\ls2 b1\par\pard\ilvl1\ls1 a1i\par\pard\ilvl0\ls1 a2\par})");
  EXPECT_EQ(Labels(*e), "1.|a)|i.|2.|");
}

TEST(RtfLists, NumberingGroupsAfterTheListTableKeepItsLevels) {
  // Word writes the older numbering groups in every section, after its list table.
  auto e = LoadRtf(R"({\rtf1{\*\listtable{\list{\listlevel\levelnfc23{\leveltext\'01\'b7;}}\listid7}})"
                   R"({\*\listoverridetable{\listoverride\listid7\ls1}})"
                   R"({\*\pnseclvl1\pnucrm\pnstart1\pnindent720\pnhang{\pntxta .}})"
                   R"(\pard\ls1 one\par\pard\ls1 two\par\sect{\*\pnseclvl1\pnucrm{\pntxta .}}\pard\ls1 three\par})");
  EXPECT_EQ(Labels(*e), "\xb7|\xb7|\xb7|");
}

TEST(RtfLists, LevelFormatNoneShowsNoNumber) {
  // LibreOffice's outline list: headings numbered "none", with and without level text.
  auto e = LoadRtf(R"({\rtf1{\*\listtable{\list{\listlevel\levelnfc255{\leveltext\'00;}})"
                   R"({\listlevel\levelnfc255{\leveltext\'02\'01.;}}\listid3}})"
                   R"({\*\listoverridetable{\listoverride\listid3\ls1}})"
                   R"(\pard\ls1 Tables\par\pard\ls1\ilvl1 Sub\par})");
  EXPECT_EQ(Labels(*e), "|.|");
  EXPECT_EQ(StyleOf(*e, "Tables")->Style, wp_none);
}

// What a paragraph's list keywords give it: its label and its left and first-line indents.
TEST(RtfLists, ParagraphsAreNumberedAndIndentedAsTheyNameTheirLists) {
  // Level 1 at 720/-360, level 2 at 1440/-360; a bullet list whose level text holds a
  // character no code page holds; a list that starts at 7.
  const std::string lists =
      R"({\rtf1\uc0{\fonttbl{\f0 Arial;}{\f1 Symbol;}{\f2 Wingdings;}}{\*\listtable)"
      R"({\list{\listlevel\levelnfc0{\leveltext\'02\'00.;}\fi-360\li720})"
      R"({\listlevel\levelnfc4{\leveltext\'02\'01.;}\fi-360\li1440}\listid10})"
      R"({\list{\listlevel\levelnfc23{\leveltext \'01\u9679 ;}\fi-360\li720}\listid11})"
      R"({\list{\listlevel\levelnfc0\levelstartat7{\leveltext\'02\'00.;}\fi-360\li720}\listid12})"
      R"({\list{\listlevel\levelnfc0{\leveltext\'01\u8226 ;}\fi-360\li720}\listid13})"
      R"({\list{\listlevel\levelnfc23\f1{\leveltext\'01\'b7;}\fi-360\li720})"
      R"({\listlevel\levelnfc23\f2{\leveltext\'01\'a7;}\fi-360\li1440})"
      R"({\listlevel\levelnfc23\f2{\leveltext\'01\'d8;}\fi-360\li2160}\listid14})"
      R"({\list{\listlevel\levelnfc0{\leveltext\'02\'00.;}\fi-360\li720}\listid15})"
      // Levels whose texts hold the numbers of the levels above.
      R"({\list{\listlevel\levelnfc1{\leveltext\'02\'00.;}\fi-360\li720})"
      R"({\listlevel\levelnfc3{\leveltext\'03\'00.\'01;}\fi-360\li1440})"
      R"({\listlevel\levelnfc0{\leveltext\'05\'00.\'01.\'02;}\fi-360\li2160}\listid16})"
      // Word's Symbol bullet, its face given only for Latin text.
      R"({\list{\listlevel\levelnfc23{\leveltext\'01\u-3913;}\loch\af1\hich\af1\dbch\af0\fi-360\li720}\listid17}})"
      R"({\*\listoverridetable{\listoverride\listid10\ls1}{\listoverride\listid11\ls2})"
      R"({\listoverride\listid12\ls3}{\listoverride\listid13\ls4}{\listoverride\listid14\ls5})"
      R"({\listoverride\listid15\listoverridecount1{\lfolevel\listoverridestartat\levelstartat4}\ls6})"
      R"({\listoverride\listid10\listoverridecount1{\lfolevel\listoverridestartat\levelstartat5}\ls7})"
      R"({\listoverride\listid10\listoverridecount1{\lfolevel\listoverrideformat)"
      R"({\listlevel\levelnfc23{\leveltext\'01\'95;}\fi-360\li720}}\ls8})"
      R"({\listoverride\listid16\ls9}{\listoverride\listid17\ls10})"
      // A format for the second level only; a start for the second level only.
      R"({\listoverride\listid10\listoverridecount2{\lfolevel}{\lfolevel\listoverrideformat)"
      R"({\listlevel\levelnfc23{\leveltext\'01\'95;}\fi-360\li1440}}\ls11})"
      R"({\listoverride\listid10\listoverridecount2{\lfolevel}{\lfolevel\listoverridestartat\levelstartat1}\ls12})"
      R"({\listoverride\listid16\listoverridecount2{\lfolevel}{\lfolevel\listoverridestartat\levelstartat1}\ls13})"
      // Second levels that replace one showing the level above: one without it, a bullet.
      R"({\listoverride\listid16\listoverridecount2{\lfolevel}{\lfolevel\listoverrideformat)"
      R"({\listlevel\levelnfc3{\leveltext\'02\'01);}\fi-360\li1440}}\ls14})"
      R"({\listoverride\listid16\listoverridecount2{\lfolevel}{\lfolevel\listoverrideformat)"
      R"({\listlevel\levelnfc23{\leveltext\'01\'95;}\fi-360\li1440}}\ls15})"
      // Replacement levels whose override restarts them: without a start of their own (list 10,
      // list 12 that starts at 7), with one given by the level, by the "lfolevel" before or after
      // it, or by both; a restart alone; a restarting replacement of the second level only.
      R"({\listoverride\listid10\listoverridecount1{\lfolevel\listoverrideformat\listoverridestartat)"
      R"({\listlevel\levelnfc0{\leveltext\'02\'00.;}\fi-360\li720}}\ls16})"
      R"({\listoverride\listid12\listoverridecount1{\lfolevel\listoverridestartat\levelstartat5\listoverrideformat)"
      R"({\listlevel\levelnfc0\levelstartat3{\leveltext\'02\'00.;}\fi-360\li720}}\ls17})"
      R"({\listoverride\listid12\listoverridecount1{\lfolevel\listoverridestartat\listoverrideformat)"
      R"({\listlevel\levelnfc0\levelstartat3{\leveltext\'02\'00.;}\fi-360\li720}\levelstartat5}\ls18})"
      R"({\listoverride\listid12\listoverridecount1{\lfolevel\listoverridestartat\levelstartat5\listoverrideformat)"
      R"({\listlevel\levelnfc0{\leveltext\'02\'00.;}\fi-360\li720}}\ls19})"
      R"({\listoverride\listid12\listoverridecount1{\lfolevel\listoverridestartat\listoverrideformat)"
      R"({\listlevel\levelnfc0{\leveltext\'02\'00.;}\fi-360\li720}}\ls20})"
      R"({\listoverride\listid10\listoverridecount2{\lfolevel}{\lfolevel\listoverrideformat\listoverridestartat)"
      R"({\listlevel\levelnfc4{\leveltext\'02\'01.;}\fi-360\li1440}}\ls21})"
      R"({\listoverride\listid12\listoverridecount1{\lfolevel\listoverridestartat}\ls22}})";
  const struct {
    const char* body;
    const char* labels;
    std::vector<std::pair<int, int>> indents;  // left, first of each paragraph but the closing one
  } cases[] = {
      // "pard" ends the list: "ilvl" alone names none.
      {R"(\pard\ls2\ilvl0 a\par\pard\ilvl0 b\par\pard b2\par)", "\x95|||", {{720, -360}, {0, 0}, {0, 0}}},
      // Without "pard" the paragraph goes on in the list.
      {R"(\pard\ls1 a\par b\par)", "1.|2.|", {{720, -360}, {720, -360}}},
      {R"(\pard\ls3 a\par\pard\ls3 b\par)", "7.|8.|", {{720, -360}, {720, -360}}},
      // A number format with a level text that holds no number: the text alone.
      {R"(\pard\ls4 a\par)", "\x95|", {{720, -360}}},
      // The paragraph's own indents win wherever they stand; "ilvl" after "ls" gives that
      // level's indents.
      {R"(\pard\fi-360\li1440\ls1\ilvl1 a\par)", "a.|", {{1440, -360}}},
      {R"(\pard\ls1\ilvl1 a\par)", "a.|", {{1440, -360}}},
      {R"(\pard\li2160\ls1\ilvl0 a\par)", "1.|", {{2160, -360}}},
      {R"(\pard\ls1\ilvl1\lin1800 a\par)", "a.|", {{1800, -360}}},
      {R"(\pard\fi0\ls1\ilvl1 a\par)", "a.|", {{1440, 0}}},
      // The symbol faces' bullets print as the bullet of the paragraph's font.
      {R"(\pard\ls5 a\par\pard\ls5\ilvl1 b\par\pard\ls5\ilvl2 c\par)", "\x95|\x95|\x95|",
       {{720, -360}, {1440, -360}, {2160, -360}}},
      // A style that names a list numbers the paragraphs that take it.
      {R"({\stylesheet{\s7\ls3 Listed;}}\pard\s7 a\par\pard b\par)", "7.||", {{720, -360}, {0, 0}}},
      // An override's own start for a level.
      {R"(\pard\ls6 a\par\pard\ls6 b\par)", "4.|5.|", {{720, -360}, {720, -360}}},
      // ... numbers that override's paragraphs alone; the list's other override counts on.
      {R"(\pard\ls1 a\par\pard\ls1 b\par\pard c\par\pard\ls7 d\par\pard\ls7 e\par\pard\ls1 f\par)",
       "1.|2.||5.|6.|3.|", {{720, -360}, {720, -360}, {0, 0}, {720, -360}, {720, -360}, {720, -360}}},
      // A level in an override's format is that override's; the list keeps its own, and counts
      // the override's paragraph as one of its own.
      {R"(\pard\ls8 a\par\pard\ls1 b\par)", "\x95|2.|", {{720, -360}, {720, -360}}},
      // A style's "ilvl" picks that level of the list the style names.
      {R"({\stylesheet{\s7\ls1\ilvl1 Deep;}}\pard\s7 a\par\pard\s7 b\par)", "a.|b.|", {{1440, -360}, {1440, -360}}},
      // Level texts with the numbers of the levels above; a level above that no paragraph has
      // reached shows its start.
      {R"(\pard\ls9 a\par\pard\ls9 b\par\pard\ls9\ilvl1 c\par\pard\ls9\ilvl1 d\par\pard\ls9\ilvl2 e\par)",
       "I.|II.|II.A|II.B|II.B.1|", {{720, -360}, {720, -360}, {1440, -360}, {1440, -360}, {2160, -360}}},
      {R"(\pard\ls9\ilvl1 a\par)", "I.A|", {{1440, -360}}},
      {R"(\pard\ls10 a\par)", "\x95|", {{720, -360}}},
      // An override that changes a level's format only counts on with its list.
      {R"(\pard\ls1 a\par\pard\ls11 b\par\pard\ls11\ilvl1 c\par\pard\ls1 d\par)", "1.|2.|\x95|3.|",
       {{720, -360}, {720, -360}, {1440, -360}, {720, -360}}},
      // A start on one level: that level counts on its own from it, the others with the list, and
      // the list's own paragraphs of that level keep their count.
      {R"(\pard\ls1 a\par\pard\ls1\ilvl1 b\par\pard\ls1\ilvl1 c\par\pard\ls1 d\par\pard\ls12\ilvl1 e\par)"
       R"(\pard\ls1\ilvl1 f\par\pard\ls12 g\par\pard\ls12\ilvl1 h\par)",
       "1.|a.|b.|2.|a.|a.|3.|a.|",
       {{720, -360}, {1440, -360}, {1440, -360}, {720, -360}, {1440, -360}, {1440, -360}, {720, -360}, {1440, -360}}},
      // Its multilevel labels take the levels above from the list's paragraphs, whichever
      // override numbers them.
      {R"(\pard\ls9 a\par\pard\ls9 b\par\pard\ls9\ilvl1 c\par\pard\ls9 d\par\pard\ls13\ilvl1 e\par)"
       R"(\pard\ls13\ilvl1 f\par\pard\ls13 g\par\pard\ls9\ilvl1 h\par)",
       "I.|II.|II.A|III.|III.A|III.B|IV.|IV.A|",
       {{720, -360}, {720, -360}, {1440, -360}, {720, -360}, {1440, -360}, {1440, -360}, {720, -360}, {1440, -360}}},
      // A replacement level shows the levels above only when its own text holds them.
      {R"(\pard\ls9 a\par\pard\ls14\ilvl1 b\par\pard\ls15\ilvl1 c\par\pard\ls9\ilvl1 d\par)", "I.|A)|\x95|I.C|",
       {{720, -360}, {1440, -360}, {1440, -360}, {1440, -360}}},
      // A restarting replacement numbers its override's paragraphs from its start; the list
      // counts on past them.
      {R"(\pard\ls1 a\par\pard\ls1 b\par\pard\ls16 c\par\pard\ls16 d\par\pard\ls1 e\par)", "1.|2.|1.|2.|3.|",
       {{720, -360}, {720, -360}, {720, -360}, {720, -360}, {720, -360}}},
      // The level's start wins over the "lfolevel"'s wherever that stands; either alone decides;
      // neither gives 1, not the list's 7; a restart without a level starts where the list does.
      {R"(\pard\ls3 a\par\pard\ls17 b\par\pard\ls18 c\par\pard\ls19 d\par\pard\ls20 e\par\pard\ls22 f\par)",
       "7.|3.|3.|5.|1.|7.|", {{720, -360}, {720, -360}, {720, -360}, {720, -360}, {720, -360}, {720, -360}}},
      // A restarting second level counts from 1 right after the list's own second-level
      // paragraphs; the first level counts with the list.
      {R"(\pard\ls1 a\par\pard\ls1\ilvl1 b\par\pard\ls1\ilvl1 c\par\pard\ls21\ilvl1 d\par\pard\ls21 e\par)",
       "1.|a.|b.|a.|2.|", {{720, -360}, {1440, -360}, {1440, -360}, {1440, -360}, {720, -360}}},
  };
  for (const auto& c : cases) {
    auto e = LoadRtf(lists + c.body + "}");
    EXPECT_EQ(Labels(*e), c.labels) << c.body;
    std::vector<std::pair<int, int>> indents;
    for (PTParagraph p = e->FirstPar; p && p->Next; p = p->Next) indents.emplace_back(p->IndentLeft, p->IndentFirst);
    EXPECT_EQ(indents, c.indents) << c.body;
  }
}

// Thousands of nine-level lists number their styles past 16 bits: the last list's paragraphs
// keep its own levels, labels and counts, in the text and through a style that names the list.
TEST(RtfLists, ListsNumberedPastSixteenBitsKeepTheirOwnLevels) {
  constexpr int kLists = 3700;
  // Level k (0..8) of the first list: upper roman "I."; of every other list: arabic "1)".
  const auto level = [](int k, bool first) {
    return std::string(R"({\listlevel\levelnfc)") + (first ? "1" : "0") + R"(\levelstartat1{\leveltext\'02\'0)" +
           std::to_string(k) + (first ? "." : ")") + R"(;}{\levelnumbers\'01;}\fi-360\li)" +
           std::to_string(720 * (k + 1)) + "}";
  };
  std::string rtf = R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0{\*\listtable)";
  for (int i = 1; i <= kLists; ++i) {
    rtf += R"({\list\listtemplateid)" + std::to_string(i);
    for (int k = 0; k < 9; ++k) rtf += level(k, i == 1);
    rtf += R"(\listid)" + std::to_string(i) + "}";
  }
  rtf += R"(}{\*\listoverridetable{\listoverride\listid1\listoverridecount0\ls1})"
         R"({\listoverride\listid)" + std::to_string(kLists) + R"(\listoverridecount0\ls2}})"
         R"({\stylesheet{\s7\ls2\ilvl1 Deep;}})"
         R"(\pard\ls1\ilvl0 ListOne\par\pard\ls2\ilvl0 LastA\par\pard\ls2\ilvl0 LastB\par)"
         R"(\pard\s7 LastDeep\par\pard\ls1\ilvl0 ListOneAgain\par})";
  auto e = LoadRtf(rtf);
  EXPECT_EQ(Labels(*e), "I.|1)|2)|1)|II.|");
  // The document does reach past 16 bits: otherwise this shows nothing.
  ASSERT_TRUE(ParOf(*e, "LastA"));
  EXPECT_GT(ParOf(*e, "LastA")->Number, INT16_MAX);
  EXPECT_EQ(ParOf(*e, "LastDeep")->NumLevel, 2);
  EXPECT_EQ(ParOf(*e, "LastDeep")->IndentLeft, 1440);
}

}  // namespace
}  // namespace kelvra
