#include "pdfengine/pdf_images.h"

#include <nettle/sha2.h>

#include <algorithm>

#include "pdfengine/pdf_syntax.h"
#include "platform/canvas.h"
#include "platform/pictures/bitmap.h"
#include "platform/pictures/jpeg_image.h"

namespace kelvra::pdf {
namespace {

// Nearest-pixel copy of a bitmap at a reduced size.
std::unique_ptr<TBitmap> Scaled(const TBitmap& source, int32_t w, int32_t h) {
  auto out = std::make_unique<TBitmap>(w, h);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* src = source.ScanLine(static_cast<int32_t>(int64_t{y} * source.Height() / h));
    uint8_t* dst = out->ScanLine(y);
    for (int32_t x = 0; x < w; ++x) {
      const int64_t sx = int64_t{x} * source.Width() / w;
      std::copy_n(src + sx * 3, 3, dst + x * 3);
    }
  }
  return out;
}

// The most the reduced copies of one document's pictures take together: the pixels of one
// picture at the decoding limit.
constexpr size_t kMaxReducedBytes = static_cast<size_t>(kMaxPicturePixels) * 3;

bool ValidSize(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

}  // namespace

int JpegQualityFromProperty(int32_t value) {
  static constexpr int kQualities[] = {0, 10, 25, 50, 75, 100};
  // The property travels with bit 7 cleared; anything beyond the list means no JPEG.
  value &= 0x7F;
  return value >= 0 && value <= 5 ? kQualities[value] : 0;
}

std::string TImageTable::Digest(char kind, int32_t width, int32_t height, std::string_view data) {
  bytesChecked_ += data.size();
  sha256_ctx ctx;
  sha256_init(&ctx);
  std::string head = std::string(1, kind) + std::to_string(width) + "x" + std::to_string(height) + ":";
  sha256_update(&ctx, head.size(), reinterpret_cast<const uint8_t*>(head.data()));
  sha256_update(&ctx, data.size(), reinterpret_cast<const uint8_t*>(data.data()));
  uint8_t out[SHA256_DIGEST_SIZE];
  sha256_digest(&ctx, sizeof out, out);
  return std::string(reinterpret_cast<char*>(out), sizeof out);
}

TImageUse TImageTable::Write(const std::string& key, int32_t width, int32_t height, const std::string& dict,
                             std::string_view data, bool compress, std::string_view innerFilter) {
  auto it = written_.find(key);
  if (it != written_.end()) return it->second;
  TImageUse use{writer_.Reserve(), width, height};
  std::string d = " /Type /XObject /Subtype /Image /Width " + Int(width) + " /Height " + Int(height) + dict;
  writer_.Stream(use.Object, d, data, "image " + Int(use.Object), compress ? TCompression::Flate : TCompression::None,
                 innerFilter);
  written_.emplace(key, use);
  return use;
}

TImageUse TImageTable::Jpeg(std::string_view data) {
  const auto [known, added] = jpegs_.try_emplace({data.data(), data.size()});
  if (!added) return known->second;
  TJPEGInfo info;
  std::string error;
  if (!ReadJpegInfo(data, info, error)) return {};
  // No image past the pixel limit goes into the PDF, where every reader would pay for its pixels:
  // such data goes in reduced, as the readers keep it.
  std::string reduced;
  if (JpegFrameTooLarge(info)) {
    if (!ReduceJpeg(data, reduced, error) || !ReadJpegInfo(reduced, info, error)) return {};
    data = reduced;
  }
  // Readers take 8-bit Huffman-coded data in the three colour spaces; anything else is decoded
  // and written as pixels, and only then do the decoding limits apply.
  if (settings_.ConvertJpegData || !JpegPassesThrough(info)) {
    TBitmap decoded;
    if (!DecodeJpeg(data, decoded, error)) return {};
    return known->second = Bitmap(decoded);
  }
  const char* space = "/DeviceRGB";
  switch (info.ColorSpace) {
    case TJPEGColorSpace::Grayscale: space = "/DeviceGray"; break;
    case TJPEGColorSpace::RGB:
    case TJPEGColorSpace::YCbCr: space = "/DeviceRGB"; break;
    case TJPEGColorSpace::CMYK:
    case TJPEGColorSpace::YCCK: space = "/DeviceCMYK"; break;
    default: break;
  }
  std::string dict = std::string(" /ColorSpace ") + space + " /BitsPerComponent 8";
  // Adobe's writers store CMYK inverted; the decode array turns it back.
  if (info.AdobeInverted) dict += " /Decode [1 0 1 0 1 0 1 0]";
  return known->second =
             Write(Digest('J', info.Width, info.Height, data), info.Width, info.Height, dict, data, false, "/DCTDecode");
}

void TImageTable::ForgetBitmapMadeForOneDrawing() {
  if (!lastKnown_) return;
  const auto it = bitmaps_.find(lastKnown_);
  if (it != bitmaps_.end() && it->second.Drawn.expired()) bitmaps_.erase(it);
  lastKnown_ = nullptr;
}

TImageUse TImageTable::Picture(const std::shared_ptr<const TBitmap>& bitmap) {
  ForgetBitmapMadeForOneDrawing();
  if (!bitmap || bitmap->Empty()) return {};
  const uint8_t* pixels = bitmap->Bits().data();
  // The pixels kept for an entry live, so no other picture's can be at their address.
  if (const auto it = bitmaps_.find(pixels); it != bitmaps_.end() && it->second.Pixels->Width() == bitmap->Width() &&
                                            it->second.Pixels->Height() == bitmap->Height())
    return it->second.Use;
  auto kept = std::make_shared<TBitmap>();
  kept->Assign(*bitmap);
  const TImageUse use = Written(*kept);
  bitmaps_[pixels] = TKnownBitmap{std::move(kept), bitmap, use};
  lastKnown_ = pixels;
  return use;
}

TImageUse TImageTable::Written(const TBitmap& bitmap) {
  int32_t w = bitmap.Width(), h = bitmap.Height();
  FitDrawnBitmapSize(w, h);
  if (w == bitmap.Width() && h == bitmap.Height()) return Bitmap(bitmap);
  return Bitmap(*Scaled(bitmap, w, h));
}

TImageUse TImageTable::Rgb(int32_t width, int32_t height, std::string_view rgb) {
  if (!ValidSize(width, height) || rgb.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 3) return {};
  rgb = rgb.substr(0, static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  const std::string key = Digest(settings_.JpegQuality > 0 ? 'Q' : 'R', width, height, rgb);
  if (auto it = written_.find(key); it != written_.end()) return it->second;
  const std::string dict = " /ColorSpace /DeviceRGB /BitsPerComponent 8";
  if (settings_.JpegQuality > 0) {
    std::string jpeg, error;
    if (EncodeJpeg(width, height, reinterpret_cast<const uint8_t*>(rgb.data()), settings_.JpegQuality, jpeg, error))
      return Write(key, width, height, dict, jpeg, false, "/DCTDecode");
  }
  return Write(key, width, height, dict, rgb, true, {});
}

TImageUse TImageTable::Bitmap(const TBitmap& bitmap) {
  const auto& bits = bitmap.Bits();
  return Rgb(bitmap.Width(), bitmap.Height(),
             std::string_view(reinterpret_cast<const char*>(bits.data()), bits.size()));
}

TImageUse TImageTable::Device(const TDeviceBitmap& bitmap) {
  if (!ValidSize(bitmap.Width, bitmap.Height) ||
      bitmap.Pixels.size() < static_cast<size_t>(bitmap.Width) * static_cast<size_t>(bitmap.Height))
    return {};
  std::string rgb(static_cast<size_t>(bitmap.Width) * static_cast<size_t>(bitmap.Height) * 3, '\0');
  for (size_t i = 0, n = rgb.size() / 3; i < n; ++i) {
    const uint32_t p = bitmap.Pixels[i];
    rgb[3 * i] = static_cast<char>((p >> 16) & 0xFF);
    rgb[3 * i + 1] = static_cast<char>((p >> 8) & 0xFF);
    rgb[3 * i + 2] = static_cast<char>(p & 0xFF);
  }
  return Rgb(bitmap.Width, bitmap.Height, rgb);
}

std::shared_ptr<const TBitmap> TImageTable::ReducedJpeg(const TImageUse& image, std::string_view data, int step) {
  const TReducedKey key{image.Object, step};
  if (auto it = reduced_.find(key); it != reduced_.end()) {
    if (it->second.Pixels) reducedUse_.splice(reducedUse_.begin(), reducedUse_, it->second.Use);
    return it->second.Pixels;
  }
  // Data that does not decode is remembered as such, so that it is not read again either.
  TReducedCopy& copy = reduced_[key];
  auto decoded = std::make_shared<TBitmap>();
  std::string error;
  if (!image.Object || !DecodeJpegScaled(data, step, *decoded, error)) return nullptr;
  const size_t bytes = decoded->Bits().size();
  // The copies drawn longest ago make room (the decoder's own limit keeps any one copy within
  // the bound).
  while (!reducedUse_.empty() && reducedBytes_ + bytes > kMaxReducedBytes) {
    const auto oldest = reduced_.find(reducedUse_.back());
    reducedBytes_ -= oldest->second.Pixels->Bits().size();
    reduced_.erase(oldest);
    reducedUse_.pop_back();
  }
  copy.Pixels = std::move(decoded);
  reducedUse_.push_front(key);
  copy.Use = reducedUse_.begin();
  reducedBytes_ += bytes;
  return copy.Pixels;
}

}  // namespace kelvra::pdf
