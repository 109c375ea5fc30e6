// Object items become image XObjects: JPEG data passes through as DCTDecode, bitmaps found
// through the handle table are written as RGB pixels (Flate, or JPEG at the document's quality).
// Judged by pdfimages and qpdf.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine_driver.h"
#include "pdfengine/pdf_images.h"
#include "pdfengine/pdf_writer.h"
#include "pdfengine/pipeline.h"
#include "platform/corpus_pictures.h"
#include "platform/handle_table.h"
#include "platform/pictures/bitmap.h"
#include "platform/jpeg_fixtures.h"
#include "platform/pictures/jpeg_image.h"

namespace kelvra {
namespace {

using test::Quote;
using test::RunTool;

// A 40 x 30 picture with a red left half and a blue right half.
std::shared_ptr<TBitmap> TwoColourBitmap() {
  auto b = std::make_shared<TBitmap>(40, 30);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) b->SetPixel(x, y, x < 20 ? RGB(255, 0, 0) : RGB(0, 0, 255));
  return b;
}

std::string JpegData() {
  auto b = TwoColourBitmap();
  std::string jpeg, error;
  EXPECT_TRUE(EncodeJpeg(b->Width(), b->Height(), b->Bits().data(), 90, jpeg, error)) << error;
  return jpeg;
}

// The rows of `pdfimages -list` below its two header lines, split into columns.
std::vector<std::vector<std::string>> ImageList(const std::string& file) {
  test::TToolResult r = RunTool("pdfimages -list " + Quote(file));
  EXPECT_EQ(r.Status, 0) << r.Output;
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(r.Output);
  std::string line;
  for (int n = 0; std::getline(lines, line); ++n) {
    if (n < 2) continue;
    std::istringstream cols(line);
    std::vector<std::string> row;
    for (std::string c; cols >> c;) row.push_back(c);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

// Columns of a row: page num type width height color comp bpc enc interp object ...
constexpr size_t kPage = 0, kWidth = 3, kHeight = 4, kColor = 5, kEnc = 8, kObject = 10;

void ObjectItem(test::TEngineDriver& d, const TWPPDFRect& r, int32_t bitmapHandle, const std::string* raw) {
  TPaintItem& item = d.Item();
  item.Kind = pikObject;
  item.TabOrPositioned = 0;
  item.BitmapHandle = bitmapHandle;
  item.Tag = PaintItemTagRawData;
  item.RawData = raw ? const_cast<char*>(raw->data()) : nullptr;
  item.RawSize = raw ? static_cast<int32_t>(raw->size()) : 0;
  item.ObjectWidth = r.Right - r.Left;
  item.ObjectHeight = r.Bottom - r.Top;
  _WPPDF_WPTEXEC(d.Handle(), &item, &r, nullptr, 0, nullptr);
}

TEST(PdfImages, JpegDataPassesThroughUnchangedOnEveryPage) {
  test::TempDir dir;
  const std::string file = dir.file("jpeg.pdf");
  const std::string jpeg = JpegData();
  // A bitmap handle of the same item is not used while the JPEG data is good.
  const int32_t handle = THandleTable::Add(THandleKind::Bitmap, TwoColourBitmap());
  for (int encoding : {wpEncodeNone, wpASCII85Encode}) {
    test::TEngineDriver d;
    d.IProp(wpipCompressStreamMethod, wpCompressFlate);
    d.IProp(wpipEncodeStreamMethod, encoding);
    d.IProp(wpipJPEGQuality, 4);  // bitmaps only: JPEG data is never compressed again
    ASSERT_EQ(d.Begin(file), 0);
    for (int page = 0; page < 2; ++page) {
      d.StartPage();
      ObjectItem(d, {96, 96, 256, 216}, handle, &jpeg);
      d.EndPage();
    }
    ASSERT_EQ(d.Finish(file), 0);
    EXPECT_EQ(RunTool("qpdf --check " + Quote(file)).Status, 0);
    auto rows = ImageList(file);
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) {
      ASSERT_GT(row.size(), kObject);
      EXPECT_EQ(row[kEnc], "jpeg");
      EXPECT_EQ(row[kWidth], "40");
      EXPECT_EQ(row[kHeight], "30");
      EXPECT_EQ(row[kColor], "rgb");
    }
    // One image object serves both pages.
    EXPECT_EQ(rows[0][kObject], rows[1][kObject]);
    if (encoding == wpEncodeNone) {
      // The bytes in the file are the picture's own.
      test::TToolResult raw = RunTool("qpdf --show-object=" + rows[0][kObject] + " --raw-stream-data " + Quote(file));
      EXPECT_EQ(raw.Output, jpeg);
    }
  }
  THandleTable::Remove(handle);
}

// No image past the pixel limit reaches the PDF, where every reader would pay for its pixels: JPEG
// data past it goes in decoded at half its sides, as new JPEG data or (converting JPEG data) as
// pixels.
TEST(PdfImages, JpegAboveThePixelLimitGoesInReduced) {
  test::TempDir dir;
  const std::string file = dir.file("big.pdf");
  const std::string jpeg = test::EncodeFlatGrayJpeg(7100, 7100, 0x80);
  for (int convert : {0, 1}) {
    SCOPED_TRACE(convert);
    test::TEngineDriver d;
    if (convert) d.IProp(wpipConvertJPEGData, 1);
    ASSERT_EQ(d.Begin(file), 0);
    d.StartPage();
    ObjectItem(d, {96, 96, 256, 256}, 0, &jpeg);
    d.EndPage();
    ASSERT_EQ(d.Finish(file), 0);
    EXPECT_EQ(RunTool("qpdf --check " + Quote(file)).Status, 0);
    auto rows = ImageList(file);
    ASSERT_EQ(rows.size(), 1u);
    if (!convert) {
      EXPECT_EQ(rows[0][kEnc], "jpeg");
    }
    EXPECT_EQ(rows[0][kWidth], "3550");
    EXPECT_EQ(rows[0][kHeight], "3550");
  }
}

TEST(PdfImages, BitmapsAreRgbFlateOrJpegAtTheQualityAsked) {
  struct Case {
    int32_t Quality;
    const char* Enc;
  } cases[] = {{0, "image"}, {3, "jpeg"}, {5, "jpeg"}, {0x84, "jpeg"}};  // bit 7 is ignored
  const int32_t handle = THandleTable::Add(THandleKind::Bitmap, TwoColourBitmap());
  for (const Case& c : cases) {
    test::TempDir dir;
    const std::string file = dir.file("bitmap.pdf");
    test::TEngineDriver d;
    d.IProp(wpipJPEGQuality, c.Quality);
    ASSERT_EQ(d.Begin(file), 0);
    d.StartPage();
    ObjectItem(d, {100, 100, 300, 250}, handle, nullptr);
    d.EndPage();
    ASSERT_EQ(d.Finish(file), 0);
    EXPECT_EQ(RunTool("qpdf --check " + Quote(file)).Status, 0);
    auto rows = ImageList(file);
    ASSERT_EQ(rows.size(), 1u) << c.Quality;
    EXPECT_EQ(rows[0][kEnc], c.Enc) << c.Quality;
    EXPECT_EQ(rows[0][kColor], "rgb");
    if (c.Quality == 0) {
      // Lossless: the pixels come back exactly (a PPM: three header lines, then RGB triples).
      RunTool("pdfimages " + Quote(file) + " " + Quote(dir.file("out")));
      const std::string ppm = test::ReadFile(dir.file("out-000.ppm"));
      ASSERT_GE(ppm.size(), 40u * 30u * 3u);
      const std::string rgb = ppm.substr(ppm.size() - 40 * 30 * 3);
      EXPECT_EQ(rgb.substr(0, 3), std::string("\xFF\x00\x00", 3));
      EXPECT_EQ(rgb.substr(rgb.size() - 3), std::string("\x00\x00\xFF", 3));
    }
  }
  THandleTable::Remove(handle);
}

TEST(PdfImages, UnusableObjectDataDrawsNothing) {
  test::TempDir dir;
  const std::string file = dir.file("none.pdf");
  const std::string broken = "\xFF\xD8garbage that is no JPEG";
  const int32_t stale = THandleTable::Add(THandleKind::Bitmap, TwoColourBitmap());
  THandleTable::Remove(stale);
  const int32_t wrongKind = THandleTable::Add(THandleKind::DisplayList, std::make_shared<const int>(3));
  test::TEngineDriver d;
  ASSERT_EQ(d.Begin(file), 0);
  d.StartPage();
  ObjectItem(d, {10, 10, 50, 50}, 0, &broken);
  ObjectItem(d, {10, 10, 50, 50}, stale, nullptr);
  ObjectItem(d, {10, 10, 50, 50}, wrongKind, nullptr);
  d.Item().RawSize = -5;
  TWPPDFRect r{10, 10, 50, 50};
  _WPPDF_WPTEXEC(d.Handle(), &d.Item(), &r, nullptr, 0, nullptr);
  d.EndPage();
  ASSERT_EQ(d.Finish(file), 0);
  THandleTable::Remove(wrongKind);
  EXPECT_EQ(RunTool("qpdf --check " + Quote(file)).Status, 0);
  EXPECT_TRUE(ImageList(file).empty());
}

// A picture drawn many times is compared by content once and written once: the same bitmap
// handed again, the bitmaps of many objects that share one picture's pixels (links to one file),
// and an object's JPEG bytes given again are known by the data they keep, and every drawing
// uses the one image. Work counted: the bytes a digest was taken of.
TEST(PdfImages, APictureDrawnManyTimesIsCheckedOnce) {
  pdf::TPlBuffer sink("memory");
  pdf::TPdfWriter writer(sink);
  pdf::TImageTable images(writer, {});
  const std::shared_ptr<const TBitmap> picture = TwoColourBitmap();
  const uint64_t pixelBytes = 40 * 30 * 3;
  const pdf::TImageUse use = images.Picture(picture);
  ASSERT_NE(use.Object, 0);
  EXPECT_EQ(use.Width, 40);
  for (int i = 0; i < 99; ++i) ASSERT_EQ(images.Picture(picture).Object, use.Object);
  EXPECT_EQ(images.BytesChecked(), pixelBytes);

  std::vector<std::shared_ptr<const TBitmap>> shown;
  for (int i = 0; i < 100; ++i) {
    auto own = std::make_shared<TBitmap>();
    own->Assign(*picture);
    shown.push_back(std::move(own));
  }
  for (const auto& own : shown) ASSERT_EQ(images.Picture(own).Object, use.Object);
  EXPECT_EQ(images.BytesChecked(), pixelBytes);

  const std::string jpeg = JpegData();
  const pdf::TImageUse jpegUse = images.Jpeg(jpeg);
  ASSERT_NE(jpegUse.Object, 0);
  for (int i = 0; i < 99; ++i) ASSERT_EQ(images.Jpeg(jpeg).Object, jpegUse.Object);
  EXPECT_EQ(images.BytesChecked(), pixelBytes + jpeg.size());

  // Equal pixels of another picture are compared once more and found written already.
  const pdf::TImageUse copy = images.Picture(TwoColourBitmap());
  EXPECT_EQ(copy.Object, use.Object);
  EXPECT_EQ(images.BytesChecked(), 2 * pixelBytes + jpeg.size());
}

// Bitmaps made for one drawing each (as a metafile's pixels are), freed after it: one made later
// may take the place of a freed one's pixels, and is still its own picture. Each is drawn in its
// own colour, and each image extracted from the file has that colour.
TEST(PdfImages, ABitmapMadeForOneDrawingIsNotTakenForALaterOne) {
  test::TempDir dir;
  const std::string file = dir.file("made.pdf");
  const TColor colours[] = {clRed, clBlue, clLime, clYellow, clBlack, clFuchsia};
  test::TEngineDriver d;
  ASSERT_EQ(d.Begin(file), 0);
  d.StartPage();
  int32_t top = 50;
  for (const TColor colour : colours) {
    auto made = std::make_shared<TBitmap>(40, 30);
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 40; ++x) made->SetPixel(x, y, colour);
    const int32_t handle = THandleTable::Add(THandleKind::Bitmap, std::move(made));
    ObjectItem(d, {50, top, 90, top + 30}, handle, nullptr);
    THandleTable::Remove(handle);
    top += 40;
  }
  d.EndPage();
  ASSERT_EQ(d.Finish(file), 0);
  EXPECT_EQ(RunTool("qpdf --check " + Quote(file)).Status, 0);
  ASSERT_EQ(ImageList(file).size(), std::size(colours));
  RunTool("pdfimages " + Quote(file) + " " + Quote(dir.file("made")));
  for (size_t i = 0; i < std::size(colours); ++i) {
    const std::string ppm = test::ReadFile(dir.file("made-00" + std::to_string(i) + ".ppm"));
    ASSERT_GE(ppm.size(), 40u * 30u * 3u) << i;
    const std::string rgb = ppm.substr(ppm.size() - 3);
    EXPECT_EQ(RGB(static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]), static_cast<uint8_t>(rgb[2])),
              colours[i])
        << i;
  }
}

