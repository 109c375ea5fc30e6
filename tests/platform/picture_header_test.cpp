// What a picture's header tells without decoding: its natural size and the memory it will hold,
// which the picture budget charges before a decode.
#include "platform/pictures/picture_header.h"

#include <gtest/gtest.h>

#include "jpeg_fixtures.h"
#include "picture_fixtures.h"
#include "platform/pictures/metafile.h"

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
      // A JPEG the PDF takes as it is holds its bytes.
      {"jpeg", TPictureFileKind::Jpeg, jpeg, 240, 120, jpeg.size()},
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
    // A head cut inside the header gives none, and no read goes past the bytes given.
    for (size_t n = 0; n < std::min<size_t>(c.bytes.size(), 20); ++n)
      EXPECT_FALSE(PictureHeader(c.kind, c.bytes.substr(0, n), c.bytes.size())) << c.name << " " << n;
  }
  EXPECT_FALSE(PictureHeader(TPictureFileKind::None, cases[0].bytes, cases[0].bytes.size()));
  EXPECT_FALSE(PictureHeader(TPictureFileKind::Bitmap, "BMW text that is no picture", 27));
}

}  // namespace
}  // namespace kelvra
