// The RTF reader's character, paragraph and page keywords on the document store.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "model/attr_kinds.h"
#include "model/header_footers.h"
#include "model/rtf_text.h"
#include "model/text_header.h"
#include "platform/streams.h"
#include "readers/reader_classes.h"
#include "readers/rtf_text_io.h"
#include "readers/style_collection.h"
#include "test_support.h"

namespace kelvra {
namespace {

std::unique_ptr<TWPRTFTextIo> LoadRtf(const std::string& rtf) {
  StartReaderUnits();
  auto engine = std::make_unique<TWPRTFTextIo>();
  engine->TextLoadFormat = "RTF";
  engine->FullColors = 1;
  TMemoryStream stream(rtf);
  engine->LoadFromStream(stream);
  return engine;
}

std::string ParText(PTParagraph p) {
  std::string s;
  for (PTLine l = p->FirstLine; l; l = l->Next) s += LineText(l);
  return s;
}

PTParagraph ParOf(const TWPRTFText& engine, const std::string& text) {
  for (PTParagraph p = engine.FirstPar; p; p = p->Next)
    if (ParText(p).find(text) != std::string::npos) return p;
  return nullptr;
}

TAttr AttrOf(const TWPRTFText& engine, const std::string& text) {
  for (PTParagraph p = engine.FirstPar; p; p = p->Next)
    for (PTLine l = p->FirstLine; l; l = l->Next)
      if (const size_t at = LineText(l).find(text); l->Attrs && at != std::string::npos) return l->Attrs[at];
  ADD_FAILURE() << "no text " << text;
  return {};
}

int TabCount(const TParagraph& p) { return std::popcount(GetTabSet(p)); }

TEST(RtfProperties, CharacterEdgeCases) {
  auto e = LoadRtf(R"({\rtf1\b\i one\b0 two\fs1 three\fs2000 four\fs-4 five\emdash\par})");
  EXPECT_TRUE(AttrOf(*e, "one").Flags & Bit(afsBold));
  EXPECT_TRUE(AttrOf(*e, "one").Flags & Bit(afsItalic));
  EXPECT_FALSE(AttrOf(*e, "two").Flags & Bit(afsBold));
  EXPECT_TRUE(AttrOf(*e, "two").Flags & Bit(afsItalic));
  EXPECT_EQ(AttrOf(*e, "three").Size, 10);  // fs1 gives 0, which means the default
  EXPECT_EQ(AttrOf(*e, "four").Size, 255);  // clamped, not wrapped round
  EXPECT_EQ(AttrOf(*e, "five").Size, 10);
  const std::string text = ParText(e->FirstPar);
  EXPECT_EQ(static_cast<uint8_t>(text.back()), 150);
}

// A list of nine levels, each 720 twips further in than the one above, its label hanging 360.
std::string NineLevelList() {
  std::string levels;
  for (int level = 1; level <= 9; ++level)
    levels += R"({\listlevel\levelnfc0\levelstartat1{\leveltext\'02\'0)" + std::to_string(level - 1) +
              R"(.;}{\levelnumbers\'01;}\fi-360\li)" + std::to_string(720 * level) + "}";
  return R"({\*\listtable{\list\listtemplateid1)" + levels +
         R"(\listid1}}{\*\listoverridetable{\listoverride\listid1\listoverridecount0\ls1}})";
}

TEST(RtfProperties, ParagraphEdgeCases) {
  struct Case {
    const char* Name;
    std::string Body;  // document body; the paragraph that holds "X" is checked
    int Align, IndentLeft, IndentRight, IndentFirst, SpaceBefore, SpaceAfter, SpaceBetween;
  };
  const Case cases[] = {
      {"left", R"(\ql X)", 0, 0, 0, 0, 0, 0, 0},
      {"centre", R"(\qc X)", 1, 0, 0, 0, 0, 0, 0},
      {"right", R"(\qr X)", 2, 0, 0, 0, 0, 0, 0},
      {"justified", R"(\qj X)", 3, 0, 0, 0, 0, 0, 0},
      {"qc then pard is left", R"(\qc\pard X)", 0, 0, 0, 0, 0, 0, 0},
      {"indents", R"(\li720\ri360\fi-180 X)", 0, 720, 360, -180, 0, 0, 0},
      {"negative left indent is 0", R"(\li-200 X)", 0, 0, 0, 0, 0, 0, 0},
      {"spacing", R"(\sb120\sa240\sl360 X)", 0, 0, 0, 0, 120, 240, 360},
      {"sl1000 is single", R"(\sl1000 X)", 0, 0, 0, 0, 0, 0, 0},
      {"pard clears indents", R"(\li720\sb100\pard X)", 0, 0, 0, 0, 0, 0, 0},
      {"template reaches the next paragraph", R"(\qr\li300 first\par X)", 2, 300, 0, 0, 0, 0, 0},
      // Indents are read whole (never wrapped round) and stand as read while they leave the text
      // kMinTextRoom of the text width of 8480 twips; past that they are cut just enough to leave
      // it, the first line reaching no further left than the sheet's edge.
      {"ordinary hanging indent", R"(\li720\fi-1800 X)", 0, 720, 0, -1800, 0, 0, 0},
      {"a letter's signature", R"(\li6480 X)", 0, 6480, 0, 0, 0, 0, 0},
      {"all but the least room", R"(\li7760 X)", 0, 7760, 0, 0, 0, 0, 0},
      {"both sides as read", R"(\li3000\ri3000 X)", 0, 3000, 3000, 0, 0, 0, 0},
      {"a list paragraph takes its level's indents", NineLevelList() + R"(\pard\ls1\ilvl8 X)", 0, 6480, 0, -360, 0, 0, 0},
      {"li past the width", R"(\li12000 X)", 0, 7760, 0, 0, 0, 0, 0},
      {"lin past 16 bits", R"(\lin40000 X)", 0, 7760, 0, 0, 0, 0, 0},
      {"li past 32 bits", R"(\li100000000000 X)", 0, 7760, 0, 0, 0, 0, 0},
      {"fi past 16 bits", R"(\fi40000 X)", 0, 0, 0, 7760, 0, 0, 0},
      {"fi far left", R"(\fi-12000 X)", 0, 0, 0, -1880, 0, 0, 0},
      {"ri past the width", R"(\ri12000 X)", 0, 0, 7760, 0, 0, 0, 0},
      {"rin past 16 bits", R"(\rin40000 X)", 0, 0, 7760, 0, 0, 0, 0},
      {"left and right share the room", R"(\li5000\ri5000 X)", 0, 2760, 5000, 0, 0, 0, 0},
      {"left and first share the room", R"(\li5000\fi5000 X)", 0, 5000, 0, 2760, 0, 0, 0},
      {"list table indents stay out",
       R"({\*\listtable{\list{\listlevel\li720\fi-360\qc{\leveltext\'01\'b7;}}}}X)", 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto e = LoadRtf("{\\rtf1 " + c.Body + "\\par}");
    PTParagraph p = ParOf(*e, "X");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Align, c.Align);
    EXPECT_EQ(p->IndentLeft, c.IndentLeft);
    EXPECT_EQ(p->IndentRight, c.IndentRight);
    EXPECT_EQ(p->IndentFirst, c.IndentFirst);
    EXPECT_EQ(p->SpaceBefore, c.SpaceBefore);
    EXPECT_EQ(p->SpaceAfter, c.SpaceAfter);
    EXPECT_EQ(p->SpaceBetween, c.SpaceBetween);
  }
}

// In a cell the indents leave the text the smaller of kMinTextRoom and a quarter of the cell's
// width, and the first line starts no further left than the cell; a header's are bounded as the
// body's.
TEST(RtfProperties, IndentsPastACellOrAHeader) {
  auto e = LoadRtf(R"({\rtf1{\header\pard\li12000 H1\par\pard\fi-12000 H2\par\pard\li6480 H3\par})"
                   R"(\trowd\cellx4000\cellx8000\pard\intbl\li12000 C1\cell\pard\intbl\fi-12000 C2\cell\row)"
                   R"(\trowd\cellx4000\cellx8000\pard\intbl\fi32767\ri32767 C3\cell\pard\intbl\li720\fi-360 C4\cell\row)"
                   R"(\trowd\cellx1200\cellx8000\pard\intbl\li600 C5\cell\pard\intbl\li2000 C6\cell\row)"
                   R"(\trowd\cellx1200\cellx8000\pard\intbl\li2000 C7\cell\pard\intbl Plain\cell\row})");
  // The cells of the first two rows are about 4000 twips wide and C6's about 6800, where the text
  // keeps kMinTextRoom; C5's and C7's about 1200, where it keeps a quarter of the cell.
  const struct {
    const char* word;
    int least, most;
  } lefts[] = {{"C1", 3230, 3330}, {"C4", 720, 720}, {"C5", 600, 600}, {"C6", 2000, 2000}, {"C7", 850, 950}};
  for (const auto& c : lefts) {
    PTParagraph p = ParOf(*e, c.word);
    ASSERT_TRUE(p) << c.word;
    EXPECT_GE(p->IndentLeft, c.least) << c.word;
    EXPECT_LE(p->IndentLeft, c.most) << c.word;
  }
  PTParagraph c2 = ParOf(*e, "C2"), c3 = ParOf(*e, "C3"), c4 = ParOf(*e, "C4");
  ASSERT_TRUE(c2 && c3 && c4);
  EXPECT_EQ(c2->IndentLeft + c2->IndentFirst, 0);
  EXPECT_LE(std::max(0, c3->IndentLeft + c3->IndentFirst) + c3->IndentRight, 3330);
  EXPECT_EQ(c4->IndentFirst, -360);
  ASSERT_GT(e->GetHeaderFooterCount(), 0);
  std::vector<std::pair<int, int>> header;
  for (PTParagraph p = e->GetHeaderFooter(0)->Paragraphs; p; p = p->Next)
    if (!ParText(p).empty()) header.emplace_back(p->IndentLeft, p->IndentFirst);
  EXPECT_EQ(header, (std::vector<std::pair<int, int>>{{7760, 0}, {0, -1880}, {6480, 0}}));
}

TEST(RtfProperties, TabStops) {
  auto e = LoadRtf(R"({\rtf1\tx720\tx1440 a\tab b\par\tx2000 c\par})");
  PTParagraph a = ParOf(*e, "a");
  PTParagraph c = ParOf(*e, "c");
  ASSERT_TRUE(a && c);
  EXPECT_EQ(TabCount(*a), 2);
  EXPECT_EQ(TabCount(*c), 1);  // after par the next tx starts a new set
}

// Right tabs near the right margin keep the document's position unrounded; one just past the
// margin moves onto it. The margin is the sheet's as laid out: the text is 9360 twips wide on
// portrait letter paper, landscape or not, and 12960 on landscape paper.
TEST(RtfProperties, RightTabNearTheMarginStaysOrMovesOntoIt) {
  const std::string portrait = "\\paperw12240\\paperh15840\\margl1440\\margr1440";
  const std::string landscape = "\\paperw15840\\paperh12240\\margl1440\\margr1440";
  const struct {
    std::string page;
    int32_t stop, expected;
  } cases[] = {
      {portrait, 9340, 9340},
      {portrait, 9360, 9360},
      {portrait, 9400, 9360},
      {portrait, 9310, 9310},
      {portrait + "\\landscape", 9400, 9360},
      {landscape + "\\landscape", 12910, 12910},
      {landscape + "\\landscape", 13000, 12960},
      {landscape + "\\lndscpsxn", 13000, 12960},
      {landscape + "\\landscape", 9400, 9400},  // the paper's text width is no margin here
      {landscape, 12910, 12910},
  };
  for (const auto& [page, stop, expected] : cases) {
    SCOPED_TRACE(page + " " + std::to_string(stop));
    auto e = LoadRtf("{\\rtf1" + page + "\\tqr\\tx" + std::to_string(stop) + " a\\par}");
    PTParagraph a = ParOf(*e, "a");
    ASSERT_TRUE(a);
    const uint64_t set = GetTabSet(*a);
    ASSERT_EQ(std::popcount(set), 1);
    const int entry = std::countr_zero(set);
    EXPECT_EQ(e->Header->TabStopTable[static_cast<size_t>(entry)].Position, expected);
    EXPECT_EQ(e->Header->TabStopTable[static_cast<size_t>(entry)].Kind, tkRight);
  }
}

// Tab entries that only a header, a footer or the reader holds when the document uses
// more tab positions than the table has: the body's later stops must not take them over. Each
// MARK paragraph keeps the stops it has in the same document without the filler.
TEST(RtfProperties, TabStopsHeldOutsideTheBodySurviveAFullTable) {
  // 71 body paragraphs, each with a stop of its own (multiples of 90 twips, none near 4005).
  std::string filler;
  for (int k = 1; k <= 72; ++k)
    if (k != 45) filler += "\\pard\\tx" + std::to_string(90 * k) + " F" + std::to_string(k) + "\\tab x\\par\n";
  std::string manyStops;  // one more stop than the table holds
  for (int k = 1; k <= 65; ++k) manyStops += "\\tx" + std::to_string(90 * k);
  struct Case {
    const char* name;
    std::string before, after;  // the document around the filler
    bool insert;                // read into a document that has text: a chain apart from the body
  };
  const std::vector<Case> cases = {
      {"a header's chain", "{\\header\\pard\\tx4005 MARK\\tab h\\par}", "", false},
      {"a footer's chain", "{\\footer\\pard\\tx4005 MARK\\tab f\\par}", "", false},
      {"the template of an open group", "{\\pard\\tx4005{", "}MARK\\tab g\\par}", false},
      {"the chain an insertion reads", "\\pard\\tx4005 MARK\\tab i\\par", "", true},
  };
  const auto markStops = [](const std::string& rtf, bool insert) {
    StartReaderUnits();
    TWPRTFTextIo e;
    e.TextLoadFormat = "RTF";
    e.FullColors = 1;
    e.Header->ResX = 1440;  // entries in use have a device position, as under a host
    if (insert) {
      TMemoryStream text("{\\rtf1 before\\par}");
      e.LoadFromStream(text);
    }
    TMemoryStream stream(rtf);
    e.LoadFromStream(stream);
    PTParagraph mark = ParOf(e, "MARK");
    for (int i = 0; !mark && i < e.GetHeaderFooterCount(); ++i)
      for (PTParagraph p = e.GetHeaderFooter(i)->Paragraphs; p && !mark; p = p->Next)
        if (ParText(p).find("MARK") != std::string::npos) mark = p;
    std::vector<int32_t> stops;
    if (!mark) return stops;
    for (int i = 0; i < 64; ++i)
      if (GetTabSet(*mark) >> i & 1) stops.push_back(e.Header->TabStopTable[static_cast<size_t>(i)].Position);
    std::sort(stops.begin(), stops.end());
    return stops;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int32_t> alone = markStops("{\\rtf1 " + c.before + c.after + "}", c.insert);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(markStops("{\\rtf1 " + c.before + filler + c.after + "}", c.insert), alone);
  }
  // Stylesheet entries keep their stops until the read styles go to the style collection; while
  // an entry is read, the paragraph template alone holds its stops.
  const auto styleTabs = [](const std::string& rtf) {
    StartReaderUnits();
    TWPRTFTextIo e;
    TWPStyleCollection styles;
    e.StyleCollection = &styles;
    e.Header->LoadOptions = Bit(loAddReadParagraphStyles);
    e.Header->ResX = 1440;
    e.TextLoadFormat = "RTF";
    TMemoryStream stream(rtf);
    e.LoadFromStream(stream);
    const TWPParStyle* style = styles.Find("Marked");
    return style ? style->GetValue("Tabs") : "(none)";
  };
  std::string stops64;
  for (int k = 1; k <= 64; ++k) stops64 += "\\tx" + std::to_string(90 * k);
  const struct {
    const char* name;
    std::string entry, body;
  } styleCases[] = {
      {"a stylesheet entry before a full table", "\\tx4005", filler},
      {"a stylesheet entry with one stop too many", manyStops, ""},
  };
  const std::string all64 = styleTabs("{\\rtf1{\\stylesheet{\\s1" + stops64 + " Marked;}}}");
  ASSERT_EQ(std::count(all64.begin(), all64.end(), ';'), 63) << all64;
  for (const auto& c : styleCases) {
    SCOPED_TRACE(c.name);
    const std::string& entryAlone = c.body.empty() ? stops64 : c.entry;
    const std::string expected = styleTabs("{\\rtf1{\\stylesheet{\\s1" + entryAlone + " Marked;}}}");
    ASSERT_NE(expected, "(none)");
    EXPECT_EQ(styleTabs("{\\rtf1{\\stylesheet{\\s1" + c.entry + " Marked;}}" + c.body + "}"), expected);
  }
}

TEST(RtfProperties, PageAndSectionBreaks) {
  auto e = LoadRtf(R"({\rtf1 one\par\page two\sect three\par})");
  PTParagraph two = ParOf(*e, "two");
  PTParagraph three = ParOf(*e, "three");
  ASSERT_TRUE(two && three);
  EXPECT_TRUE(two->Flags & pfPageBreakBefore);  // marks the empty paragraph, no extra one
  EXPECT_EQ(two->Prev, ParOf(*e, "one"));
  EXPECT_TRUE(three->Flags & pfPageBreakBefore);
}

TEST(RtfProperties, WordLandscapePage) {
  auto e = LoadRtf(R"({\rtf1\paperw15840\paperh12240\margl1000\margr1100\margt900\margb800\landscape x\par})");
  const TPageBlock& page = e->Header->PageBlock;
  EXPECT_TRUE(page.Landscape);
  EXPECT_EQ(page.Width, 15840);
  EXPECT_EQ(page.Height, 12240);
  EXPECT_EQ(e->Header->PageWidth(), 12240);  // the paper before orientation
  EXPECT_EQ(page.Left, 1000);
  EXPECT_EQ(page.Right, 1100);
  EXPECT_EQ(page.Top, 900);
  EXPECT_EQ(page.Bottom, 800);
}

TEST(RtfProperties, BordersAndShading) {
  auto e = LoadRtf(R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue255;})"
                   R"(\brdrb\brdrs\brdrw10\brdrcf2 under\par\pard\box\brdrs para\par)"
                   R"(\pard\cbpat1 shaded\par\pard\cbpat1\cbpat2 kept\par\pard\cbpat77\brdrcf300 bad\par})");
  PTParagraph under = ParOf(*e, "under");
  ASSERT_TRUE(under);
  EXPECT_EQ(under->BrdLines, 0x9);
  EXPECT_EQ(under->BrdWidth, 10);
  EXPECT_NE(under->BorderColors[3], 0);
  EXPECT_EQ(ParOf(*e, "para")->BrdLines, 0x3D);
  PTParagraph shaded = ParOf(*e, "shaded");
  EXPECT_NE(shaded->Color, 0);
  EXPECT_EQ(shaded->Shading, 100);
  EXPECT_EQ(ParOf(*e, "kept")->Color, shaded->Color);  // a coloured paragraph keeps its colour
  EXPECT_EQ(ParOf(*e, "bad")->Color, 0);
}