// A picture past the drawn pixel cap is written at the reduced size, its aspect kept, for every
// drawing of it: the copy is made once, and both pages draw the one image.
TEST(PdfImages, PicturePastThePixelCapIsWrittenReducedOnce) {
  test::TempDir dir;
  const std::string file = dir.file("large.pdf");
  auto large = std::make_shared<TBitmap>(16001, 1000);  // 16,001,000 pixels
  int32_t w = large->Width(), h = large->Height();
  FitDrawnBitmapSize(w, h);
  ASSERT_LT(int64_t{w} * h, int64_t{16001} * 1000);
  const int32_t handle = THandleTable::Add(THandleKind::Bitmap, large);
  test::TEngineDriver d;
  d.IProp(wpipCompressStreamMethod, wpCompressFlate);
  ASSERT_EQ(d.Begin(file), 0);
  for (int page = 0; page < 2; ++page) {
    d.StartPage();
    ObjectItem(d, {48, 48, 768, 96}, handle, nullptr);
    d.EndPage();
  }
  ASSERT_EQ(d.Finish(file), 0);
  THandleTable::Remove(handle);
  EXPECT_EQ(RunTool("qpdf --check " + Quote(file)).Status, 0);
  const auto rows = ImageList(file);
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& row : rows) {
    ASSERT_GT(row.size(), kObject);
    EXPECT_EQ(row[kWidth], std::to_string(w));
    EXPECT_EQ(row[kHeight], std::to_string(h));
    EXPECT_EQ(row[kObject], rows[0][kObject]);
  }
}

