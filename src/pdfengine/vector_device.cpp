/*
 * Turns the measuring device's drawing calls (lines, polygons, rounded rectangles, ellipses,
 * rectangle fills, bitmaps, text) into PDF content operators appended to out_, mapping logical
 * coordinates through the device mapping and then the page geometry. Each drawing starts with
 * Begin, which brings the nested q/Q groups of clipping outlines in line with the device's current
 * clip paths, opens the drawing's own q and adds the device's clip rectangle. Finish closes every
 * group still open and returns the whole stream. Paint sets colours, width, joins and dashes from
 * the selected pen and brush, and records in fill_ and stroke_ which operator ends the path.
 * Non-solid brushes are drawn as hatching clipped to the shape, and text goes through a fresh
 * content writer per run.
 */
#include "pdfengine/vector_device.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "pdfengine/pdf_syntax.h"
#include "platform/pictures/metafile_player.h"

namespace kelvra::pdf {
namespace {

// A quarter ellipse as one cubic Bezier: control points at this fraction of the radius.
constexpr double kKappa = 0.5522847498;
// Point lists from a caller are bounded by what the player hands on; this guards a direct call.
constexpr int32_t kMaxPoints = 1 << 22;

}  // namespace

TPdfVectorDevice::TPdfVectorDevice(const TDeviceSpec& spec, const TPageGeometry& geometry,
                                   TFormResources& resources, TFontResolver& fonts)
    : TMeasuringDevice(spec, fonts), geometry_(geometry), resources_(resources) {}

// Two steps: logical to device units by the device's own mapping, then device units to page
// coordinates by the page geometry.
TPdfVectorDevice::PointPt TPdfVectorDevice::ToPt(TPoint logical) const {
  const TPoint d = LPtoDP(logical);
  return {geometry_.X(d.X), geometry_.Y(d.Y)};
}

// A NaN or infinite value would make the content stream unreadable, so it is written as 0.
void TPdfVectorDevice::Num(double v) { AppendNum(out_, std::isfinite(v) ? v : 0); }

// Each channel goes out as a fraction of 255: a channel of 128 writes 128/255, about 0.502. op is
// "rg" for fill colour, "RG" for stroke colour.
void TPdfVectorDevice::Color(TColor c, const char* op) {
  const TColor rgb = ColorToRGB(c) & 0xFFFFFF;
  Num(GetRValue(rgb) / 255.0);
  out_ += ' ';
  Num(GetGValue(rgb) / 255.0);
  out_ += ' ';
  Num(GetBValue(rgb) / 255.0);
  out_ += ' ';
  out_ += op;
  out_ += '\n';
}

// r is in device units. PDF's re takes a corner plus width and height, so the corner is written
// from Left and Bottom and the sides by W and H; "W n" makes it the clip without painting it.
void TPdfVectorDevice::WriteClipRect(const TRect& r) {
  Num(geometry_.X(r.Left));
  out_ += ' ';
  Num(geometry_.Y(r.Bottom));
  out_ += ' ';
  Num(geometry_.W(r.Width()));
  out_ += ' ';
  Num(geometry_.H(r.Height()));
  out_ += " re W n\n";
}

// Returns the box of the innermost open group, or nothing when no outline clips. Groups popped
// here write Q, and groups opened write q, keeping the stream's nesting in step with clipGroups_.
std::optional<TRect> TPdfVectorDevice::FitClipGroups() {
  const auto& paths = DeviceClipPaths();
  // A group stands while its outlines are the first of the device's: the same ones, saved and
  // restored with the device's state.
  const auto stands = [&](const ClipGroup& g) {
    // Outlines compare by their entries in the device's list, not by their points. An outline
    // replaced by an equal one still counts as changed and is written again.
    return g.Paths <= paths.size() &&
           std::equal(clipPaths_.begin(), clipPaths_.begin() + static_cast<ptrdiff_t>(g.Paths), paths.begin());
  };
  // Groups close innermost first. Once one no longer stands, every group inside it closes with it.
  while (!clipGroups_.empty() && !stands(clipGroups_.back())) {
    out_ += "Q\n";
    clipGroups_.pop_back();
  }
  // Outlines past the surviving group were written inside closed groups and are gone from the
  // stream. Dropping them here makes the loop below write them again.
  clipPaths_.resize(clipGroups_.empty() ? 0 : clipGroups_.back().Paths);
  // Each new outline opens a group of its own, so that lifting it closes that group only and
  // the outlines it lies inside stay written; as deep as groups may go, the innermost takes the
  // rest.
  for (size_t i = clipPaths_.size(); i < paths.size(); ++i) {
    std::optional<TRect> outer;
    if (!clipGroups_.empty()) outer = clipGroups_.back().Box;
    // Past kMaxClipGroups no q is written, and the loop's last line widens the innermost group to
    // hold this outline too. Lifting any of its outlines then closes them all, and the ones still
    // standing are rewritten on the next call.
    if (clipGroups_.size() < kMaxClipGroups) {
      out_ += "q\n";
      clipGroups_.emplace_back();
    }
    const TClipPath& path = *paths[i];
    // The outline's own box first: it clips nothing the outline keeps, and readers take a
    // rectangle before any outline as a plain bound of what they draw.
    TRect box;
    for (size_t k = 0; k < path.Points.size(); ++k) {
      const TPoint& q = path.Points[k];
      box = k == 0 ? TRect{q.X, q.Y, q.X, q.Y}
                   : TRect{std::min(box.Left, q.X), std::min(box.Top, q.Y), std::max(box.Right, q.X),
                           std::max(box.Bottom, q.Y)};
    }
    // Intersected with the enclosing group's box, so each group's box is the area all outlines up
    // to it can keep.
    if (outer)
      box = {std::max(box.Left, outer->Left), std::max(box.Top, outer->Top), std::min(box.Right, outer->Right),
             std::min(box.Bottom, outer->Bottom)};
    if (box.IsEmpty()) box = {};  // outlines apart: nothing inside, not a box turned inside out
    // Equal to the outer box means the rectangle would add nothing, so it is skipped.
    if (box != outer) WriteClipRect(box);
    const TPoint* p = path.Points.data();
    // Counts splits the flat point list into figures. Each figure of n points becomes one moveto,
    // n-1 linetos and a close.
    for (int32_t count : path.Counts) {
      for (int32_t k = 0; k < count; ++k, ++p) {
        Pt(geometry_.X(p->X), geometry_.Y(p->Y));
        out_ += k == 0 ? "m\n" : "l\n";
      }
      if (count > 0) out_ += "h\n";
    }
    // Winding selects the nonzero rule (W), otherwise even-odd (W*).
    out_ += path.Winding ? "W n\n" : "W* n\n";
    clipPaths_.push_back(paths[i]);
    // The group records how many outlines it holds, which stands checks on the next call, and its
    // box, which the next outline and Begin compare against.
    clipGroups_.back() = {clipPaths_.size(), box};
  }
  if (clipGroups_.empty()) return std::nullopt;
  return clipGroups_.back().Box;
}

// Returns false when nothing can show, so callers skip writing. Callers still return true in that
// case, since nothing failed.
bool TPdfVectorDevice::Begin() {
  const auto& clip = DeviceClip();
  // An empty device clip hides everything. Writing nothing at all is cheaper than writing a path
  // clipped to nothing.
  if (clip && clip->IsEmpty()) return false;
  const std::optional<TRect> outlines = FitClipGroups();
  out_ += "q\n";
  // The groups hold outlines only: the device's rectangle, which single drawings narrow and
  // restored states widen again, goes with each drawing, unless it is the outlines' own box.
  if (clip && clip != outlines) WriteClipRect(*clip);
  return true;
}

// Clearing clipPaths_ leaves no group believed open, so a later Begin writes every outline afresh.
const std::string& TPdfVectorDevice::Finish() {
  while (!clipGroups_.empty()) {
    out_ += "Q\n";
    clipGroups_.pop_back();
  }
  clipPaths_.clear();
  return out_;
}

// Only a solid brush fills here. Hatched brushes are drawn by Hatch before Paint is called, and a
// clear pen turns stroking off.
void TPdfVectorDevice::Paint(bool fill, bool stroke) {
  const TLogBrush& brush = SelectedBrush();
  const TLogPen& pen = SelectedPen();
  // fill_ and stroke_ tell the caller which painting operator to end its path with.
  fill_ = fill && brush.Style == TBrushStyle::bsSolid;
  stroke_ = stroke && pen.Style != TPenStyle::psClear;
  if (fill_) Color(brush.Color, "rg");
  if (!stroke_) return;
  Color(pen.Color, "RG");
  // A pen of width 0 (or thinner than a device pixel) draws one device pixel wide.
  const double device = std::max(1.0, pen.Width * DeviceScaleX());
  const double width = geometry_.W(device);
  Num(width);
  // 1 j 1 J: round joins and round caps.
  out_ += " w 1 j 1 J\n";
  const double u = width;
  switch (pen.Style) {
    case TPenStyle::psDash: out_ += "[" + pdf::Num(6 * u) + " " + pdf::Num(2 * u) + "] 0 d\n"; break;
    // Butt caps for dots: a round cap reaches half the width past each end, which with a dash of u
    // and a gap of u would close every gap.
    case TPenStyle::psDot: out_ += "[" + pdf::Num(u) + " " + pdf::Num(u) + "] 0 d\n"; out_ += "0 J\n"; break;
    case TPenStyle::psDashDot:
      out_ += "[" + pdf::Num(6 * u) + " " + pdf::Num(2 * u) + " " + pdf::Num(u) + " " + pdf::Num(2 * u) + "] 0 d\n";
      break;
    case TPenStyle::psDashDotDot:
      out_ += "[" + pdf::Num(6 * u) + " " + pdf::Num(u) + " " + pdf::Num(u) + " " + pdf::Num(u) + " " + pdf::Num(u) +
              " " + pdf::Num(u) + "] 0 d\n";
      break;
    default: break;
  }
}

void TPdfVectorDevice::Pt(double x, double y) {
  Num(x);
  out_ += ' ';
  Num(y);
  out_ += ' ';
}

void TPdfVectorDevice::Path(const std::vector<PointPt>& points, bool close) {
  for (size_t i = 0; i < points.size(); ++i) {
    Pt(points[i].x, points[i].y);
    out_ += i == 0 ? "m\n" : "l\n";
  }
  if (close) out_ += "h\n";
}

// Four cubic quarters from the right middle point, each with control points kKappa of the radius
// along the tangents.
void TPdfVectorDevice::EllipsePath(double l, double t, double r, double b) {
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
  const double kx = rx * kKappa, ky = ry * kKappa;
  Pt(cx + rx, cy);
  out_ += "m\n";
  Pt(cx + rx, cy + ky), Pt(cx + kx, cy + ry), Pt(cx, cy + ry), out_ += "c\n";
  Pt(cx - kx, cy + ry), Pt(cx - rx, cy + ky), Pt(cx - rx, cy), out_ += "c\n";
  Pt(cx - rx, cy - ky), Pt(cx - kx, cy - ry), Pt(cx, cy - ry), out_ += "c\n";
  Pt(cx + kx, cy - ry), Pt(cx + rx, cy - ky), Pt(cx + rx, cy), out_ += "c\nh\n";
}

// Each radius is clamped to half its side: a side of 10 with rx 8 gives rx 5. The radius takes the
// side's direction, so with l=10 and r=0 it becomes -5 and the corners still bow inwards.
void TPdfVectorDevice::RoundRectPath(double l, double t, double r, double b, double rx, double ry) {
  rx = std::min(std::abs(rx), std::abs(r - l) / 2);
  ry = std::min(std::abs(ry), std::abs(b - t) / 2);
  const double sx = r >= l ? 1 : -1, sy = b >= t ? 1 : -1;
  rx *= sx;
  ry *= sy;
  const double kx = rx * kKappa, ky = ry * kKappa;
  Pt(l + rx, t), out_ += "m\n";
  Pt(r - rx, t), out_ += "l\n";
  Pt(r - rx + kx, t), Pt(r, t + ry - ky), Pt(r, t + ry), out_ += "c\n";
  Pt(r, b - ry), out_ += "l\n";
  Pt(r, b - ry + ky), Pt(r - rx + kx, b), Pt(r - rx, b), out_ += "c\n";
  Pt(l + rx, b), out_ += "l\n";
  Pt(l + rx - kx, b), Pt(l, b - ry + ky), Pt(l, b - ry), out_ += "c\n";
  Pt(l, t + ry), out_ += "l\n";
  Pt(l, t + ry - ky), Pt(l + rx - kx, t), Pt(l + rx, t), out_ += "c\nh\n";
}

// Hatched brushes: lines across the shape's box in the brush colour, clipped to the path the
// caller has just written.
void TPdfVectorDevice::Hatch(double l, double t, double r, double b, TBrushStyle style, TColor color, bool winding) {
  // Sorted so the loops below run from the smaller coordinate up, whichever way the shape was
  // given.
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  out_ += winding ? "W n\n" : "W* n\n";
  Color(color, "RG");
  // Eight pixels at 96 dots per inch, scaled to the device's resolution and then into page units.
  // At 192 dpi the spacing is 16 device pixels.
  const double step = geometry_.W(8.0 * GetDeviceCaps(LOGPIXELSX) / 96);
  if (!(step > 0)) return;
  Num(geometry_.W(1));
  out_ += " w\n";
  // Very large shapes are hatched in as many lines as fit a page, not without bound.
  const double span = (r - l) + (b - t);
  // The spacing grows with the shape so that no direction draws more than about 4000 lines: a span
  // of 80000 gives a spacing of 20.
  const double s = std::max(step, span / 4000);
  auto line = [&](double x0, double y0, double x1, double y1) {
    Num(x0), out_ += ' ', Num(y0), out_ += " m ", Num(x1), out_ += ' ', Num(y1), out_ += " l\n";
  };
  const bool horizontal = style == TBrushStyle::bsHorizontal || style == TBrushStyle::bsCross;
  const bool vertical = style == TBrushStyle::bsVertical || style == TBrushStyle::bsCross;
  const bool fdiag = style == TBrushStyle::bsFDiagonal || style == TBrushStyle::bsDiagCross;
  const bool bdiag = style == TBrushStyle::bsBDiagonal || style == TBrushStyle::bsDiagCross;
  if (horizontal)
    for (double y = t; y <= b; y += s) line(l, y, r, y);
  if (vertical)
    for (double x = l; x <= r; x += s) line(x, t, x, b);
  const double h = b - t;
  // Diagonals start h to the left of the box so that lines entering through the side edges still
  // cover its corners; the clip trims what falls outside.
  if (fdiag)
    for (double x = l - h; x <= r; x += s) line(x, b, x + h, t);
  if (bdiag)
    for (double x = l - h; x <= r; x += s) line(x, t, x + h, b);
  out_ += "S\n";
}

bool TPdfVectorDevice::LineTo(int32_t x, int32_t y) {
  const TPoint from = GetCurrentPosition();
  // The base call moves the current position even when nothing is drawn, so a clipped-out line
  // still advances the pen.
  TMeasuringDevice::LineTo(x, y);
  if (SelectedPen().Style == TPenStyle::psClear || !Begin()) return true;
  Paint(false, true);
  Path({ToPt(from), ToPt({x, y})}, false);
  out_ += "S\n";
  End();
  return true;
}

bool TPdfVectorDevice::Polyline(const TPoint* points, int32_t count) {
  // Fewer than two points draw nothing and succeed. Only a negative count fails.
  if (!points || count < 2 || count > kMaxPoints) return count >= 0;
  if (SelectedPen().Style == TPenStyle::psClear || !Begin()) return true;
  Paint(false, true);
  std::vector<PointPt> pts;
  pts.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) pts.push_back(ToPt(points[i]));
  Path(pts, false);
  out_ += "S\n";
  End();
  return true;
}

