// Tables and cells: rows of cell paragraphs built from cell descriptions, the table list entries
// they refer to, and the editor's cell selection, split and merge.
#include <algorithm>
#include <cstring>

#include "model/attr_kinds.h"
#include "model/id_lists.h"
#include "model/par_props.h"
#include "model/rtf_text.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "model/wp_object.h"

namespace kelvra {

namespace {

// The full width of a row in the units of CellLeft and CellWidth, which are 8-bit, so a row is at
// most 255 units wide.
constexpr int32_t kRowWidth = 255;
// A CellSpan of this or more marks a cell covered by a spanning neighbour.
constexpr uint8_t kCoveredSpan = 240;

bool IsCell(const TParagraph* par) { return par && (par->Flags & pfTableCell); }

// The first and last cell of the row that holds cell.
PTParagraph RowStart(PTParagraph cell) {
  while (cell->Prev && (cell->Flags & pfCellNotFirst) && IsCell(cell->Prev)) cell = cell->Prev;
  return cell;
}
// Stops at the first cell without pfCellHasNext, or before a neighbour that is not a cell.
PTParagraph RowEnd(PTParagraph cell) {
  while (cell->Next && (cell->Flags & pfCellHasNext) && IsCell(cell->Next)) cell = cell->Next;
  return cell;
}

// A paragraph without CellInfo counts as spanning 0 to 0, which never overlaps a selection span in
// SelectCellRange.
int32_t CellLeftOf(const TParagraph* par) { return par->CellInfo ? par->CellInfo->CellLeft : 0; }
int32_t CellRightOf(const TParagraph* par) {
  return par->CellInfo ? par->CellInfo->CellLeft + par->CellInfo->CellWidth : 0;
}

// The four border fields a new cell from SplitCell takes from the cell it was split off.
void CopyBorderWords(TParagraph& dest, const TParagraph& source) {
  dest.BrdLines = source.BrdLines;
  dest.BrdWidth = source.BrdWidth;
  std::memcpy(dest.BorderColors, source.BorderColors, sizeof(dest.BorderColors));
  dest.BrdSpace = source.BrdSpace;
}

// The snapshots of one cell operation form one undo step.
class UndoStep {
 public:
  // Whether a group is open is fixed at construction, so the destructor ends a group only when one
  // was begun, even if EditOptions change meanwhile.
  explicit UndoStep(TWPRTFText& engine) : engine_(engine), open_(engine.EditOptions & wpActivateUndo) {
    if (open_) engine_.BeginUndoGroup();
  }
  ~UndoStep() {
    if (open_) engine_.EndUndoGroup();
  }
  UndoStep(const UndoStep&) = delete;
  UndoStep& operator=(const UndoStep&) = delete;

