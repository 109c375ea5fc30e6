#include <gtest/gtest.h>

#include "layout/layout_engine_fixture.h"
#include "model/field_objects.h"
#include "model/text_objects.h"
#include "model/wp_object.h"
#include "platform/win_math.h"

namespace kelvra {
namespace {

class LineBreaking : public test::LayoutEngineTest {
 protected:
  // A paragraph that starts with the anchor of an object placed at it, 600 twips high.
  PTParagraph AppendBesidePlaced(int32_t relX, int32_t width, const std::string& text) {
    TTextObj* obj = engine.Objects->AddObject(std::make_shared<TWPObject>());
    obj->Kind = 1;
    obj->RelX = relX;
    obj->RelY = 0;
    obj->Width = width;
    obj->Height = 600;
    PTParagraph p = Append(std::string(1, char(TextCodeObject)) + text);
    p->FirstLine->Attrs[0].Flags |= Bit(afsIsObject);
    p->FirstLine->Attrs[0].Id = static_cast<uint32_t>(engine.Objects->CurrentId());
    p->FirstLine->Attrs[0].Width = 1;
    p->Flags |= pfHasAnchor;
    return p;
  }
};

std::vector<std::string> Texts(PTParagraph par) {
  std::vector<std::string> out;
  for (PTLine l = par->FirstLine; l; l = l->Next) out.emplace_back(LineText(l));
  return out;
}

TEST_F(LineBreaking, BreaksIntoLinesWithYOffsets) {
  PTParagraph p = Append("aaa bbb ccc ddd");
  uint8_t result = 0;
  p->Flags |= pfNeedReformat;
  engine.FormatParagraph(p, false, result);
  EXPECT_FALSE(p->Flags & pfNeedReformat);
  EXPECT_EQ(Texts(p), (std::vector<std::string>{"aaa bbb ", "ccc ddd"}));
  const auto lines = LinesOf(p);
  EXPECT_EQ(lines[0]->Height, 20);
  EXPECT_EQ(lines[1]->Y, lines[0]->Y + 20);
  EXPECT_EQ(lines[0]->Capacity >= lines[0]->Len + 1, true);
  EXPECT_EQ(lines[0]->Attrs[0].Width, 10);
}

TEST_F(LineBreaking, DeletedCharactersAreGoneAfterBreaking) {
  PTParagraph p = Append("abXXcd");
  p->FirstLine->Attrs[2].Flags |= Bit(afsDelete);
  p->FirstLine->Attrs[3].Flags |= Bit(afsDelete);
  uint8_t result = 0;
  engine.FormatParagraph(p, false, result);
  EXPECT_EQ(Texts(p), (std::vector<std::string>{"abcd"}));
}

TEST_F(LineBreaking, LineBreakCodeGivesAnExtraEmptyLine) {
  PTParagraph p = Append("ab\n");
  uint8_t result = 0;
  engine.FormatParagraph(p, false, result);
  EXPECT_EQ(Texts(p), (std::vector<std::string>{"ab\n", ""}));
}

TEST_F(LineBreaking, OldLinesAreReadAcrossTheirEnds) {
  PTParagraph p = Append("aaa ");
  NewLine(p->FirstLine, "bbb ccc ddd");
  uint8_t result = 0;
  engine.FormatParagraph(p, false, result);
  EXPECT_EQ(Texts(p), (std::vector<std::string>{"aaa bbb ", "ccc ddd"}));
}

TEST_F(LineBreaking, IndentsAndRightIndentNarrowTheLine) {
  PTParagraph p = Append("aaa bbb ccc");
  p->IndentLeft = 600;   // 40 units
  p->IndentRight = -30;  // a negative right indent counts as 0 and is corrected
  uint8_t result = 0;
  engine.FormatParagraph(p, false, result);
  EXPECT_EQ(p->IndentRight, 0);
  EXPECT_EQ(Texts(p), (std::vector<std::string>{"aaa ", "bbb ", "ccc"}));
}

TEST_F(LineBreaking, JustifiedParagraphStretchesAllButTheLastLine) {
  PTParagraph p = Append("aa bb cc dd ee ff");
  p->Align = 3;
  uint8_t result = 0;
  engine.FormatParagraph(p, false, result);
  const auto lines = LinesOf(p);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(TextOf(lines[0]), "aa bb cc ");
  // "aa" "bb" "cc" are 60 wide: the two spaces share the remaining 40.
  EXPECT_EQ(lines[0]->JustifyExtra, 20);
  EXPECT_EQ(lines[0]->JustifyRest, 0);
  EXPECT_EQ(lines.back()->JustifyExtra, 0);
}

// A stale stretch on a line that cannot be justified would widen its spaces past the edge.
TEST_F(LineBreaking, CalcJustificationClearsTheStretchOfLinesThatCannotStretch) {
  PTParagraph p = Append("aa bb cc dd ee ff");
  p->Align = 3;
  uint8_t result = 0;
  engine.FormatParagraph(p, false, result);
  const auto lines = LinesOf(p);
  const uint16_t breakerExtra = lines[0]->JustifyExtra;
  lines.back()->JustifyExtra = 99;
  lines.back()->JustifyFrom = 1;
  lines.back()->JustifyRest = 1;
  engine.CalcJustification(p);
  EXPECT_EQ(lines.back()->JustifyExtra, 0);
  EXPECT_EQ(lines.back()->JustifyFrom, 0);
  EXPECT_EQ(lines.back()->JustifyRest, 0);
  EXPECT_EQ(lines[0]->JustifyExtra, breakerExtra);

  p->Align = 0;
  lines[0]->JustifyExtra = 7;
  engine.CalcJustification(p);
  EXPECT_EQ(lines[0]->JustifyExtra, 0);
}

TEST_F(LineBreaking, TwoWordLineKeepsTheBreakersStretch) {
  PTParagraph p = Append("aaaa bbbb cc");
  p->Align = 3;
  uint8_t result = 0;
  engine.FormatParagraph(p, false, result);
  const auto lines = LinesOf(p);
  ASSERT_EQ(TextOf(lines[0]), "aaaa bbbb ");
  EXPECT_EQ(lines[0]->JustifyExtra, 20);
  engine.CalcJustification(p);
  EXPECT_EQ(lines[0]->JustifyExtra, 20);
}

TEST_F(LineBreaking, CompareResult) {
  PTParagraph p = Append("aaa bbb ccc ddd");
  EXPECT_EQ(engine.FormatParagraphCompare(p), 3);  // one line became two
  EXPECT_EQ(engine.FormatParagraphCompare(p), 0);
  p->FirstLine->Attrs[4].Flags |= Bit(afsDelete);  // "aaa bb " keeps its height and the line count
  EXPECT_EQ(engine.FormatParagraphCompare(p), 1);
  EXPECT_EQ(TextOf(p->FirstLine), "aaa bb ");
  EXPECT_TRUE(p->FirstLine->Flags & lfChanged);
  EXPECT_FALSE(p->FirstLine->Next->Flags & lfChanged);
}

TEST_F(LineBreaking, CursorKeepsItsCharacterOffset) {
  PTParagraph p = Append("aaa bbb ccc ddd");
  engine.CursorPar = p;
  engine.CursorLine = p->FirstLine;
  engine.CursorPos = 10;
  uint8_t result = 0;
  engine.FormatParagraph(p, false, result);
  EXPECT_EQ(engine.CursorLine, p->FirstLine->Next);
  EXPECT_EQ(engine.CursorPos, 2);
}

TEST_F(LineBreaking, TabWidthsAreWrittenIntoTheAttributes) {
  engine.Header->SetDefaultTabstop(720);  // 48 units
  PTParagraph p = Append("ab\tc");
  uint8_t result = 0;
  engine.FormatParagraph(p, false, result);
  EXPECT_EQ(p->FirstLine->Attrs[2].Width, 28);
  EXPECT_EQ(engine.GetCharX(p, p->FirstLine, 3), engine.GetCharX(p, p->FirstLine, 0) + 48);
}

// ---- line heights ----

struct SpacingCase {
  const char* name;
  int16_t spaceBetween;
  bool multiple;
  int16_t before, after;
  int32_t height, ascent, above, below;
};

TEST_F(LineBreaking, LineHeightTable) {
  const int32_t twenty = 20;
  const std::vector<SpacingCase> cases = {
      {"single", 0, false, 0, 0, 20, 16, 0, 0},
      {"double", 480, true, 0, 0, 40, 16, 0, 0},
      {"multiple below single counts as single", 120, true, 0, 0, 20, 16, 0, 0},
      {"at least, below the font", 150, false, 0, 0, 20, 16, 0, 0},
      {"at least, above the font", 450, false, 0, 0, 30, 16, 0, 0},
      {"exactly", -200, false, 0, 0, MulDiv(200, 96, 1440), 16, 0, 0},
      {"space before and after", 0, false, 150, 300, twenty + 10 + 20, 16 + 10, 10, 20},
      // Negative paragraph spacing (possible from RTF) adds nothing.
      {"negative space before", 0, false, -300, 0, 20, 16, 0, 0},
      {"negative space after", 0, false, 0, -300, 20, 16, 0, 0},
  };
  for (const SpacingCase& c : cases) {
    PTParagraph p = Append("ab");
    p->SpaceBetween = c.spaceBetween;
    if (c.multiple) p->Flags |= pfMultSpaceBetween;
    p->SpaceBefore = c.before;
    p->SpaceAfter = c.after;
    engine.CalcLineHeight(p, p->FirstLine);
    EXPECT_EQ(p->FirstLine->Height, c.height) << c.name;
    EXPECT_EQ(p->FirstLine->Ascent, c.ascent) << c.name;
    EXPECT_EQ(p->FirstLine->SpaceAbove, c.above) << c.name;
    EXPECT_EQ(p->FirstLine->SpaceBelow, c.below) << c.name;
  }
}

TEST_F(LineBreaking, MultipleSpacingBelowSingleIsStoredBack) {
  PTParagraph p = Append("ab");
  p->SpaceBetween = 120;
  p->Flags |= pfMultSpaceBetween;
  engine.CalcLineHeight(p, p->FirstLine);
  EXPECT_EQ(p->SpaceBetween, 240);
}

TEST_F(LineBreaking, ExactSpacingCutsEveryLineWhateverItsFont) {
  PTParagraph p = Append("aaa bbb ccc ddd", 10, 60, 50);
  p->SpaceBetween = -200;
  uint8_t result = 0;
  engine.FormatParagraph(p, false, result);
  for (PTLine l : LinesOf(p)) EXPECT_EQ(l->Height, MulDiv(200, 96, 1440));
}

TEST_F(LineBreaking, HiddenParagraphHasNoHeight) {
  PTParagraph p = Append("ab");
  p->Flags |= pfHidden;
  EXPECT_TRUE(engine.CalcLineHeight(p, p->FirstLine));
  EXPECT_EQ(p->FirstLine->Height, 0);
}

TEST_F(LineBreaking, BorderInsetAddsAboveAndBelowARun) {
  PTParagraph a = Append("ab");
  PTParagraph b = Append("cd");
  a->BrdLines = b->BrdLines = brdOn | brdBox;
  a->BrdSpace = b->BrdSpace = 5;  // 5 points = 100 twips -> 7 units
  engine.CalcLineHeight(a, a->FirstLine);
  engine.CalcLineHeight(b, b->FirstLine);
  // The spacing and the rule (of the default width, 15 twips) stand outside the text.
  const int32_t inset = MulDiv(5 * 20, 96, 1440) + MulDiv(15, 96, 1440);
  EXPECT_EQ(a->FirstLine->Height, 20 + inset);  // starts the run
  EXPECT_EQ(b->FirstLine->Height, 20 + inset);  // ends it
  EXPECT_EQ(a->FirstLine->SpaceAbove, inset);
  EXPECT_EQ(b->FirstLine->SpaceBelow, inset);
}

TEST_F(LineBreaking, CellEdgesAreFractionsOfTheRow) {
  PTParagraph p = Append("ab");
  p->Flags |= pfTableCell;
  TCellInfo& cell = engine.GetCellInfo(p);
  cell.CellLeft = 0;
  cell.CellWidth = 255;
  engine.TextWidthTwips = 1500;
  EXPECT_EQ(engine.GetLeftEdge(p, true), 0);
  EXPECT_EQ(engine.GetRightEdge(p, true), 100);
  cell.CellLeft = 51;  // a fifth of the row
  cell.CellWidth = 102;
  EXPECT_EQ(engine.GetLeftEdge(p, true), 20);
  EXPECT_EQ(engine.GetRightEdge(p, true), 60);
  EXPECT_EQ(engine.GetRightEdge(p, false), 60 - MulDiv(25, 96, 1440));
}

// A cell's tab stops are measured from the cell's edge, as RTF writers place them: a stop 30
// units in lies 30 units right of the cell's left edge, whichever column the cell is in.
TEST_F(LineBreaking, CellTabStopsAreMeasuredFromTheCellEdge) {
  engine.TextWidthTwips = 1500;
  const int32_t entry = engine.Header->AddTabStop(450, tkLeft);  // 30 units
  ASSERT_GE(entry, 0);
  for (uint8_t cellLeft : {0, 51, 153}) {  // 0, 20 and 60 units into the row
    SCOPED_TRACE(int(cellLeft));
    engine.FreeAllParagraphs(false);
    PTParagraph p = Append("a\tb");
    p->Flags |= pfTableCell;
    p->Tabs[entry / 16] |= static_cast<uint16_t>(1u << (entry % 16));
    TCellInfo& cell = engine.GetCellInfo(p);
    cell.CellLeft = cellLeft;
    cell.CellWidth = 102;
    uint8_t result = 0;
    engine.FormatParagraph(p, false, result);
    EXPECT_EQ(p->FirstLine->Attrs[1].Width, 20);  // from "a" (10 units) to the stop
    EXPECT_EQ(engine.GetCharX(p, p->FirstLine, 2) - engine.GetCharX(p, p->FirstLine, 0), 30);
  }
}

// A word at a right stop on the text's right end stays whole on its line, its last letter (a
// narrow one) ending at the stop: in the body, whose text width in whole units keeps off the
// margin by up to three units, and in a cell, whose stops reach its edge past the room its text has.
TEST_F(LineBreaking, WordAtARightStopOnTheTextsEndStaysWhole) {
  struct Case {
    const char* name;
    bool cell;
    int32_t textWidthTwips;  // the text width of 100 units as the page gives it
    int32_t stopTwips;
    int32_t stop;  // in units from the left edge
  };
  const Case cases[] = {{"body", false, 1545, 1545, 103}, {"cell", true, 1500, 1470, 98}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.FreeAllParagraphs(false);
    engine.TextWidthTwips = c.textWidthTwips;
    engine.Header->NoTabRounding = true;  // as the reader keeps a stop at the text's end
    const int32_t entry = engine.Header->AddTabStop(c.stopTwips, tkRight);
    ASSERT_GE(entry, 0);
    PTParagraph p = Append("ab\txy.");
    p->FirstLine->Attrs[5].Width = 2;
    p->Tabs[entry / 16] |= static_cast<uint16_t>(1u << (entry % 16));
    if (c.cell) {
      p->Flags |= pfTableCell;
      TCellInfo& cell = engine.GetCellInfo(p);
      cell.CellLeft = 0;
      cell.CellWidth = 255;
    }
    uint8_t result = 0;
    engine.FormatParagraph(p, false, result);
    EXPECT_EQ(Texts(p), (std::vector<std::string>{"ab\txy."}));
    int32_t end = 0;
    for (int32_t i = 0; i < p->FirstLine->Len; ++i) end += p->FirstLine->Attrs[i].Width;
    EXPECT_EQ(end, c.stop);
  }
}

// An object placed at its paragraph narrows the lines beside it and no others: each line asks
// for the band it will have. Words of 30 units: three fit the 100-unit width, two beside a
// 33-unit intrusion (the object's 450 twips and 50 twips of gap).
TEST_F(LineBreaking, PlacedObjectNarrowsOnlyTheLinesBesideIt) {
  struct Case {
    const char* name;
    int32_t relX, width;  // twips; the text area is 1500 twips
    bool pushesFromLeft;
  };
  const Case cases[] = {{"left", 0, 450, true}, {"right", 1050, 450, false},
                        {"wide, starting in the left part", 0, 900, true}};
  engine.TextWidthTwips = 1500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.FreeAllParagraphs(false);
    // 600 twips high, 40 units: the bands of the first two lines and the edge of the third.
    PTParagraph p = AppendBesidePlaced(c.relX, c.width, "aa bb cc dd ee ff gg hh ii jj kk ll mm");
    uint8_t result = 0;
    engine.FormatParagraph(p, false, result);
    if (c.width == 450) {
      EXPECT_EQ(Texts(p), (std::vector<std::string>{std::string(1, char(TextCodeObject)) + "aa bb ", "cc dd ",
                                                    "ee ff ", "gg hh ii ", "jj kk ll ", "mm"}));
    }
    const auto lines = LinesOf(p);
    ASSERT_GE(lines.size(), 5u);
    const int32_t intrusion = MulDiv(c.width + 50, 96, 1440);
    for (size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(i);
      // The painter places a line where the breaker measured it.
      EXPECT_EQ(engine.GetObjectIndent(p, lines[i]), i < 3 && c.pushesFromLeft ? intrusion : 0);
    }
  }
}

// An object placed at one paragraph and reaching down beside the next narrows that one's lines
// too; the text flows around it, not over it.
TEST_F(LineBreaking, PlacedObjectOfAnEarlierParagraphNarrowsTheNextOne) {
  engine.TextWidthTwips = 1500;
  TTextObj* obj = engine.Objects->AddObject(std::make_shared<TWPObject>());
  obj->Kind = 1;
  obj->Width = 450;
  obj->Height = 600;  // 40 units: the first line of its paragraph and the next paragraph's first two
  PTParagraph first = Append(std::string(1, char(TextCodeObject)) + "aa");
  first->FirstLine->Attrs[0].Flags |= Bit(afsIsObject);
  first->FirstLine->Attrs[0].Id = static_cast<uint32_t>(engine.Objects->CurrentId());
  first->FirstLine->Attrs[0].Width = 1;
  first->Flags |= pfHasAnchor;
  PTParagraph next = Append("aa bb cc dd ee ff gg hh ii");
  next->FirstLine->Y = 20;
  uint8_t result = 0;
  engine.FormatParagraph(first, false, result);
  engine.FormatParagraph(next, false, result);
  EXPECT_EQ(Texts(next), (std::vector<std::string>{"aa bb ", "cc dd ", "ee ff gg ", "hh ii"}));
  EXPECT_EQ(engine.GetObjectIndent(next, next->FirstLine), MulDiv(500, 96, 1440));
}

// Centred and right-aligned lines beside a placed object are placed within the band it leaves:
// right of an object at the left, left of one at the right.
TEST_F(LineBreaking, PlacedObjectBandServesEveryAlignment) {
  engine.TextWidthTwips = 1500;
  for (const bool atRight : {false, true}) {
    for (const uint8_t align : {uint8_t{1}, uint8_t{2}}) {
      SCOPED_TRACE(std::string(atRight ? "right object, " : "left object, ") + (align == 1 ? "centred" : "right"));
      engine.FreeAllParagraphs(false);
      const int32_t relX = atRight ? 1050 : 0, width = 450;
      PTParagraph p = AppendBesidePlaced(relX, width, "aa bb cc dd ee ff gg");
      p->Align = align;
      uint8_t result = 0;
      engine.FormatParagraph(p, false, result);
      const PTLine line = p->FirstLine;
      const int32_t start = engine.GetCharX(p, line, 0);
      const int32_t end = start + engine.GetLineTextWidth(line);
      const int32_t objectLeft = MulDiv(relX, 96, 1440), objectRight = MulDiv(relX + width, 96, 1440);
      if (atRight) {
        EXPECT_LE(end, objectLeft);
      } else {
        EXPECT_GE(start, objectRight);
      }
      if (align == 2) {
        EXPECT_EQ(end, atRight ? MulDiv(relX - 50, 96, 1440) : engine.GetRightEdge(p, true));
      }
    }
  }
}

// A rule stands on its own line; the line it cuts short is not spread, neither by the breaker nor
// when the justification is computed again.
TEST_F(LineBreaking, RuleCutsItsLineShortWithoutSpreadingIt) {
  TTextObj* obj = engine.Objects->AddObject(std::make_shared<TWPOHorzLine>());
  obj->Kind = 0;
  PTParagraph p = Append("aa bb cc" + std::string(1, char(TextCodeObject)) + "dd ee ff gg hh ii jj");
  p->Align = 3;
  p->FirstLine->Attrs[8].Flags |= Bit(afsIsObject);
  p->FirstLine->Attrs[8].Id = static_cast<uint32_t>(engine.Objects->CurrentId());
  p->FirstLine->Attrs[8].Width = 100;
  uint8_t result = 0;
  engine.FormatParagraph(p, false, result);
  ASSERT_GE(Texts(p).size(), 3u);
  EXPECT_EQ(Texts(p)[0], "aa bb cc");
  EXPECT_EQ(Texts(p)[1], std::string(1, char(TextCodeObject)));
  const auto lines = LinesOf(p);
  EXPECT_EQ(lines[0]->JustifyExtra, 0);
  engine.CalcJustification(p);
  EXPECT_EQ(lines[0]->JustifyExtra, 0);
  EXPECT_GT(lines[2]->JustifyExtra, 0);  // the lines after the rule stretch again
}

// A placed picture too tall for its room shrinks to half its size and keeps its side of the
// text: at the left (one as wide as the text too), at the right end, centred, or where it stood.
// Fitted into the body and shrunk for a header's lines alike.
TEST_F(LineBreaking, PlacedPictureThatShrinksKeepsItsSide) {
  engine.TextWidthTwips = 3000;  // the body is 1500 twips high
  struct TCase {
    const char* What;
    int32_t RelX, Width;
    int32_t Left;  // twips, once half as wide
  } const cases[] = {
      {"at the left, as wide as the text", 0, 3000, 0},
      {"at the left, wider than the text", 0, 6000, 0},
      {"reaching the right end", 1000, 2000, 2000},
      {"centred", 500, 2000, 1000},
      {"between", 200, 2000, 200},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TTextObj& obj = *engine.Objects->AddObject(std::make_shared<TWPObject>());
    obj.Kind = 1;
    obj.RelX = c.RelX;
    obj.Width = c.Width;
    obj.Height = 3000;
    const TPlacedBox box = engine.PlacedObjectBox(obj);
    EXPECT_EQ(box.Left, c.Left);
    EXPECT_EQ(box.Height, 1500);
    engine.ShrinkPlacedObject(obj, nullptr, 1500);
    EXPECT_EQ(obj.RelX, c.Left);
    EXPECT_EQ(obj.Height, 1500);
  }
}

TEST_F(LineBreaking, ShadeColor) {
  engine.Header->ColorTable[3] = {100, 200, 0, true};
  EXPECT_EQ(engine.ShadeColor(3, 100), static_cast<TColor>(100 | (200 << 8)));
  EXPECT_EQ(engine.ShadeColor(3, 0), static_cast<TColor>(0xFFFFFF));
}

}  // namespace
}  // namespace kelvra
