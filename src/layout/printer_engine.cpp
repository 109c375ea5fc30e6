// Painting one page of a document engine: header, body lines, page objects and footer.
#include "layout/printer_engine.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/header_footers.h"
#include "model/page_starts.h"
#include "model/reference_printer.h"
#include "model/text_header.h"
#include "platform/scoped_value.h"
#include "platform/win_math.h"

namespace kelvra {

namespace {

// The values one page is painted with, shared by the page painter and its worker.
struct TPageJob {
  TCanvas* Canvas = nullptr;
  TRect Rect;
  TPageModeBits Mode = 0;
  int32_t Zoom = 100;
  int32_t PageHeight = 0, TopMargin = 0, BottomMargin = 0;  // twips, after OnMeasurePage
  int32_t PaintResX = 0, PaintResY = 96;                     // device units per inch (non-export)
  int32_t DevTopMargin = 0, DevTextWidth = 0;
};

// y + height of the last line of a chain.
int32_t ChainBottom(PTParagraph chain) {
  PTLine last = TWPRTFText::LastLine(TWPRTFText::LastParagraph(chain));
  return last ? last->Y + last->Height : 0;
}

// The bottom of a formatted header or footer: its last line, or a picture placed in it that
// reaches lower (as measured when the item was formatted).
int32_t ItemBottom(const TWPSpecialTextProperty& item) {
  return std::max(ChainBottom(item.Paragraphs), item.PlacedHeight);
}

// A line of the body and its paragraph.
struct TPageLine {
  PTParagraph Par;
  PTLine Line;
};

}  // namespace

class TPagePainter {
 public:
  TPagePainter(TWPPrinterEngine& printer, TWPRTFTextPaint& engine, const TPageJob& job)
      : p_(printer), e_(engine), job_(job) {}

  bool PaintPageContents(int32_t pageIndex);

 private:
  bool PaintsItem(TWPSpecialTextProperty* item, int32_t pageIndex, bool lastPage, uint8_t lastPageBit) const;
  using TItemPaint = TWPRTFTextPaint::THeaderFooterPaint;
  // Formats a header or footer item for this page, as pagination formatted it, or keeps the
  // layout it had for an earlier page where the item measures as it did there. Answers what was
  // taken from the item's layout on the page before, where the layout stands.
  TItemPaint& FormatItem(TWPSpecialTextProperty& item);
  // Paints the pictures placed on the page that the header and footer printed here (nullptr:
  // none) and the paragraphs starting among the page's lines hold, behind all the page shows.
  void PaintPageObjects(TWPSpecialTextProperty* header, const std::vector<TPageLine>& lines,
                        TWPSpecialTextProperty* footer);
  // Paints the chain's lines that lie within [from, to) of its own y (clipped header or footer);
  // the lines with text left outside are counted for the file's warning.
  void PaintChain(TWPSpecialTextProperty& item, TItemPaint& paint, int64_t from, int64_t to);

