#pragma once
// A page's thumbnail: a small picture of the page drawn from the same items the library writes
// into the page (text, borders, shading, pictures, the page metafile) onto a raster surface.
#include <cstdint>
#include <memory>
#include <utility>

#include "pdfengine/paint_sink.h"
#include "platform/display_list.h"
#include "platform/pictures/bitmap.h"
#include "platform/raster_device.h"

namespace kelvra::pdf {

class TThumbnail final : public TPaintSink {
 public:
  // The longest side of a thumbnail in pixels.
  static constexpr int32_t kSide = 106;

  // A page of widthPx x heightPx page pixels at xRes x yRes dots per inch.
  TThumbnail(double widthPx, double heightPx, int32_t xRes, int32_t yRes);

  void TextRun(const TTextRunItem& run) override;
  void Underline(const TUnderlineItem& u) override;
  void Border(const TBorderItem& b) override;
  void LineStart(const TLineStartItem& l) override;
  // A picture stretched into a rectangle of page pixels. A picture many times the size it is
  // drawn at is sampled down to twice that size first: the thumbnail's work follows its own
  // pixels, not the picture's.
  void Picture(const TBitmap& bitmap, const TWPPDFRect& rect);
  // The decoder's scale step (JpegScaleStep) at which JPEG data of width x height pixels drawn
  // into a rectangle of page pixels still has twice the pixels it is drawn with: the reduced copy
  // to hand to Picture. The step, not the drawn size, names the copy, so that one decode serves
  // every place a picture is drawn at a like size.
  int JpegStep(int32_t width, int32_t height, const TWPPDFRect& rect) const;
  // The pixels a rectangle of page pixels covers on the thumbnail (at least 1 x 1).
  std::pair<int32_t, int32_t> DrawnSize(const TWPPDFRect& rect) const;
  // A recorded surface of listXRes x listYRes device units per inch whose top left corner is at
  // (x, y) page pixels, stretched by sx, sy.
  void Metafile(const TDisplayList& list, double x, double y, double sx, double sy);

  void Pixels(TBitmap& out) { device_->ToBitmap(out); }

 private:
  void Fill(double left, double top, double right, double bottom, TColor color);

  double scaleX_, scaleY_;  // thumbnail pixels per page pixel
  int32_t xRes_, yRes_;
  std::unique_ptr<TRasterDevice> device_;
};

}  // namespace kelvra::pdf