 private:
  TWPRTFText& engine_;
  bool open_;
};

}  // namespace

// Gives every paragraph from FirstPar its position, counting from 0; the cell operations call it
// after changing the chain.
void TWPRTFText::RenumberParagraphs() {
  int32_t index = 0;
  for (PTParagraph par = FirstPar; par; par = par->Next) par->Index = index++;
}

int32_t TWPRTFText::NewTable(const std::string& name, const std::string& text2, int32_t n1, int32_t n2,
                             int32_t n3) {
  // With ReuseCurrent set and a current table present, the current id is returned and the
  // arguments are ignored.
  if (Tables->ReuseCurrent && Tables->GetCurrent()) return Tables->CurrentId();
  return Tables->Add(name, text2, n1, n2, n3);
}

void TWPRTFText::SetTableData(int32_t id, const std::string& name, const std::string& text2, int32_t n1, int32_t n2,
                              int32_t n3) {
  TWPTable* table = Tables->GetTable(id);
  if (!table) return;
  table->Name = name;
  table->Command = text2;
  table->Number1 = n1;
  table->Number2 = n2;
  table->Number3 = n3;
}

// Each field is written only when its bit in Mask0, Mask1 or Mask2 is set. MultSpaceBetween and
// PageBreakBefore differ: their flags are set by their mask bit and cleared without it. The
// paragraph is always marked for reformatting.
void TWPRTFText::ApplyParProps(PTParagraph par, const TParProps& props) {
  if (!par) return;
  // Keeps the low 16 bits as a signed value: 70000 (0x11170) becomes 0x1170 = 4464.
  auto low16 = [](int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); };
  if (props.Mask0 & ppmIndentFirst) par->IndentFirst = low16(props.IndentFirst);
  if (props.Mask0 & ppmIndentLeft) par->IndentLeft = low16(props.IndentLeft);
  if (props.Mask0 & ppmIndentRight) par->IndentRight = low16(props.IndentRight);
  if (props.Mask0 & ppmSpaceBefore) par->SpaceBefore = low16(props.SpaceBefore);
  if (props.Mask0 & ppmSpaceAfter) par->SpaceAfter = low16(props.SpaceAfter);
  if (props.Mask0 & ppmSpaceBetween) par->SpaceBetween = low16(props.SpaceBetween);
  if (props.Mask0 & ppmMultSpaceBetween) par->Flags |= pfMultSpaceBetween;
  else par->Flags &= ~pfMultSpaceBetween;
  if (props.Mask1 & ppmPageBreakBefore) par->Flags |= pfPageBreakBefore;
  else par->Flags &= ~pfPageBreakBefore;
  if (props.Mask1 & ppmAlign) par->Align = props.Align;
  if (props.Mask1 & ppmBorders) {
    par->BrdLines = props.BrdLines;
    par->BrdWidth = props.BrdWidth;
    std::memcpy(par->BorderColors, props.BorderColors, sizeof(par->BorderColors));
    par->BrdSpace = props.BrdSpace;
  }
  if (props.Mask1 & ppmTabSet) std::memcpy(par->Tabs, props.Tabs, sizeof(par->Tabs));
  if (props.Mask1 & ppmColor) par->Color = props.Color;
  if (props.Mask1 & ppmShading) par->Shading = props.Shading;
  if (props.Mask2 & ppmProtected) {
    if (props.Protected) par->Flags |= pfProtected;
    else par->Flags &= ~pfProtected;
  }
  // Runs after the raw tab set, so when both bits are given the list replaces it. Each positive
  // position is looked up in the header's tab table and added when missing; indexes outside 0 to
  // kTabTableSize - 1 are dropped.
  if (props.Mask1 & ppmTabList) {
    uint64_t set = 0;
    for (int i = 0; i < kParPropsTabCount; ++i) {
      if (props.TabPositions[i] <= 0) continue;
      int32_t position = props.TabPositions[i];
      int32_t index = Header->FindTab(position, props.TabKinds[i]);
      if (index < 0) index = Header->AddTabStop(props.TabPositions[i], props.TabKinds[i]);
      if (index >= 0 && index < kTabTableSize) set |= uint64_t{1} << index;
    }
    SetTabSet(*par, set);
  }
  if (props.Mask2 & ppmParId) par->ParId = props.ParId;
  // Both vertical flags are cleared first; Centered wins over Bottom.
  if (props.Mask2 & ppmVertAlign) {
    par->Flags &= ~(pfCellVCenter | pfCellVBottom);
    if (props.Centered) par->Flags |= pfCellVCenter;
    else if (props.Bottom) par->Flags |= pfCellVBottom;
  }
  par->Flags |= pfNeedReformat;
}

