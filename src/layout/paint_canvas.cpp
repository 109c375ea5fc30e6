// The canvas sink: the line painter's pieces drawn on the engine's canvas (the physical printer
// and any drawing device), used while no draw callback is set.
#include <algorithm>

#include "layout/line_painter_impl.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "platform/win_math.h"

namespace kelvra {
namespace {

bool Has(uint32_t flags, TOneWrtStyle s) { return (flags & Bit(s)) != 0; }

// Draws each piece at once on the engine's canvas; it holds only a reference to the engine, which
// must outlive it.
class TCanvasPaintSink final : public TLinePaintSink {
 public:
  explicit TCanvasPaintSink(TWPRTFTextPaint& engine) : engine_(engine) {}

  bool FillsBackgrounds() const override { return true; }
  void LineStart(const TLinePaintContext&, PTParagraph, PTLine) override {}
  void LineEnd(const TRect&, PTParagraph, PTLine) override {}

  // Skips the run without a canvas or device handle. Baseline alignment with position update puts
  // the text's baseline at run.Y; a raster printer gets the text without the run's advances, other
  // devices get them through ExtTextOutWithEffect.
  void TextRun(const TPaintRun& run, PTParagraph, PTLine, int32_t) override {
    TCanvas* canvas = engine_.Canvas();
    if (!canvas || !canvas->Handle()) return;
    TDeviceContext& dc = *canvas->Handle();
    dc.SetTextAlign(TA_BASELINE | TA_UPDATECP);
    canvas->MoveTo(run.X, run.Y);
    const bool printing = engine_.PaintFlags & pfPrinting;
    if (engine_.CanvasTechnology == DT_RASPRINTER) {
      // A physical printer places the text by its own widths, from the run's start.
      canvas->MoveTo(run.X, run.Y);
      dc.ExtTextOut(run.X, run.Y, 0, nullptr, run.Text, run.Count, nullptr);
      return;
    }
    uint32_t options = static_cast<uint32_t>(run.Options);
    // While printing, glyphs reaching past the run's rectangle are not clipped.
    if (printing) options &= ~ETO_CLIPPED;
    ExtTextOutWithEffect(engine_, *canvas, run.Advances, run.Count, run.Text, &run.Rect, options);
  }

  // The pen is a twentieth of the font height for a double underline and a tenth otherwise, at
  // least one pen unit, so height 240 gives 12 or 24; printing outside twips mode uses 15 twips at
  // the header's resolution instead, 600 dpi giving 6.
  void Underline(const TPaintRun& run, bool second, const TLinePaintContext& c) override {
    TCanvas* canvas = engine_.Canvas();
    if (!canvas) return;
    const int32_t unit = engine_.PenUnit();
    int32_t pen = engine_.RunDoubleUnderline ? engine_.SelectedFontHeight / 20 : engine_.SelectedFontHeight / 10;
    pen = std::max(pen, unit);
    if ((engine_.PaintFlags & pfPrinting) && !engine_.TwipsMode) {
      const int32_t resY = engine_.Header->ResY > 0 ? engine_.Header->ResY : 96;
      pen = std::max(MulDiv(15, resY, 1440), 1);
    }
    // Two pens below the baseline but at least one pen above the text rectangle's bottom: baseline
    // 1000, pen 6 and bottom 1010 give 1004; a second line sits two pens higher.
    int32_t y = std::min(run.Y + 2 * pen, c.TextRect.Bottom - pen);
    if (second) y -= 2 * pen;
    canvas->Pen.Width = pen;
    canvas->Pen.Style = Has(run.Attr->Flags, afsHyperLink) ? TPenStyle::psDot : TPenStyle::psSolid;
    canvas->MoveTo(run.Rect.Left, y);
    canvas->LineTo(run.Rect.Right, y);
  }

  // A clear brush makes TextRect fill nothing, so the background painter, when set, paints the box
  // first; the position then moves to the box's right edge for the next output.
  void TextBox(const TRect& rect, int32_t x, int32_t y, const std::string& text, TAttr*, int32_t, bool,
               PTParagraph par, PTLine line, int32_t) override {
    TCanvas* canvas = engine_.Canvas();
    if (!canvas || !canvas->Handle()) return;
    canvas->Handle()->SetTextAlign(TA_BASELINE | TA_UPDATECP);
    canvas->MoveTo(x, y);
    if (canvas->Brush.Style == TBrushStyle::bsClear && engine_.HasBackgroundPainter())
      engine_.PaintBackground(canvas, rect, 0, 0, par, line);
    canvas->TextRect(rect, x, y, text);
    canvas->MoveTo(rect.Right, y);
  }

