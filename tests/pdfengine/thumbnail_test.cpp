// Thumbnails: a page whose record asks for one gets a small RGB picture of itself as /Thumb,
// drawn from what the library put on the page. Judged by qpdf.
#include <gtest/gtest.h>

#include <regex>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine_driver.h"
#include "pdfengine/pdf_images.h"
#include "pdfengine/pdf_writer.h"
#include "pdfengine/pipeline.h"
#include "platform/display_list.h"
#include "platform/handle_table.h"
#include "platform/jpeg_fixtures.h"
#include "platform/pictures/jpeg_image.h"

namespace kelvra {
namespace {

using test::Quote;
using test::RunTool;

// The /Thumb object numbers of the document's pages (page objects come in page order).
std::vector<std::string> Thumbs(const std::string& file) {
  test::TToolResult r = RunTool("qpdf --json " + Quote(file));
  EXPECT_EQ(r.Status, 0) << r.Output;
  std::vector<std::string> out;
  std::regex thumb("\"/Thumb\": \"(\\d+) 0 R\"");
  for (auto it = std::sregex_iterator(r.Output.begin(), r.Output.end(), thumb); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

void WriteDocument(const std::string& file, bool thumbnails, int pages) {
  test::TEngineDriver d;
  d.IProp(wpipCompressStreamMethod, wpCompressFlate);
  ASSERT_EQ(d.Begin(file), 0);
  for (int p = 0; p < pages; ++p) {
    d.StartPage(816, 1056, 96, thumbnails);
    // The top half of the page shaded red (a line's shading), text below it.
    d.LineStart({0, 0, 816, 528}, 500, 0x0000FF);
    d.Text(96, 700, "Thumbnail page " + std::to_string(p + 1), "Arial", 48);
    // A blue box drawn on the page metafile at the bottom right.
    TDeviceSpec spec;
    TDisplayListDevice device(spec);
    device.SelectPen({TPenStyle::psClear, 0, clBlack});
    device.SelectBrush({TBrushStyle::bsSolid, clBlue});
    device.Rectangle(600, 900, 800, 1050);
    const int32_t handle = THandleTable::Add(THandleKind::DisplayList, device.TakeList());
    TWPPDFActionRecord record{};
    record.XRes = record.YRes = 96;
    d.Action(wpacDrawMetafile, handle, &record);
    THandleTable::Remove(handle);
    d.EndPage();
  }
  ASSERT_EQ(d.Finish(file), 0);
}

TEST(PdfThumbnails, EveryPageAskingForOneHasAThumbnailThatLooksLikeIt) {
  test::TempDir dir;
  const std::string file = dir.file("thumbs.pdf");
  WriteDocument(file, true, 3);
  EXPECT_EQ(RunTool("qpdf --check " + Quote(file)).Status, 0);
  const std::vector<std::string> thumbs = Thumbs(file);
  ASSERT_EQ(thumbs.size(), 3u);
  test::TToolResult dict = RunTool("qpdf --show-object=" + thumbs[0] + " " + Quote(file));
  // A letter page fits a 106-pixel square as 82 x 106.
  EXPECT_NE(dict.Output.find("/Width 82"), std::string::npos) << dict.Output;
  EXPECT_NE(dict.Output.find("/Height 106"), std::string::npos) << dict.Output;
  const std::string rgb = RunTool("qpdf --show-object=" + thumbs[0] + " --filtered-stream-data " + Quote(file)).Output;
  ASSERT_EQ(rgb.size(), 82u * 106u * 3u);
  auto at = [&](int x, int y) {
    const size_t i = (static_cast<size_t>(y) * 82 + x) * 3;
    return RGB(static_cast<uint8_t>(rgb[i]), static_cast<uint8_t>(rgb[i + 1]), static_cast<uint8_t>(rgb[i + 2]));
  };
  EXPECT_EQ(at(40, 20), clRed);    // the shaded top half
  EXPECT_EQ(at(70, 100), clBlue);  // the metafile's box
  EXPECT_EQ(at(5, 100), clWhite);
  int dark = 0;  // the text line
  for (int x = 0; x < 82; ++x)
    for (int y = 62; y < 72; ++y) dark += at(x, y) != clWhite;
  EXPECT_GT(dark, 10);
}

// The thumbnail of a letter page (82 x 106 pixels) with a picture over its top half: the bitmap
// of `handle`, else the JPEG data. Its RGB pixels, row by row.
std::string ThumbnailOfPicture(const std::string& file, int32_t handle, std::string jpeg) {
  test::TEngineDriver d;
  EXPECT_EQ(d.Begin(file), 0);
  d.StartPage(816, 1056, 96, true);
  const TWPPDFRect place{0, 0, 816, 528};
  TPaintItem& item = d.Item();
  item.Kind = pikObject;
  item.TabOrPositioned = 0;
  item.BitmapHandle = handle;
  item.Tag = PaintItemTagRawData;
  item.RawData = handle ? nullptr : jpeg.data();
  item.RawSize = handle ? 0 : static_cast<int32_t>(jpeg.size());
  item.ObjectWidth = place.Right - place.Left;
  item.ObjectHeight = place.Bottom - place.Top;
  _WPPDF_WPTEXEC(d.Handle(), &item, &place, nullptr, 0, nullptr);
  d.EndPage();
  EXPECT_EQ(d.Finish(file), 0);
  const std::vector<std::string> thumbs = Thumbs(file);
  if (thumbs.size() != 1) {
    ADD_FAILURE() << thumbs.size() << " thumbnails";
    return {};
  }
  std::string pixels = RunTool("qpdf --show-object=" + thumbs[0] + " --filtered-stream-data " + Quote(file)).Output;
  EXPECT_EQ(pixels.size(), 82u * 106u * 3u);
  pixels.resize(82u * 106u * 3u);
  return pixels;
}

std::vector<int> PixelAt(const std::string& pixels, int x, int y) {
  const size_t i = (static_cast<size_t>(y) * 82 + x) * 3;
  return {static_cast<uint8_t>(pixels[i]), static_cast<uint8_t>(pixels[i + 1]), static_cast<uint8_t>(pixels[i + 2])};
}

// A picture far larger than its place on the thumbnail is drawn from a small copy: JPEG data
// decoded at a reduced size, a bitmap sampled. Left half red, right half blue, it still shows so.
TEST(PdfThumbnails, LargePicturesShowAtTheirPlace) {
  constexpr int32_t kSide = 2400;
  std::vector<uint8_t> rgb(static_cast<size_t>(kSide) * kSide * 3);
  for (size_t i = 0; i < rgb.size(); i += 3) {
    const bool left = (i / 3) % kSide < kSide / 2;
    rgb[i] = left ? 255 : 0;
    rgb[i + 2] = left ? 0 : 255;
  }
  std::string jpeg, error;
  ASSERT_TRUE(EncodeJpeg(kSide, kSide, rgb.data(), 90, jpeg, error)) << error;
  auto bitmap = std::make_shared<TBitmap>();
  bitmap->Adopt(kSide, kSide, std::move(rgb), TPixelFormat::pf24bit);
  const int32_t handle = THandleTable::Add(THandleKind::Bitmap, bitmap);
  test::TempDir dir;
  for (const bool withBitmap : {false, true}) {
    SCOPED_TRACE(withBitmap ? "bitmap" : "JPEG data");
    const std::string pixels =
        ThumbnailOfPicture(dir.file(withBitmap ? "bitmap.pdf" : "jpeg.pdf"), withBitmap ? handle : 0, jpeg);
    for (const auto& [x, y, red] : {std::tuple{10, 25, true}, std::tuple{70, 25, false}}) {
      const std::vector<int> p = PixelAt(pixels, x, y);
      EXPECT_GT(red ? p[0] : p[2], 200) << x << "," << y;
      EXPECT_LT(red ? p[2] : p[0], 60) << x << "," << y;
    }
    EXPECT_EQ(PixelAt(pixels, 40, 100), (std::vector<int>{255, 255, 255}));  // below the picture
  }
  THandleTable::Remove(handle);
}

// JPEG data whose frame is past the decoding limit and whose bytes cannot hold it goes neither into
// the page nor into its thumbnail, which draws nothing in its place rather than decode a
// 56000 x 56000 frame even at 1/8.
TEST(PdfThumbnails, JpegFramePastTheDecodingLimitDrawsNothing) {
  const std::string jpeg =
      test::WithFrameSize(test::EncodeJpeg(16, 16, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, std::string(256, '\0')), 56000,
                          56000);
  test::TempDir dir;
  const std::string file = dir.file("huge.pdf");
  const std::string pixels = ThumbnailOfPicture(file, 0, jpeg);
  for (int y = 0; y < 106; ++y)
    for (int x = 0; x < 82; ++x) ASSERT_EQ(PixelAt(pixels, x, y), (std::vector<int>{255, 255, 255})) << x << "," << y;
  const std::string images = RunTool("pdfimages -list " + Quote(file)).Output;
  EXPECT_EQ(images.find(" image "), std::string::npos) << images;
}

// A thumbnail decodes a picture once at each scale step, however often the page draws it: the
// reduced copy stays with its image for the document's run, named by the step (a 2400-pixel
// picture drawn 40 or 50 thumbnail pixels wide is the same 1/8 copy). Data that does not decode
// is tried once. The copies kept take at most what one full decode may (150 MB): past it the
// copy drawn longest ago goes and is decoded again when it is drawn again.
TEST(PdfThumbnails, ReducedCopiesAreDecodedOncePerStepWithinABound) {
  pdf::TPlBuffer sink("memory");
  pdf::TPdfWriter writer(sink);
  pdf::TImageTable images(writer, {});
  const std::string photo = test::EncodeFlatGrayJpeg(2400, 2400, 100);
  const pdf::TImageUse use = images.Jpeg(photo);
  ASSERT_NE(use.Object, 0);
  EXPECT_EQ(JpegScaleStep(2400, 2400, 2 * 40, 2 * 40), 8);
  EXPECT_EQ(JpegScaleStep(2400, 2400, 2 * 50, 2 * 50), 8);
  EXPECT_EQ(JpegScaleStep(2400, 2400, 2 * 500, 2 * 500), 2);
  const auto eighth = images.ReducedJpeg(use, photo, 8);
  ASSERT_TRUE(eighth);
  EXPECT_EQ(eighth->Width(), 300);
  EXPECT_EQ(eighth->Height(), 300);
  const auto half = images.ReducedJpeg(use, photo, 2);
  ASSERT_TRUE(half);
  EXPECT_EQ(half->Width(), 1200);
  EXPECT_EQ(images.ReducedJpeg(use, photo, 8), eighth);
  EXPECT_EQ(images.ReducedJpeg(use, photo, 2), half);
  // The same bytes used again are the same image, with the same copies.
  EXPECT_EQ(images.ReducedJpeg(images.Jpeg(photo), photo, 8), eighth);

  // Data whose scan names a Huffman table it never defines: its header passes, its pixels do not.
  std::string broken = test::EncodeJpeg(16, 16, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, std::string(256, '\x40'));
  const size_t scan = broken.find("\xFF\xDA");
  ASSERT_NE(scan, std::string::npos);
  broken[scan + 6] = 0x33;
  const pdf::TImageUse brokenUse = images.Jpeg(broken);
  ASSERT_NE(brokenUse.Object, 0);
  EXPECT_FALSE(images.ReducedJpeg(brokenUse, broken, 8));
  EXPECT_FALSE(images.ReducedJpeg(brokenUse, broken, 8));
  // Data past the decoding limit whose bytes cannot hold its frame is no image at all.
  const std::string huge =
      test::WithFrameSize(test::EncodeJpeg(16, 16, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, std::string(256, '\0')), 56000,
                          56000);
  EXPECT_EQ(images.Jpeg(huge).Object, 0);

  // Four full-size copies of 4000 x 4000 RGB pixels (48 MB each): the fourth lets the one drawn
  // longest ago go.
  std::vector<std::string> large;
  std::vector<pdf::TImageUse> uses;
  std::vector<std::shared_ptr<const TBitmap>> copies;
  for (const unsigned char level : {40, 80, 120, 160}) {
    large.push_back(test::EncodeFlatGrayJpeg(4000, 4000, level));
    uses.push_back(images.Jpeg(large.back()));
    copies.push_back(images.ReducedJpeg(uses.back(), large.back(), 1));
    ASSERT_TRUE(copies.back());
    if (copies.size() == 3) {
      EXPECT_EQ(images.ReducedJpeg(uses[0], large[0], 1), copies[0]);  // drawn again
    }
  }
  EXPECT_EQ(images.ReducedJpeg(uses[0], large[0], 1), copies[0]);
  EXPECT_EQ(images.ReducedJpeg(uses[2], large[2], 1), copies[2]);
  EXPECT_EQ(images.ReducedJpeg(uses[3], large[3], 1), copies[3]);
  const auto again = images.ReducedJpeg(uses[1], large[1], 1);
  ASSERT_TRUE(again);
  EXPECT_NE(again, copies[1]);
  EXPECT_EQ(again->Width(), 4000);
}

TEST(PdfThumbnails, PagesThatDoNotAskHaveNone) {
  test::TempDir dir;
  const std::string file = dir.file("plain.pdf");
  WriteDocument(file, false, 2);
  EXPECT_EQ(RunTool("qpdf --check " + Quote(file)).Status, 0);
  EXPECT_TRUE(Thumbs(file).empty());
}

}  // namespace
}  // namespace kelvra
