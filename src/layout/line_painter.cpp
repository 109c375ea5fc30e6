#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "layout/borders.h"
#include "layout/line_painter_impl.h"
#include "model/numbering_styles.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "platform/scoped_value.h"
#include "platform/win_math.h"

namespace kelvra {
namespace {

constexpr uint32_t kAttachmentFlags = pfMergeFirst | pfMergeLast;
constexpr int32_t kRunBufferSize = 300;
constexpr size_t kNumberTextMax = 128;

bool Has(uint32_t flags, TOneWrtStyle s) { return (flags & Bit(s)) != 0; }

// The page-start flag of a line.
bool StartsPage(PTLine line) { return line && (line->Flags & lfAutoPageBreak); }

// A row starts a page when its first line has the page-start flag or it has a page break before.
bool RowStartsPage(PTParagraph cell) {
  return cell && ((cell->Flags & pfPageBreakBefore) || StartsPage(cell->FirstLine));
}

}  // namespace

// The number text and the numbering style's font: the hook when one is set, else the store's.
static void NumberTextOf(TWPRTFTextPaint& engine, PTParagraph par, std::string& text, std::string& font) {
  text.clear();
  font.clear();
  if (engine.PaintHooks.GetNumberText) {
    engine.PaintHooks.GetNumberText(par, text, font);
    return;
  }
  TWPRTFNumberingStyle* style = nullptr;
  engine.GetNumberText(par, style, text);
  if (style) font = style->Font;
}

// ---------------------------------------------------------------------------------------------
// Geometry read from line breaking

TLineEdges GetLineEdges(TWPRTFTextPaint& engine, PTParagraph par, PTLine line) {
  // The painter places text where line breaking measured it: the same edge and indent queries.
  TLineEdges e;
  e.LeftEdge = engine.GetLeftEdge(par, true);
  e.RightEdge = engine.GetRightEdge(par, true);
  e.LeftIndent = engine.GetLeftIndent(par, line);
  e.RightIndent = engine.GetRightIndent(par);
  e.ObjectIndent = engine.GetObjectIndent(par, line);
  if ((par->BrdLines & brdOn) && par->BrdSpace != 0) {
    const int32_t resX = engine.Header->ResX > 0 ? engine.Header->ResX : 96;
    e.BorderInset = BorderSpacing(*par, kBorderSideLeft, resX);
  }
  return e;
}

// ---------------------------------------------------------------------------------------------
// PaintLine

void TWPRTFTextPaint::SetLineRects(TLinePaintContext& c, int32_t xOffset, PTLine line, PTParagraph par,
                                   int32_t top) {
  const TLineEdges e = GetLineEdges(*this, par, line);
  c.TextRect.Top = c.LeftArea.Top = c.RightArea.Top = top;
  const int32_t bottom = top + line->ExtraAbove + line->Height + line->ExtraBelow;
  c.TextRect.Bottom = c.LeftArea.Bottom = c.RightArea.Bottom = bottom;
  c.LeftArea.Left = xOffset + e.LeftEdge;
  // Border spacing pads a cell's text; a paragraph's border stands that far outside its text.
  const int32_t padding = (par->Flags & pfTableCell) ? e.BorderInset : 0;
  c.TextRect.Left = c.LeftArea.Right = c.LeftArea.Left + e.ObjectIndent + e.LeftIndent + padding;
  c.RightArea.Right = xOffset + e.RightEdge;
  c.TextRect.Right = c.RightArea.Left = c.RightArea.Right - ((line->Flags & lfPastRightEdge) ? 0 : e.RightIndent);
}

TWPRTFTextPaint::TRowSpan TWPRTFTextPaint::RowSpanOf(PTParagraph cell) {
  TRowSpanMemo& memo = rowSpanMemo_;
  // Records freed since then may have been reused at the same address.
  if (memo.Cell && memo.Generation == StoreGeneration) {
    if (cell == memo.Cell) return memo.Row;
    // The next cell ends where the previous one's walk ended; it starts there too unless it
    // begins a row of its own.
    if (cell == memo.Cell->Next && (memo.Cell->Flags & pfCellHasNext)) {
      if (!(cell->Flags & pfCellNotFirst)) memo.Row.First = cell;
      memo.Cell = cell;
      return memo.Row;
    }
  }
  TRowSpan row{cell, cell};
  while ((row.First->Flags & pfCellNotFirst) && row.First->Prev) row.First = row.First->Prev;
  while ((row.Last->Flags & pfCellHasNext) && row.Last->Next) row.Last = row.Last->Next;
  memo = TRowSpanMemo{StoreGeneration, cell, row};
  return row;
}

void TWPRTFTextPaint::PaintLine(PTParagraph par, PTLine line) {
  if (!par || !line) return;
  const bool printing = PaintFlags & pfPrinting;
  if ((PaintFlags & pfOff) || UpdateLockByte || (NoPainting && !printing) || PaintSuspended) return;
  if ((par->Flags & (pfHidden | pfOutlineHidden)) && par != FirstPar && !line->PageBottomGap) return;
  if (line->Flags & lfNotPainted) return;

  const int32_t originY = ScreenToLayout(PaintOriginY);
  const int32_t top = originY + line->Y - VertScrollOffset - line->ExtraAbove;
  const int32_t bottom = top + line->ExtraAbove + line->Height + line->ExtraBelow;
  if (!(PaintFlags & pfNoWindowBounds) && !printing && (bottom < 0 || top > WindowHeight)) return;

  // Fields show their texts now (a page number, not the widest one formatting reserved): the
  // line's widths, tabs and spaces follow them before anything is placed.
  if (par->Flags & pfHasMeasuredField) RemeasureFieldObjects(par, line);

  TLinePaintContext c{};
  c.Flags = 7;
  if (par->Flags & pfTableCell) {
    const TRowSpan row = RowSpanOf(par);
    PTParagraph first = row.First;
    if (line == par->FirstLine && !line->PageBottomGap && (first->Flags & pfCellHasNext) && first->FirstLine)
      line->PageBottomGap = first->FirstLine->PageBottomGap;
    PTParagraph before = first->Prev;
    c.CellFirstRow = !before || !(before->Flags & pfTableCell) || RowStartsPage(first);
    PTParagraph after = row.Last->Next;
    c.CellLastRow = !after || !(after->Flags & pfTableCell) || RowStartsPage(after);
  }

  SetLineRects(c, (PaintFlags & pfNoHorzPaintOffset) ? 0 : HorzScrollOffset, line, par, top);
  if (const uint8_t align = GetLineAlign(par, line); align == 1 || align == 2) {
    const int32_t free = GetFreeLineWidth(par, line);
    if (align == 1 && free > 1) c.AlignOffset = free / 2;
    if (align == 2 && free > 0) c.AlignOffset = free;
    if (par->Flags & pfTableCell) c.AlignOffset += PenUnit();
  }
  c.Baseline = originY + line->Y + line->Ascent - VertScrollOffset;

  if (!(par->Flags & kAttachmentFlags) || (par->Flags & pfOutlineHidden)) {
    const bool ignoreShading = printing && (PrintOptions & wpIgnoreShading);
    const TParagraphShade shade = ParagraphShade(*par);
    if (shade.Color != 0 && !ignoreShading && !(PaintFlags & pfNoColorBackgrounds)) {
      int32_t index = shade.Color;
      if (!FullColors) index = shade.Color < 16 ? (shade.Color & 0x0F) : (shade.Color >> 4);
      c.ParagraphColor = ShadeColor(index, shade.Shading);
      c.Flags |= lpcParagraphColor;
    }
  } else {
    c.ParagraphColor = clBtnFace;
    c.Flags |= lpcParagraphColor;
  }

  if (!line->Attrs) {
    // A plain-format line gets entries of the current attribute for the time it is painted.
    const int32_t n = std::max<int32_t>(line->Capacity, line->Len);
    c.TempAttrs.assign(static_cast<size_t>(n), CurrentAttr);
    SelectFontMetrics(&CurrentAttr);
    if (CurrentWidthTable) {
      const TCharWidthTable& t = *CurrentWidthTable;
      // Tabs go to the paragraph's stops as line breaking measures them (x from the left edge).
      const int64_t origin = GetNumberingWidth(par, line) + GetLeftIndent(par, line);
      int64_t x = 0;
      for (int32_t i = 0; i < line->Len; ++i) {
        TAttr& a = c.TempAttrs[static_cast<size_t>(i)];
        const uint8_t ch = line->Text[i];
        int32_t w = t.Widths[ch];
        if (ch == TextCodeTab) {
          const int32_t from = static_cast<int32_t>(std::min<int64_t>(origin + x, INT32_MAX / 2));
          w = std::max(GetNextTabStop(par, line, from, i) - from, 0);
        }
        a.Width = static_cast<uint16_t>(std::clamp(w, 0, 0xFFFF));
        a.Ascent = static_cast<uint16_t>(std::clamp(t.Ascent, 0, 0xFFFF));
        a.Height = static_cast<uint16_t>(std::clamp(t.LineHeight, 0, 0xFFFF));
        x += a.Width;
      }
    }
  }
  PaintLineContents(par, line, c);
  c.TempAttrs.clear();
}

void TWPRTFTextPaint::PaintLineContents(PTParagraph par, PTLine line, TLinePaintContext& context) {
  if (!par || !line) return;
  TLinePainter painter(*this, par, line, context);
  painter.Paint();
}

void TWPRTFTextPaint::GetParagraphLabel(PTParagraph par, std::string& text) {
  text = par ? std::to_string(par->Index) : std::string();
}

void TWPRTFTextPaint::GetParagraphText(PTParagraph par, std::string& text) {
  text.clear();
  if (!par) return;
  bool any = false;
  for (PTLine l = par->FirstLine; l && !any; l = l->Next) any = l->Len > 0;
  if (!any) return;
  if (par->Number != 0) {
    std::string font;
    NumberTextOf(*this, par, text, font);
  }
  for (PTLine l = par->FirstLine; l; l = l->Next) text.append(LineText(l));
  std::erase_if(text, [](char ch) { return static_cast<uint8_t>(ch) < 32; });
}

// ---------------------------------------------------------------------------------------------
// PaintLineContents

TLinePainter::TLinePainter(TWPRTFTextPaint& engine, PTParagraph par, PTLine line, TLinePaintContext& context)
    : engine_(engine), par_(par), line_(line), c_(context) {
  callback_ = engine_.DrawCallback != nullptr;
  printing_ = engine_.PaintFlags & pfPrinting;
  inCell_ = par_->Flags & pfTableCell;
  sink_ = callback_ ? MakeItemPaintSink(engine_) : MakeCanvasPaintSink(engine_);
  attrs_ = line_->Attrs ? line_->Attrs : (c_.TempAttrs.empty() ? nullptr : c_.TempAttrs.data());
  currentAttr_ = attrs_;
  edges_ = GetLineEdges(engine_, par_, line_);
  // Runs end at the margin; text a centre or decimal stop carried into the margin is drawn (and
  // underlined) to its end.
  runRight_ = c_.TextRect.Right + engine_.MarginSlack(par_) +
              ((line_->Flags & lfAlignedPastMargin) ? engine_.BeyondMargin(par_) : 0);
}

void TLinePainter::Paint() {
  if (TCanvas* canvas = engine_.Canvas()) {
    canvas->Brush.Style = TBrushStyle::bsClear;
    canvas->Pen.Style = TPenStyle::psClear;
  }
  engine_.UpdateCanvasScaling(0);
  const int32_t resX = engine_.Header->ResX > 0 ? engine_.Header->ResX : 96;
  if (!inCell_) {
    // Each side rule stands its own spacing outside the text: left of the smaller of the left
    // and first-line indents, right of the right indent.
    const int32_t left = std::min<int32_t>(par_->IndentLeft, par_->IndentLeft + par_->IndentFirst);
    borderRect_.Left = c_.LeftArea.Left + MulDiv(left, resX, 1440);
    borderRect_.Right = c_.RightArea.Right;
    if (!(line_->Flags & lfPastRightEdge) && par_->IndentRight > 0)
      borderRect_.Right -= MulDiv(par_->IndentRight, resX, 1440);
    borderRect_.Left -= BorderOutset(*par_, kBorderSideLeft, resX);
    borderRect_.Right += BorderOutset(*par_, kBorderSideRight, resX);
    borderRect_.Top = c_.TextRect.Top;
    borderRect_.Bottom = c_.TextRect.Bottom;
  } else if (par_->CellInfo) {
    if (line_ == par_->FirstLine && engine_.PaintHooks.CellAbove) {
      PTParagraph above = engine_.PaintHooks.CellAbove(par_);
      if (above && above->BrdLines == par_->BrdLines && above->BorderColors[3] <= par_->BorderColors[1])
        cellAbove_ = above;
    }
    if (!line_->Next && engine_.PaintHooks.CellBelow) {
      PTParagraph below = engine_.PaintHooks.CellBelow(par_);
      if (below) rowBelowStartsPage_ = RowStartsPage(below);
      if (below && below->BrdLines == par_->BrdLines && below->BorderColors[1] == par_->BorderColors[3])
        cellBelow_ = below;
    }
  }
  work_ = c_.TextRect;

  sink_->LineStart(c_, par_, line_);
  if (printing_ && line_ == par_->FirstLine && (par_->Flags & pfHasAnchor)) CollectPlacedObjects();
  PaintLabel();
  PaintBackgrounds();
  PaintNumberText();
  if (c_.Flags & lpcPaintChars) PaintRuns();
  PaintHyphen();
  FillLineBackground(Rect(c_.TextRect.Left + c_.AlignOffset + x_, c_.TextRect.Top, c_.TextRect.Right,
                          c_.TextRect.Bottom),
                     false);
  if (!(printing_ && (engine_.PrintOptions & wpIgnoreBorders))) PaintBorders();
  sink_->LineEnd(work_, par_, line_);
}

int32_t TLinePainter::ContainerLeft() const {
  int64_t left = 0, right = 0;
  engine_.ContainerSpanTwips(par_, left, right);
  const int32_t resX = engine_.Header->ResX > 0 ? engine_.Header->ResX : 96;
  return MulDiv(static_cast<int32_t>(left), resX, 1440);
}

void TLinePainter::CollectPlacedObjects() {
  // An object placed at its paragraph stands at the paragraph's top, wherever its anchor is: it
  // belongs to the page that holds the first line, and to no later page the paragraph runs on.
  if (!engine_.Objects) return;
  std::vector<TTextObj*>& met = engine_.ObjectWindows;
  // A paragraph of many placed objects asks for each whether it was met: no walk of the list.
  std::unordered_set<const TTextObj*> listed(met.begin(), met.end());
  const int32_t left = ContainerLeft();
  // Objects placed on the page are not listed: the page printer painted them before the
  // header, behind the text.
  ForEachPlacedCode(engine_, par_, [&](TTextObj& obj) {
    // The body's floats are painted on the page pagination placed them on.
    if (obj.Kind != 1 || engine_.BodyFloats.Owns(&obj)) return;
    obj.ParTop = line_->Y;
    obj.ParLeft = left;
    if (listed.insert(&obj).second) met.push_back(&obj);
  });
}

void TLinePainter::PaintLabel() {
  if (!(par_->Flags & pfShowsLabel) || par_->IndentLeft <= 0) return;
  const int32_t resX = engine_.Header->ResX > 0 ? engine_.Header->ResX : 96;
  TRect box = c_.LeftArea;
  box.Right = box.Left + MulDiv(par_->IndentLeft, resX, 1440);
  TAttr* attr = par_->FirstLine && par_->FirstLine->Len > 0 && par_->FirstLine->Attrs ? &par_->FirstLine->Attrs[0]
                                                                                      : &par_->EndAttr;
  {
    TRestore<bool> field(engine_.FieldTextMode, true);
    engine_.SelectPaintFont(attr, par_, 0, line_);
  }
  SetRunBrush(nullptr, false);
  std::string text;
  if (line_ == par_->FirstLine) engine_.GetParagraphLabel(par_, text);
  PaintTextBox(box, 0, text, attr, false);
  c_.LeftArea.Left = c_.TextRect.Left;
}

void TLinePainter::PaintBackgrounds() {
  if ((c_.Flags & lpcFooterAreaOnly) || (engine_.PaintFlags & pfNoBackgroundPaint)) return;
  TRect left = c_.LeftArea;
  left.Right += c_.AlignOffset;
  TRect right = c_.RightArea;
  TRestore<bool> noSpecial(noSpecialBrush_, true);
  if ((par_->BrdLines & brdOn) && !inCell_) {
    // The paragraph colour stays inside the border box.
    auto fill = [this](TRect r) {
      const TRect outsideLeft = Rect(r.Left, r.Top, std::min(r.Right, borderRect_.Left), r.Bottom);
      const TRect outsideRight = Rect(std::max(r.Left, borderRect_.Right), r.Top, r.Right, r.Bottom);
      const TRect inside =
          Rect(std::max(r.Left, borderRect_.Left), r.Top, std::min(r.Right, borderRect_.Right), r.Bottom);
      FillLineBackground(outsideLeft, true);
      FillLineBackground(inside, false);
      FillLineBackground(outsideRight, true);
    };
    fill(left);
    fill(right);
  } else {
    FillLineBackground(left, false);
    FillLineBackground(right, false);
  }
}

void TLinePainter::PaintNumberText() {
  const bool firstLine = line_ == par_->FirstLine;
  if (!firstLine || par_->Number == 0) return;
  if (line_->Len == 0 && par_ != engine_.NewEmptyPar) return;
  NumberTextOf(engine_, par_, c_.NumberText, c_.NumberFont);
  if (c_.NumberText.size() > kNumberTextMax) c_.NumberText.resize(kNumberTextMax);
  if (c_.NumberFont.size() > kNumberTextMax) c_.NumberFont.resize(kNumberTextMax);
}

void TLinePainter::PaintRuns() {
  const int32_t len = line_->Len;
  const uint8_t* text = line_->Text;
  if (!attrs_ || !text) return;
  bool anyWidth = false;
  for (int32_t i = 0; i < len && !anyWidth; ++i) anyWidth = attrs_[i].Width != 0;
  if (!anyWidth || (len == 1 && text[0] == TextCodeLineBreak)) return;

  if (c_.AlignOffset > 0) {
    FillLineBackground(Rect(c_.TextRect.Left, c_.TextRect.Top, c_.TextRect.Left + c_.AlignOffset,
                            c_.TextRect.Bottom),
                       false);
  }

  if (!c_.NumberText.empty()) {
    TAttr* first = &attrs_[0];
    // Asked before the number's font is selected: measuring the reserve may select fonts itself.
    const int32_t reserved = engine_.GetNumberingWidth(par_, line_);
    {
      TRestore<bool> number(engine_.NumberTextMode, true);
      engine_.SelectPaintFont(first, par_, 0, line_);
    }
    TCanvas* canvas = engine_.Canvas();
    if (canvas && !c_.NumberFont.empty()) {
      canvas->Font.Name = c_.NumberFont;
      canvas->Font.Charset = 1;
    }
    SetRunBrush(first, false);
    const int32_t textWidth = canvas ? canvas->TextWidth(c_.NumberText) : 0;
    const int32_t width = std::max(textWidth + 1, reserved);
    const int32_t start = c_.TextRect.Left + c_.AlignOffset;
    TRect box = Rect(start + x_, c_.TextRect.Top, start + x_ + width, c_.TextRect.Bottom);
    const bool shifted = par_->Align == 1 || par_->Align == 2;
    if (shifted) box = Rect(start - width, c_.TextRect.Top, start, c_.TextRect.Bottom);
    currentAttr_ = first;
    PaintTextBox(box, 0, c_.NumberText, first, false);
    if (!shifted) x_ += width;
  }

  char buffer[kRunBufferSize + 1];
  int32_t advances[kRunBufferSize];
  const bool justified = line_->JustifyExtra != 0;
  const bool measuredAdvance = par_->Align == 1 || par_->Align == 2;
  uint32_t ignored = Bit(afsHyphen) | Bit(afsDBCSOne) | Bit(afsDBCSTwo);
  if (printing_) ignored |= Bit(afsMisSpelled) | Bit(afsWasChecked);
  int32_t justifiedSpaces = 0;
  bool previousNormal = false;
  int32_t previousAscent = 0;

  int32_t i = 0;
  while (i < len && text[i] != 0) {
    TAttr& first = attrs_[i];
    if (first.Width == 0) {
      ++i;
      continue;
    }
    const int32_t start = i;
    int32_t n = 0;
    int64_t total = 0;
    bool tab = false;
    for (;; ++i) {
      const uint8_t ch = text[i];
      const TAttr& a = attrs_[i];
      int32_t advance = a.Width;
      // Only spaces of the justified part stretch; every other character, and a space outside
      // that part, advances by its measured width.
      if (ch == ' ' && justified && !measuredAdvance && i >= line_->JustifyFrom) {
        advance = line_->JustifyExtra + (justifiedSpaces < line_->JustifyRest ? 1 : 0);
        ++justifiedSpaces;
      }
      if (advance != 0) {
        buffer[n] = static_cast<char>(ch >= 32 ? ch : ' ');
        advances[n] = advance;
        ++n;
        total += advance;
        tab = ch == TextCodeTab;
      }
      const int32_t next = i + 1;
      if (next >= len || text[next] == 0) break;
      const uint8_t nc = text[next];
      const TAttr& na = attrs_[next];
      const bool trail = Has(na.Flags, afsDBCSTwo);
      if (printing_ && (ch == TextCodeTab || nc == TextCodeTab)) break;
      if (callback_ && ch <= 32 && !trail) break;
      if (!trail) {
        if (na.Font != first.Font || na.Id != first.Id || na.Size != first.Size || na.Color != first.Color ||
            (engine_.FullColors && na.BGColor != first.BGColor) || ((na.Flags ^ first.Flags) & ~ignored) ||
            nc == TextCodeObjectEnd)
          break;
      }
      if (par_->Align == 3 && ch <= 32 && n >= 1) break;
      if (n >= kRunBufferSize) break;
    }
    buffer[n] = 0;
    const int32_t last = i;
    ++i;

    TPaintRun run;
    run.Attr = &first;
    run.FirstChar = start;
    run.Text = buffer;
    run.Count = n;
    run.Advances = advances;
    run.Tab = tab;
    lastWasTab_ = tab;
    currentAttr_ = &first;
    charIndex_ = start;

    engine_.SelectPaintFont(&first, par_, start, line_);
    run.Options = SetRunBrush(&first, false);
    int32_t y = c_.Baseline;
    const int32_t runAscent = first.Ascent;
    if (engine_.RunSuperscript) {
      y -= previousNormal ? previousAscent - runAscent : runAscent / 3;
      previousNormal = false;
    } else if (engine_.RunSubscript) {
      if (runAscent < line_->Ascent) y += runAscent / 5;
      previousNormal = false;
    } else {
      previousNormal = true;
      previousAscent = runAscent;
    }
    run.X = c_.TextRect.Left + c_.AlignOffset + x_;
    run.Y = y;
    const int32_t right = static_cast<int32_t>(std::min<int64_t>(run.X + total, runRight_));
    run.Rect = Rect(run.X, c_.TextRect.Top, right, c_.TextRect.Bottom);

    const bool objectCode =
        Has(first.Flags, afsIsObject) && text[start] >= TextCodeObject && text[start] <= TextCodeObjectEnd;
    if (objectCode) {
      const int64_t before = first.Width;
      PaintObjectCode(run, start);
      // A field text wider than its character moved the x on; an anchor gives its unit back.
      total += int64_t{first.Width} - before;
      TTextObj* obj = engine_.Objects ? engine_.Objects->FindObjectById(static_cast<int32_t>(first.Id)) : nullptr;
      if (obj && (obj->Kind == 1 || obj->Kind == 2) && before == 1) total -= 1;
    } else {
      PaintTextRun(run, runAscent);
    }
    x_ = static_cast<int32_t>(std::clamp<int64_t>(x_ + total, INT32_MIN / 2, INT32_MAX / 2));
    charIndex_ = last + 1;
  }
}

void TLinePainter::PaintTextRun(TPaintRun& run, int32_t) {
  if (printing_ && (engine_.PrintOptions & wpIgnoreText)) return;
  if (engine_.MinTextHeight > 0 && run.Attr->Height < engine_.MinTextHeight) {
    // Too small to read: a bar stands for text on the canvas, also while items are passed.
    TCanvas* canvas = engine_.Canvas();
    if (canvas && line_->Text[run.FirstChar] > 32) {
      canvas->Brush.Style = TBrushStyle::bsSolid;
      canvas->Brush.Color = clBtnShadow;
      canvas->FillRect(run.Rect);
    }
    return;
  }
  sink_->TextRun(run, par_, line_, c_.Baseline);
  PaintUnderlines(run);
}

void TLinePainter::PaintUnderlines(const TPaintRun& run) {
  if (!engine_.RunUnderline || (par_->Flags & (pfHidden | pfOutlineHidden))) return;
  sink_->Underline(run, false, c_);
  if (engine_.RunDoubleUnderline) sink_->Underline(run, true, c_);
}

void TLinePainter::PaintObjectCode(TPaintRun& run, int32_t index) {
  TAttr& a = *run.Attr;
  TTextObj* obj = engine_.Objects ? engine_.Objects->FindObjectById(static_cast<int32_t>(a.Id)) : nullptr;
  if (!obj) return;  // painted as nothing; only its advance is used
  if (obj->Kind == 1 || obj->Kind == 2) {
    // A printed page met its paragraph's placed objects with the first line already; the body's
    // floats are painted on the page pagination placed them on.
    if (printing_ || engine_.BodyFloats.Owns(obj)) return;
    obj->ParTop = par_->FirstLine ? par_->FirstLine->Y : 0;
    obj->ParLeft = ContainerLeft();
    if (obj->Kind == 1 && std::find(engine_.ObjectWindows.begin(), engine_.ObjectWindows.end(), obj) ==
                              engine_.ObjectWindows.end())
      engine_.ObjectWindows.push_back(obj);
    return;
  }
  if (obj->Kind == 3) {
    if (obj->Type == 3) {
      std::string text;
      engine_.GetReferenceText(obj, par_, text, line_->Text[index], index, line_);
      PaintTextBox(run.Rect, 0, text, &a, false);
    } else if (obj->Type == 1 && callback_) {
      PaintTextBox(run.Rect, 0, std::string(1, '\x01'), &a, true);
    }
    return;
  }
  obj->Par = par_;
  obj->Line = line_;
  obj->CharIndex = index;
  std::string fieldText;
  if (engine_.PaintHooks.GetFieldText && engine_.PaintHooks.GetFieldText(*obj, fieldText)) {
    {
      TRestore<bool> field(engine_.FieldTextMode, true);
      engine_.SelectPaintFont(&a, par_, index, line_);
    }
    SetRunBrush(&a, false);
    TCanvas* canvas = engine_.Canvas();
    const int32_t width = canvas ? canvas->TextWidth(fieldText) : 0;
    if (width > a.Width) a.Width = static_cast<uint16_t>(std::min(width, 0xFFFF));
    obj->PaintRect[0] = run.X - engine_.HorzScrollOffset;
    obj->PaintRect[1] = c_.TextRect.Top + engine_.VertScrollOffset;
    obj->PaintRect[2] = a.Width;
    obj->PaintRect[3] = c_.TextRect.Height();
    obj->Painted = 1;
    TRect box = run.Rect;
    box.Right = std::min(run.X + a.Width, runRight_);
    PaintTextBox(box, 0, fieldText, &a, false);
    return;
  }
  if (printing_ && (engine_.PrintOptions & wpIgnoreGraphics) && !callback_) return;
  // The object keeps its own height: it stands on the baseline, or, when the line's ascent is
  // smaller than its own (text beside it takes a descent off a line only as tall as the object),
  // at the top of the line box. Line spacing makes the box taller than the object; stretching
  // the object to the box would draw it out of proportion.
  TRect rect = run.Rect;
  rect.Top = c_.TextRect.Top + std::max(line_->Ascent - a.Ascent, 0);
  rect.Bottom = rect.Top + a.Ascent;
  sink_->Object(run, *obj, rect, par_, line_, c_.Baseline);
  if (callback_) PaintUnderlines(run);
}

void TLinePainter::PaintHyphen() {
  if (!(line_->Flags & lfHyphenated)) return;
  TAttr* attr = (attrs_ && line_->Len > 0) ? &attrs_[line_->Len - 1] : &par_->EndAttr;
  engine_.SelectPaintFont(attr, par_, std::max(line_->Len - 1, 0), line_);
  SetRunBrush(attr, false);
  currentAttr_ = attr;
  const int32_t x = c_.TextRect.Left + c_.AlignOffset + x_;
  TCanvas* canvas = engine_.Canvas();
  const int32_t width = canvas ? canvas->TextWidth("-") : 0;
  PaintTextBox(Rect(x, c_.TextRect.Top, x + width, c_.TextRect.Bottom), 0, "-", attr, false);
  x_ += width;
}

void TLinePainter::PaintTextBox(const TRect& rect, int32_t xOffset, const std::string& text, TAttr* attr,
                                bool bookmark) {
  TAttr* a = attr ? attr : currentAttr_;
  // The receiver tells the bookmark marker from other texts by the flag; the flag is put back
  // after the call.
  const uint32_t saved = a ? a->Flags : 0;
  if (callback_ && a) a->Flags = bookmark ? (saved | Bit(afsBookmark)) : (saved & ~Bit(afsBookmark));
  struct TRestoreFlags {
    TAttr* attr;
    uint32_t flags;
    bool active;
    ~TRestoreFlags() {
      if (active) attr->Flags = flags;
    }
  } restore{a, saved, callback_ && a != nullptr};
  sink_->TextBox(rect, rect.Left + xOffset, c_.Baseline, text, a, charIndex_, lastWasTab_, par_, line_, c_.Baseline);
}

int32_t TLinePainter::SetRunBrush(const TAttr* attr, bool outside) {
  TCanvas* canvas = engine_.Canvas();
  auto solid = [canvas](TColor color, bool setColor) {
    if (!canvas) return;
    canvas->Brush.Style = TBrushStyle::bsSolid;
    if (setColor) canvas->Brush.Color = color;
  };
  const bool noColors = engine_.PaintFlags & pfNoColorBackgrounds;
  if (attr && !noColors) {
    const bool background = engine_.FullColors ? attr->BGColor != 0 : attr->Color >= 16;
    if (background) {
      solid(0, false);  // the colour came with the font selection
      return 6;
    }
  }
  if (attr && engine_.SpecialBrush && !noSpecialBrush_) {
    solid(0, false);
    return 6;
  }
  if ((c_.Flags & lpcParagraphColor) && !outside) {
    solid(c_.ParagraphColor, true);
    fillNeeded_ = true;
    return 6;
  }
  if (!printing_ && !engine_.HasBackgroundPainter() && !(engine_.PaintFlags & pfNoWindowFill)) {
    solid((engine_.PaintFlags & pfWhitePaper) ? clWhite : engine_.GetPaperColor(), true);
    return 6;
  }
  if (canvas) canvas->Brush.Style = TBrushStyle::bsClear;
  return 4;
}

void TLinePainter::FillLineBackground(const TRect& rect, bool outside) {
  if (rect.Left >= rect.Right || callback_ || !sink_->FillsBackgrounds()) return;
  TCanvas* canvas = engine_.Canvas();
  if (!canvas) return;
  fillNeeded_ = false;
  SetRunBrush(nullptr, outside);
  const bool clear = canvas->Brush.Style == TBrushStyle::bsClear;
  if (!fillNeeded_ && clear && engine_.HasBackgroundPainter()) {
    if (!(engine_.PaintFlags & pfNoBackgroundPaint) && !(engine_.PaintFlags & pfClearBackground))
      engine_.PaintBackground(canvas, rect, 0, 0, par_, line_);
  } else if (fillNeeded_ || !clear) {
    canvas->FillRect(rect);
  }
}

}  // namespace kelvra
