#pragma once
// JPEG pictures through libjpeg. The compressed bytes are kept exactly as read (the PDF embeds
// them unchanged); the decoded image is an RGB bitmap for layout and painting.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/pictures/bitmap.h"

namespace kelvra {

class TStream;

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
  // Coded in several scans (progressive, or one scan a component): decoding holds the
  // coefficients of the whole frame, 128 bytes a block, and passes over it once a scan.
  bool MultiScan = false;
  // A side past the 65,500 pixels the decoder takes: the header is read up to the frame's size
  // only, and the data is never decoded, at any size.
  bool SideRefused = false;
};

// The header of JPEG data, without decoding the pixels.
bool ReadJpegInfo(std::string_view data, TJPEGInfo& info, std::string& error);
// The same from a stream's position on: the segments before the frame are skipped by seeking, so
// a header behind long application or comment segments costs a few reads of each.
bool ReadJpegInfo(TStream& stream, TJPEGInfo& info, std::string& error);

// True when a PDF can carry the data unchanged: 8-bit, Huffman-coded (baseline or progressive),
// in a grey, RGB, YCbCr, CMYK or YCCK colour space, with a size the decoder takes. Only within
// the pixel limit does it (JpegFrameTooLarge).
bool JpegPassesThrough(const TJPEGInfo& info);

// True when the frame of JPEG data is past the decoding limit (more than kMaxPicturePixels
// pixels, or a side the decoder refuses): its pixels are never decoded whole, and no PDF carries
// it as it is, since every reader of the PDF would pay for pixels no check could vouch for. It is
// decoded reduced instead (ReduceJpeg), where it can be.
bool JpegFrameTooLarge(const TJPEGInfo& info);

// True when data of that many bytes cannot hold the frame its header gives: a Huffman-coded scan
// codes every block in at least one bit, so data under an eighth of a byte a block is cut short or
// lies about its size. Such data is not decoded at any size: every decode, reduced or only a
// check, reads every block, and the bytes are what bounds its work. Arithmetic coding codes a flat
// block in less than a bit, so its data is held to the rule only past the pixel limit, where a
// reduced decode is the costliest work a picture takes.
bool JpegTooShortForFrame(const TJPEGInfo& info, std::uintmax_t bytes);

// The memory decoding the data holds for the whole frame at any size: the coefficients of every
// block (128 bytes each) for data coded in several scans, nothing for data in one scan.
std::uintmax_t JpegCoefficientBytes(const TJPEGInfo& info);

// How a frame past the pixel limit is decoded reduced: the first of the decoder's steps (2, 4, 8)
// at which it comes within the limit, the size it then has, and the memory the decoding takes for
// a while (the reduced pixels, one byte each for grey data and three for colour, and the whole
// frame's coefficients for data in several scans). Step 0 when no step can decode it: a side the
// decoder refuses, a frame that even an eighth leaves past the limit, coefficients past what the
// decoder may hold.
struct TJpegReduction {
  int Step = 0;
  int32_t Width = 0, Height = 0;
  std::uintmax_t DecodingBytes = 0;
};
TJpegReduction JpegReduction(const TJPEGInfo& info);

// The quality a reduced copy is written at: the reduction, not the encoding, is what it loses.
constexpr int kReducedJpegQuality = 90;

// New JPEG data in place of data whose frame is past the pixel limit: the frame decoded at the
// step JpegReduction gives and encoded at kReducedJpegQuality (grey data stays grey). False, with
// error, for data within the limit, data too short for its frame (JpegTooShortForFrame), a frame
// no step can decode, data in several scans whose scans times blocks pass a bound of work (a few
// ordinary progressive scans of a frame at the limit), and data that fails to decode.
bool ReduceJpeg(std::string_view data, std::string& out, std::string& error);

// Compresses width x height RGB triples (top row first) at quality 1-100 (baseline, 4:2:0).
bool EncodeJpeg(int32_t width, int32_t height, const uint8_t* rgb, int quality, std::string& out,
                std::string& error);

