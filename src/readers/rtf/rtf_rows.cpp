// The RTF reader's table rows: the row definition (cell boundaries, borders, colours, merges) and
// the cell paragraphs with their cell records, widths in 1/255 of the row and table data.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "model/id_lists.h"
#include "model/rtf_text.h"
#include "platform/scoped_value.h"
#include "platform/win_math.h"
#include "readers/rtf/rtf_reader.h"

namespace kelvra {

namespace {

// The border keywords' values, as the keyword table gives them.
enum : int32_t {
  kBorderBox = 0, kBorderTop = 1, kBorderLeft = 2, kBorderBottom = 3, kBorderRight = 4, kBorderDouble = 5,
  kBorderDotted = 6, kBorderTableLine = 9, kBorderHair = 10, kBorderNone = 11, kBorderSingle = 12,
  kBorderUndrawn = 13,
};
constexpr uint16_t kAllSides = brdTop | brdBottom | brdLeft | brdRight;
constexpr int kSideLeft = 0, kSideTop = 1, kSideRight = 2, kSideBottom = 3;

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

uint16_t TWPRtfReader::AddBorderLines(uint16_t lines, int32_t value, int& side, uint16_t& namedSides) const {
  // A side keyword only names the side; the style keyword after it draws the side. A side given
  // no style draws nothing: writers name every side without a style to say "no border".
  uint16_t style = 0;
  switch (value) {
    case kBorderBox:
      namedSides = FBorderBetween ? uint16_t{brdBox} : kAllSides;
      return lines;
    case kBorderTop:
      side = kSideTop;
      namedSides = brdTop;
      return lines;
    case kBorderLeft:
      side = kSideLeft;
      namedSides = brdLeft;
      return lines;
    case kBorderBottom:
      side = kSideBottom;
      namedSides = brdBottom;
      return lines;
    case kBorderRight:
      side = kSideRight;
      namedSides = brdRight;
      return lines;
    case kBorderUndrawn:
      // The bar beside the paragraph and a cell's diagonals: sides of their own, never drawn, so
      // that the style and "brdrnone" after them change no other side.
      namedSides = brdBar;
      return lines;
    case kBorderSingle:
      break;
    case kBorderDouble:
      style = brdDouble;
      break;
    case kBorderDotted:
      style = brdDotted;
      break;
    case kBorderTableLine:
      style = brdTableLine;
      break;
    case kBorderHair:
      style = brdTableLine | brdHairline;
      break;
    case kBorderNone:
      // After a side keyword only that side goes ("\brdrt\brdrnone\brdrb\brdrs" keeps the
      // bottom line); on its own it clears every side and style.
      lines = namedSides ? static_cast<uint16_t>(lines & ~namedSides) : uint16_t{0};
      return (lines & (kAllSides | brdBox)) ? lines : static_cast<uint16_t>(lines & ~brdOn);
    default:
      return lines;
  }
  lines |= static_cast<uint16_t>(style | (namedSides & ~brdBar));
  return (lines & (kAllSides | brdBox)) ? static_cast<uint16_t>(lines | brdOn) : lines;
}

uint8_t TWPRtfReader::WithPatternColor(uint8_t color, int32_t parameter, bool background) const {
  // A colour number the colour table did not declare leaves the colour alone.
  if (parameter < 0 || parameter > 255) return color;
  const uint8_t c = static_cast<uint8_t>(ColorMap[static_cast<size_t>(parameter)]);
  if (Engine->FullColors) return color == 0 || FWhite[color] ? c : color;
  if (background) return static_cast<uint8_t>((color & 0x0F) | ((c & 0x0F) << 4));
  return static_cast<uint8_t>((color & 0xF0) | (c & 0x0F));
}

bool TWPRtfReader::ApplyCellParagraphShading(std::string_view word, int32_t parameter) {
  if (!FInTable || !FInCellText || IgnoreBorders) return false;
  if (word == "cbpat" || word == "cfpat") {
    FCellParColor = WithPatternColor(FCellParColor, parameter, word == "cbpat");
  } else if (word == "shading") {
    FCellParShading = RtfShadingPercent(parameter);
  } else {
    return false;
  }
  return true;
}

int32_t TWPRtfReader::NewReadTable(const std::string& name, int32_t n1, int32_t n2, int32_t n3) {
  TWPTableList& tables = *Engine->Tables;
  if (tables.ReuseCurrent && tables.GetCurrent()) return tables.CurrentId();
  return tables.Add(name, "", n1, n2, n3);
}

void TWPRtfReader::StoreTableData() {
  // Numbers 1 and 2 are the row's left position and right gap, which layout takes as the
  // table's left and right offsets; number 3 keeps the cell gap.
  if (TWPTable* table = Engine->Tables->GetTable(FTableId)) {
    table->Name = FTableName;
    table->Command.clear();
    table->Number1 = FLeftPos;
    table->Number2 = FRightGap;
    table->Number3 = FCellGap;
  }
}

bool TWPRtfReader::ApplyCellDefinition(int32_t id, int32_t parameter) {
  if (!FInTable || IgnoreBorders) {
    // Outside a row only the cell keywords themselves are the row's; without borders their
    // borders go nowhere.
    return FInTable && (id == rprBorder || id == rprBrdrw || id == rprBrsp || id == rprBrdrcf);
  }
  TCellDef& cell = FCells[static_cast<size_t>(std::clamp(FCellCount, int32_t{0}, int32_t{kMaxCells - 1}))];
  switch (id) {
    case rprBorder:
      cell.BrdLines = AddBorderLines(cell.BrdLines, parameter, FCellBorderSide, FCellNamedSides);
      FCellBordersSeen = true;
      return true;
    case rprBrdrw:
      cell.BrdWidth = static_cast<uint8_t>(parameter);
      return true;
    case rprBrsp:
      cell.BrdSpace = BorderSpacePoints(parameter);
      return true;
    case rprBrdrcf:
      if (parameter >= 0 && parameter <= 255)
        cell.BorderColors[FCellBorderSide] = static_cast<uint8_t>(ColorMap[static_cast<size_t>(parameter)]);
      return true;
    case rprClcbpat:
    case rprClcfpat:
      cell.Color = WithPatternColor(cell.Color, parameter, id == rprClcbpat);
      return true;
    case rprShading:
      cell.Shading = RtfShadingPercent(parameter);
      return true;
    case rprCellVAlign:
      cell.VAlign = static_cast<uint8_t>(parameter == 1 || parameter == 2 ? parameter : 0);
      return true;
    default:
      return false;
  }
}

// The cell's borders, colour and shading on a paragraph record (shading 100 when a colour has
// none, so that the colour shows); extraLines joins the border lines.
template <class Cell>
void TakeCellLook(TParagraph& p, const Cell& cell, uint16_t extraLines = 0) {
  p.BrdLines = cell.BrdLines ? static_cast<uint16_t>(cell.BrdLines | extraLines) : 0;
  p.BrdWidth = cell.BrdWidth;
  std::memcpy(p.BorderColors, cell.BorderColors, sizeof p.BorderColors);
  p.BrdSpace = cell.BrdSpace;
  std::fill(std::begin(p.BorderSpaces), std::end(p.BorderSpaces), uint8_t{0});  // a cell pads evenly
  p.Color = cell.Color;
  p.Shading = cell.Color != 0 && cell.Shading == 0 ? 100 : cell.Shading;
}

void TWPRtfReader::TakeCellLookUnlessOwn(const TCellDef& cell) {
  for (TParagraph* p : {&ParTemplate, CurrentPar}) {
    if (!p) continue;
    TakeCellLook(*p, cell);
    if (FOwnCellParBorders.Set) CopyBorders(*p, FOwnCellParBorders);
  }
}

namespace {

// A cell's width, in 255ths of the row between rowLeft and its last boundary, up to its own
// boundary right less what the cells before it took (acc); at least 1. A row whose boundaries
// span nothing divides by zero: MulDiv's answer for that (-1) makes every such cell 1 wide
// instead of failing.
int32_t CellShare(int32_t right, int32_t rowLeft, int32_t maxBoundary, int32_t acc) {
  return std::max(MulDiv(255, Clamp32(int64_t{right} - rowLeft), Clamp32(int64_t{maxBoundary} - rowLeft)) - acc,
                  int32_t{1});
}

// The left end of the row the cells' shares count from: a row offset at or past the first
// cell's boundary would give that cell no width and the rest of the row to the cells after it,
// so the boundaries then count from the margin.
int32_t ShareOrigin(int32_t rowLeft, int32_t firstBoundary) { return rowLeft < firstBoundary ? rowLeft : 0; }

// Places a cell of width after the cells before it and counts it into acc.
void PlaceCell(TCellInfo& info, int32_t& acc, int32_t width) {
  info.CellLeft = static_cast<uint8_t>(std::clamp(acc, int32_t{0}, int32_t{255}));
  info.CellWidth = static_cast<uint8_t>(std::clamp(width, int32_t{0}, int32_t{255}));
  acc = std::min(acc + width, int32_t{255});
}

}  // namespace

void TWPRtfReader::PlaceCellsBeforeDefinition() {
  // The cells lie just before the current paragraph, the row's first furthest back.
  const int32_t count = std::min(FCellsBeforeDefinition, FBoundaries);
  FCellsBeforeDefinition = 0;
  std::vector<PTParagraph> cells;
  for (PTParagraph p = CurrentPar->Prev; p && static_cast<int32_t>(cells.size()) < count; p = p->Prev) {
    if (!(p->Flags & pfTableCell) || !p->CellInfo) break;
    cells.push_back(p);
  }
  std::reverse(cells.begin(), cells.end());
  FAccWidth = 0;
  for (size_t i = 0; i < cells.size(); ++i)
    PlaceCell(*cells[i]->CellInfo, FAccWidth,
              CellShare(FCells[i].Right, ShareOrigin(FRowLeft, FCells[0].Right), FMaxBoundary, FAccWidth));
  FCellIndex = std::min(static_cast<int32_t>(cells.size()), FBoundaries - 1);
}

void TWPRtfReader::CellEnd() {
  // Cells ended before their row's definition came (writers may put it after a row's first
  // cells) take their places from it now.
  if (FBoundaries > 0 && FCellsBeforeDefinition > 0) PlaceCellsBeforeDefinition();
  if (FBoundaries == 0 && FCellsBeforeDefinition < kMaxCells) ++FCellsBeforeDefinition;
  const int32_t index = std::clamp(FCellIndex, int32_t{0}, int32_t{kMaxCells - 1});
  TCellDef& cell = FCells[static_cast<size_t>(index)];
  if (cell.Merge > 0) {
    // The text of a merged cell continues in the cell before it.
    --cell.Merge;
    return;
  }
  int32_t width = 10;
  if (index < FBoundaries) width = CellShare(cell.Right, ShareOrigin(FRowLeft, FCells[0].Right), FMaxBoundary, FAccWidth);
  TParagraph& par = *CurrentPar;
  // A "par" inside a group that closed before the cell's end marked the paragraph's values: the
  // paragraph keeps them rather than what the group's end gave back.
  std::optional<TRestore<TParagraph>> marked;
  if (FCellParMark.Set && GroupDepth() < FCellParMark.Depth) marked.emplace(ParTemplate, FCellParMark.Values);
  FCellParMark.Set = false;
  // The ending paragraph takes the cell's look through the template.
  TakeCellLook(ParTemplate, cell, 2);
  if (FOwnCellParBorders.Set) CopyBorders(ParTemplate, FOwnCellParBorders);
  TCellInfo& info = Engine->GetCellInfo(CurrentPar);
  PlaceCell(info, FAccWidth, width);
  info.TableId = static_cast<uint32_t>(std::max(FTableId, int32_t{0}));
  // The paragraph's own shading, drawn over the cell's (a colour alone shades fully).
  info.ParColor = FCellParColor;
  info.ParShading = FCellParColor != 0 && FCellParShading == 0 ? 100 : FCellParShading;

  // Page values and boundaries come from the document: 64-bit sums, clamped when stored.
  const int64_t textWidth = PageCopy.TextWidth();
  if (FRowAlign != 0) {
    const int64_t free = std::max<int64_t>(textWidth - FMaxBoundary - FRowLeft, 0);
    if (FRowAlign == 1) {
      FLeftPos = Clamp32(FRowLeft + free / 2);
      FRightGap = Clamp32(free / 2);
    } else {
      FLeftPos = Clamp32(FRowLeft + free);
      FRightGap = 0;
    }
  } else {
    FRightGap = Clamp32(textWidth - FMaxBoundary);
  }

  par.Flags |= pfTableCell | pfCellHasNext;
  if (index > 0) par.Flags |= pfCellNotFirst;
  par.Flags &= ~(pfCellVCenter | pfCellVBottom);
  if (cell.VAlign == 1) par.Flags |= pfCellVCenter;
  if (cell.VAlign == 2) par.Flags |= pfCellVBottom;
  if (FCellIndex < FBoundaries - 1) ++FCellIndex;
  ParagraphEnd(rprCell);
  marked.reset();
  // The next cell starts with its own borders; what this paragraph set for itself ends with it.
  FOwnParShading = false;
  FOwnCellParBorders = {};
  FFirstBorder = true;
  const TCellDef& next = FCells[static_cast<size_t>(std::min(FCellIndex, int32_t{kMaxCells - 1}))];
  TakeCellLook(ParTemplate, next);
  TakeCellLook(*CurrentPar, next);
}

void TWPRtfReader::RowEnd() {
  if (FBoundaries > 0 && FCellsBeforeDefinition > 0) PlaceCellsBeforeDefinition();
  FCellsBeforeDefinition = 0;
  if (int64_t{FRightGap} < -int64_t{PageCopy.Right}) FRightGap = Clamp32(-int64_t{PageCopy.Right});
  FCellIndex = 0;
  FAccWidth = 0;
  if (CurrentPar->Prev) CurrentPar->Prev->Flags &= ~pfCellHasNext;
  CurrentPar->BrdLines = 0;
  ParTemplate.BrdLines = 0;
  CurrentPar->SpaceBefore = 0;
  CurrentPar->Color = 0;
  CurrentPar->Shading = 0;
  FInCellText = false;
  FCellParColor = FCellParShading = 0;
  FOwnCellParBorders = {};
  FCellParMark.Set = false;
  StoreTableData();
}

bool TWPRtfReader::ApplyStructureProperty(int32_t id, int32_t parameter) {
  // Text of a footnote belongs to the footnote: paragraph ends and paragraph resets there must
  // not act on the paragraph the footnote is anchored in.
  if (FState == rdsFootnote && (id == rprPar || id == rprPard || id == rprS)) return true;
  if (ApplyCellDefinition(id, parameter)) return true;
  switch (id) {
    case rprTrowd: {
      if (FInTable && FRowStarted) StoreTableData();
      // Some writers repeat the row definition after a row's first cells: the cells read so far
      // keep their places, and the row stays in its table.
      const bool midRow = FAccWidth > 0;
      FCells.fill(TCellDef{});
      FBoundaries = 0;
      FCellCount = 0;
      if (!midRow) {
        FCellIndex = 0;
        FAccWidth = 0;
        FCellsBeforeDefinition = 0;
      }
      FMaxBoundary = 0;
      FRowAlign = 0;
      FRowLeft = FCellGap = FLeftPos = FRightGap = 0;
      FCellBordersSeen = false;
      FCellNamedSides = 0;
      FInCellText = false;
      FCellParColor = FCellParShading = 0;
      FOwnCellParBorders = {};
      FCellParMark.Set = false;
      FRowStarted = true;
      FInTable = true;
      if (midRow && FTableId > 0) return true;
      if (FPendingTableId > 0) {
        FTableId = FPendingTableId;
        FTableName = FPendingTableName;
      } else {
        FTableId = NewReadTable("", 0, 0, 0);
        FTableName.clear();
      }
      return true;
    }
    case rprCellx:
      if (!FInTable || FBoundaries >= kMaxCells - 1) return true;
      parameter = std::max(parameter, int32_t{0});
      FCells[static_cast<size_t>(FBoundaries)].Right = parameter;
      ++FBoundaries;
      FCellNamedSides = 0;
      FMaxBoundary = std::max(FMaxBoundary, parameter);
      FCellCount = FBoundaries;
      return true;
    case rprClmrg:
      if (!FInTable || FBoundaries < 1) return true;
      if (int32_t& merge = FCells[static_cast<size_t>(FBoundaries - 1)].Merge; merge < std::numeric_limits<int32_t>::max()) ++merge;
      --FBoundaries;
      FCellCount = FBoundaries;
      return true;
    case rprTrgaph:
      if (!FInTable) return true;
      FCellGap = std::max(parameter, int32_t{0});
      StoreTableData();
      return true;
    case rprTrleft:
      FRowLeft = parameter;
      FLeftPos = std::max(parameter, int32_t{0});
      return true;
    case rprRowAlign:
      FRowAlign = static_cast<uint8_t>(parameter == 1 || parameter == 2 ? parameter : 0);
      return true;
    case rprTblleft:
      FTblLeft = parameter;
      return true;
    case rprTblright:
      FTblRight = parameter;
      return true;
    case rprIntbl: {
      if (!CurrentPar || !ChangesCurrentParagraph()) return true;
      const int32_t index = std::clamp(FCellIndex, int32_t{0}, int32_t{kMaxCells - 1});
      const TCellDef& cell = FCells[static_cast<size_t>(index)];
      if (!FInCellText) {
        // What the paragraph set before "intbl" is its own, as what it sets after: its shading is
        // drawn over the cell's, and borders it drew stay.
        if (FOwnParShading) {
          FCellParColor = CurrentPar->Color;
          FCellParShading = CurrentPar->Shading;
          FOwnParShading = false;
        }
        if (!FFirstBorder && CurrentPar->BrdLines != 0) {
          // A paragraph's own borders, kept over a cell's look.
          FOwnCellParBorders.Set = true;
          CopyBorders(FOwnCellParBorders, *CurrentPar);
        }
      }
      TakeCellLookUnlessOwn(cell);
      Engine->GetCellInfo(CurrentPar).TableId = static_cast<uint32_t>(std::max(FTableId, int32_t{0}));
      CurrentPar->Flags &= ~(pfCellVCenter | pfCellVBottom);
      if (cell.VAlign == 1) CurrentPar->Flags |= pfCellVCenter;
      if (cell.VAlign == 2) CurrentPar->Flags |= pfCellVBottom;
      FInTable = true;
      FInCellText = true;
      return true;
    }
    case rprCell:
      if (CurrentPar && ChangesCurrentParagraph() && FState != rdsFieldInstruction) CellEnd();
      return true;
    case rprRow:
      if (FInTable && CurrentPar && ChangesCurrentParagraph() && FState != rdsFieldInstruction) RowEnd();
      return true;
    case rprNestcell:
      // A table inside a cell is not laid out as a table: each of its cells ends a line of the
      // outer cell, so its text stays readable in order. Its row definitions lie in a group
      // that is passed over, and its row ends add nothing.
      if (FInTable && CurrentPar && ChangesCurrentParagraph() && FState != rdsFieldInstruction) InsertRtfChar(rchLine);
      return true;
    case rprNestrow:
    case rprItap:
      return true;
    case rprWpcellfrm:
      if (CurrentPar && CurrentPar->CellInfo) CurrentPar->CellInfo->CellFrame = parameter;
      return true;
    default:
      return ApplyFieldProperty(id, parameter);
  }
}

}  // namespace kelvra
