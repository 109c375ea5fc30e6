// A file is a picture only when its whole header says so: real pictures of every kind are told
// apart, and text (or anything else) that starts with a picture's first bytes is none.
#include "platform/pictures/picture_file_kind.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "corpus_pictures.h"
#include "jpeg_fixtures.h"
#include "picture_fixtures.h"
#include "platform/pictures/metafile.h"
#include "test_support.h"

namespace kelvra {
namespace {

using test::BuildBmp;
using test::DibSpec;

// Passes the string's own length as the declared file size, so each case is judged as a complete
// file; a larger declared size lets a cut head pass, as the check just before PictureFileDataType
// shows.
TPictureFileKind KindOf(const std::string& bytes) { return PictureFileKind(bytes, bytes.size()); }

TEST(PictureFileKind, RealPicturesAndLookAlikes) {
  const std::string text = " SECRETWORD of a text file\r\nSECRETLINE\r\n";
  auto bitmap = [](uint32_t headerSize, int32_t width, int32_t height, uint16_t bpp, uint32_t compression,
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
  };
  // Two 24-bit pixels make 6 bytes, padded to the 4-byte row boundary, hence 8 zero bytes of pixel
  // data.
  const std::string bmp = bitmap(40, 2, 1, 24, 0, std::string(8, '\0'));
  const std::string core = bitmap(12, 2, 1, 24, 0, std::string(8, '\0'));
  // A negative height stores rows top-down; the two bytes 0 and 1 are the RLE end-of-bitmap
  // escape, so the RLE8 data is valid though it sets no pixels.
  const std::string rle = bitmap(40, 4, -2, 8, 1, std::string("\0\1", 2));
  const std::string jpeg = test::EncodeFlatGrayJpeg(16, 8, 128);
  const std::string wmf = test::WmfRecords();
  const std::string placeable = MakePlaceableHeader(0, 0, 100, 50, 1000) + wmf;
  const std::string emf = test::BuildEmf(2540, 1270);
  // Offset 26 is the 14-byte file header plus 12 bytes of info header (size, width, height), which
  // lands on the planes field.
  std::string bmpWrongPlanes = bmp;
  bmpWrongPlanes[26] = 2;
  // Offset 10 is the low byte of the pixel offset; 127 is past this file's 62 bytes (14 + 40 + 8).
  std::string bmpOffsetOutside = bmp;
  bmpOffsetOutside[10] = '\x7F';
  // Keeps the start-of-image marker, adds a 4-byte comment segment holding "hi" and ends the
  // image, so no frame header ever appears.
  std::string jpegWithoutFrame = jpeg.substr(0, 2) + "\xFF\xFE" + std::string("\0\x04", 2) + "hi" + "\xFF\xD9";
  const struct {
    const char* name;
    std::string bytes;
    TPictureFileKind kind;
  } cases[] = {
      {"bmp", bmp, TPictureFileKind::Bitmap},
      {"core bmp", core, TPictureFileKind::Bitmap},
      {"top-down RLE8 bmp", rle, TPictureFileKind::Bitmap},
      {"jpeg", jpeg, TPictureFileKind::Jpeg},
      {"wmf", wmf, TPictureFileKind::Metafile},
      {"placeable wmf", placeable, TPictureFileKind::Metafile},
      {"emf", emf, TPictureFileKind::EnhancedMetafile},
      {"text starting BM", "BMW" + text, TPictureFileKind::None},
      {"text starting FF D8 FF", "\xFF\xD8\xFF" + text, TPictureFileKind::None},
      {"text after a WMF header", wmf.substr(0, 18) + text, TPictureFileKind::None},
      {"text after a placeable header", placeable.substr(0, 22) + text, TPictureFileKind::None},
      {"text after an EMF header", emf.substr(0, 108) + text, TPictureFileKind::None},
      {"bmp of two planes", bmpWrongPlanes, TPictureFileKind::None},
      {"bmp whose pixels start past its end", bmpOffsetOutside, TPictureFileKind::None},
      {"jpeg without a frame", jpegWithoutFrame, TPictureFileKind::None},
      {"png", "\x89PNG\r\n\x1A\n" + text, TPictureFileKind::None},
      {"plain text", text, TPictureFileKind::None},
      {"empty", "", TPictureFileKind::None},
  };
  // Each failure is tagged with the case name, so one wrong case does not hide the others.
  for (const auto& c : cases) EXPECT_EQ(KindOf(c.bytes), c.kind) << c.name;
  // A file cut inside its header is none (and no check reads past the bytes).
  const std::pair<const std::string*, size_t> headers[] = {{&bmp, 54}, {&jpeg, 20}, {&wmf, 24}, {&emf, 108}};
  for (const auto& [picture, length] : headers)
    for (size_t n = 0; n < length; ++n) EXPECT_EQ(PictureFileKind(picture->substr(0, n), n), TPictureFileKind::None) << n;
  // A head cut from a longer file is judged by what it shows.
  EXPECT_EQ(PictureFileKind(wmf.substr(0, 18), 1'000'000), TPictureFileKind::Metafile);
  EXPECT_EQ(PictureFileDataType(TPictureFileKind::Jpeg), "JPG");
  EXPECT_EQ(PictureFileDataType(TPictureFileKind::None), "");
}

// The pictures of real documents are all told as what they are.
TEST(PictureFileKind, CorpusPicturesAreRecognised) {
  // Skips rather than fails, so machines without the document corpus still pass.
  if (!test::CorpusAvailable()) GTEST_SKIP() << "corpus not present";
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(test::CorpusPath("rtf"))) {
    for (const test::CorpusPicture& pic : test::PicturesOf(test::ReadFile(entry.path().string()))) {
      SCOPED_TRACE(entry.path().filename().string() + " " + pic.kind);
      // JPEG is recognised by its start-of-image bytes whatever the RTF picture kind says; the
      // other kinds rely on the RTF keyword, and pictures of any other kind are skipped uncounted.
      if (pic.data.substr(0, 2) == "\xFF\xD8") {
        EXPECT_EQ(KindOf(pic.data), TPictureFileKind::Jpeg);
      } else if (pic.kind == "wmetafile") {
        EXPECT_EQ(KindOf(pic.data), TPictureFileKind::Metafile);
      } else if (pic.kind == "emfblip") {
        EXPECT_EQ(KindOf(pic.data), TPictureFileKind::EnhancedMetafile);
      } else {
        continue;
      }
      ++checked;
    }
  }
  // Guards against a corpus whose documents yield no checked pictures, which would otherwise pass
  // vacuously.
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace kelvra
