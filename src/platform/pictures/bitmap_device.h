#pragma once
// A device that draws onto a bitmap at 96 pixels per inch: the surface objects paint into when
// the PDF takes them as pictures. It fills rectangles and stretches bitmaps, the two things
// objects draw; text and lines are measured but not rasterised. Coordinates are device pixels
// (the mapping is not applied).
#include "platform/measuring_device.h"
#include "platform/pictures/bitmap.h"

namespace kelvra {

class TBitmapDevice final : public TMeasuringDevice {
 public:
  // Draws onto bitmap (not owned), which must outlive the device.
  explicit TBitmapDevice(TBitmap& bitmap);

  bool FillRect(const TRect& rect, const TLogBrush& brush) override;
  bool Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  bool StretchBitmap(const TRect& dest, const TRect& source, const TDeviceBitmap& bitmap, uint32_t rop) override;

 private:
  void Fill(TRect rect, TColor color);
  TBitmap& bitmap_;
  TLogBrush brush_;
};

}  // namespace kelvra
