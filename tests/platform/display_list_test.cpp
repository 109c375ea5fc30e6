// A display list played onto a device gives the device the very calls it would have got had the
// drawing been made on it directly.
#include "platform/display_list.h"

#include <gtest/gtest.h>

#include "platform/recording_device.h"

namespace kelvra {
namespace {

// Draws a little of everything a page surface sees, through a canvas as the export does.
void DrawSample(TDeviceContext& device) {
  TCanvas canvas(&device);
  device.SetMapMode(MM_ANISOTROPIC);
  device.SetWindowExtEx(72, 72, nullptr);
  device.SetViewportExtEx(96, 96, nullptr);
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.Font.Name = "Liberation Sans";
  canvas.Font.Height = -12;
  canvas.TextOut(10, 20, "Hello");
  const int32_t dx[3] = {5, 6, 7};
  device.ExtTextOut(1, 2, ETO_CLIPPED, nullptr, "abc", 3, dx);
  canvas.Pen.Color = clRed;
  canvas.Pen.Width = 2;
  canvas.MoveTo(0, 0);
  canvas.LineTo(30, 40);
  canvas.Rectangle(5, 5, 50, 60);
  canvas.Ellipse(1, 1, 9, 9);
  canvas.Polygon({{0, 0}, {10, 0}, {5, 8}});
  device.SaveDC();
  device.IntersectClipRect(0, 0, 20, 20);
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.Brush.Color = clBlue;
  canvas.FillRect(Rect(2, 2, 8, 8));
  TDeviceBitmap bitmap;
  bitmap.Width = bitmap.Height = 2;
  bitmap.Pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  canvas.StretchDraw(Rect(0, 0, 4, 4), bitmap);
  device.RestoreDC(-1);
  device.SelectClipRect(nullptr);
}

// The calls that change or mark the surface; measuring questions are answered, not recorded.
std::vector<std::string> Marks(const TRecordingDevice& device) {
  std::vector<std::string> out;
  for (const std::string& line : device.Log)
    if (!line.starts_with("GetTextExtentPoint32") && !line.starts_with("GetTextMetrics") &&
        !line.starts_with("GetCharWidth"))
      out.push_back(line);
  return out;
}

TEST(DisplayList, PlayingRepeatsTheRecordedCalls) {
  TDeviceSpec spec;
  TRecordingDevice direct(spec);
  DrawSample(direct);

  TDisplayListDevice recorder(spec);
  DrawSample(recorder);
  std::shared_ptr<TDisplayList> list = recorder.TakeList();
  ASSERT_TRUE(list->HasDrawing());
  EXPECT_TRUE(recorder.List().Records.empty());  // the device records onto a fresh list

  TRecordingDevice replayed(spec);
  list->Play(replayed);
  EXPECT_EQ(replayed.Log, Marks(direct));
  // And once more: playing does not consume the list.
  TRecordingDevice again(spec);
  list->Play(again);
  EXPECT_EQ(again.Log, Marks(direct));
}

TEST(DisplayList, KeepsTheDeviceStateAndFrame) {
  TDeviceSpec spec;
  spec.XPixelsPerInch = spec.YPixelsPerInch = 600;
  TDisplayListDevice recorder(spec);
  recorder.SetFrameSize(21590, 27940);
  recorder.SetMapMode(MM_ANISOTROPIC);
  recorder.SetWindowExtEx(72, 72, nullptr);
  recorder.SetViewportExtEx(600, 600, nullptr);
  EXPECT_EQ(recorder.LPtoDP({72, 36}), (TPoint{600, 300}));
  recorder.SelectFont(TLogFont{});
  EXPECT_FALSE(recorder.List().HasDrawing());  // state alone draws nothing
  std::shared_ptr<TDisplayList> list = recorder.TakeList();
  EXPECT_EQ(list->XPixelsPerInch, 600);
  EXPECT_EQ(list->MMWidth, 21590);
  EXPECT_EQ(list->MMHeight, 27940);
  EXPECT_EQ(recorder.List().MMWidth, 21590);
}

TEST(DisplayList, NegativeCountsRecordNothing) {
  TDisplayListDevice recorder{TDeviceSpec{}};
  const TPoint points[1] = {{1, 1}};
  recorder.Polyline(points, -5);
  recorder.ExtTextOut(0, 0, 0, nullptr, "x", -1, nullptr);
  const auto& records = recorder.List().Records;
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(std::get<display_list::Polyline>(records[0]).Points.empty());
  EXPECT_TRUE(std::get<display_list::ExtTextOut>(records[1]).Text.empty());
}

}  // namespace
}  // namespace kelvra
