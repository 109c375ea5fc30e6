#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "jpeg_fixtures.h"
#include "platform/pictures/jpeg_image.h"
#include "platform/pictures/picture.h"
#include "platform/streams.h"

namespace kelvra {
namespace {

using test::EncodeFlatGrayJpeg;
using test::EncodeJpeg;

// Lossy coding moves flat colours a little; a few steps are tolerated.
void ExpectNear(TColor actual, int r, int g, int b, int tolerance = 6) {
  EXPECT_NEAR(GetRValue(actual), r, tolerance);
  EXPECT_NEAR(GetGValue(actual), g, tolerance);
  EXPECT_NEAR(GetBValue(actual), b, tolerance);
}

TEST(Jpeg, GrayscaleDecodesToRgb) {
  // 16 x 8: left block black-ish 40, right block 200.
  std::string pixels;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) pixels.push_back(static_cast<char>(x < 8 ? 40 : 200));
  const std::string jpeg = EncodeJpeg(16, 8, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, pixels);
  TBitmap bmp;
  std::string error;
  TJPEGInfo info;
  ASSERT_TRUE(DecodeJpeg(jpeg, bmp, error, &info)) << error;
  EXPECT_EQ(info.ColorSpace, TJPEGColorSpace::Grayscale);
  EXPECT_EQ(bmp.Width(), 16);
  EXPECT_EQ(bmp.Height(), 8);
  ExpectNear(bmp.Pixel(3, 3), 40, 40, 40);
  ExpectNear(bmp.Pixel(12, 3), 200, 200, 200);
}

TEST(Jpeg, RgbDecodesAndKeepsItsBytes) {
  std::string pixels;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool left = x < 8, top = y < 8;
      pixels += top ? (left ? std::string("\xFF\x00\x00", 3) : std::string("\x00\xFF\x00", 3))
                    : (left ? std::string("\x00\x00\xFF", 3) : std::string("\xFF\xFF\xFF", 3));
    }
  const std::string jpeg = EncodeJpeg(16, 16, 3, JCS_RGB, JCS_YCbCr, pixels);
  TJPEGImage image;
  TMemoryStream in(jpeg);
  image.LoadFromStream(in);
  EXPECT_EQ(image.Data(), jpeg);  // unchanged, for the PDF
  EXPECT_EQ(image.Info().ColorSpace, TJPEGColorSpace::YCbCr);
  const TBitmap& bmp = image.Bitmap();
  ExpectNear(bmp.Pixel(2, 2), 255, 0, 0, 12);
  ExpectNear(bmp.Pixel(12, 2), 0, 255, 0, 12);
  ExpectNear(bmp.Pixel(2, 12), 0, 0, 255, 12);
  ExpectNear(bmp.Pixel(12, 12), 255, 255, 255, 12);
  TMemoryStream out;
  image.SaveToStream(out);
  EXPECT_EQ(out.Data(), jpeg);

  // A bitmap takes the decoded image; a picture can hold the JPEG itself.
  TBitmap copy;
  copy.Assign(image);
  EXPECT_EQ(copy.Width(), 16);
  TPicture pic;
  pic.SetGraphic(&image);
  EXPECT_TRUE(pic.HasJPEG());
  EXPECT_EQ(pic.Height(), 16);

  // Progressive files decode the same.
  const std::string progressive = EncodeJpeg(16, 16, 3, JCS_RGB, JCS_YCbCr, pixels, true);
  TJPEGImage p;
  p.LoadFromBytes(progressive);
  EXPECT_TRUE(p.Info().Progressive);
  ExpectNear(p.Bitmap().Pixel(12, 2), 0, 255, 0, 12);
}

TEST(Jpeg, CmykAndYcckDecodeToRgb) {
  // Adobe's convention, which libjpeg's writer marks with its Adobe segment: ink stored
  // inverted, 255 = none. Left: pure cyan ink; right: no ink but 50 % black.
  std::string pixels;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      pixels += x < 8 ? std::string("\x00\xFF\xFF\xFF", 4) : std::string("\xFF\xFF\xFF\x80", 4);
  for (J_COLOR_SPACE stored : {JCS_CMYK, JCS_YCCK}) {
    SCOPED_TRACE(stored == JCS_CMYK ? "CMYK" : "YCCK");
    const std::string jpeg = EncodeJpeg(16, 8, 4, JCS_CMYK, stored, pixels);
    TBitmap bmp;
    std::string error;
    TJPEGInfo info;
    ASSERT_TRUE(DecodeJpeg(jpeg, bmp, error, &info)) << error;
    EXPECT_EQ(info.ColorSpace, stored == JCS_CMYK ? TJPEGColorSpace::CMYK : TJPEGColorSpace::YCCK);
    EXPECT_TRUE(info.AdobeInverted);
    ExpectNear(bmp.Pixel(3, 3), 0, 255, 255, 12);
    ExpectNear(bmp.Pixel(12, 3), 128, 128, 128, 12);
  }
}

