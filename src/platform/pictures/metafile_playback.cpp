#include "platform/pictures/metafile_playback.h"

#include <algorithm>
#include <numbers>
#include <optional>

#include "platform/pictures/bmp_decoder.h"
#include "platform/pictures/byte_reader.h"

namespace kelvra::pictures {
namespace {

// Device coordinates stay well inside 32 bits, whatever the picture's transform makes of them.
constexpr double kCoordLimit = 1 << 28;

int32_t ToInt(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::lround(std::clamp(v, -kCoordLimit, kCoordLimit)));
}

constexpr uint32_t PATCOPY = 0x00F00021, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;

// The most cells the edges of two clip regions may cut the picture into for an exact union or
// exclusive or; past it the clip is treated as an outline.
constexpr size_t kMaxClipCells = 1 << 20;

// The rectangle between two destination corners, on the device's whole units.
ClipRect DeviceRect(PointD a, PointD c) {
  const double l = ToInt(a.x), t = ToInt(a.y), r = ToInt(c.x), b = ToInt(c.y);
  return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

// A figure of four corners (a fifth closing it again) with upright sides, as the rectangle it is.
std::optional<ClipRect> UprightRect(const std::vector<PointD>& f) {
  size_t n = f.size();
  if (n == 5 && f[4].x == f[0].x && f[4].y == f[0].y) n = 4;
  if (n != 4) return std::nullopt;
  const bool across = f[0].y == f[1].y && f[1].x == f[2].x && f[2].y == f[3].y && f[3].x == f[0].x;
  const bool down = f[0].x == f[1].x && f[1].y == f[2].y && f[2].x == f[3].x && f[3].y == f[0].y;
  if (!across && !down) return std::nullopt;
  return DeviceRect(f[0], f[2]);
}

}  // namespace

TColor ColorRefToColor(uint32_t ref) {
  // Palette-relative and palette-index colours carry RGB in the low bytes too, or index 0.
  if ((ref >> 24) == 1) return clBlack;
  return static_cast<TColor>(ref & 0x00FFFFFF);
}

TPenStyle PenStyleFrom(uint32_t style) {
  switch (style & 0x0F) {
    case 1: return TPenStyle::psDash;
    case 2: return TPenStyle::psDot;
    case 3: return TPenStyle::psDashDot;
    case 4: return TPenStyle::psDashDotDot;
    case 5: return TPenStyle::psClear;
    case 6: return TPenStyle::psInsideFrame;
    default: return TPenStyle::psSolid;
  }
}

TLogBrush BrushFrom(uint32_t style, TColor color, uint32_t hatch) {
  switch (style) {
    case 1: return {TBrushStyle::bsClear, color};  // BS_NULL
    case 2: {                                      // BS_HATCHED
      static constexpr TBrushStyle kHatch[] = {TBrushStyle::bsHorizontal, TBrushStyle::bsVertical,
                                               TBrushStyle::bsFDiagonal,  TBrushStyle::bsBDiagonal,
                                               TBrushStyle::bsCross,      TBrushStyle::bsDiagCross};
      return {hatch < 6 ? kHatch[hatch] : TBrushStyle::bsSolid, color};
    }
    default: return {TBrushStyle::bsSolid, color};
  }
}

GdiObject StockObject(uint32_t index) {
  GdiObject o;
  switch (index & 0x7FFFFFFF) {
    case 0: o.kind = ObjectKind::Brush, o.brush = {TBrushStyle::bsSolid, clWhite}; break;
    case 1: o.kind = ObjectKind::Brush, o.brush = {TBrushStyle::bsSolid, RGB(192, 192, 192)}; break;
    case 2: o.kind = ObjectKind::Brush, o.brush = {TBrushStyle::bsSolid, RGB(128, 128, 128)}; break;
    case 3: o.kind = ObjectKind::Brush, o.brush = {TBrushStyle::bsSolid, RGB(64, 64, 64)}; break;
    case 4: o.kind = ObjectKind::Brush, o.brush = {TBrushStyle::bsSolid, clBlack}; break;
    case 5: o.kind = ObjectKind::Brush, o.brush = {TBrushStyle::bsClear, clWhite}; break;
    case 6: o.kind = ObjectKind::Pen, o.pen = {TPenStyle::psSolid, 0, clWhite}; break;
    case 7: o.kind = ObjectKind::Pen, o.pen = {TPenStyle::psSolid, 0, clBlack}; break;
    case 8: o.kind = ObjectKind::Pen, o.pen = {TPenStyle::psClear, 0, clBlack}; break;
    case 10: case 11: case 16:
      o.kind = ObjectKind::Font, o.font.lfFaceName = "Courier New", o.font.lfHeight = 12;
      break;
    case 12: case 13: case 14: case 17:
      o.kind = ObjectKind::Font, o.font.lfHeight = 12;
      break;
    default: o.kind = ObjectKind::Other; break;
  }
  return o;
}

Playback::Playback(TDeviceContext& dc, const TMetafilePlayLimits& limits, int32_t objectSlots)
    : dc_(dc), limits_(limits) {
  objects.resize(static_cast<size_t>(std::clamp(objectSlots, 0, limits.MaxObjects)));
  baseSave_ = dc_.SaveDC();
  TRect clip;
  hadClip_ = dc_.GetClipBox(clip) == 2;
  initialClip_ = clip;
}

Playback::~Playback() {
  // Back to the state the caller had, whatever the records left saved.
  if (baseSave_ > 0) dc_.RestoreDC(baseSave_);
}

void Playback::MappingChanged() {
  XForm t = st.world.Then(PageTransform());
  total_ = t.Finite() ? t : XForm{0, 0, 0, 0, 0, 0};
}

bool Playback::CountRecord() {
  if (++records_ > limits_.MaxRecords) stopped = true;
  return !stopped;
}

bool Playback::Spend(size_t points) {
  // A raster device applies the clip outlines again for each thing drawn: they count every
  // time. (What a PDF writes of them again counts apart, in ThroughClip.)
  points_ += static_cast<int64_t>(points) + (st.outline ? st.outline->total : 0);
  if (points_ > limits_.MaxPoints) stopped = true;
  return !stopped;
}

bool Playback::ThroughClip() {
  if (stopped) return false;
  // A drawing the clip leaves nothing of is not written, and the outlines stay as they were.
  TRect box;
  dc_.GetClipBox(box);
  if (box.IsEmpty()) return true;
  // The outlines open for the last drawing that are still in force stay open: those the two
  // drawings have in common. Where an innermost state that holds several closes, all of them go.
  const auto depth = [](const ClipOutline* o) { return o ? o->depth : size_t{0}; };
  ClipOutline* kept = open_.get();
  const ClipOutline* now = st.outline.get();
  while (depth(kept) > depth(now)) kept = kept->outer.get();
  while (depth(now) > depth(kept)) now = now->outer.get();
  while (kept != now) kept = kept->outer.get(), now = now->outer.get();
  if (kept != open_.get())
    while (depth(kept) >= kMaxClipGroups) kept = kept->outer.get();
  // The others are written for this drawing: again, where a drawing went through them before.
  for (ClipOutline* o = st.outline.get(); o != kept; o = o->outer.get()) {
    if (o->written) rewritten_ += o->points;
    o->written = true;
  }
  open_ = st.outline;
  if (rewritten_ > limits_.MaxClipPointsRewritten) stopped = true;
  return !stopped;
}

TPoint Playback::ToDevice(PointD p) const {
  const PointD d = total_.Apply(p);
  return {ToInt(d.x), ToInt(d.y)};
}

int32_t Playback::AddObject(const GdiObject& object) {
  for (size_t i = 0; i < objects.size(); ++i)
    if (objects[i].kind == ObjectKind::None) {
      objects[i] = object;
      return static_cast<int32_t>(i);
    }
  return -1;
}

void Playback::SetObject(uint32_t index, const GdiObject& object) {
  if (index >= objects.size()) {
    if (index >= static_cast<uint32_t>(limits_.MaxObjects)) return;
    objects.resize(index + 1);
  }
  objects[index] = object;
}

void Playback::SelectObject(uint32_t index) {
  const GdiObject o = (index & 0x80000000u) ? StockObject(index) : index < objects.size() ? objects[index] : GdiObject{};
  switch (o.kind) {
    case ObjectKind::Pen: st.pen = o.pen; break;
    case ObjectKind::Brush: st.brush = o.brush; break;
    case ObjectKind::Font: st.font = o.font; break;
    default: break;
  }
}

void Playback::DeleteObject(uint32_t index) {
  if (index < objects.size()) objects[index] = GdiObject{};
}

void Playback::Save() {
  if (static_cast<int32_t>(saved_.size()) >= limits_.MaxSavedStates) return;
  saved_.push_back(st);
  dc_.SaveDC();
  ++deviceSaves_;
}

void Playback::Restore(int32_t which) {
  // Negative: that many states back; positive: the n-th saved state.
  const int64_t n = static_cast<int64_t>(saved_.size());
  const int64_t target = which < 0 ? n + which : static_cast<int64_t>(which) - 1;
  if (target < 0 || target >= n) return;
  st = saved_[static_cast<size_t>(target)];
  saved_.resize(static_cast<size_t>(target));
  dc_.RestoreDC(baseSave_ + static_cast<int>(target) + 1);
  deviceSaves_ = static_cast<int>(target);
  deviceKnown_ = false;
  MappingChanged();
}

void Playback::Realize(bool pen, bool brush, bool font, bool text) {
  if (pen) {
    TLogPen p = st.pen;
    if (p.Width > 0) p.Width = std::max(1, ToInt(p.Width * (total_.ScaleX() + total_.ScaleY()) / 2));
    if (!deviceKnown_ || !(p == devPen_)) dc_.SelectPen(p), devPen_ = p;
  }
  if (brush && (!deviceKnown_ || !(st.brush == devBrush_))) dc_.SelectBrush(st.brush), devBrush_ = st.brush;
  if (font) {
    TLogFont f = st.font;
    f.lfHeight = ToInt(f.lfHeight * total_.ScaleY());
    f.lfWidth = std::abs(ToInt(f.lfWidth * total_.ScaleX()));
    if (!deviceKnown_ || !(f == devFont_)) dc_.SelectFont(f), devFont_ = f;
  }
  if (brush && (!deviceKnown_ || st.fillMode != devFillMode_)) SetPolyFillModeOn(dc_, st.fillMode), devFillMode_ = st.fillMode;
  if (text || brush) {
    if (!deviceKnown_ || st.bkColor != devBk_) dc_.SetBkColor(st.bkColor), devBk_ = st.bkColor;
    if (!deviceKnown_ || st.bkMode != devBkMode_) dc_.SetBkMode(st.bkMode), devBkMode_ = st.bkMode;
  }
  if (text) {
    if (!deviceKnown_ || st.textColor != devText_) dc_.SetTextColor(st.textColor), devText_ = st.textColor;
    if (!deviceKnown_ || st.textAlign != devAlign_) dc_.SetTextAlign(st.textAlign), devAlign_ = st.textAlign;
  }
  // Only a complete pass makes the cache trustworthy.
  if (pen && brush && font && text) deviceKnown_ = true;
}

void Playback::Output(const std::vector<PointD>& logical, bool closed, bool fill) {
  if (logical.empty() || !Spend(logical.size())) return;
  if (inPath_) {
    AddToPath(logical, closed, false);
    return;
  }
  if (!ThroughClip()) return;
  std::vector<TPoint> pts;
  pts.reserve(logical.size());
  for (const PointD& p : logical) pts.push_back(ToDevice(p));
  Realize(true, true, true, true);
  const auto count = static_cast<int32_t>(pts.size());
  if (closed && fill) dc_.Polygon(pts.data(), count);
  else if (closed) {
    pts.push_back(pts.front());
    dc_.Polyline(pts.data(), count + 1);
  } else {
    dc_.Polyline(pts.data(), count);
  }
}

void Playback::AddToPath(const std::vector<PointD>& logical, bool closed, bool continueFigure) {
  if (!continueFigure || path_.empty() || path_.back().closed) path_.push_back({});
  Figure& f = path_.back();
  for (const PointD& p : logical) f.points.push_back(total_.Apply(p));
  f.closed = closed;
}

void Playback::MoveTo(PointD p) {
  st.pos = p;
  if (inPath_) {
    path_.push_back({});
    path_.back().points.push_back(total_.Apply(p));
    return;
  }
  const TPoint d = ToDevice(p);
  dc_.MoveToEx(d.X, d.Y, nullptr);
}

void Playback::LineTo(PointD p) {
  if (!Spend(1)) return;
  if (inPath_) {
    if (path_.empty() || path_.back().closed) AddToPath({st.pos}, false, false);
    AddToPath({p}, false, true);
    st.pos = p;
    return;
  }
  if (!ThroughClip()) return;
  Realize(true, false, false, false);
  const TPoint from = ToDevice(st.pos), to = ToDevice(p);
  dc_.MoveToEx(from.X, from.Y, nullptr);
  dc_.LineTo(to.X, to.Y);
  st.pos = p;
}

void Playback::Poly(const std::vector<PointD>& points, bool closed) { Output(points, closed, closed); }

void Playback::PolyTo(const std::vector<PointD>& points) {
  if (points.empty()) return;
  std::vector<PointD> all;
  all.reserve(points.size() + 1);
  all.push_back(st.pos);
  all.insert(all.end(), points.begin(), points.end());
  if (inPath_) {
    if (!Spend(points.size())) return;
    if (path_.empty() || path_.back().closed) AddToPath({st.pos}, false, false);
    AddToPath(points, false, true);
  } else {
    Output(all, false, false);
  }
  st.pos = points.back();
}

void Playback::PolyPoly(const std::vector<std::vector<PointD>>& polys, bool closed) {
  if (!closed || inPath_) {
    for (const auto& p : polys) {
      if (stopped) return;
      Output(p, closed, closed);
    }
    return;
  }
  // Polygons are one shape: the fill mode decides which parts are holes.
  std::vector<TPoint> pts;
  std::vector<int32_t> counts;
  for (const auto& p : polys) {
    if (p.empty()) continue;
    if (!Spend(p.size())) return;
    for (const PointD& q : p) pts.push_back(ToDevice(q));
    counts.push_back(static_cast<int32_t>(p.size()));
  }
  if (counts.empty() || !ThroughClip()) return;
  Realize(true, true, true, true);
  PolyPolygonOn(dc_, pts.data(), counts.data(), static_cast<int32_t>(counts.size()));
}

void Playback::PolyBezier(const std::vector<PointD>& points, bool fromCurrent) {
  // Control points in threes after the start point; each curve becomes 16 line segments.
  std::vector<PointD> out;
  PointD p0 = fromCurrent ? st.pos : (points.empty() ? PointD{} : points[0]);
  size_t i = fromCurrent ? 0 : 1;
  if (!fromCurrent) {
    if (points.empty()) return;
    out.push_back(p0);
  }
  constexpr int kSteps = 16;
  for (; i + 3 <= points.size(); i += 3) {
    const PointD p1 = points[i], p2 = points[i + 1], p3 = points[i + 2];
    for (int s = 1; s <= kSteps; ++s) {
      const double t = static_cast<double>(s) / kSteps, u = 1 - t;
      out.push_back({u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                     u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
    }
    p0 = p3;
  }
  if (fromCurrent) {
    PolyTo(out);
  } else {
    Output(out, false, false);
  }
}

void Playback::Rect(double l, double t, double r, double b) {
  if (inPath_ || !total_.AxisAligned()) {
    Output({{l, t}, {r, t}, {r, b}, {l, b}}, true, true);
    return;
  }
  if (!Spend(4) || !ThroughClip()) return;
  TPoint a = ToDevice({l, t}), c = ToDevice({r, b});
  Realize(true, true, true, true);
  dc_.Rectangle(std::min(a.X, c.X), std::min(a.Y, c.Y), std::max(a.X, c.X), std::max(a.Y, c.Y));
}

void Playback::RoundRect(double l, double t, double r, double b, double w, double h) {
  if (inPath_ || !total_.AxisAligned()) {
    Rect(l, t, r, b);
    return;
  }
  if (!Spend(4) || !ThroughClip()) return;
  TPoint a = ToDevice({l, t}), c = ToDevice({r, b});
  Realize(true, true, true, true);
  dc_.RoundRect(std::min(a.X, c.X), std::min(a.Y, c.Y), std::max(a.X, c.X), std::max(a.Y, c.Y),
                std::abs(ToInt(w * total_.m11)), std::abs(ToInt(h * total_.m22)));
}

std::vector<PointD> Playback::EllipsePoints(double l, double t, double r, double b, double a0, double sweep) const {
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = std::abs(r - l) / 2, ry = std::abs(b - t) / 2;
  // Enough segments for a smooth curve at the destination size, within a fixed bound.
  const double size = std::max(rx * total_.ScaleX(), ry * total_.ScaleY());
  const double perTurn = std::clamp(size, 8.0, 180.0);
  const int steps = std::clamp(static_cast<int>(std::ceil(std::abs(sweep) / (2 * std::numbers::pi) * perTurn)), 2, 360);
  std::vector<PointD> pts;
  pts.reserve(static_cast<size_t>(steps) + 1);
  for (int i = 0; i <= steps; ++i) {
    const double a = a0 + sweep * i / steps;
    pts.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});  // y grows downwards
  }
  return pts;
}

void Playback::Ellipse(double l, double t, double r, double b) {
  if (inPath_ || !total_.AxisAligned()) {
    auto pts = EllipsePoints(l, t, r, b, 0, 2 * std::numbers::pi);
    pts.pop_back();
    Output(pts, true, true);
    return;
  }
  if (!Spend(4) || !ThroughClip()) return;
  TPoint a = ToDevice({l, t}), c = ToDevice({r, b});
  Realize(true, true, true, true);
  dc_.Ellipse(std::min(a.X, c.X), std::min(a.Y, c.Y), std::max(a.X, c.X), std::max(a.Y, c.Y));
}

void Playback::Arc(ArcKind kind, double l, double t, double r, double b, PointD start, PointD end) {
  const double cx = (l + r) / 2, cy = (t + b) / 2;
  const double rx = std::max(std::abs(r - l) / 2, 1e-9), ry = std::max(std::abs(b - t) / 2, 1e-9);
  // The angles where the rays from the centre through the two points meet the ellipse.
  const double a0 = std::atan2(-(start.y - cy) / ry, (start.x - cx) / rx);
  const double a1 = std::atan2(-(end.y - cy) / ry, (end.x - cx) / rx);
  // Counterclockwise as seen on the device, unless the arc direction says otherwise; a
  // mirroring transform turns the logical direction round.
  const bool clockwise = st.clockwise != (total_.Det() < 0);
  double sweep = a1 - a0;
  if (clockwise) {
    while (sweep >= 0) sweep -= 2 * std::numbers::pi;
  } else {
    while (sweep <= 0) sweep += 2 * std::numbers::pi;
  }
  std::vector<PointD> pts = EllipsePoints(l, t, r, b, a0, sweep);
  switch (kind) {
    case ArcKind::Arc: Output(pts, false, false); break;
    case ArcKind::ArcTo:
      PolyTo(pts);
      break;
    case ArcKind::Chord: Output(pts, true, true); break;
    case ArcKind::Pie:
      pts.push_back({cx, cy});
      Output(pts, true, true);
      break;
  }
}

void Playback::AngleArc(PointD center, double radius, double startDeg, double sweepDeg) {
  if (!std::isfinite(startDeg) || !std::isfinite(sweepDeg) || !std::isfinite(radius)) return;
  sweepDeg = std::clamp(sweepDeg, -360.0, 360.0);
  const double a0 = startDeg * std::numbers::pi / 180, sweep = sweepDeg * std::numbers::pi / 180;
  std::vector<PointD> pts =
      EllipsePoints(center.x - radius, center.y - radius, center.x + radius, center.y + radius, a0, sweep);
  PolyTo(pts);
}

void Playback::SetPixel(PointD p, TColor color) {
  if (inPath_ || !Spend(1) || !ThroughClip()) return;
  const TPoint d = ToDevice(p);
  dc_.FillRect(TRect{d.X, d.Y, d.X + 1, d.Y + 1}, TLogBrush{TBrushStyle::bsSolid, color});
}

void Playback::Text(PointD ref, uint32_t options, const double* rect, const std::string& text,
                    const std::vector<double>& dx) {
  if (inPath_ || !Spend(text.size() + 1) || !ThroughClip()) return;
  Realize(true, true, true, true);
  const TPoint p = ToDevice(ref);
  TRect r;
  if (rect) {
    const TPoint a = ToDevice({rect[0], rect[1]}), c = ToDevice({rect[2], rect[3]});
    r = {std::min(a.X, c.X), std::min(a.Y, c.Y), std::max(a.X, c.X), std::max(a.Y, c.Y)};
  }
  // Advances: from the logical positions of every character, so rounding does not add up.
  std::vector<int32_t> advances;
  if (!dx.empty()) {
    advances.resize(text.size());
    double sum = 0;
    int32_t last = 0;
    const double scale = total_.ScaleX();
    for (size_t i = 0; i < text.size(); ++i) {
      sum += i < dx.size() ? dx[i] : 0;
      const int32_t at = ToInt(sum * scale);
      advances[i] = at - last;
      last = at;
    }
  }
  dc_.ExtTextOut(p.X, p.Y, options & (ETO_OPAQUE | ETO_CLIPPED), rect ? &r : nullptr, text.data(),
                 static_cast<int32_t>(text.size()), advances.empty() ? nullptr : advances.data());
  if ((st.textAlign & TA_UPDATECP) && total_.Invertible()) {
    // The device moved its current position past the text; take it back into logical units.
    const TPoint cp = dc_.GetCurrentPosition();
    const XForm& m = total_;
    const double det = m.Det(), x = cp.X - m.dx, y = cp.Y - m.dy;
    st.pos = {(x * m.m22 - y * m.m21) / det, (y * m.m11 - x * m.m12) / det};
  }
}

void Playback::Bitmap(double x, double y, double w, double h, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                      std::string_view dib, int64_t pixelOffset, uint32_t rop, bool srcFromBottom) {
  if (inPath_ || stopped) return;
  DecodedImage img;
  try {
    img = DecodeDib(dib, pixelOffset, std::min<int64_t>(kMaxPicturePixels, limits_.MaxBitmapPixels - pixels_));
  } catch (const EInvalidGraphic&) {
    return;  // a broken bitmap is left out; the rest of the picture still draws
  }
  pixels_ += static_cast<int64_t>(img.width) * img.height;
  if (!Spend(4)) return;
  // Destination corners; a negative extent mirrors the picture.
  const PointD a = total_.Apply({x, y}), c = total_.Apply({x + w, y + h});
  const bool mirrorX = c.x < a.x, mirrorY = c.y < a.y;
  TDeviceBitmap bmp;
  bmp.Width = img.width;
  bmp.Height = img.height;
  bmp.Pixels.resize(static_cast<size_t>(img.width) * static_cast<size_t>(img.height));
  for (int32_t row = 0; row < img.height; ++row)
    for (int32_t col = 0; col < img.width; ++col) {
      const uint8_t* p = img.rgb.data() + (static_cast<size_t>(row) * static_cast<size_t>(img.width) + static_cast<size_t>(col)) * 3;
      const int32_t tx = mirrorX ? img.width - 1 - col : col, ty = mirrorY ? img.height - 1 - row : row;
      bmp.Pixels[static_cast<size_t>(ty) * static_cast<size_t>(img.width) + static_cast<size_t>(tx)] =
          (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
  // The source rectangle comes from the record: 64-bit arithmetic, clamped to the picture.
  int64_t x0 = sx, y0 = sy;
  const int64_t sw64 = std::max(sw, 0), sh64 = std::max(sh, 0), iw = img.width, ih = img.height;
  if (srcFromBottom) y0 = ih - (y0 + sh64);
  if (mirrorX) x0 = iw - (x0 + sw64);
  if (mirrorY) y0 = ih - (y0 + sh64);
  const auto clampTo = [](int64_t v, int64_t hi) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, hi)); };
  const TRect source{clampTo(x0, iw), clampTo(y0, ih), clampTo(x0 + sw64, iw), clampTo(y0 + sh64, ih)};
  if (source.IsEmpty() || !ThroughClip()) return;
  const TRect dest{ToInt(std::min(a.x, c.x)), ToInt(std::min(a.y, c.y)), ToInt(std::max(a.x, c.x)),
                   ToInt(std::max(a.y, c.y))};
  dc_.StretchBitmap(dest, source, bmp, rop);
}