// par is in and out. Cells follow par, or the last paragraph when par is null, or the end of par's
// row when par is a cell; par ends on the row's last cell. cells must hold n entries.
void TWPRTFText::InsertTableRow(PTParagraph& par, int32_t n, TParProps* cells) {
  // Without cells there is no row to build (and no share to divide the width into).
  if (n <= 0 || !cells) return;
  if (!par) par = LastParagraph(FirstPar);
  if (IsCell(par)) par = RowEnd(par);

  // Widths: equal shares, or each cell's own; given widths above the row are scaled into it.
  std::vector<int32_t> widths(static_cast<size_t>(n));
  // Only the first cell's Width decides: when it is 0 or less, every cell gets an equal share,
  // whatever the others say.
  if (cells[0].Width <= 0) {
    // The remainder goes to the first cells: n = 4 gives 255 / 4 = 63 with remainder 3, so the
    // widths are 64, 64, 64 and 63, summing to 255.
    for (int32_t i = 0; i < n; ++i) widths[static_cast<size_t>(i)] = kRowWidth / n + (i < kRowWidth % n ? 1 : 0);
  } else {
    int64_t sum = 0;
    for (int32_t i = 0; i < n; ++i) {
      widths[static_cast<size_t>(i)] = std::clamp(cells[i].Width, 0, kRowWidth);
      sum += widths[static_cast<size_t>(i)];
    }
    // Scaling the cumulative edges rather than each width keeps the rounded widths summing to
    // exactly 255. Widths 200 and 200 (sum 400) give edges 127 and 255, so the widths become 127
    // and 128.
    if (sum > kRowWidth) {
      int64_t before = 0, scaledBefore = 0;
      for (auto& w : widths) {
        before += w;
        const int64_t edge = before * kRowWidth / sum;
        w = static_cast<int32_t>(edge - scaledBefore);
        scaledBefore = edge;
      }
    }
  }
  std::vector<int32_t> lefts(static_cast<size_t>(n));
  int32_t left = 0;
  for (int32_t i = 0; i < n; ++i) {
    lefts[static_cast<size_t>(i)] = left;
    left += widths[static_cast<size_t>(i)];
  }
  // Unless ExactCellWidths is set, the last cell takes what is left: given widths 100 and 50, the
  // last becomes 155.
  if (!ExactCellWidths && left < kRowWidth) widths.back() += kRowWidth - left;

  const int32_t tableId = Tables->CurrentId();
  for (int32_t i = 0; i < n; ++i) {
    TParProps& props = cells[i];
    const char* text = props.TextPointer ? props.TextPointer : props.Text.c_str();
    const size_t textLength = props.TextPointer ? std::strlen(props.TextPointer) : props.Text.size();
    // Text is capped at 0xFFF0 characters so its length fits the 16-bit Len.
    const int32_t length = static_cast<int32_t>(std::min<size_t>(textLength, 0xFFF0));

    PTParagraph cell = nullptr;
    // Only the first cell may reuse par, and only when par is not a cell and has a single empty
    // line; that paragraph then becomes the first cell instead of a new paragraph being inserted.
    const bool reuse = i == 0 && par && !IsCell(par) && par->FirstLine && !par->FirstLine->Next &&
                       par->FirstLine->Len == 0;
    if (reuse) {
      cell = par;
      if (UndoGroupKind) SaveUndo(cell, 11, UndoGroupKind);
    } else {
      cell = par;
      // InsertParagraph takes cell by reference and leaves it on the new paragraph, from which the
      // next cell continues.
      InsertParagraph(cell, length + 4);
      if (!FirstPar) FirstPar = cell;
      if (UndoGroupKind) SaveUndo(cell, 9, UndoGroupKind);
    }
    par = cell;

    // All earlier flags except pfPageBreakBefore are dropped. The first cell lacks pfCellNotFirst
    // and the last lacks pfCellHasNext, which is how RowStart and RowEnd find the row's bounds.
    cell->Flags = (pfTableCell | pfNeedReformat) | (cell->Flags & pfPageBreakBefore);
    if (i < n - 1) cell->Flags |= pfCellHasNext;
    if (i > 0) cell->Flags |= pfCellNotFirst;
    std::memset(cell->Tabs, 0, sizeof(cell->Tabs));
    TCellInfo& info = GetCellInfo(cell);
    info.CellWidth = static_cast<uint8_t>(widths[static_cast<size_t>(i)]);
    info.CellLeft = static_cast<uint8_t>(lefts[static_cast<size_t>(i)]);
    info.TableId = static_cast<uint32_t>(tableId);
    info.CellName = props.CellName;
    info.CellComment = props.CellComment;
    info.CellFrame = props.CellFrame;

    // Without ppmApply the listed fields are copied unconditionally, narrowed by cast; SpaceAfter
    // and the tab set are not among them.
    if (props.Mask0 & ppmApply) {
      ApplyParProps(cell, props);
    } else {
      cell->IndentFirst = static_cast<int16_t>(props.IndentFirst);
      cell->IndentLeft = static_cast<int16_t>(props.IndentLeft);
      cell->IndentRight = static_cast<int16_t>(props.IndentRight);
      cell->SpaceBefore = static_cast<int16_t>(props.SpaceBefore);
      cell->SpaceBetween = static_cast<int16_t>(props.SpaceBetween);
      cell->Align = props.Align;
      cell->BrdLines = props.BrdLines;
      cell->BrdWidth = props.BrdWidth;
      std::memcpy(cell->BorderColors, props.BorderColors, sizeof(cell->BorderColors));
      cell->BrdSpace = props.BrdSpace;
      cell->Shading = props.Shading;
      cell->Color = props.Color;
      cell->ParId = props.ParId;
      if (props.Centered) cell->Flags |= pfCellVCenter;
      else if (props.Bottom) cell->Flags |= pfCellVBottom;
    }
    // A cell with borders on records the three border kinds in StyleDiffers.
    if (cell->BrdLines & brdOn)
      cell->StyleDiffers |= Bit(pakBrdLines) | Bit(pakBrdWidth) | Bit(pakBrdColor);
    cell->EndAttr = props.AttrArray ? props.AttrArray[0] : props.Attr;

    PTLine line = cell->FirstLine;
    // An object cell holds one object code character whose attribute carries afsIsObject and the
    // object's list id; the entry is also handed back in props.TextObj.
    if (props.Obj) {
      PTTextObj entry = Objects->AddObject(props.Obj);
      const int32_t id = Objects->CurrentId();
      props.TextObj = entry;
      // The entry is sized as the object says: its natural size unless a size was given.
      entry->Width = props.Obj->SizeSet ? props.Obj->WidthTW() : props.Obj->GetNaturalWidth();
      entry->Height = props.Obj->SizeSet ? props.Obj->HeightTW() : props.Obj->GetNaturalHeight();
      if (line->Capacity < 2) SetLineCapacity(line, 4);
      line->Text[0] = TextCodeObject;
      line->Text[1] = 0;
      line->Len = 1;
      if (line->Attrs) {
        line->Attrs[0] = props.Attr;
        line->Attrs[0].Flags |= Bit(afsIsObject);
        line->Attrs[0].Id = static_cast<uint32_t>(id);
      }
    } else {
      // A reused paragraph's line is small: make room rather than cut the cell text.
      if (length + 1 > line->Capacity) SetLineCapacity(line, length + 4);
      // One place stays free for the terminating zero.
      const int32_t count = std::min<int32_t>(length, line->Capacity - 1);
      if (count > 0) std::memcpy(line->Text, text, static_cast<size_t>(count));
      line->Text[count] = 0;
      line->Len = static_cast<uint16_t>(count);
      if (line->Attrs)
        for (int32_t k = 0; k < count; ++k) line->Attrs[k] = props.AttrArray ? props.AttrArray[k] : props.Attr;
    }
  }
  RenumberParagraphs();
}

