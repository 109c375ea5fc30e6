#pragma once
// A device that measures text exactly as a device of its resolution would and draws nothing:
// text metrics and widths come from the font resolver, every other call keeps the state a real
// device keeps (selected objects, current position, text alignment, clip rectangle, mapping) so
// callers that read it back see what they would on paper. The host's canvas (96 dpi) and the
// virtual reference printer (600 dpi) are such devices; raster and display-list devices derive
// from it and add the drawing.
#include <memory>
#include <optional>
#include <vector>

#include "platform/canvas.h"
#include "platform/fonts.h"

namespace kelvra {

// What a device is: resolution, kind and surface.
struct TDeviceSpec {
  int32_t XPixelsPerInch = 96;
  int32_t YPixelsPerInch = 96;
  int32_t Technology = DT_RASDISPLAY;
  int32_t Width = 0;   // printable area in pixels (HORZRES); 0 = a letter page at the resolution
  int32_t Height = 0;  // (VERTRES)
  int32_t PhysicalWidth = 0, PhysicalHeight = 0;  // whole sheet; 0 = the printable area
  int32_t PhysicalOffsetX = 0, PhysicalOffsetY = 0;
  int32_t BitsPerPixel = 24;
};

// Layout units are pixels of the host's canvas: a fixed 96 per inch, whatever the real screen.
constexpr int32_t ScreenPixelsPerInch = 96;
inline TDeviceSpec HostDeviceSpec() { return TDeviceSpec{}; }

class TMeasuringDevice : public TDeviceContext {
 public:
  explicit TMeasuringDevice(const TDeviceSpec& spec, TFontResolver& fonts = TFontResolver::Default());

  int32_t GetDeviceCaps(int index) const override;

  TLogFont SelectFont(const TLogFont& font) override;
  const TLogFont& SelectedFont() const override { return state_.Font; }
  TLogPen SelectPen(const TLogPen& pen) override;
  TLogBrush SelectBrush(const TLogBrush& brush) override;
  TColor SetTextColor(TColor color) override;
  TColor SetBkColor(TColor color) override;
  int SetBkMode(int mode) override;
  uint32_t SetTextAlign(uint32_t align) override;
  uint32_t GetTextAlign() const override { return state_.TextAlign; }
  int32_t SetTextCharacterExtra(int32_t extra) override;

  bool GetTextMetrics(TTextMetric& metric) override;
  bool GetCharWidth(uint32_t first, uint32_t last, int32_t* widths) override;
  bool GetTextExtentPoint32(const char* text, int32_t count, TSize& size) override;

  bool ExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect, const char* text, int32_t count,
                  const int32_t* dx) override;
  bool MoveToEx(int32_t x, int32_t y, TPoint* previous) override;
  TPoint GetCurrentPosition() const override { return state_.Position; }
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
  int GetClipBox(TRect& rect) const override;
  int IntersectClipPolygons(const TPoint* points, const int32_t* counts, int32_t polygons, int fillMode) override;

  int SetMapMode(int mode) override;
  int GetMapMode() const override { return state_.MapMode; }
  bool SetWindowExtEx(int32_t x, int32_t y, TSize* previous) override;
  bool SetViewportExtEx(int32_t x, int32_t y, TSize* previous) override;
  bool SetWindowOrgEx(int32_t x, int32_t y, TPoint* previous) override;
  bool SetViewportOrgEx(int32_t x, int32_t y, TPoint* previous) override;
  TSize GetWindowExt() const override { return state_.WindowExt; }
  TSize GetViewportExt() const override { return state_.ViewportExt; }
  TPoint LPtoDP(TPoint p) const override;
  TPoint DPtoLP(TPoint p) const override;

  // The font the selected logical font resolved to (resolved on first use).
  const TResolvedFont& ResolvedFont();
  const TDeviceSpec& Spec() const { return spec_; }
  TColor TextColor() const { return state_.TextColor; }
  TColor BkColor() const { return state_.BkColor; }
  int BkMode() const { return state_.BkMode; }
  const TLogPen& SelectedPen() const { return state_.Pen; }
  const TLogBrush& SelectedBrush() const { return state_.Brush; }

 protected:
  // The clip rectangle in device units, when there is one (drawing devices apply it).
  const std::optional<TRect>& DeviceClip() const { return state_.Clip; }
  // Outlines the clip rectangle is further intersected with, in device units, in the order given.
  struct TClipPath {
    std::vector<TPoint> Points;
    std::vector<int32_t> Counts;
    bool Winding = false;
  };
  const std::vector<std::shared_ptr<const TClipPath>>& DeviceClipPaths() const { return state_.ClipPaths; }
  // Logical to device lengths of the current mapping (signs dropped).
  double DeviceScaleX() const;
  double DeviceScaleY() const;
  // The selected font's em height in device units.
  double DeviceEmHeight();
  // Where a text output puts its characters, in device units: each character's advance (the
  // caller's dx or the font's widths), the run's left edge and baseline after the alignment,
  // and the font's ascent and descent. Call before the base ExtTextOut moves the position.
  struct TTextPlacement {
    std::vector<double> Advances;
    double Left = 0, Baseline = 0, Total = 0, Ascent = 0, Descent = 0;
    TPoint Reference;  // the reference point in device units (what escapement turns about)
  };
  TTextPlacement PlaceText(int32_t x, int32_t y, const char* text, int32_t count, const int32_t* dx);
  // Advance of the text in logical units: dx summed when given, else the font's widths.
  int32_t TextAdvance(const char* text, int32_t count, const int32_t* dx);
  int32_t ToLogicalX(int32_t deviceLength) const;
  int32_t ToLogicalY(int32_t deviceLength) const;

 private:
  struct TState {
    TLogFont Font;
    TLogPen Pen;
    TLogBrush Brush;
    TColor TextColor = clBlack, BkColor = clWhite;
    int BkMode = OPAQUE;
    uint32_t TextAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
    int32_t CharacterExtra = 0;
    TPoint Position;
    int MapMode = MM_TEXT;
    TSize WindowExt{1, 1}, ViewportExt{1, 1};
    TPoint WindowOrg, ViewportOrg;
    std::optional<TRect> Clip;  // device units
    std::vector<std::shared_ptr<const TClipPath>> ClipPaths;
  };
  // The selected font measured at this device: valid until the font or the mapping changes.
  struct TMeasuredFont {
    const TResolvedFont* Font = nullptr;
    TTextMetric Metric;
    int32_t Widths[256] = {};
  };
  const TMeasuredFont& Measured();
  void FixedModeExtents(int mode);
  void AdjustIsotropic();
  TRect ToDeviceRect(int32_t left, int32_t top, int32_t right, int32_t bottom) const;

  TDeviceSpec spec_;
  TFontResolver* fonts_;
  TState state_;
  std::vector<TState> saved_;
  std::optional<TMeasuredFont> measured_;
};

}  // namespace kelvra
