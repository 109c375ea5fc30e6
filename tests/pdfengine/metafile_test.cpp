// The page metafile of action 4544: a recorded surface found through the handle table becomes a
// form XObject of vector operators. Judged by rendering the page with mutool and by the text
// and images readers find in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine_driver.h"
#include "platform/corpus_pictures.h"
#include "platform/display_list.h"
#include "platform/handle_table.h"
#include "platform/pictures/metafile.h"
#include "platform/metafile_records.h"
#include "platform/pictures/metafile_player.h"
#include "platform/raster_device.h"

namespace kelvra {
namespace {

using test::Quote;
using test::RunTool;

struct TPixmap {
  int Width = 0, Height = 0;
  std::string Rgb;
  TColor At(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return clNone;
    const size_t i = (static_cast<size_t>(y) * Width + x) * 3;
    return RGB(static_cast<uint8_t>(Rgb[i]), static_cast<uint8_t>(Rgb[i + 1]), static_cast<uint8_t>(Rgb[i + 2]));
  }
  // Pixels in the box that are not near white.
  int Inked(int l, int t, int r, int b) const {
    int n = 0;
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) {
        const TColor c = At(x, y);
        if (c != clNone && (GetRValue(c) < 200 || GetGValue(c) < 200 || GetBValue(c) < 200)) ++n;
      }
    return n;
  }
};

// Page 1 rendered by mutool at `dpi` (a binary PPM: "P6", size, maximum, then RGB triples).
TPixmap Render(const test::TempDir& dir, const std::string& pdf, int dpi) {
  const std::string out = dir.file("page.pnm");
  test::TToolResult r = RunTool("mutool draw -q -c rgb -r " + std::to_string(dpi) + " -o " + Quote(out) + " " + Quote(pdf) + " 1");
  EXPECT_EQ(r.Status, 0) << r.Output;
  const std::string data = test::ReadFile(out);
  TPixmap p;
  size_t at = 0;
  auto token = [&]() {
    while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at]))) ++at;
    size_t start = at;
    while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at]))) ++at;
    return data.substr(start, at - start);
  };
  if (token() != "P6") return p;
  p.Width = std::atoi(token().c_str());
  p.Height = std::atoi(token().c_str());
  token();
  ++at;
  p.Rgb = data.substr(at);
  if (p.Rgb.size() < static_cast<size_t>(p.Width) * p.Height * 3) p = {};
  return p;
}

// A surface recorded the way the export records its page metafile: logical units are page
// pixels (96 per inch), the device has its own resolution.
struct TSurface {
  explicit TSurface(int32_t deviceDpi) {
    TDeviceSpec spec;
    spec.Technology = DT_METAFILE;
    spec.XPixelsPerInch = spec.YPixelsPerInch = deviceDpi;
    device = std::make_unique<TDisplayListDevice>(spec);
    device->SetFrameSize(21590, 27940);
    device->SetMapMode(MM_ANISOTROPIC);
    device->SetWindowExtEx(96, 96, nullptr);
    device->SetViewportExtEx(deviceDpi, deviceDpi, nullptr);
  }
  std::unique_ptr<TDisplayListDevice> device;
};

// Sends the surface with action 4544 and writes the document.
void WritePage(const std::string& file, TDisplayListDevice& device, bool registered = true) {
  const int32_t xRes = device.GetDeviceCaps(LOGPIXELSX), yRes = device.GetDeviceCaps(LOGPIXELSY);
  std::shared_ptr<const TDisplayList> list = device.TakeList();
  const int32_t handle = registered ? THandleTable::Add(THandleKind::DisplayList, list) : 4242;
  test::TEngineDriver d;
  d.IProp(wpipCompressStreamMethod, wpCompressFlate);
  ASSERT_EQ(d.Begin(file), 0);
  d.StartPage();
  d.Text(96, 960, "Page text");
  TWPPDFActionRecord record{};
  record.XRes = xRes;
  record.YRes = yRes;
  d.Action(wpacDrawMetafile, handle, &record);
  d.EndPage();
  ASSERT_EQ(d.Finish(file), 0);
  if (registered) THandleTable::Remove(handle);
}