// Checks JPEG data whose frame is within the pixel limit as a decode would, without its pixels:
// every block is read, at an eighth of each side and a row at a time, so data the decoder refuses
// is refused here too, while all it holds beside the data is a row and, for data in several scans,
// the frame's coefficients (JpegCoefficientBytes). False, with error, for data too short for its
// frame (JpegTooShortForFrame), a frame past the limit, and data that fails to decode; info, when
// given, gets the header and the decoder's warnings.
bool CheckJpeg(std::string_view data, std::string& error, TJPEGInfo* info = nullptr);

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

// Decodes JPEG data at 1/step of its size (step 1, 2, 4 or 8), for a small copy of a picture the
// document holds. Data whose frame is too large (JpegFrameTooLarge) is not decoded at any step
// here: only ReduceJpeg, bounded by the data's bytes, decodes such a frame. Errors as DecodeJpeg's.
bool DecodeJpegScaled(std::string_view data, int step, TBitmap& out, std::string& error);

// A JPEG picture: its bytes, its header and the decoded bitmap. Data a PDF can carry unchanged
// may be kept undecoded (its bitmap empty), once checked (CheckJpeg). A frame past the decoding
// limit is never kept as it is: it is decoded reduced (ReduceJpeg) and the picture holds the new,
// smaller JPEG data in its place, undecoded, at the size of the frame it stands for; data that
// cannot be reduced is refused. The bytes are shared between copies.
class TJPEGImage final : public TGraphic {
 public:
  bool Empty() const override { return !data_ || data_->empty(); }
  // The frame's size, which a reduced copy keeps: it is drawn as large as the frame it stands for.
  int32_t Width() const override { return width_; }
  int32_t Height() const override { return height_; }
  // A JPEG's size is that of its data; the setters are ignored.
  void SetWidth(int32_t) override {}
  void SetHeight(int32_t) override {}
  // Reads and decodes the rest of the stream; raises EInvalidGraphic with the decoder's message
  // when the data cannot be decoded, nor reduced (the image is then empty).
  void LoadFromStream(TStream& stream) override;
  void LoadFromBytes(std::string data);
  // The same for bytes someone else holds too. keepUndecoded: data a PDF can carry unchanged is
  // checked and kept undecoded (whoever needs its pixels decodes them from the bytes). Data too
  // short for its frame is refused.
  void LoadFromShared(std::shared_ptr<const std::string> data, bool keepUndecoded);
  // Writes the JPEG bytes unchanged.
  void SaveToStream(TStream& stream) const override;
  std::unique_ptr<TGraphic> Clone() const override;

  // The JPEG bytes: as read, or those of the reduced copy of a frame past the limit.
  const std::string& Data() const;
  std::shared_ptr<const std::string> SharedData() const { return data_; }
  // Empty for a picture kept undecoded.
  const TBitmap& Bitmap() const { return bitmap_; }
  // The header of Data().
  const TJPEGInfo& Info() const { return info_; }
  bool Grayscale() const { return info_.ColorSpace == TJPEGColorSpace::Grayscale; }
  // The step the data was reduced by (2, 4 or 8); 1 for data as read.
  int ReducedBy() const { return reducedBy_; }

 private:
  // Holds data with its header for a frame of width x height (the bitmap is the caller's); the
  // change notice.
  void Take(std::shared_ptr<const std::string> data, const TJPEGInfo& info, int32_t width, int32_t height,
            int reducedBy);
  // Empties the image and raises EInvalidGraphic.
  [[noreturn]] void Refuse(const std::string& error);

  std::shared_ptr<const std::string> data_;
  TBitmap bitmap_;
  TJPEGInfo info_;
  int32_t width_ = 0, height_ = 0;
  int reducedBy_ = 1;
};

}  // namespace kelvra
