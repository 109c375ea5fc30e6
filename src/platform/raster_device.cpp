/*
 * Draws onto a cairo RGB24 image surface while the measuring base keeps the device state: selected
 * objects, clip, current position and text metrics. Each drawing call updates the base where it
 * tracks state, then brackets its cairo work between Begin and End. Begin saves the context and
 * applies the surface scale, offset and the base's clip; End restores it and replaces a context
 * left in an error state. Paths are built in device coordinates from LPtoDP and finished by
 * FillAndStroke with the selected brush and pen. Pixel and ToBitmap read the surface back as RGB.
 */
#include "platform/raster_device.h"

#include <cairo-ft.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace kelvra {
namespace {

// Point lists from a caller are bounded by what the player hands on; this guards a direct call.
constexpr int32_t kMaxPoints = 1 << 22;
// Text larger than this many device pixels a character is not drawn (no page holds it).
constexpr double kMaxEm = 20000;

// Only adds hatch lines to the current path; the caller sets the colour and strokes them, within a
// clip that trims them to the shape.
void HatchLines(cairo_t* cr, double l, double t, double r, double b, TBrushStyle style, double step) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  // Widens the step so each direction has at most about 4001 lines. Example: a 100000 by 100000
  // box gives 200000 / 4000 = 50, which replaces a step of 8.
  const double s = std::max(step, ((r - l) + (b - t)) / 4000);
  const double h = b - t;
  auto line = [cr](double x0, double y0, double x1, double y1) {
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
  };
  if (style == TBrushStyle::bsHorizontal || style == TBrushStyle::bsCross)
    for (double y = t; y <= b; y += s) line(l, y, r, y);
  if (style == TBrushStyle::bsVertical || style == TBrushStyle::bsCross)
    for (double x = l; x <= r; x += s) line(x, t, x, b);
  if (style == TBrushStyle::bsFDiagonal || style == TBrushStyle::bsDiagCross)
    for (double x = l - h; x <= r; x += s) line(x, b, x + h, t);
  if (style == TBrushStyle::bsBDiagonal || style == TBrushStyle::bsDiagCross)
    for (double x = l - h; x <= r; x += s) line(x, t, x + h, b);
}

}  // namespace

TRasterDevice::TRasterDevice(int32_t width, int32_t height, TDeviceSpec spec, TFontResolver& fonts)
    : TMeasuringDevice([&] {
        // Runs inside the base initialiser, so the size is checked and written into the spec
        // before the measuring base is built.
        CheckPictureSize(width, height);
        spec.Width = width;
        spec.Height = height;
        return spec;
      }(), fonts),
      width_(width),
      height_(height) {
  // A zero or negative size still gets a 1 by 1 surface, while width_ and height_ keep the size
  // asked for.
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, width), std::max(1, height));
  cr_ = cairo_create(surface_);
  // A failed surface shows up as an error status on the context, so one check covers both objects.
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
    throw EInvalidGraphic("Not enough memory for a raster surface");
  }
  // The surface starts white.
  cairo_set_source_rgb(cr_, 1, 1, 1);
  cairo_paint(cr_);
}

TRasterDevice::~TRasterDevice() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
  // Releases the cairo faces that FontFace cached.
  for (auto& [key, face] : faces_) cairo_font_face_destroy(face);
}

void TRasterDevice::SetSurfaceScale(double x, double y, double offsetX, double offsetY) {
  // A scale that is not finite and positive falls back to 1, and an offset that is not finite
  // falls back to 0.
  scaleX_ = std::isfinite(x) && x > 0 ? x : 1;
  scaleY_ = std::isfinite(y) && y > 0 ? y : 1;
  offsetX_ = std::isfinite(offsetX) ? offsetX : 0;
  offsetY_ = std::isfinite(offsetY) ? offsetY : 0;
}

TColor TRasterDevice::Pixel(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return -1;
  // Flushes pending drawing before the pixel memory is read directly.
  cairo_surface_flush(surface_);
  const uint8_t* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  const uint32_t p = *reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride + x * 4u);
  // RGB24 keeps red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, with the top byte
  // unused.
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

void TRasterDevice::ToBitmap(TBitmap& out) {
  cairo_surface_flush(surface_);
  const uint8_t* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  // Packed at 3 bytes a pixel with no row padding, unlike cairo's stride.
  std::vector<uint8_t> rgb(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3);
  for (int32_t y = 0; y < height_; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    uint8_t* out = rgb.data() + static_cast<size_t>(y) * width_ * 3;
    for (int32_t x = 0; x < width_; ++x) {
      out[3 * x] = static_cast<uint8_t>(row[x] >> 16);
      out[3 * x + 1] = static_cast<uint8_t>(row[x] >> 8);
      out[3 * x + 2] = static_cast<uint8_t>(row[x]);
    }
  }
  out.Adopt(width_, height_, std::move(rgb), TPixelFormat::pf24bit);
}