void TWPRTFText::ClearCellSelection() {
  for (PTParagraph par = FirstPar; par; par = par->Next) par->Flags &= ~pfSelectedCell;
  SelCellCount = 0;
}

// Returns false, with the selection cleared, when either paragraph is not a cell or neither
// reaches the other. Otherwise the rows from first's row to last's row are passed over repeatedly.
// Each pass takes every cell that overlaps the column span and widens the span by it, until a pass
// leaves the span unchanged.
bool TWPRTFText::SelectCellRange(PTParagraph cellA, PTParagraph cellB) {
  ClearCellSelection();
  if (!IsCell(cellA) || !IsCell(cellB)) return false;
  // B must be reachable from A (or A from B) along an unbroken run of cells.
  auto reaches = [](PTParagraph from, PTParagraph to) {
    for (PTParagraph p = from; IsCell(p); p = p->Next)
      if (p == to) return true;
    return false;
  };
  PTParagraph first = cellA, last = cellB;
  if (!reaches(cellA, cellB)) {
    if (!reaches(cellB, cellA)) return false;
    std::swap(first, last);
  }
  int32_t spanLeft = std::min(CellLeftOf(cellA), CellLeftOf(cellB));
  int32_t spanRight = std::max(CellRightOf(cellA), CellRightOf(cellB));
  const PTParagraph firstRow = RowStart(first);
  const PTParagraph lastRowEnd = RowEnd(last);
  // The span only grows and stays within 0 to 255, so the passes end. Example: A at 0 to 100 and B
  // at 50 to 150 give a span of 0 to 150. A cell at 120 to 200 in a middle row widens it to 200,
  // and the next pass also takes the earlier-row cells it now overlaps.
  for (;;) {
    const int32_t before = spanRight - spanLeft;
    // The count is rebuilt in each pass, so it holds the last pass's cells.
    SelCellCount = 0;
    for (PTParagraph p = firstRow; p; p = p->Next) {
      p->Flags &= ~pfSelectedCell;
      const int32_t l = CellLeftOf(p), r = CellRightOf(p);
      // A cell that reaches into the span is taken and widens it.
      if (l < spanRight && r > spanLeft) {
        p->Flags |= pfSelectedCell;
        ++SelCellCount;
        spanLeft = std::min(spanLeft, l);
        spanRight = std::max(spanRight, r);
      }
      if (p == lastRowEnd) break;
    }
    if (spanRight - spanLeft == before) break;
  }
  return true;
}

