#pragma once
// A raster picture. Whatever the source depth, pixels are kept as 24-bit RGB triples, top row
// first, which is what painting, the raster canvas and the PDF's /DeviceRGB images all want;
// PixelFormat tells the depth the picture was read with.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/colors.h"
#include "platform/pictures/graphic.h"

namespace kelvra {

namespace pictures {
struct DecodedImage;
}
struct TDeviceBitmap;

enum class TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

class TBitmap final : public TGraphic {
 public:
  TBitmap() = default;
  // A white bitmap of the given size (EInvalidGraphic beyond the picture limits).
  TBitmap(int32_t width, int32_t height);

  bool Empty() const override { return width_ == 0 || height_ == 0; }
  int32_t Width() const override { return width_; }
  int32_t Height() const override { return height_; }
  // Size setters crop or pad with white, never scale. A negative value counts as 0; a size
  // beyond the picture limits raises EInvalidGraphic and leaves the bitmap as it was.
  void SetWidth(int32_t value) override { SetSize(value, height_); }
  void SetHeight(int32_t value) override { SetSize(width_, value); }
  void SetSize(int32_t width, int32_t height);

  TPixelFormat PixelFormat() const { return pixelFormat_; }
  // The pixels are 24-bit already; setting pf24bit (or pfDevice) only records the new format.
  // Reducing the depth is not offered: raises EInvalidGraphic.
  void SetPixelFormat(TPixelFormat format);

  // Pixel access. Pixel() answers -1 outside the bitmap; SetPixel() ignores such positions.
  TColor Pixel(int32_t x, int32_t y) const;
  void SetPixel(int32_t x, int32_t y, TColor color);
  // Row y (0 = top) as Width() RGB triples; nullptr outside the bitmap.
  uint8_t* ScanLine(int32_t y);
  const uint8_t* ScanLine(int32_t y) const;
  // All rows, top first, 3 * Width() bytes each, no padding.
  const std::vector<uint8_t>& Bits() const;
  // Takes decoded pixels (3 * width * height bytes, top row first).
  void Adopt(int32_t width, int32_t height, std::vector<uint8_t> rgb, TPixelFormat format);

  // Painting state the picture objects keep with the bitmap.
  bool Transparent = false;
  TColor TransparentColor = clDefault;

  // A BMP file (file header first) from the stream's position to its end. An empty stream
  // gives an empty bitmap.
  void LoadFromStream(TStream& stream) override;
  // A BMP file: 24 bits per pixel, rows bottom-up. An empty bitmap writes nothing.
  void SaveToStream(TStream& stream) const override;
  // The copy shares the pixels until either bitmap changes them: objects showing one picture
  // file many times hold its pixels once.
  std::unique_ptr<TGraphic> Clone() const override;

  // A BMP file held in memory.
  void LoadFromBytes(std::string_view data);
  // A device-independent bitmap without file header: info header, colour table, pixel rows.
  void LoadFromDIB(std::string_view data);
  // A device-dependent bitmap from raw bits: rows top-down, each padded to 16 bits; planes
  // must be 1 (the only layout documents carry).
  void LoadFromDDB(int32_t width, int32_t height, int32_t planes, int32_t bitsPerPixel, std::string_view bits);

  // Takes the picture of another bitmap or the decoded image of a JPEG; an empty source empties
  // this bitmap. Other graphics raise EInvalidGraphic.
  void Assign(const TGraphic& source);
  void Clear();

 private:
  void LoadDecoded(const std::function<pictures::DecodedImage()>& decode);

  int32_t width_ = 0;
  int32_t height_ = 0;
  TPixelFormat pixelFormat_ = TPixelFormat::pfDevice;
  // The pixels, shared between copies; a change first takes a copy of its own (PixelsToChange).
  std::shared_ptr<std::vector<uint8_t>> rgb_;
  std::vector<uint8_t>& PixelsToChange();
};

// The bitmap's pixels in the form a device takes for a transfer.
TDeviceBitmap ToDeviceBitmap(const TBitmap& bitmap);

// A bitmap drawn for a page (an object painted into one, a picture written into the PDF) keeps
// within this many pixels: a document chooses the sizes it shows things at, and a picture past
// it is drawn at a reduced scale.
constexpr int64_t kMaxDrawnBitmapPixels = 16'000'000;
// The size a width x height bitmap is drawn at: within kMaxDrawnBitmapPixels and maxSide pixels
// a side, the aspect kept, at least 1 x 1. A size within both stays as it is.
void FitDrawnBitmapSize(int32_t& width, int32_t& height, int32_t maxSide = kMaxPictureSide);

}  // namespace kelvra
