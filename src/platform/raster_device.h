#pragma once
// A device that draws into pixels: a cairo image surface, white to begin with, with text drawn
// from the font layer's FreeType faces (the faces measuring uses, so glyphs sit where layout put
// them). It makes the bitmap of a metafile picture and the library's page thumbnails.
//
// Device units are the surface's pixels unless a surface scale is set: a thumbnail draws a page
// in page pixels onto a surface a fraction of its size.
#include <cstdint>
#include <map>

#include "platform/measuring_device.h"
#include "platform/poly_fill.h"
#include "platform/pictures/bitmap.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace kelvra {

// The widest and tallest surface cairo makes; a larger one fails to be made.
constexpr int32_t kMaxRasterSide = 32767;

class TRasterDevice final : public TMeasuringDevice, public TPolyFillDevice {
 public:
  // A white surface of width x height pixels (EInvalidGraphic beyond the picture limits).
  // spec gives the resolution; its size is set to the surface's.
  TRasterDevice(int32_t width, int32_t height, TDeviceSpec spec = HostDeviceSpec(),
                TFontResolver& fonts = TFontResolver::Default());
  ~TRasterDevice() override;
  TRasterDevice(const TRasterDevice&) = delete;
  TRasterDevice& operator=(const TRasterDevice&) = delete;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // Device units to surface pixels (1 to begin with), after an offset in surface pixels.
  void SetSurfaceScale(double x, double y, double offsetX = 0, double offsetY = 0);
  // The pixel at (x, y) of the surface, -1 outside.
  TColor Pixel(int32_t x, int32_t y);
  // The surface as a 24-bit bitmap, into out.
  void ToBitmap(TBitmap& out);

  bool ExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect, const char* text, int32_t count,
                  const int32_t* dx) override;
  bool LineTo(int32_t x, int32_t y) override;
  bool Polyline(const TPoint* points, int32_t count) override;
  bool Polygon(const TPoint* points, int32_t count) override;
  bool PolyPolygon(const TPoint* points, const int32_t* counts, int32_t polygons) override;
  bool Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  bool RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width, int32_t height) override;
  bool Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  bool FillRect(const TRect& rect, const TLogBrush& brush) override;
  bool StretchBitmap(const TRect& dest, const TRect& source, const TDeviceBitmap& bitmap, uint32_t rop) override;

 private:
  bool DrawText(int32_t x, int32_t y, uint32_t options, const TRect* rect, const char* text, int32_t count,
                const int32_t* dx);
  struct PointD {
    double x, y;
  };
  PointD ToDevice(TPoint logical) const;
  // Saves the context and applies the surface scale and the clip; false when nothing can show.
  bool Begin();
  void End();
  // Fills (with the selected brush) and strokes (with the selected pen) the current path.
  void FillAndStroke(bool fill, bool stroke);
  void SetColor(TColor color);
  void EllipsePath(double l, double t, double r, double b);
  bool PolyPath(const TPoint* points, int32_t count, bool closed);
  cairo_font_face_t* FontFace(const TResolvedFont& font);

  int32_t width_, height_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  double scaleX_ = 1, scaleY_ = 1, offsetX_ = 0, offsetY_ = 0;
  std::map<const void*, cairo_font_face_t*> faces_;
};

}  // namespace kelvra