// The JPEG pictures of a real document (the corpus' pandoc output) go into the file unchanged.
TEST(PdfImages, CorpusJpegPicturesArePassedThrough) {
  if (!test::CorpusAvailable()) GTEST_SKIP() << "corpus not present";
  const std::string path = test::CorpusPath("rtf/pandoc-writer.rtf");
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "picture file not present";
  std::vector<std::string> jpegs;
  for (const test::CorpusPicture& pic : test::PicturesOf(test::ReadFile(path)))
    if (pic.kind == "jpegblip") jpegs.push_back(pic.data);
  ASSERT_FALSE(jpegs.empty());
  test::TempDir dir;
  const std::string file = dir.file("corpus-jpeg.pdf");
  test::TEngineDriver d;
  ASSERT_EQ(d.Begin(file), 0);
  d.StartPage();
  int32_t top = 96;
  for (const std::string& jpeg : jpegs) {
    ObjectItem(d, {96, top, 296, top + 150}, 0, &jpeg);
    top += 200;
  }
  d.EndPage();
  ASSERT_EQ(d.Finish(file), 0);
  EXPECT_EQ(RunTool("qpdf --check " + Quote(file)).Status, 0);
  auto rows = ImageList(file);
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) EXPECT_EQ(row[kEnc], "jpeg");
  // Each distinct picture's bytes are in the file as they were in the document.
  test::TToolResult raw = RunTool("qpdf --show-object=" + rows[0][kObject] + " --raw-stream-data " + Quote(file));
  EXPECT_EQ(raw.Output, jpegs[0]);
}