// A non-cell paragraph first becomes a full-width boxed cell of its neighbour's table, or of a new
// table. A new cell is then inserted and the width halved: 255 gives the old cell 127 and the new
// one 128, starting 127 further right.
void TWPRTFText::SplitCell(PTParagraph par, bool moveText) {
  if (!par) return;
  UndoStep step(*this);
  if (!IsCell(par)) {
    SaveUndo(par, 11, UndoGroupKind);
    par->Flags |= pfTableCell | pfNeedReformat;
    par->BrdLines = brdOn | brdBox;
    TCellInfo& info = GetCellInfo(par);
    info.CellWidth = kRowWidth;
    info.CellLeft = 0;
    if (IsCell(par->Prev) && par->Prev->CellInfo) info.TableId = par->Prev->CellInfo->TableId;
    else if (IsCell(par->Next) && par->Next->CellInfo) info.TableId = par->Next->CellInfo->TableId;
    else info.TableId = static_cast<uint32_t>(Tables->Add("", "", 0, 0, 0));
  }
  SaveUndo(par, 11, UndoGroupKind);
  TCellInfo& oldInfo = GetCellInfo(par);
  const int32_t width = oldInfo.CellWidth;
  PTParagraph added = par;
  InsertParagraph(added, 10);
  SaveUndo(added, 9, UndoGroupKind);
  TCellInfo& info = GetCellInfo(added);
  oldInfo.CellWidth = static_cast<uint8_t>(width / 2);
  info.CellWidth = static_cast<uint8_t>(width - width / 2);
  info.CellLeft = static_cast<uint8_t>(std::min(kRowWidth, oldInfo.CellLeft + width / 2));
  info.TableId = oldInfo.TableId;
  // A column span loses one column; cover marks (240 and up) are left alone.
  if (oldInfo.CellSpan > 0 && oldInfo.CellSpan < kCoveredSpan) --oldInfo.CellSpan;
  // The new cell takes over par's pfCellHasNext. When par ended the row, par now has a next cell
  // and the new cell ends the row.
  if (par->Flags & pfCellHasNext) added->Flags |= pfCellHasNext;
  else par->Flags |= pfCellHasNext;
  CopyBorderWords(*added, *par);
  added->Flags |= pfCellNotFirst | pfTableCell | pfNeedReformat;
  // Swapping the line chains moves the text into the right half, and the cursor follows it.
  if (moveText) {
    std::swap(par->FirstLine, added->FirstLine);
    if (CursorPar == par) CursorPar = added;
  }
  par->Flags |= pfNeedReformat;
  RenumberParagraphs();
}

// The last cell of a row merges into its left neighbour instead; the only cell of a row drops its
// cell state.
void TWPRTFText::MergeCellWithNext(PTParagraph par) {
  if (!IsCell(par)) return;
  UndoStep step(*this);
  if (!(par->Flags & pfCellHasNext)) {
    if ((par->Flags & pfCellNotFirst) && IsCell(par->Prev)) {
      // The last cell of a row merges into its left neighbour.
      PTParagraph prev = par->Prev;
      // The cursor moves to the start of prev because par is freed by the merge.
      if (CursorPar == par) CursorPar = prev, CursorLine = prev->FirstLine, CursorPos = 0;
      par = prev;
    } else {
      // The only cell of its row stops being a cell.
      SaveUndo(par, 11, UndoGroupKind);
      par->BrdLines &= static_cast<uint16_t>(~brdOn);
      par->Flags &= ~(pfTableCell | pfCellHasNext | pfCellNotFirst);
      // LastCellInfo is cleared so it does not keep pointing at the deleted record.
      if (LastCellInfo == par->CellInfo) LastCellInfo = nullptr;
      delete par->CellInfo;
      par->CellInfo = nullptr;
      par->Flags |= pfNeedReformat;
      return;
    }
  }
  PTParagraph next = par->Next;
  // When the following paragraph is not a cell, nothing is merged.
  if (!IsCell(next)) return;
  SaveUndo(par, 2, UndoGroupKind);
  SaveUndo(par, 11, UndoGroupKind);
  SaveUndo(next, 10, UndoGroupKind);
  // The next cell's lines follow this cell's lines.
  PTLine last = LastLine(par);
  // When par has no lines, it simply takes next's chain.
  if (last) {
    last->Next = next->FirstLine;
    if (next->FirstLine) next->FirstLine->Prev = last;
  } else {
    par->FirstLine = next->FirstLine;
  }
  // next is left with no lines before it is freed below.
  next->FirstLine = nullptr;
  // The merged cell keeps next's right border, since its right edge is now next's.
  par->BrdLines = static_cast<uint16_t>((par->BrdLines & ~brdRight) | (next->BrdLines & brdRight));
  if (CursorPar == next) CursorPar = par;
  if (SelStartPar == next) SelStartPar = par;
  if (SelEndPar == next) SelEndPar = par;
  // When next ended the row, par now ends it.
  if (!(next->Flags & pfCellHasNext)) par->Flags &= ~pfCellHasNext;
  TCellInfo& info = GetCellInfo(par);
  const int32_t nextWidth = next->CellInfo ? next->CellInfo->CellWidth : 0;
  // The widths add up, capped at 255.
  info.CellWidth = static_cast<uint8_t>(std::min(kRowWidth, info.CellWidth + nextWidth));
  // Only the column count (low four bits) grows; it saturates rather than turn into a cover mark.
  if ((info.CellSpan & 0x0F) < 0x0F && info.CellSpan < kCoveredSpan - 1) ++info.CellSpan;
  par->Next = next->Next;
  if (next->Next) next->Next->Prev = par;
  FreeParagraphRecord(next);
  par->Flags |= pfNeedReformat;
  RenumberParagraphs();
}