  void Object(const TPaintRun& run, TTextObj& obj, const TRect& rect, PTParagraph, PTLine, int32_t) override {
    // The run's box around the object gets the run's background.
    if (TCanvas* canvas = engine_.Canvas()) engine_.DrawObject(canvas, run.Rect, rect, rect.Width(), rect.Height(), &obj);
  }

  // Sides 0 and 2 are vertical. Solid pieces are filled rectangles in twips mode or at zoom 0 or
  // 100% and above, and pen lines below 100%.
  void BorderPiece(const TBorderPiece& p, TAttr*, PTParagraph, PTLine) override {
    TCanvas* canvas = engine_.Canvas();
    if (!canvas) return;
    const bool vertical = p.Side == 0 || p.Side == 2;
    if (p.Dotted) {
      canvas->Pen.Color = p.Color;
      canvas->Pen.Width = p.Width;
      canvas->Pen.Style = TPenStyle::psDot;
      canvas->MoveTo(p.X1, p.Y1);
      canvas->LineTo(p.X2, p.Y2);
    } else if (engine_.TwipsMode || engine_.Zooming >= 100 || engine_.Zooming == 0) {
      canvas->Brush.Style = TBrushStyle::bsSolid;
      canvas->Brush.Color = p.Color;
      // A vertical piece with X1=X2=100, Y1=0, Y2=500 and Width 15 fills Rect(100, 0, 115, 500).
      canvas->FillRect(vertical ? Rect(p.X1, p.Y1, p.X2 + p.Width, p.Y2) : Rect(p.X1, p.Y1, p.X2, p.Y2 + p.Width));
    } else {
      canvas->Pen.Color = p.Color;
      canvas->Pen.Width = p.Width;
      canvas->Pen.Style = TPenStyle::psSolid;
      canvas->MoveTo(p.X1, p.Y1);
      canvas->LineTo(p.X2, p.Y2);
    }
  }

 private:
  TWPRTFTextPaint& engine_;
};

}  // namespace

std::unique_ptr<TLinePaintSink> MakeCanvasPaintSink(TWPRTFTextPaint& engine) {
  return std::make_unique<TCanvasPaintSink>(engine);
}

void ExtTextOutWithEffect(TWPRTFTextPaint& engine, TCanvas& canvas, const int32_t* advances, int32_t count,
                          const char* text, const TRect* rect, uint32_t options) {
  TDeviceContext* dc = canvas.Handle();
  if (!dc) return;
  // Every output starts at the current position and moves it on.
  auto out = [&](uint32_t opt, const TRect* r) { dc->ExtTextOut(0, 0, opt, r, text, count, advances); };
  auto moveBy = [&](int32_t dx, int32_t dy, TPoint from) { dc->MoveToEx(from.X + dx, from.Y + dy, nullptr); };
  // The effect colour is drawn offset (1,0) and (0,1) from the start; popup then adds the text
  // colour at (-1,-1) and (0,-1), other effects add effect-coloured copies at (0,-1) and (-1,0)
  // and the text colour at (0,0). Only the first output uses the options and rectangle.
  if (engine.TextEffect != wpeffNone) {
    const TPoint at = dc->GetCurrentPosition();
    const TColor textColor = canvas.Font.Color;
    dc->SetTextColor(ColorToRGB(engine.TextEffectColor));
    moveBy(1, 0, at);
    out(options, rect);
    dc->SetBkMode(TRANSPARENT);
    moveBy(0, 1, at);
    out(0, nullptr);
    if (engine.TextEffect == wpeffPopup) {
      dc->SetTextColor(ColorToRGB(textColor));
      moveBy(-1, -1, at);
      out(0, nullptr);
      moveBy(0, -1, at);
      out(0, nullptr);
    } else {
      moveBy(0, -1, at);
      out(0, nullptr);
      moveBy(-1, 0, at);
      out(0, nullptr);
      dc->SetTextColor(ColorToRGB(textColor));
      moveBy(0, 0, at);
      out(0, nullptr);
    }
    return;
  }
  // Printing with a solid brush: the brush fills the rectangle, the text goes out transparent
  // without ETO_OPAQUE, and the brush style returns to solid afterwards.
  if ((engine.PaintFlags & pfPrinting) && canvas.Brush.Style == TBrushStyle::bsSolid && rect) {
    canvas.FillRect(*rect);
    canvas.Brush.Style = TBrushStyle::bsClear;
    dc = canvas.Handle();
    dc->SetBkMode(TRANSPARENT);
    out(options & ~ETO_OPAQUE, rect);
    canvas.Brush.Style = TBrushStyle::bsSolid;
    return;
  }
  out(options, rect);
}

}  // namespace kelvra
