// The raster device draws shapes, text and bitmaps into pixels where the mapping puts them, and
// a metafile's bitmap is its picture played onto one. The player's records are fuzzed onto it.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "metafile_records.h"
#include "platform/pictures/metafile_bitmap.h"
#include "platform/pictures/metafile_player.h"
#include "platform/raster_device.h"

namespace kelvra {
namespace {

int Inked(TRasterDevice& d, int l, int t, int r, int b) {
  int n = 0;
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x)
      if (d.Pixel(x, y) != clWhite) ++n;
  return n;
}

TEST(RasterDevice, ShapesFillWithTheBrushAndStrokeWithThePen) {
  TRasterDevice d(200, 100);
  EXPECT_EQ(d.Pixel(0, 0), clWhite);
  EXPECT_EQ(d.Pixel(200, 0), -1);
  d.SelectPen({TPenStyle::psClear, 0, clBlack});
  d.SelectBrush({TBrushStyle::bsSolid, clRed});
  d.Rectangle(10, 10, 60, 40);
  EXPECT_EQ(d.Pixel(30, 25), clRed);
  EXPECT_EQ(d.Pixel(70, 25), clWhite);
  d.SelectBrush({TBrushStyle::bsSolid, clBlue});
  d.Ellipse(100, 10, 180, 90);
  EXPECT_EQ(d.Pixel(140, 50), clBlue);
  EXPECT_EQ(d.Pixel(102, 12), clWhite);  // the box's corner lies outside the ellipse
  d.SelectPen({TPenStyle::psSolid, 4, clLime});
  d.MoveToEx(0, 80, nullptr);
  d.LineTo(90, 80);
  EXPECT_EQ(d.Pixel(45, 80), clLime);
  EXPECT_EQ(d.GetCurrentPosition(), (TPoint{90, 80}));
  // A hatched brush marks some of the shape, not all of it.
  d.SelectPen({TPenStyle::psClear, 0, clBlack});
  d.SelectBrush({TBrushStyle::bsCross, clBlack});
  d.Rectangle(10, 50, 60, 70);
  const int hatched = Inked(d, 10, 50, 60, 70);
  EXPECT_GT(hatched, 50);
  EXPECT_LT(hatched, 50 * 20);
  d.FillRect({0, 0, 5, 5}, {TBrushStyle::bsSolid, clYellow});
  EXPECT_EQ(d.Pixel(2, 2), clYellow);
}

TEST(RasterDevice, MappingAndClippingAreApplied) {
  TRasterDevice d(100, 100);
  d.SetMapMode(MM_ANISOTROPIC);
  d.SetWindowExtEx(1000, 1000, nullptr);
  d.SetViewportExtEx(100, 100, nullptr);
  d.IntersectClipRect(0, 0, 500, 1000);
  d.SelectPen({TPenStyle::psClear, 0, clBlack});
  d.SelectBrush({TBrushStyle::bsSolid, clRed});
  d.Rectangle(100, 100, 900, 900);
  EXPECT_EQ(d.Pixel(30, 50), clRed);
  EXPECT_EQ(d.Pixel(70, 50), clWhite);  // clipped away
  EXPECT_EQ(d.Pixel(5, 50), clWhite);
}

TEST(RasterDevice, TextIsDrawnInItsColourAtItsPlace) {
  TRasterDevice d(300, 60);
  TLogFont f;
  f.lfHeight = -24;
  f.lfFaceName = "Arial";
  d.SelectFont(f);
  d.SetTextColor(clBlue);
  d.SetBkMode(TRANSPARENT);
  d.SetTextAlign(TA_BASELINE);
  d.ExtTextOut(10, 40, 0, nullptr, "Hello", 5, nullptr);
  EXPECT_GT(Inked(d, 10, 15, 80, 42), 80);
  EXPECT_EQ(Inked(d, 120, 0, 300, 60), 0);
  bool blue = false;
  for (int y = 15; y < 42 && !blue; ++y)
    for (int x = 10; x < 80 && !blue; ++x) blue = d.Pixel(x, y) == clBlue;
  EXPECT_TRUE(blue);
  // Opaque mode fills the text's box with the background colour.
  d.SetBkMode(OPAQUE);
  d.SetBkColor(clYellow);
  d.SetTextAlign(TA_TOP);
  d.ExtTextOut(150, 10, 0, nullptr, "  ", 2, nullptr);
  EXPECT_EQ(d.Pixel(152, 15), clYellow);
}

TEST(RasterDevice, BitmapsStretchOverTheirRectangle) {
  TRasterDevice d(100, 50);
  TDeviceBitmap b;
  b.Width = 2;
  b.Height = 1;
  b.Pixels = {0xFF0000, 0x0000FF};
  d.StretchBitmap({0, 0, 100, 50}, {0, 0, 2, 1}, b, SRCCOPY);
  EXPECT_EQ(d.Pixel(10, 25), clRed);
  EXPECT_EQ(d.Pixel(90, 25), clBlue);
  // A source rectangle of the right half only.
  d.StretchBitmap({0, 0, 100, 50}, {1, 0, 2, 1}, b, SRCCOPY);
  EXPECT_EQ(d.Pixel(10, 25), clBlue);
  b.Pixels.pop_back();  // fewer pixels than the size claims: refused
  EXPECT_FALSE(d.StretchBitmap({0, 0, 100, 50}, {0, 0, 2, 1}, b, SRCCOPY));
  TBitmap bitmap;
  d.ToBitmap(bitmap);
  EXPECT_EQ(bitmap.Width(), 100);
  EXPECT_EQ(bitmap.Pixel(10, 25), clBlue);
}

TEST(RasterDevice, PolyPolygonsLeaveHolesByTheFillMode) {
  TRasterDevice d(100, 100);
  d.SelectPen({TPenStyle::psClear, 0, clBlack});
  d.SelectBrush({TBrushStyle::bsSolid, clRed});
  const TPoint pts[] = {{10, 10}, {90, 10}, {90, 90}, {10, 90}, {30, 30}, {70, 30}, {70, 70}, {30, 70}};
  const int32_t counts[] = {4, 4};
  EXPECT_EQ(d.GetPolyFillMode(), ALTERNATE);
  d.PolyPolygon(pts, counts, 2);
  EXPECT_EQ(d.Pixel(20, 50), clRed);
  EXPECT_EQ(d.Pixel(50, 50), clWhite);
  // Both outlines turn the same way: winding fills the middle too.
  EXPECT_EQ(d.SetPolyFillMode(WINDING), ALTERNATE);
  d.PolyPolygon(pts, counts, 2);
  EXPECT_EQ(d.Pixel(50, 50), clRed);
  const int32_t bad[] = {4, -1};
  EXPECT_FALSE(d.PolyPolygon(pts, bad, 2));
}

// A poly-polygon record fills as one shape under the picture's fill mode.
TEST(MetafileBitmap, PolyPolygonRecordsKeepTheirHoles) {
  for (bool winding : {false, true}) {
    test::WmfBuilder w;
    w.Rec(0x02FA, {5, 0, 0, 0, 0})           // CreatePenIndirect: no pen -> slot 0
        .Rec(0x012D, {0})
        .Rec(0x02FC, {0, 0x00FF, 0, 0})      // CreateBrushIndirect: solid red -> slot 1
        .Rec(0x012D, {1});
    if (winding) w.Rec(0x0106, {2});         // SetPolyFillMode winding
    w.Rec(0x0538, {2, 4, 4, 10, 10, 90, 10, 90, 90, 10, 90, 30, 30, 70, 30, 70, 70, 30, 70});
    TMetafile mf;
    mf.LoadFromBytes(w.Placeable(100, 100, 1440, 2));
    auto b = MetafileToBitmap(mf, 100, 100);
    EXPECT_EQ(b->Pixel(20, 50), clRed);
    EXPECT_EQ(b->Pixel(50, 50), winding ? clRed : clWhite) << winding;
  }
}

TEST(MetafileBitmap, APictureBecomesItsPixels) {
  TMetafile wmf;
  wmf.LoadFromBytes(test::SampleWmf());
  auto made = MetafileToBitmap(wmf, 200, 100);
  const TBitmap& b = *made;
  ASSERT_EQ(b.Width(), 200);
  ASSERT_EQ(b.Height(), 100);
  EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
  // The window of 1000 x 500 units fills the bitmap: its blue ellipse, and the red-and-blue DIB
  // stretched over the top left quarter.
  EXPECT_EQ(b.Pixel(150, 30), clBlue);
  EXPECT_EQ(b.Pixel(40, 45), clRed);
  EXPECT_EQ(b.Pixel(150, 95), clWhite);
  TMetafile emf;
  emf.LoadFromBytes(test::SampleEmf().Build(2540, 1270));
  auto madeE = MetafileToBitmap(emf);
  const TBitmap& e = *madeE;
  EXPECT_EQ(e.Width(), emf.Width());
  EXPECT_EQ(e.Height(), emf.Height());
  bool inked = false;
  for (int32_t y = 0; y < e.Height() && !inked; ++y)
    for (int32_t x = 0; x < e.Width() && !inked; ++x) inked = e.Pixel(x, y) != clWhite;
  EXPECT_TRUE(inked);
  EXPECT_TRUE(MetafileToBitmap(TMetafile())->Empty());
  // A size beyond the limit is scaled down, keeping its shape.
  auto big = MetafileToBitmap(wmf, 60000, 30000);
  EXPECT_LE(int64_t{big->Width()} * big->Height(), kMaxMetafileBitmapPixels);
  EXPECT_NEAR(double(big->Width()) / big->Height(), 2.0, 0.01);
  // A long thin picture stays within the raster surface's side.
  auto wide = MetafileToBitmap(wmf, 50000, 10);
  EXPECT_LE(wide->Width(), kMaxRasterSide);
  EXPECT_GE(wide->Height(), 1);
}

// Damaged metafiles played onto pixels: nothing may crash, hang or read outside the data.
TEST(MetafileBitmap, DamagedPicturesPlayOntoPixelsSafely) {
  const std::vector<std::string> seeds = {test::SampleWmf(), test::SampleEmf().Build(2540, 1270)};
  std::mt19937 rng(20261214);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  const TMetafilePlayLimits limits = test::FuzzLimits();
  int rounds = 0;
  for (; rounds < 3000 && std::chrono::steady_clock::now() < deadline; ++rounds) {
    const std::string data = test::Mutate(seeds[rounds % seeds.size()], rng);
    TMetafile mf;
    try {
      mf.LoadFromBytes(data);
    } catch (const EInvalidGraphic&) {
      continue;
    }
    TRasterDevice d(64, 48);
    PlayMetafile(d, mf, {0, 0, 64, 48}, limits);
  }
  EXPECT_GT(rounds, 100);
}

}  // namespace
}  // namespace kelvra