TEST(RtfProperties, BordersShadingAndBreaksAsWritersMeanThem) {
  struct Case {
    const char* Name;
    std::string Body;  // document body; the paragraph that holds "X" is checked
    uint16_t BrdLines;
    int Color;  // colour-table index of the paragraph's colour
    int Shading;
    bool PageBreakBefore;
  };
  // Colour 1 of the table is entry 1 of the document, blue entry 3.
  const Case cases[] = {
      {"brdrnone after a side clears that side only",
       R"(\brdrt\brdrnone\brdrl\brdrnone\brdrb\brdrhair\brdrw1\brdrcf1\brsp1\brdrr\brdrnone X)",
       brdOn | brdBottom | 0x4200, 0, 0, false},
      {"brdrnone after box clears every side", R"(\box\brdrs\brdrnone X)", 0, 0, 0, false},
      {"brdrnone alone", R"(\brdrnone X)", 0, 0, 0, false},
      {"cbpat before shading keeps its colour", R"(\cbpat2\shading5000 X)", 0, 3, 50, false},
      {"shading before cbpat", R"(\shading5000\cbpat2 X)", 0, 3, 50, false},
      {"shading alone has no colour", R"(\shading5000 X)", 0, 0, 50, false},
      {"shading after pard forgets an earlier cbpat", R"(\cbpat2\pard\shading5000 X)", 0, 0, 50, false},
      {"pagebb starts a new page", R"(first\par\pard\pagebb X)", 0, 0, 0, true},
      {"pagebb0 does not", R"(first\par\pard\pagebb0 X)", 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto e = LoadRtf(R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue255;})" + c.Body + "\\par}");
    PTParagraph p = ParOf(*e, "X");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->BrdLines, c.BrdLines);
    EXPECT_EQ(p->Color, c.Color);
    EXPECT_EQ(p->Shading, c.Shading);
    EXPECT_EQ((p->Flags & pfPageBreakBefore) != 0, c.PageBreakBefore);
  }
  auto e = LoadRtf(R"({\rtf1 first\par\pard\pagebb X\par})");
  EXPECT_EQ(ParOf(*e, "X")->Prev, ParOf(*e, "first"));  // no empty paragraph in between
}

