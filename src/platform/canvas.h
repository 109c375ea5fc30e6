#pragma once
// The drawing and measuring device of layout, in two levels as the engine was written against:
// TDeviceContext is the device itself (resolution, selected font/pen/brush, text metrics and
// widths, text output, lines, shapes, stretched bitmaps, clipping, mapping modes), and TCanvas
// is the convenience object over one device that holds Font, Pen and Brush values and selects
// them into the device when an operation needs them.
//
// TDeviceContext is the seam: measuring devices, recording devices for tests, and later raster
// and display-list devices all implement it. Coordinates passed to a device are logical units
// of its current mapping mode.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/code_pages.h"
#include "platform/colors.h"
#include "platform/fonts.h"

namespace kelvra {

struct TPoint {
  int32_t X = 0, Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TSize {
  int32_t cx = 0, cy = 0;
  bool operator==(const TSize&) const = default;
};

struct TRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool operator==(const TRect&) const = default;
};
inline TRect Rect(int32_t l, int32_t t, int32_t r, int32_t b) { return {l, t, r, b}; }

// Device capability indexes.
constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4;  // millimetres
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;   // pixels
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;

// TECHNOLOGY values.
constexpr int DT_PLOTTER = 0;
constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;
constexpr int DT_RASCAMERA = 3;
constexpr int DT_CHARSTREAM = 4;
constexpr int DT_METAFILE = 5;
constexpr int DT_DISPFILE = 6;

// Mapping modes.
constexpr int MM_TEXT = 1;
constexpr int MM_LOMETRIC = 2;
constexpr int MM_HIMETRIC = 3;
constexpr int MM_LOENGLISH = 4;
constexpr int MM_HIENGLISH = 5;
constexpr int MM_TWIPS = 6;
constexpr int MM_ISOTROPIC = 7;
constexpr int MM_ANISOTROPIC = 8;

// Text alignment flags.
constexpr uint32_t TA_NOUPDATECP = 0, TA_UPDATECP = 1;
constexpr uint32_t TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6;
constexpr uint32_t TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24;

// ExtTextOut options.
constexpr uint32_t ETO_OPAQUE = 2, ETO_CLIPPED = 4;

// Background modes.
constexpr int TRANSPARENT = 1, OPAQUE = 2;

// Raster operations of bitmap transfers.
constexpr uint32_t SRCCOPY = 0x00CC0020;

// Font weights.
constexpr int FW_NORMAL = 400, FW_BOLD = 700;

// A logical font as a device is asked to select it.
struct TLogFont {
  int32_t lfHeight = 0;  // < 0 character (em) height, > 0 cell height, 0 default
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0, lfOrientation = 0;
  int32_t lfWeight = FW_NORMAL;
  uint8_t lfItalic = 0, lfUnderline = 0, lfStrikeOut = 0;
  uint8_t lfCharSet = DEFAULT_CHARSET;
  uint8_t lfOutPrecision = 0, lfClipPrecision = 0, lfQuality = 0, lfPitchAndFamily = 0;
  std::string lfFaceName = "Arial";
  bool operator==(const TLogFont&) const = default;
};
// CreateFontA's precision, quality and pitch values the engine passes.
constexpr uint8_t OUT_TT_PRECIS = 4, CLIP_LH_ANGLES = 16, PROOF_QUALITY = 2;

enum class TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum class TBrushStyle : uint8_t {
  bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross
};

struct TLogPen {
  TPenStyle Style = TPenStyle::psSolid;
  int32_t Width = 1;
  TColor Color = clBlack;  // RGB, system colours already resolved
  bool operator==(const TLogPen&) const = default;
};

struct TLogBrush {
  TBrushStyle Style = TBrushStyle::bsSolid;
  TColor Color = clWhite;  // RGB
  bool operator==(const TLogBrush&) const = default;
};

// Pixels handed to a device for a stretched transfer. The picture layer decodes pictures into
// this form; a device sees nothing else of them. Rows top-down, each pixel 0x00RRGGBB.
struct TDeviceBitmap {
  int32_t Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
};

class TDeviceContext {
 public:
  virtual ~TDeviceContext() = default;

  virtual int32_t GetDeviceCaps(int index) const = 0;

  // Selection returns what was selected before, so a caller can put it back.
  virtual TLogFont SelectFont(const TLogFont& font) = 0;
  virtual const TLogFont& SelectedFont() const = 0;
  virtual TLogPen SelectPen(const TLogPen& pen) = 0;
  virtual TLogBrush SelectBrush(const TLogBrush& brush) = 0;
  virtual TColor SetTextColor(TColor color) = 0;
  virtual TColor SetBkColor(TColor color) = 0;
  virtual int SetBkMode(int mode) = 0;
  virtual uint32_t SetTextAlign(uint32_t align) = 0;
  virtual uint32_t GetTextAlign() const = 0;
  virtual int32_t SetTextCharacterExtra(int32_t extra) = 0;

  // Measuring the selected font, in logical units. False when the device cannot answer.
  virtual bool GetTextMetrics(TTextMetric& metric) = 0;
  virtual bool GetCharWidth(uint32_t first, uint32_t last, int32_t* widths) = 0;
  virtual bool GetTextExtentPoint32(const char* text, int32_t count, TSize& size) = 0;

