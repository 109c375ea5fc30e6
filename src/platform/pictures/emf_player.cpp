// The enhanced metafile: 32-bit records drawn in the space of the reference device it was
// recorded on; the picture frame (0.01 mm on that device) is mapped onto the destination.
#include <algorithm>
#include <cstring>

#include "platform/code_pages.h"
#include "platform/pictures/byte_reader.h"
#include "platform/pictures/metafile_playback.h"

namespace kelvra::pictures {
namespace {

enum : uint32_t {
  EMR_HEADER = 1, EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5,
  EMR_POLYLINETO = 6, EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_EOF = 14,
  EMR_SETPIXELV = 15, EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18, EMR_SETPOLYFILLMODE = 19, EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25, EMR_MOVETOEX = 27, EMR_EXCLUDECLIPRECT = 29,
  EMR_INTERSECTCLIPRECT = 30, EMR_SCALEVIEWPORTEXTEX = 31, EMR_SCALEWINDOWEXTEX = 32, EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34, EMR_SETWORLDTRANSFORM = 35, EMR_MODIFYWORLDTRANSFORM = 36, EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40, EMR_ANGLEARC = 41,
  EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44, EMR_ARC = 45, EMR_CHORD = 46, EMR_PIE = 47,
  EMR_CREATEPALETTE = 49, EMR_LINETO = 54, EMR_ARCTO = 55, EMR_SETARCDIRECTION = 57, EMR_BEGINPATH = 59,
  EMR_ENDPATH = 60, EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62, EMR_STROKEANDFILLPATH = 63,
  EMR_STROKEPATH = 64, EMR_SELECTCLIPPATH = 67, EMR_ABORTPATH = 68, EMR_EXTSELECTCLIPRGN = 75,
  EMR_BITBLT = 76, EMR_STRETCHBLT = 77, EMR_SETDIBITSTODEVICE = 80, EMR_STRETCHDIBITS = 81,
  EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84, EMR_POLYBEZIER16 = 85,
  EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87, EMR_POLYBEZIERTO16 = 88, EMR_POLYLINETO16 = 89,
  EMR_POLYPOLYLINE16 = 90, EMR_POLYPOLYGON16 = 91, EMR_CREATEMONOBRUSH = 93,
  EMR_CREATEDIBPATTERNBRUSHPT = 94, EMR_EXTCREATEPEN = 95, EMR_ALPHABLEND = 114,
};

constexpr uint32_t kStockBit = 0x80000000u;
constexpr uint32_t SRCCOPY_ROP = 0x00CC0020;

float F32(const ByteReader& r, size_t at) {
  const uint32_t bits = r.U32(at);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

class EmfPlayback final : public Playback {
 public:
  EmfPlayback(TDeviceContext& dc, const TMetafilePlayLimits& limits, int32_t objects, const XForm& playback,
              double pxPerMmX, double pxPerMmY)
      : Playback(dc, limits, objects), playback_(playback), pxPerMmX_(pxPerMmX), pxPerMmY_(pxPerMmY) {}

  // GDI's page space to the reference device, then the reference device to the destination.
  XForm PageTransform() const override {
    double sx = 1, sy = 1;
    auto metric = [&](double mmPerUnit) {
      sx = mmPerUnit * pxPerMmX_;
      sy = -mmPerUnit * pxPerMmY_;  // these modes count y upwards
    };
    switch (st.mapMode) {
      case MM_LOMETRIC: metric(0.1); break;
      case MM_HIMETRIC: metric(0.01); break;
      case MM_LOENGLISH: metric(0.254); break;
      case MM_HIENGLISH: metric(0.0254); break;
      case MM_TWIPS: metric(25.4 / 1440); break;
      case MM_ISOTROPIC:
      case MM_ANISOTROPIC: {
        sx = st.winExt.x == 0 ? 1 : st.vpExt.x / st.winExt.x;
        sy = st.winExt.y == 0 ? 1 : st.vpExt.y / st.winExt.y;
        if (st.mapMode == MM_ISOTROPIC) {
          const double s = std::min(std::abs(sx), std::abs(sy));
          sx = sx < 0 ? -s : s;
          sy = sy < 0 ? -s : s;
        }
        break;
      }
      default: break;
    }
    const XForm page{sx, 0, 0, sy, st.vpOrg.x - st.winOrg.x * sx, st.vpOrg.y - st.winOrg.y * sy};
    return page.Then(playback_);
  }

  void Play(const ByteReader& rec, uint32_t type);

 private:
  // Points at byte offset `at`: 32-bit pairs, or 16-bit pairs for the compact records.
  static std::vector<PointD> Points(const ByteReader& r, size_t at, size_t count, bool small) {
    const size_t each = small ? 4 : 8;
    count = r.Has(at, 0) ? std::min(count, (r.Size() - at) / each) : 0;
    std::vector<PointD> pts;
    pts.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      const size_t p = at + i * each;
      pts.push_back(small ? PointD{double(r.S16(p)), double(r.S16(p + 2))} : PointD{double(r.S32(p)), double(r.S32(p + 4))});
    }
    return pts;
  }
  void PolyRecord(const ByteReader& r, uint32_t type, bool small);
  void PolyPolyRecord(const ByteReader& r, bool closed, bool small);
  void TextRecord(const ByteReader& r, bool wide);
  void FontRecord(const ByteReader& r);
  // A bitmap held in the record: its info header at offBmi and bits at offBits.
  void BitmapRecord(const ByteReader& r, double x, double y, double w, double h, int32_t sx, int32_t sy,
                    int32_t sw, int32_t sh, size_t offBmi, size_t cbBmi, size_t offBits, size_t cbBits,
                    uint32_t rop, bool srcFromBottom);

  XForm playback_;
  double pxPerMmX_, pxPerMmY_;
};

void EmfPlayback::PolyRecord(const ByteReader& r, uint32_t type, bool small) {
  // bounds (16 bytes), count, points
  const auto pts = Points(r, 8 + 16 + 4, r.U32(8 + 16), small);
  switch (type) {
    case EMR_POLYGON: case EMR_POLYGON16: Poly(pts, true); break;
    case EMR_POLYLINE: case EMR_POLYLINE16: Poly(pts, false); break;
    case EMR_POLYLINETO: case EMR_POLYLINETO16: PolyTo(pts); break;
    case EMR_POLYBEZIER: case EMR_POLYBEZIER16: PolyBezier(pts, false); break;
    default: PolyBezier(pts, true); break;  // the "to" forms start at the current position
  }
}

void EmfPlayback::PolyPolyRecord(const ByteReader& r, bool closed, bool small) {
  // bounds, number of polygons, total points, counts, points
  const uint32_t polys = r.U32(24);
  if (!r.Has(32, size_t{polys} * 4)) return;
  size_t at = 32 + size_t{polys} * 4;
  const size_t each = small ? 4 : 8;
  std::vector<std::vector<PointD>> all;
  for (uint32_t i = 0; i < polys && !stopped; ++i) {
    const uint32_t n = r.U32(32 + size_t{i} * 4);
    if (!r.Has(at, size_t{n} * each)) break;
    all.push_back(Points(r, at, n, small));
    at += size_t{n} * each;
  }
  PolyPoly(all, closed);
}

void EmfPlayback::FontRecord(const ByteReader& r) {
  // index, then LOGFONTW: height, width, escapement, orientation, weight, 8 bytes, 32 UTF-16 units
  const uint32_t index = r.U32(8);
  GdiObject o;
  o.kind = ObjectKind::Font;
  TLogFont& f = o.font;
  f.lfHeight = r.S32(12);
  f.lfWidth = r.S32(16);
  f.lfEscapement = r.S32(20);
  f.lfOrientation = r.S32(24);
  f.lfWeight = r.S32(28);
  f.lfItalic = r.U8(32);
  f.lfUnderline = r.U8(33);
  f.lfStrikeOut = r.U8(34);
  f.lfCharSet = r.U8(35);
  std::string face;
  for (size_t i = 0; i < 32 && r.Has(40 + i * 2, 2); ++i) {
    const char16_t ch = r.U16(40 + i * 2);
    if (ch == 0) break;
    const int b = ch < 0x80 ? ch : UnicodeToCodePage(1252, ch);
    face.push_back(static_cast<char>(b < 0 ? '?' : b));
  }
  f.lfFaceName = face;
  SetObject(index, o);
}

void EmfPlayback::TextRecord(const ByteReader& r, bool wide) {
  // bounds (16), graphics mode, x scale, y scale, then the text: reference point, count,
  // string offset, options, rectangle, advances offset (offsets from the record's start)
  constexpr size_t kText = 8 + 16 + 12;
  const PointD ref{double(r.S32(kText)), double(r.S32(kText + 4))};
  const uint32_t n = r.U32(kText + 8), offString = r.U32(kText + 12), options = r.U32(kText + 16);
  const size_t unit = wide ? 2 : 1;
  if (n == 0 || !r.Has(offString, size_t{n} * unit)) return;
  double rect[4] = {double(r.S32(kText + 20)), double(r.S32(kText + 24)), double(r.S32(kText + 28)),
                    double(r.S32(kText + 32))};
  const uint32_t offDx = r.U32(kText + 36);
  std::string text;
  text.reserve(n);
  const int codePage = CharsetToCodePage(st.font.lfCharSet);
  for (uint32_t i = 0; i < n; ++i) {
    if (!wide) {
      text.push_back(static_cast<char>(r.U8(offString + i)));
      continue;
    }
    const char16_t ch = r.U16(offString + size_t{i} * 2);
    int b;
    if (ch >= 0xF000 && ch <= 0xF0FF) b = ch & 0xFF;  // symbol fonts' private-use codes
    else if (codePage == CP_SYMBOL) b = ch & 0xFF;
    else b = ch < 0x80 ? ch : UnicodeToCodePage(codePage, ch);
    text.push_back(static_cast<char>(b < 0 ? '?' : b));
  }
  // With ETO_PDY the advances come in x, y pairs; only x is used.
  const size_t step = (options & 0x2000) ? 8 : 4;
  std::vector<double> dx;
  if (offDx != 0 && r.Has(offDx, size_t{n} * step))
    for (uint32_t i = 0; i < n; ++i) dx.push_back(r.S32(offDx + size_t{i} * step));
  const bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
  Text(ref, options, hasRect ? rect : nullptr, text, dx);
}

void EmfPlayback::BitmapRecord(const ByteReader& r, double x, double y, double w, double h, int32_t sx, int32_t sy,
                               int32_t sw, int32_t sh, size_t offBmi, size_t cbBmi, size_t offBits, size_t cbBits,
                               uint32_t rop, bool srcFromBottom) {
  if (cbBmi == 0) {
    PatBlt(x, y, w, h, rop);  // no source bitmap: a pattern transfer with the brush
    return;
  }
  if (!r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits)) return;
  // The decoder wants the header and the bits in one piece.
  std::string dib(r.Sub(offBmi, cbBmi));
  dib.append(r.Sub(offBits, cbBits));
  Bitmap(x, y, w, h, sx, sy, sw, sh, dib, static_cast<int64_t>(cbBmi), rop, srcFromBottom);
}

void EmfPlayback::Play(const ByteReader& r, uint32_t type) {
  auto pt = [&](size_t at) { return PointD{double(r.S32(at)), double(r.S32(at + 4))}; };
  switch (type) {
    case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYLINETO: case EMR_POLYBEZIER: case EMR_POLYBEZIERTO:
      PolyRecord(r, type, false);
      break;
    case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYLINETO16: case EMR_POLYBEZIER16:
    case EMR_POLYBEZIERTO16:
      PolyRecord(r, type, true);
      break;
    case EMR_POLYPOLYGON: PolyPolyRecord(r, true, false); break;
    case EMR_POLYPOLYLINE: PolyPolyRecord(r, false, false); break;
    case EMR_POLYPOLYGON16: PolyPolyRecord(r, true, true); break;
    case EMR_POLYPOLYLINE16: PolyPolyRecord(r, false, true); break;
    case EMR_SETWINDOWEXTEX: st.winExt = pt(8), MappingChanged(); break;
    case EMR_SETWINDOWORGEX: st.winOrg = pt(8), MappingChanged(); break;
    case EMR_SETVIEWPORTEXTEX: st.vpExt = pt(8), MappingChanged(); break;
    case EMR_SETVIEWPORTORGEX: st.vpOrg = pt(8), MappingChanged(); break;
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
      const int32_t xn = r.S32(8), xd = r.S32(12), yn = r.S32(16), yd = r.S32(20);
      if (xd == 0 || yd == 0) break;
      PointD& ext = type == EMR_SCALEVIEWPORTEXTEX ? st.vpExt : st.winExt;
      ext = {ext.x * xn / xd, ext.y * yn / yd};
      MappingChanged();
      break;
    }
    case EMR_SETMAPMODE: st.mapMode = static_cast<int>(r.U32(8)), MappingChanged(); break;
    case EMR_SETBKMODE: st.bkMode = r.U32(8) == TRANSPARENT ? TRANSPARENT : OPAQUE; break;
    case EMR_SETTEXTALIGN: st.textAlign = r.U32(8); break;
    case EMR_SETPOLYFILLMODE: st.fillMode = r.U32(8) == WINDING ? WINDING : ALTERNATE; break;
    case EMR_SETTEXTCOLOR: st.textColor = ColorRefToColor(r.U32(8)); break;
    case EMR_SETBKCOLOR: st.bkColor = ColorRefToColor(r.U32(8)); break;
    case EMR_SETARCDIRECTION: st.clockwise = r.U32(8) == 2; break;
    case EMR_MOVETOEX: MoveTo(pt(8)); break;
    case EMR_LINETO: LineTo(pt(8)); break;
    case EMR_SETPIXELV: SetPixel(pt(8), ColorRefToColor(r.U32(16))); break;
    case EMR_INTERSECTCLIPRECT: IntersectClip(r.S32(8), r.S32(12), r.S32(16), r.S32(20)); break;
    case EMR_EXCLUDECLIPRECT: ExcludeClip(r.S32(8), r.S32(12), r.S32(16), r.S32(20)); break;
    case EMR_EXTSELECTCLIPRGN: {
      // size of the region data, mode, region data: a 32-byte header (count of rectangles at
      // 8) and the rectangles, in device units of the reference device.
      const uint32_t size = r.U32(8), mode = r.U32(12);
      std::vector<RegionRect> rects;
      if (size >= 32 && r.Has(16, 32)) {
        const uint64_t count = std::min<uint64_t>(r.U32(16 + 8), (r.Size() - std::min<size_t>(r.Size(), 48)) / 16);
        for (uint64_t i = 0; i < count; ++i) {
          const size_t at = 48 + static_cast<size_t>(i) * 16;
          rects.push_back({double(r.S32(at)), double(r.S32(at + 4)), double(r.S32(at + 8)), double(r.S32(at + 12))});
        }
      }
      if (size == 0) {
        if (mode == RGN_COPY) ResetClip();  // no region: only a copy means anything
      } else if (!rects.empty()) {
        ClipRegion(rects, static_cast<int>(mode), playback_);
      }
      break;
    }
    case EMR_SAVEDC: Save(); break;
    case EMR_RESTOREDC: Restore(r.S32(8)); break;
    case EMR_SETWORLDTRANSFORM:
    case EMR_MODIFYWORLDTRANSFORM: {
      const XForm x{F32(r, 8), F32(r, 12), F32(r, 16), F32(r, 20), F32(r, 24), F32(r, 28)};
      const uint32_t mode = type == EMR_SETWORLDTRANSFORM ? 4 : r.U32(32);
      XForm next = st.world;
      switch (mode) {
        case 1: next = {}; break;                       // identity
        case 2: next = x.Then(st.world); break;         // left multiply
        case 3: next = st.world.Then(x); break;         // right multiply
        case 4: next = x; break;                        // set
        default: break;
      }
      // A transform that is not finite or not invertible is refused, as the platform does.
      if (next.Invertible()) st.world = next;
      MappingChanged();
      break;
    }
    case EMR_SELECTOBJECT: SelectObject(r.U32(8)); break;
    case EMR_DELETEOBJECT: DeleteObject(r.U32(8)); break;
    case EMR_CREATEPEN: {
      // index, style, width (x; y unused), colour
      GdiObject o;
      o.kind = ObjectKind::Pen;
      o.pen = {PenStyleFrom(r.U32(12)), std::max<int32_t>(0, r.S32(16)), ColorRefToColor(r.U32(24))};
      SetObject(r.U32(8), o);
      break;
    }
    case EMR_EXTCREATEPEN: {
      // index, bitmap offsets and sizes (4 values), style, width, brush style, colour, hatch
      GdiObject o;
      o.kind = ObjectKind::Pen;
      const uint32_t style = r.U32(28);
      const bool geometric = (style & 0x00010000) != 0;
      o.pen = {PenStyleFrom(style), geometric ? static_cast<int32_t>(std::min<uint32_t>(r.U32(32), 1u << 20)) : 0,
               ColorRefToColor(r.U32(40))};
      if (r.U32(36) == 1) o.pen.Style = TPenStyle::psClear;  // a null brush draws nothing
      SetObject(r.U32(8), o);
      break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
      GdiObject o;
      o.kind = ObjectKind::Brush;
      o.brush = BrushFrom(r.U32(12), ColorRefToColor(r.U32(16)), r.U32(20));
      SetObject(r.U32(8), o);
      break;
    }
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT: {
      GdiObject o;  // patterns are painted as a flat grey brush
      o.kind = ObjectKind::Brush;
      o.brush = {TBrushStyle::bsSolid, RGB(128, 128, 128)};
      SetObject(r.U32(8), o);
      break;
    }
    case EMR_CREATEPALETTE: {
      GdiObject o;
      o.kind = ObjectKind::Other;
      SetObject(r.U32(8), o);
      break;
    }
    case EMR_EXTCREATEFONTINDIRECTW: FontRecord(r); break;
    case EMR_RECTANGLE: Rect(r.S32(8), r.S32(12), r.S32(16), r.S32(20)); break;
    case EMR_ELLIPSE: Ellipse(r.S32(8), r.S32(12), r.S32(16), r.S32(20)); break;
    case EMR_ROUNDRECT: RoundRect(r.S32(8), r.S32(12), r.S32(16), r.S32(20), r.S32(24), r.S32(28)); break;
    case EMR_ARC: case EMR_ARCTO: case EMR_CHORD: case EMR_PIE: {
      const ArcKind kind = type == EMR_ARC ? ArcKind::Arc : type == EMR_ARCTO ? ArcKind::ArcTo
                         : type == EMR_CHORD ? ArcKind::Chord : ArcKind::Pie;
      Arc(kind, r.S32(8), r.S32(12), r.S32(16), r.S32(20), pt(24), pt(32));
      break;
    }
    case EMR_ANGLEARC: AngleArc(pt(8), r.U32(16), F32(r, 20), F32(r, 24)); break;
    case EMR_BEGINPATH: BeginPath(); break;
    case EMR_ENDPATH: EndPath(); break;
    case EMR_CLOSEFIGURE: CloseFigure(); break;
    case EMR_FILLPATH: FillPath(); break;
    case EMR_STROKEPATH: StrokePath(); break;
    case EMR_STROKEANDFILLPATH: StrokeAndFillPath(); break;
    case EMR_SELECTCLIPPATH: SelectClipPath(static_cast<int>(r.U32(8))); break;
    case EMR_ABORTPATH: AbortPath(); break;
    case EMR_EXTTEXTOUTA: TextRecord(r, false); break;
    case EMR_EXTTEXTOUTW: TextRecord(r, true); break;
    case EMR_BITBLT: {
      // bounds, x, y, cx, cy, rop, source x, y, source transform (24), background, usage,
      // offBmi, cbBmi, offBits, cbBits
      const int32_t w = r.S32(32), h = r.S32(36);
      BitmapRecord(r, r.S32(24), r.S32(28), w, h, r.S32(44), r.S32(48), w, h, r.U32(84), r.U32(88), r.U32(92),
                   r.U32(96), r.U32(40), false);
      break;
    }
    case EMR_STRETCHBLT:
    case EMR_ALPHABLEND: {
      // as the bit transfer, then the source width and height
      const uint32_t rop = type == EMR_ALPHABLEND ? SRCCOPY_ROP : r.U32(40);
      BitmapRecord(r, r.S32(24), r.S32(28), r.S32(32), r.S32(36), r.S32(44), r.S32(48), r.S32(100), r.S32(104),
                   r.U32(84), r.U32(88), r.U32(92), r.U32(96), rop, false);
      break;
    }
    case EMR_STRETCHDIBITS: {
      // bounds, x, y, source x, y, cx, cy, offBmi, cbBmi, offBits, cbBits, usage, rop, cx, cy
      BitmapRecord(r, r.S32(24), r.S32(28), r.S32(72), r.S32(76), r.S32(32), r.S32(36), r.S32(40), r.S32(44),
                   r.U32(48), r.U32(52), r.U32(56), r.U32(60), r.U32(68), true);
      break;
    }
    case EMR_SETDIBITSTODEVICE: {
      // bounds, x, y, source x, y, cx, cy, offBmi, cbBmi, offBits, cbBits, usage, start, lines
      const int32_t w = r.S32(40), h = r.S32(44);
      BitmapRecord(r, r.S32(24), r.S32(28), w, h, r.S32(32), r.S32(36), w, h, r.U32(48), r.U32(52), r.U32(56),
                   r.U32(60), SRCCOPY_ROP, true);
      break;
    }
    default: break;  // records without meaning on paper, comments, and unknown ones
  }
}

}  // namespace

