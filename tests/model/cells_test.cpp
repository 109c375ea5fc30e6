// Tables and cells: rows built from cell descriptions, their widths and flags, the table list
// entries, the cell selection, and splitting and merging cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/id_lists.h"
#include "model/par_props.h"
#include "model/rtf_text.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "model/wp_object.h"

namespace kelvra {
namespace {

// Joins the text of a paragraph's lines in order, so a cell's content compares as one string.
std::string ParText(PTParagraph p) {
  std::string s;
  for (PTLine l = p->FirstLine; l; l = l->Next) s += LineText(l);
  return s;
}

// Collects every paragraph flagged pfTableCell in document order, so the cells of several rows
// come back as one flat list.
std::vector<PTParagraph> Cells(TWPRTFText& e) {
  std::vector<PTParagraph> out;
  for (PTParagraph p = e.FirstPar; p; p = p->Next)
    if (p->Flags & pfTableCell) out.push_back(p);
  return out;
}

// One description per text, each with font size 10; a width is set only where one is given, the
// rest keep their default.
std::vector<TParProps> Descriptions(const std::vector<std::string>& texts, const std::vector<int32_t>& widths = {}) {
  std::vector<TParProps> cells(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    cells[i].Text = texts[i];
    cells[i].Attr.Size = 10;
    if (i < widths.size()) cells[i].Width = widths[i];
  }
  return cells;
}

TEST(InsertTableRow, WidthsAndLeftEdges) {
  struct Case {
    std::vector<int32_t> given;
    bool exact;
    std::vector<int> widths;
    std::vector<int> lefts;
  };
  // The row spans 255: unset widths share it evenly with the remainder going to the first cells,
  // so 255 over 4 is 63 remainder 3, giving 64, 64, 64, 63, and over 7 it gives three 37s and four
  // 36s; each left edge is the sum of the widths before it. Widths of 50 + 50 leave 255 - 50 = 205
  // to the last cell, and 200 + 200 scale to 127 and 128.
  const std::vector<Case> cases = {
      {{0, 0, 0}, false, {85, 85, 85}, {0, 85, 170}},
      {{0, 0, 0, 0}, false, {64, 64, 64, 63}, {0, 64, 128, 192}},
      {{0, 0, 0, 0, 0, 0, 0}, false, {37, 37, 37, 36, 36, 36, 36}, {0, 37, 74, 111, 147, 183, 219}},
      // Given widths that fall short: the last cell reaches the row's edge, unless widths are exact.
      {{50, 50}, false, {50, 205}, {0, 50}},
      {{50, 50}, true, {50, 50}, {0, 50}},
      // Given widths beyond the row are scaled into it.
      {{200, 200}, false, {127, 128}, {0, 127}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.given));
    TWPRTFText e;
    e.ExactCellWidths = c.exact;
    std::vector<TParProps> cells = Descriptions(std::vector<std::string>(c.given.size(), "x"), c.given);
    PTParagraph par = e.FirstPar;
    e.InsertTableRow(par, static_cast<int32_t>(cells.size()), cells.data());
    const auto row = Cells(e);
    ASSERT_EQ(row.size(), c.widths.size());
    // InsertTableRow moves par to the last cell of the new row, which lets calls chain row after
    // row.
    EXPECT_EQ(par, row.back());
    for (size_t i = 0; i < row.size(); ++i) {
      EXPECT_EQ(row[i]->CellInfo->CellWidth, c.widths[i]) << i;
      EXPECT_EQ(row[i]->CellInfo->CellLeft, c.lefts[i]) << i;
    }
  }
}

TEST(InsertTableRow, CellFlagsTextAndReuse) {
  TWPRTFText e;
  // The table made here is the one whose id the new row's cells carry.
  const int32_t table = e.NewTable("T", "", 1, 2, 3);
  std::vector<TParProps> cells = Descriptions({"one", "two", "three"});
  cells[1].CellName = "B1";
  cells[1].CellFrame = 7;
  cells[2].Attr.Font = 3;
  PTParagraph first = e.FirstPar;
  PTParagraph par = first;
  e.InsertTableRow(par, 3, cells.data());
  const auto row = Cells(e);
  ASSERT_EQ(row.size(), 3u);
  // The empty lone paragraph became the first cell.
  EXPECT_EQ(row[0], first);
  // The first cell has 0x400 without 0x200, the last the reverse, and the middle cell both.
  EXPECT_EQ(row[0]->Flags & 0xFFF, 0x804u | 0x400u);
  EXPECT_EQ(row[1]->Flags & 0xFFF, 0x804u | 0x400u | 0x200u);
  EXPECT_EQ(row[2]->Flags & 0xFFF, 0x804u | 0x200u);
  EXPECT_EQ(ParText(row[0]), "one");
  EXPECT_EQ(ParText(row[2]), "three");
  // The font of the third description reaches both its text's attributes and the paragraph's end
  // attribute.
  EXPECT_EQ(row[2]->FirstLine->Attrs[0].Font, 3);
  EXPECT_EQ(row[2]->EndAttr.Font, 3);
  EXPECT_EQ(row[1]->CellInfo->CellName, "B1");
  EXPECT_EQ(row[1]->CellInfo->CellFrame, 7);
  for (PTParagraph c : row) EXPECT_EQ(c->CellInfo->TableId, static_cast<uint32_t>(table));
  EXPECT_EQ(row[2]->Index, 2);

  // A second row on a cell goes after the last cell of that cell's row.
  PTParagraph at = row[0];
  std::vector<TParProps> next = Descriptions({"a", "b"});
  e.InsertTableRow(at, 2, next.data());
  const auto all = Cells(e);
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(ParText(all[3]), "a");
  EXPECT_EQ(all[3]->Prev, row[2]);
  // The new row starts its own run of cells, so its first cell lacks pfCellNotFirst.
  EXPECT_FALSE(all[3]->Flags & pfCellNotFirst);
}

TEST(InsertTableRow, ZeroCellsDoNothing) {
  TWPRTFText e;
  PTParagraph par = e.FirstPar;
  // A zero count with no descriptions leaves par and the document untouched.
  e.InsertTableRow(par, 0, nullptr);
  EXPECT_EQ(par, e.FirstPar);
  EXPECT_EQ(e.FirstPar->Next, nullptr);
  EXPECT_FALSE(e.FirstPar->Flags & pfTableCell);
}

TEST(InsertTableRow, CopiedAndAppliedProperties) {
  TWPRTFText e;
  std::vector<TParProps> cells = Descriptions({"copy", "apply"});
  cells[0].IndentLeft = 100;
  cells[0].SpaceAfter = 300;  // not copied
  cells[0].BrdLines = brdOn | brdBox;
  cells[0].Align = 2;
  cells[0].Centered = 1;
  // The first description sets no masks, so only some of its fields are copied, SpaceAfter not
  // among them; with ppmApply the second applies exactly the masked fields, tab list and vertical
  // alignment included.
  cells[1].Mask0 = ppmApply | ppmIndentLeft | ppmSpaceAfter;
  cells[1].Mask1 = ppmTabList | ppmAlign;
  cells[1].Mask2 = ppmVertAlign;
  cells[1].IndentLeft = 200;
  cells[1].SpaceAfter = 300;
  cells[1].Align = 1;
  cells[1].Bottom = 1;
  cells[1].TabPositions[0] = 720;
  cells[1].TabPositions[3] = 1440;
  cells[1].TabKinds[3] = 1;
  PTParagraph par = e.FirstPar;
  e.InsertTableRow(par, 2, cells.data());
  const auto row = Cells(e);
  EXPECT_EQ(row[0]->IndentLeft, 100);
  EXPECT_EQ(row[0]->SpaceAfter, 0);
  EXPECT_EQ(row[0]->Align, 2);
  // Centered on the description shows as the vertical-centre cell flag.
  EXPECT_TRUE(row[0]->Flags & pfCellVCenter);
  EXPECT_NE(row[0]->StyleDiffers, 0u);
  EXPECT_EQ(row[1]->IndentLeft, 200);
  EXPECT_EQ(row[1]->SpaceAfter, 300);
  EXPECT_EQ(row[1]->Align, 1);
  EXPECT_TRUE(row[1]->Flags & pfCellVBottom);
  int tabs = 0;
  // Tab stops form a 64-bit set over four 16-bit words; each set bit indexes the header's
  // TabStopTable, which must hold one of the two given positions.
  for (int i = 0; i < 64; ++i)
    if (row[1]->Tabs[i / 16] & (1u << (i % 16))) {
      ++tabs;
      const int32_t pos = e.Header->TabStopTable[static_cast<size_t>(i)].Position;
      EXPECT_TRUE(pos == 720 || pos == 1440) << pos;
    }
  EXPECT_EQ(tabs, 2);
}

TEST(InsertTableRow, ObjectCell) {
  TWPRTFText e;
  std::vector<TParProps> cells = Descriptions({"", "text"});
  cells[0].Obj = std::make_shared<TWPObject>();
  PTParagraph par = e.FirstPar;
  e.InsertTableRow(par, 2, cells.data());
  const auto row = Cells(e);
  // InsertTableRow stores the text object it creates back into the description.
  ASSERT_NE(cells[0].TextObj, nullptr);
  ASSERT_EQ(row[0]->FirstLine->Len, 1);
  // The object sits in the cell as one object code character whose attribute is flagged
  // afsIsObject and whose Id finds that object in the document's object list.
  EXPECT_EQ(row[0]->FirstLine->Text[0], TextCodeObject);
  EXPECT_TRUE(row[0]->FirstLine->Attrs[0].Flags & Bit(afsIsObject));
  EXPECT_EQ(e.Objects->FindObjectById(static_cast<int32_t>(row[0]->FirstLine->Attrs[0].Id)), cells[0].TextObj);
  // The entry takes the object's natural size (a plain object's 1001 x 721 twips).
  EXPECT_EQ(cells[0].TextObj->Width, 1001);
  EXPECT_EQ(cells[0].TextObj->Height, 721);
}

TEST(InsertTableRow, ObjectCellOfAGivenSizeKeepsIt) {
  TWPRTFText e;
  std::vector<TParProps> cells = Descriptions({""});
  cells[0].Obj = std::make_shared<TWPObject>();
  cells[0].Obj->SetWidthTW(300);
  cells[0].Obj->SetHeightTW(200);
  PTParagraph par = e.FirstPar;
  e.InsertTableRow(par, 1, cells.data());
  ASSERT_NE(cells[0].TextObj, nullptr);
  // A width and height set in twips on the object beforehand are kept instead of the natural size.
  EXPECT_EQ(cells[0].TextObj->Width, 300);
  EXPECT_EQ(cells[0].TextObj->Height, 200);
}

TEST(Tables, NewTableReusesAndSetTableData) {
  TWPRTFText e;
  const int32_t a = e.NewTable("a", "x", 1, 2, 3);
  const int32_t b = e.NewTable("b", "y", 4, 5, 6);
  EXPECT_NE(a, b);
  e.Tables->ReuseCurrent = true;
  // With ReuseCurrent set, NewTable answers the most recent id instead of making a new table.
  EXPECT_EQ(e.NewTable("c", "z", 0, 0, 0), b);
  e.SetTableData(a, "A", "X", 7, 8, 9);
  EXPECT_EQ(e.Tables->GetTable(a)->Name, "A");
  EXPECT_EQ(e.Tables->GetNumber3(a), 9);
  e.SetTableData(999, "none", "", 0, 0, 0);  // unknown id: nothing
  // GetCellInfo on the plain first paragraph answers a zero width and leaves LastCellInfo equal to
  // that paragraph's CellInfo.
  EXPECT_EQ(e.GetCellInfo(e.FirstPar).CellWidth, 0);
  EXPECT_EQ(e.LastCellInfo, e.FirstPar->CellInfo);
}

// Builds rows of cells with the given texts, one row per entry.
void BuildRows(TWPRTFText& e, const std::vector<std::vector<std::string>>& rows) {
  // par carries each row's last cell into the next call, so every row follows the one before.
  PTParagraph par = e.FirstPar;
  for (const auto& texts : rows) {
    std::vector<TParProps> cells = Descriptions(texts);
    e.InsertTableRow(par, static_cast<int32_t>(cells.size()), cells.data());
  }
}

TEST(Cells, SplitAndMerge) {
  TWPRTFText e;
  BuildRows(e, {{"a", "b", "c"}});
  auto row = Cells(e);
  // Splitting the 85-wide middle cell gives 42 to the old cell and 43 to the new empty one after
  // it, whose left edge is 85 + 42 = 127.
  e.SplitCell(row[1], false);
  row = Cells(e);
  ASSERT_EQ(row.size(), 4u);
  EXPECT_EQ(row[1]->CellInfo->CellWidth, 42);
  EXPECT_EQ(row[2]->CellInfo->CellWidth, 43);
  EXPECT_EQ(row[2]->CellInfo->CellLeft, 85 + 42);
  EXPECT_EQ(row[2]->Flags & (pfCellHasNext | pfCellNotFirst | pfTableCell), pfCellHasNext | pfCellNotFirst | pfTableCell);
  EXPECT_EQ(ParText(row[1]), "b");
  EXPECT_EQ(ParText(row[2]), "");

  // Splitting the last cell moves the row end to the new cell; moving the text swaps the lines.
  e.SplitCell(row[3], true);
  row = Cells(e);
  ASSERT_EQ(row.size(), 5u);
  EXPECT_TRUE(row[3]->Flags & pfCellHasNext);
  EXPECT_FALSE(row[4]->Flags & pfCellHasNext);
  EXPECT_EQ(ParText(row[3]), "");
  EXPECT_EQ(ParText(row[4]), "c");

  // Merging b with the empty cell after it restores the width 85; the empty text adds nothing.
  e.MergeCellWithNext(row[1]);
  row = Cells(e);
  ASSERT_EQ(row.size(), 4u);
  EXPECT_EQ(row[1]->CellInfo->CellWidth, 85);
  EXPECT_EQ(row[1]->CellInfo->CellSpan, 1);
  EXPECT_EQ(ParText(row[1]), "b");
  // The last cell merges into its left neighbour.
  e.MergeCellWithNext(row[3]);
  row = Cells(e);
  ASSERT_EQ(row.size(), 3u);
  EXPECT_EQ(ParText(row[2]), "c");
  EXPECT_FALSE(row[2]->Flags & pfCellHasNext);
  // After the merges the remaining cells are renumbered from 0.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(row[static_cast<size_t>(i)]->Index, i);
}

TEST(Cells, SplitPlainParagraphAndMergeOnlyCell) {
  TWPRTFText e;
  PTParagraph par = e.FirstPar;
  // A plain paragraph splits into a two-cell row sharing one new nonzero table id, its 255 divided
  // into 127 and 128.
  e.SplitCell(par, false);
  auto row = Cells(e);
  ASSERT_EQ(row.size(), 2u);
  EXPECT_EQ(row[0]->CellInfo->CellWidth, 127);
  EXPECT_EQ(row[1]->CellInfo->CellWidth, 128);
  EXPECT_EQ(row[0]->CellInfo->TableId, row[1]->CellInfo->TableId);
  EXPECT_NE(row[0]->CellInfo->TableId, 0u);
  e.MergeCellWithNext(row[0]);
  row = Cells(e);
  ASSERT_EQ(row.size(), 1u);
  e.MergeCellWithNext(row[0]);  // the only cell of its row stops being a cell
  EXPECT_TRUE(Cells(e).empty());
  EXPECT_EQ(e.FirstPar->CellInfo, nullptr);
}

TEST(Cells, SelectCellRange) {
  auto selectedText = [](TWPRTFText& e) {
    std::string s;
    for (PTParagraph c : Cells(e))
      if (c->Flags & pfSelectedCell) s += ParText(c);
    return s;
  };
  {
    TWPRTFText e;
    // Two rows of three; cells[4] is e and cells[1] is b, so the rectangle they span holds b and
    // e.
    BuildRows(e, {{"a", "b", "c"}, {"d", "e", "f"}});
    auto cells = Cells(e);
    EXPECT_TRUE(e.SelectCellRange(cells[4], cells[1]));  // either corner first
    EXPECT_EQ(selectedText(e), "be");
    EXPECT_EQ(e.SelCellCount, 2);
    // A cell and a plain paragraph are no range.
    PTParagraph plain = e.FirstPar;
    while (plain && (plain->Flags & pfTableCell)) plain = plain->Next;
    // A failed selection resets SelCellCount to 0.
    EXPECT_FALSE(e.SelectCellRange(cells[0], plain));
    EXPECT_EQ(e.SelCellCount, 0);
    EXPECT_TRUE(e.SelectCellRange(cells[0], cells[1]));
    // Merging the selection joins the texts left to right and empties the selection.
    e.MergeSelectedCells();
    cells = Cells(e);
    EXPECT_EQ(ParText(cells[0]), "ab");
    EXPECT_EQ(e.SelCellCount, 0);
  }
  {
    // Uneven columns: c (170..255) and e (128..255) reach into b and d, which widen the span
    // until the whole table is taken.
    TWPRTFText e;
    BuildRows(e, {{"a", "b", "c"}, {"d", "e"}});
    auto cells = Cells(e);
    EXPECT_TRUE(e.SelectCellRange(cells[2], cells[4]));
    EXPECT_EQ(selectedText(e), "abcde");
    EXPECT_EQ(e.SelCellCount, 5);
  }
}

}  // namespace
}  // namespace kelvra