void Playback::PatBlt(double x, double y, double w, double h, uint32_t rop) {
  if (inPath_ || !Spend(4)) return;
  TLogBrush brush = st.brush;
  if (rop == BLACKNESS) brush = {TBrushStyle::bsSolid, clBlack};
  else if (rop == WHITENESS) brush = {TBrushStyle::bsSolid, clWhite};
  else if (rop != PATCOPY) return;  // inverting operations have no meaning on paper
  if (brush.Style == TBrushStyle::bsClear || !ThroughClip()) return;
  const PointD a = total_.Apply({x, y}), c = total_.Apply({x + w, y + h});
  dc_.FillRect(TRect{ToInt(std::min(a.x, c.x)), ToInt(std::min(a.y, c.y)), ToInt(std::max(a.x, c.x)),
                     ToInt(std::max(a.y, c.y))},
               brush);
}

std::vector<PointD> Playback::Corners(double l, double t, double r, double b, const XForm& map) const {
  return {map.Apply({l, t}), map.Apply({r, t}), map.Apply({r, b}), map.Apply({l, b})};
}

void Playback::IntersectClip(double l, double t, double r, double b) {
  if (total_.AxisAligned()) {
    ClipRects({DeviceRect(total_.Apply({l, t}), total_.Apply({r, b}))}, RGN_AND);
    return;
  }
  // Turned by the world transform: the rectangle is a quadrilateral.
  ClipFigures({Corners(l, t, r, b, total_)}, RGN_AND, false);
}