  // Text: dx, when given, holds one advance per character. With TA_UPDATECP the text starts at
  // the current position and moves it on; x and y are then ignored.
  virtual bool ExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect, const char* text,
                          int32_t count, const int32_t* dx) = 0;

  virtual bool MoveToEx(int32_t x, int32_t y, TPoint* previous) = 0;
  virtual TPoint GetCurrentPosition() const = 0;
  virtual bool LineTo(int32_t x, int32_t y) = 0;
  virtual bool Polyline(const TPoint* points, int32_t count) = 0;
  virtual bool Polygon(const TPoint* points, int32_t count) = 0;
  virtual bool Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
  virtual bool RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                         int32_t height) = 0;
  virtual bool Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
  virtual bool FillRect(const TRect& rect, const TLogBrush& brush) = 0;
  virtual bool StretchBitmap(const TRect& dest, const TRect& source, const TDeviceBitmap& bitmap,
                             uint32_t rop) = 0;

  // Clipping: one rectangle, kept in device units so mapping changes do not move it.
  // Results: 0 error, 1 no clip (null region), 2 simple region, as the platform reports them.
  virtual int SaveDC() = 0;
  virtual bool RestoreDC(int saved) = 0;  // saved < 0: relative to the newest
  virtual int IntersectClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
  virtual int SelectClipRect(const TRect* rect) = 0;  // nullptr removes the clip
  virtual int GetClipBox(TRect& rect) const = 0;      // logical units
  // Clipping to an outline: closed polygons (counts[i] points each, logical units) whose inside
  // by the fill mode (1 alternate, 2 winding) is intersected with the clip.
  virtual int IntersectClipPolygons(const TPoint* points, const int32_t* counts, int32_t polygons,
                                    int fillMode) = 0;

  // Mapping modes with window and viewport extents and origins.
  virtual int SetMapMode(int mode) = 0;
  virtual int GetMapMode() const = 0;
  virtual bool SetWindowExtEx(int32_t x, int32_t y, TSize* previous) = 0;
  virtual bool SetViewportExtEx(int32_t x, int32_t y, TSize* previous) = 0;
  virtual bool SetWindowOrgEx(int32_t x, int32_t y, TPoint* previous) = 0;
  virtual bool SetViewportOrgEx(int32_t x, int32_t y, TPoint* previous) = 0;
  virtual TSize GetWindowExt() const = 0;
  virtual TSize GetViewportExt() const = 0;
  virtual TPoint LPtoDP(TPoint p) const = 0;
  virtual TPoint DPtoLP(TPoint p) const = 0;
};

// Font style members.
enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;

// The canvas font: a value; the canvas selects it into its device when it changed.
struct TFont {
  std::string Name = "Arial";
  int32_t Height = -13;  // < 0 character height in device units, as the platform keeps it
  int32_t PixelsPerInch = 96;
  TFontStyles Style = 0;
  int Charset = DEFAULT_CHARSET;
  TColor Color = clWindowText;

  // Size in points, derived from Height at PixelsPerInch.
  int32_t Size() const;
  void SetSize(int32_t points);
  TLogFont ToLogFont() const;
  bool operator==(const TFont&) const = default;
};

struct TPen {
  TColor Color = clBlack;
  int32_t Width = 1;
  TPenStyle Style = TPenStyle::psSolid;
  bool operator==(const TPen&) const = default;
};

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
  bool operator==(const TBrush&) const = default;
};

// The canvas over one device (not owned). Every operation realises the current Font, Pen and
// Brush in the device first, so direct device calls through Handle() see them too.
class TCanvas {
 public:
  TCanvas() = default;
  explicit TCanvas(TDeviceContext* device) : device_(device) {}

  TFont Font;
  TPen Pen;
  TBrush Brush;

  // The device with the canvas' objects selected; nullptr when the canvas has none.
  TDeviceContext* Handle();
  void SetHandle(TDeviceContext* device);
  bool HandleAllocated() const { return device_ != nullptr; }

  TPoint PenPos();
  void SetPenPos(TPoint p);
  // ExtTextOut options of TextOut (ETO_CLIPPED/ETO_OPAQUE as the text output of the canvas adds).
  uint32_t TextFlags = 0;

  TSize TextExtent(const std::string& text);
  int32_t TextWidth(const std::string& text) { return TextExtent(text).cx; }
  int32_t TextHeight(const std::string& text) { return TextExtent(text).cy; }
  void TextOut(int32_t x, int32_t y, const std::string& text);
  void TextRect(const TRect& rect, int32_t x, int32_t y, const std::string& text);

  void MoveTo(int32_t x, int32_t y);
  void LineTo(int32_t x, int32_t y);
  void Polyline(const std::vector<TPoint>& points);
  void Polygon(const std::vector<TPoint>& points);
  void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t w, int32_t h);
  void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void FillRect(const TRect& rect);
  void FrameRect(const TRect& rect);
  void StretchDraw(const TRect& rect, const TDeviceBitmap& bitmap);
  void Draw(int32_t x, int32_t y, const TDeviceBitmap& bitmap);
  TRect ClipRect();

 private:
  void RequireFont();
  void RequirePen();
  void RequireBrush();

  TDeviceContext* device_ = nullptr;
  // What this canvas last put into its device; a device switch forgets it.
  bool fontValid_ = false, penValid_ = false, brushValid_ = false;
  TFont selectedFont_;
  TPen selectedPen_;
  TBrush selectedBrush_;
};

}  // namespace kelvra
