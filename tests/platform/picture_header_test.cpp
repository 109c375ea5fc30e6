// What a picture's header tells without decoding: its natural size and the memory it will hold,
// which the picture budget charges before a decode.
#include "platform/pictures/picture_header.h"

#include <gtest/gtest.h>

#include "jpeg_fixtures.h"
#include "picture_fixtures.h"
#include "platform/pictures/jpeg_image.h"
#include "platform/pictures/metafile.h"
#include "platform/streams.h"

namespace kelvra {
namespace {

using test::BuildBmp;
using test::DibSpec;

std::string Bitmap(uint32_t headerSize, int32_t width, int32_t height, uint16_t bpp, uint32_t compression,
                   std::string pixels) {
  DibSpec spec;
  spec.headerSize = headerSize;
  spec.width = width;
  spec.height = height;
  spec.bpp = bpp;
  spec.compression = compression;
  if (bpp == 8) spec.palette = {clRed};
  spec.pixels = std::move(pixels);
  return BuildBmp(spec);
}

TEST(PictureHeader, SizeAndHeldBytesOfEveryKind) {
  const std::string end("\0\1", 2);  // an RLE bitmap that ends at once
  const std::string jpeg = test::EncodeFlatGrayJpeg(16, 8, 128);
  const std::string placeable = MakePlaceableHeader(0, 0, 100, 50, 1000) + test::WmfRecords();
  const std::string emf = test::BuildEmf(2540, 1270);
  const struct {
    const char* name;
    TPictureFileKind kind;
    std::string bytes;
    int32_t widthTW, heightTW;
    std::uintmax_t held;
  } cases[] = {
      {"bmp", TPictureFileKind::Bitmap, Bitmap(40, 2, 1, 24, 0, std::string(8, '\0')), 30, 15, 6},
      {"core bmp", TPictureFileKind::Bitmap, Bitmap(12, 2, 1, 24, 0, std::string(8, '\0')), 30, 15, 6},
      {"top-down RLE8", TPictureFileKind::Bitmap, Bitmap(40, 4, -2, 8, 1, end), 60, 30, 24},
      // A kilobyte that decodes to 48 MB is charged its pixels.
      {"large RLE8", TPictureFileKind::Bitmap, Bitmap(40, 4000, 4000, 8, 1, end), 60000, 60000, 48'000'000},
      // Past the decoding limits: never decoded, so it holds nothing, but its size is known.
      {"beyond the limits", TPictureFileKind::Bitmap, Bitmap(40, 8000, 8000, 8, 1, end), 120000, 120000, 0},
      // A JPEG the PDF takes as it is holds its bytes and nothing of its own (DataBytes below).
      {"jpeg", TPictureFileKind::Jpeg, jpeg, 240, 120, 0},
      // 100 x 50 units at 1000 per inch.
      {"placeable wmf", TPictureFileKind::Metafile, placeable, 144, 72, placeable.size()},
      {"emf", TPictureFileKind::EnhancedMetafile, emf, 1440, 720, emf.size()},
  };
  for (const auto& c : cases) {
    const std::optional<TPictureHeader> header = PictureHeader(c.kind, c.bytes, c.bytes.size());
    ASSERT_TRUE(header) << c.name;
    EXPECT_EQ(header->WidthTW, c.widthTW) << c.name;
    EXPECT_EQ(header->HeightTW, c.heightTW) << c.name;
    EXPECT_EQ(header->HeldBytes, c.held) << c.name;
    EXPECT_EQ(header->DataBytes, c.kind == TPictureFileKind::Jpeg ? c.bytes.size() : 0) << c.name;
    EXPECT_EQ(header->DecodingBytes, 0u) << c.name;
    EXPECT_FALSE(header->LeftOutWhy) << c.name;
    // A head cut inside the header gives none, and no read goes past the bytes given.
    for (size_t n = 0; n < std::min<size_t>(c.bytes.size(), 20); ++n)
      EXPECT_FALSE(PictureHeader(c.kind, c.bytes.substr(0, n), c.bytes.size())) << c.name << " " << n;
  }
  EXPECT_FALSE(PictureHeader(TPictureFileKind::None, cases[0].bytes, cases[0].bytes.size()));
  EXPECT_FALSE(PictureHeader(TPictureFileKind::Bitmap, "BMW text that is no picture", 27));
}

// A JPEG frame past the pixel limit: decoded reduced, its data and the reduced pixels counted
// before the decode (and the whole frame's coefficients for data in several scans), or left out
// from its header with the reason it gives.
TEST(PictureHeader, JpegFramesPastTheLimit) {
  const std::string small = test::EncodeJpeg(16, 16, 3, JCS_RGB, JCS_YCbCr, std::string(16 * 16 * 3, '\x80'));
  const std::string photo = test::EncodeFlatGrayJpegTwoBitsABlock(8000, 7000);
  const std::string progressive = test::EncodeFlatGrayJpeg(7100, 7100, 0x60, true);
  const std::uintmax_t blocks56000 = 7000 * 7000 + 2 * 3500 * 3500;
  const struct {
    const char* name;
    std::string head;
    std::uintmax_t size;  // the data's bytes
    int32_t widthTW;
    std::uintmax_t decoding;                  // 0: not decoded
    std::optional<TLeftOutReason> leftOut;
  } cases[] = {
      {"grey photo", photo, photo.size(), 8000 * 15, 4000 * 3500, std::nullopt},
      {"progressive grey", progressive, progressive.size(), 7100 * 15, 3550 * 3550 + 888 * 888 * 128, std::nullopt},
      {"colour, the least data", test::WithFrameSize(small, 56000, 56000), blocks56000 / 8, 56000 * 15,
       7000 * 7000 * 3, std::nullopt},
      {"colour, a byte less", test::WithFrameSize(small, 56000, 56000), blocks56000 / 8 - 1, 56000 * 15, 0,
       TLeftOutReason::JpegData},
      {"past what an eighth reaches", test::WithFrameSize(small, 60000, 60000), 100'000'000, 60000 * 15, 0,
       TLeftOutReason::JpegFrame},
      {"a side the decoder refuses", test::WithFrameSize(small, 65535, 30000), 100'000'000, 65535 * 15, 0,
       TLeftOutReason::JpegFrame},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<TPictureHeader> header = PictureHeader(TPictureFileKind::Jpeg, c.head, c.size);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->WidthTW, c.widthTW);
    EXPECT_EQ(header->HeldBytes, 0u);
    EXPECT_EQ(header->DecodingBytes, c.decoding);
    EXPECT_EQ(header->DataBytes, c.leftOut ? 0 : c.size);
    EXPECT_EQ(header->Reduced, !c.leftOut);
    EXPECT_EQ(header->LeftOutWhy, c.leftOut);
  }
}

// A JPEG is decoded once at load: within the pixel limit, one the PDF takes as it is (Huffman-coded)
// is only checked, holding nothing of its own, and any other (arithmetic-coded) is decoded into the
// pixels it keeps; data in several scans holds the frame's coefficients, 128 bytes a block, while
// it decodes. Huffman-coded data under a bit a block is left out at any frame size; arithmetic
// coding codes a flat block in less than a bit, so its data is held to that only past the limit.
TEST(PictureHeader, JpegDecodingAndDataTooShortForEachCoding) {
  const std::string huffman = test::EncodeFlatGrayJpeg(16, 16, 0x80);
  const std::string arithmetic = test::EncodeFlatGrayJpegArithmetic(16, 16, 0x80);
  constexpr std::uintmax_t blocks7000 = 875 * 875, blocks56000 = 7000 * 7000;
  const struct {
    const char* name;
    std::string head;
    std::uintmax_t size;  // the data's bytes; 0: the head's
    bool tooShort;
    std::uintmax_t held, decoding;
  } cases[] = {
      {"baseline, Huffman", test::FlatJpeg(800, 600, 3, false), 0, false, 0, 0},
      {"progressive, Huffman", test::FlatJpeg(800, 600, 3, true), 0, false, 0, 3 * 7500 * 128},
      {"baseline, arithmetic", test::EncodeFlatGrayJpegArithmetic(800, 600, 0x80), 0, false, 800 * 600 * 3, 0},
      {"progressive, arithmetic", test::EncodeFlatGrayJpegArithmetic(800, 600, 0x80, true), 0, false,
       800 * 600 * 3, 7500 * 128},
      {"Huffman within the limit, a bit a block", test::WithFrameSize(huffman, 7000, 7000), blocks7000 / 8, false, 0,
       0},
      {"Huffman within the limit, a byte less", test::WithFrameSize(huffman, 7000, 7000), blocks7000 / 8 - 1, true, 0,
       0},
      {"arithmetic within the limit, far less", test::WithFrameSize(arithmetic, 7000, 7000), 0, false,
       7000 * 7000 * 3, 0},
      {"Huffman past the limit, a byte less", test::WithFrameSize(huffman, 56000, 56000), blocks56000 / 8 - 1, true, 0,
       0},
      {"arithmetic past the limit, a bit a block", test::WithFrameSize(arithmetic, 56000, 56000), blocks56000 / 8,
       false, 0, 7000 * 7000},
      {"arithmetic past the limit, a byte less", test::WithFrameSize(arithmetic, 56000, 56000), blocks56000 / 8 - 1,
       true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uintmax_t size = c.size > 0 ? c.size : c.head.size();
    TJPEGInfo info;
    std::string error;
    ASSERT_TRUE(ReadJpegInfo(c.head, info, error)) << error;
    EXPECT_EQ(JpegTooShortForFrame(info, size), c.tooShort);
    const std::optional<TPictureHeader> header = PictureHeader(TPictureFileKind::Jpeg, c.head, size);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->LeftOutWhy, c.tooShort ? std::optional(TLeftOutReason::JpegData) : std::nullopt);
    EXPECT_EQ(header->HeldBytes, c.held);
    EXPECT_EQ(header->DecodingBytes, c.decoding);
    EXPECT_EQ(header->DataBytes, c.tooShort ? 0 : size);
  }
}

// A JPEG header behind more segments than a file's first bytes hold is read from the file.
TEST(PictureHeader, JpegHeaderBehindLongSegments) {
  const std::string padded = test::PaddedFrameJpeg(20000, 20000, 0, true);
  const std::string_view head = std::string_view(padded).substr(0, kPictureHeadSize);
  EXPECT_EQ(PictureFileKind(head, padded.size()), TPictureFileKind::Jpeg);
  EXPECT_FALSE(PictureHeader(TPictureFileKind::Jpeg, head, padded.size()));
  TMemoryStream file(padded);
  const std::optional<TPictureHeader> header = JpegHeader(file, padded.size());
  ASSERT_TRUE(header);
  EXPECT_EQ(header->WidthTW, 20000 * 15);
  EXPECT_TRUE(header->Reduced);
  EXPECT_EQ(header->DecodingBytes, 5000u * 5000u * 3u);
}

}  // namespace
}  // namespace kelvra
