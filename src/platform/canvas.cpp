/*
 * Converts font sizes and draws through a device while keeping the selected font, pen and brush in
 * step with the canvas values. TCanvas remembers what it last selected and only reselects an
 * object whose value changed. Handle() brings all three up to date and is called by each drawing
 * operation before it touches the device. Without a device, Handle() returns nullptr and these
 * operations do nothing.
 */
#include "platform/canvas.h"

#include "platform/win_math.h"

namespace kelvra {

// ---------------------------------------------------------------------------------------------
// TFont

int32_t TFont::Size() const { return -MulDiv(Height, 72, PixelsPerInch); }

// At 96 pixels per inch, 10 points gives -MulDiv(10, 96, 72), which is -13. The negative sign asks
// for character height rather than cell height.
void TFont::SetSize(int32_t points) { Height = -MulDiv(points, PixelsPerInch, 72); }

// Only bold and normal weights are produced, and the remaining TLogFont fields keep their
// defaults.
TLogFont TFont::ToLogFont() const {
  TLogFont lf;
  lf.lfHeight = Height;
  lf.lfWeight = (Style & fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (Style & fsItalic) ? 1 : 0;
  lf.lfUnderline = (Style & fsUnderline) ? 1 : 0;
  lf.lfStrikeOut = (Style & fsStrikeOut) ? 1 : 0;
  lf.lfCharSet = static_cast<uint8_t>(Charset);
  lf.lfFaceName = Name;
  return lf;
}

// ---------------------------------------------------------------------------------------------
// TCanvas

void TCanvas::SetHandle(TDeviceContext* device) {
  // Changing the device clears all three cache flags, so the next operation selects everything
  // into the new device.
  if (device == device_) return;
  device_ = device;
  fontValid_ = penValid_ = brushValid_ = false;
}

TDeviceContext* TCanvas::Handle() {
  if (!device_) return nullptr;
  RequireFont();
  RequirePen();
  RequireBrush();
  return device_;
}

// The whole font value is compared, so any change to its name, height, style, charset or colour
// causes a new selection. The text colour is set here along with the font.
void TCanvas::RequireFont() {
  if (!device_ || (fontValid_ && selectedFont_ == Font)) return;
  device_->SelectFont(Font.ToLogFont());
  device_->SetTextColor(ColorToRGB(Font.Color));
  selectedFont_ = Font;
  fontValid_ = true;
}

void TCanvas::RequirePen() {
  if (!device_ || (penValid_ && selectedPen_ == Pen)) return;
  device_->SelectPen({Pen.Style, Pen.Width, ColorToRGB(Pen.Color)});
  selectedPen_ = Pen;
  penValid_ = true;
}

// The background colour and mode follow the brush: bsClear makes text backgrounds transparent, and
// any other style makes them opaque.
void TCanvas::RequireBrush() {
  if (!device_ || (brushValid_ && selectedBrush_ == Brush)) return;
  device_->SelectBrush({Brush.Style, ColorToRGB(Brush.Color)});
  device_->SetBkColor(ColorToRGB(Brush.Color));
  device_->SetBkMode(Brush.Style == TBrushStyle::bsClear ? TRANSPARENT : OPAQUE);
  selectedBrush_ = Brush;
  brushValid_ = true;
}

// A canvas without a device reports the origin.
TPoint TCanvas::PenPos() { return device_ ? device_->GetCurrentPosition() : TPoint{}; }

void TCanvas::SetPenPos(TPoint p) { MoveTo(p.X, p.Y); }

TSize TCanvas::TextExtent(const std::string& text) {
  TSize size;
  if (!Handle()) return size;
  device_->GetTextExtentPoint32(text.data(), static_cast<int32_t>(text.size()), size);
  return size;
}

// The current position is moved to the end of the text, measured with the same font.
void TCanvas::TextOut(int32_t x, int32_t y, const std::string& text) {
  if (!Handle()) return;
  device_->ExtTextOut(x, y, TextFlags, nullptr, text.data(), static_cast<int32_t>(text.size()), nullptr);
  MoveTo(x + TextWidth(text), y);
}

// The text is clipped to rect and, unless the brush is clear, the rect is filled with the brush
// colour.
void TCanvas::TextRect(const TRect& rect, int32_t x, int32_t y, const std::string& text) {
  if (!Handle()) return;
  uint32_t options = ETO_CLIPPED | TextFlags;
  if (Brush.Style != TBrushStyle::bsClear) options |= ETO_OPAQUE;
  device_->ExtTextOut(x, y, options, &rect, text.data(), static_cast<int32_t>(text.size()), nullptr);
}

// Moving the position selects nothing, so it bypasses Handle().
void TCanvas::MoveTo(int32_t x, int32_t y) {
  if (device_) device_->MoveToEx(x, y, nullptr);
}

void TCanvas::LineTo(int32_t x, int32_t y) {
  if (Handle()) device_->LineTo(x, y);
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
  if (Handle()) device_->Polyline(points.data(), static_cast<int32_t>(points.size()));
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
  if (Handle()) device_->Polygon(points.data(), static_cast<int32_t>(points.size()));
}

void TCanvas::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (Handle()) device_->Rectangle(left, top, right, bottom);
}

void TCanvas::RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t w, int32_t h) {
  if (Handle()) device_->RoundRect(left, top, right, bottom, w, h);
}

void TCanvas::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (Handle()) device_->Ellipse(left, top, right, bottom);
}

void TCanvas::FillRect(const TRect& rect) {
  if (Handle()) device_->FillRect(rect, {Brush.Style, ColorToRGB(Brush.Color)});
}

// The frame is made of four strips, each one unit thick, painted with the brush. For {0,0,10,5}
// the strips are rows 0 and 4 and columns 0 and 9.
void TCanvas::FrameRect(const TRect& r) {
  if (!Handle() || r.IsEmpty()) return;
  const TLogBrush brush{Brush.Style, ColorToRGB(Brush.Color)};
  device_->FillRect({r.Left, r.Top, r.Right, r.Top + 1}, brush);
  device_->FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom}, brush);
  device_->FillRect({r.Left, r.Top, r.Left + 1, r.Bottom}, brush);
  device_->FillRect({r.Right - 1, r.Top, r.Right, r.Bottom}, brush);
}

void TCanvas::StretchDraw(const TRect& rect, const TDeviceBitmap& bitmap) {
  // The whole bitmap is the source rectangle. A bitmap with no width or height is skipped.
  if (!Handle() || bitmap.Width <= 0 || bitmap.Height <= 0) return;
  device_->StretchBitmap(rect, {0, 0, bitmap.Width, bitmap.Height}, bitmap, SRCCOPY);
}

// The bitmap is drawn at its natural size, with its top-left corner at x, y.
void TCanvas::Draw(int32_t x, int32_t y, const TDeviceBitmap& bitmap) {
  StretchDraw({x, y, x + bitmap.Width, y + bitmap.Height}, bitmap);
}

// Without a device, the result is an empty rect.
TRect TCanvas::ClipRect() {
  TRect r;
  if (device_) device_->GetClipBox(r);
  return r;
}

}  // namespace kelvra