bool TPdfVectorDevice::Polygon(const TPoint* points, int32_t count) { return PolyPolygon(points, &count, 1); }

bool TPdfVectorDevice::PolyPolygon(const TPoint* points, const int32_t* counts, int32_t polygons) {
  if (!points || !counts || polygons < 0) return false;
  // Summed in 64 bits so that large counts cannot wrap past kMaxPoints.
  int64_t total = 0;
  for (int32_t i = 0; i < polygons; ++i) {
    if (counts[i] < 0) return false;
    total += counts[i];
  }
  if (total > kMaxPoints) return false;
  // The bounding box below feeds Hatch, which needs the shape's extent.
  if (total < 2 || !Begin()) return true;
  std::vector<std::vector<PointPt>> figures;
  double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
  for (int32_t i = 0; i < polygons; ++i) {
    std::vector<PointPt>& pts = figures.emplace_back();
    for (int32_t k = 0; k < counts[i]; ++k) {
      pts.push_back(ToPt(points[k]));
      l = std::min(l, pts.back().x), r = std::max(r, pts.back().x);
      t = std::min(t, pts.back().y), b = std::max(b, pts.back().y);
    }
    points += counts[i];
  }
  auto path = [&] {
    for (const auto& f : figures) Path(f, true);
  };
  const bool winding = GetPolyFillMode() == WINDING;
  const TLogBrush& brush = SelectedBrush();
  // The hatch gets its own q/Q so its clip and stroke state do not reach the outline drawn after
  // it. Paint then finds a non-solid brush and leaves fill_ false, so only the outline goes on
  // top.
  if (brush.Style != TBrushStyle::bsSolid && brush.Style != TBrushStyle::bsClear) {
    out_ += "q\n";
    path();
    Hatch(l, t, r, b, brush.Style, brush.Color, winding);
    out_ += "Q\n";
  }
  Paint(true, true);
  path();
  // B fills then strokes. The * forms use the even-odd rule, and "n" ends a path with no paint.
  if (fill_ && stroke_) out_ += winding ? "B\n" : "B*\n";
  else if (fill_) out_ += winding ? "f\n" : "f*\n";
  else out_ += stroke_ ? "S\n" : "n\n";
  End();
  return true;
}