TRasterDevice::PointD TRasterDevice::ToDevice(TPoint logical) const {
  // Device points pass through the integer LPtoDP, so they are whole device units before cairo's
  // scale is applied.
  const TPoint d = LPtoDP(logical);
  return {static_cast<double>(d.X), static_cast<double>(d.Y)};
}

bool TRasterDevice::Begin() {
  const auto& clip = DeviceClip();
  // An empty clip draws nothing. Begin saves only when it returns true, so End must follow only a
  // true Begin; the callers return early otherwise.
  if (clip && clip->IsEmpty()) return false;
  cairo_save(cr_);
  // A device point p lands at offset + scale * p on the surface.
  cairo_translate(cr_, offsetX_, offsetY_);
  cairo_scale(cr_, scaleX_, scaleY_);
  if (clip) {
    cairo_rectangle(cr_, clip->Left, clip->Top, clip->Width(), clip->Height());
    cairo_clip(cr_);
  }
  // Each clip path is intersected with the clip so far, using its own fill rule.
  for (const auto& path : DeviceClipPaths()) {
    const TPoint* p = path->Points.data();
    for (int32_t count : path->Counts) {
      for (int32_t k = 0; k < count; ++k, ++p) {
        if (k == 0) cairo_move_to(cr_, p->X, p->Y);
        else cairo_line_to(cr_, p->X, p->Y);
      }
      if (count > 0) cairo_close_path(cr_);
    }
    cairo_set_fill_rule(cr_, path->Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr_);
  }
  return true;
}

void TRasterDevice::End() {
  // Undoes Begin's save, which also drops the transforms and clips applied there.
  cairo_restore(cr_);
  // A drawing cairo refused (a degenerate transform from hostile data) leaves the context in an
  // error state that would swallow everything after it; a fresh context keeps the surface.
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cr_);
    cr_ = cairo_create(surface_);
  }
}

void TRasterDevice::SetColor(TColor color) {
  // ColorToRGB resolves the colour, and the mask keeps only the 24 colour bits.
  const TColor rgb = ColorToRGB(color) & 0xFFFFFF;
  cairo_set_source_rgb(cr_, GetRValue(rgb) / 255.0, GetGValue(rgb) / 255.0, GetBValue(rgb) / 255.0);
}

void TRasterDevice::FillAndStroke(bool fill, bool stroke) {
  const TLogBrush& brush = SelectedBrush();
  const TLogPen& pen = SelectedPen();
  // The fill rule follows the current poly-fill mode, so ALTERNATE and WINDING give different
  // holes.
  cairo_set_fill_rule(cr_, GetPolyFillMode() == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  if (fill && brush.Style == TBrushStyle::bsSolid) {
    SetColor(brush.Color);
    cairo_fill_preserve(cr_);
  } else if (fill && brush.Style != TBrushStyle::bsClear) {
    double l, t, r, b;
    cairo_path_extents(cr_, &l, &t, &r, &b);
    cairo_save(cr_);
    cairo_clip_preserve(cr_);
    cairo_path_t* path = cairo_copy_path(cr_);
    cairo_new_path(cr_);
    HatchLines(cr_, l, t, r, b, brush.Style, 8.0 * GetDeviceCaps(LOGPIXELSX) / 96);
    SetColor(brush.Color);
    cairo_set_line_width(cr_, 1);
    cairo_stroke(cr_);
    cairo_restore(cr_);
    cairo_new_path(cr_);
    cairo_append_path(cr_, path);
    cairo_path_destroy(path);
  }
  if (stroke && pen.Style != TPenStyle::psClear) {
    SetColor(pen.Color);
    // The pen width is in logical units; it is scaled to device units and is at least 1 pixel.
    const double width = std::max(1.0, pen.Width * DeviceScaleX());
    cairo_set_line_width(cr_, width);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    const double u = width;
    std::vector<double> dashes;
    switch (pen.Style) {
      // Dash lengths are multiples of the line width. Example: width 2 gives a 12-unit dash and a
      // 4-unit gap.
      case TPenStyle::psDash: dashes = {6 * u, 2 * u}; break;
      case TPenStyle::psDot: dashes = {u, u}; break;
      case TPenStyle::psDashDot: dashes = {6 * u, 2 * u, u, 2 * u}; break;
      case TPenStyle::psDashDotDot: dashes = {6 * u, u, u, u, u, u}; break;
      default: break;
    }
    if (!dashes.empty()) {
      // Butt caps keep round caps from closing up the gaps between dashes.
      cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
      cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), 0);
    }
    cairo_stroke_preserve(cr_);
  }
  // Clears the path so the next drawing call starts from an empty one.
  cairo_new_path(cr_);
}

