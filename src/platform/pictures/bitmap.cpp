/*
 * Keeps a raster picture as a shared buffer of RGB triples, top row first, with its width, height
 * and the depth it was read with. Every change goes through PixelsToChange, which copies the
 * buffer while a Clone or Assign still shares it, and ends with Changed. Loading decodes BMP, DIB
 * or DDB data into a pictures::DecodedImage that Adopt takes over, and saving writes an
 * uncompressed 24-bit BMP. ToDeviceBitmap and FitDrawnBitmapSize prepare a bitmap for a device.
 */
#include "platform/pictures/bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/canvas.h"
#include "platform/pictures/bmp_decoder.h"
#include "platform/pictures/byte_reader.h"
#include "platform/pictures/jpeg_image.h"
#include "platform/streams.h"

namespace kelvra {

TBitmap::TBitmap(int32_t width, int32_t height) { SetSize(width, height); }

void TBitmap::SetSize(int32_t width, int32_t height) {
  // Negative sizes become 0; an unchanged size returns before any allocation and sends no Changed.
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  // Checked before anything is replaced, so a size past the limits raises with the old pixels,
  // size and format intact.
  CheckPictureSize(width, height);
  auto rgb = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0xFF);
  // Copies the overlap of old and new rows; the rest stays 0xFF white. From 4x2 to 2x3, keep is 6
  // bytes, two rows are copied and the third row is white. With an old width of 0, keep is 0 and
  // the loop never reads the absent old buffer.
  const size_t keep = static_cast<size_t>(std::min(width, width_)) * 3;
  for (int32_t y = 0; keep > 0 && y < std::min(height, height_); ++y)
    std::memcpy(rgb->data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3,
                rgb_->data() + static_cast<size_t>(y) * static_cast<size_t>(width_) * 3, keep);
  rgb_ = std::move(rgb);
  width_ = width;
  height_ = height;
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format != TPixelFormat::pf24bit && format != TPixelFormat::pfDevice)
    throw EInvalidGraphic("Bitmaps are kept at 24 bits per pixel");
  if (format == pixelFormat_) return;
  pixelFormat_ = format;
  Changed();
}

TColor TBitmap::Pixel(int32_t x, int32_t y) const {
  const uint8_t* row = ScanLine(y);
  // ScanLine gives null for rows outside, so the two checks together answer -1 for any position
  // outside the bitmap.
  if (!row || x < 0 || x >= width_) return -1;
  const uint8_t* p = row + static_cast<size_t>(x) * 3;
  return RGB(p[0], p[1], p[2]);
}

void TBitmap::SetPixel(int32_t x, int32_t y, TColor color) {
  uint8_t* row = ScanLine(y);
  if (!row || x < 0 || x >= width_) return;
  uint8_t* p = row + static_cast<size_t>(x) * 3;
  // Bytes are stored red, green, blue, the order Pixel reads back with RGB().
  const TColor c = ColorToRGB(color);
  p[0] = GetRValue(c);
  p[1] = GetGValue(c);
  p[2] = GetBValue(c);
  Changed();
}

uint8_t* TBitmap::ScanLine(int32_t y) {
  if (y < 0 || y >= height_ || width_ == 0) return nullptr;
  // Goes through PixelsToChange, so a row pointer taken for writing never points into a buffer
  // another bitmap still shares.
  return PixelsToChange().data() + static_cast<size_t>(y) * static_cast<size_t>(width_) * 3;
}

const uint8_t* TBitmap::ScanLine(int32_t y) const {
  if (y < 0 || y >= height_ || width_ == 0) return nullptr;
  return rgb_->data() + static_cast<size_t>(y) * static_cast<size_t>(width_) * 3;
}

const std::vector<uint8_t>& TBitmap::Bits() const {
  static const std::vector<uint8_t> kNone;
  return rgb_ ? *rgb_ : kNone;
}

std::vector<uint8_t>& TBitmap::PixelsToChange() {
  // A missing buffer becomes an empty one; a buffer still held by a clone or an assigned bitmap is
  // copied first, so the change reaches only this bitmap.
  if (!rgb_) rgb_ = std::make_shared<std::vector<uint8_t>>();
  else if (rgb_.use_count() > 1) rgb_ = std::make_shared<std::vector<uint8_t>>(*rgb_);
  return *rgb_;
}