// The loaded module hides all of its own platform code, yet finds the bitmaps this process
// registers: the two share one handle table.
TEST(PdfImages, TheLoadedModuleSeesTheHandlesOfItsHost) {
  test::TLoadedModule module;
  ASSERT_NE(module.Handle, nullptr) << dlerror();
  ASSERT_TRUE(module.Complete());
  auto initialize = module.Initialize;
  auto finalize = module.Finalize;
  auto initPage = module.InitializePage;
  auto action = module.Action;
  auto exec = module.Exec;

  test::TempDir dir;
  const std::string file = dir.file("module.pdf");
  const int32_t handle = THandleTable::Add(THandleKind::Bitmap, TwoColourBitmap());
  TWPPDFHandle h = initialize(20, 116, 56, 1, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(action(h, wpacBeginDoc, 0, const_cast<char*>(file.c_str())), 0);
  TWPPDFPageRecord page{};
  page.Width = 816;
  page.Height = 1056;
  page.XRes = page.YRes = 96;
  initPage(h, 0, &page);
  action(h, wpacStartPage, 0, nullptr);
  TPaintItem item{};
  item.Kind = pikObject;
  item.BitmapHandle = handle;
  item.Tag = PaintItemTagRawData;
  TWPPDFRect r{96, 96, 196, 171};
  exec(h, &item, &r, nullptr, 0, nullptr);
  action(h, wpacEndPage, 0, nullptr);
  action(h, wpacEndDoc, 0, nullptr);
  EXPECT_EQ(action(h, wpacSave, 0, const_cast<char*>(file.c_str())), 0);
  action(h, wpacRelease, 0, nullptr);
  finalize(h);
  THandleTable::Remove(handle);
  EXPECT_EQ(RunTool("qpdf --check " + Quote(file)).Status, 0);
  auto rows = ImageList(file);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][kWidth], "40");
  EXPECT_EQ(rows[0][kPage], "1");
}

}  // namespace
}  // namespace kelvra