bool TRasterDevice::LineTo(int32_t x, int32_t y) {
  // The start point is taken before the base LineTo moves the current position.
  const TPoint from = GetCurrentPosition();
  TMeasuringDevice::LineTo(x, y);
  if (!Begin()) return true;
  const PointD a = ToDevice(from), b = ToDevice({x, y});
  cairo_move_to(cr_, a.x, a.y);
  cairo_line_to(cr_, b.x, b.y);
  FillAndStroke(false, true);
  End();
  return true;
}

bool TRasterDevice::PolyPath(const TPoint* points, int32_t count, bool closed) {
  // Null points, fewer than 2 points, or too many points draw nothing. Only a negative count
  // returns false.
  if (!points || count < 2 || count > kMaxPoints) return count >= 0;
  if (!Begin()) return true;
  for (int32_t i = 0; i < count; ++i) {
    const PointD p = ToDevice(points[i]);
    if (i == 0) cairo_move_to(cr_, p.x, p.y);
    else cairo_line_to(cr_, p.x, p.y);
  }
  if (closed) cairo_close_path(cr_);
  FillAndStroke(closed, true);
  End();
  return true;
}

bool TRasterDevice::Polyline(const TPoint* points, int32_t count) { return PolyPath(points, count, false); }

bool TRasterDevice::PolyPolygon(const TPoint* points, const int32_t* counts, int32_t polygons) {
  if (!points || !counts || polygons < 0) return false;
  // Summed in 64 bits so many large counts cannot overflow before the cap is checked.
  int64_t total = 0;
  for (int32_t i = 0; i < polygons; ++i) {
    if (counts[i] < 0) return false;
    total += counts[i];
  }
  if (total > kMaxPoints) return false;
  if (!Begin()) return true;
  for (int32_t i = 0; i < polygons; ++i) {
    for (int32_t k = 0; k < counts[i]; ++k) {
      const PointD p = ToDevice(points[k]);
      if (k == 0) cairo_move_to(cr_, p.x, p.y);
      else cairo_line_to(cr_, p.x, p.y);
    }
    if (counts[i] > 0) cairo_close_path(cr_);
    // points moves to the first point of the next polygon.
    points += counts[i];
  }
  FillAndStroke(true, true);
  End();
  return true;
}

bool TRasterDevice::Polygon(const TPoint* points, int32_t count) { return PolyPath(points, count, true); }

bool TRasterDevice::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // Drawn as a polygon, so it is filled and outlined the same way as other closed shapes.
  const TPoint corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  return Polygon(corners, 4);
}

void TRasterDevice::EllipsePath(double l, double t, double r, double b) {
  const double rx = std::abs(r - l) / 2, ry = std::abs(b - t) / 2;
  // A flat ellipse adds nothing. The save and restore keep the unit-circle scale from affecting
  // the line width used in FillAndStroke.
  if (rx <= 0 || ry <= 0) return;
  cairo_save(cr_);
  cairo_translate(cr_, (l + r) / 2, (t + b) / 2);
  cairo_scale(cr_, rx, ry);
  cairo_new_sub_path(cr_);
  cairo_arc(cr_, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_close_path(cr_);
  cairo_restore(cr_);
}

bool TRasterDevice::RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                              int32_t height) {
  if (!Begin()) return true;
  PointD a = ToDevice({left, top}), b = ToDevice({right, bottom});
  if (a.x > b.x) std::swap(a.x, b.x);
  if (a.y > b.y) std::swap(a.y, b.y);
  // The corner radii are half the logical width and height in device units, capped at half the
  // box. Example: width 40 at a device scale of 0.5 gives a radius of 10.
  const double rx = std::min(std::abs(width * DeviceScaleX()) / 2, (b.x - a.x) / 2);
  const double ry = std::min(std::abs(height * DeviceScaleY()) / 2, (b.y - a.y) / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr_, a.x, a.y, b.x - a.x, b.y - a.y);
  } else {
    auto corner = [&](double cx, double cy, double from) {
      cairo_save(cr_);
      cairo_translate(cr_, cx, cy);
      cairo_scale(cr_, rx, ry);
      cairo_arc(cr_, 0, 0, 1, from, from + std::numbers::pi / 2);
      cairo_restore(cr_);
    };
    cairo_new_sub_path(cr_);
    // The corner arcs run clockwise, starting from the top-right corner.
    corner(b.x - rx, a.y + ry, -std::numbers::pi / 2);
    corner(b.x - rx, b.y - ry, 0);
    corner(a.x + rx, b.y - ry, std::numbers::pi / 2);
    corner(a.x + rx, a.y + ry, std::numbers::pi);
    cairo_close_path(cr_);
  }
  FillAndStroke(true, true);
  End();
  return true;
}

