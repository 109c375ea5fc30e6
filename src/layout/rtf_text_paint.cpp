/*
 * Ties the engine to a canvas and its resolution, selects and measures fonts, measures paragraphs
 * into per-character widths and heights, runs the spell-check event over words, and keeps a small
 * cache of page background bitmaps. Resolution changes flow from UpdateResolution through
 * SetResolution, which sets the header's resolutions and then calls UpdateTextArea; UpdateTextArea
 * recomputes the text width and reformats when that width changed. Measuring goes through
 * SelectFontMetrics, which finds or fills a width table keyed by font, size, flags, resolution and
 * face. MeasureParagraph and ApplyAttrMask read CurrentWidthTable right after selecting it, so any
 * call that selects other metrics must be followed by reselecting the run's metrics.
 */
#include "layout/rtf_text_paint.h"

#include "layout/field_texts.h"

#include <algorithm>
#include <cmath>

#include "model/engine_defaults.h"
#include "model/id_lists.h"
#include "model/numbering_styles.h"
#include "model/reference_printer.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "platform/code_pages.h"
#include "platform/text.h"
#include "platform/scoped_value.h"
#include "platform/win_math.h"

namespace kelvra {
namespace {

// Paragraphs merged with a neighbour are painted unstyled at AttachmentFontSize.
constexpr uint32_t kAttachmentFlags = pfMergeFirst | pfMergeLast;
// Paragraphs hidden or collapsed by outlining are not measured and get no underline or misspelling
// marks.
constexpr uint32_t kHiddenParagraph = pfHidden | pfOutlineHidden;

bool Has(uint32_t flags, TOneWrtStyle s) { return (flags & Bit(s)) != 0; }

}  // namespace

// Shared by every engine in the process. Each SelectFontMetrics call raises it and stamps the
// table it uses, so the least recently used table holds the smallest stamp.
uint32_t& TWPRTFTextPaint::WidthTableUseCounter() {
  static uint32_t counter = 0;
  return counter;
}

TWPRTFTextPaint::TWPRTFTextPaint() {
  // Every change of the page settings recomputes the text area.
  Header->OnChange = [this](int32_t) { UpdateTextArea(1); };
  // Layout starts in twips (1440 units per inch) at 100% until SetScreenResMode chooses pixels.
  Zooming = 100;
  Resizing = 100;
  LayoutInch = ZoomedLayoutInch = LayoutPPI = Twips1440;
  ZoomedScreenRes = ScreenPPI;
}

// ---------------------------------------------------------------------------------------------
// Canvas, units and resolution

void TWPRTFTextPaint::SetCanvas(TCanvas* canvas) {
  // Setting the same canvas again does nothing. Setting nullptr turns painting off by replacing
  // all paint flags with pfOff.
  if (canvas == canvas_) return;
  canvas_ = canvas;
  if (canvas_) InitCanvasMetrics();
  else PaintFlags = pfOff;
}

void TWPRTFTextPaint::InitCanvasMetrics() {
  // The character width caches are dropped even when the method then returns early.
  ResetCharWidths();
  if (!canvas_ || (PaintFlags & pfOff) || !canvas_->Handle()) return;
  CanvasTechnology = canvas_->Handle()->GetDeviceCaps(TECHNOLOGY);
  UpdateResolution();
  {
    // DefaultLineHeight is measured at 100% zoom with font 0 at the default size, from the height
    // of "A". TRestore puts Zooming back when the block ends.
    TRestore<int32_t> zoom(Zooming, 100);
    TAttr attr{};
    attr.Font = 0;
    attr.Size = static_cast<uint8_t>(EngineDefaults().DefaultFontSize);
    SelectPaintFont(&attr, nullptr, 0, nullptr);
    TSize size;
    if (canvas_->Handle()->GetTextExtentPoint32("A", 1, size)) DefaultLineHeight = size.cy;
  }
  CalcTotalTextHeight(0);
}

void TWPRTFTextPaint::UpdateResolution() {
  // Twips mode: the resolution is the layout inch divided by the zoom, e.g. 1440 at 200% gives
  // 720; pfIgnoreZoom keeps 1440. A zoom below 1 is raised to 1 first, so MulDiv never divides by
  // zero.
  if (TwipsMode) {
    if (Zooming < 1) Zooming = 1;
    const int32_t r = (PaintFlags & pfIgnoreZoom) ? LayoutInch : MulDiv(LayoutInch, 100, Zooming);
    ZoomedLayoutInch = LayoutPPI = r;
    SetResolution(r, r);
    LayoutUnitsPerPixel = ScreenToLayout(1);
  } else {
    // Pixel mode: one layout unit per pixel at the device's logical resolution; with no device
    // context, 0 is passed, and SetResolution replaces it by its fallback.
    LayoutUnitsPerPixel = 1;
    TDeviceContext* dc = canvas_ ? canvas_->Handle() : nullptr;
    SetResolution(dc ? dc->GetDeviceCaps(LOGPIXELSX) : 0, dc ? dc->GetDeviceCaps(LOGPIXELSY) : 0);
  }
  // The window's layout size is derived again from its pixel size in the new units.
  WindowHeight = ScreenToLayout(WindowHeightPixels);
  WindowWidth = ScreenToLayout(WindowWidthPixels);
  // E.g. ScreenPPI 96 at 150% gives 144.
  ZoomedScreenRes = Zooming > 0 ? MulDiv(ScreenPPI, Zooming, 100) : ScreenPPI;
  // Edges kept in layout units follow the new resolution.
  for (PTParagraph p = FirstPar; p; p = p->Next) UpdateCellEdges(p);
}

void TWPRTFTextPaint::UpdateCellEdges(PTParagraph par) {
  // Attached frame objects keep no edges in this engine; only the cell record does.
  if (!par || !par->CellInfo) return;
  // Both edges come from the edge getters at the current resolution.
  par->CellInfo->LeftEdge = GetLeftEdge(par, false);
  par->CellInfo->RightEdge = GetRightEdge(par, false);
}

void TWPRTFTextPaint::SetResolution(int32_t x, int32_t y) {
  // A zero resolution falls back to LayoutInch in twips mode and to ScreenPPI otherwise.
  const int32_t fallback = TwipsMode ? LayoutInch : ScreenPPI;
  if (x == 0) x = fallback;
  if (y == 0) y = fallback;
  int32_t zx = x, zy = y;
  // Zoomed resolution, e.g. 96 at 125% gives 120; either way it is kept at 1 or more.
  if (!(PaintFlags & pfIgnoreZoom)) {
    zx = MulDiv(x, Zooming, 100);
    zy = MulDiv(y, Zooming, 100);
  }
  zx = std::max(zx, 1);
  zy = std::max(zy, 1);
  // Twips mode stores the zoomed value in ResX and ResY; pixel mode stores the device values
  // unzoomed.
  Header->ResX = TwipsMode ? zx : x;
  Header->ResY = TwipsMode ? zy : y;
  // Compared before the zoomed values are overwritten; only this change can start the full
  // reformat at the end.
  const bool changed = zx != Header->ZoomedResX || zy != Header->ZoomedResY;
  if (changed) {
    Header->ZoomedResX = zx;
    Header->ZoomedResY = zy;
  }
  // E.g. LayoutInch 1440 at Zooming 200 gives ZoomedLayoutInch 720.
  if (Zooming > 0) ZoomedLayoutInch = MulDiv(LayoutInch, 100, Zooming);
  if (TwipsMode) {
    LayoutPPI = ZoomedLayoutInch;
    Header->ZoomedResX = zy;
  }
  // Font heights are taken against the zoomed vertical resolution.
  if (canvas_) canvas_->Font.PixelsPerInch = zy;
  Header->FontResY = zy;
  // With painting off, the device values and text area wait; CheckFormatState zeroes the zoomed
  // resolution on resume, so this method sees a change again.
  if (PaintFlags & pfOff) return;
  Header->UpdateTabDeviceValues();
  Header->UpdateDeviceValues();
  UpdateTextArea(0);
  // A full reformat runs only in pixel mode, and only while no other operation keeps the engine
  // Busy.
  if (changed && !Busy && !TwipsMode) ReformatAll();
}

// Scaling is needed for a zoom other than 100 (0 counts as unzoomed), an active paint scale, or
// twips mode. Without force, a device context already in isotropic mode is left as it is.
void TWPRTFTextPaint::UpdateCanvasScaling(int force) {
  if (!canvas_ || !canvas_->Handle()) return;
  const bool scaled = (Zooming != 100 && Zooming != 0) || PaintScaleActive || TwipsMode;
  if (!scaled) return;
  TDeviceContext& dc = *canvas_->Handle();
  if (dc.GetMapMode() == MM_ISOTROPIC && !force) return;
  SetZoomMapping(dc);
}

// One inch of device pixels is mapped onto a logical extent, which sets how many logical units
// make an inch. Twips mode uses ZoomedLayoutInch, paint scaling uses pixels times the scale, and
// zoom uses pixels times 100 divided by the zoom; e.g. 96 pixels at 200% gives 48 logical units,
// so everything is drawn twice as large.
void TWPRTFTextPaint::SetZoomMapping(TDeviceContext& dc) {
  const bool scaled = (Zooming != 100 && Zooming != 0) || PaintScaleActive || TwipsMode;
  if (!scaled) return;
  const int32_t px = dc.GetDeviceCaps(LOGPIXELSX), py = dc.GetDeviceCaps(LOGPIXELSY);
  dc.SetMapMode(MM_ISOTROPIC);
  if (TwipsMode) {
    dc.SetWindowExtEx(ZoomedLayoutInch, ZoomedLayoutInch, nullptr);
  } else if (PaintScaleActive) {
    dc.SetWindowExtEx(static_cast<int32_t>(Round(px * PaintScaleX)), static_cast<int32_t>(Round(py * PaintScaleY)),
                      nullptr);
  } else {
    dc.SetWindowExtEx(MulDiv(px, 100, Zooming), MulDiv(py, 100, Zooming), nullptr);
  }
  dc.SetViewportExtEx(px, py, nullptr);
  // The origin is reset so layout coordinates start at the device's corner.
  dc.SetViewportOrgEx(0, 0, nullptr);
}

// Back to one logical unit per device pixel.
void TWPRTFTextPaint::ResetMapMode(TDeviceContext& dc) { dc.SetMapMode(MM_TEXT); }

void TWPRTFTextPaint::SetWindowWidthPixels(int32_t px) {
  // An unchanged pixel width does nothing, not even a text-area update.
  if (px == WindowWidthPixels) return;
  WindowWidthPixels = px;
  SetWindowWidthLayout(ScreenToLayout(px));
  UpdateTextArea(0);
}

void TWPRTFTextPaint::SetWindowWidthLayout(int32_t w) {
  // An unchanged layout width is skipped, unless the text wraps to the window and the text width
  // differs from the formatted width.
  if (w == WindowWidth && (WordWrap != 1 || (PaintFlags & pfNoWindowWidth) || TextWidth == FormattedWidth)) return;
  WindowWidthPixels = LayoutToScreen(w);
  WindowWidth = w;
  // When the text does not wrap to the window, only the total height is recomputed; otherwise the
  // text area is recomputed, which reformats when the width changed.
  if (WordWrap != 1 || (PaintFlags & pfNoWindowWidth)) CalcTotalTextHeight(0);
  else UpdateTextArea(0);
  // Once the text fits the window, a negative horizontal scroll offset is reset.
  if (WindowWidth >= TextWidth && HorzScrollOffset < 0) HorzScrollOffset = 0;
}

void TWPRTFTextPaint::SetWindowHeightPixels(int32_t px) {
  // Only the layout height is derived; the height never causes a reformat.
  WindowHeight = ScreenToLayout(px);
  WindowHeightPixels = px;
}

void TWPRTFTextPaint::SetWindowHeightLayout(int32_t h) {
  if (h == WindowHeight) return;
  WindowHeight = h;
  SetWindowHeightPixels(LayoutToScreen(h));
}

void TWPRTFTextPaint::SetWordWrap(uint8_t mode) {
  // The same mode is skipped unless it is mode 1 (wrap to window) and the text width is not the
  // window width.
  if (mode == WordWrap && (mode != 1 || TextWidth == WindowWidth)) return;
  WordWrap = mode;
  if (!(PaintFlags & pfNoWindowWidth)) HorzScrollOffset = 0;
  UpdateTextArea(1);
}

void TWPRTFTextPaint::SetZoom(int32_t percent) {
  // A zoom of zero or below, or the current zoom, is ignored.
  if (percent <= 0 || percent == Zooming) return;
  {
    // While Loading is 1, MeasureParagraph returns at once, so the resolution change measures
    // nothing; the old value comes back when the block ends.
    TRestore<uint8_t> suspended(Loading, 1);
    Zooming = percent;
    UpdateResolution();
    Header->Changed();
  }
  ScrollToCursor();
  RequestRepaint();
}

void TWPRTFTextPaint::SetResizing(int32_t percent) {
  // Resizing scales every font height in SelectPaintFont, so any change reformats the whole text.
  if (percent <= 0 || percent == Resizing) return;
  Resizing = percent;
  ReformatAll();
  RequestRepaint();
}

void TWPRTFTextPaint::SetScreenResMode(TWPScreenResMode mode) {
  if (mode == ScreenResMode) return;
  ScreenResMode = mode;
  // rm1440 is the twips mode: the layout inch becomes 1440, otherwise ScreenPPI.
  TwipsMode = mode == rm1440;
  LayoutInch = ZoomedLayoutInch = TwipsMode ? Twips1440 : ScreenPPI;
  LayoutPPI = ZoomedLayoutInch;
  // The window's layout height and width are derived again from the pixel sizes in the new units.
  SetWindowHeightPixels(WindowHeightPixels);
  WindowWidth = ScreenToLayout(WindowWidthPixels);
  InitCanvasMetrics();
  ReformatAll();
  RequestRepaint();
  UpdateObjectControls();
}

void TWPRTFTextPaint::CheckFormatState(TEnginePaintFlags flags) {
  // Resume when painting goes from off to on. Rezoom when pfIgnoreZoom is newly set and the zoom
  // is not 100.
  const bool resume = !(flags & pfOff) && (PaintFlags & pfOff);
  const bool rezoom = (flags & pfIgnoreZoom) && !(PaintFlags & pfIgnoreZoom) && Zooming != 100;
  // The flags are replaced wholesale, not merged.
  PaintFlags = flags;
  if (resume) {
    // Forces SetResolution to see a change, so the metrics are set up again.
    Header->ZoomedResX = Header->ZoomedResY = 0;
    InitCanvasMetrics();
    UpdateTextArea(1);
  } else if (rezoom) {
    ReformatAll();
  }
  // A repaint is requested whenever the new flags leave painting on.
  if (!(flags & pfOff)) RequestRepaint();
}

// Printing always uses white paper, whatever PaperColor is.
TColor TWPRTFTextPaint::GetPaperColor() const { return (PaintFlags & pfPrinting) ? clWhite : PaperColor; }

// Layout state goes first, then the I/O level clears the text. The object controls update and
// OnAfterReformat fires only after the document is empty.
void TWPRTFTextPaint::Clear() {
  FreePageBuffers();
  CurrentAttr = TAttr{};
  ObjectWindows.clear();
  placedObjectsPainted_ = false;
  // What layout kept of the text that goes: none of its objects is painted again, and no entry
  // keyed by one of its objects or paragraphs answers for the next text's.
  BodyFloats.Clear();
  pictureFits_.clear();
  placedLists_.clear();
  rowSpanMemo_ = {};
  // Colour entries are kept but marked unused; SelectPaintFont marks each colour again as it
  // paints with it.
  for (auto& entry : Header->ColorTable) entry.Used = false;
  TWPRTFTextIo::Clear();
  UpdateObjectControls();
  if (OnAfterReformat) OnAfterReformat(static_cast<TWPRTFText*>(this));
}

void TWPRTFTextPaint::SetCharAttr(PTLine line, int32_t index, uint32_t mask, const TAttr& attr) {
  // A line with attributes changes one character; an index outside 0..Capacity-1 is ignored.
  // Without a line or its attributes, the change goes to the writing attribute.
  if (line && line->Attrs) {
    if (index < 0 || index >= line->Capacity) return;
    ApplyAttrMask(line, line->Attrs[index], static_cast<uint16_t>(mask), attr, &line->Text[index]);
  } else {
    ApplyAttrMask(line, CurrentAttr, static_cast<uint16_t>(mask), attr, nullptr);
  }
}

void TWPRTFTextPaint::RequestRepaint() {
  // With NoPainting set nothing happens; otherwise dropping ObjectWindows is all a repaint request
  // does at this level.
  if (NoPainting) return;
  ObjectWindows.clear();
}

int TWPRTFTextPaint::ReplaceLineText(PTParagraph par, PTLine line, const char* text, int32_t count, int32_t pos) {
  // Nothing is changed while Busy, and 0 is returned.
  if (Busy) return 0;
  const int result = TWPRTFTextIo::ReplaceLineText(par, line, text, count, pos);
  if (!par) return result;
  // The paragraph is measured again and, unless PaginationHold is set, formatted, and the total
  // height updated.
  MeasureParagraph(par);
  if (!PaginationHold) {
    uint8_t changed = 0;
    FormatParagraph(par, false, changed);
    CalcTotalTextHeight(0);
  }
  return result;
}

void TWPRTFTextPaint::ReformatFromTop() {
  // Loading is forced to 0 so measuring runs during the reformat; the view then scrolls back to
  // the top.
  TRestore<uint8_t> notLoading(Loading, 0);
  Reformat(1);
  HorzScrollOffset = VertScrollOffset = 0;
  CalcTotalTextHeight(0);
  RequestRepaint();
}

void TWPRTFTextPaint::UpdateTextArea(int reformat) {
  const bool printing = PaintFlags & pfPrinting;
  // Page margins shown beside the text on screen; the export paints with the printing bit.
  int32_t leftOffset = 0, rightOffset = 0;
  if (!printing) {
    // Twips to screen pixels at the zoom: twips times ScreenPPI times Zooming over 1440 times 100,
    // e.g. a 1440-twip margin at 96 PPI and 100% gives 96. The 64-bit product cannot overflow.
    leftOffset = static_cast<int32_t>(int64_t{Header->LeftMargin()} * ScreenPPI * Zooming / 144000);
    rightOffset = static_cast<int32_t>(int64_t{Header->RightMargin()} * ScreenPPI * Zooming / 144000);
  }
  int32_t width = 0, twips = 0;
  // Wrapping to the window: the width is the window minus both margins, in twips through ResX,
  // e.g. 480 at ResX 96 gives 7200. Otherwise the page's text width is used, 2 pixels narrower
  // than the text area.
  if (WordWrap == 1 && !(PaintFlags & pfNoWindowWidth)) {
    width = WindowWidth - ScreenToLayout(leftOffset + rightOffset);
    twips = Header->ResX > 0 ? static_cast<int32_t>(int64_t{width} * 1440 / Header->ResX) : 0;
  } else {
    twips = Header->PageBlock.TextWidth();  // the sheet as laid out, as TextAreaWidth
    width = Header->TextAreaWidth - ScreenToLayout(2);
  }
  // Twips mode paints the twips width converted to pixels; pixel mode paints the layout width
  // itself.
  const int32_t painted = TwipsMode ? LayoutToScreen(twips) : width;
  // A change in either width reformats; a nonzero reformat argument forces another reformat and a
  // repaint.
  if (width != TextWidth || painted != PaintedTextWidth) {
    TextWidth = width;
    TextWidthTwips = twips;
    PaintedTextWidth = painted;
    ReformatAll();
  }
  if (reformat) {
    ReformatAll();
    RequestRepaint();
  }
}

int32_t TWPRTFTextPaint::GetNumberingWidth(PTParagraph par, PTLine line) {
  if (!par || !line) return 0;
  // A number gets room only in a left-aligned paragraph, or in a justified one (Align 3) unless
  // pfNoNumberAlignment is set. It also needs the first line and text on that line.
  const bool numbered = par->Number != 0 && (par->Align == 0 || (par->Align == 3 && !(PaintFlags & pfNoNumberAlignment)));
  if (!numbered || line != par->FirstLine || line->Len == 0) return 0;
  TWPRTFNumberingStyle* style = nullptr;
  std::string text;
  GetNumberText(par, style, text);
  // No numbering style or an empty label gives no room.
  if (!style || text.empty()) return 0;
  // A hanging first line wider than the style's indent keeps its own room for the number.
  const int32_t twips = (par->IndentFirst < 0 && -int64_t{par->IndentFirst} > style->Indent) ? -par->IndentFirst
                                                                                             : style->Indent;
  // ResX first, then ScreenPPI, then 96, so the conversion never uses zero.
  const int32_t resX = Header->ResX > 0 ? Header->ResX : (ScreenPPI > 0 ? ScreenPPI : 96);
  // E.g. a 360-twip indent at 96 dpi gives 24 pixels.
  int32_t width = MulDiv(twips, resX, 1440);
  if (line->Attrs) {
    // Measured in the first character's font through the width tables; the caller's current
    // table stays current, as line breaking and painting may still read it.
    struct TKeepMeasuring {
      TWPRTFTextPaint& e;
      TCharWidthTable* table = e.CurrentWidthTable;
      int32_t index = e.CurrentWidthIndex;
      bool mode = e.NumberTextMode;
      ~TKeepMeasuring() {
        e.CurrentWidthTable = table;
        e.CurrentWidthIndex = index;
        e.NumberTextMode = mode;
      }
    } keep{*this};
    // NumberTextMode makes SelectPaintFont skip the special-text sets, so the label is measured in
    // the plain font.
    NumberTextMode = true;
    const int32_t label = MeasureText(&line->Attrs[0], text);
    // The label keeps at least a space's width from its text. One that leaves less in its room
    // would touch the text: the text starts at the next tab stop past the label and that gap,
    // as word processors set a list label that a tab follows.
    const int32_t gap = MeasureText(&line->Attrs[0], " ");
    // E.g. room 24, label 20 and a 5-wide space: 25 exceeds 24, so the width runs to the next tab
    // stop past indent plus 25, and is at least 25.
    if (int64_t{label} + gap > width) {
      const int32_t start = GetLeftIndent(par, line);
      // The end position is capped at INT32_MAX / 2 before the tab stop is looked up.
      const int32_t end = static_cast<int32_t>(std::min<int64_t>(int64_t{start} + label + gap, INT32_MAX / 2));
      width = std::max(label + gap, GetTabStopPastLabel(par, end) - start);
    }
  }
  return width;
}

// ---------------------------------------------------------------------------------------------
// Font selection

TCharacterAttr* TWPRTFTextPaint::GetSpecialTextAttr(const TAttr* attr) {
  if (!attr) return nullptr;
  TCharacterAttr* set = nullptr;
  const uint32_t f = attr->Flags;
  // The first matching flag wins in this order. The field-object set applies only in FieldTextMode
  // and only when no flag matched.
  if (Has(f, afsHidden)) set = HiddenTextAttr.get();
  else if (Has(f, afsIsInsertpoint)) set = InsertPointAttr.get();
  else if (Has(f, afsHyperLink)) set = HyperlinkTextAttr.get();
  else if (Has(f, afsAutomatic)) set = AutomaticTextAttr.get();
  else if (Has(f, afsProtected)) set = ProtectedTextAttr.get();
  else if (Has(f, afsBookmark)) set = BookmarkTextAttr.get();
  else if (FieldTextMode) set = FieldObjectTextAttr.get();
  // When printing, a set counts only if it is marked AlsoUseForPrintout.
  if (set && (PaintFlags & pfPrinting) && !set->AlsoUseForPrintout) return nullptr;
  return set;
}

void TWPRTFTextPaint::SelectPaintFont(const TAttr* attr, PTParagraph par, int32_t charIndex, PTLine line) {
  // Effects and the special brush are reset on every call; with no canvas that is all that
  // happens.
  SpecialBrush = false;
  TextEffect = wpeffNone;
  if (!canvas_) return;
  if (TwipsMode) UpdateCanvasScaling(0);
  const TAttr& a = attr ? *attr : CurrentAttr;
  const bool printing = PaintFlags & pfPrinting;

  // The hot style applies only to HotParagraph, with the set's hot style active and the character
  // flagged afsHotStyle.
  TCharacterAttr* set = NumberTextMode ? nullptr : GetSpecialTextAttr(&a);
  const bool hot = set && par && par == HotParagraph && set->HotStyleIsActive && Has(a.Flags, afsHotStyle);
  UnderlineColorFromSet = set && set->UseUnderlineColor();

  TFont& font = canvas_->Font;
  // The text colour index is the whole byte with FullColors and the low nibble otherwise; it is
  // marked used in the colour table.
  const int32_t colorIndex = FullColors ? a.Color : (a.Color & 0x0F);
  Header->ColorTable[static_cast<size_t>(colorIndex)].Used = true;
  TColor textColor = IndexToColor(colorIndex);
  // Text colour priority: hot colour, then the set's colour, then the attribute's colour.
  if (hot && set->UseHotTextColor()) textColor = set->HotTextColor();
  else if (set && set->UseTextColor()) textColor = set->TextColor();
  font.Color = textColor;
  if (hot) {
    TextEffect = set->HotEffect();
    TextEffectColor = set->HotEffectColor();
  }

  TBrush& brush = canvas_->Brush;
  const int32_t backIndex = FullColors ? a.BGColor : (a.Color >> 4);
  // A background index paints solid. Without one, the brush is clear when pfClearBackground is set
  // or when printing; otherwise it takes the paper colour, or white with pfWhitePaper, and keeps
  // its style.
  if (backIndex != 0) {
    brush.Style = TBrushStyle::bsSolid;
    brush.Color = IndexToColor(backIndex);
    Header->ColorTable[static_cast<size_t>(backIndex)].Used = true;
  } else if ((PaintFlags & pfClearBackground) || printing) {
    brush.Style = TBrushStyle::bsClear;
  } else {
    brush.Color = (PaintFlags & pfWhitePaper) ? clWhite : PaperColor;
  }
  // A set's background, hot first, overrides all of this and sets SpecialBrush.
  if (hot && set->UseHotBackgroundColor()) {
    brush.Color = set->HotBackgroundColor();
    SpecialBrush = true;
  } else if (set && set->UseBackgroundColor()) {
    brush.Color = set->BackgroundColor();
    SpecialBrush = true;
  }

  font.Name = Header->FontTable[a.Font];
  const int32_t tableCharset = Header->FontCharsets[a.Font];
  // The table's charset is used when either it or the canvas font's previous charset is above 1;
  // otherwise DEFAULT_CHARSET. A negative table value, such as -1 for not yet probed, also becomes
  // DEFAULT_CHARSET.
  int32_t charset = (tableCharset > 1 || font.Charset > 1) ? tableCharset : DEFAULT_CHARSET;
  font.Charset = charset < 0 ? DEFAULT_CHARSET : charset;

  // Run flags are reset on every selection, so nothing carries over from the previous run.
  RunUnderline = RunDoubleUnderline = RunSubscript = RunSuperscript = RunMisspelled = false;
  TColor penColor = textColor;
  int32_t size = 0;
  // Attachment paragraphs get no style and leave every run flag false.
  if (par && (par->Flags & kAttachmentFlags)) {
    font.Style = 0;
    size = AttachmentFontSize;
  } else {
    const bool hiddenPar = par && (par->Flags & kHiddenParagraph);
    if (Has(a.Flags, afsUnderline) && !hiddenPar) RunUnderline = true;
    // Footnote marks are raised like superscript; superscript wins over subscript.
    if (Has(a.Flags, afsIsFootnote) || Has(a.Flags, afsSuper)) RunSuperscript = true;
    else if (Has(a.Flags, afsSub)) RunSubscript = true;
    const bool onScreen = !printing && CanvasTechnology != DT_RASPRINTER;
    // Misspelling marks apply only on screen: not printing, not a raster printer canvas, and no
    // underline colour from a set. The pen takes MarkerColor even in a hidden paragraph, where no
    // mark is drawn.
    if (Has(a.Flags, afsMisSpelled) && onScreen && !UnderlineColorFromSet) {
      if (!hiddenPar) RunMisspelled = true;
      penColor = EngineDefaults().MarkerColor;
    }
    TFontStyles style = 0;
    if (Has(a.Flags, afsBold)) style |= fsBold;
    if (Has(a.Flags, afsItalic)) style |= fsItalic;
    if (Has(a.Flags, afsStrikeOut)) style |= fsStrikeOut;
    if (set) {
      // Three states: true sets the bit, false clears it, and any other value keeps the
      // attribute's bit.
      auto apply = [&style](TThreeState v, TFontStyles bit) {
        if (v == tsTRUE) style |= bit;
        else if (v == tsFALSE) style &= static_cast<TFontStyles>(~bit);
      };
      apply(set->Bold(), fsBold);
      apply(set->Italic(), fsItalic);
      apply(set->StrikeOut(), fsStrikeOut);
      // A hot underline other than tsIgnore replaces the set's underline.
      const TThreeState underline = (hot && set->HotUnderline != tsIgnore) ? set->HotUnderline : set->Underline();
      if (underline == tsTRUE) {
        RunUnderline = true;
        RunDoubleUnderline = set->DoubleUnderline();
      } else if (underline == tsFALSE) {
        RunUnderline = false;
      }
      if (set->SuperScript() == tsTRUE) RunSuperscript = true;
      else if (set->SuperScript() == tsFALSE) RunSuperscript = false;
      if (set->SubScript() == tsTRUE) RunSubscript = true;
      else if (set->SubScript() == tsFALSE) RunSubscript = false;
      // When both end up set, superscript is kept.
      if (RunSuperscript && RunSubscript) RunSubscript = false;
      if (hot && set->UseHotUnderlineColor()) penColor = set->HotUnderlineColor();
      else if (set->UseUnderlineColor()) penColor = set->UnderlineColor();
    }
    font.Style = style;  // underlines are drawn by the painter, never by the font
    // Size 0 means the engine's default font size.
    size = a.Size ? a.Size : EngineDefaults().DefaultFontSize;
  }

  SelectedSize = size;
  // Height is points times the resolution over 72, e.g. 12 pt at 96 gives 16 and in twips 240.
  // Sub- and superscript take about two thirds of that, and Resizing scales it by percent.
  const int32_t resolution = TwipsMode ? 1440 : (Header->ResY > 0 ? Header->ResY : ScreenPPI);
  int32_t height = MulDiv(size, resolution, 72);
  if ((RunSubscript || RunSuperscript) && height > 1) height = MulDiv(height, 2, 3);
  if (Resizing != 100) height = MulDiv(height, Resizing, 100);
  // A negative height asks for the character height without leading.
  if (font.Height != -height) font.Height = -height;
  SelectedFontHeight = height;
  canvas_->Pen.Color = penColor;
  // The event runs only for a set flagged for it, with a known paragraph and line; it may change
  // the canvas and the underline and brush flags.
  if (OnGetAttrColor && set && set->UseOnGetAttrColorEvent && par && line) {
    OnGetAttrColor(HostComponent, set->Kind(), canvas_, RunUnderline, RunDoubleUnderline, SpecialBrush, hot, par, line,
                   charIndex);
  }
  // Read back from the pen, so a colour the event set is used for underlines.
  UnderlineColor = canvas_->Pen.Color;
}

// ---------------------------------------------------------------------------------------------
// Measuring

void TWPRTFTextPaint::SelectFontMetrics(const TAttr* attr) {
  // With no canvas or no width tables, CurrentWidthTable stays as it was.
  if (!canvas_ || WidthTables.empty()) return;
  const TAttr& a = attr ? *attr : CurrentAttr;
  const uint32_t stamp = ++WidthTableUseCounter();
  const uint32_t flagsKey = FlagsKey(a.Flags);
  const int32_t resolutionKey = Header->ZoomedResX;
  // A size mismatch resets every face key, so no table matches until it is filled again.
  if (faceKeys_.size() != WidthTables.size()) faceKeys_.assign(WidthTables.size(), TFaceKey{});
  const std::string& faceName = Header->FontTable[a.Font];
  const int32_t faceCharset = Header->FontCharsets[a.Font];
  // Also compares the face name and charset recorded at fill time, so a table is not reused after
  // its font table entry changed. A table scaled by OnMeasureChar (EventMark 1) never matches, so
  // it is refilled rather than scaled twice.
  auto matches = [&](const TCharWidthTable& t) {
    if (t.FontKey != a.Font || t.SizeKey != a.Size || t.FlagsKey != flagsKey || t.ResolutionKey != resolutionKey ||
        t.EventMark != 0)
      return false;
    const TFaceKey& face = faceKeys_[static_cast<size_t>(&t - WidthTables.data())];
    return face.Charset == faceCharset && face.Name == faceName;
  };

  bool found = CurrentWidthTable && matches(*CurrentWidthTable);
  if (!found) {
    // Slots are 1-based (slot i is WidthTables[i-1]). The search also tracks the slot with the
    // oldest stamp to reuse it.
    int32_t oldest = 1;
    uint32_t oldestStamp = stamp;
    for (int32_t i = 1; i < WidthTablesUsed && i <= WidthTableCount; ++i) {
      TCharWidthTable& t = WidthTables[static_cast<size_t>(i - 1)];
      if (matches(t)) {
        CurrentWidthIndex = i;
        CurrentWidthTable = &t;
        found = true;
        break;
      }
      if (t.UseStamp < oldestStamp) {
        oldestStamp = t.UseStamp;
        oldest = i;
      }
    }
    if (!found) {
      int32_t index;
      // On first use WidthTablesUsed becomes 2 and the current slot (at least 1) is filled. While
      // free slots remain, the next one is taken; once all are used, the oldest is refilled.
      if (WidthTablesUsed <= 1) {
        WidthTablesUsed = 2;
        index = std::max(CurrentWidthIndex, 1);
      } else if (WidthTablesUsed <= WidthTableCount) {
        index = WidthTablesUsed++;
      } else {
        index = oldest;
      }
      CurrentWidthIndex = index;
      CurrentWidthTable = &WidthTables[static_cast<size_t>(index - 1)];
      TCharWidthTable& t = *CurrentWidthTable;
      t.FontKey = a.Font;
      t.SizeKey = a.Size;
      t.FlagsKey = flagsKey;
      t.ResolutionKey = resolutionKey;
      t.EventMark = 0;
      FillWidthTable(t, a);
      // Recorded after the fill, which may have probed the character set.
      faceKeys_[static_cast<size_t>(index - 1)] = {Header->FontTable[a.Font], Header->FontCharsets[a.Font]};
    }
  }
  // Stamped on every call, including hits, so eviction follows the most recent use.
  CurrentWidthTable->UseStamp = stamp;

  if (OnMeasureChar) {
    bool ignore = true;
    float widthMul = 1.0f, heightMul = 1.0f;
    OnMeasureChar(HostComponent, ignore, widthMul, heightMul, &a);
    if (!ignore) {
      TCharWidthTable& t = *CurrentWidthTable;
      t.LineHeight = static_cast<int32_t>(Round(t.LineHeight * static_cast<double>(heightMul)));
      t.Ascent = static_cast<int32_t>(Round(t.Ascent * static_cast<double>(heightMul)));
      if (widthMul != 1.0f)
        for (int c = 0; c < 256; ++c) t.Widths[c] = static_cast<int32_t>(Round(t.Widths[c] * static_cast<double>(widthMul)));
      t.EventMark = 1;
    }
  }
}

void TWPRTFTextPaint::FillWidthTable(TCharWidthTable& table, const TAttr& a) {
  const std::string& name = Header->FontTable[a.Font];
  // A face with an unknown charset (-1) is probed and the result written into the header. A failed
  // probe leaves -1, so the next fill probes again.
  if (Header->FontCharsets[a.Font] == -1 && !name.empty()) {
    const int32_t charset = ProbeCharset(*canvas_->Handle(), name);
    if (charset >= 0) Header->FontCharsets[a.Font] = charset;
  }
  table.Charset = Header->FontCharsets[a.Font];
  // Selecting the paint font first gives SelectedSize, the canvas style and the run flags that the
  // reference request reads.
  SelectPaintFont(&a, nullptr, 0, nullptr);

  TFontMeasure m;
  std::copy_n(table.Widths.begin(), 256, m.Widths.begin());
  m.LineHeight = table.LineHeight;
  m.Ascent = table.Ascent;
  bool characterRules = true;
  const TReferencePrinter& reference = ReferencePrinter();
  // Without WYSIWYG or a reference printer DC, the canvas measures; a metafile fallback then skips
  // the character rules. Otherwise a reference printer font is measured and scaled to the header's
  // resolution.
  if (!WYSIWYG || !reference.DC) {
    characterRules = MeasureOnCanvas(*canvas_, CanvasTechnology, m) != TCanvasMeasureResult::MetafileFallback;
  } else {
    TReferenceFontRequest request;
    request.FaceName = name;
    request.PointSize = SelectedSize;
    request.Bold = (canvas_->Font.Style & fsBold) != 0;
    request.Italic = (canvas_->Font.Style & fsItalic) != 0;
    request.SubOrSuperscript = RunSubscript || RunSuperscript;
    request.Charset = table.Charset;
    request.TwipsLayout = TwipsMode;
    request.CanvasFontHeight = canvas_->Font.Height;
    const TLogFont font = ReferenceFont(request, reference.YPixelsPerInch, Header->ResY);
    MeasureOnReference(*reference.DC, reference.XPixelsPerInch, reference.YPixelsPerInch, font, Header->ResX,
                       Header->ResY, m);
  }
  if (characterRules) {
    // Absolute height: Size times 24 twips at ResY, e.g. size 10 gives 240 twips, 16 pixels at 96.
    if (ViewOptions & wpUseAbsoluteFontHeight) m.LineHeight = MulDiv(a.Size * 24, Header->ResY, 1440);
    ApplyCharacterRules(m, Has(a.Flags, afsItalic));
  }
  std::copy_n(m.Widths.begin(), 256, table.Widths.begin());
  table.LineHeight = m.LineHeight;
  table.Ascent = m.Ascent;
}

int32_t TWPRTFTextPaint::MeasureText(const TAttr* attr, const std::string& text) {
  // Without an attribute, the character at the cursor (position clamped into the line) is used, or
  // else the writing attribute.
  if (!attr) {
    attr = &CurrentAttr;
    if (CursorLine && CursorLine->Attrs && CursorLine->Len > 0)
      attr = &CursorLine->Attrs[std::clamp<int32_t>(CursorPos, 0, CursorLine->Len - 1)];
  }
  SelectFontMetrics(attr);
  if (!CurrentWidthTable) return 0;
  int64_t width = 0;
  // Per-byte widths are summed in 64 bits and capped at INT32_MAX; with no table the result is 0.
  for (unsigned char c : text) width += CurrentWidthTable->Widths[c];
  return static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
}

void TWPRTFTextPaint::ComputeHiddenMask() {
  // While invisible text is not shown, each special set marked hidden adds its flag; hidden text
  // also needs pfShowHidden off. Deleted text is hidden in every case.
  HiddenMask = 0;
  if (!(ViewOptions & wpShowInvisibleText)) {
    if (InsertPointAttr->Hidden()) HiddenMask |= Bit(afsIsInsertpoint);
    if (AutomaticTextAttr->Hidden()) HiddenMask |= Bit(afsAutomatic);
    if (HyperlinkTextAttr->Hidden()) HiddenMask |= Bit(afsHyperLink);
    if (ProtectedTextAttr->Hidden()) HiddenMask |= Bit(afsProtected);
    if (BookmarkTextAttr->Hidden()) HiddenMask |= Bit(afsBookmark);
    if (HiddenTextAttr->Hidden() && !(PaintFlags & pfShowHidden)) HiddenMask |= Bit(afsHidden);
  }
  HiddenMask |= Bit(afsDelete);
}

bool TWPRTFTextPaint::IsLeadByte(uint8_t ch, int32_t charset) const {
  // With this option, charset 0 has no lead bytes at all.
  if (wpdb_OnlyNotANSIChar && charset == 0) return false;
  return IsDBCSLeadByte(ch);
}

void TWPRTFTextPaint::MarkDoubleByte(PTLine line, int32_t i, int32_t charset) {
  TAttr& a = line->Attrs[i];
  const uint8_t ch = line->Text ? line->Text[i] : 0;
  // A byte after a lead byte is its trail. With width calculation on, the pair is measured
  // together: the lead takes the pair's width less 1 and the trail 1, e.g. 16 splits into 15 and
  // 1.
  if (i > 0 && (line->Attrs[i - 1].Flags & Bit(afsDBCSOne))) {
    a.Flags |= Bit(afsDBCSTwo);
    if (wpdb_CalcCharWidth && canvas_->Handle()) {
      const char pair[2] = {static_cast<char>(line->Text[i - 1]), static_cast<char>(ch)};
      TSize size;
      if (canvas_->Handle()->GetTextExtentPoint32(pair, 2, size)) {
        line->Attrs[i - 1].Width = static_cast<uint16_t>(std::clamp(size.cx - 1, 0, 0xFFFF));
        a.Width = 1;
      }
    }
  } else if (IsLeadByte(ch, charset)) {
    a.Flags |= Bit(afsDBCSOne);
  }
}

int32_t TWPRTFTextPaint::MeasureParagraph(PTParagraph par) {
  // Always returns 0. Skipped while measuring already, while loading, without a canvas and for
  // hidden paragraphs; with painting off it only selects the writing attribute's metrics.
  if (MeasuringBusy || Loading || !canvas_ || !par || (par->Flags & kHiddenParagraph)) return 0;
  if (PaintFlags & pfOff) {
    SelectFontMetrics(&CurrentAttr);
    return 0;
  }
  MeasuringBusy = true;
  // The bookmark depth comes from the paragraph's start. The cleanup passes the final depth on to
  // the next paragraph and clears MeasuringBusy on every exit.
  int32_t depth = par->BookmarkDepth;
  struct TCleanup {
    TWPRTFTextPaint& engine;
    PTParagraph par;
    int32_t& depth;
    ~TCleanup() {
      engine.MeasuringBusy = false;
      if (par->Next) par->Next->BookmarkDepth = static_cast<uint16_t>(std::max(depth, 0));
    }
  } cleanup{*this, par, depth};

  // These flags are set again below from what the paragraph holds now.
  par->Flags &= ~(pfHasBookmark | pfHasMeasuredField | pfHasAnchor);
  // A closing marker is hidden only when no edit-field event exists and insert points are hidden.
  const bool hideClosingMarker = !OnEditFieldGetSize && (HiddenMask & Bit(afsIsInsertpoint));
  const int32_t resX = Header->ResX > 0 ? Header->ResX : ScreenPPI;
  const int32_t resY = Header->ResY > 0 ? Header->ResY : ScreenPPI;
  const uint8_t defaultSize = static_cast<uint8_t>(EngineDefaults().DefaultFontSize);

  // An insert point's span, from its opening to its closing marker: what the host's edit-field
  // event is told of the text between them (twips and characters).
  bool spanOpen = false;
  int32_t spanWidthTW = 0, spanCount = 0;
  const uint8_t openMarker = EngineDefaults().InsertPointMarkerStart;

  for (PTLine line = par->FirstLine; line; line = line->Next) {
    line->Height = line->Ascent = 0;
    TAttr* attrs = line->Attrs;
    const int32_t len = line->Len;
    // The metrics of the last run that showed a character: a line that ends in hidden text is
    // not raised to the hidden font's height.
    bool visibleRun = false;
    int32_t visibleHeight = 0, visibleAscent = 0;
    int32_t i = 0;
    while (attrs && i < len) {
      const int32_t runStart = i;
      attrs[i].Flags &= ~(Bit(afsDBCSOne) | Bit(afsDBCSTwo));
      int32_t runEnd;
      // A uniform paragraph takes its first line's first attribute and measures each line as a
      // single run.
      if ((par->Flags & pfUniformAttr) && par->FirstLine && par->FirstLine->Attrs) {
        attrs[i] = par->FirstLine->Attrs[0];
        runEnd = len;
      } else {
        runEnd = i + 1;
        // A run is a stretch of equal font, size and flags, which share one width table.
        while (runEnd < len && attrs[runEnd].Font == attrs[i].Font && attrs[runEnd].Size == attrs[i].Size &&
               attrs[runEnd].Flags == attrs[i].Flags)
          ++runEnd;
      }
      // table stays valid only until another selection; each branch that selects other metrics
      // reselects the run's metrics afterwards.
      SelectFontMetrics(&attrs[runStart]);
      const TCharWidthTable& table = *CurrentWidthTable;
      for (; i < runEnd; ++i) {
        TAttr& a = attrs[i];
        // A zero size is replaced by the default in the attribute itself.
        if (a.Size == 0) a.Size = defaultSize;
        const uint8_t ch = line->Text ? line->Text[i] : 0;
        const bool insertPoint = Has(a.Flags, afsIsInsertpoint);
        const bool closingMarker = insertPoint && ch == EngineDefaults().InsertPointMarkerEnd;
        int32_t width = 0, height = 0, ascent = 0;
        bool closesBookmark = false;
        // Hidden when any flag in HiddenMask is set, except a closing marker that is kept visible.
        const bool hidden = (a.Flags & HiddenMask) && !(closingMarker && !hideClosingMarker);
        if (!hidden) {
          // The last visible character's metrics are kept, so a line ending in hidden text keeps
          // the visible height.
          visibleRun = true;
          visibleHeight = table.LineHeight;
          visibleAscent = table.Ascent;
        }
        if (hidden) {
          // No room at all; it still counts as a character of an open span.
          if (insertPoint && ch == openMarker) {
            spanOpen = true;
            spanWidthTW = spanCount = 0;
          } else if (spanOpen) {
            ++spanCount;
          }
        } else if (Has(a.Flags, afsIsObject) && ch >= TextCodeObject && ch <= TextCodeObjectEnd) {
          height = table.LineHeight;
          ascent = table.Ascent;
          TTextObj* obj = Objects ? Objects->FindObjectById(static_cast<int32_t>(a.Id)) : nullptr;
          // An unknown object id gives zero width at the run's line height.
          if (!obj) {
            width = 0;
          } else if (obj->Kind == 1 || obj->Kind == 2) {
            FitPlacedObject(*obj, par);
            if (ViewOptions & wpShowObjectAnchors) {
              width = MulDiv(10, resX, 96);
              height = MulDiv(16, resY, 96);
            } else {
              width = 1;
            }
            par->Flags |= pfHasAnchor;
          } else if (obj->Kind == 3) {
            // Bookmarks (type 1): the start raises the depth, the end lowers it (never below 0)
            // and is still marked. Codes show the name plus 14 only with their view option;
            // reference text is at least 1 wide.
            if (obj->Type == 1) {
              if (ch == TextCodeObjectStart) {
                ++depth;
                par->Flags |= pfHasBookmark;
              } else if (ch == TextCodeObjectEnd) {
                depth = std::max(depth - 1, 0);
                closesBookmark = true;
              }
              width = (ViewOptions & wpShowBookmarkCodes) ? MeasureText(&a, obj->Name) + 14 : 0;
            } else if (obj->Type == 3) {
              std::string text;
              GetReferenceText(obj, par, text, ch, i, line);
              width = std::max(MeasureText(&a, text), 1);
            } else {
              width = (ViewOptions & wpShowEmbeddedCodes) ? MeasureText(&a, obj->Name) + 14 : 0;
            }
            // MeasureText selected the metrics of the object's text, so the run's metrics are
            // selected again.
            SelectFontMetrics(&attrs[runStart]);
          } else {
            // Other objects record their position and convert twips to pixels, e.g. 1440 at 96
            // gives 96; objects with content may then be resized and fitted to the page.
            obj->Par = par;
            obj->Line = line;
            obj->CharIndex = i;
            width = MulDiv(obj->Width, resX, 1440);
            height = ascent = MulDiv(obj->Height, resY, 1440);
            if (obj->Obj) {
              MeasureEmbeddedObject(*this, *obj, a, par, line, i, width, height, ascent);
              SelectFontMetrics(&attrs[runStart]);
              FitPictureToPage(par, line, *obj, width, height, ascent);
            }
          }
        } else {
          width = table.Widths[ch];
          if (closingMarker) {
            // The closing marker's width goes through twips, as an edit field would size it.
            int32_t widthTW = MulDiv(width, 1440, resX);
            spanOpen = false;
            if (OnEditFieldGetSize) {
              TWPEditFieldAlignOpt option = 0;
              const std::string name = InsertPoints ? InsertPoints->GetName(static_cast<int32_t>(a.Id)) : std::string();
              OnEditFieldGetSize(HostComponent, name, widthTW, option, spanWidthTW, spanCount, par, line, i + 1);
              widthTW = std::max(widthTW, 0);
              if (option & 1) a.Flags |= Bit(afsUserdefined);
              else a.Flags &= ~Bit(afsUserdefined);
            }
            width = MulDiv(widthTW, resX, 1440);
          } else {
            if (insertPoint && ch == openMarker) {
              // The marker itself is taken off again below: the span counts what lies between.
              spanOpen = true;
              // The marker's own width and count are subtracted in advance, so the additions below
              // leave the span at zero.
              spanWidthTW = -MulDiv(width, 1440, resX);
              spanCount = -1;
            }
            if (spanOpen) {
              spanWidthTW += MulDiv(width, 1440, resX);
              ++spanCount;
            }
          }
          // Every visible character is at least 1 wide, high and ascended.
          width = std::max(width, 1);
          height = std::max(table.LineHeight, 1);
          ascent = std::max(table.Ascent, 1);
        }
        // Stored clamped to 16 bits; the line only ever grows to its tallest character.
        a.Width = static_cast<uint16_t>(std::clamp(width, 0, 0xFFFF));
        a.Height = static_cast<uint16_t>(std::clamp(height, 0, 0xFFFF));
        a.Ascent = static_cast<uint16_t>(std::clamp(ascent, 0, 0xFFFF));
        line->Height = std::max<uint16_t>(line->Height, a.Height);
        line->Ascent = std::max<uint16_t>(line->Ascent, a.Ascent);
        // Characters inside a bookmark, and its closing mark, carry afsBookmark; all others lose
        // it.
        if (depth > 0 || closesBookmark) a.Flags |= Bit(afsBookmark);
        else a.Flags &= ~Bit(afsBookmark);
        if (wpdb_Enabled) MarkDoubleByte(line, i, table.Charset);
      }
    }
    // A line without attributes takes its height from the writing attribute.
    if (!attrs) SelectFontMetrics(&CurrentAttr);
    // The single empty line of any paragraph but the first takes its height from the paragraph's
    // end attribute.
    const bool onlyEmptyLine = len == 0 && attrs && line == par->FirstLine && !line->Next;
    if (onlyEmptyLine && par != FirstPar) {
      SelectFontMetrics(&par->EndAttr);
      line->Height = static_cast<uint16_t>(std::clamp(CurrentWidthTable->LineHeight, 0, 0xFFFF));
      line->Ascent = static_cast<uint16_t>(std::clamp(CurrentWidthTable->Ascent, 0, 0xFFFF));
    } else {
      // Other lines are at least as tall as the last visible run, or as the current table when
      // nothing was visible.
      const int32_t height = visibleRun ? visibleHeight : CurrentWidthTable->LineHeight;
      const int32_t ascent = visibleRun ? visibleAscent : CurrentWidthTable->Ascent;
      line->Height = std::max<uint16_t>(line->Height, static_cast<uint16_t>(std::clamp(height, 0, 0xFFFF)));
      line->Ascent = std::max<uint16_t>(line->Ascent, static_cast<uint16_t>(std::clamp(ascent, 0, 0xFFFF)));
    }
  }
  // Measuring always leaves the paragraph to be formatted again.
  par->Flags |= pfNeedReformat;
  return 0;
}

// Mask bits: 0x1 font; 0x2 sets, 0x4 grows and 0x8 shrinks the size, clamped to 1..255 (e.g. 250
// plus 10 gives 255); 0x10 and 0x20 colours; 0x40 adds and 0x400 removes flags; 0x80 and 0x100
// copy the flag bits of their masks; 0x200 replaces the style bits. Most bits also mark the
// matching paragraph-style flag.
void TWPRTFTextPaint::ApplyAttrMask(PTLine line, TAttr& attr, uint16_t mask, const TAttr& source, const uint8_t* ch) {
  if (mask & 0x1) {
    attr.Font = source.Font;
    attr.Flags |= Bit(afsParStyleFont);
  }
  if (mask & (0x2 | 0x4 | 0x8)) {
    if (mask & 0x2) attr.Size = source.Size;
    if (mask & 0x4) attr.Size = static_cast<uint8_t>(std::min(255, attr.Size + source.Size));
    if (mask & 0x8) attr.Size = static_cast<uint8_t>(std::max(1, attr.Size - source.Size));
    attr.Flags |= Bit(afsParStyleSize);
  }
  if (FullColors) {
    if (mask & 0x10) {
      attr.Color = source.Color;
      attr.Flags |= Bit(afsParStyleColor);
    }
    if (mask & 0x20) {
      attr.BGColor = source.BGColor;
      attr.Flags |= Bit(afsParStyleBGColor);
    }
  } else {
    // Without FullColors, the text colour is the low nibble and the background the high one.
    if (mask & 0x10) attr.Color = static_cast<uint8_t>((attr.Color & 0xF0) | (source.Color & 0x0F));
    if (mask & 0x20) attr.Color = static_cast<uint8_t>((attr.Color & 0x0F) | (source.Color & 0xF0));
  }
  if (mask & (0x40 | 0x400)) {
    if (mask & 0x40) attr.Flags |= source.Flags;
    if (mask & 0x400) attr.Flags &= ~source.Flags;
    if (Has(source.Flags, afsBold)) attr.Flags |= Bit(afsParStyleBold);
    if (Has(source.Flags, afsItalic)) attr.Flags |= Bit(afsParStyleItalic);
    if (Has(source.Flags, afsUnderline)) attr.Flags |= Bit(afsParStyleUnderline);
  }
  if (mask & 0x80) attr.Flags = (attr.Flags & ~0x9E1Fu) | (source.Flags & 0x9E1Fu);
  if (mask & 0x100) attr.Flags = (attr.Flags & ~0x861Fu) | (source.Flags & 0x861Fu);
  if (mask & 0x200) {
    attr.Flags &= ~(Bit(afsBold) | Bit(afsItalic) | Bit(afsUnderline) | Bit(afsStrikeOut));
    attr.Flags |= source.Flags;
  }
  // Superscript or a footnote mark clears subscript; otherwise subscript clears superscript.
  if (Has(attr.Flags, afsSuper) || Has(attr.Flags, afsIsFootnote)) attr.Flags &= ~Bit(afsSub);
  else if (Has(attr.Flags, afsSub)) attr.Flags &= ~Bit(afsSuper);

  const bool isObject = Has(attr.Flags, afsIsObject);
  // With a character given, metrics come from the new attribute; hidden text is 0 wide unless
  // pfShowHidden is set, and the line only grows.
  if (ch && !isObject) {
    SelectFontMetrics(&attr);
    const TCharWidthTable& t = *CurrentWidthTable;
    attr.Ascent = static_cast<uint16_t>(std::clamp(t.Ascent, 0, 0xFFFF));
    attr.Height = static_cast<uint16_t>(std::clamp(t.LineHeight, 0, 0xFFFF));
    const int32_t width = (Has(attr.Flags, afsHidden) && !(PaintFlags & pfShowHidden)) ? 0 : t.Widths[*ch];
    attr.Width = static_cast<uint16_t>(std::clamp(width, 0, 0xFFFF));
    if (line) {
      line->Height = std::max<uint16_t>(line->Height, attr.Height);
      line->Ascent = std::max<uint16_t>(line->Ascent, attr.Ascent);
    }
  }
  const bool takesId = !isObject && !Has(attr.Flags, afsIsFootnote) && !Has(attr.Flags, afsIsInsertpoint) &&
                       !Has(attr.Flags, afsAutomatic);
  // A nonzero Id is copied except onto objects, footnotes, insert points and automatic text, whose
  // Id means something else.
  if (source.Id != 0 && takesId) attr.Id = source.Id;
}

// Same depth rule as MeasureParagraph, without measuring, from par to the end of the text. Returns
// the final depth; e.g. a bookmark opened in one paragraph marks every character up to its closing
// mark in a later one.
int32_t TWPRTFTextPaint::MarkBookmarkSpans(PTParagraph par, int32_t depth) {
  for (; par; par = par->Next) {
    for (PTLine line = par->FirstLine; line; line = line->Next) {
      if (!line->Attrs || !line->Text) continue;
      for (int32_t i = 0; i < line->Len; ++i) {
        TAttr& a = line->Attrs[i];
        const uint8_t ch = line->Text[i];
        bool closes = false;
        if (Has(a.Flags, afsIsObject) && (ch == TextCodeObjectStart || ch == TextCodeObjectEnd) && Objects) {
          const TTextObj* obj = Objects->FindObjectById(static_cast<int32_t>(a.Id));
          if (obj && obj->Kind == 3 && obj->Type == 1) {
            if (ch == TextCodeObjectStart) ++depth;
            else {
              depth = std::max(depth - 1, 0);
              closes = true;
            }
          }
        }
        if (depth > 0 || closes) a.Flags |= Bit(afsBookmark);
        else a.Flags &= ~Bit(afsBookmark);
      }
    }
  }
  return depth;
}

// ---------------------------------------------------------------------------------------------
// Spelling

std::vector<TWPRTFTextPaint::TCharRef> TWPRTFTextPaint::ParagraphChars(PTParagraph par) {
  // One flat list across the lines, so a word broken over lines is checked as one.
  std::vector<TCharRef> chars;
  for (PTLine line = par->FirstLine; line; line = line->Next)
    if (line->Attrs && line->Text)
      for (int32_t i = 0; i < line->Len; ++i) chars.push_back({line, i});
  return chars;
}

namespace {

// Bytes up to '/' and from ':' to '@' separate words; letters, digits and bytes above 127 do not.
bool IsSeparator(uint8_t c) { return c <= 47 || (c >= 58 && c <= 64); }

// Case-insensitive only for lowercase prefixes, since only the token's bytes are lowered.
bool StartsWithText(const std::string& token, const char* prefix) {
  const size_t n = std::char_traits<char>::length(prefix);
  if (token.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (AsciiLower(token[i]) != prefix[i]) return false;
  return true;
}

}  // namespace

// Separators are trimmed in front; separators and hidden characters at the end. An empty word or
// one over 253 characters is skipped. A normal pass skips words whose characters are all checked
// already.
bool TWPRTFTextPaint::CheckWord(const std::vector<TCharRef>& chars, size_t first, size_t last, bool cursorWord) {
  auto attrAt = [&chars](size_t k) -> TAttr& { return chars[k].Line->Attrs[chars[k].Index]; };
  auto charAt = [&chars](size_t k) { return chars[k].Line->Text[chars[k].Index]; };
  while (first < last && IsSeparator(charAt(first))) ++first;
  while (last > first && (IsSeparator(charAt(last - 1)) || Has(attrAt(last - 1).Flags, afsHidden))) --last;
  if (first >= last || last - first > 253) return false;
  if (!cursorWord) {
    bool unchecked = false;
    for (size_t k = first; k < last; ++k) unchecked |= !Has(attrAt(k).Flags, afsWasChecked);
    if (!unchecked) return false;
  }
  // A word starting in a hyperlink is never checked.
  if (Has(attrAt(first).Flags, afsHyperLink)) return false;
  std::string word;
  for (size_t k = first; k < last; ++k) word += static_cast<char>(charAt(k));
  TSpellCheckResult res = spUnchecked;
  TSpellCheckHyphen hyphen;
  // The result starts as unchecked; if the event leaves it so, nothing is marked.
  OnSpellCheckWord(HostComponent, word, res, hyphen);
  if (res & spUnchecked) return false;
  bool changed = false;
  for (size_t k = first; k < last; ++k) {
    TAttr& a = attrAt(k);
    // Only a full pass marks characters checked, so the cursor word is checked again later.
    if (!cursorWord) a.Flags |= Bit(afsWasChecked);
    const bool was = Has(a.Flags, afsMisSpelled);
    if (res & spMisspelled) a.Flags |= Bit(afsMisSpelled);
    else a.Flags &= ~Bit(afsMisSpelled);
    changed |= was != Has(a.Flags, afsMisSpelled);
  }
  // At most eight positions, each greater than the last and inside the word; e.g. length 6 with 2,
  // 2, 4, 9 marks 2 and 4.
  if (res & spHyphenate) {
    int32_t previous = 0;
    for (size_t n = 0; n < hyphen.size() && n < 8; ++n) {
      const int32_t index = hyphen[n];
      if (index <= previous || static_cast<size_t>(index) >= last - first) continue;
      attrAt(first + static_cast<size_t>(index)).Flags |= Bit(afsHyphen);
      previous = index;
    }
  }
  return changed;
}

bool TWPRTFTextPaint::SpellCheckParagraph(PTParagraph par, bool) {
  if (!OnSpellCheckWord || !par || (PaintFlags & pfOff)) return false;
  const std::vector<TCharRef> chars = ParagraphChars(par);
  bool changed = false;
  size_t k = 0;
  while (k < chars.size()) {
    // A token runs to a blank, an object or an insert point.
    auto breaks = [&chars](size_t n) {
      const TAttr& a = chars[n].Line->Attrs[chars[n].Index];
      return chars[n].Line->Text[chars[n].Index] <= 32 || Has(a.Flags, afsIsObject) || Has(a.Flags, afsIsInsertpoint);
    };
    // Tokens end at blanks and control bytes, objects and insert points; words are then split at
    // separators.
    if (breaks(k)) {
      ++k;
      continue;
    }
    size_t end = k;
    std::string token;
    while (end < chars.size() && !breaks(end)) token += static_cast<char>(chars[end].Line->Text[chars[end].Index]), ++end;
    // E-mail and web addresses are words of their own that count as correct.
    const bool address = token.find('@') != std::string::npos || StartsWithText(token, "www.") ||
                         StartsWithText(token, "http:") || StartsWithText(token, "https:") ||
                         StartsWithText(token, "ftp:") || StartsWithText(token, "mailto:");
    // Address tokens are skipped whole and never marked checked.
    if (!address) {
      size_t w = k;
      while (w < end) {
        while (w < end && IsSeparator(chars[w].Line->Text[chars[w].Index])) ++w;
        size_t e = w;
        while (e < end && !IsSeparator(chars[e].Line->Text[chars[e].Index])) ++e;
        if (e > w) changed |= CheckWord(chars, w, e, false);
        w = e;
      }
    }
    k = end;
  }
  return changed;
}

bool TWPRTFTextPaint::SpellCheckCursorWord(bool) {
  if (!OnSpellCheckWord || !CursorPar || !CursorLine || (PaintFlags & pfOff)) return false;
  const std::vector<TCharRef> chars = ParagraphChars(CursorPar);
  size_t at = chars.size();
  for (size_t k = 0; k < chars.size(); ++k)
    if (chars[k].Line == CursorLine && chars[k].Index == std::max(CursorPos - 1, 0)) at = k;
  if (at >= chars.size()) return false;
  auto ends = [&chars](size_t n) {
    const TAttr& a = chars[n].Line->Attrs[chars[n].Index];
    return IsSeparator(chars[n].Line->Text[chars[n].Index]) || Has(a.Flags, afsIsObject) ||
           Has(a.Flags, afsIsInsertpoint);
  };
  // A cursor on a separator, object or insert point checks nothing.
  if (ends(at)) return false;
  size_t first = at, last = at + 1;
  while (first > 0 && !ends(first - 1)) --first;
  while (last < chars.size() && !ends(last)) ++last;
  const bool changed = CheckWord(chars, first, last, true);
  // A repaint is requested only when a misspelling mark changed.
  if (changed) RequestRepaint();
  return changed;
}

// ---------------------------------------------------------------------------------------------
// Page background buffers

TWPPageBackgroundBuffer& TWPRTFTextPaint::GetPageBuffer(int32_t page) {
  // Ranges are 1-based, so page 0 is stored as 1; a hit becomes the most recently used buffer.
  for (auto& b : pageBuffers_)
    if (b.FirstPage <= page + 1 && page + 1 <= b.LastPage) {
      b.UseId = ++pageBufferUseId_;
      return b;
    }
  // Up to three buffers; beyond that the least recently used one is reset to cover this page alone
  // and marked stale.
  constexpr size_t kMaxPageBuffers = 3;
  TWPPageBackgroundBuffer* buffer = nullptr;
  if (pageBuffers_.size() < kMaxPageBuffers) {
    buffer = &pageBuffers_.emplace_back();
  } else {
    buffer = &*std::min_element(pageBuffers_.begin(), pageBuffers_.end(),
                                [](const auto& x, const auto& y) { return x.UseId < y.UseId; });
  }
  buffer->UseId = ++pageBufferUseId_;
  buffer->FirstPage = buffer->LastPage = page + 1;
  buffer->Stale = true;
  return *buffer;
}

bool TWPRTFTextPaint::IsPageBufferValid(int32_t page) const {
  for (const auto& b : pageBuffers_)
    if (b.FirstPage <= page + 1 && page + 1 <= b.LastPage) return !b.Stale;
  return false;
}

void TWPRTFTextPaint::InvalidatePageBuffer(int32_t page) {
  // A negative page marks every buffer stale.
  for (auto& b : pageBuffers_)
    if (page < 0 || (b.FirstPage <= page + 1 && page + 1 <= b.LastPage)) b.Stale = true;
}

void TWPRTFTextPaint::FreePageBuffers() { pageBuffers_.clear(); }

void TWPRTFTextPaint::PreparePageBackground(bool force, int32_t page) {
  if (PaintFlags & pfOff) return;
  // Without a background view every buffer is freed.
  if (!PageBackgroundView) {
    FreePageBuffers();
    return;
  }
  if (!force && IsPageBufferValid(page)) return;
  TWPPageBackgroundBuffer& buffer = GetPageBuffer(page);
  // Marked fresh before it is painted, so the next call with force off reuses it.
  buffer.Stale = false;
  // The page at the screen resolution; the background painter fills it when it paints.
  int32_t w = MulDiv(Header->PageWidth(), ScreenPPI, 1440), h = MulDiv(Header->PageHeight(), ScreenPPI, 1440);
  buffer.Bitmap.Width = std::max(w, 0);
  buffer.Bitmap.Height = std::max(h, 0);
}

}  // namespace kelvra
