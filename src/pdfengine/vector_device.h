#pragma once
// A device that turns what is drawn on it into PDF drawing operators: the library plays a
// recorded page surface (the export's page metafile) onto it to make a form XObject. It keeps
// the device state of a measuring device of the surface's resolution (mapping, selected
// objects, clipping), so text is measured as it was while recording.
//
// Every drawing call writes one self-contained group (q ... Q): its colours, line style and
// clip rectangle never leak into the next call, and the text writer's own tracked state stays
// true. Clip outlines (a region of many rectangles, a clip path) can be long: each is written
// once, in a group of its own that stays open around every drawing made while it stands.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdfengine/content_writer.h"
#include "platform/measuring_device.h"
#include "platform/poly_fill.h"

namespace kelvra::pdf {

// What a form offers its content: fonts (as for a page) and images as resources.
class TFormResources : public TResourceRegistry {
 public:
  // The resource name of an image XObject of the bitmap's pixels; empty when unusable.
  virtual std::string UseImage(const TDeviceBitmap& bitmap) = 0;
};

class TPdfVectorDevice final : public TMeasuringDevice, public TPolyFillDevice {
 public:
  // geometry: device units of spec's resolution to the form's points.
  TPdfVectorDevice(const TDeviceSpec& spec, const TPageGeometry& geometry, TFormResources& resources,
                   TFontResolver& fonts = TFontResolver::Default());

  // The content, the clip groups still open closed; nothing more is drawn after it.
  const std::string& Finish();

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
  struct PointPt {
    double x, y;
  };
  PointPt ToPt(TPoint logical) const;
  // Opens a drawing's group inside the clip; false when the clip leaves nothing to draw.
  bool Begin();
  void End() { out_ += "Q\n"; }
  // Makes the open clip groups clip by the device's outlines, keeping those whose outlines still
  // stand. Returns the box the outlines in force lie in; none without outlines.
  std::optional<TRect> FitClipGroups();
  // Clips to a rectangle in device units.
  void WriteClipRect(const TRect& r);
  // Fill and stroke set-up for the selected brush and pen; tells what the path gets.
  void Paint(bool fill, bool stroke);
  void Path(const std::vector<PointPt>& points, bool close);
  void EllipsePath(double l, double t, double r, double b);
  void RoundRectPath(double l, double t, double r, double b, double rx, double ry);
  void Num(double v);
  // A point as "x y ", ready for its path operator.
  void Pt(double x, double y);
  void Color(TColor c, const char* op);
  void Hatch(double l, double t, double r, double b, TBrushStyle style, TColor color, bool winding = false);

  TPageGeometry geometry_;
  TFormResources& resources_;
  std::string out_;
  // What the last Paint chose.
  bool fill_ = false, stroke_ = false;
  // The clip groups open, outermost first (kMaxClipGroups deep at most). Each holds outlines
  // only, after those of the groups around it: how many of clipPaths_ are written up to it, and
  // the box all of them lie in.
  struct ClipGroup {
    size_t Paths = 0;
    TRect Box;
  };
  std::vector<ClipGroup> clipGroups_;
  // The outlines the open groups wrote, held so that an outline is known by its identity.
  std::vector<std::shared_ptr<const TClipPath>> clipPaths_;
};

}  // namespace kelvra::pdf