void Playback::ExcludeClip(double l, double t, double r, double b) {
  if (total_.AxisAligned()) {
    ClipRects({DeviceRect(total_.Apply({l, t}), total_.Apply({r, b}))}, RGN_DIFF);
    return;
  }
  ClipFigures({Corners(l, t, r, b, total_)}, RGN_DIFF, false);
}

void Playback::ClipRegion(const std::vector<RegionRect>& rects, int mode, const XForm& map) {
  if (mode == RGN_COPY && rects.empty()) {
    ResetClip();
    return;
  }
  if (map.AxisAligned()) {
    std::vector<ClipRect> mapped;
    mapped.reserve(rects.size());
    for (const RegionRect& q : rects) mapped.push_back(DeviceRect(map.Apply({q[0], q[1]}), map.Apply({q[2], q[3]})));
    ClipRects(mapped, mode);
    return;
  }
  std::vector<std::vector<PointD>> figures;
  figures.reserve(rects.size());
  for (const RegionRect& q : rects) figures.push_back(Corners(q[0], q[1], q[2], q[3], map));
  // The rectangles of a region do not overlap: any fill rule gives their union.
  ClipFigures(figures, mode, true);
}

void Playback::ClipRects(const std::vector<ClipRect>& rects, int mode) {
  if (mode < RGN_AND || mode > RGN_COPY || !Spend(4 * rects.size())) return;  // no such mode
  if (mode == RGN_COPY) {
    ResetClip();
    mode = RGN_AND;
  }
  std::vector<ClipRect> clip;
  if (st.clipKind == DcState::ClipKind::Rects) {
    clip = st.clipRects;
  } else if (st.clipKind == DcState::ClipKind::None) {
    if (mode == RGN_OR) return;  // everything already
    // The whole picture, what the clip leaves outside the rectangles.
    TRect box;
    dc_.GetClipBox(box);
    clip.push_back({box.Left - 1.0, box.Top - 1.0, box.Right + 1.0, box.Bottom + 1.0});
  }
  std::optional<std::vector<ClipRect>> combined;
  if (st.clipKind != DcState::ClipKind::Outline) combined = CombineRegions(clip, rects, mode, kMaxClipCells);
  if (combined && (mode == RGN_OR || mode == RGN_XOR)) {
    SetClipRects(std::move(*combined));
    return;
  }
  // Narrowing needs no union: the device intersects its clip (the caller's included) as it is.
  if (mode == RGN_AND && rects.size() == 1) {
    const ClipRect& q = rects.front();
    dc_.IntersectClipRect(ToInt(q[0]), ToInt(q[1]), ToInt(q[2]), ToInt(q[3]));
  } else {
    // A union or exclusive or with a clip known only as an outline (or too finely cut to follow)
    // is left out there, the clip staying as it was.
    std::vector<std::vector<PointD>> figures;
    figures.reserve(rects.size());
    for (const ClipRect& q : rects) figures.push_back({{q[0], q[1]}, {q[2], q[1]}, {q[2], q[3]}, {q[0], q[3]}});
    ClipFigures(figures, mode, true);
  }
  if (combined) {
    st.clipKind = DcState::ClipKind::Rects;
    st.clipRects = std::move(*combined);
  }
}