TEST(RtfProperties, TabBytesInTheTextAreTabs) {
  // TextEdit writes tabs as they are; in names and tables they are only white space.
  auto e = LoadRtf("{\\rtf1{\\fonttbl{\\f0\t\\fnil Arial;}}600g\tdouble cream\\par}");
  EXPECT_TRUE(ParOf(*e, "600g\tdouble cream"));
  EXPECT_EQ(e->Header->FontTable[static_cast<size_t>(AttrOf(*e, "600g").Font)], "Arial");
}

TEST(RtfProperties, OwnNumberTextIsDroppedUntilPlain) {
  auto e = LoadRtf(R"({\rtf1\wpnr 1.\tab\plain text\par})");
  EXPECT_EQ(ParText(e->FirstPar), "text");
}

TEST(RtfProperties, LineGridOfTheOwnWriter) {
  auto e = LoadRtf(R"({\rtf1\wpformatted1 abc\wplin240 def\wplin-100 g\wpnpage h\par})");
  EXPECT_EQ(e->LineGrid, 1);
  std::vector<std::string> lines;
  for (PTLine l = e->FirstPar->FirstLine; l; l = l->Next) lines.emplace_back(LineText(l));
  ASSERT_EQ(lines, (std::vector<std::string>{"abc", "def", "gh"}));
  const PTLine abc = e->FirstPar->FirstLine;
  EXPECT_EQ(abc->GridStep, 240);
  EXPECT_TRUE(abc->Flags & lfGridLineEnd);
  EXPECT_EQ(abc->Next->GridStep, 100);  // a negative step ends the line without a new one
  EXPECT_TRUE(abc->Next->Next->Flags & lfAutoPageBreak);
  // Without the grid the keywords change nothing.
  auto plain = LoadRtf(R"({\rtf1 abc\wplin240 def\wpnpage\par})");
  EXPECT_EQ(plain->LineGrid, 0);
  EXPECT_EQ(LineText(plain->FirstPar->FirstLine), "abcdef");
  EXPECT_FALSE(plain->FirstPar->FirstLine->Flags & (lfGridLineEnd | lfAutoPageBreak));
}