bool TRasterDevice::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!Begin()) return true;
  const PointD a = ToDevice({left, top}), b = ToDevice({right, bottom});
  EllipsePath(a.x, a.y, b.x, b.y);
  FillAndStroke(true, true);
  End();
  return true;
}

bool TRasterDevice::FillRect(const TRect& rect, const TLogBrush& brush) {
  // A clear brush draws nothing. The Begin call is skipped as well, so there is no End to pair
  // with it.
  if (brush.Style == TBrushStyle::bsClear || !Begin()) return true;
  const PointD a = ToDevice({rect.Left, rect.Top}), b = ToDevice({rect.Right, rect.Bottom});
  cairo_rectangle(cr_, std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
  if (brush.Style == TBrushStyle::bsSolid) {
    SetColor(brush.Color);
    cairo_fill(cr_);
  } else {
    // Hatched brushes clip to the rectangle so that the hatch lines stop at its edges.
    cairo_clip(cr_);
    HatchLines(cr_, a.x, a.y, b.x, b.y, brush.Style, 8.0 * GetDeviceCaps(LOGPIXELSX) / 96);
    SetColor(brush.Color);
    cairo_set_line_width(cr_, 1);
    cairo_stroke(cr_);
  }
  End();
  return true;
}

bool TRasterDevice::StretchBitmap(const TRect& dest, const TRect& source, const TDeviceBitmap& bitmap, uint32_t) {
  // The pixel buffer must hold Width * Height entries, or the call fails.
  if (bitmap.Width <= 0 || bitmap.Height <= 0 ||
      bitmap.Pixels.size() < static_cast<size_t>(bitmap.Width) * static_cast<size_t>(bitmap.Height))
    return false;
  // An empty source rectangle draws nothing but still counts as success.
  if (source.Width() == 0 || source.Height() == 0) return true;
  if (!Begin()) return true;
  // RGB24 rows are 4 bytes a pixel, as the bitmap's own pixels are.
  cairo_surface_t* image = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(bitmap.Pixels.data())), CAIRO_FORMAT_RGB24,
      bitmap.Width, bitmap.Height, bitmap.Width * 4);
  const PointD a = ToDevice({dest.Left, dest.Top}), b = ToDevice({dest.Right, dest.Bottom});
  // Device units per source pixel on each axis; a negative value mirrors the picture.
  const double sx = (b.x - a.x) / source.Width(), sy = (b.y - a.y) / source.Height();
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS && sx != 0 && sy != 0 && std::isfinite(sx) &&
      std::isfinite(sy)) {
    cairo_rectangle(cr_, std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
    cairo_clip(cr_);
    cairo_translate(cr_, a.x, a.y);
    cairo_scale(cr_, sx, sy);
    // After these steps, source point (Left, Top) lands at device point a.
    cairo_translate(cr_, -source.Left, -source.Top);
    cairo_set_source_surface(cr_, image, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr_);
    // PAD repeats the edge pixels, so the sampling filter does not blend the picture's edges with
    // transparent black.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    // Enlarged pixels stay sharp, as a transfer to a device draws them.
    const bool enlarged = std::abs(sx * scaleX_) >= 1 && std::abs(sy * scaleY_) >= 1;
    cairo_pattern_set_filter(pattern, enlarged ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_paint(cr_);
  }
  // The wrapping surface shares the bitmap's pixels, and it is destroyed before this call returns.
  cairo_surface_destroy(image);
  End();
  return true;
}

cairo_font_face_t* TRasterDevice::FontFace(const TResolvedFont& font) {
  FT_Face face = font.Face().Handle();
  auto it = faces_.find(face);
  if (it != faces_.end()) return it->second;
  // One cairo face is kept per FreeType face and reused; the destructor releases them.
  cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
  faces_.emplace(face, cf);
  return cf;
}

// A face that cannot be had leaves the text out; the rest of the picture still draws.
bool TRasterDevice::ExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect, const char* text, int32_t count,
                         const int32_t* dx) {
  try {
    return DrawText(x, y, options, rect, text, count, dx);
  } catch (const EFontNotFound&) {
    return false;
  }
}

