#pragma once
// A measuring device that writes down every call it is asked, one line each, for tests to read
// back ("ExtTextOut 10,20 opt=6 rect=0,0,50,16 \"ab\" dx=5,5"). Calls named in Failing answer
// false without doing anything, so callers' fallback paths can be tested. Reading device
// capabilities is not logged: it changes nothing.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/measuring_device.h"

namespace kelvra {

class TRecordingDevice : public TMeasuringDevice {
 public:
  using TMeasuringDevice::TMeasuringDevice;

  std::vector<std::string> Log;
  std::set<std::string> Failing;  // call names, e.g. "GetCharWidth"

  // Lines that start with the call name; how many there are.
  std::vector<std::string> Calls(std::string_view name) const;
  size_t Count(std::string_view name) const { return Calls(name).size(); }
  void Clear() { Log.clear(); }

  TLogFont SelectFont(const TLogFont& font) override;
  TLogPen SelectPen(const TLogPen& pen) override;
  TLogBrush SelectBrush(const TLogBrush& brush) override;
  TColor SetTextColor(TColor color) override;
  TColor SetBkColor(TColor color) override;
  int SetBkMode(int mode) override;
  uint32_t SetTextAlign(uint32_t align) override;
  int32_t SetTextCharacterExtra(int32_t extra) override;
  bool GetTextMetrics(TTextMetric& metric) override;
  bool GetCharWidth(uint32_t first, uint32_t last, int32_t* widths) override;
  bool GetTextExtentPoint32(const char* text, int32_t count, TSize& size) override;
  bool ExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect, const char* text, int32_t count,
                  const int32_t* dx) override;
  bool MoveToEx(int32_t x, int32_t y, TPoint* previous) override;
  bool LineTo(int32_t x, int32_t y) override;
  bool Polyline(const TPoint* points, int32_t count) override;
  bool Polygon(const TPoint* points, int32_t count) override;
  bool Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  bool RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width, int32_t height) override;
  bool Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  bool FillRect(const TRect& rect, const TLogBrush& brush) override;
  bool StretchBitmap(const TRect& dest, const TRect& source, const TDeviceBitmap& bitmap, uint32_t rop) override;
  int SaveDC() override;
  bool RestoreDC(int saved) override;
  int IntersectClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  int SelectClipRect(const TRect* rect) override;
  int SetMapMode(int mode) override;
  bool SetWindowExtEx(int32_t x, int32_t y, TSize* previous) override;
  bool SetViewportExtEx(int32_t x, int32_t y, TSize* previous) override;
  bool SetWindowOrgEx(int32_t x, int32_t y, TPoint* previous) override;
  bool SetViewportOrgEx(int32_t x, int32_t y, TPoint* previous) override;

 private:
  // Writes the line; true when the call is to fail.
  bool Record(const std::string& name, const std::string& arguments);
};

}  // namespace kelvra
