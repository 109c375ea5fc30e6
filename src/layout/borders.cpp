// The borders of one painted line: which sides a line draws (paragraph runs, page starts, table
// cells and the cells around them), their colours and width, and the pieces of single and
// double borders.
#include "layout/borders.h"

#include <algorithm>

#include "layout/line_painter_impl.h"
#include "model/text_header.h"
#include "platform/win_math.h"

namespace kelvra {
namespace {

// 15 twips is 1/96 inch, so this default is one pixel at 96 per inch; BorderRuleWidth scales it to
// res.
constexpr int32_t kDefaultBorderTwips = 15;

// A null line counts as not starting a page.
bool StartsPage(PTLine line) { return line && (line->Flags & lfAutoPageBreak); }

}  // namespace

int32_t BorderSpacing(const TParagraph& par, int side, int32_t res) {
  // Once any side has a nonzero spacing, every side takes its value from BorderSpaces. A side left
  // at 0 then has no spacing even when BrdSpace is set. side & 3 keeps the index among the four
  // sides.
  const bool ownSides = std::any_of(std::begin(par.BorderSpaces), std::end(par.BorderSpaces),
                                    [](uint8_t s) { return s != 0; });
  const uint8_t points = ownSides ? par.BorderSpaces[side & 3] : par.BrdSpace;
  // Points times 20 gives twips, which are then scaled to res: 4 pt at 96 is MulDiv(80, 96, 1440)
  // = 5.
  return MulDiv(points * 20, res, 1440);
}

int32_t BorderRuleWidth(const TParagraph& par, int32_t res) {
  const int32_t defaultWidth = std::max(MulDiv(kDefaultBorderTwips, res, 1440), 1);
  if (par.BrdLines & brdHairline) return 1;
  if (par.BrdWidth == 0) return defaultWidth;
  // The scaled width is halved. 30 twips at 96 gives 2, then 1. 15 twips gives 1, then 0, which
  // falls back to the default of 1.
  const int32_t width = MulDiv(par.BrdWidth, res, 1440) / 2;
  return width < 1 ? defaultWidth : width;
}

int32_t BorderOutset(const TParagraph& par, int side, int32_t res) {
  const int32_t spacing = BorderSpacing(par, side, res);
  // With no spacing the rule lies on the text edge, so its own width is not counted either.
  return spacing > 0 ? spacing + BorderRuleWidth(par, res) : 0;
}

TParagraphShade ParagraphShade(const TParagraph& par) {
  // A cell colour index of 0 counts as none, and the paragraph's own colour and shading are used.
  if ((par.Flags & pfTableCell) && par.CellInfo && par.CellInfo->ParColor != 0)
    return {par.CellInfo->ParColor, par.CellInfo->ParShading};
  return {par.Color, par.Shading};
}

void TLinePainter::PaintBorders() {
  const uint16_t brd = par_->BrdLines;
  // A line without border bits still goes on when there is a cell above, because that cell's
  // bottom rule or box can give this cell a top rule.
  if (!(brd & brdOn) && !cellAbove_) return;

  TTextHeader& header = *engine_.Header;
  const int32_t resY = header.ResY > 0 ? header.ResY : 96;
  // The paint offset moves the work rectangle on screen only.
  const int32_t offset = (printing_ || (engine_.PaintFlags & pfNoHorzPaintOffset)) ? 0 : engine_.HorzScrollOffset;
  work_.Left = edges_.LeftEdge + offset;
  work_.Right = edges_.RightEdge + offset;
  work_.Top = c_.TextRect.Top;
  work_.Bottom = c_.TextRect.Bottom;

  // Colours: black unless the paragraph names one per side.
  TColor colors[4] = {clBlack, clBlack, clBlack, clBlack};  // left, top, right, bottom
  // In full-colour mode each side holds its own colour-table index. Otherwise two bytes pack four
  // 4-bit indices. Index 0 keeps black.
  if (engine_.FullColors) {
    for (int side = 0; side < 4; ++side) {
      const uint8_t index = par_->BorderColors[side];
      if (index == 0) continue;
      colors[side] = engine_.IndexToColor(index);
      header.ColorTable[index].Used = true;
    }
  } else {
    // The low nibble is left or top and the high nibble is right or bottom: 0x31 in the first byte
    // gives left index 1 and right index 3.
    const uint8_t lr = par_->BorderColors[0], tb = par_->BorderColors[1];
    if (lr & 0x0F) colors[0] = engine_.IndexToColor(lr & 0x0F);
    if (lr >> 4) colors[2] = engine_.IndexToColor(lr >> 4);
    if (tb & 0x0F) {
      colors[1] = engine_.IndexToColor(tb & 0x0F);
      header.ColorTable[tb & 0x0F].Used = true;
    }
    if (tb >> 4) colors[3] = engine_.IndexToColor(tb >> 4);
  }

  const bool dotted = brd & brdDotted;
  const bool box = (brd & brdBox) || dotted;
  const int32_t width = BorderRuleWidth(*par_, resY);
  borderWidth_ = width;
  // Both insets start at the rule width and are cleared below for a side that gets no rule.
  // PaintBorderPiece reads them to shorten inner side lines.
  topInset_ = bottomInset_ = width;

  const bool firstLine = line_ == par_->FirstLine;
  const bool lastLine = !line_->Next;
  const bool isDouble = brd & brdDouble;
  // A double border is the outer piece plus an inner piece set further inside.
  auto piece = [&](int32_t side) {
    PaintBorderPiece(side, false, colors[side], dotted);
    if (isDouble) PaintBorderPiece(side, true, colors[side], dotted);
  };

  // Bottom.
  bool bottom = false;
  if (inCell_) {
    if (lastLine) {
      // On a cell's last line, a cell below with a top rule or box draws the shared edge, so this
      // cell draws it only when that row starts a page. A cell below without one, on the same
      // page, means no bottom. Only without a cell below, or when that row starts a page, do this
      // paragraph's own bits decide.
      if (cellBelow_ && (cellBelow_->BrdLines & (brdTop | brdBox))) bottom = rowBelowStartsPage_;
      else if (cellBelow_ && !rowBelowStartsPage_) bottom = false;
      else bottom = box || (brd & brdBottom);
    }
  } else if (lastLine || StartsPage(line_->Next)) {
    PTParagraph next = par_->Next;
    const bool nextBreaks = next && (next->Flags & pfPageBreakBefore);
    // A next paragraph that breaks the page and has a top rule or box also asks for a bottom here,
    // so the run closes before the break.
    const bool wanted = box || (brd & brdBottom) || (nextBreaks && (next->BrdLines & (brdTop | brdBox)));
    if (wanted) {
      // Within a run of bordered paragraphs the edge between them is drawn once. The bottom closes
      // only at the end, before a page break, for a box, before an unbordered or page-starting
      // paragraph, or where this paragraph closes its run.
      bottom = !next || nextBreaks || (brd & brdBox) || !(next->BrdLines & brdOn) || StartsPage(next->FirstLine) ||
               (brd & brdClosesRun);
    }
  }
  // Top.
  bool top = false;
  if (inCell_) {
    top = firstLine && (box || (brd & brdTop) || (cellAbove_ && (cellAbove_->BrdLines & (brdBottom | brdBox))));
  } else if (box || (brd & brdTop)) {
    PTParagraph prev = par_->Prev;
    // A top rule is drawn on every line that starts a page, even inside a paragraph. On a first
    // line it opens a run for the same reasons a bottom closes one.
    top = StartsPage(line_) ||
          (firstLine && (!prev || (brd & brdBox) || (par_->Flags & pfPageBreakBefore) || !(prev->BrdLines & brdOn) ||
                         (prev->BrdLines & brdClosesRun)));
  }
  // Outside tables the box is pulled in past the paragraph spacing. Cells draw on the work
  // rectangle and are left as they are.
  if (!inCell_) FitBoxToText(top, bottom);

  // Top and bottom are decided and drawn before the sides, so the insets that the inner side lines
  // read are already final.
  if (bottom) piece(3);
  else bottomInset_ = 0;
  if (top) piece(1);
  else topInset_ = 0;

  // Left.
  if (box || (brd & brdLeft)) {
    bool skip = false;
    // In a cell that is not first in its row, the left rule is left to the cell before when that
    // cell has a right rule or box, or has a smaller border width. Double borders never skip.
    if (inCell_ && (par_->Flags & pfCellNotFirst) && !isDouble) {
      PTParagraph before = par_->Prev;
      if (before && (before->BrdLines & brdOn) &&
          ((before->BrdLines & (brdBox | brdRight)) || before->BrdWidth < par_->BrdWidth))
        skip = true;
    }
    if (!skip) piece(0);
  }
  // Right.
  if (box || (brd & brdRight)) piece(2);
}

void TLinePainter::FitBoxToText(bool top, bool bottom) {
  // The paragraph spacing lies outside the box: a rule closing the box stands only its border
  // spacing from the text. Between the paragraphs of a run the side rules go on through the
  // spacing.
  const int32_t resY = engine_.Header->ResY > 0 ? engine_.Header->ResY : 96;
  if (top && line_ == par_->FirstLine && !(line_->Flags & lfSpaceBeforeDropped)) {
    // The space before is clamped to what the line reserved above. SpaceBefore of 240 twips at 96
    // is 16, but with SpaceAbove 10 the top moves down only 10.
    const int32_t before = std::clamp(MulDiv(par_->SpaceBefore, resY, 1440), 0, static_cast<int32_t>(line_->SpaceAbove));
    borderRect_.Top += before;
  }
  if (bottom && !line_->Next && !(line_->Flags & lfSpaceAfterDropped)) {
    const int32_t after = std::clamp(MulDiv(par_->SpaceAfter, resY, 1440), 0, static_cast<int32_t>(line_->SpaceBelow));
    borderRect_.Bottom -= after;
  }
}

void TLinePainter::PaintBorderPiece(int32_t side, bool inner, TColor color, bool dotted) {
  int32_t w = borderWidth_;
  // In twips mode a rule narrower than one pen unit is widened to one unit more.
  if (engine_.TwipsMode && w > 0 && w < engine_.PenUnit()) w = engine_.PenUnit() + 1;

  if (inner && inCell_) {
    // Inside a table the neighbour's border takes the inner line's place.
    const bool suppressed = (side == 0 && (par_->Flags & pfCellNotFirst)) || (side == 1 && !c_.CellFirstRow) ||
                            (side == 2 && (par_->Flags & pfCellHasNext)) || (side == 3 && !c_.CellLastRow);
    if (suppressed) inner = false;
  }

  const TRect& r = inCell_ ? work_ : borderRect_;
  TBorderPiece p;
  p.Side = side;
  p.Width = w;
  p.Color = ColorToRGB(color);
  p.Dotted = dotted;
  p.Work = work_;
  // A paragraph's pieces are placed in its box, which a receiver reads from the work rectangle.
  p.Work.Left = r.Left;
  p.Work.Right = r.Right;
  switch (side) {
    case 0: p.X1 = p.X2 = r.Left; p.Y1 = r.Top; p.Y2 = r.Bottom; break;
    case 1: p.Y1 = p.Y2 = r.Top; p.X1 = r.Left; p.X2 = r.Right; break;
    // Right and bottom pieces start w inside the edge, so the rule's width lies within the
    // rectangle.
    case 2: p.X1 = p.X2 = r.Right - w; p.Y1 = r.Top; p.Y2 = r.Bottom; break;
    default: p.Y1 = p.Y2 = r.Bottom - w; p.X1 = r.Left; p.X2 = r.Right; break;
  }
  if (inner) {
    // The inner line moves two widths inward. Inner top and bottom lines are also shortened by two
    // widths at each end, so they end at the inner side lines.
    const int32_t d = 2 * w;
    switch (side) {
      case 0: p.X1 += d; p.X2 += d; break;
      case 1: p.Y1 += d; p.Y2 += d; p.X1 += d; p.X2 -= d; break;
      case 2: p.X1 -= d; p.X2 -= d; break;
      default: p.Y1 -= d; p.Y2 -= d; p.X1 += d; p.X2 -= d; break;
    }
    if (side == 0 || side == 2) {
      // On the paragraph's first and last line, inner side lines stop short of the inner top or
      // bottom line. An inset of 0, where that rule was not drawn, lets them run closer to the
      // edge.
      if (line_ == par_->FirstLine) p.Y1 += w + topInset_;
      if (!line_->Next) p.Y2 -= w + bottomInset_;
    }
  }
  sink_->BorderPiece(p, currentAttr_, par_, line_);
}

}  // namespace kelvra