// Drawn through Polygon, so hatching, fill and outline follow the same path as any polygon.
bool TPdfVectorDevice::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const TPoint corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  return Polygon(corners, 4);
}

bool TPdfVectorDevice::RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                                 int32_t height) {
  if (!Begin()) return true;
  const PointPt a = ToPt({left, top}), b = ToPt({right, bottom});
  // width and height are the corner ellipse's diameters in logical units; halved, they are the
  // radii in page units.
  const double rx = geometry_.W(width * DeviceScaleX()) / 2, ry = geometry_.H(height * DeviceScaleY()) / 2;
  const TLogBrush& brush = SelectedBrush();
  if (brush.Style != TBrushStyle::bsSolid && brush.Style != TBrushStyle::bsClear) {
    out_ += "q\n";
    RoundRectPath(a.x, a.y, b.x, b.y, rx, ry);
    Hatch(a.x, a.y, b.x, b.y, brush.Style, brush.Color);
    out_ += "Q\n";
  }
  Paint(true, true);
  RoundRectPath(a.x, a.y, b.x, b.y, rx, ry);
  out_ += fill_ && stroke_ ? "B\n" : fill_ ? "f\n" : stroke_ ? "S\n" : "n\n";
  End();
  return true;
}

bool TPdfVectorDevice::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!Begin()) return true;
  const PointPt a = ToPt({left, top}), b = ToPt({right, bottom});
  const TLogBrush& brush = SelectedBrush();
  if (brush.Style != TBrushStyle::bsSolid && brush.Style != TBrushStyle::bsClear) {
    out_ += "q\n";
    EllipsePath(a.x, a.y, b.x, b.y);
    Hatch(a.x, a.y, b.x, b.y, brush.Style, brush.Color);
    out_ += "Q\n";
  }
  Paint(true, true);
  EllipsePath(a.x, a.y, b.x, b.y);
  out_ += fill_ && stroke_ ? "B\n" : fill_ ? "f\n" : stroke_ ? "S\n" : "n\n";
  End();
  return true;
}

