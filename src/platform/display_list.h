#pragma once
// A recorded page surface: every state change and drawing call made on a TDisplayListDevice is
// kept, in logical units and in order, so that it can be played once or many times onto any
// other device (the PDF engine library turns it into PDF drawing operators, tests play it onto a
// recording device). The export's page metafile is such a list.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/canvas.h"
#include "platform/measuring_device.h"
#include "platform/poly_fill.h"

namespace kelvra {

namespace display_list {

struct SelectFont { TLogFont Font; };
struct SelectPen { TLogPen Pen; };
struct SelectBrush { TLogBrush Brush; };
struct SetTextColor { TColor Color; };
struct SetBkColor { TColor Color; };
struct SetBkMode { int Mode; };
struct SetTextAlign { uint32_t Align; };
struct SetTextCharacterExtra { int32_t Extra; };
struct ExtTextOut {
  int32_t X, Y;
  uint32_t Options;
  std::optional<TRect> Rect;
  std::string Text;
  std::vector<int32_t> Dx;  // empty: the font's own advances
};
struct MoveTo { int32_t X, Y; };
struct LineTo { int32_t X, Y; };
struct Polyline { std::vector<TPoint> Points; };
struct Polygon { std::vector<TPoint> Points; };
struct PolyPolygon {
  std::vector<TPoint> Points;
  std::vector<int32_t> Counts;
};
struct SetPolyFillMode { int Mode; };
struct Rectangle { TRect Box; };
struct RoundRect { TRect Box; int32_t Width, Height; };
struct Ellipse { TRect Box; };
struct FillRect { TRect Box; TLogBrush Brush; };
struct StretchBitmap {
  TRect Dest, Source;
  std::shared_ptr<const TDeviceBitmap> Bitmap;
  uint32_t Rop;
};
struct SaveDC {};
struct RestoreDC { int Saved; };
struct IntersectClipRect { TRect Box; };
struct SelectClipRect { std::optional<TRect> Box; };
struct IntersectClipPolygons {
  std::vector<TPoint> Points;
  std::vector<int32_t> Counts;
  int FillMode;
};
struct SetMapMode { int Mode; };
struct SetWindowExt { int32_t X, Y; };
struct SetViewportExt { int32_t X, Y; };
struct SetWindowOrg { int32_t X, Y; };
struct SetViewportOrg { int32_t X, Y; };

using Record = std::variant<SelectFont, SelectPen, SelectBrush, SetTextColor, SetBkColor, SetBkMode, SetTextAlign,
                            SetTextCharacterExtra, ExtTextOut, MoveTo, LineTo, Polyline, Polygon, PolyPolygon,
                            SetPolyFillMode, Rectangle,
                            RoundRect, Ellipse, FillRect, StretchBitmap, SaveDC, RestoreDC, IntersectClipRect,
                            SelectClipRect, IntersectClipPolygons, SetMapMode, SetWindowExt, SetViewportExt, SetWindowOrg,
                            SetViewportOrg>;

// True for records that put marks on the surface (text, lines, shapes, fills, bitmaps).
bool Draws(const Record& record);

}  // namespace display_list

struct TDisplayList {
  std::vector<display_list::Record> Records;
  int32_t XPixelsPerInch = 96;  // the recording device's resolution (its device units)
  int32_t YPixelsPerInch = 96;
  int32_t MMWidth = 0;  // the surface's size in 0.01 mm
  int32_t MMHeight = 0;

  // Whether anything was drawn (state changes alone leave a surface blank).
  bool HasDrawing() const;
  // Plays every record onto device, in order.
  void Play(TDeviceContext& device) const;
};

// A device that records onto a display list while keeping the state a device of its spec keeps
// (so mapping, clipping and measuring answer as they would while drawing).
class TDisplayListDevice final : public TMeasuringDevice, public TPolyFillDevice {
 public:
  explicit TDisplayListDevice(const TDeviceSpec& spec, TFontResolver& fonts = TFontResolver::Default());

  // The surface's size in 0.01 mm, carried by the list.
  void SetFrameSize(int32_t mmWidth, int32_t mmHeight);
  const TDisplayList& List() const { return *list_; }
  // Ends the recording: the list goes to the caller, the device records onto a fresh one.
  std::shared_ptr<TDisplayList> TakeList();

  TLogFont SelectFont(const TLogFont& font) override;
  TLogPen SelectPen(const TLogPen& pen) override;
  TLogBrush SelectBrush(const TLogBrush& brush) override;
  TColor SetTextColor(TColor color) override;
  TColor SetBkColor(TColor color) override;
  int SetBkMode(int mode) override;
  uint32_t SetTextAlign(uint32_t align) override;
  int32_t SetTextCharacterExtra(int32_t extra) override;
  bool ExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect, const char* text, int32_t count,
                  const int32_t* dx) override;
  bool MoveToEx(int32_t x, int32_t y, TPoint* previous) override;
  bool LineTo(int32_t x, int32_t y) override;
  bool Polyline(const TPoint* points, int32_t count) override;
  bool Polygon(const TPoint* points, int32_t count) override;
  bool PolyPolygon(const TPoint* points, const int32_t* counts, int32_t polygons) override;
  int SetPolyFillMode(int mode) override;
  bool Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  bool RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width, int32_t height) override;
  bool Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  bool FillRect(const TRect& rect, const TLogBrush& brush) override;
  bool StretchBitmap(const TRect& dest, const TRect& source, const TDeviceBitmap& bitmap, uint32_t rop) override;
  int SaveDC() override;
  bool RestoreDC(int saved) override;
  int IntersectClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  int SelectClipRect(const TRect* rect) override;
  int IntersectClipPolygons(const TPoint* points, const int32_t* counts, int32_t polygons, int fillMode) override;
  int SetMapMode(int mode) override;
  bool SetWindowExtEx(int32_t x, int32_t y, TSize* previous) override;
  bool SetViewportExtEx(int32_t x, int32_t y, TSize* previous) override;
  bool SetWindowOrgEx(int32_t x, int32_t y, TPoint* previous) override;
  bool SetViewportOrgEx(int32_t x, int32_t y, TPoint* previous) override;

 private:
  void NewList();
  template <class R>
  void Add(R record) {
    list_->Records.emplace_back(std::move(record));
  }

  std::shared_ptr<TDisplayList> list_;
  int32_t mmWidth_ = 0, mmHeight_ = 0;
};

}  // namespace kelvra