void Playback::SetClipRects(std::vector<ClipRect> rects) {
  ResetClip();
  st.clipKind = DcState::ClipKind::Rects;
  st.clipRects = std::move(rects);
  if (st.clipRects.empty()) {
    dc_.IntersectClipRect(0, 0, 0, 0);  // nothing inside
    return;
  }
  if (st.clipRects.size() == 1) {
    const ClipRect& q = st.clipRects.front();
    dc_.IntersectClipRect(ToInt(q[0]), ToInt(q[1]), ToInt(q[2]), ToInt(q[3]));
    return;
  }
  // Disjoint rectangles: their outlines together, by any fill rule, are their union.
  std::vector<TPoint> pts;
  std::vector<int32_t> counts;
  pts.reserve(4 * st.clipRects.size());
  for (const ClipRect& q : st.clipRects) {
    const int32_t l = ToInt(q[0]), t = ToInt(q[1]), r = ToInt(q[2]), b = ToInt(q[3]);
    pts.insert(pts.end(), {{l, t}, {r, t}, {r, b}, {l, b}});
    counts.push_back(4);
  }
  AddClipOutline(pts, counts, WINDING);
}

void Playback::ClipFigures(const std::vector<std::vector<PointD>>& figures, int mode, bool winding) {
  if (mode == RGN_COPY) {
    ResetClip();
    mode = RGN_AND;
  }
  std::vector<TPoint> pts;
  std::vector<int32_t> counts;
  if (mode == RGN_DIFF) {
    // What lies outside the figures: the whole clip box with the figures as holes.
    TRect box;
    dc_.GetClipBox(box);
    const TPoint outer[4] = {{box.Left - 1, box.Top - 1}, {box.Right + 1, box.Top - 1}, {box.Right + 1, box.Bottom + 1},
                             {box.Left - 1, box.Bottom + 1}};
    pts.assign(outer, outer + 4);
    counts.push_back(4);
    winding = false;
  } else if (mode != RGN_AND) {
    // A device clips only by intersection: a union or exclusive or with a clip that is not
    // known as rectangles, or with a slanted or curved outline, cannot be made exactly, and
    // the clip stays as it was rather than let ink out where the picture hid it.
    return;
  }
  for (const auto& f : figures) {
    if (f.size() < 3 || !Spend(f.size())) continue;
    for (const PointD& p : f) pts.push_back({ToInt(p.x), ToInt(p.y)});
    counts.push_back(static_cast<int32_t>(f.size()));
  }
  st.clipKind = DcState::ClipKind::Outline;
  st.clipRects.clear();
  if (mode == RGN_AND && counts.empty()) {
    // Nothing inside: the clip becomes empty.
    dc_.IntersectClipRect(0, 0, 0, 0);
    return;
  }
  AddClipOutline(pts, counts, winding ? WINDING : ALTERNATE);
}

