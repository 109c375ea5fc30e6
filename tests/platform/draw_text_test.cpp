// One line of formatted text in a rectangle: alignment, the end ellipsis, clipping.
#include "platform/draw_text.h"

#include <gtest/gtest.h>

#include "platform/recording_device.h"

namespace kelvra {
namespace {

// EndEllipsisText keeps the longest start of the text that still fits with "..." added. Text that
// fits whole is left unchanged, and when not even the dots fit, or the width is negative, the
// result is the dots alone.
TEST(DrawText, EndEllipsisKeepsTheLongestStartThatFits) {
  TRecordingDevice device(HostDeviceSpec());
  TCanvas canvas(&device);
  const int32_t dots = canvas.TextWidth("...");
  struct Case {
    std::string text;
    int32_t width;
    std::string expected;
  } cases[] = {{"abc", 1000, "abc"},
               {"", 0, ""},
               {"abcdefghij", canvas.TextWidth("abcd...") , "abcd..."},
               {"abcdefghij", canvas.TextWidth("abcd...") - 1, "abc..."},
               {"abcdefghij", dots - 1, "..."},
               {"abcdefghij", -5, "..."}};
  for (const Case& c : cases) EXPECT_EQ(EndEllipsisText(canvas, c.text, c.width), c.expected) << c.width;
}

TEST(DrawText, CentredClippedSingleLine) {
  TRecordingDevice device(HostDeviceSpec());
  TCanvas canvas(&device);
  const TSize size = canvas.TextExtent("ab");
  const TRect r{10, 20, 110, 60};
  // The text holds an embedded NUL, and only "ab", the part before it, is drawn.
  const int32_t h = DrawTextEx(canvas, std::string("ab\0cd", 5), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  EXPECT_EQ(h, size.cy);
  // The text is centred on both axes: x = 10 + (100 - width) / 2 and y = 20 + (40 - height) / 2,
  // and the return value is the line height.
  const std::string x = std::to_string(10 + (100 - size.cx) / 2), y = std::to_string(20 + (40 - size.cy) / 2);
  EXPECT_EQ(device.Calls("ExtTextOut"),
            std::vector<std::string>{"ExtTextOut " + x + "," + y + " opt=4 rect=10,20,110,60 \"ab\""});
  device.Clear();
  // Empty text draws nothing.
  DrawTextEx(canvas, "", r, DT_CENTER);
  EXPECT_EQ(device.Count("ExtTextOut"), 0u);
}

}  // namespace
}  // namespace kelvra