TEST(Jpeg, CorruptDataGivesAnErrorNotAnExit) {
  std::string pixels(8 * 8, '\x80');
  const std::string good = EncodeJpeg(8, 8, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, pixels);
  std::string badPrecision = good;
  const size_t sof = good.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  badPrecision[sof + 4] = 12;  // 12-bit samples: not this library's build
  std::string badHuffman = good;
  // Destroy the huffman table definition (after SOI, APP0, DQT): its class byte.
  const size_t dht = good.find("\xFF\xC4");
  ASSERT_NE(dht, std::string::npos);
  badHuffman[dht + 4] = 0x7F;
  const std::vector<std::pair<const char*, std::string>> bad = {
      {"empty", ""},
      {"not a JPEG", "this is plain text, not a picture"},
      {"start marker only", "\xFF\xD8"},
      {"unsupported precision", badPrecision},
      {"broken huffman table", badHuffman},
      {"header only", good.substr(0, dht)},
  };
  for (const auto& [name, bytes] : bad) {
    SCOPED_TRACE(name);
    TBitmap bmp(3, 3);
    std::string error;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(DecodeJpeg(bytes, bmp, error));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(bmp.Width(), 3);  // left as it was
    TJPEGImage image;
    EXPECT_THROW(image.LoadFromBytes(bytes), EInvalidGraphic);
    EXPECT_TRUE(image.Empty());
  }
}

TEST(Jpeg, TruncatedDataDecodesQuietlyWithAWarning) {
  std::string pixels;
  for (int i = 0; i < 64 * 64; ++i) pixels.push_back(static_cast<char>((i * 37) % 251));
  const std::string good = EncodeJpeg(64, 64, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, pixels);
  const std::string cut = good.substr(0, good.size() / 2);
  TBitmap bmp;
  std::string error;
  TJPEGInfo info;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(DecodeJpeg(cut, bmp, error, &info)) << error;
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_GT(info.Warnings, 0);
  EXPECT_EQ(bmp.Width(), 64);
}