void Playback::AddClipOutline(const std::vector<TPoint>& points, const std::vector<int32_t>& counts, int fillMode) {
  dc_.IntersectClipPolygons(points.data(), counts.data(), static_cast<int32_t>(counts.size()), fillMode);
  auto outline = std::make_shared<ClipOutline>();
  outline->points = static_cast<int64_t>(points.size());
  if (st.outline) {
    outline->total = st.outline->total;
    outline->depth = st.outline->depth + 1;
  }
  outline->total += outline->points;
  outline->outer = std::move(st.outline);
  st.outline = std::move(outline);
}

void Playback::ResetClip() {
  dc_.SelectClipRect(hadClip_ ? &initialClip_ : nullptr);
  st.outline.reset();
  st.clipKind = DcState::ClipKind::None;
  st.clipRects.clear();
}

void Playback::BeginPath() {
  path_.clear();
  inPath_ = true;
}

void Playback::AbortPath() {
  path_.clear();
  inPath_ = false;
}

void Playback::CloseFigure() {
  if (!path_.empty()) path_.back().closed = true;
}

void Playback::DrawPath(bool stroke, bool fill) {
  inPath_ = false;
  const TLogPen savedPen = st.pen;
  if (!stroke) st.pen.Style = TPenStyle::psClear;
  if (fill) {
    // Every figure is closed and all of them fill as one shape.
    std::vector<TPoint> pts;
    std::vector<int32_t> counts;
    for (const Figure& f : path_) {
      if (f.points.size() < 2) continue;
      for (const PointD& p : f.points) pts.push_back({ToInt(p.x), ToInt(p.y)});
      counts.push_back(static_cast<int32_t>(f.points.size()));
    }
    if (!counts.empty() && ThroughClip()) {
      Realize(true, true, true, true);
      PolyPolygonOn(dc_, pts.data(), counts.data(), static_cast<int32_t>(counts.size()));
    }
    st.pen = savedPen;
    path_.clear();
    return;
  }
  for (const Figure& f : path_) {
    if (f.points.size() < 2 || !ThroughClip()) continue;
    std::vector<TPoint> pts;
    pts.reserve(f.points.size() + 1);
    for (const PointD& p : f.points) pts.push_back({ToInt(p.x), ToInt(p.y)});
    Realize(true, true, true, true);
    {
      if (f.closed) pts.push_back(pts.front());
      dc_.Polyline(pts.data(), static_cast<int32_t>(pts.size()));
    }
  }
  st.pen = savedPen;
  path_.clear();
}