bool TRasterDevice::DrawText(int32_t x, int32_t y, uint32_t options, const TRect* rect, const char* text,
                               int32_t count, const int32_t* dx) {
  if (count < 0 || (count > 0 && !text)) return false;
  // PlaceText supplies the left edge, baseline, per-byte advances, total width and ascent and
  // descent used below.
  const TTextPlacement place = PlaceText(x, y, text, count, dx);
  const std::vector<double>& advances = place.Advances;
  const double left = place.Left, baseline = place.Baseline, total = place.Total;
  const double ascent = place.Ascent, descent = place.Descent;
  TMeasuringDevice::ExtTextOut(x, y, options, rect, text, count, dx);
  if (!Begin()) return true;
  if (rect) {
    const PointD a = ToDevice({rect->Left, rect->Top}), b = ToDevice({rect->Right, rect->Bottom});
    cairo_rectangle(cr_, std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
    if (options & ETO_OPAQUE) {
      SetColor(BkColor());
      // When the rectangle also clips, the fill keeps the path so that the same rectangle becomes
      // the clip.
      if (options & ETO_CLIPPED) cairo_fill_preserve(cr_);
      else cairo_fill(cr_);
    }
    if (options & ETO_CLIPPED) cairo_clip(cr_);
    cairo_new_path(cr_);
  }
  // The text's own background box is painted only when an opaque rectangle has not already covered
  // it.
  if (!(rect && (options & ETO_OPAQUE)) && BkMode() == OPAQUE && count > 0) {
    SetColor(BkColor());
    cairo_rectangle(cr_, left, baseline - ascent, total, ascent + descent);
    cairo_fill(cr_);
  }
  if (count > 0) {
    const TLogFont& lf = SelectedFont();
    const TResolvedFont& font = ResolvedFont();
    const double em = DeviceEmHeight();
    // A size cairo cannot scale to would put the surface into an error state for good.
    if (!(em >= 0.05 && em <= kMaxEm)) {
      End();
      return true;
    }
    if (lf.lfEscapement != 0) {
      cairo_translate(cr_, place.Reference.X, place.Reference.Y);
      // The escapement is in tenths of a degree, so 900 turns the text 90 degrees. The rotation is
      // about the reference point, and negated because y grows downward.
      cairo_rotate(cr_, -lf.lfEscapement * std::numbers::pi / 1800.0);
      cairo_translate(cr_, -place.Reference.X, -place.Reference.Y);
    }
    cairo_set_font_face(cr_, FontFace(font));
    cairo_matrix_t m;
    // Italic asked of an upright face is slanted, as the system simulates it.
    cairo_matrix_init(&m, em, 0, font.SimulatedItalic() ? -kSimulatedItalicShear * em : 0, em, 0, 0);
    cairo_set_font_matrix(cr_, &m);
    cairo_font_options_t* fo = cairo_font_options_create();
    // Hinting is off so the glyphs keep the advances PlaceText computed.
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr_, fo);
    cairo_font_options_destroy(fo);
    std::vector<cairo_glyph_t> glyphs;
    glyphs.reserve(static_cast<size_t>(count));
    double pen = left;
    for (int32_t i = 0; i < count; ++i) {
      const auto b = static_cast<uint8_t>(text[i]);
      // Bytes below 32 get no glyph but still advance the pen.
      if (b >= 32) glyphs.push_back({font.GlyphForByte(b), pen, baseline});
      pen += advances[static_cast<size_t>(i)];
    }
    SetColor(TextColor());
    cairo_glyph_path(cr_, glyphs.data(), static_cast<int>(glyphs.size()));
    if (font.SimulatedBold()) {
      // Bold is simulated by stroking the glyph outlines as well as filling them.
      cairo_set_line_width(cr_, em * kSimulatedBoldStroke);
      cairo_fill_preserve(cr_);
      cairo_stroke(cr_);
    } else {
      cairo_fill(cr_);
    }
    const double thickness = std::max(1.0, em / 20);
    if (lf.lfUnderline) cairo_rectangle(cr_, left, baseline + std::max(1.0, descent / 2), total, thickness);
    if (lf.lfStrikeOut) cairo_rectangle(cr_, left, baseline - em * 0.27 - thickness / 2, total, thickness);
    // One fill paints both the underline and the strikeout rectangles.
    cairo_fill(cr_);
  }
  End();
  return true;
}

}  // namespace kelvra