// Every selected cell is split once; stepping past the new cell keeps it from being split in turn.
// Without a selection, the cursor cell is split and the cursor moves to the start of the new half.
// The whole document is then reformatted and paginated.
void TWPRTFText::SplitSelectedCells() {
  if (SelCellCount > 0) {
    for (PTParagraph par = FirstPar; par; par = par->Next) {
      if (!(par->Flags & pfSelectedCell)) continue;
      SplitCell(par, false);
      par = par->Next;  // the new cell is not split again
    }
  } else if (CursorPar) {
    SplitCell(CursorPar, false);
    if (CursorPar->Next) {
      CursorPar = CursorPar->Next;
      CursorLine = CursorPar->FirstLine;
      CursorPos = 0;
    }
  }
  Reformat(1);
  PaginateAll();
}

void TWPRTFText::MergeSelectedCells() {
  // Merging keeps par and frees its neighbour. The while loop therefore absorbs each following
  // selected cell until the row ends or an unselected cell comes; the selection is cleared
  // afterwards.
  if (SelCellCount > 0) {
    for (PTParagraph par = FirstPar; par; par = par->Next) {
      // Each run of selected cells in a row becomes its first cell.
      while ((par->Flags & pfSelectedCell) && (par->Flags & pfCellHasNext) && par->Next &&
             (par->Next->Flags & pfSelectedCell))
        MergeCellWithNext(par);
    }
    ClearCellSelection();
  } else if (CursorPar) {
    MergeCellWithNext(CursorPar);
  }
  Reformat(1);
  PaginateAll();
}

// Works like MergeSelectedCells, but each absorbed cell's text is emptied first. Its objects are
// released, every line but the first is removed and the first is emptied, so the merged cell keeps
// only the first cell's text.
void TWPRTFText::ClearAndMergeSelectedCells() {
  auto clearText = [this](PTParagraph cell) {
    ReleaseLineObjects(cell->FirstLine);
    while (cell->FirstLine && cell->FirstLine->Next) RemoveLine(cell, cell->FirstLine->Next);
    if (PTLine line = cell->FirstLine) {
      line->Len = 0;
      if (line->Text) line->Text[0] = 0;
    }
    cell->Flags |= pfNeedReformat;
  };
  if (SelCellCount > 0) {
    for (PTParagraph par = FirstPar; par; par = par->Next) {
      while ((par->Flags & pfSelectedCell) && (par->Flags & pfCellHasNext) && par->Next &&
             (par->Next->Flags & pfSelectedCell)) {
        clearText(par->Next);
        MergeCellWithNext(par);
      }
    }
    ClearCellSelection();
  } else if (CursorPar && (CursorPar->Flags & pfCellHasNext) && CursorPar->Next) {
    // Without a selection, the cursor cell absorbs its right neighbour only when it has one in its
    // row.
    clearText(CursorPar->Next);
    MergeCellWithNext(CursorPar);
  }
  Reformat(1);
  PaginateAll();
}

}  // namespace kelvra
