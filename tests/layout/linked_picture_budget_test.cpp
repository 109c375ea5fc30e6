// What a linked picture costs the document's picture budget: its file, read once, and beside it
// only the memory the picture holds of its own. A JPEG the PDF takes unchanged holds its file's
// bytes and costs them once; a bitmap costs its file and its pixels; a JPEG frame past the pixel
// limit costs its file and its reduced pixels while it is decoded, then the new JPEG's bytes; a
// JPEG coded in several scans costs its coefficients while it is decoded or checked.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layout/linked_files.h"
#include "model/object_registry.h"
#include "model/wp_object.h"
#include "platform/file_cache.h"
#include "platform/jpeg_fixtures.h"
#include "platform/pictures/jpeg_image.h"
#include "readers/picture_objects.h"
#include "readers/reader_classes.h"
#include "test_support.h"

namespace kelvra {
namespace {

using test::TempDir;
using test::WriteFile;

// A picture object linked to name in dir, loaded through files; obj is the object loaded.
bool LoadLink(const TempDir& dir, const std::string& name, TFileCache& files, std::shared_ptr<TWPObject>& obj) {
  obj = CreateObjectByClassName("TWPOImage");
  obj->StreamName = name;
  TWPObjectLink link;
  return LoadLinkedObject(obj, link, "", dir.path().string() + "/", files);
}

std::string_view JpegDataOf(const std::shared_ptr<TWPObject>& obj) {
  const auto* jpeg = dynamic_cast<const TWPOJpgImage*>(obj.get());
  return jpeg ? jpeg->JPEGData() : std::string_view();
}

// A 24-bit BMP file of width x height pixels of one grey.
std::string Bmp(uint32_t width, uint32_t height) {
  const auto le = [](uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
  };
  const uint32_t stride = (width * 3 + 3) / 4 * 4;
  return "BM" + le(54 + stride * height, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(width, 4) + le(height, 4) +
         le(1, 2) + le(24, 2) + std::string(24, '\0') + std::string(static_cast<size_t>(stride) * height, '\x40');
}

// Files a document links to, each with the budget that holds exactly what loading it takes: a
// JPEG the PDF takes as it is costs its file once, a bitmap its file and its pixels. A byte less
// leaves the picture out, at its place, counted.
TEST(LinkedPictureBudget, EachFileCountsOnceBesideWhatItsPictureHolds) {
  StartReaderUnits();
  TempDir dir;
  // A photo's bytes: a small JPEG padded after its end to 1,000,000 bytes.
  std::string photo = test::EncodeJpeg(64, 64, 3, JCS_RGB, JCS_YCbCr, std::string(64 * 64 * 3, '\x50'));
  photo.resize(1'000'000, '\0');
  WriteFile(dir.file("photo.jpg"), photo);
  const std::string bmp = Bmp(100, 100);
  WriteFile(dir.file("grey.bmp"), bmp);
  // Coded in several scans: checking it holds its coefficients a while, 128 bytes a block.
  const std::string progressive = test::FlatJpeg(1000, 800, 3, true);
  WriteFile(dir.file("progressive.jpg"), progressive);
  // Arithmetic-coded: the PDF cannot take it as it is, so its pixels are decoded and kept.
  const std::string arithmetic = test::EncodeFlatGrayJpegArithmetic(1000, 800, 0x80, true);
  WriteFile(dir.file("arithmetic.jpg"), arithmetic);
  const struct {
    const char* name;
    std::uintmax_t takes;  // the file and what loading the picture holds of its own
    std::uintmax_t keeps;  // what stays counted after it
    int32_t widthTW;
  } cases[] = {
      {"photo.jpg", photo.size(), photo.size(), 64 * 15},
      {"grey.bmp", bmp.size() + 100 * 100 * 3, bmp.size() + 100 * 100 * 3, 100 * 15},
      {"progressive.jpg", progressive.size() + 3 * 125 * 100 * 128, progressive.size(), 1000 * 15},
      {"arithmetic.jpg", arithmetic.size() + 1000 * 800 * 3 + 125 * 100 * 128, arithmetic.size() + 1000 * 800 * 3,
       1000 * 15},
  };
  for (const auto& c : cases) {
    for (const std::uintmax_t budget : {c.takes, c.takes - 1}) {
      SCOPED_TRACE(std::string(c.name) + " within " + std::to_string(budget));
      TFileCache files(budget);
      std::shared_ptr<TWPObject> obj;
      const bool fits = budget == c.takes;
      EXPECT_EQ(LoadLink(dir, c.name, files, obj), fits);
      EXPECT_EQ(files.BytesRead(), fits ? c.keeps : 0);
      EXPECT_EQ(files.PicturesLeftOut(TLeftOutReason::Budget), fits ? 0 : 1);
      auto* image = dynamic_cast<TWPOImage*>(obj.get());
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->GetPicture()->Empty(), !fits);
      EXPECT_EQ(obj->WidthTW(), c.widthTW);
    }
  }
  // Distinct photos: as many fit as the budget holds files.
  TFileCache files(3 * photo.size());
  for (int i = 0; i < 4; ++i) {
    const std::string name = "photo" + std::to_string(i) + ".jpg";
    WriteFile(dir.file(name), photo.substr(0, 2) + "\xFF\xFE" + std::string{'\0', 3} + std::to_string(i) +
                                  photo.substr(2, photo.size() - 7));
    std::shared_ptr<TWPObject> obj;
    EXPECT_EQ(LoadLink(dir, name, files, obj), i < 3) << name;
  }
  EXPECT_EQ(files.PicturesLeftOut(TLeftOutReason::Budget), 1);
}

// A linked JPEG whose frame is past the pixel limit is decoded reduced when the budget holds its
// file and its reduced pixels, and then costs its file and the new JPEG; every link to the file
// shares that one decode. A byte less, and it is left out before it is decoded, link after link.
TEST(LinkedPictureBudget, AFramePastTheLimitIsReducedOnceForEveryLink) {
  StartReaderUnits();
  TempDir dir;
  const std::string photo = test::EncodeFlatGrayJpegTwoBitsABlock(8000, 7000);
  WriteFile(dir.file("photo.jpg"), photo);
  const std::uintmax_t decoding = photo.size() + 4000 * 3500;  // the file and its reduced grey pixels
  for (const std::uintmax_t budget : {decoding, decoding - 1}) {
    SCOPED_TRACE(budget);
    TFileCache files(budget);
    const bool fits = budget == decoding;
    std::vector<std::shared_ptr<TWPObject>> links(20);
    for (auto& obj : links) {
      EXPECT_EQ(LoadLink(dir, "photo.jpg", files, obj), fits);
      EXPECT_EQ(obj->WidthTW(), 8000 * 15);  // the frame's size, drawn as large as before
    }
    if (!fits) {
      EXPECT_EQ(files.PicturesLeftOut(TLeftOutReason::Budget), 20);
      EXPECT_EQ(files.BytesRead(), 0u);
      continue;
    }
    const std::string_view reduced = JpegDataOf(links[0]);
    TJPEGInfo info;
    std::string error;
    ASSERT_TRUE(ReadJpegInfo(reduced, info, error)) << error;
    EXPECT_EQ(info.Width, 4000);
    EXPECT_EQ(info.Height, 3500);
    for (const auto& obj : links) EXPECT_EQ(JpegDataOf(obj).data(), reduced.data());  // one decode
    EXPECT_EQ(files.BytesRead(), photo.size() + reduced.size());
    EXPECT_EQ(files.LeftOutWarning(), "");
  }
}

// Linked JPEGs whose data is too short for their frames (at any size), or whose frames are past the
// pixel limit and that no reduced decode reaches, are left out at their place and counted with
// their reason, never emptied unsaid: a header behind long segments is read from the file for it.
TEST(LinkedPictureBudget, JpegsLeftOutByTheirHeadersAreCounted) {
  StartReaderUnits();
  TempDir dir;
  const std::string manyScans = test::EncodeFlatGrayJpegInScans(8000, 7000, 0x80);
  const struct {
    const char* name;
    std::string bytes;
    int32_t widthTW;
    TLeftOutReason why;
  } cases[] = {
      {"short-behind-comments.jpg", test::PaddedFrameJpeg(20000, 20000, -1, true), 20000 * 15, TLeftOutReason::JpegData},
      {"short-within-the-limit.jpg", test::WithFrameSize(test::EncodeFlatGrayJpeg(16, 16, 0x80), 7000, 7000),
       7000 * 15, TLeftOutReason::JpegData},
      {"side-refused.jpg", test::PaddedFrameJpeg(65535, 30000, 8, false), 65535 * 15, TLeftOutReason::JpegFrame},
      {"many-scans.jpg", manyScans, 8000 * 15, TLeftOutReason::JpegFrame},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.file(c.name), c.bytes);
    TFileCache files(512'000'000);
    std::shared_ptr<TWPObject> obj;
    EXPECT_FALSE(LoadLink(dir, c.name, files, obj));
    EXPECT_TRUE(JpegDataOf(obj).empty());
    EXPECT_EQ(obj->WidthTW(), c.widthTW);  // the place its header gives
    EXPECT_EQ(files.PicturesLeftOut(c.why), 1);
    EXPECT_EQ(files.LeftOutWarning().rfind("1 picture was left out: ", 0), 0u) << files.LeftOutWarning();
  }
}

}  // namespace
}  // namespace kelvra
