#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "metafile_records.h"
#include "platform/pictures/metafile_player.h"
#include "platform/recording_device.h"

namespace kelvra {
namespace {

using test::EmfBuilder;
using test::TinyDib;
using test::Le16s;
using test::Le32s;
using test::WmfBuilder;

TDeviceSpec Screen() {
  TDeviceSpec spec;
  spec.Width = 800;
  spec.Height = 600;
  return spec;
}

bool Has(const TRecordingDevice& dc, const std::string& line) {
  return std::find(dc.Log.begin(), dc.Log.end(), line) != dc.Log.end();
}

std::string LogText(const TRecordingDevice& dc) {
  std::string all;
  for (const auto& l : dc.Log) all += l + "\n";
  return all;
}

std::unique_ptr<TMetafile> Load(const std::string& bytes) {
  auto mf = std::make_unique<TMetafile>();
  mf->LoadFromBytes(bytes);
  return mf;
}

TEST(WmfPlayer, DrawsRecordsScaledIntoTheDestination) {
  const auto mf = Load(test::SampleWmf());
  TRecordingDevice dc(Screen());
  ASSERT_TRUE(PlayMetafile(dc, *mf, TRect{0, 0, 200, 100})) << LogText(dc);
  SCOPED_TRACE(LogText(dc));
  EXPECT_TRUE(Has(dc, "SelectPen psSolid 2 $000000FF"));
  EXPECT_TRUE(Has(dc, "SelectBrush bsSolid $00FF0000"));
  EXPECT_TRUE(Has(dc, "Rectangle 20,20,60,40"));
  EXPECT_TRUE(Has(dc, "LineTo 200,100"));
  EXPECT_TRUE(Has(dc, "Ellipse 0,0,200,100"));
  EXPECT_TRUE(Has(dc, "Polygon 0,0 100,0 100,50"));
  EXPECT_TRUE(Has(dc, "Polygon 0,0 2,0 2,2"));
  EXPECT_TRUE(Has(dc, "Polygon 4,4 6,6"));
  EXPECT_TRUE(Has(dc, "IntersectClipRect 0,0,100,50"));
  EXPECT_TRUE(Has(dc, "SetTextColor $000000FF"));
  EXPECT_TRUE(Has(dc, "ExtTextOut 10,20 opt=0 \"Hi\""));
  EXPECT_TRUE(Has(dc, "ExtTextOut 10,20 opt=0 \"ab\" dx=8,12"));
  EXPECT_TRUE(Has(dc, "StretchBitmap 0,0,100,50 from 0,0,2,1 of 2,1 rop=$00CC0020"));
  EXPECT_EQ(dc.Count("Polyline"), 1u);  // the arc
  // Every state the picture saved is given back, and the caller's own state too.
  EXPECT_EQ(dc.SaveDC(), 1);
}

TEST(WmfPlayer, BrokenRecordsStopQuietly) {
  WmfBuilder w;
  w.Rec(0x041B, {200, 300, 100, 100})
      .Rec(0x0324, {30000, 0, 0})        // count far beyond the record
      .Rec(0x0538, {5000, 1, 2})         // polygon counts beyond the record
      .Rec(0x012D, {999})                // object that does not exist
      .Rec(0x01F0, {60000})
      .Rec(0x0521, {400}, "x")           // text longer than the record
      .Rec(0x0A32, {0, 0, 300, 6}, "ab") // with a rectangle that is not there
      .Rec(0x0F43, {0x20, 0xCC, 0, 1, 2, 0, 0, 10, 10, 0, 0}, "garbage DIB")
      .Rec(0x0127, {-50})                // restore past every save
      .Rec(0x0127, {7});
  std::string bytes = w.Placeable(1000, 500, 1000, 2);
  TRecordingDevice dc(Screen());
  EXPECT_TRUE(PlayMetafile(dc, *Load(bytes), TRect{0, 0, 200, 100}));
  EXPECT_EQ(dc.SaveDC(), 1);
  // A record whose size runs past the data ends the playing.
  std::string cut = bytes;
  cut[22 + 18] = static_cast<char>(0x7F);
  cut[22 + 18 + 3] = static_cast<char>(0x7F);
  TRecordingDevice dc2(Screen());
  const TMetafilePlayResult broken = PlayMetafile(dc2, *Load(cut), TRect{0, 0, 200, 100});
  EXPECT_FALSE(broken);
  EXPECT_FALSE(broken.Stopped);  // broken data is no limit the user is told of
  EXPECT_EQ(dc2.SaveDC(), 1);
}

TEST(WmfPlayer, LimitsBoundTheWork) {
  WmfBuilder w;
  for (int i = 0; i < 50; ++i) w.Rec(0x001E, {});  // SaveDC
  for (int i = 0; i < 50; ++i) w.Rec(0x0418, {10, 10, 0, 0});
  TMetafilePlayLimits limits;
  limits.MaxRecords = 20;
  limits.MaxSavedStates = 5;
  TRecordingDevice dc(Screen());
  EXPECT_TRUE(PlayMetafile(dc, *Load(w.Placeable(100, 100, 1440, 0)), TRect{0, 0, 10, 10}, limits).Stopped);
  EXPECT_EQ(dc.Count("SaveDC"), 1u + 5u);  // the player's own, then the five allowed
  EXPECT_EQ(dc.Count("Ellipse"), 0u);
  EXPECT_EQ(dc.SaveDC(), 1);
}

// Clip outlines are drawn again with everything they clip, so they count against the budget of
// points each time: many drawings under a clip stop earlier than without it.
TEST(WmfPlayer, ClipOutlinesCountAgainstThePointBudget) {
  auto build = [](bool clipped) {
    WmfBuilder w;
    if (clipped) w.Rec(0x0415, {60, 60, 40, 40});  // ExcludeClipRect 40,40,60,60
    for (int i = 0; i < 2000; ++i) w.Rec(0x041F, {0, 0, 5, 5});  // SetPixel 5,5
    return w.Placeable(100, 100, 1440, 0);
  };
  TMetafilePlayLimits limits;
  limits.MaxPoints = 5000;
  TRecordingDevice plain(Screen()), clipped(Screen());
  EXPECT_TRUE(PlayMetafile(plain, *Load(build(false)), TRect{0, 0, 100, 100}, limits));
  EXPECT_TRUE(PlayMetafile(clipped, *Load(build(true)), TRect{0, 0, 100, 100}, limits).Stopped);
  EXPECT_LT(clipped.Count("FillRect"), 1000u);
}

TEST(EmfPlayer, MapsThroughPageAndWorldTransforms) {
  // Frame 1 x 0.5 inch on a 96 dpi reference; destination twice that size.
  const auto mf = Load(test::SampleEmf().Build(2540, 1270));
  TRecordingDevice dc(Screen());
  ASSERT_TRUE(PlayMetafile(dc, *mf, TRect{0, 0, 192, 96})) << LogText(dc);
  SCOPED_TRACE(LogText(dc));
  EXPECT_TRUE(Has(dc, "SelectPen psSolid 2 $0000FF00"));
  EXPECT_TRUE(Has(dc, "SelectBrush bsClear $00FFFFFF"));
  EXPECT_TRUE(Has(dc, "Rectangle 20,20,60,40"));
  EXPECT_TRUE(Has(dc, "Rectangle 10,0,30,20"));
  EXPECT_TRUE(Has(dc, "Polygon 10,0 10,20 -10,20 -10,0"));  // turned, so drawn as a polygon
  EXPECT_TRUE(Has(dc, "Polyline 0,0 100,0"));
  EXPECT_TRUE(Has(dc, "SelectFont \"Arial\" h=-20 w=700 i=0 u=0 s=0 cs=0"));
  EXPECT_TRUE(Has(dc, "ExtTextOut 20,40 opt=0 \"H\\xE9\""));
  EXPECT_TRUE(Has(dc, "Polygon 0,0 100,0 100,50"));  // the filled path
  EXPECT_TRUE(Has(dc, "StretchBitmap 0,0,40,20 from 0,0,2,1 of 2,1 rop=$00CC0020"));
  EXPECT_EQ(dc.SaveDC(), 1);
}

TEST(EmfPlayer, BrokenRecordsStopQuietly) {
  EmfBuilder e;
  e.Rec(3, Le32s({0, 0, 0, 0, 0x7FFFFFFF, 1, 2}))           // point count beyond the record
      .Rec(8, Le32s({0, 0, 0, 0, 0x40000000, 5, 3}))        // polygon counts beyond it
      .Rec(84, Le32s({0, 0, 0, 0, 1, 0, 0, 1, 1, 0x7FFFFFF0, 0x7FFFFFF0, 0, 0, 0, 0, 0, 0x7FFFFFF0}))
      .Rec(81, Le32s({0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0x7FFFFFF0, 40, 8, 8, 0, 0x00CC0020, 10, 10}))
      .Rec(37, Le32s({0x7FFFFFFF}))
      .Rec(38, Le32s({0x7FFFFFFF, 0, 1, 0, 0}))             // object index far too large
      .Rec(35, test::F32s({0, 0, 0, 0, 0, 0}))              // not invertible: refused
      .Rec(43, Le32s({0, 0, 10, 10}))
      .Rec(34, Le32s({-3}))
      .Rec(75, Le32s({0x7FFFFFFF, 1}));
  TRecordingDevice dc(Screen());
  EXPECT_TRUE(PlayMetafile(dc, *Load(e.Build(2540, 2540)), TRect{0, 0, 96, 96}));
  EXPECT_TRUE(Has(dc, "Rectangle 0,0,10,10")) << LogText(dc);
  EXPECT_EQ(dc.SaveDC(), 1);
  // A record size that is not a multiple of four, or runs past the data, ends the playing.
  std::string bytes = e.Build(2540, 2540);
  bytes[108 + 4] = 9;
  TRecordingDevice dc2(Screen());
  EXPECT_FALSE(PlayMetafile(dc2, *Load(bytes), TRect{0, 0, 96, 96}));
}

TEST(EmfPlayer, ExtremeSourceRectanglesAreClamped) {
  // A real DIB with a source rectangle at the ends of the 32-bit range (found by the fuzz run).
  const std::string dib = TinyDib();
  std::string rec = Le32s({0, 0, 0, 0, 0, 0, 0, -2147483647, 2, 0, 80, 40, 120,
                           static_cast<int64_t>(dib.size() - 40), 0, 0x00CC0020, 10, 10});
  EmfBuilder e;
  e.Rec(81, rec + dib);
  TRecordingDevice dc(Screen());
  EXPECT_TRUE(PlayMetafile(dc, *Load(e.Build(2540, 2540)), TRect{0, 0, 96, 96}));
  EXPECT_EQ(dc.SaveDC(), 1);
}

}  // namespace
}  // namespace kelvra