bool TPdfVectorDevice::FillRect(const TRect& rect, const TLogBrush& brush) {
  if (brush.Style == TBrushStyle::bsClear || !Begin()) return true;
  const PointPt a = ToPt({rect.Left, rect.Top}), b = ToPt({rect.Right, rect.Bottom});
  std::vector<PointPt> box{{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}};
  // A hatched fill writes its box and lets Hatch clip to it and stroke the lines.
  if (brush.Style == TBrushStyle::bsSolid) {
    Color(brush.Color, "rg");
    Path(box, true);
    out_ += "f\n";
  } else {
    Path(box, true);
    Hatch(a.x, a.y, b.x, b.y, brush.Style, brush.Color);
  }
  End();
  return true;
}

bool TPdfVectorDevice::StretchBitmap(const TRect& dest, const TRect& source, const TDeviceBitmap& bitmap,
                                     uint32_t) {
  // Pixels must hold at least Width x Height entries, read row by row.
  if (bitmap.Width <= 0 || bitmap.Height <= 0 ||
      bitmap.Pixels.size() < static_cast<size_t>(bitmap.Width) * static_cast<size_t>(bitmap.Height))
    return false;
  // The part of the bitmap the source rectangle names, clipped to the bitmap.
  TRect src{std::max(0, std::min(source.Left, source.Right)), std::max(0, std::min(source.Top, source.Bottom)),
            std::min(bitmap.Width, std::max(source.Left, source.Right)),
            std::min(bitmap.Height, std::max(source.Top, source.Bottom))};
  // Example: a source of {-5, 0, 20, 10} on a 16 x 16 bitmap is clipped to {0, 0, 16, 10}.
  if (src.IsEmpty()) return true;
  std::string name;
  // The whole bitmap is handed over as it is; any smaller part is copied out row by row first.
  if (src.Left == 0 && src.Top == 0 && src.Right == bitmap.Width && src.Bottom == bitmap.Height) {
    name = resources_.UseImage(bitmap);
  } else {
    TDeviceBitmap part;
    part.Width = src.Width();
    part.Height = src.Height();
    part.Pixels.reserve(static_cast<size_t>(part.Width) * static_cast<size_t>(part.Height));
    for (int32_t y = src.Top; y < src.Bottom; ++y) {
      const auto row = bitmap.Pixels.begin() + static_cast<ptrdiff_t>(y) * bitmap.Width;
      part.Pixels.insert(part.Pixels.end(), row + src.Left, row + src.Right);
    }
    name = resources_.UseImage(part);
  }
  // An empty name means no image resource was made: nothing is drawn, but the call succeeds.
  if (name.empty() || !Begin()) return true;
  // A source rectangle given right to left or bottom to top mirrors the picture.
  const bool flipX = (source.Right < source.Left) != (dest.Right < dest.Left);
  const bool flipY = (source.Bottom < source.Top) != (dest.Bottom < dest.Top);
  // a and b start as the destination's top-left and bottom-right corners. Swapping a pair mirrors
  // the picture along that axis.
  PointPt a = ToPt({std::min(dest.Left, dest.Right), std::min(dest.Top, dest.Bottom)});
  PointPt b = ToPt({std::max(dest.Left, dest.Right), std::max(dest.Top, dest.Bottom)});
  if (flipX) std::swap(a.x, b.x);
  if (flipY) std::swap(a.y, b.y);
  // The image's unit square: its top row at y = 1.
  Num(b.x - a.x);
  out_ += " 0 0 ";
  Num(a.y - b.y);
  out_ += ' ';
  Num(a.x);
  out_ += ' ';
  Num(b.y);
  // Example: a at (10, 700) and b at (110, 600) give "100 0 0 100 10 600 cm". The image's top row
  // at y = 1 lands on a.y = 700.
  out_ += " cm " + pdf::Name(name) + " Do\n";
  End();
  return true;
}