TEST(PdfMetafile, ShapesTextAndBitmapsLandWhereTheyWereDrawn) {
  for (int32_t dpi : {96, 600}) {
    SCOPED_TRACE(dpi);
    test::TempDir dir;
    const std::string file = dir.file("metafile.pdf");
    TSurface s(dpi);
    TDeviceContext& dc = *s.device;
    dc.SelectPen({TPenStyle::psClear, 0, clBlack});
    dc.SelectBrush({TBrushStyle::bsSolid, clRed});
    dc.Rectangle(100, 100, 300, 200);
    dc.SelectBrush({TBrushStyle::bsSolid, clBlue});
    dc.Ellipse(400, 100, 600, 250);
    dc.SelectPen({TPenStyle::psSolid, 6, clLime});
    dc.MoveToEx(100, 300, nullptr);
    dc.LineTo(600, 300);
    TLogFont font;
    font.lfHeight = -24;
    font.lfFaceName = "Arial";
    dc.SelectFont(font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_BASELINE);
    const std::string text = "Metafile text";
    dc.ExtTextOut(100, 400, 0, nullptr, text.data(), static_cast<int32_t>(text.size()), nullptr);
    TDeviceBitmap bitmap;
    bitmap.Width = 2;
    bitmap.Height = 1;
    bitmap.Pixels = {0xFF0000, 0x0000FF};
    dc.StretchBitmap({100, 500, 300, 600}, {0, 0, 2, 1}, bitmap, SRCCOPY);
    WritePage(file, *s.device);

    EXPECT_EQ(RunTool("qpdf --check " + Quote(file)).Status, 0);
    test::TToolResult text1 = RunTool("pdftotext " + Quote(file) + " -");
    EXPECT_NE(text1.Output.find("Metafile text"), std::string::npos) << text1.Output;
    EXPECT_NE(text1.Output.find("Page text"), std::string::npos);
    EXPECT_NE(RunTool("pdfimages -list " + Quote(file)).Output.find("    2     1  rgb"), std::string::npos);
    // At 72 dpi a page pixel is 0.75 of a rendered pixel.
    TPixmap p = Render(dir, file, 72);
    ASSERT_EQ(p.Width, 612);
    EXPECT_EQ(p.At(150, 112), clRed);
    EXPECT_EQ(p.At(375, 131), clBlue);
    EXPECT_EQ(p.At(375, 60), clWhite);  // above the ellipse
    EXPECT_EQ(p.At(300, 225), clLime);
    EXPECT_EQ(p.At(112, 412), clRed);   // the bitmap's left half
    EXPECT_EQ(p.At(187, 412), clBlue);  // and its right half
    EXPECT_GT(p.Inked(75, 280, 300, 305), 50);  // the text
  }
}

// A placeable WMF (1000 x 1000 units, one inch) whose viewport puts the picture into the right
// half of its frame, clipped to a region of two bands less an excluded column, that fills its
// whole window red; and an EMF that fills its frame red through a triangular clip path.
std::unique_ptr<TMetafile> ClippedWmf() {
  test::WmfBuilder w;
  w.Rec(0x0103, {8})                    // SetMapMode anisotropic
      .Rec(0x020B, {0, 0})              // SetWindowOrg 0,0
      .Rec(0x020C, {1000, 1000})        // SetWindowExt
      .Rec(0x020E, {1000, 500})         // SetViewportExt 500 x 1000
      .Rec(0x020D, {0, 500})            // SetViewportOrg 500,0
      // CreateRegion: two scans, (0,0)-(1000,400) and (0,600)-(1000,1000) -> slot 0
      .Rec(0x06FF, {0, 6, 0, 0, 40, 2, 4, 0, 0, 1000, 1000, 2, 0, 400, 0, 1000, 2, 2, 600, 1000, 0, 1000, 2})
      .Rec(0x012C, {0})                 // SelectClipRegion 0
      .Rec(0x0415, {1000, 600, 0, 400})  // ExcludeClipRect 400,0,600,1000
      .Rec(0x02FC, {0, 0x00FF, 0, 0})   // CreateBrushIndirect solid red -> slot 1
      .Rec(0x012D, {1})
      .Rec(0x02FA, {5, 0, 0, 0, 0})     // CreatePenIndirect null -> slot 2
      .Rec(0x012D, {2})
      .Rec(0x041B, {1000, 1000, 0, 0});  // Rectangle 0,0,1000,1000
  auto mf = std::make_unique<TMetafile>();
  mf->LoadFromBytes(w.Placeable(1000, 1000, 1000, 3));
  return mf;
}

std::unique_ptr<TMetafile> ClippedEmf() {
  using test::Le32s;
  test::EmfBuilder e;
  e.Rec(59, "")                                                   // BeginPath
      .Rec(3, Le32s({0, 0, 96, 96, 3, 0, 0, 96, 0, 0, 96}))        // Polygon (0,0) (96,0) (0,96)
      .Rec(60, "")                                                // EndPath
      .Rec(67, Le32s({1}))                                        // SelectClipPath RGN_AND
      .Rec(39, Le32s({1, 0, 0x000000FF, 0}))                      // CreateBrushIndirect 1: red
      .Rec(37, Le32s({1}))
      .Rec(37, Le32s({static_cast<int64_t>(0x80000008u)}))       // stock null pen
      .Rec(43, Le32s({0, 0, 96, 96}));                            // Rectangle
  auto mf = std::make_unique<TMetafile>();
  mf->LoadFromBytes(e.Build(2540, 2540));
  return mf;
}