  TWPPrinterEngine& p_;
  TWPRTFTextPaint& e_;
  const TPageJob& job_;
};

bool TPagePainter::PaintsItem(TWPSpecialTextProperty* item, int32_t pageIndex, bool lastPage,
                              uint8_t lastPageBit) const {
  return e_.PrintsHeaderFooterOn(pageIndex) && item && !item->IsEmpty() && e_.EditTarget == 0 &&
         (!lastPage || (p_.PrintHeaderFooterOnLastPage & lastPageBit));
}

TPagePainter::TItemPaint& TPagePainter::FormatItem(TWPSpecialTextProperty& item) {
  // Formatted under this page's numbering: its page fields take their widths as printed here, and
  // an item whose fields measure as they did for the page it was last formatted for stays as it
  // is. Its lines are broken from the text area's own left, as pagination broke them, not from
  // where the page is painted: the pictures placed in it stand apart from that origin.
  TRestore<int32_t> origin(e_.PaintOriginX, 0);
  TItemPaint& paint = e_.FormatHeaderFooterForPage(item);
  if (!paint.Bottom) paint.Bottom = ItemBottom(item);
  return paint;
}

void TPagePainter::PaintChain(TWPSpecialTextProperty& item, TItemPaint& paint, int64_t from, int64_t to) {
  if (!paint.Walked || paint.From != from || paint.To != to) {
    // Which lines the room shows, and how many with text it cuts: found once for the layout and
    // the room, not on every page that prints them.
    paint.Lines.clear();
    paint.Cut = 0;
    for (PTParagraph par = item.Paragraphs; par; par = par->Next)
      for (PTLine line = par->FirstLine; line; line = line->Next) {
        if (line->Y < from || int64_t{line->Y} + line->Height > to) {
          if (line->Len > 0 && !(line->Flags & lfCellFiller)) ++paint.Cut;
        } else {
          paint.Lines.emplace_back(par, line);
        }
      }
    paint.Walked = true;
    paint.From = from;
    paint.To = to;
  }
  // What painting needs of the record is taken first: the record lives with the item's layout,
  // which whatever the painted lines ask of the engine may drop. The lines shown fit the room.
  const std::vector<std::pair<PTParagraph, PTLine>> lines = paint.Lines;
  const int cut = paint.Cut;
  // The objects placed in a header or footer stand in it: they are painted with its offset,
  // before the body's lines list their own.
  e_.ObjectWindows.clear();
  for (const auto& [par, line] : lines) {
    e_.PaintingHeaderFooter = 1;
    try {
      e_.PaintLine(par, line);
    } catch (...) {
      e_.PaintingHeaderFooter = 0;
      throw;
    }
    e_.PaintingHeaderFooter = 0;
  }
  e_.PaintPositionedObjects(nullptr, true);
  e_.ObjectWindows.clear();
  e_.NoteHeaderFooterLinesCut(item, cut);
}

void TPagePainter::PaintPageObjects(TWPSpecialTextProperty* header, const std::vector<TPageLine>& lines,
                                    TWPSpecialTextProperty* footer) {
  std::vector<TTextObj*> objects;
  const auto ofItem = [&](TWPSpecialTextProperty* item) {
    if (item)
      for (PTParagraph par = item->Paragraphs; par; par = par->Next) e_.CollectPageObjects(par, objects);
  };
  ofItem(header);
  // A picture of the body stands on the page that holds its paragraph's first line.
  for (const TPageLine& l : lines)
    if (l.Line == l.Par->FirstLine) e_.CollectPageObjects(l.Par, objects);
  ofItem(footer);
  if (objects.empty()) return;
  // The sheet's top-left corner: the paint origin stands at the margins from it; a rectangle of
  // the whole sheet starts at the printer's offsets into it.
  const int32_t ppiZoom = (e_.ScreenPPI > 0 ? e_.ScreenPPI : 96) * job_.Zoom;
  const auto pixels = [ppiZoom](int32_t twips) { return MulDiv(twips, ppiZoom, 1440) / 100; };
  const bool wholeSheet = job_.Mode & (pmExport | pmWholeSheet);
  const int32_t left = wholeSheet ? job_.Rect.Left - pixels(p_.PhysicalOffsetX)
                                  : e_.PaintOriginX - pixels(e_.Header->LeftMargin());
  const int32_t top = wholeSheet ? job_.Rect.Top - pixels(p_.PhysicalOffsetY) : e_.PaintOriginY - pixels(job_.TopMargin);
  e_.PaintPageObjects(objects, e_.ScreenToLayout(left), e_.ScreenToLayout(top));
}

bool TPagePainter::PaintPageContents(int32_t pageIndex) {
  TTextHeader& h = *e_.Header;
  const int32_t zoom = job_.Zoom;
  const int32_t yRes = h.ResY > 0 ? h.ResY : 1440;
  const int32_t zoomedYRes = h.ZoomedResY > 0 && !(job_.Mode & pmExport) ? h.ZoomedResY : yRes;
  const int32_t bodyHeight = MulDiv(job_.PageHeight - job_.TopMargin - job_.BottomMargin, yRes, 1440);

  // Field texts number the page as printed, unless the caller numbers the pages itself.
  const uint8_t savedActive = e_.PageNumberOverride.Active;
  if (!savedActive) {
    e_.PageNumberOverride.Active = 1;
    e_.PageNumberOverride.Number = pageIndex + 1;
    // Pagination's count: counting from the line flags here would walk the document per page.
    e_.PageNumberOverride.Count = e_.PageCount;
  }
  struct RestoreActive {
    TWPRTFTextPaint& e;
    uint8_t active;
    ~RestoreActive() { e.PageNumberOverride.Active = active; }
  } restoreActive{e_, savedActive};

  // Objects are listed afresh as the lines of this page meet their anchors.
  e_.ObjectWindows.clear();
  if (h.MarginMirror() != p_.PageMirror && (job_.Mode & pmWholeSheet) && zoom > 0) {
    const int32_t margin = (pageIndex % 2) ? h.RightMargin() : h.LeftMargin();
    e_.PaintOriginX = MulDiv(margin - p_.PhysicalOffsetX, e_.ScreenPPI, std::max(1, 144000 / zoom)) + job_.Rect.Left;
    e_.ObjectWindows.clear();
  }

  PTParagraph first = nullptr;
  PTLine firstLine = nullptr;
  int32_t position = 0;
  const int32_t lineNumber = e_.GetPageStart(pageIndex, first, firstLine, position);
  // A page added after the text's last one for the floats still waiting there holds no line: its
  // body starts where pagination opened it.
  int64_t floatPageTop = 0;
  const bool floatsOnly = !firstLine && e_.BodyFloats.AddedPageTop(pageIndex, floatPageTop);
  if (!floatsOnly && (!first || !firstLine)) return false;

  // The page is the last one unless a later line starts a page or pages of floats follow the text.
  const bool isLast = e_.IsLastPage(pageIndex);
  bool lastPage = floatsOnly ? isLast : e_.FloatPagesAfterText <= 0;
  if (!floatsOnly) {
    TPageStartScanner scanner = TPageStartScanner::At(first);
    PTParagraph par = first;
    PTLine line = firstLine->Next;
    while (lastPage) {
      while (!line) {
        par = par->Next;
        if (!par) break;
        scanner.Enter(par);
        line = par->FirstLine;
      }
      if (!line) break;
      if (scanner.IsPageStart(line)) lastPage = false;
      line = line->Next;
    }
  }
  const bool events = (job_.Mode & pmEvents) && !(job_.Mode & pmExport);
  TCanvas* canvas = job_.Canvas;

  if (events && p_.OnPaintPage && !(e_.PrintOptions & wpDontPrintWatermark) && canvas) {
    if (TDeviceContext* dc = canvas->Handle()) dc->SetTextAlign(TA_LEFT);
    const int32_t div = std::max(1, 144000 / std::max(1, zoom));
    const int32_t ox = e_.ScreenToLayout(job_.Rect.Left), oy = e_.ScreenToLayout(job_.Rect.Top);
    const TRect pageRect{ox, oy, ox + MulDiv(h.PageBlock.Width, job_.PaintResX, div),
                         oy + MulDiv(h.PageBlock.Height, job_.PaintResY, div)};
    p_.OnPaintPage(p_.Host, canvas, pageRect, MulDiv(job_.PaintResX, zoom, 100), MulDiv(job_.PaintResY, zoom, 100),
                   pageIndex, first, firstLine);
    e_.UpdateCanvasScaling(1);
  }
  if (events && p_.PrintHeader && canvas) {
    if (TDeviceContext* dc = canvas->Handle()) dc->SetTextAlign(TA_LEFT);
    canvas->Brush = TBrush{clWhite, TBrushStyle::bsSolid};
    p_.PrintHeader(p_.Host, canvas, MulDiv(h.LeftMargin() - p_.PhysicalOffsetX, job_.PaintResX, 1440), 0,
                   job_.DevTextWidth, job_.DevTopMargin, pageIndex + 1, lineNumber);
    e_.UpdateCanvasScaling(1);
  }

  // Header: the body moves down by the part of it that does not fit above the top margin.
  int32_t shift = 0;
  // The header and footer choice goes by the page index pagination wrote into the first line (by
  // the page's own on a page of floats).
  TWPSpecialTextProperty* header =
      e_.GetHeaderFooterForPage(first, firstLine, floatsOnly ? pageIndex : firstLine->Page, 0, isLast);
  // The lines pagination gave this page, the first one too: a page that pagination left without
  // lines of its own paints none of the next page's.
  std::vector<TPageLine> lines;
  if (!floatsOnly) {
    PTParagraph par = first;
    const int32_t pageMark = std::min<int32_t>(pageIndex, 0xFFFF);  // the 16-bit mark the lines keep
    for (PTLine line = firstLine; line; line = e_.GetNextLineOfPage(par, line, pageIndex))
      if (line->Page == pageMark) lines.push_back({par, line});
  }
  const PTParagraph lastPar = lines.empty() ? first : lines.back().Par;
  const PTLine lastLine = lines.empty() ? firstLine : lines.back().Line;
  TWPSpecialTextProperty* footer = e_.GetHeaderFooterForPage(lastPar, lastLine, pageIndex, 1, isLast);
  // Pictures placed on the page stand behind its header, body and footer, as its background.
  PaintPageObjects(PaintsItem(header, pageIndex, lastPage, wprHeader) ? header : nullptr, lines,
                   PaintsItem(footer, pageIndex, lastPage, wprFooter) ? footer : nullptr);

  if (PaintsItem(header, pageIndex, lastPage, wprHeader)) {
    TRestore<uint8_t> kind(e_.HeaderFooterKind, 1);
    TItemPaint& paint = FormatItem(*header);
    const int32_t hb = *paint.Bottom;
    const int32_t room = MulDiv(h.TopMargin() - h.MarginHeader(), zoomedYRes, 1440);
    e_.VertScrollOffset = h.PrintHeaderFooterInPageMargins ? std::min(room, hb) : 0;
    // The body keeps its room, as pagination left it: what does not fit of the header is clipped.
    const int32_t above = h.PrintHeaderFooterInPageMargins ? MulDiv(job_.TopMargin - h.MarginHeader(), zoomedYRes, 1440)
                                                          : -MulDiv(h.MarginHeader(), zoomedYRes, 1440);
    int32_t reach = h.PrintHeaderFooterInPageMargins ? std::max(0, hb - above)
                                                     : MulDiv(h.MarginHeader(), zoomedYRes, 1440) + hb;
    const int32_t zoomedBody =
        std::max(0, MulDiv(job_.PageHeight - job_.TopMargin - job_.BottomMargin, zoomedYRes, 1440));
    reach = static_cast<int32_t>(std::min<int64_t>(reach, MaxHeaderFooterReserve(zoomedBody)));
    // The body moves down by no more than pagination left this page's body for its header.
    int64_t headerRoom = 0, footerRoom = 0;
    e_.HeaderFooterReserves(pageIndex, zoomedBody, headerRoom, footerRoom);
    shift = static_cast<int32_t>(std::min<int64_t>(reach, headerRoom));
    // The lines of a header taller than it may be that pass its room are cut.
    PaintChain(*header, paint, INT64_MIN,
               e_.HeaderFooterTextRoom(zoomedBody, MulDiv(job_.TopMargin, zoomedYRes, 1440),
                                       MulDiv(h.MarginHeader(), zoomedYRes, 1440)));
  }

  // Body: the first line (or the top of a page of floats) lands shift below the top margin.
  e_.VertScrollOffset = static_cast<int32_t>(
      std::clamp<int64_t>((floatsOnly ? floatPageTop : int64_t{firstLine->Y}) - shift, INT_MIN, INT_MAX));
  for (const TPageLine& l : lines) e_.PaintLine(l.Par, l.Line);
  // Objects placed at their paragraph float over the lines, so they come after them.
  e_.ListPageFloats(pageIndex);
  e_.PaintPositionedObjects(nullptr, true);

  if (PaintsItem(footer, pageIndex, lastPage, wprFooter)) {
    TRestore<uint8_t> kind(e_.HeaderFooterKind, 2);
    TItemPaint& paint = FormatItem(*footer);
    const int32_t fb = *paint.Bottom;
    int32_t r = fb;
    if (h.PrintHeaderFooterInPageMargins) {
      const int32_t gap = MulDiv(job_.BottomMargin - h.MarginFooter(), yRes, 1440);
      r = (fb > gap ? fb : footer->TextHeight) - gap;
    }
    e_.VertScrollOffset = r - bodyHeight;
    // A footer's lines above its room are cut, as a header's below it.
    PaintChain(*footer, paint,
               int64_t{fb} - e_.HeaderFooterTextRoom(bodyHeight, MulDiv(job_.BottomMargin, yRes, 1440),
                                                     MulDiv(h.MarginFooter(), yRes, 1440)),
               INT64_MAX);
  }

  if (events && p_.PrintFooter && canvas) {
    if (TDeviceContext* dc = canvas->Handle()) dc->SetTextAlign(TA_LEFT);
    canvas->Brush = TBrush{clWhite, TBrushStyle::bsSolid};
    p_.PrintFooter(p_.Host, canvas, MulDiv(h.LeftMargin() - p_.PhysicalOffsetX, job_.PaintResX, 1440),
                   MulDiv(h.PageBlock.Height - h.BottomMargin() - p_.PhysicalOffsetY, job_.PaintResY, 1440),
                   MulDiv(h.PageBlock.TextWidth(), job_.PaintResX, 1440),
                   MulDiv(h.BottomMargin(), job_.PaintResY, 1440), pageIndex + 1, lineNumber);
    e_.UpdateCanvasScaling(1);
  }
  return true;
}

bool TWPPrinterEngine::PaintPageToCanvas(TCanvas* canvas, const TRect& rect, int32_t pageIndex, TPageModeBits mode,
                                         int32_t zoom) {
  if (!Engine) return false;
  TWPRTFTextPaint& e = *Engine;
  // Never while a document is read in, while the engine is busy or already painting a page.
  if (e.Loading || e.Busy || e.PagePrinting) return false;
  // No page comes before the first one (the page starts would answer with the first page).
  if (pageIndex < 0) return false;
  TTextHeader& h = *e.Header;

  TPageJob job;
  job.Rect = rect;
  job.Mode = mode;
  job.Zoom = zoom;
  job.PageHeight = h.PageBlock.Height;  // the sheet as laid out, as pagination reads it
  job.TopMargin = h.TopMargin();
  job.BottomMargin = h.BottomMargin();
  // The engine's page-measure event, the one pagination asks: the page is painted as it was laid out.
  if (e.OnMeasurePage) e.OnMeasurePage(Host, pageIndex, job.PageHeight, job.TopMargin, job.BottomMargin);

  const int32_t savedZoom = e.Zooming;
  const int32_t savedHorzOffset = e.HorzScrollOffset;
  const int32_t savedVertOffset = e.VertScrollOffset;
  const int32_t savedOriginX = e.PaintOriginX, savedOriginY = e.PaintOriginY;
  const int32_t savedPageOffset = e.XPageOffset;
  const TEnginePaintFlags savedFlags = e.PaintFlags;
  const int32_t savedLayoutInch = e.LayoutInch;
  TCanvas* const savedCanvas = e.Canvas();
  e.HorzScrollOffset = 0;
  e.PagePrinting = 1;
  bool result = false;

  auto restore = [&] {
    e.Zooming = savedZoom;
    e.PaintFlags = pfOff;
    e.LayoutInch = savedLayoutInch;
    e.HorzScrollOffset = savedHorzOffset;
    e.VertScrollOffset = savedVertOffset;
    e.XPageOffset = savedPageOffset;
    e.PaintOriginY = savedOriginY;
    e.PaintOriginX = savedOriginX;
    if (AfterPrint) AfterPrint();
    e.MinTextHeight = 0;
    // The canvas goes back while painting is still off: switching canvases with painting on
    // would reformat the whole document after every page.
    if (e.Canvas() != savedCanvas) e.SetCanvas(savedCanvas);
    e.PaintFlags = savedFlags;
    if (job.Canvas)
      if (TDeviceContext* dc = job.Canvas->Handle()) dc->SetTextAlign(TA_LEFT);
    e.PagePrinting = 0;
  };

  try {
    TPagePainter painter(*this, e, job);
    if (mode & pmExport) {
      // The export: the engine's own canvas with the draw callback; zoom and page count stay.
      e.PaintFlags = kPagePaintFlags;
      e.XPageOffset = 0;
      const int32_t ppiZoom = e.ScreenPPI * zoom;
      e.PaintOriginX = MulDiv(h.LeftMargin() - PhysicalOffsetX, ppiZoom, 1440) / 100 + rect.Left;
      e.PaintOriginY = MulDiv(job.TopMargin - PhysicalOffsetY, ppiZoom, 1440) / 100 + rect.Top;
      try {
        result = painter.PaintPageContents(pageIndex);
      } catch (...) {
        e.PaintFlags = 0;
        throw;
      }
      e.PaintFlags = 0;
    } else {
      const int32_t ppi = e.ScreenPPI > 0 ? e.ScreenPPI : 96;
      if (canvas) {
        job.Canvas = canvas;
        e.PaintFlags = pfOff;
        e.SetCanvas(canvas);
        e.XPageOffset = 0;
          const TReferencePrinter& printer = ReferencePrinter();
        if (e.WYSIWYG && printer.DC) {
          job.PaintResX = printer.DC->GetDeviceCaps(LOGPIXELSX);
          job.PaintResY = printer.DC->GetDeviceCaps(LOGPIXELSY);
        } else {
          job.PaintResX = h.ResX;
          job.PaintResY = h.ResY;
        }
        job.DevTopMargin = MulDiv(job.TopMargin, job.PaintResY, 1440);
        job.DevTextWidth = MulDiv(h.PageBlock.TextWidth(), job.PaintResX, 1440);
      }
      // The stored sheet, whatever height the page-measure event gave this page.
      PageDeviceRect = TRect{0, 0, MulDiv(h.PageBlock.Width, job.PaintResX, 1440),
                             MulDiv(h.PageBlock.Height, job.PaintResY, 1440)};
      const bool sheet = mode & pmWholeSheet;
      const int32_t textWidth = h.PageBlock.TextWidth();
      const int32_t bodyTwips = job.PageHeight - job.TopMargin - job.BottomMargin;
      if (zoom == 0 || (mode & (pmFitWidth | pmFitHeight))) {
        const int32_t w = MulDiv(sheet ? h.PageBlock.Width : textWidth, ppi, 1440);
        const int32_t hh = MulDiv(sheet ? job.PageHeight : bodyTwips, ppi, 1440);
        const int32_t zx = w > 0 ? MulDiv(rect.Width(), 100, w) : 0;
        const int32_t zy = hh > 0 ? MulDiv(rect.Height(), 100, hh) : 0;
        if ((mode & pmFitWidth) && (mode & pmFitHeight)) zoom = std::min(zx, zy);
        else if (mode & pmFitHeight) zoom = zy;
        else if (mode & pmFitWidth) zoom = zx;
        // Zoom 0 without a fit bit stays 0 and becomes 100 below.
      }
      if (zoom < 1) zoom = 100;
      job.Zoom = zoom;
      CurrentZoom = zoom;
      const int32_t p = MulDiv(ppi, zoom, 100);
      e.LayoutInch = MulDiv(1440, 100, zoom);
      PagePixelWidth = MulDiv(sheet ? h.PageBlock.Width : textWidth, p, 1440);
      PagePixelHeight = MulDiv(sheet ? job.PageHeight : bodyTwips, p, 1440);
      if (canvas) {
        if (sheet) {
          e.PaintOriginX = MulDiv(h.LeftMargin() - PhysicalOffsetX, ppi * zoom, 1440) / 100 + rect.Left;
          e.PaintOriginY = MulDiv(job.TopMargin - PhysicalOffsetY, ppi * zoom, 1440) / 100 + rect.Top;
        } else {
          e.PaintOriginX = rect.Left;
          e.PaintOriginY = rect.Top;
        }
        e.VertScrollOffset = 0;
        e.PaintFlags = (mode & pmAltPaintFlags) ? kPagePaintFlagsAlt : kPagePaintFlags;
        e.Zooming = zoom;
        e.UpdateCanvasScaling(1);
        if (mode & pmTextAsBars) e.MinTextHeight = e.ScreenToLayout(4);
        e.PageCount = std::max(1, e.GetPageCount());
        e.CurrentPageNumber = pageIndex + 1;
        result = painter.PaintPageContents(pageIndex);
        if (TDeviceContext* dc = canvas->Handle()) e.ResetMapMode(*dc);
        if (mode & pmFrame) {
          canvas->Pen = TPen{clBtnShadow, 1, TPenStyle::psDot};
          canvas->Brush.Style = TBrushStyle::bsClear;
          const int32_t x = e.PaintOriginX, y = e.PaintOriginY;
          canvas->Rectangle(x - 1, y - 1, x - 1 + MulDiv(textWidth, p, 1440) + 2,
                            y - 1 + MulDiv(bodyTwips, p, 1440) + 2);
        }
      }
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return result;
}

}  // namespace kelvra
