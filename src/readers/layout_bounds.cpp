#include "readers/layout_bounds.h"

#include <algorithm>

#include "model/header_footers.h"
#include "model/id_lists.h"
#include "model/numbering_styles.h"
#include "model/records.h"
#include "model/rtf_text.h"
#include "model/text_header.h"

namespace kelvra {

namespace {

// What border spacings, numbers' indents and rows' offsets may take of the text width: at most
// half, and kMinTextRoom always stays.
int32_t WidthRoom(int32_t width) { return std::max(width - std::max(kMinTextRoom, width / 2), int32_t{0}); }
int32_t HeightRoom(int32_t height) { return std::max(height - kMinTextRoom, int32_t{0}); }

// Border spacing is kept in points (20 twips), applied on both sides.
constexpr int32_t kBorderSpaceUnit = 20;

// The page a chain's paragraphs lie on: the text area and the margins beside it.
struct TTextArea {
  int32_t Width = 0, Height = 0;
  int32_t LeftMargin = 0, RightMargin = 0;
  TWPTableList* Tables = nullptr;
};

// The width in twips a cell's paragraph has, as layout places the cell in its row; -1 when the
// paragraph lies in no cell and takes the text width.
int32_t CellWidth(const TParagraph& par, const TTextArea& area) {
  if (!(par.Flags & pfTableCell) || !par.CellInfo) return -1;
  int64_t row = area.Width;
  if (const TWPTable* table = area.Tables ? area.Tables->GetTable(static_cast<int32_t>(par.CellInfo->TableId)) : nullptr)
    row -= int64_t{table->Number1} + table->Number2;
  return static_cast<int32_t>(std::clamp<int64_t>(row * par.CellInfo->CellWidth / 255, 0, INT32_MAX));
}

// Bounds the values of a chain's paragraphs; with everyChanged, or where a paragraph's own
// values changed, the paragraph is laid out afresh (a host may have laid it out during the read).
void BoundChain(PTParagraph par, const TTextArea& area, bool everyChanged) {
  for (; par; par = par->Next) {
    const TParagraph before = *par;
    BoundParagraphValues(*par, area.Width, area.Height);
    const int32_t cell = CellWidth(*par, area);
    if (cell >= 0) BoundIndents(*par, IndentRoom(cell, true), 0, 0);
    else BoundIndents(*par, IndentRoom(area.Width, false), area.LeftMargin, area.RightMargin);
    if (everyChanged || par->SpaceBefore != before.SpaceBefore || par->SpaceAfter != before.SpaceAfter ||
        par->BrdSpace != before.BrdSpace || par->IndentLeft != before.IndentLeft ||
        par->IndentFirst != before.IndentFirst || par->IndentRight != before.IndentRight ||
        !std::equal(std::begin(par->BorderSpaces), std::end(par->BorderSpaces), before.BorderSpaces))
      par->Flags |= pfNeedReformat;
  }
}

}  // namespace

void BoundParagraphValues(TParagraph& par, int32_t textWidth, int32_t textHeight) {
  const int32_t space = HeightRoom(textHeight) / 2;
  par.SpaceBefore = static_cast<int16_t>(std::min<int32_t>(par.SpaceBefore, space));
  par.SpaceAfter = static_cast<int16_t>(std::min<int32_t>(par.SpaceAfter, space));
  const int32_t border = std::min(WidthRoom(textWidth), WidthRoom(textHeight)) / (2 * kBorderSpaceUnit);
  par.BrdSpace = static_cast<uint8_t>(std::min<int32_t>(par.BrdSpace, border));
  for (uint8_t& side : par.BorderSpaces) side = static_cast<uint8_t>(std::min<int32_t>(side, border));
}

int32_t LeastTextRoom(int32_t width, bool inCell) {
  return inCell ? std::min(kMinTextRoom, std::max(width, int32_t{0}) / 4) : kMinTextRoom;
}

int32_t IndentRoom(int32_t width, bool inCell) { return std::max(width - LeastTextRoom(width, inCell), int32_t{0}); }

void BoundIndents(TParagraph& par, int32_t room, int32_t reachLeft, int32_t reachRight) {
  room = std::max(room, int32_t{0});
  // The right indent first, then the left one in what the right leaves, then the first line's
  // start in the same room: each a bound on the one after.
  const int32_t right = std::clamp<int32_t>(par.IndentRight, -std::max(reachRight, 0), room);
  const int32_t leftRoom = room - std::max(right, 0);
  const int32_t left = std::clamp<int32_t>(par.IndentLeft, -std::max(reachLeft, 0), leftRoom);
  const int32_t first = std::clamp<int32_t>(left + par.IndentFirst, -std::max(reachLeft, 0), leftRoom) - left;
  par.IndentRight = static_cast<int16_t>(right);
  par.IndentLeft = static_cast<int16_t>(left);
  par.IndentFirst = static_cast<int16_t>(first);
}

void GiveIndentsWay(TParagraph& par, int32_t needFirst, int32_t needRest) {
  const int32_t left = par.IndentLeft, right = par.IndentRight;
  // A label stands at the first line's own start; the text after it starts with the others.
  const bool ownStart = !(par.Flags & pfShowsLabel);
  const int32_t start = ownStart ? left + par.IndentFirst : left;
  if (!ownStart) needFirst = needRest = std::max(needFirst, needRest);
  const auto givable = [](int32_t need, int32_t from) { return std::clamp(need, int32_t{0}, std::max(from, int32_t{0})); };
  // What a line's start cannot give the right indent gives, once for both kinds of line.
  const int32_t rightGiven =
      givable(std::max(needRest - givable(needRest, left), needFirst - givable(needFirst, start)), right);
  const int32_t leftGiven = givable(needRest - rightGiven, left);
  // The first line's start moves at least as far as the left indent, so that a hanging first
  // line keeps its shape.
  const int32_t startGiven = givable(std::max(needFirst - rightGiven, leftGiven), start);
  par.IndentRight = static_cast<int16_t>(right - rightGiven);
  par.IndentLeft = static_cast<int16_t>(left - leftGiven);
  if (ownStart)
    par.IndentFirst = static_cast<int16_t>(std::clamp<int32_t>(start - startGiven - (left - leftGiven), INT16_MIN, INT16_MAX));
}

void BoundNumberingValues(TWPRTFNumberingStyle& style, int32_t textWidth) {
  style.Indent = std::clamp(style.Indent.Value(), int32_t{0}, WidthRoom(textWidth));
}

void BoundTableValues(TWPTable& table, int32_t textWidth) {
  const int64_t rowWidth = int64_t{textWidth} - table.Number1 - table.Number2;
  if (rowWidth >= kMinTextRoom && table.Number1 <= textWidth - kMinTextRoom) return;
  table.Number1 = std::clamp(table.Number1, int32_t{0}, WidthRoom(textWidth));
  // What is right of the offset now: at least kMinTextRoom, since the offset takes at most half.
  const int32_t rest = std::max(textWidth - table.Number1, kMinTextRoom);
  // A row of a width of its own keeps it where it fits; one of no width takes the rest.
  const int64_t width = rowWidth > 0 ? std::clamp<int64_t>(rowWidth, kMinTextRoom, rest) : rest;
  table.Number2 = static_cast<int32_t>(textWidth - table.Number1 - width);
}

void BoundLayoutValues(TWPRTFText& engine) {
  const TTextHeader& header = *engine.Header;
  // The room between the margins of the sheet as laid out.
  const int32_t textWidth = header.PageBlock.TextWidth();
  const int32_t textHeight = header.PageBlock.BodyHeight();
  // Numbering styles and tables first: a change there is every paragraph's.
  bool shared = false;
  if (engine.NumberStyles)
    for (int i = 0; i < engine.NumberStyles->Count(); ++i) {
      TWPRTFNumberingStyle& style = engine.NumberStyles->Items(i);
      const int32_t indent = style.Indent;
      BoundNumberingValues(style, textWidth);
      shared = shared || style.Indent != indent;
    }
  if (engine.Tables)
    for (TWPListItem* item = engine.Tables->FirstItem(); item; item = item->Next) {
      TWPTable& table = TWPTableList::PayloadOf(item);
      const int32_t left = table.Number1, right = table.Number2;
      BoundTableValues(table, textWidth);
      shared = shared || table.Number1 != left || table.Number2 != right;
    }
  const TTextArea area{textWidth, textHeight, header.LeftMargin(), header.RightMargin(), engine.Tables.get()};
  BoundChain(engine.FirstPar, area, shared);
  if (engine.HeaderFooters)
    for (int i = 0; i < engine.GetHeaderFooterCount(); ++i)
      if (const TWPSpecialTextProperty* item = engine.GetHeaderFooter(i))
        BoundChain(item->Paragraphs, area, shared);
}

}  // namespace kelvra
