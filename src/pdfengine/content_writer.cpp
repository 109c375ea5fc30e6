#include "pdfengine/content_writer.h"

#include <algorithm>
#include <cmath>

#include "pdfengine/pdf_syntax.h"

namespace kelvra::pdf {

namespace {

// The three components of a colour as a colour operator takes them.
void AppendRgb(std::string& out, TColor rgb) {
  AppendNum(out, GetRValue(rgb) / 255.0);
  out += ' ';
  AppendNum(out, GetGValue(rgb) / 255.0);
  out += ' ';
  AppendNum(out, GetBValue(rgb) / 255.0);
}

}  // namespace

TContentWriter::TContentWriter(TResourceRegistry& resources, const TPageGeometry& geometry, bool stateKnown)
    : resources_(resources), geometry_(geometry) {
  // A page starts with black fill; a form inherits whatever its caller has.
  if (stateKnown) fill_ = clBlack;
}

void TContentWriter::SetFill(TColor rgb) {
  if (fill_ && *fill_ == rgb) return;
  fill_ = rgb;
  AppendRgb(out_, rgb);
  out_ += " rg\n";
}

void TContentWriter::FillRect(double left, double top, double right, double bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (right == left || bottom == top) return;
  AppendNum(out_, geometry_.X(left));
  out_ += ' ';
  AppendNum(out_, geometry_.Y(bottom));
  out_ += ' ';
  AppendNum(out_, geometry_.W(right - left));
  out_ += ' ';
  AppendNum(out_, geometry_.H(bottom - top));
  out_ += " re f\n";
}

double TContentWriter::FontSizePt(int32_t fontHeight, int32_t size, int32_t style) const {
  // The point size, as measuring used it, unless the height is not that size's whole pixels
  // (a sub- or superscript, a zoom): then the height the painter set.
  const bool sizeHolds = size > 0 && !(style & (pisSubscript | pisSuperscript)) &&
                         (fontHeight <= 0 || fontHeight == std::lround(size * geometry_.YRes / 72.0));
  double pt = sizeHolds ? size : fontHeight > 0 ? fontHeight * 72.0 / geometry_.YRes : size > 0 ? size : 10;
  return std::clamp(pt, 0.5, 1600.0);
}

TContentWriter::TRunFont TContentWriter::ResolveFont(const TTextRunItem& run) {
  return TRunFont{resources_.UseFont(run), FontSizePt(run.FontHeight, run.Size, run.Style)};
}

double TContentWriter::OffsetPx(const TTextRunItem& run, size_t index) {
  index = std::min(index, run.Chars.size());
  double px = 0;
  if (!run.Advances.empty()) {
    for (size_t i = 0; i < index; ++i) px += run.Advances[i];
    return px;
  }
  TRunFont f = ResolveFont(run);
  for (size_t i = 0; i < index; ++i) {
    auto b = static_cast<unsigned char>(run.Chars[i]);
    if (b >= 32 && !f.Use.Encoding->Glyph[b].empty()) {
      px += f.Use.Encoding->Width[b] * f.SizePt / 1000.0 * geometry_.XRes / 72.0;
    }
  }
  return px;
}

std::vector<double> TContentWriter::GlyphPositions(const TTextRunItem& run, const TRunFont& f) const {
  std::vector<double> x(run.Chars.size());
  double at = 0;
  for (size_t i = 0; i < run.Chars.size(); ++i) {
    x[i] = at;
    const auto b = static_cast<unsigned char>(run.Chars[i]);
    at += !run.Advances.empty() ? geometry_.W(run.Advances[i]) : f.Use.Encoding->Width[b] * f.SizePt / 1000.0;
  }
  return x;
}

bool TContentWriter::InkLeavesRect(const TTextRunItem& run, const TRunFont& f, const std::vector<double>& x) const {
  const TFontEncoding& enc = *f.Use.Encoding;
  if (!enc.InkKnown) return true;
  const double em = f.SizePt / 1000.0;
  const double grow = f.Use.SimulatedBold ? f.SizePt * kSimulatedBoldStroke / 2 : 0;
  const double shear = f.Use.SimulatedItalic ? kSimulatedItalicShear : 0;
  double left = 0, right = 0, top = 0, bottom = 0;  // points from the run's origin, y up
  bool any = false;
  for (size_t i = 0; i < run.Chars.size(); ++i) {
    const auto b = static_cast<unsigned char>(run.Chars[i]);
    const TFontEncoding::TInk& ink = enc.Ink[b];
    if (b < 32 || enc.Glyph[b].empty() || (ink.XMax <= ink.XMin && ink.YMax <= ink.YMin)) continue;
    const double l = x[i] + ink.XMin * em + std::min(0.0, shear * ink.YMin * em) - grow;
    const double r = x[i] + ink.XMax * em + std::max(0.0, shear * ink.YMax * em) + grow;
    const double t = ink.YMax * em + grow, bt = ink.YMin * em - grow;
    if (!any) left = l, right = r, top = t, bottom = bt, any = true;
    left = std::min(left, l), right = std::max(right, r), top = std::max(top, t), bottom = std::min(bottom, bt);
  }
  if (!any) return false;
  // The rectangle in points about the same origin; a hundredth of a point is rounding.
  constexpr double kSlack = 0.01;
  const double baseline = geometry_.Y(run.BaselineY);
  return left < -kSlack || right > geometry_.W(run.Rect.Right - run.Rect.Left) + kSlack ||
         baseline + top > geometry_.Y(run.Rect.Top) + kSlack || baseline + bottom < geometry_.Y(run.Rect.Bottom) - kSlack;
}

void TContentWriter::TextRun(const TTextRunItem& run) {
  if (run.Background != clNone) {
    SetFill(run.Background);
    FillRect(run.Rect.Left, run.Rect.Top, run.Rect.Right, run.Rect.Bottom);
  }
  if (run.DrawsNoGlyph || run.Chars.empty()) return;

  TRunFont f = ResolveFont(run);
  const TFontEncoding& enc = *f.Use.Encoding;
  const std::string& resource = f.Use.Name;
  double size = f.SizePt;

  // A run clipped to its rectangle, or drawn with an emboldening stroke, goes into a group of
  // its own; the state tracked across runs is the one from before the group.
  const bool clip = clipText_ && run.Clipped && run.Rect.Right >= run.Rect.Left && run.Rect.Bottom >= run.Rect.Top &&
                    InkLeavesRect(run, f, GlyphPositions(run, f));
  const bool group = clip || f.Use.SimulatedBold;
  const std::optional<TColor> fillBefore = fill_;
  const std::string fontBefore = font_;
  const double sizeBefore = fontSize_;
  if (group) {
    out_ += "q\n";
    if (clip) {
      AppendNum(out_, geometry_.X(run.Rect.Left));
      out_ += ' ';
      AppendNum(out_, geometry_.Y(run.Rect.Bottom));
      out_ += ' ';
      AppendNum(out_, geometry_.W(run.Rect.Right - run.Rect.Left));
      out_ += ' ';
      AppendNum(out_, geometry_.H(run.Rect.Bottom - run.Rect.Top));
      out_ += " re W n\n";
    }
  }

  SetFill(run.Color);
  if (f.Use.SimulatedBold) {
    // The outline stroked in the text colour as well as filled.
    AppendRgb(out_, run.Color);
    out_ += " RG ";
    AppendNum(out_, size * kSimulatedBoldStroke);
    out_ += " w 1 j 2 Tr\n";
  }
  out_ += "BT\n";
  if (resource != font_ || size != fontSize_) {
    font_ = resource;
    fontSize_ = size;
    out_ += Name(resource);
    out_ += ' ';
    AppendNum(out_, size);
    out_ += " Tf\n";
  }
  double x0 = geometry_.X(run.Rect.Left);
  // A slant the face lacks goes into the text matrix.
  out_ += f.Use.SimulatedItalic ? "1 0 " + Num(kSimulatedItalicShear, 4) + " 1 " : std::string("1 0 0 1 ");
  AppendNum(out_, x0);
  out_ += ' ';
  AppendNum(out_, geometry_.Y(run.BaselineY));
  out_ += " Tm\n[";

  // Each glyph goes where the advances put it: the pen position the viewer will reach with the
  // font's widths is tracked, and the difference to the target becomes a TJ adjustment. The
  // adjustment actually written (rounded) moves the tracked pen, so rounding never accumulates.
  const bool placed = !run.Advances.empty();
  double pen = 0;     // points from the run's start, where the viewer's pen is
  double target = 0;  // points from the run's start, where the layout wants the next glyph
  bool inString = false;
  for (size_t i = 0; i < run.Chars.size(); ++i) {
    auto b = static_cast<unsigned char>(run.Chars[i]);
    bool glyph = b >= 32 && !enc.Glyph[b].empty();
    if (glyph) {
      if (placed) {
        double adjust = std::round((pen - target) * 1000.0 / size * 10.0) / 10.0;
        if (adjust != 0) {
          if (inString) {
            out_ += ')';
            inString = false;
          }
          AppendNum(out_, adjust, 1);
          pen -= adjust * size / 1000.0;
        }
      }
      if (!inString) {
        out_ += '(';
        inString = true;
      }
      switch (b) {
        case '(': out_ += "\\("; break;
        case ')': out_ += "\\)"; break;
        case '\\': out_ += "\\\\"; break;
        default: out_ += static_cast<char>(b);
      }
      pen += enc.Width[b] * size / 1000.0;
      f.Use.Used->set(b);
    }
    if (placed) target += geometry_.W(run.Advances[i]);
  }
  if (inString) out_ += ')';
  out_ += "] TJ\nET\n";

  if (run.Style & pisStrikeOut) {
    // Strike-out through the middle of the lower-case letters, in the text colour.
    double sizePx = size * geometry_.YRes / 72.0;
    double thickness = std::max(1.0, sizePx * 0.05);
    double y = run.BaselineY - sizePx * 0.27;
    FillRect(run.Rect.Left, y - thickness / 2, run.Rect.Right, y + thickness / 2);
  }
  if (group) {
    out_ += "Q\n";
    fill_ = fillBefore;
    font_ = fontBefore;
    fontSize_ = sizeBefore;
  }
}

void TContentWriter::Underline(const TUnderlineItem& u) {
  double sizePx = FontSizePt(u.FontHeight, u.Size, 0) * geometry_.YRes / 72.0;
  double thickness = std::max(1.0, sizePx * 0.05);
  SetFill(u.Color);
  FillRect(u.Rect.Left, u.Y, u.Rect.Right, u.Y + thickness);
}

void TContentWriter::Border(const TBorderItem& b) {
  if (b.Width <= 0 || b.Length <= 0) return;
  const TWPPDFRect& r = b.Rect;
  double w = b.Width;
  double inset = b.Inner ? 2 * w : 0;
  SetFill(b.Color);
  switch (b.Kind) {
    case pikBorderLeft:
      FillRect(r.Left + inset, b.Y, r.Left + inset + w, b.Y + b.Length);
      break;
    case pikBorderRight:
      FillRect(r.Right - w - inset, b.Y, r.Right - inset, b.Y + b.Length);
      break;
    case pikBorderTop:
    case pikBorderBottom:
      FillRect(r.Left + inset, b.Y, r.Left + inset + b.Length, b.Y + w);
      break;
    default:
      break;
  }
}

void TContentWriter::LineStart(const TLineStartItem& l) {
  if (l.Shading == clNone) return;
  SetFill(l.Shading);
  FillRect(l.Rect.Left, l.Rect.Top, l.Rect.Right, l.Rect.Bottom);
}

}  // namespace kelvra::pdf
