/*
 * Draws a reduced picture of a page onto a raster device from the page's layout items: filled
 * rectangles, text runs, underlines, borders, line shading, bitmaps and display lists. The
 * constructor fixes the thumbnail size and the scale from page pixels to thumbnail pixels. Every
 * later call draws in page pixels, and the device's surface scale shrinks them. Metafile changes
 * that scale for one list and then restores it, so items drawn afterwards use the base scale
 * again.
 */
#include "pdfengine/thumbnail.h"

#include <algorithm>
#include <cmath>

#include "platform/pictures/jpeg_image.h"

namespace kelvra::pdf {

TThumbnail::TThumbnail(double widthPx, double heightPx, int32_t xRes, int32_t yRes) : xRes_(xRes), yRes_(yRes) {
  // Sizes below one pixel are raised to 1, so the divisions below stay finite.
  widthPx = std::max(1.0, widthPx);
  heightPx = std::max(1.0, heightPx);
  // The page's shape as it shows in points, fitted into the thumbnail square.
  const double wIn = widthPx / std::max(1, xRes), hIn = heightPx / std::max(1, yRes);
  // Dividing by each axis's resolution gives inches, so unequal x and y resolutions keep the
  // page's true shape. E.g. 1275 x 1650 pixels at 150 dpi is 8.5 x 11 inches: the height becomes
  // kSide and the width round(8.5 x kSide / 11).
  const double fit = kSide / std::max(wIn, hIn);
  const int32_t w = std::clamp<int32_t>(static_cast<int32_t>(std::lround(wIn * fit)), 1, kSide);
  const int32_t h = std::clamp<int32_t>(static_cast<int32_t>(std::lround(hIn * fit)), 1, kSide);
  // scaleX_ and scaleY_ map page pixels to thumbnail pixels; DrawnSize and Metafile reuse them.
  scaleX_ = w / widthPx;
  scaleY_ = h / heightPx;
  TDeviceSpec spec;
  spec.XPixelsPerInch = std::max(1, xRes);
  spec.YPixelsPerInch = std::max(1, yRes);
  device_ = std::make_unique<TRasterDevice>(w, h, spec);
  // The device draws in page pixels; the surface shows them small.
  device_->SetSurfaceScale(scaleX_, scaleY_);
}

void TThumbnail::Fill(double left, double top, double right, double bottom, TColor color) {
  // Edges round outward, so a fractional rectangle still covers every pixel it touches.
  device_->FillRect({static_cast<int32_t>(std::floor(left)), static_cast<int32_t>(std::floor(top)),
                     static_cast<int32_t>(std::ceil(right)), static_cast<int32_t>(std::ceil(bottom))},
                    {TBrushStyle::bsSolid, color});
}

void TThumbnail::TextRun(const TTextRunItem& run) {
  if (run.Background != clNone) Fill(run.Rect.Left, run.Rect.Top, run.Rect.Right, run.Rect.Bottom, run.Background);
  if (run.DrawsNoGlyph || run.Chars.empty()) return;
  TLogFont font;
  // Without a pixel height, the point size is converted to pixels at the vertical resolution; e.g.
  // 12 points at 96 dpi gives 16.
  const int32_t height = run.FontHeight > 0 ? run.FontHeight : run.Size * yRes_ / 72;
  // The height is clamped to 1..100000 and stored negated.
  font.lfHeight = -std::clamp(height, 1, 100000);
  font.lfWeight = (run.Style & pisBold) ? FW_BOLD : FW_NORMAL;
  font.lfItalic = (run.Style & pisItalic) ? 1 : 0;
  font.lfStrikeOut = (run.Style & pisStrikeOut) ? 1 : 0;
  font.lfCharSet = static_cast<uint8_t>(run.Charset);
  font.lfFaceName = run.FontName.empty() ? std::string("Arial") : std::string(run.FontName);
  try {
    device_->SelectFont(font);
  } catch (const EFontNotFound&) {
    return;  // a face that cannot be had leaves the thumbnail without that text
  }
  device_->SetTextColor(run.Color);
  device_->SetBkMode(TRANSPARENT);
  device_->SetTextAlign(TA_BASELINE);
  // If the text output itself finds no font, the run is skipped in the same way.
  try {
    device_->ExtTextOut(run.Rect.Left, run.BaselineY, 0, nullptr, run.Chars.data(),
                        static_cast<int32_t>(run.Chars.size()), run.Advances.empty() ? nullptr : run.Advances.data());
  } catch (const EFontNotFound&) {
  }
}

void TThumbnail::Underline(const TUnderlineItem& u) {
  const double size = u.FontHeight > 0 ? u.FontHeight : u.Size * yRes_ / 72.0;
  // The thickness is 5% of the font size with a one-pixel floor; e.g. a 40-pixel font gives 2.
  Fill(u.Rect.Left, u.Y, u.Rect.Right, u.Y + std::max(1.0, size * 0.05), u.Color);
}

void TThumbnail::Border(const TBorderItem& b) {
  if (b.Width <= 0 || b.Length <= 0) return;
  const TWPPDFRect& r = b.Rect;
  // Inner borders sit two widths inside the rectangle's edge.
  const double w = b.Width, inset = b.Inner ? 2 * w : 0;
  switch (b.Kind) {
    case pikBorderLeft: Fill(r.Left + inset, b.Y, r.Left + inset + w, b.Y + b.Length, b.Color); break;
    case pikBorderRight: Fill(r.Right - w - inset, b.Y, r.Right - inset, b.Y + b.Length, b.Color); break;
    case pikBorderTop:
    // Top and bottom both draw a horizontal bar w high, starting at b.Y.
    case pikBorderBottom: Fill(r.Left + inset, b.Y, r.Left + inset + b.Length, b.Y + w, b.Color); break;
    default: break;
  }
}

void TThumbnail::LineStart(const TLineStartItem& l) {
  if (l.Shading != clNone) Fill(l.Rect.Left, l.Rect.Top, l.Rect.Right, l.Rect.Bottom, l.Shading);
}

std::pair<int32_t, int32_t> TThumbnail::DrawnSize(const TWPPDFRect& rect) const {
  auto pixels = [](double span, double scale) {
    // The absolute value lets reversed rectangles count. The result is clamped to 1..1e6, and a
    // non-finite span gives 1.
    const double n = std::ceil(std::abs(span) * scale);
    return std::isfinite(n) ? static_cast<int32_t>(std::clamp(n, 1.0, 1e6)) : 1;
  };
  return {pixels(rect.Right - rect.Left, scaleX_), pixels(rect.Bottom - rect.Top, scaleY_)};
}

namespace {

// The bitmap's pixels for the device, every pixel or, when it is more than twice the size
// wanted, one pixel in the middle of each cell of a width x height grid.
TDeviceBitmap Sampled(const TBitmap& bitmap, int32_t width, int32_t height) {
  // Bitmaps no more than twice the wanted size pass whole.
  if (bitmap.Width() <= 2 * width && bitmap.Height() <= 2 * height) return ToDeviceBitmap(bitmap);
  width = std::min(width, bitmap.Width());
  height = std::min(height, bitmap.Height());
  TDeviceBitmap out;
  out.Width = width;
  out.Height = height;
  out.Pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  const uint8_t* rgb = bitmap.Bits().data();
  for (int32_t y = 0; y < height; ++y) {
    // Picks the source row in the middle of each cell; e.g. 1000 rows reduced to 100 uses rows 5,
    // 15, 25 and so on.
    const int64_t sy = (2 * int64_t{y} + 1) * bitmap.Height() / (2 * int64_t{height});
    for (int32_t x = 0; x < width; ++x) {
      const int64_t sx = (2 * int64_t{x} + 1) * bitmap.Width() / (2 * int64_t{width});
      // Reads Bits as packed rows of three bytes per pixel, putting the first byte of each pixel
      // highest in the 32-bit value.
      const uint8_t* p = rgb + (sy * bitmap.Width() + sx) * 3;
      out.Pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
  }
  return out;
}

}  // namespace

void TThumbnail::Picture(const TBitmap& bitmap, const TWPPDFRect& rect) {
  if (bitmap.Empty()) return;
  const auto [w, h] = DrawnSize(rect);
  // Asks for twice the drawn size, so the device still has detail to scale down from.
  const TDeviceBitmap pixels = Sampled(bitmap, 2 * w, 2 * h);
  device_->StretchBitmap({rect.Left, rect.Top, rect.Right, rect.Bottom}, {0, 0, pixels.Width, pixels.Height}, pixels,
                         SRCCOPY);
}

int TThumbnail::JpegStep(int32_t width, int32_t height, const TWPPDFRect& rect) const {
  const auto [w, h] = DrawnSize(rect);
  // The JPEG scale step targets the same doubled size that Picture samples to.
  return JpegScaleStep(width, height, 2 * w, 2 * h);
}

void TThumbnail::Metafile(const TDisplayList& list, double x, double y, double sx, double sy) {
  // The list maps its logical units onto its own device units; those are drawn here at the
  // thumbnail's size, from the list's corner on the page.
  const double lx = std::max(1, list.XPixelsPerInch), ly = std::max(1, list.YPixelsPerInch);
  // Maps list units to thumbnail pixels in three steps: sx, sy to the list's device units,
  // xRes_/lx from the list's resolution to the page's, then scaleX_ to the thumbnail. The origin
  // x, y is scaled to the thumbnail in the same way.
  device_->SetSurfaceScale(scaleX_ * sx * xRes_ / lx, scaleY_ * sy * yRes_ / ly, x * scaleX_, y * scaleY_);
  // SaveDC and RestoreDC keep any state the list sets from reaching later items.
  const int saved = device_->SaveDC();
  list.Play(*device_);
  device_->RestoreDC(saved);
  device_->SetSurfaceScale(scaleX_, scaleY_);
}

}  // namespace kelvra::pdf
