// Filling and stretching onto a bitmap.
#include "platform/pictures/bitmap_device.h"

#include <algorithm>

namespace kelvra {

namespace {

// Only the size comes from the bitmap; resolution and kind keep their 96 dpi display defaults, so
// text is measured as on the host's canvas.
TDeviceSpec SpecFor(const TBitmap& bitmap) {
  TDeviceSpec spec;
  spec.Width = bitmap.Width();
  spec.Height = bitmap.Height();
  return spec;
}

// Device rectangle of two logical corners, normalised.
TRect ToDevice(const TDeviceContext& dc, const TRect& r) {
  // The corners are mapped separately and sorted, so a mapping that flips an axis still gives Left
  // <= Right and Top <= Bottom.
  const TPoint a = dc.LPtoDP({r.Left, r.Top});
  const TPoint b = dc.LPtoDP({r.Right, r.Bottom});
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

}  // namespace

// Holds a reference: the bitmap must outlive the device, and the device's extent is the size the
// bitmap had at construction.
TBitmapDevice::TBitmapDevice(TBitmap& bitmap) : TMeasuringDevice(SpecFor(bitmap)), bitmap_(bitmap) {}

void TBitmapDevice::Fill(TRect r, TColor color) {
  // Clamped to the bitmap, with Right and Bottom exclusive; an empty or wholly outside rectangle
  // leaves both loops unrun.
  r.Left = std::max(r.Left, 0);
  r.Top = std::max(r.Top, 0);
  r.Right = std::min(r.Right, bitmap_.Width());
  r.Bottom = std::min(r.Bottom, bitmap_.Height());
  const TColor rgb = ColorToRGB(color);
  // The value from ColorToRGB holds red in its low byte and blue in bits 16 to 23.
  const uint8_t red = rgb & 0xFF, green = (rgb >> 8) & 0xFF, blue = (rgb >> 16) & 0xFF;
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    uint8_t* row = bitmap_.ScanLine(y);
    for (int32_t x = r.Left; x < r.Right; ++x) {
      row[x * 3] = red;
      row[x * 3 + 1] = green;
      row[x * 3 + 2] = blue;
    }
  }
}

bool TBitmapDevice::FillRect(const TRect& rect, const TLogBrush& brush) {
  // A bsClear brush paints nothing but still reports success.
  if (brush.Style != TBrushStyle::bsClear) Fill(ToDevice(*this, rect), brush.Color);
  return true;
}

bool TBitmapDevice::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  TMeasuringDevice::Rectangle(left, top, right, bottom);
  const TLogBrush& brush = SelectedBrush();
  if (brush.Style != TBrushStyle::bsClear) Fill(ToDevice(*this, {left, top, right, bottom}), brush.Color);
  return true;
}

bool TBitmapDevice::StretchBitmap(const TRect& dest, const TRect& source, const TDeviceBitmap& bitmap, uint32_t) {
  const TRect d = ToDevice(*this, dest);
  // Source sizes beyond any bitmap are cut, so the products below stay within 64 bits.
  const int64_t sw = std::min<int64_t>(int64_t{source.Right} - source.Left, 1 << 30);
  const int64_t sh = std::min<int64_t>(int64_t{source.Bottom} - source.Top, 1 << 30);
  // The target may reach far outside the bitmap: 64-bit sizes, only the visible part walked.
  const int64_t dw = int64_t{d.Right} - d.Left, dh = int64_t{d.Bottom} - d.Top;
  // Empty targets, sources or pictures draw nothing and still succeed; a pixel vector shorter than
  // Width x Height fails instead.
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || bitmap.Width <= 0 || bitmap.Height <= 0) return true;
  if (bitmap.Pixels.size() < static_cast<size_t>(bitmap.Width) * static_cast<size_t>(bitmap.Height)) return false;
  const int32_t x0 = std::max(d.Left, 0), x1 = std::min(d.Right, bitmap_.Width());
  const int32_t y0 = std::max(d.Top, 0), y1 = std::min(d.Bottom, bitmap_.Height());
  // Nearest source pixel for each target pixel.
  for (int32_t y = y0; y < y1; ++y) {
    // Scales the row's offset in the target down to the source: target rows 0..200 from source
    // rows 0..100 put row 150 on source row 150*100/200 = 75. Source rows outside the picture are
    // skipped.
    const int64_t sy = source.Top + ((int64_t{y} - d.Top) * sh) / dh;
    if (sy < 0 || sy >= bitmap.Height) continue;
    uint8_t* row = bitmap_.ScanLine(y);
    for (int32_t x = x0; x < x1; ++x) {
      const int64_t sx = source.Left + ((int64_t{x} - d.Left) * sw) / dw;
      if (sx < 0 || sx >= bitmap.Width) continue;
      // Pixels arrive packed as 0xRRGGBB, the layout ToDeviceBitmap makes, and are split back into
      // red, green and blue.
      const uint32_t p = bitmap.Pixels[static_cast<size_t>(sy * bitmap.Width + sx)];
      row[x * 3] = static_cast<uint8_t>(p >> 16);
      row[x * 3 + 1] = static_cast<uint8_t>(p >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(p);
    }
  }
  return true;
}

}  // namespace kelvra
