#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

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

TEST(Jpeg, PixelLimitApplies) {
  std::string pixels(64 * 64, '\x20');
  const std::string jpeg = EncodeJpeg(64, 64, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, pixels);
  TBitmap bmp;
  std::string error;
  EXPECT_FALSE(DecodeJpeg(jpeg, bmp, error, nullptr, 1000));
  EXPECT_NE(error.find("too large"), std::string::npos);
}

// A picture above the decoding limit is kept as its bytes when a PDF can carry them as they are;
// only a picture that would have to be decoded is refused.
TEST(Jpeg, AboveThePixelLimitKeptUndecodedForThePdf) {
  const std::string big = EncodeFlatGrayJpeg(7100, 7100, 0x80);  // 50.4 million pixels
  TJPEGImage image;
  ASSERT_NO_THROW(image.LoadFromBytes(big));
  EXPECT_FALSE(image.Empty());
  EXPECT_EQ(image.Width(), 7100);
  EXPECT_EQ(image.Height(), 7100);
  EXPECT_TRUE(image.Bitmap().Empty());
  EXPECT_EQ(image.Data(), big);
  EXPECT_TRUE(image.Grayscale());
  const std::unique_ptr<TGraphic> copy = image.Clone();
  EXPECT_EQ(copy->Width(), 7100);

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

// Past the decoding limit a frame is never decoded, so its bytes alone tell whether they can hold
// it: at least one bit for each 8 x 8 block of each component, after its subsampling. A whole
// file in the fewest bytes a baseline scan takes (two bits a block) is kept as its bytes; data
// cut short, or a small picture whose header claims a huge frame, is refused.
TEST(Jpeg, DataTooShortForAFramePastTheLimitIsRefused) {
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
  EXPECT_EQ(kept.Data(), whole);
  EXPECT_EQ(kept.Width(), 8000);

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

  // Within the limit the frame is decoded, which tells what the data holds: no bytes are asked.
  const std::string within = test::WithFrameSize(small, 7000, 7000);
  ASSERT_TRUE(ReadJpegInfo(within, info, error)) << error;
  EXPECT_FALSE(JpegTooShortForFrame(info, within.size()));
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
