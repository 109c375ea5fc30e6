#pragma once
// JPEG pictures through libjpeg. The compressed bytes are kept exactly as read (the PDF embeds
// them unchanged); the decoded image is an RGB bitmap for layout and painting.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/pictures/bitmap.h"

namespace kelvra {

// The colour space of the JPEG data before conversion to RGB.
enum class TJPEGColorSpace { Unknown, Grayscale, RGB, YCbCr, CMYK, YCCK };

struct TJPEGInfo {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Components = 0;
  TJPEGColorSpace ColorSpace = TJPEGColorSpace::Unknown;
  bool Progressive = false;
  bool AdobeInverted = false;  // CMYK stored inverted, as Adobe's writers do
  int Warnings = 0;            // recoverable flaws in the data, kept off the terminal
  int BitsPerComponent = 8;
  bool Arithmetic = false;     // arithmetic coding
  int64_t Blocks = 0;          // the 8 x 8 blocks of all components, each after its subsampling
};

// The header of JPEG data, without decoding the pixels.
bool ReadJpegInfo(std::string_view data, TJPEGInfo& info, std::string& error);

// True when a PDF can carry the data unchanged: 8-bit, Huffman-coded (baseline or progressive),
// in a grey, RGB, YCbCr, CMYK or YCCK colour space, with a size.
bool JpegPassesThrough(const TJPEGInfo& info);

// True when the frame of JPEG data is past the decoding limit (more than kMaxPicturePixels
// pixels): its pixels are never decoded, not for the page nor at a reduced size for a small copy.
// A PDF may still carry such data unchanged (JpegPassesThrough).
bool JpegFrameTooLarge(const TJPEGInfo& info);

// True when data of that many bytes cannot hold the frame its header gives, past the decoding
// limit: a scan codes every block in at least one bit, so data under an eighth of a byte a block
// is cut short or lies about its size. Such data is never decoded, and no PDF carries it either:
// every reader of the PDF would spend minutes decoding a frame of missing data. A frame within
// the limit is decoded, which tells what it holds.
bool JpegTooShortForFrame(const TJPEGInfo& info, std::uintmax_t bytes);

// Compresses width x height RGB triples (top row first) at quality 1-100 (baseline, 4:2:0).
bool EncodeJpeg(int32_t width, int32_t height, const uint8_t* rgb, int quality, std::string& out,
                std::string& error);

// Decodes JPEG data from memory into a 24-bit bitmap. Errors are returned, never printed and
// never fatal to the process: on failure the result is false, error says why and out is left
// as it was. Grayscale, RGB, YCbCr, CMYK and YCCK data all come out as RGB.
bool DecodeJpeg(std::string_view data, TBitmap& out, std::string& error, TJPEGInfo* info = nullptr,
                int64_t maxPixels = kMaxPicturePixels);

// The decoder's reduced sizes are 1/1, 1/2, 1/4 and 1/8 of the frame, each side rounded up. The
// largest of those steps (1, 2, 4 or 8) at which a width x height frame still has at least
// minWidth x minHeight pixels: a small copy for a small drawing costs a fraction of the whole
// decode.
int JpegScaleStep(int64_t width, int64_t height, int32_t minWidth, int32_t minHeight);

// Decodes JPEG data at 1/step of its size (step 1, 2, 4 or 8). Data whose frame is too large
// (JpegFrameTooLarge) is not decoded at any step: a reduced decode still reads every block of
// the frame. Errors as DecodeJpeg's.
bool DecodeJpegScaled(std::string_view data, int step, TBitmap& out, std::string& error);

// A JPEG picture: its bytes, its header and the decoded bitmap. A picture beyond the decoding
// limits (JpegFrameTooLarge) whose data a PDF can carry unchanged is kept undecoded, unless its
// data is too short for its frame (JpegTooShortForFrame): it has its bytes and its size but an
// empty bitmap. The bytes are shared between copies.
class TJPEGImage final : public TGraphic {
 public:
  bool Empty() const override { return !data_ || data_->empty(); }
  int32_t Width() const override { return bitmap_.Empty() ? info_.Width : bitmap_.Width(); }
  int32_t Height() const override { return bitmap_.Empty() ? info_.Height : bitmap_.Height(); }
  // A JPEG's size is that of its data; the setters are ignored.
  void SetWidth(int32_t) override {}
  void SetHeight(int32_t) override {}
  // Reads and decodes the rest of the stream; raises EInvalidGraphic with the decoder's message
  // when the data cannot be decoded (the image is then empty). Data too large to decode that a
  // PDF can carry unchanged, and whose bytes can hold its frame, is kept undecoded.
  void LoadFromStream(TStream& stream) override;
  void LoadFromBytes(std::string data);
  // The same for bytes someone else holds too. keepUndecoded: data a PDF can carry unchanged is
  // kept undecoded at any size (whoever needs its pixels decodes them from the bytes).
  void LoadFromShared(std::shared_ptr<const std::string> data, bool keepUndecoded);
  // Writes the JPEG bytes unchanged.
  void SaveToStream(TStream& stream) const override;
  std::unique_ptr<TGraphic> Clone() const override;

  // The JPEG bytes exactly as read.
  const std::string& Data() const;
  std::shared_ptr<const std::string> SharedData() const { return data_; }
  // Empty for a picture kept undecoded.
  const TBitmap& Bitmap() const { return bitmap_; }
  const TJPEGInfo& Info() const { return info_; }
  bool Grayscale() const { return info_.ColorSpace == TJPEGColorSpace::Grayscale; }

 private:
  std::shared_ptr<const std::string> data_;
  TBitmap bitmap_;
  TJPEGInfo info_;
};

}  // namespace kelvra