TEST(RtfProperties, HostileParametersLoadSafely) {
  auto e = LoadRtf(R"({\rtf1\li99999999\sb-99999999\tx-5\tx2147483647\brdrw9999\cf-3\cb99999\f-1)"
                   R"(\paperw-5\deftab0 x\par)"
                   // A right tab is measured against the page before it is clamped.
                   R"(\paperw2147483647\margl-2147483647\margr-2147483647\tqr\tx100 z\par)"
                   // A level count taken from a parameter and counted on by the list levels.
                   R"({\*\listtable{\list\pnlvl2147483647{\listlevel}{\listlevel}}}y\par})");
  EXPECT_TRUE(ParOf(*e, "x"));
  EXPECT_TRUE(ParOf(*e, "y"));
  EXPECT_TRUE(ParOf(*e, "z"));
}

// The page a document asks for reaches the page settings only within what layout can use.
TEST(RtfProperties, HostilePageGeometryIsClamped) {
  auto e = LoadRtf(R"({\rtf1\paperh-2147483647\margr-2147483647\margt-1000000\margb-1000000\margl99999)"
                   R"(\headery-5 x\par})");
  const TPageBlock& page = e->Header->PageBlock;
  EXPECT_EQ(page.Width, 12240);
  EXPECT_EQ(page.Height, kMinPageSide);
  EXPECT_EQ(page.Left, 12240 - kMinTextAreaSide);
  EXPECT_EQ(page.Right, 0);
  EXPECT_EQ(page.Top, 0);
  EXPECT_EQ(page.Bottom, 0);
  EXPECT_EQ(page.MarginHeader, kMinHeaderFooterMargin);  // then raised to the settings' own minimum
}

// "shading" is in hundredths of a percent; beyond 100 % it is full shading, for a paragraph and
// for a table cell.
TEST(RtfProperties, ShadingAboveAHundredPercentIsFull) {
  auto e = LoadRtf(R"({\rtf1{\colortbl;\red0\green0\blue255;}\pard\shading5000\cbpat1 half\par)"
                   R"(\pard\shading20000\cbpat1 double\par\pard\shading-300 negative\par)"
                   R"(\trowd\shading30000\clcbpat1\cellx2000\intbl cell\cell\row})");
  EXPECT_EQ(ParOf(*e, "half")->Shading, 50);
  EXPECT_EQ(ParOf(*e, "double")->Shading, 100);
  EXPECT_EQ(ParOf(*e, "negative")->Shading, 0);
  EXPECT_EQ(ParOf(*e, "cell")->Shading, 100);
}

}  // namespace
}  // namespace kelvra
