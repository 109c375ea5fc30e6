#pragma once
// The device-context model shared by the WMF and EMF players: the state the records change
// (mapping, world transform, selected objects, colours, paths, saved states) and the drawing
// primitives, which take logical coordinates, transform them and hand them to the device.
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pictures/clip_region.h"
#include "platform/pictures/metafile_player.h"
#include "platform/poly_fill.h"

namespace kelvra::pictures {

struct PointD {
  double x = 0, y = 0;
};

// x' = x * m11 + y * m21 + dx, y' = x * m12 + y * m22 + dy.
struct XForm {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  PointD Apply(PointD p) const { return {p.x * m11 + p.y * m21 + dx, p.x * m12 + p.y * m22 + dy}; }
  // This transform first, then next.
  XForm Then(const XForm& n) const {
    return {m11 * n.m11 + m12 * n.m21, m11 * n.m12 + m12 * n.m22, m21 * n.m11 + m22 * n.m21,
            m21 * n.m12 + m22 * n.m22, dx * n.m11 + dy * n.m21 + n.dx, dx * n.m12 + dy * n.m22 + n.dy};
  }
  double Det() const { return m11 * m22 - m12 * m21; }
  bool AxisAligned() const { return m12 == 0 && m21 == 0; }
  double ScaleX() const { return std::hypot(m11, m12); }
  double ScaleY() const { return std::hypot(m21, m22); }
  bool Finite() const {
    return std::isfinite(m11) && std::isfinite(m12) && std::isfinite(m21) && std::isfinite(m22) &&
           std::isfinite(dx) && std::isfinite(dy);
  }
  bool Invertible() const { return Finite() && std::abs(Det()) > 1e-12; }
};

enum class ObjectKind { None, Pen, Brush, Font, Region, Other };

// How a playback ends: every record played, the data broken off, or stopped at a limit.
constexpr TMetafilePlayResult kPlayedWhole{}, kBrokenOff{false, false}, kStoppedAtLimit{false, true};

// A clip outline the records set, inside the outlines in force when it was set: saved states
// share these, so saving a state costs nothing however many outlines it holds.
struct ClipOutline {
  ClipOutline() = default;
  ClipOutline(const ClipOutline&) = delete;
  ClipOutline& operator=(const ClipOutline&) = delete;
  // A long chain goes one link at a time, not by recursion.
  ~ClipOutline() {
    for (std::shared_ptr<ClipOutline> next = std::move(outer); next && next.use_count() == 1;)
      next = std::move(next->outer);
  }
  std::shared_ptr<ClipOutline> outer;
  int64_t points = 0;  // its own
  int64_t total = 0;   // its own and those it lies inside
  size_t depth = 1;    // 1 for an outline inside none
  bool written = false;  // a drawing went through it: writing it again costs again
};

// A rectangle of a region: left, top, right, bottom.
using RegionRect = std::array<double, 4>;
struct GdiObject {
  ObjectKind kind = ObjectKind::None;
  TLogPen pen;      // width in logical units
  TLogBrush brush;
  TLogFont font;    // height and width in logical units
  std::vector<RegionRect> region;  // logical units
};

// How a new clip combines with the clip there is (the platform's region modes).
constexpr int RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;

struct DcState {
  int mapMode = MM_TEXT;
  PointD winOrg, winExt{1, 1}, vpOrg, vpExt{1, 1};
  XForm world;
  TLogPen pen{TPenStyle::psSolid, 0, clBlack};
  TLogBrush brush{TBrushStyle::bsSolid, clWhite};
  TLogFont font;
  TColor textColor = clBlack, bkColor = clWhite;
  int bkMode = OPAQUE;
  int fillMode = ALTERNATE;
  uint32_t textAlign = 0;
  bool clockwise = false;
  PointD pos;  // current position, logical
  // The innermost clip outline in force; every drawing call costs the points of all of them again.
  std::shared_ptr<ClipOutline> outline;
  // The clip the records made, in destination units, inside the picture's own: none, known
  // exactly as rectangles (what union and exclusive or combine with), or an outline that is
  // not (turned by the world transform, or a path with slanted or curved sides).
  enum class ClipKind { None, Rects, Outline };
  ClipKind clipKind = ClipKind::None;
  std::vector<ClipRect> clipRects;
};

enum class ArcKind { Arc, ArcTo, Chord, Pie };

class Playback {
 public:
  Playback(TDeviceContext& dc, const TMetafilePlayLimits& limits, int32_t objectSlots);
  virtual ~Playback();
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  DcState st;
  std::vector<GdiObject> objects;
  bool stopped = false;  // a limit was reached or the data broke off

  // The format's mapping from logical units to the destination; called after every change of
  // the mapping state.
  virtual XForm PageTransform() const = 0;
  void MappingChanged();
  // Counts one record; false once the record limit is reached.
  bool CountRecord();

  // Objects.
  int32_t AddObject(const GdiObject& object);  // lowest free slot, -1 when full (WMF)
  void SetObject(uint32_t index, const GdiObject& object);  // EMF: at the index given
  void SelectObject(uint32_t index);
  void DeleteObject(uint32_t index);

  // Saved states: save returns nothing; restore takes GDI's argument (negative: relative).
  void Save();
  void Restore(int32_t which);

