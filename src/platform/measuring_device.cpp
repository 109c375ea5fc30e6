/*
 * Acts as a device context that measures text and tracks drawing state without making any pixels.
 * The selected objects, text settings, current position, clip and mapping all live in state_,
 * which SaveDC pushes and RestoreDC pops. The font's metrics and its 256 character widths are
 * built lazily by Measured and cached in measured_, which is dropped whenever the font, the map
 * mode or the extents change. LPtoDP maps logical points to device pixels through the window and
 * viewport origins and extents, and the metrics are turned back into logical units for callers.
 * Drawing calls only check their arguments and move the current position.
 */
#include "platform/measuring_device.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/win_math.h"

namespace kelvra {
namespace {

// The region kinds that the clip calls return; 0 is returned for bad input.
constexpr int NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3;

// Orders the corners so that Left <= Right and Top <= Bottom. Mapping can flip them: under
// MM_LOMETRIC a logical bottom below the top becomes a device y above it.
TRect Normalized(TRect r) {
  if (r.Left > r.Right) std::swap(r.Left, r.Right);
  if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
  return r;
}

// Zero counts as positive.
int32_t Sign(int32_t v) { return v < 0 ? -1 : 1; }

}  // namespace

// A missing resolution becomes 96 pixels per inch, and a missing size becomes 8.5 by 11 inches at
// that resolution, which is 816 by 1056 pixels at 96. The physical size falls back to that size.
TMeasuringDevice::TMeasuringDevice(const TDeviceSpec& spec, TFontResolver& fonts) : spec_(spec), fonts_(&fonts) {
  if (spec_.XPixelsPerInch <= 0) spec_.XPixelsPerInch = 96;
  if (spec_.YPixelsPerInch <= 0) spec_.YPixelsPerInch = 96;
  if (spec_.Width <= 0) spec_.Width = MulDiv(spec_.XPixelsPerInch, 17, 2);
  if (spec_.Height <= 0) spec_.Height = spec_.YPixelsPerInch * 11;
  if (spec_.PhysicalWidth <= 0) spec_.PhysicalWidth = spec_.Width;
  if (spec_.PhysicalHeight <= 0) spec_.PhysicalHeight = spec_.Height;
}

int32_t TMeasuringDevice::GetDeviceCaps(int index) const {
  // The physical page fields are reported only for printer-like technologies; any other device
  // gets 0 for them.
  const bool printer = spec_.Technology == DT_RASPRINTER || spec_.Technology == DT_PLOTTER ||
                       spec_.Technology == DT_CHARSTREAM;
  switch (index) {
    case TECHNOLOGY: return spec_.Technology;
    case LOGPIXELSX: return spec_.XPixelsPerInch;
    case LOGPIXELSY: return spec_.YPixelsPerInch;
    case HORZRES: return spec_.Width;
    case VERTRES: return spec_.Height;
    // Converts pixels to millimetres as pixels * 25.4 / dpi, with rounding; 816 pixels at 96 dpi
    // give 216.
    case HORZSIZE: return MulDiv(spec_.Width, 254, spec_.XPixelsPerInch * 10);
    case VERTSIZE: return MulDiv(spec_.Height, 254, spec_.YPixelsPerInch * 10);
    case BITSPIXEL: return spec_.BitsPerPixel;
    case PLANES: return 1;
    // Gives the palette size at 8 bits or fewer, for example 256 at 8 bits; deeper devices report
    // -1.
    case NUMCOLORS: return spec_.BitsPerPixel > 8 ? -1 : (1 << spec_.BitsPerPixel);
    case PHYSICALWIDTH: return printer ? spec_.PhysicalWidth : 0;
    case PHYSICALHEIGHT: return printer ? spec_.PhysicalHeight : 0;
    case PHYSICALOFFSETX: return printer ? spec_.PhysicalOffsetX : 0;
    case PHYSICALOFFSETY: return printer ? spec_.PhysicalOffsetY : 0;
    default: return 0;
  }
}

// --- selected objects -------------------------------------------------------------------------

TLogFont TMeasuringDevice::SelectFont(const TLogFont& font) {
  // Comparing first keeps the cached metrics when the same font is selected again; only a real
  // change drops them.
  TLogFont previous = state_.Font;
  if (!(font == previous)) {
    state_.Font = font;
    measured_.reset();
  }
  return previous;
}

// Pens, brushes, colours and alignment do not change the measurements, so these setters swap in
// the new value, return the old one and leave the cache alone.
TLogPen TMeasuringDevice::SelectPen(const TLogPen& pen) { return std::exchange(state_.Pen, pen); }
TLogBrush TMeasuringDevice::SelectBrush(const TLogBrush& brush) { return std::exchange(state_.Brush, brush); }
TColor TMeasuringDevice::SetTextColor(TColor color) { return std::exchange(state_.TextColor, color); }
TColor TMeasuringDevice::SetBkColor(TColor color) { return std::exchange(state_.BkColor, color); }
int TMeasuringDevice::SetBkMode(int mode) {
  // Any mode other than TRANSPARENT or OPAQUE is refused with 0, and the old mode is kept.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return std::exchange(state_.BkMode, mode);
}
uint32_t TMeasuringDevice::SetTextAlign(uint32_t align) { return std::exchange(state_.TextAlign, align); }
int32_t TMeasuringDevice::SetTextCharacterExtra(int32_t extra) {
  return std::exchange(state_.CharacterExtra, extra);
}

// --- measuring --------------------------------------------------------------------------------

int32_t TMeasuringDevice::ToLogicalX(int32_t deviceLength) const {
  // Scales a device length to logical units by the ratio of the extents, with their signs dropped,
  // since a length has no direction. MM_TEXT maps one to one.
  if (state_.MapMode == MM_TEXT) return deviceLength;
  return MulDiv(deviceLength, std::abs(state_.WindowExt.cx), std::abs(state_.ViewportExt.cx));
}

int32_t TMeasuringDevice::ToLogicalY(int32_t deviceLength) const {
  if (state_.MapMode == MM_TEXT) return deviceLength;
  return MulDiv(deviceLength, std::abs(state_.WindowExt.cy), std::abs(state_.ViewportExt.cy));
}

double TMeasuringDevice::DeviceScaleX() const {
  // Gives device pixels per logical unit, or 1 under MM_TEXT or a zero window extent. MM_LOMETRIC
  // at 96 dpi gives 96/254, about 0.378.
  if (state_.MapMode == MM_TEXT || state_.WindowExt.cx == 0) return 1;
  return std::abs(static_cast<double>(state_.ViewportExt.cx) / state_.WindowExt.cx);
}

double TMeasuringDevice::DeviceScaleY() const {
  if (state_.MapMode == MM_TEXT || state_.WindowExt.cy == 0) return 1;
  return std::abs(static_cast<double>(state_.ViewportExt.cy) / state_.WindowExt.cy);
}

// Returns the em size in device pixels. A zero height means 12 points at the device resolution, 16
// pixels at 96 dpi. A negative height is the em itself. A positive height is the cell and is
// scaled by units per em over ascent plus descent, so 20 with an upem of 2048 and a cell of 2300
// gives about 17.8.
double TMeasuringDevice::DeviceEmHeight() {
  const TFontFace& face = ResolvedFont().Face();
  const int32_t height = state_.Font.lfHeight;
  if (height == 0) return 12.0 * spec_.YPixelsPerInch / 72;
  const double device = std::abs(static_cast<double>(height)) * DeviceScaleY();
  if (height < 0) return device;
  // A positive height is the cell: ascent plus descent.
  const int cell = face.WinAscent() + face.WinDescent();
  return cell > 0 ? device * face.UnitsPerEm() / cell : device;
}

// Places a run in device pixels and returns four things: the reference point (the current position
// when TA_UPDATECP is set), each character's advance scaled to device units with their total, and
// the left edge and baseline after the alignment flags. Explicit dx advances take the place of the
// font's widths.
TMeasuringDevice::TTextPlacement TMeasuringDevice::PlaceText(int32_t x, int32_t y, const char* text, int32_t count,
                                                             const int32_t* dx) {
  TTextPlacement p;
  const uint32_t align = state_.TextAlign;
  p.Reference = LPtoDP((align & TA_UPDATECP) ? state_.Position : TPoint{x, y});
  p.Advances.resize(static_cast<size_t>(std::max(0, count)));
  int32_t widths[256] = {};
  // Widths are fetched only when there is no dx array; each byte of the text indexes the 256-entry
  // table.
  if (!dx && count > 0) GetCharWidth(0, 255, widths);
  for (int32_t i = 0; i < count; ++i) {
    const double logical = dx ? dx[i] : widths[static_cast<unsigned char>(text[i])];
    p.Advances[static_cast<size_t>(i)] = logical * DeviceScaleX();
    p.Total += p.Advances[static_cast<size_t>(i)];
  }
  TTextMetric tm;
  GetTextMetrics(tm);
  p.Ascent = tm.tmAscent * DeviceScaleY();
  p.Descent = tm.tmDescent * DeviceScaleY();
  p.Left = p.Reference.X;
  // The mask picks the horizontal alignment; a 100-pixel run centred at x 300 starts at 250.
  switch (align & TA_CENTER) {
    case TA_CENTER: p.Left -= p.Total / 2; break;
    case TA_RIGHT: p.Left -= p.Total; break;
    default: break;
  }
  p.Baseline = p.Reference.Y;
  // TA_BASELINE keeps the reference y, and TA_BOTTOM raises the baseline by the descent. The
  // default top alignment lowers it by the ascent, so a top at y 100 with an ascent of 12 puts the
  // baseline at 112.
  switch (align & TA_BASELINE) {
    case TA_BASELINE: break;
    case TA_BOTTOM: p.Baseline -= p.Descent; break;
    default: p.Baseline += p.Ascent; break;
  }
  return p;
}

const TResolvedFont& TMeasuringDevice::ResolvedFont() { return *Measured().Font; }

// Builds and caches the resolved font, its metric and its 256 widths on first use after a change.
// The logical height is scaled to device pixels by the y extents before the font is realised, and
// its sign is kept because the sign chooses cell or em height. The metrics and widths are then
// turned back into logical units: under MM_LOMETRIC at 96 dpi, a 12-pixel ascent is reported as
// 32.
const TMeasuringDevice::TMeasuredFont& TMeasuringDevice::Measured() {
  if (measured_) return *measured_;
  const TLogFont& lf = state_.Font;
  TMeasuredFont m;
  // Weights of 600 and above resolve to a bold face.
  m.Font = &fonts_->Resolve({lf.lfFaceName, lf.lfWeight >= 600, lf.lfItalic != 0, lf.lfCharSet});
  // The height is logical; the font is realised at its size in device pixels.
  int32_t height = lf.lfHeight;
  if (state_.MapMode != MM_TEXT && height != 0)
    height = Sign(height) * MulDiv(std::abs(height), std::abs(state_.ViewportExt.cy), std::abs(state_.WindowExt.cy));
  // MulDiv(12, dpi, 72) is 12 points in device pixels, which is 16 at 96 dpi.
  const TFontScale scale = TFontScale::ForHeight(m.Font->Face(), height, MulDiv(12, spec_.YPixelsPerInch, 72));
  TTextMetric tm = ComputeTextMetric(*m.Font, scale, spec_.YPixelsPerInch, lf.lfUnderline != 0, lf.lfStrikeOut != 0);
  ComputeCharWidths(*m.Font, scale, m.Widths);
  if (state_.MapMode != MM_TEXT) {
    for (int32_t* v : {&tm.tmHeight, &tm.tmAscent, &tm.tmDescent, &tm.tmInternalLeading, &tm.tmExternalLeading})
      *v = ToLogicalY(*v);
    for (int32_t* v : {&tm.tmAveCharWidth, &tm.tmMaxCharWidth, &tm.tmOverhang}) *v = ToLogicalX(*v);
    for (int32_t& w : m.Widths) w = ToLogicalX(w);
  }
  m.Metric = tm;
  measured_ = m;
  return *measured_;
}

// Always succeeds, building the cache when needed.
bool TMeasuringDevice::GetTextMetrics(TTextMetric& metric) {
  metric = Measured().Metric;
  return true;
}

bool TMeasuringDevice::GetCharWidth(uint32_t first, uint32_t last, int32_t* widths) {
  // The range must lie in 0..255 with first <= last, and the buffer must hold last - first + 1
  // entries; otherwise the call returns false and writes nothing.
  if (!widths || first > last || last > 255) return false;
  const TMeasuredFont& m = Measured();
  std::copy(m.Widths + first, m.Widths + last + 1, widths);
  return true;
}

bool TMeasuringDevice::GetTextExtentPoint32(const char* text, int32_t count, TSize& size) {
  // The width is each byte's width plus the character extra, summed in 64 bits and clamped to
  // int32, so "ab" with widths 7 and 8 and an extra of 1 gives 17. The height is tmHeight, even
  // for an empty run.
  if (count < 0 || (count > 0 && !text)) return false;
  const TMeasuredFont& m = Measured();
  int64_t cx = 0;
  for (int32_t i = 0; i < count; ++i) cx += m.Widths[static_cast<uint8_t>(text[i])] + state_.CharacterExtra;
  size.cx = static_cast<int32_t>(std::clamp<int64_t>(cx, INT32_MIN, INT32_MAX));
  size.cy = m.Metric.tmHeight;
  return true;
}

// Returns the distance the current position moves: the sum of dx when it is given, otherwise the
// measured extent. Empty or null text moves it by 0.
int32_t TMeasuringDevice::TextAdvance(const char* text, int32_t count, const int32_t* dx) {
  if (count <= 0 || !text) return 0;
  int64_t sum = 0;
  if (dx) {
    for (int32_t i = 0; i < count; ++i) sum += dx[i];
  } else {
    TSize size;
    GetTextExtentPoint32(text, count, size);
    sum = size.cx;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// --- drawing: the state a device keeps, no pixels ---------------------------------------------

bool TMeasuringDevice::ExtTextOut(int32_t, int32_t, uint32_t, const TRect*, const char* text, int32_t count,
                                  const int32_t* dx) {
  // Draws nothing. With TA_UPDATECP it moves the current position by the advance, to the right
  // under left alignment and to the left under right alignment; centred text leaves it in place.
  if (count < 0 || (count > 0 && !text)) return false;
  if (state_.TextAlign & TA_UPDATECP) {
    const int32_t advance = TextAdvance(text, count, dx);
    const uint32_t horizontal = state_.TextAlign & TA_CENTER;
    if (horizontal == TA_LEFT) state_.Position.X += advance;
    else if (horizontal == TA_RIGHT) state_.Position.X -= advance;
  }
  return true;
}

bool TMeasuringDevice::MoveToEx(int32_t x, int32_t y, TPoint* previous) {
  if (previous) *previous = state_.Position;
  state_.Position = {x, y};
  return true;
}

bool TMeasuringDevice::LineTo(int32_t x, int32_t y) {
  state_.Position = {x, y};
  return true;
}

// Like the other shape calls, these draw nothing; they only refuse a null point array or fewer
// than two points.
bool TMeasuringDevice::Polyline(const TPoint* points, int32_t count) { return points && count >= 2; }
bool TMeasuringDevice::Polygon(const TPoint* points, int32_t count) { return points && count >= 2; }
bool TMeasuringDevice::Rectangle(int32_t, int32_t, int32_t, int32_t) { return true; }
bool TMeasuringDevice::RoundRect(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return true; }
bool TMeasuringDevice::Ellipse(int32_t, int32_t, int32_t, int32_t) { return true; }
bool TMeasuringDevice::FillRect(const TRect&, const TLogBrush&) { return true; }

bool TMeasuringDevice::StretchBitmap(const TRect&, const TRect& source, const TDeviceBitmap& bitmap, uint32_t) {
  // A bitmap whose pixels do not cover its stated size is refused, never read past its end.
  return bitmap.Width > 0 && bitmap.Height > 0 &&
         bitmap.Pixels.size() >= static_cast<size_t>(bitmap.Width) * static_cast<size_t>(bitmap.Height) &&
         source.Left >= 0 && source.Top >= 0 && source.Right <= bitmap.Width && source.Bottom <= bitmap.Height;
}

// --- saved states and clipping ----------------------------------------------------------------

int TMeasuringDevice::SaveDC() {
  // Each save pushes the whole state and returns the new depth, 1 for the first save, which
  // RestoreDC takes as a positive number.
  saved_.push_back(state_);
  return static_cast<int>(saved_.size());
}

bool TMeasuringDevice::RestoreDC(int saved) {
  const int size = static_cast<int>(saved_.size());
  // A positive number names a save counted from 1, and a negative one counts back from the newest.
  // With three saves, both 2 and -2 restore the second one and drop it and every later save. 0 or
  // a number out of range fails.
  const int index = saved < 0 ? size + saved : saved - 1;
  if (saved == 0 || index < 0 || index >= size) return false;
  state_ = saved_[index];
  saved_.resize(index);
  // The restored state may hold another font or mapping, so the cache is dropped.
  measured_.reset();
  return true;
}

TRect TMeasuringDevice::ToDeviceRect(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
  const TPoint a = LPtoDP({left, top}), b = LPtoDP({right, bottom});
  return Normalized({a.X, a.Y, b.X, b.Y});
}

// Maps the rectangle to device pixels and intersects it with the current clip, storing an empty
// result as an all-zero rectangle. The clip is kept in device units, so a later mapping change
// does not move it.
int TMeasuringDevice::IntersectClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  TRect r = ToDeviceRect(left, top, right, bottom);
  if (state_.Clip) {
    const TRect& c = *state_.Clip;
    r = {std::max(r.Left, c.Left), std::max(r.Top, c.Top), std::min(r.Right, c.Right), std::min(r.Bottom, c.Bottom)};
    if (r.IsEmpty()) r = {};
  }
  state_.Clip = r;
  return r.IsEmpty() ? NULLREGION : SIMPLEREGION;
}

int TMeasuringDevice::IntersectClipPolygons(const TPoint* points, const int32_t* counts, int32_t polygons,
                                            int fillMode) {
  // Reads the points of each polygon in turn from one array. A negative count fails with 0 even
  // after earlier polygons were read, and the state stays as it was.
  if (!points || !counts || polygons <= 0) return 0;
  auto path = std::make_shared<TClipPath>();
  // fillMode 2 chooses winding fill; any other value is even-odd.
  path->Winding = fillMode == 2;
  TRect bounds;
  bool any = false;
  for (int32_t i = 0; i < polygons; ++i) {
    if (counts[i] < 0) return 0;
    for (int32_t k = 0; k < counts[i]; ++k) {
      const TPoint d = LPtoDP(*points++);
      path->Points.push_back(d);
      if (!any) bounds = {d.X, d.Y, d.X, d.Y}, any = true;
      bounds = {std::min(bounds.Left, d.X), std::min(bounds.Top, d.Y), std::max(bounds.Right, d.X),
                std::max(bounds.Bottom, d.Y)};
    }
    path->Counts.push_back(counts[i]);
  }
  // The outline's box bounds the clip, so the rectangle stays the clip's bounding box.
  TRect r = bounds;
  if (state_.Clip) {
    const TRect& c = *state_.Clip;
    r = {std::max(r.Left, c.Left), std::max(r.Top, c.Top), std::min(r.Right, c.Right), std::min(r.Bottom, c.Bottom)};
  }
  // No points, or an empty intersection, leaves an empty clip rectangle, but the path is still
  // recorded.
  if (!any || r.IsEmpty()) r = {};
  state_.Clip = r;
  state_.ClipPaths.push_back(std::move(path));
  return r.IsEmpty() ? NULLREGION : COMPLEXREGION;
}

// Replaces the clip outright with a rectangle in device units and drops the recorded polygon
// paths. A null rectangle removes clipping and counts as a simple region.
int TMeasuringDevice::SelectClipRect(const TRect* rect) {
  state_.ClipPaths.clear();
  if (!rect) {
    state_.Clip.reset();
    return SIMPLEREGION;
  }
  state_.Clip = Normalized(*rect);
  return state_.Clip->IsEmpty() ? NULLREGION : SIMPLEREGION;
}

int TMeasuringDevice::GetClipBox(TRect& rect) const {
  // With no clip, the whole device surface is the box. It is mapped back to logical units and
  // normalised, because a flipped y axis swaps top and bottom.
  const TRect device = state_.Clip ? *state_.Clip : TRect{0, 0, spec_.Width, spec_.Height};
  const TPoint a = DPtoLP({device.Left, device.Top}), b = DPtoLP({device.Right, device.Bottom});
  rect = Normalized({a.X, a.Y, b.X, b.Y});
  return device.IsEmpty() ? NULLREGION : SIMPLEREGION;
}

// --- mapping ----------------------------------------------------------------------------------

void TMeasuringDevice::FixedModeExtents(int mode) {
  // Sets logical units per inch for each fixed mode, for example 254 for MM_LOMETRIC and 1440 for
  // MM_TWIPS; any other mode leaves the extents alone.
  int32_t perInch = 1;
  switch (mode) {
    case MM_LOMETRIC: perInch = 254; break;
    case MM_HIMETRIC: perInch = 2540; break;
    case MM_LOENGLISH: perInch = 100; break;
    case MM_HIENGLISH: perInch = 1000; break;
    case MM_TWIPS: perInch = 1440; break;
    default: return;
  }
  // y grows upwards in the metric and English modes.
  state_.WindowExt = {perInch, perInch};
  // The viewport holds the device's pixels per inch with y negated, so a logical inch spans an
  // inch of pixels.
  state_.ViewportExt = {spec_.XPixelsPerInch, -spec_.YPixelsPerInch};
}

int TMeasuringDevice::SetMapMode(int mode) {
  // A mode out of range returns 0 and changes nothing.
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  const int previous = state_.MapMode;
  state_.MapMode = mode;
  // MM_TEXT maps one unit to one pixel, and MM_ANISOTROPIC keeps the extents it inherits.
  if (mode == MM_TEXT) {
    state_.WindowExt = {1, 1};
    state_.ViewportExt = {1, 1};
  } else if (mode == MM_ISOTROPIC) {
    // An isotropic mapping starts from the low metric scale until extents are set.
    if (previous != MM_ISOTROPIC && previous != MM_ANISOTROPIC) FixedModeExtents(MM_LOMETRIC);
  } else if (mode != MM_ANISOTROPIC) {
    FixedModeExtents(mode);
  }
  // Every mode change drops the cached metrics, which depend on the extents.
  measured_.reset();
  return previous;
}

void TMeasuringDevice::AdjustIsotropic() {
  // Both axes take the smaller physical scale, so one logical unit is as long in x as in y.
  TSize& vp = state_.ViewportExt;
  const TSize& win = state_.WindowExt;
  // Compares inches per logical unit in x and y by cross-multiplying, in 64 bits, instead of
  // dividing. The larger axis is shrunk to match, rounded, never below 1, and keeps its sign. With
  // a window of 100 by 100 and a viewport of 200 by -100 at 96 dpi on both axes, sx is larger and
  // vp.cx becomes 100.
  const int64_t sx = static_cast<int64_t>(std::abs(vp.cx)) * std::abs(win.cy) * spec_.YPixelsPerInch;
  const int64_t sy = static_cast<int64_t>(std::abs(vp.cy)) * std::abs(win.cx) * spec_.XPixelsPerInch;
  if (sx > sy) {
    const int64_t magnitude = (static_cast<int64_t>(std::abs(win.cx)) * std::abs(vp.cy) * spec_.XPixelsPerInch +
                               static_cast<int64_t>(std::abs(win.cy)) * spec_.YPixelsPerInch / 2) /
                              (static_cast<int64_t>(std::abs(win.cy)) * spec_.YPixelsPerInch);
    vp.cx = Sign(vp.cx) * static_cast<int32_t>(std::max<int64_t>(1, magnitude));
  } else if (sy > sx) {
    const int64_t magnitude = (static_cast<int64_t>(std::abs(win.cy)) * std::abs(vp.cx) * spec_.YPixelsPerInch +
                               static_cast<int64_t>(std::abs(win.cx)) * spec_.XPixelsPerInch / 2) /
                              (static_cast<int64_t>(std::abs(win.cx)) * spec_.XPixelsPerInch);
    vp.cy = Sign(vp.cy) * static_cast<int32_t>(std::max<int64_t>(1, magnitude));
  }
}

bool TMeasuringDevice::SetWindowExtEx(int32_t x, int32_t y, TSize* previous) {
  if (previous) *previous = state_.WindowExt;
  // Outside the two scalable modes the extents are fixed: the call succeeds without changing them,
  // though previous still reports them. Zero extents fail, since mapping divides by them.
  if (state_.MapMode != MM_ISOTROPIC && state_.MapMode != MM_ANISOTROPIC) return true;
  if (x == 0 || y == 0) return false;
  state_.WindowExt = {x, y};
  if (state_.MapMode == MM_ISOTROPIC) AdjustIsotropic();
  measured_.reset();
  return true;
}

bool TMeasuringDevice::SetViewportExtEx(int32_t x, int32_t y, TSize* previous) {
  if (previous) *previous = state_.ViewportExt;
  if (state_.MapMode != MM_ISOTROPIC && state_.MapMode != MM_ANISOTROPIC) return true;
  if (x == 0 || y == 0) return false;
  state_.ViewportExt = {x, y};
  if (state_.MapMode == MM_ISOTROPIC) AdjustIsotropic();
  measured_.reset();
  return true;
}

// Origins take any value and do not change the measured sizes, so the cache stays.
bool TMeasuringDevice::SetWindowOrgEx(int32_t x, int32_t y, TPoint* previous) {
  if (previous) *previous = state_.WindowOrg;
  state_.WindowOrg = {x, y};
  return true;
}

bool TMeasuringDevice::SetViewportOrgEx(int32_t x, int32_t y, TPoint* previous) {
  if (previous) *previous = state_.ViewportOrg;
  state_.ViewportOrg = {x, y};
  return true;
}

// Maps each axis as (logical - window origin) * viewport extent / window extent + viewport origin.
// Under MM_LOMETRIC at 96 dpi with zero origins, logical (254, 254) becomes device (96, -96).
TPoint TMeasuringDevice::LPtoDP(TPoint p) const {
  const auto& s = state_;
  return {MulDiv(p.X - s.WindowOrg.X, s.ViewportExt.cx, s.WindowExt.cx) + s.ViewportOrg.X,
          MulDiv(p.Y - s.WindowOrg.Y, s.ViewportExt.cy, s.WindowExt.cy) + s.ViewportOrg.Y};
}

// Inverts LPtoDP. MulDiv rounds, so a round trip can land off by a unit: under MM_LOMETRIC at 96
// dpi, logical 1 becomes device 0 and comes back as 0.
TPoint TMeasuringDevice::DPtoLP(TPoint p) const {
  const auto& s = state_;
  return {MulDiv(p.X - s.ViewportOrg.X, s.WindowExt.cx, s.ViewportExt.cx) + s.WindowOrg.X,
          MulDiv(p.Y - s.ViewportOrg.Y, s.WindowExt.cy, s.ViewportExt.cy) + s.WindowOrg.Y};
}

}  // namespace kelvra
