/*
 * Checks the page, table and position queries of TWPRTFTextIo against chains built by hand with
 * HandPaged, whose line specs carry text, the page the queries then report and line flags such as
 * the automatic break. A page start is read back as a line index over the whole chain plus a
 * character position, where each paragraph end counts as one character. The painter's walk, the
 * per-page character counts, the cursor page and the page count must all agree with those starts.
 * The table tests check moving between cells and rows, and the last test turns cursor positions
 * into counts and back.
 */
#include <gtest/gtest.h>

#include "model/hand_paged.h"
#include "readers/rtf_text_io.h"

namespace kelvra {
namespace {

using test::HandPaged;
using test::LineSpec;

// In these chains a line with this flag opens a new page.
constexpr uint32_t kAuto = lfAutoPageBreak;

// The lines the page painter walks for page n.
std::vector<std::string> LinesOfPage(const TWPRTFTextIo& e, int32_t n) {
  std::vector<std::string> out;
  PTParagraph par = nullptr;
  // The walk starts from a null line and carries par from call to call; a null result ends the
  // page.
  for (PTLine l = e.GetNextLineOfPage(par, nullptr, n); l; l = e.GetNextLineOfPage(par, l, n))
    out.emplace_back(LineText(l));
  return out;
}

using Lines = std::vector<std::string>;

TEST(PageQueries, PageStartAtPageEdges) {
  TWPRTFTextIo e;
  HandPaged d(e);
  d.Par({{"a0"}, {"a1"}, {"a2", 1, kAuto}});
  PTParagraph b = d.Par({{"b0", 1}});
  PTParagraph c = d.Par({{"c0", 2}}, pfPageBreakBefore);
  PTParagraph par;
  PTLine line;
  int32_t pos = -1;
  EXPECT_EQ(e.GetPageStart(0, par, line, pos), 0);
  EXPECT_EQ(line, e.FirstPar->FirstLine);
  EXPECT_EQ(pos, 0);
  // Page 1 starts at a2, line index 2, at character 4, because a0 and a1 give 2 + 2 with no
  // separator inside a paragraph.
  EXPECT_EQ(e.GetPageStart(1, par, line, pos), 2);
  EXPECT_EQ(LineText(line), "a2");
  EXPECT_EQ(pos, 4);
  // c0 opens page 2 by its forced break at line index 4; its position adds a's six characters, a's
  // end, b0 and b's end.
  EXPECT_EQ(e.GetPageStart(2, par, line, pos), 4);
  EXPECT_EQ(par, c);
  EXPECT_EQ(line, c->FirstLine);
  EXPECT_EQ(pos, 6 + 1 + 2 + 1);
  // One past the last page returns the line count, 5, and clears both the line and the paragraph.
  EXPECT_EQ(e.GetPageStart(3, par, line, pos), 5);
  EXPECT_EQ(line, nullptr);
  EXPECT_EQ(par, nullptr);

  EXPECT_EQ(LinesOfPage(e, 0), (Lines{"a0", "a1"}));
  EXPECT_EQ(LinesOfPage(e, 1), (Lines{"a2", "b0"}));
  EXPECT_EQ(LinesOfPage(e, 2), (Lines{"c0"}));
  EXPECT_EQ(LinesOfPage(e, 3), Lines{});

  // Counts from the given line to its page's end: a0 and a1 only, with no paragraph end because a
  // goes on to page 1.
  EXPECT_EQ(e.GetPageCharCount(e.FirstPar, e.FirstPar->FirstLine), 4);
  // a2, the end of a, b0 and the end of b.
  EXPECT_EQ(e.GetPageCharCount(e.FirstPar, e.FirstPar->FirstLine->Next->Next), 2 + 1 + 2 + 1);
  EXPECT_EQ(e.GetPageCharCount(c, c->FirstLine), 3);

  e.CursorPar = b;
  e.CursorLine = b->FirstLine;
  EXPECT_EQ(e.GetCursorPage(), 1);
  e.CursorPar = c;
  e.CursorLine = c->FirstLine;
  EXPECT_EQ(e.GetCursorPage(), 2);
  EXPECT_EQ(e.GetPageCount(), 3);
}

TEST(PageQueries, BreakBeforeTheFirstParagraphIsNoPageStart) {
  TWPRTFTextIo e;
  HandPaged d(e);
  // A forced break on the first paragraph opens no new page, so b0 stays on page 0 with a0.
  d.Par({{"a0"}}, pfPageBreakBefore);
  d.Par({{"b0"}, {"b1", 1, kAuto}});
  PTParagraph par;
  PTLine line;
  int32_t pos;
  e.GetPageStart(1, par, line, pos);
  EXPECT_EQ(LineText(line), "b1");
  e.CursorPar = e.FirstPar->Next;
  e.CursorLine = e.CursorPar->FirstLine;
  EXPECT_EQ(e.GetCursorPage(), 0);
  EXPECT_EQ(LinesOfPage(e, 0), (Lines{"a0", "b0"}));
}

TEST(PageQueries, RowOpeningAPage) {
  TWPRTFTextIo e;
  HandPaged d(e);
  d.Par({{"a0"}});
  // Each cell's first line carries the break, so page 1 opens at the row's first cell, line index
  // 1.
  auto row = d.Row({{{"x0", 1, kAuto}, {"x1", 1}}, {{"y0", 1, kAuto}}, {{"z0", 1, kAuto}}});
  d.Par({{"after", 1}});
  PTParagraph par;
  PTLine line;
  int32_t pos;
  EXPECT_EQ(e.GetPageStart(1, par, line, pos), 1);
  EXPECT_EQ(par, row[0]);
  // Six lines in all and no page 2.
  EXPECT_EQ(e.GetPageStart(2, par, line, pos), 6);
  EXPECT_EQ(line, nullptr);
  EXPECT_EQ(e.GetPageCharCount(e.FirstPar, e.FirstPar->FirstLine), 3);
  for (PTParagraph cell : row) {
    e.CursorPar = cell;
    e.CursorLine = cell->FirstLine;
    EXPECT_EQ(e.GetCursorPage(), 1);
  }
  // The walk passes through every cell of the row before it reaches the paragraph after it.
  EXPECT_EQ(LinesOfPage(e, 1), (Lines{"x0", "x1", "y0", "z0", "after"}));
  EXPECT_EQ(e.GetPageCount(), 2);
}

TEST(PageQueries, RowSpanningPagesIsFilteredByPage) {
  TWPRTFTextIo e;
  HandPaged d(e);
  d.Par({{"a0"}});
  // The row spans two pages: x0 and y0 on page 0, and x1 with the second cell's empty filler on
  // page 1.
  d.Row({{{"x0", 0}, {"x1", 1, kAuto}}, {{"y0", 0}, {"", 1, kAuto | lfCellFiller}}});
  d.Par({{"after", 1}});
  d.Par({{"next", 2}}, pfPageBreakBefore);
  EXPECT_EQ(LinesOfPage(e, 0), (Lines{"a0", "x0", "y0"}));
  EXPECT_EQ(LinesOfPage(e, 1), (Lines{"x1", "", "after"}));
  EXPECT_EQ(LinesOfPage(e, 2), (Lines{"next"}));
  EXPECT_EQ(e.GetPageCount(), 3);
}

TEST(PageQueries, HiddenParagraphsDoNotStartPages) {
  TWPRTFTextIo e;
  HandPaged d(e);
  d.Par({{"a0"}});
  // Though hidden, marked for a forced break and carrying an automatic-break line, this paragraph
  // stays on page 0.
  d.Par({{"gone", 0, kAuto}}, pfHidden | pfPageBreakBefore);
  d.Par({{"b0"}});
  d.Par({{"c0", 1}}, pfPageBreakBefore);
  EXPECT_EQ(LinesOfPage(e, 0), (Lines{"a0", "gone", "b0"}));
  EXPECT_EQ(LinesOfPage(e, 1), (Lines{"c0"}));
  EXPECT_EQ(e.GetPageCount(), 2);
  PTParagraph par;
  PTLine line;
  int32_t pos;
  e.GetPageStart(1, par, line, pos);
  EXPECT_EQ(LineText(line), "c0");
}

TEST(PageQueries, EmptyChain) {
  TWPRTFTextIo e;
  e.FreeAllParagraphs(false);
  PTParagraph par = e.FirstPar;
  PTLine line = nullptr;
  int32_t pos = 3;
  // With no paragraphs the start query returns 0 and clears both out parameters.
  EXPECT_EQ(e.GetPageStart(0, par, line, pos), 0);
  EXPECT_EQ(par, nullptr);
  EXPECT_EQ(line, nullptr);
  EXPECT_EQ(e.GetTextBottom(), 0);
  EXPECT_EQ(e.GetPageCount(), 0);
}

TEST(TableNavigation, RowsAndCells) {
  TWPRTFTextIo e;
  HandPaged d(e);
  PTParagraph before = d.Par({{"before"}});
  auto r0 = d.Row({{{"a"}}, {{"b"}}, {{"c"}}});
  auto r1 = d.Row({{{"d"}}, {{"e"}}});
  EXPECT_EQ(TWPRTFTextIo::GetCellIndex(r0[0]), 0);
  EXPECT_EQ(TWPRTFTextIo::GetCellIndex(r0[2]), 2);
  // A paragraph outside any table has cell index -1.
  EXPECT_EQ(TWPRTFTextIo::GetCellIndex(before), -1);
  EXPECT_EQ(TWPRTFTextIo::GetRowCell(r0[2], 1), r0[1]);
  // A cell index out of range on either side gives null.
  EXPECT_EQ(TWPRTFTextIo::GetRowCell(r0[0], 3), nullptr);
  EXPECT_EQ(TWPRTFTextIo::GetRowCell(r0[0], -1), nullptr);
  EXPECT_EQ(TWPRTFTextIo::GetNextRowFirstCell(r0[1]), r1[0]);
  EXPECT_EQ(TWPRTFTextIo::GetNextRowFirstCell(r1[0]), nullptr);
  EXPECT_EQ(TWPRTFTextIo::GetPrevRowFirstCell(r1[1]), r0[0]);
  EXPECT_EQ(TWPRTFTextIo::GetPrevRowFirstCell(r0[1]), nullptr);
  // Row index 1, asked from a cell in that row, gives the row's first cell.
  EXPECT_EQ(TWPRTFTextIo::GetTableRow(r1[1], 1), r1[0]);
  // In the first row the backward walk stops at the cell itself.
  EXPECT_EQ(TWPRTFTextIo::GetTableRow(r0[2], 0), r0[2]);
  // A row index past the table gives null, as does a paragraph outside any table.
  EXPECT_EQ(TWPRTFTextIo::GetTableRow(r0[0], 5), nullptr);
  EXPECT_EQ(TWPRTFTextIo::GetTableRow(before, 0), nullptr);
}

TEST(CursorCounts, PositionsAndFind) {
  TWPRTFTextIo e;
  HandPaged d(e);
  PTParagraph a = d.Par({{"abc"}, {"de"}});
  PTParagraph b = d.Par({{"fgh"}});
  int32_t offset, lines, inPar, parIndex;
  // For position 1 in b, offset 7 = 3 + 2 + 1 paragraph end + 1; two lines come before it and b is
  // paragraph 1.
  e.GetPositionCounts(1, b->FirstLine, b, offset, lines, inPar, parIndex);
  EXPECT_EQ(offset, 7);
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(inPar, 1);
  EXPECT_EQ(parIndex, 1);
  // For position 1 on de, the offset and the in-paragraph count are both 3 + 1, with one line
  // before it.
  e.GetPositionCounts(1, a->FirstLine->Next, a, offset, lines, inPar, parIndex);
  EXPECT_EQ(offset, 4);
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(inPar, 4);

  int32_t pos;
  PTLine line;
  PTParagraph par;
  // The arguments are offset, line index, in-paragraph position and paragraph index; offset 4
  // lands at position 1 of de.
  EXPECT_TRUE(e.FindPosition(4, 0, 0, 0, pos, line, par));
  EXPECT_EQ(line, a->FirstLine->Next);
  EXPECT_EQ(pos, 1);
  e.FindPosition(0, 2, 0, 0, pos, line, par);
  EXPECT_EQ(line, b->FirstLine);
  EXPECT_EQ(pos, 0);
  e.FindPosition(0, 0, 4, 0, pos, line, par);
  EXPECT_EQ(line, a->FirstLine->Next);
  EXPECT_EQ(pos, 1);
  e.FindPosition(0, 0, 2, 9, pos, line, par);  // past the last paragraph
  // The paragraph index is clamped to b, and the position lands at the end of its text, 3.
  EXPECT_EQ(line, b->FirstLine);
  EXPECT_EQ(pos, 3);

  // Paragraph 1, position 2 puts the cursor in b; its offset is a's 6 characters, the end
  // included, plus 2.
  e.SetCursorFromCounts(0, 0, 2, 1);
  EXPECT_EQ(e.CursorPar, b);
  EXPECT_EQ(e.CursorPos, 2);
  EXPECT_EQ(e.GetCursorCharOffset(), 8);
  // A null cursor paragraph gives offset 0 and resets the cursor to the first paragraph.
  e.CursorPar = nullptr;
  EXPECT_EQ(e.GetCursorCharOffset(), 0);
  EXPECT_EQ(e.CursorPar, e.FirstPar);
}

}  // namespace
}  // namespace kelvra