void TBitmap::Adopt(int32_t width, int32_t height, std::vector<uint8_t> rgb, TPixelFormat format) {
  // Both checks run before any member changes, so a raise leaves the bitmap as it was.
  CheckPictureSize(width, height);
  if (rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
    throw EInvalidGraphic("Pixel buffer does not match the bitmap size");
  rgb_ = std::make_shared<std::vector<uint8_t>>(std::move(rgb));
  width_ = width;
  height_ = height;
  pixelFormat_ = format;
  Changed();
}

void TBitmap::Clear() {
  // An already empty bitmap returns without sending Changed.
  if (width_ == 0 && height_ == 0 && pixelFormat_ == TPixelFormat::pfDevice) return;
  rgb_.reset();
  width_ = height_ = 0;
  pixelFormat_ = TPixelFormat::pfDevice;
  Changed();
}

void TBitmap::LoadFromStream(TStream& stream) { LoadFromBytes(*stream.ReadRestShared()); }

void TBitmap::LoadFromBytes(std::string_view data) {
  if (data.empty()) {
    Clear();
    return;
  }
  LoadDecoded([&] { return pictures::DecodeBmpFile(data); });
}

void TBitmap::LoadFromDIB(std::string_view data) {
  LoadDecoded([&] { return pictures::DecodeDib(data); });
}

void TBitmap::LoadFromDDB(int32_t width, int32_t height, int32_t planes, int32_t bitsPerPixel,
                          std::string_view bits) {
  LoadDecoded([&] { return pictures::DecodeDdb(width, height, planes, bitsPerPixel, bits); });
}

void TBitmap::LoadDecoded(const std::function<pictures::DecodedImage()>& decode) {
  pictures::DecodedImage img;
  try {
    // Only EInvalidGraphic empties the bitmap; any other exception passes through with the old
    // picture, and a raise from Adopt also leaves it untouched.
    img = decode();
  } catch (const EInvalidGraphic&) {
    Clear();  // a failed load leaves no half picture behind
    throw;
  }
  Adopt(img.width, img.height, std::move(img.rgb), img.format);
}

void TBitmap::SaveToStream(TStream& stream) const {
  if (Empty()) return;
  // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, stride 16, one zero
  // byte of padding per row.
  const uint32_t stride = (static_cast<uint32_t>(width_) * 3 + 3) & ~3u;
  const uint32_t imageSize = stride * static_cast<uint32_t>(height_);
  std::string out;
  // 54 bytes is the 14-byte file header plus the 40-byte info header written below.
  out.reserve(54 + imageSize);
  out += "BM";
  pictures::AppendLE32(out, 54 + imageSize);
  pictures::AppendLE32(out, 0);
  pictures::AppendLE32(out, 54);
  pictures::AppendLE32(out, 40);
  pictures::AppendLE32(out, static_cast<uint32_t>(width_));
  pictures::AppendLE32(out, static_cast<uint32_t>(height_));
  pictures::AppendLE16(out, 1);
  pictures::AppendLE16(out, 24);
  pictures::AppendLE32(out, 0);  // BI_RGB
  pictures::AppendLE32(out, imageSize);
  pictures::AppendLE32(out, 3780);  // 96 pixels per inch
  pictures::AppendLE32(out, 3780);
  pictures::AppendLE32(out, 0);
  pictures::AppendLE32(out, 0);
  // Rows go out bottom row first and each pixel as blue, green, red, the order BMP uses at 24
  // bits.
  for (int32_t y = height_ - 1; y >= 0; --y) {
    const uint8_t* row = ScanLine(y);
    for (int32_t x = 0; x < width_; ++x) {
      const uint8_t* p = row + static_cast<size_t>(x) * 3;
      out.push_back(static_cast<char>(p[2]));
      out.push_back(static_cast<char>(p[1]));
      out.push_back(static_cast<char>(p[0]));
    }
    out.append(stride - static_cast<uint32_t>(width_) * 3, '\0');
  }
  stream.WriteString(out);
}

std::unique_ptr<TGraphic> TBitmap::Clone() const {
  auto copy = std::make_unique<TBitmap>();
  copy->width_ = width_;
  copy->height_ = height_;
  copy->pixelFormat_ = pixelFormat_;
  copy->rgb_ = rgb_;
  copy->Transparent = Transparent;
  copy->TransparentColor = TransparentColor;
  return copy;
}

void TBitmap::Assign(const TGraphic& source) {
  // Self-assignment returns at once; a JPEG is taken through its decoded Bitmap, and an empty
  // source clears this bitmap.
  if (&source == this) return;
  const TBitmap* bitmap = dynamic_cast<const TBitmap*>(&source);
  if (!bitmap) {
    if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(&source)) bitmap = &jpeg->Bitmap();
  }
  if (!bitmap) throw EInvalidGraphic("Cannot assign this picture to a bitmap");
  if (bitmap->Empty()) {
    Clear();
    return;
  }
  Transparent = bitmap->Transparent;
  TransparentColor = bitmap->TransparentColor;
  width_ = bitmap->width_;
  height_ = bitmap->height_;
  pixelFormat_ = bitmap->pixelFormat_;
  rgb_ = bitmap->rgb_;  // shared until either changes them
  Changed();
}

TDeviceBitmap ToDeviceBitmap(const TBitmap& bitmap) {
  TDeviceBitmap out;
  out.Width = bitmap.Width();
  out.Height = bitmap.Height();
  const std::vector<uint8_t>& rgb = bitmap.Bits();
  // Each triple packs into one word as 0xRRGGBB, red in the high byte; an empty bitmap gives no
  // pixels.
  out.Pixels.resize(rgb.size() / 3);
  for (size_t i = 0; i < out.Pixels.size(); ++i)
    out.Pixels[i] = (uint32_t{rgb[i * 3]} << 16) | (uint32_t{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
  return out;
}

void FitDrawnBitmapSize(int32_t& width, int32_t& height, int32_t maxSide) {
  if (width <= 0 || height <= 0) return;
  const int64_t pixels = int64_t{width} * height;
  if (pixels <= kMaxDrawnBitmapPixels && width <= maxSide && height <= maxSide) return;
  // One scale keeps the aspect: the square root brings the area to the pixel limit, and the side
  // ratios cap it further. For 8000x4000 with maxSide 10000, scale is sqrt(0.5) = 0.7071 and the
  // size becomes 5656x2828, truncation keeping it under 16,000,000.
  double scale = std::sqrt(static_cast<double>(kMaxDrawnBitmapPixels) / static_cast<double>(pixels));
  scale = std::min({scale, double(maxSide) / width, double(maxSide) / height});
  width = std::max(1, static_cast<int32_t>(width * scale));
  height = std::max(1, static_cast<int32_t>(height * scale));
}

}  // namespace kelvra