void Playback::SelectClipPath(int mode) {
  inPath_ = false;
  std::vector<std::vector<PointD>> figures;
  for (Figure& f : path_) figures.push_back(std::move(f.points));
  path_.clear();
  // A path of upright rectangles is a region: it combines by any mode. Overlapping rectangles
  // fill by the fill mode of the moment: the alternate rule leaves out where an even number of
  // them overlap; the winding rule takes their union when all turn the same way.
  std::vector<ClipRect> rects;
  int turns = 0;
  for (const auto& f : figures) {
    const std::optional<ClipRect> r = UprightRect(f);
    if (!r) break;
    rects.push_back(*r);
    turns |= (f[1].x - f[0].x) * (f[2].y - f[1].y) - (f[1].y - f[0].y) * (f[2].x - f[1].x) > 0 ? 1 : 2;
  }
  if (!rects.empty() && figures.size() == rects.size() && (st.fillMode != WINDING || turns != 3)) {
    const auto region = CombineRegions(rects, {}, RGN_OR, kMaxClipCells, st.fillMode != WINDING);
    if (region) {
      ClipRects(*region, mode);
      return;
    }
  }
  // The path clips by the fill mode of the moment, every figure closed.
  ClipFigures(figures, mode, st.fillMode == WINDING);
}

}  // namespace kelvra::pictures