// Where the pictures are expected red (r) and white (w), in page pixels: the WMF goes to
// (100,100)-(400,400), so its window lands in x 250-400, bands y 100-220 and 280-400, the
// excluded column x 310-340; the EMF to (500,100)-(800,400), its triangle the upper left half.
struct TProbe {
  int X, Y;
  bool Red;
};
constexpr TProbe kProbes[] = {
    {270, 150, true},  {380, 350, true},  {175, 150, false}, {325, 150, false}, {280, 250, false},
    {520, 120, true},  {600, 150, true},  {700, 300, false}, {780, 380, false},
};

void DrawClippedPictures(TDeviceContext& dc) {
  ASSERT_TRUE(PlayMetafile(dc, *ClippedWmf(), TRect{100, 100, 400, 400}));
  ASSERT_TRUE(PlayMetafile(dc, *ClippedEmf(), TRect{500, 100, 800, 400}));
}

TEST(PdfMetafile, ViewportsAndClipPathsShapeThePicture) {
  test::TempDir dir;
  const std::string file = dir.file("clipped.pdf");
  TSurface s(96);
  DrawClippedPictures(*s.device);
  WritePage(file, *s.device);
  EXPECT_EQ(RunTool("qpdf --check " + Quote(file)).Status, 0);
  const TPixmap p = Render(dir, file, 96);
  for (const TProbe& probe : kProbes)
    EXPECT_EQ(p.At(probe.X, probe.Y), probe.Red ? clRed : clWhite) << probe.X << "," << probe.Y;

  // The raster canvas clips the same way.
  TRasterDevice raster(816, 500);
  DrawClippedPictures(raster);
  for (const TProbe& probe : kProbes)
    EXPECT_EQ(raster.Pixel(probe.X, probe.Y), probe.Red ? clRed : clWhite) << probe.X << "," << probe.Y;
}

TEST(PdfMetafile, PolyPolygonsKeepTheirHoles) {
  test::TempDir dir;
  const std::string file = dir.file("holes.pdf");
  TSurface s(96);
  s.device->SelectPen({TPenStyle::psClear, 0, clBlack});
  s.device->SelectBrush({TBrushStyle::bsSolid, clRed});
  const TPoint pts[] = {{100, 100}, {500, 100}, {500, 500}, {100, 500}, {200, 200}, {400, 200}, {400, 400}, {200, 400}};
  const int32_t counts[] = {4, 4};
  s.device->PolyPolygon(pts, counts, 2);
  s.device->SetPolyFillMode(WINDING);
  const TPoint moved[] = {{100, 600}, {500, 600}, {500, 1000}, {100, 1000}, {200, 700}, {400, 700}, {400, 900}, {200, 900}};
  s.device->PolyPolygon(moved, counts, 2);
  WritePage(file, *s.device);
  EXPECT_EQ(RunTool("qpdf --check " + Quote(file)).Status, 0);
  TPixmap p = Render(dir, file, 72);
  EXPECT_EQ(p.At(112, 225), clRed);    // the ring (150, 300 page pixels)
  EXPECT_EQ(p.At(225, 225), clWhite);  // the hole (300, 300)
  EXPECT_EQ(p.At(225, 600), clRed);    // winding fills the second one's middle (300, 800)
}

TEST(PdfMetafile, AHandleThatFindsNothingDrawsNothing) {
  test::TempDir dir;
  const std::string file = dir.file("none.pdf");
  TSurface s(96);
  s.device->Rectangle(0, 0, 50, 50);
  WritePage(file, *s.device, false);
  EXPECT_EQ(RunTool("qpdf --check " + Quote(file)).Status, 0);
  TPixmap p = Render(dir, file, 72);
  EXPECT_EQ(p.Inked(0, 0, 100, 100), 0);
}

// WordPad's pictures of the corpus (WMF without placeable header) played onto the page surface
// as the export does, then drawn by the library as vector operators.
TEST(PdfMetafile, CorpusWindowsMetafilesRenderAsVectorDrawings) {
  if (!test::CorpusAvailable()) GTEST_SKIP() << "corpus not present";
  const std::string path = test::CorpusPath("rtf/rtfjs-simplepict.rtf");
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "picture file not present";
  int played = 0;
  for (const test::CorpusPicture& pic : test::PicturesOf(test::ReadFile(path))) {
    if (pic.kind != "wmetafile") continue;
    TMetafile mf;
    mf.LoadFromBytes(pic.data);
    test::TempDir dir;
    const std::string file = dir.file("wmf.pdf");
    TSurface s(96);
    PlayMetafile(*s.device, mf, {96, 96, 496, 396});
    WritePage(file, *s.device);
    EXPECT_EQ(RunTool("qpdf --check " + Quote(file)).Status, 0);
    TPixmap p = Render(dir, file, 72);
    EXPECT_GT(p.Inked(72, 72, 372, 297), 100) << "picture " << played;
    EXPECT_EQ(p.Inked(400, 320, 600, 700), 0);  // nothing outside the picture's box
    ++played;
  }
  EXPECT_GT(played, 0);
}

}  // namespace
}  // namespace kelvra