TMetafilePlayResult PlayEmf(TDeviceContext& dc, const TMetafile& metafile, const TRect& dest,
                            const TMetafilePlayLimits& limits) {
  const ByteReader r(metafile.Records());
  if (!r.Has(0, 88)) return kBrokenOff;
  // Frame in 0.01 mm; the reference device's size in pixels and in millimetres.
  const double fl = r.S32(24), ft = r.S32(28), fr = r.S32(32), fb = r.S32(36);
  const double devW = r.S32(72), devH = r.S32(76), mmW = r.S32(80), mmH = r.S32(84);
  const double pxPerMmX = devW > 0 && mmW > 0 ? devW / mmW : 96 / 25.4;
  const double pxPerMmY = devH > 0 && mmH > 0 ? devH / mmH : 96 / 25.4;
  // The frame in reference pixels, mapped onto the destination.
  const double x0 = fl / 100 * pxPerMmX, y0 = ft / 100 * pxPerMmY;
  const double x1 = fr / 100 * pxPerMmX, y1 = fb / 100 * pxPerMmY;
  const double sx = x1 != x0 ? dest.Width() / (x1 - x0) : 1, sy = y1 != y0 ? dest.Height() / (y1 - y0) : 1;
  const XForm playback{sx, 0, 0, sy, dest.Left - x0 * sx, dest.Top - y0 * sy};
  EmfPlayback pb(dc, limits, r.U16(56), playback, pxPerMmX, pxPerMmY);
  pb.MappingChanged();
  size_t pos = 0;
  while (r.Has(pos, 8)) {
    if (!pb.CountRecord()) return kStoppedAtLimit;
    const uint32_t type = r.U32(pos), size = r.U32(pos + 4);
    if (size < 8 || size % 4 != 0 || !r.Has(pos, size)) return kBrokenOff;
    if (type == EMR_EOF) return kPlayedWhole;
    if (type != EMR_HEADER) pb.Play(ByteReader(r.Sub(pos, size)), type);
    if (pb.stopped) return kStoppedAtLimit;
    pos += size;
  }
  return kPlayedWhole;
}

}  // namespace kelvra::pictures