// A face that cannot be had leaves the text out; the rest of the picture still draws.
bool TPdfVectorDevice::ExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect, const char* text, int32_t count,
                         const int32_t* dx) {
  // Only EFontNotFound is caught. Other errors pass to the caller.
  try {
    return DrawText(x, y, options, rect, text, count, dx);
  } catch (const EFontNotFound&) {
    return false;
  }
}

bool TPdfVectorDevice::DrawText(int32_t x, int32_t y, uint32_t options, const TRect* rect, const char* text,
                                  int32_t count, const int32_t* dx) {
  // A null text with a count of 0 is allowed and draws only the background.
  if (count < 0 || (count > 0 && !text)) return false;
  const TTextPlacement place = PlaceText(x, y, text, count, dx);
  const std::vector<double>& advances = place.Advances;
  const double left = place.Left, baseline = place.Baseline, total = place.Total;
  const double ascent = place.Ascent, descent = place.Descent;
  TMeasuringDevice::ExtTextOut(x, y, options, rect, text, count, dx);
  if (!Begin()) return true;
  // Written inside the drawing's own q, so the clip covers the background and text of this call
  // only.
  if (rect && (options & ETO_CLIPPED)) {
    const PointPt a = ToPt({rect->Left, rect->Top}), b = ToPt({rect->Right, rect->Bottom});
    Path({{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}}, true);
    out_ += "W n\n";
  }
  if (rect && (options & ETO_OPAQUE)) {
    const PointPt a = ToPt({rect->Left, rect->Top}), b = ToPt({rect->Right, rect->Bottom});
    Color(BkColor(), "rg");
    Path({{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}}, true);
    out_ += "f\n";
  } else if (BkMode() == OPAQUE && count > 0) {
    Color(BkColor(), "rg");
    Path({{geometry_.X(left), geometry_.Y(baseline - ascent)},
          {geometry_.X(left + total), geometry_.Y(baseline - ascent)},
          {geometry_.X(left + total), geometry_.Y(baseline + descent)},
          {geometry_.X(left), geometry_.Y(baseline + descent)}},
         true);
    out_ += "f\n";
  }
  if (count == 0) {
    End();
    return true;
  }
  const TLogFont& lf = SelectedFont();
  // Escapement turns the text about its reference point (tenths of a degree, anticlockwise).
  if (lf.lfEscapement != 0) {
    // A rotation about (px, py) in page units. At 900 tenths (90 degrees) c = 0 and s = 1, giving
    // "0 1 -1 0 px+py py-px cm", which leaves (px, py) where it was.
    const double a = lf.lfEscapement * std::numbers::pi / 1800.0, c = std::cos(a), s = std::sin(a);
    const double px = geometry_.X(place.Reference.X), py = geometry_.Y(place.Reference.Y);
    Num(c), out_ += ' ', Num(s), out_ += ' ', Num(-s), out_ += ' ', Num(c), out_ += ' ';
    Num(px - c * px + s * py), out_ += ' ', Num(py - s * px - c * py), out_ += " cm\n";
  }
  // Whole device units per character, placed so that rounding never adds up along the run.
  std::vector<int32_t> placed(static_cast<size_t>(count));
  double pos = 0;
  for (size_t i = 0; i < placed.size(); ++i) {
    const double next = pos + advances[i];
    // Each advance is the difference of rounded running totals. 2.4, 2.4 and 2.4 become 2, 3 and
    // 2, which sum to 7, the rounding of 7.2.
    placed[i] = static_cast<int32_t>(std::lround(next) - std::lround(pos));
    pos = next;
  }
  TTextRunItem run;
  const int32_t l = static_cast<int32_t>(std::lround(left));
  run.Rect = {l, static_cast<int32_t>(std::lround(baseline - ascent)), static_cast<int32_t>(std::lround(left + total)),
              static_cast<int32_t>(std::lround(baseline + descent))};
  run.BaselineY = static_cast<int32_t>(std::lround(baseline));
  run.Chars = std::string_view(text, static_cast<size_t>(count));
  run.Advances = placed;
  run.FontName = lf.lfFaceName;
  run.Charset = lf.lfCharSet;
  // Weights of 600 and above count as bold.
  run.Style = (lf.lfWeight >= 600 ? pisBold : 0) | (lf.lfItalic ? pisItalic : 0) | (lf.lfStrikeOut ? pisStrikeOut : 0);
  run.FontHeight = std::max<int32_t>(1, static_cast<int32_t>(std::lround(DeviceEmHeight())));
  run.Color = ColorToRGB(TextColor()) & 0xFFFFFF;
  // A fresh writer per run: it assumes nothing about the state around it.
  TContentWriter writer(resources_, geometry_, false);
  writer.TextRun(run);
  out_ += writer.Content();
  if (lf.lfUnderline) {
    // In device units: a run 40 units high gets a bar 2 units thick, half the descent below the
    // baseline but at least 1.
    const double thickness = std::max(1.0, run.FontHeight * 0.05);
    const double uy = baseline + std::max(1.0, descent / 2);
    Color(run.Color, "rg");
    Path({{geometry_.X(left), geometry_.Y(uy)},
          {geometry_.X(left + total), geometry_.Y(uy)},
          {geometry_.X(left + total), geometry_.Y(uy + thickness)},
          {geometry_.X(left), geometry_.Y(uy + thickness)}},
         true);
    out_ += "f\n";
  }
  End();
  return true;
}

}  // namespace kelvra::pdf