  // Drawing, all in logical units.
  void MoveTo(PointD p);
  void LineTo(PointD p);
  void Poly(const std::vector<PointD>& points, bool closed);
  void PolyTo(const std::vector<PointD>& points);  // from the current position, moving it
  void PolyPoly(const std::vector<std::vector<PointD>>& polys, bool closed);
  void PolyBezier(const std::vector<PointD>& points, bool fromCurrent);
  void Rect(double l, double t, double r, double b);
  void RoundRect(double l, double t, double r, double b, double w, double h);
  void Ellipse(double l, double t, double r, double b);
  void Arc(ArcKind kind, double l, double t, double r, double b, PointD start, PointD end);
  void AngleArc(PointD center, double radius, double startDeg, double sweepDeg);
  void SetPixel(PointD p, TColor color);
  // Text as bytes of the font's code page; dx (logical advances) may be empty.
  void Text(PointD ref, uint32_t options, const double* rect, const std::string& text, const std::vector<double>& dx);
  // A device-independent bitmap stretched from its source rectangle to the logical destination.
  // srcFromBottom: the source y counts from the picture's bottom row (DIB transfers).
  void Bitmap(double x, double y, double w, double h, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
              std::string_view dib, int64_t pixelOffset, uint32_t rop, bool srcFromBottom);
  void PatBlt(double x, double y, double w, double h, uint32_t rop);

  // Clipping. Rectangles are logical; a region's rectangles are mapped by `map` (the logical
  // mapping unless a format says otherwise).
  void IntersectClip(double l, double t, double r, double b);
  void ExcludeClip(double l, double t, double r, double b);
  void ClipRegion(const std::vector<RegionRect>& rects, int mode, const XForm& map);
  void ClipRegion(const std::vector<RegionRect>& rects, int mode) { ClipRegion(rects, mode, total_); }
  void ResetClip();

  // Paths.
  void BeginPath();
  void EndPath() { inPath_ = false; }
  void AbortPath();
  void CloseFigure();
  void FillPath() { DrawPath(false, true); }
  void StrokePath() { DrawPath(true, false); }
  void StrokeAndFillPath() { DrawPath(true, true); }
  void SelectClipPath(int mode);

 private:
  struct Figure {
    std::vector<PointD> points;  // destination units
    bool closed = false;
  };
  TPoint ToDevice(PointD p) const;
  // Clips to closed figures in destination units, combined with the clip by mode (and, a
  // difference or a copy; a union or exclusive or with an outline cannot be made).
  void ClipFigures(const std::vector<std::vector<PointD>>& figures, int mode, bool winding);
  // Combines rectangles in destination units with the clip by any mode: exactly while the clip
  // is known as rectangles, else as ClipFigures does.
  void ClipRects(const std::vector<ClipRect>& rects, int mode);
  // Replaces the records' clip with disjoint rectangles.
  void SetClipRects(std::vector<ClipRect> rects);
  std::vector<PointD> Corners(double l, double t, double r, double b, const XForm& map) const;
  bool Spend(size_t points);
  // Before a drawing reaches the device: what a PDF writer writes again of the clip outlines it
  // draws through (kMaxClipGroups) counts against the cap; false once the cap is passed.
  bool ThroughClip();
  // Clips the device by closed polygons (destination units) and adds them as an outline.
  void AddClipOutline(const std::vector<TPoint>& points, const std::vector<int32_t>& counts, int fillMode);
  void Realize(bool pen, bool brush, bool font, bool text);
  void Output(const std::vector<PointD>& logical, bool closed, bool fill);
  void AddToPath(const std::vector<PointD>& logical, bool closed, bool continueFigure);
  void DrawPath(bool stroke, bool fill);
  std::vector<PointD> EllipsePoints(double l, double t, double r, double b, double a0, double sweep) const;

  TDeviceContext& dc_;
  TMetafilePlayLimits limits_;
  XForm total_;
  int64_t records_ = 0, points_ = 0, pixels_ = 0;
  // The innermost clip outline a PDF writer holds open for the last drawing, and the outline
  // points it wrote again.
  std::shared_ptr<ClipOutline> open_;
  int64_t rewritten_ = 0;
  std::vector<DcState> saved_;
  int deviceSaves_ = 0;
  int baseSave_ = 0;
  bool hadClip_ = false;
  TRect initialClip_;
  // What the device holds, so unchanged objects are not selected again.
  bool deviceKnown_ = false;
  TLogPen devPen_;
  TLogBrush devBrush_;
  TLogFont devFont_;
  TColor devText_ = 0, devBk_ = 0;
  int devBkMode_ = 0;
  int devFillMode_ = 0;
  uint32_t devAlign_ = 0;
  bool inPath_ = false;
  std::vector<Figure> path_;
};

TMetafilePlayResult PlayWmf(TDeviceContext& dc, const TMetafile& metafile, const TRect& dest,
                            const TMetafilePlayLimits& limits);
TMetafilePlayResult PlayEmf(TDeviceContext& dc, const TMetafile& metafile, const TRect& dest,
                            const TMetafilePlayLimits& limits);

// Stock objects of EMF selection (index with the high bit set).
GdiObject StockObject(uint32_t index);

TColor ColorRefToColor(uint32_t ref);
TPenStyle PenStyleFrom(uint32_t style);
TLogBrush BrushFrom(uint32_t style, TColor color, uint32_t hatch);

}  // namespace kelvra::pictures