// The check of data a PDF takes as it is finds what a whole decode finds, reading every block
// without the frame's pixels: data the decoder refuses is refused, data it reads with warnings (a
// cut end, restart markers out of order) passes with them. It also refuses what no decode is let
// near: Huffman-coded data under a bit a block, and a frame past the pixel limit.
TEST(Jpeg, CheckFindsWhatADecodeFinds) {
  std::string noise;
  for (int i = 0; i < 64 * 64 * 3; ++i) noise.push_back(static_cast<char>((i * 37) % 251));
  const std::string colour = EncodeJpeg(64, 64, 3, JCS_RGB, JCS_YCbCr, noise);
  const std::string progressive = EncodeJpeg(64, 64, 3, JCS_RGB, JCS_YCbCr, noise, true);
  const std::string cmyk = EncodeJpeg(64, 48, 4, JCS_CMYK, JCS_CMYK, noise);
  const std::string grey = EncodeJpeg(64, 64, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, noise.substr(0, 64 * 64));
  // A scan that names a Huffman table the data never defines (the compressor defines 0 and 1).
  std::string undefinedTable = grey;
  const size_t sos = grey.find("\xFF\xDA");
  ASSERT_NE(sos, std::string::npos);
  undefinedTable[sos + 6] = 0x33;
  // Restart markers after every unit, the first two swapped.
  std::string swapped = test::CompressJpeg(
      64, 64, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, 75, false,
      [&](int y) { return reinterpret_cast<JSAMPROW>(noise.data()) + static_cast<size_t>(y) * 64; },
      [](jpeg_compress_struct& cinfo) { cinfo.restart_interval = 1; });
  const size_t rst0 = swapped.find("\xFF\xD0"), rst1 = swapped.find("\xFF\xD1");
  ASSERT_NE(rst1, std::string::npos);
  std::swap(swapped[rst0 + 1], swapped[rst1 + 1]);
  const struct {
    const char* name;
    std::string data;
    bool decodes, checks, warns;
    bool kept;  // by a picture that keeps it undecoded: checked, or past the limit decoded reduced
  } cases[] = {
      {"colour", colour, true, true, false, true},
      {"progressive", progressive, true, true, false, true},
      {"cmyk", cmyk, true, true, false, true},
      {"flat, the least data", test::FlatJpeg(1000, 800, 4, false), true, true, false, true},
      {"flat progressive, the least data", test::FlatJpeg(1000, 800, 3, true), true, true, false, true},
      {"cut in its scan", colour.substr(0, colour.size() * 2 / 3), true, true, true, true},
      {"progressive, cut in its scans", progressive.substr(0, progressive.size() * 2 / 3), true, true, true, true},
      {"restart markers out of order", swapped, true, true, true, true},
      {"a scan names an undefined table", undefinedTable, false, false, false, false},
      {"header only", grey.substr(0, sos), false, false, false, false},
      {"too short for its frame", test::WithFrameSize(EncodeFlatGrayJpeg(16, 16, 0x80), 1000, 1000), true, false,
       false, false},
      {"past the pixel limit", EncodeFlatGrayJpeg(7100, 7100, 0x80), false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    TJPEGInfo decoded, checked;
    TBitmap pixels;
    EXPECT_EQ(DecodeJpeg(c.data, pixels, error, &decoded), c.decodes) << error;
    error.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(CheckJpeg(c.data, error, &checked), c.checks) << error;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(error.empty(), c.checks);
    if (c.checks) {
      EXPECT_EQ(checked.Warnings > 0, c.warns);
      if (c.decodes) {
        EXPECT_EQ(checked.Warnings, decoded.Warnings);
      }
    }
    // A picture kept undecoded for the PDF is checked so.
    TJPEGImage image;
    const auto data = std::make_shared<const std::string>(c.data);
    if (!c.kept) {
      EXPECT_THROW(image.LoadFromShared(data, true), EInvalidGraphic);
      EXPECT_TRUE(image.Empty());
    } else {
      ASSERT_NO_THROW(image.LoadFromShared(data, true));
      EXPECT_TRUE(image.Bitmap().Empty());
      if (c.checks) {
        EXPECT_EQ(image.SharedData(), data);
      }
    }
  }
}

TEST(Jpeg, PixelLimitApplies) {
  std::string pixels(64 * 64, '\x20');
  const std::string jpeg = EncodeJpeg(64, 64, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, pixels);
  TBitmap bmp;
  std::string error;
  EXPECT_FALSE(DecodeJpeg(jpeg, bmp, error, nullptr, 1000));
  EXPECT_NE(error.find("too large"), std::string::npos);
}

// A picture above the decoding limit is kept as the JPEG data of its copy decoded at half its
// sides, at the size of its frame; one whose data is not read either way is refused.
TEST(Jpeg, AboveThePixelLimitKeptAsAReducedCopy) {
  const std::string big = EncodeFlatGrayJpeg(7100, 7100, 0x80);  // 50.4 million pixels
  TJPEGImage image;
  ASSERT_NO_THROW(image.LoadFromBytes(big));
  EXPECT_FALSE(image.Empty());
  EXPECT_EQ(image.Width(), 7100);
  EXPECT_EQ(image.Height(), 7100);
  EXPECT_TRUE(image.Bitmap().Empty());
  EXPECT_EQ(image.ReducedBy(), 2);
  EXPECT_NE(image.Data(), big);
  EXPECT_EQ(image.Info().Width, 3550);
  EXPECT_EQ(image.Info().Height, 3550);
  EXPECT_TRUE(image.Grayscale());
  TBitmap pixels;
  std::string error;
  ASSERT_TRUE(DecodeJpeg(image.Data(), pixels, error)) << error;
  ExpectNear(pixels.Pixel(1775, 1775), 0x80, 0x80, 0x80, 2);
  const std::unique_ptr<TGraphic> copy = image.Clone();
  EXPECT_EQ(copy->Width(), 7100);
  EXPECT_EQ(static_cast<const TJPEGImage&>(*copy).SharedData(), image.SharedData());

  std::string twelveBit = big;
  const size_t sof = twelveBit.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  twelveBit[sof + 4] = 12;
  TJPEGImage refused;
  EXPECT_THROW(refused.LoadFromBytes(twelveBit), EInvalidGraphic);
  EXPECT_TRUE(refused.Empty());

  // Within the limit a picture is decoded as before.
  TJPEGImage small;
  small.LoadFromBytes(EncodeFlatGrayJpeg(16, 8, 0x80));
  EXPECT_EQ(small.Bitmap().Width(), 16);
}

// Past the decoding limit a frame is never decoded whole, so its bytes alone tell whether they can
// hold it: at least one bit for each 8 x 8 block of each component, after its subsampling. A whole
// file in the fewest bytes a baseline scan takes (two bits a block) is kept as its bytes; data
// cut short, or a small picture whose header claims a huge frame, is refused, and so is such
// Huffman-coded data within the limit.
TEST(Jpeg, DataTooShortForItsFrameIsRefused) {
  const std::string whole = test::EncodeFlatGrayJpegTwoBitsABlock(8000, 7000);
  std::string error;
  TJPEGInfo info;
  ASSERT_TRUE(ReadJpegInfo(whole, info, error)) << error;
  EXPECT_EQ(info.Blocks, 1000 * 875);
  // The scan's two bits a block, and the markers before it.
  EXPECT_GE(whole.size(), 875'000u / 4);
  EXPECT_LT(whole.size(), 875'000u / 4 + 2000);
  EXPECT_FALSE(JpegTooShortForFrame(info, whole.size()));
  EXPECT_FALSE(JpegTooShortForFrame(info, 875'000 / 8));
  EXPECT_TRUE(JpegTooShortForFrame(info, 875'000 / 8 - 1));
  TJPEGImage kept;
  ASSERT_NO_THROW(kept.LoadFromBytes(whole));
  EXPECT_EQ(kept.Width(), 8000);
  EXPECT_EQ(kept.Info().Width, 4000);  // decoded reduced, the length check passed

  // A colour frame counts its chroma blocks at their subsampled size: 56000 x 56000 in 4:2:0
  // is 49 million luma and twice 12.25 million chroma blocks.
  const std::string small = EncodeJpeg(16, 16, 3, JCS_RGB, JCS_YCbCr, std::string(16 * 16 * 3, '\x80'));
  const std::string claims = test::WithFrameSize(small, 56000, 56000);
  ASSERT_TRUE(ReadJpegInfo(claims, info, error)) << error;
  EXPECT_EQ(info.Blocks, 7000 * 7000 + 2 * 3500 * 3500);
  EXPECT_TRUE(JpegTooShortForFrame(info, claims.size()));
  EXPECT_TRUE(JpegTooShortForFrame(info, 9'187'499));
  EXPECT_FALSE(JpegTooShortForFrame(info, 9'187'500));
  for (const std::string& refused : {claims, whole.substr(0, 875'000 / 8 - 1)}) {
    TJPEGImage image;
    EXPECT_THROW(image.LoadFromBytes(refused), EInvalidGraphic);
    EXPECT_TRUE(image.Empty());
  }

  // Within the limit the same rule holds for Huffman-coded data: a check of it reads every block too.
  const std::string within = test::WithFrameSize(small, 7000, 7000);
  ASSERT_TRUE(ReadJpegInfo(within, info, error)) << error;
  EXPECT_TRUE(JpegTooShortForFrame(info, within.size()));
  TJPEGImage image;
  EXPECT_THROW(image.LoadFromBytes(within), EInvalidGraphic);
  EXPECT_TRUE(image.Empty());
}

// A frame past the pixel limit is decoded at the first of the decoder's steps that brings it
// within the limit and written as new JPEG data of that size, which shows the frame's pixels: grey
// stays grey, colours keep their places. What the decoding takes for a while is its reduced
// pixels. A frame that no step brings within the limit, or whose side the decoder refuses, is
// never decoded.
TEST(Jpeg, FramesPastTheLimitAreDecodedAtTheFirstStepWithin) {
  // 7100 x 7100: the top rows red, the rest blue.
  const std::string red("\xE0\x10\x10"), blue("\x10\x10\xE0");
  std::string redRow, blueRow;
  for (int x = 0; x < 7100; ++x) redRow += red, blueRow += blue;
  const std::string colour = test::CompressJpeg(7100, 7100, 3, JCS_RGB, JCS_YCbCr, 75, false, [&](int y) {
    return reinterpret_cast<JSAMPROW>(const_cast<char*>((y < 3000 ? redRow : blueRow).data()));
  });
  const struct {
    const char* name;
    std::string data;
    int step;
    int32_t width, height;
    int components;
  } cases[] = {
      {"grey 8000 x 7000", test::EncodeFlatGrayJpegTwoBitsABlock(8000, 7000), 2, 4000, 3500, 1},
      {"colour 7100 x 7100", colour, 2, 3550, 3550, 3},
      {"colour 20000 x 20000, padded", test::PaddedFrameJpeg(20000, 20000, 0, false), 4, 5000, 5000, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TJPEGInfo info;
    std::string error;
    ASSERT_TRUE(ReadJpegInfo(c.data, info, error)) << error;
    EXPECT_TRUE(JpegFrameTooLarge(info));
    const TJpegReduction reduction = JpegReduction(info);
    EXPECT_EQ(reduction.Step, c.step);
    EXPECT_EQ(reduction.Width, c.width);
    EXPECT_EQ(reduction.Height, c.height);
    EXPECT_EQ(reduction.DecodingBytes, static_cast<std::uintmax_t>(c.width) * c.height * c.components);
    std::string reduced;
    ASSERT_TRUE(ReduceJpeg(c.data, reduced, error)) << error;
    TJPEGInfo made;
    ASSERT_TRUE(ReadJpegInfo(reduced, made, error)) << error;
    EXPECT_EQ(made.Width, c.width);
    EXPECT_EQ(made.Height, c.height);
    EXPECT_EQ(made.Components, c.components);
    EXPECT_TRUE(JpegPassesThrough(made));
    EXPECT_FALSE(JpegFrameTooLarge(made));
  }
  std::string reduced, error;
  ASSERT_TRUE(ReduceJpeg(colour, reduced, error)) << error;
  TBitmap pixels;
  ASSERT_TRUE(DecodeJpeg(reduced, pixels, error)) << error;
  ExpectNear(pixels.Pixel(100, 100), 0xE0, 0x10, 0x10, 12);
  ExpectNear(pixels.Pixel(3400, 1400), 0xE0, 0x10, 0x10, 12);
  ExpectNear(pixels.Pixel(100, 1600), 0x10, 0x10, 0xE0, 12);
  ExpectNear(pixels.Pixel(3400, 3400), 0x10, 0x10, 0xE0, 12);
  EXPECT_FALSE(ReduceJpeg(EncodeFlatGrayJpeg(64, 64, 0x80), reduced, error)) << "within the limit: nothing to reduce";

  // Past what an eighth brings within the limit (7500 x 7500), and a side past the decoder's
  // 65,500 pixels: read from the frame header, never decoded.
  const std::string small = EncodeJpeg(16, 16, 3, JCS_RGB, JCS_YCbCr, std::string(16 * 16 * 3, '\x80'));
  TJPEGInfo info;
  ASSERT_TRUE(ReadJpegInfo(test::WithFrameSize(small, 60000, 60000), info, error)) << error;
  EXPECT_FALSE(info.SideRefused);
  EXPECT_EQ(JpegReduction(info).Step, 0);
  for (const auto& [width, height] : {std::pair{65535, 30000}, std::pair{65501, 100}}) {
    SCOPED_TRACE(width);
    const std::string refused = test::PaddedFrameJpeg(static_cast<uint16_t>(width), static_cast<uint16_t>(height), 8, false);
    ASSERT_TRUE(ReadJpegInfo(refused, info, error)) << error;
    EXPECT_TRUE(info.SideRefused);
    EXPECT_EQ(info.Width, width);
    EXPECT_EQ(info.Height, height);
    EXPECT_TRUE(JpegFrameTooLarge(info));
    EXPECT_FALSE(JpegPassesThrough(info));
    EXPECT_EQ(JpegReduction(info).Step, 0);
    EXPECT_FALSE(ReduceJpeg(refused, reduced, error));
    TJPEGImage image;
    EXPECT_THROW(image.LoadFromBytes(refused), EInvalidGraphic);
    EXPECT_TRUE(image.Empty());
  }
  ASSERT_TRUE(ReadJpegInfo(test::WithFrameSize(small, 65500, 700), info, error)) << error;
  EXPECT_FALSE(info.SideRefused);
  EXPECT_FALSE(JpegFrameTooLarge(info));
}

// A frame past the limit coded in several scans holds the whole frame's coefficients while it is
// decoded (128 bytes a block), and passes over them once a scan: an ordinary progressive file is
// decoded reduced, one of more scans than the bound of work allows is refused.
TEST(Jpeg, FramesPastTheLimitInSeveralScansAreBoundByTheirScans) {
  const std::string progressive = EncodeFlatGrayJpeg(7100, 7100, 0x60, true);
  const std::string manyScans = test::EncodeFlatGrayJpegInScans(7100, 7100, 0x60);
  std::string error;
  for (const std::string* data : {&progressive, &manyScans}) {
    TJPEGInfo info;
    ASSERT_TRUE(ReadJpegInfo(*data, info, error)) << error;
    EXPECT_TRUE(info.MultiScan);
    EXPECT_EQ(info.Blocks, 888 * 888);
    const TJpegReduction reduction = JpegReduction(info);
    EXPECT_EQ(reduction.Step, 2);
    EXPECT_EQ(reduction.DecodingBytes, 3550u * 3550u + 888u * 888u * 128u);
  }
  std::string reduced;
  ASSERT_TRUE(ReduceJpeg(progressive, reduced, error)) << error;
  TBitmap pixels;
  ASSERT_TRUE(DecodeJpeg(reduced, pixels, error)) << error;
  EXPECT_EQ(pixels.Width(), 3550);
  ExpectNear(pixels.Pixel(2000, 2000), 0x60, 0x60, 0x60, 2);
  EXPECT_FALSE(ReduceJpeg(manyScans, reduced, error));
  EXPECT_NE(error.find("scans"), std::string::npos) << error;
}

// A stream of bytes read, so that a test can tell how much of it a reader looked at.
class TCountingStream final : public TStream {
 public:
  explicit TCountingStream(std::string data) : data_(std::move(data)) {}
  int64_t Read(void* buffer, int64_t count) override {
    const int64_t n = std::clamp<int64_t>(static_cast<int64_t>(data_.size()) - pos_, 0, count);
    std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    BytesRead += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    const int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? pos_ : Size();
    return pos_ = std::max<int64_t>(0, base + offset);
  }
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }
  int64_t BytesRead = 0;

 private:
  std::string data_;
  int64_t pos_ = 0;
};

// A header behind long comment segments is read from a stream, the segments skipped unread.
TEST(Jpeg, HeaderBehindLongSegmentsIsReadFromAStream) {
  const std::string padded = test::PaddedFrameJpeg(20000, 20000, 0, true);  // 1.17 MB of comments first
  std::string error;
  TJPEGInfo info;
  EXPECT_FALSE(ReadJpegInfo(std::string_view(padded).substr(0, 256 * 1024), info, error));
  TCountingStream stream(padded);
  ASSERT_TRUE(ReadJpegInfo(stream, info, error)) << error;
  EXPECT_EQ(info.Width, 20000);
  EXPECT_EQ(info.Height, 20000);
  EXPECT_EQ(info.Blocks, 2500 * 2500 + 2 * 1250 * 1250);
  EXPECT_LT(stream.BytesRead, static_cast<int64_t>(padded.size()) / 2);
  // Data that ends before its frame has none.
  TCountingStream cut(padded.substr(0, padded.size() / 2));
  EXPECT_FALSE(ReadJpegInfo(cut, info, error));
}

TEST(Jpeg, WhatAPdfCarriesUnchanged) {
  TJPEGInfo base;
  base.Width = 10;
  base.Height = 10;
  base.ColorSpace = TJPEGColorSpace::YCbCr;
  EXPECT_TRUE(JpegPassesThrough(base));
  for (TJPEGColorSpace space : {TJPEGColorSpace::Grayscale, TJPEGColorSpace::RGB, TJPEGColorSpace::CMYK,
                                TJPEGColorSpace::YCCK}) {
    TJPEGInfo info = base;
    info.ColorSpace = space;
    EXPECT_TRUE(JpegPassesThrough(info));
  }
  TJPEGInfo unknown = base, twelve = base, arithmetic = base, empty = base;
  unknown.ColorSpace = TJPEGColorSpace::Unknown;
  twelve.BitsPerComponent = 12;
  arithmetic.Arithmetic = true;
  empty.Height = 0;
  for (const TJPEGInfo& info : {unknown, twelve, arithmetic, empty}) EXPECT_FALSE(JpegPassesThrough(info));
  TJPEGInfo progressive = base;
  progressive.Progressive = true;
  EXPECT_TRUE(JpegPassesThrough(progressive));
}

}  // namespace
}  // namespace kelvra
