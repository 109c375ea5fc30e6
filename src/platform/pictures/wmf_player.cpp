// The 16-bit Windows metafile: records of 16-bit words, coordinates mapped from the window
// (the placeable box, or what the records set) onto the destination rectangle.
#include <algorithm>

#include "platform/pictures/byte_reader.h"
#include "platform/pictures/metafile_playback.h"

namespace kelvra::pictures {
namespace {

// The record function numbers this player recognises. Play switches on these values, and any
// function outside this list falls to its default case and is skipped.
enum : uint16_t {
  META_EOF = 0x0000,
  META_SAVEDC = 0x001E,
  META_SETBKMODE = 0x0102,
  META_SETMAPMODE = 0x0103,
  META_SETPOLYFILLMODE = 0x0106,
  META_RESTOREDC = 0x0127,
  META_SELECTCLIPREGION = 0x012C,
  META_SELECTOBJECT = 0x012D,
  META_SETTEXTALIGN = 0x012E,
  META_DIBCREATEPATTERNBRUSH = 0x0142,
  META_DELETEOBJECT = 0x01F0,
  META_CREATEPALETTE = 0x00F7,
  META_CREATEPATTERNBRUSH = 0x01F9,
  META_SETBKCOLOR = 0x0201,
  META_SETTEXTCOLOR = 0x0209,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_SETVIEWPORTORG = 0x020D,
  META_SETVIEWPORTEXT = 0x020E,
  META_OFFSETWINDOWORG = 0x020F,
  META_OFFSETVIEWPORTORG = 0x0211,
  META_LINETO = 0x0213,
  META_MOVETO = 0x0214,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEFONTINDIRECT = 0x02FB,
  META_CREATEBRUSHINDIRECT = 0x02FC,
  META_POLYGON = 0x0324,
  META_POLYLINE = 0x0325,
  META_SCALEWINDOWEXT = 0x0410,
  META_SCALEVIEWPORTEXT = 0x0412,
  META_EXCLUDECLIPRECT = 0x0415,
  META_INTERSECTCLIPRECT = 0x0416,
  META_ELLIPSE = 0x0418,
  META_RECTANGLE = 0x041B,
  META_SETPIXEL = 0x041F,
  META_TEXTOUT = 0x0521,
  META_POLYPOLYGON = 0x0538,
  META_ROUNDRECT = 0x061C,
  META_PATBLT = 0x061D,
  META_CREATEREGION = 0x06FF,
  META_ARC = 0x0817,
  META_PIE = 0x081A,
  META_CHORD = 0x0830,
  META_DIBBITBLT = 0x0940,
  META_EXTTEXTOUT = 0x0A32,
  META_DIBSTRETCHBLT = 0x0B41,
  META_STRETCHDIB = 0x0F43,
};

// The parameters of one record: 16-bit words; reads past the record give 0.
class Params {
 public:
  explicit Params(std::string_view data) : r_(data) {}
  // Word indexes count 16-bit words from the start of the parameters, so word 3 is byte offset 6.
  // S reads that word as signed and U reads it as unsigned.
  int16_t S(size_t word) const { return r_.S16(word * 2); }
  uint16_t U(size_t word) const { return r_.U16(word * 2); }
  // Reads 32 bits starting at the given word. The colour and raster-operation parameters below are
  // read this way from two consecutive words.
  uint32_t U32(size_t word) const { return r_.U32(word * 2); }
  // Rounds down, so an odd trailing byte is never counted as a word by the bound checks that use
  // Words.
  size_t Words() const { return r_.Size() / 2; }
  // The offset is in words but the count is in bytes. The DIB records pass npos to take everything
  // from that word to the end of the record.
  std::string_view Bytes(size_t word, size_t count) const { return r_.Sub(word * 2, count); }
  size_t Size() const { return r_.Size(); }

 private:
  ByteReader r_;
};

// Adds the 16-bit window/viewport mapping to the shared Playback base. Play decodes each record's
// parameter words into the base's drawing and state calls.
class WmfPlayback final : public Playback {
 public:
  // objects is the object-table size that PlayWmf reads from the metafile header at byte 10.
  WmfPlayback(TDeviceContext& dc, const TMetafilePlayLimits& limits, int32_t objects, const TRect& dest)
      : Playback(dc, limits, objects), dest_(dest) {}

  // The picture's device is its frame (the placeable box, else the destination): the viewport
  // starts as the frame itself, and the records' own viewport moves and scales the picture
  // within it. The frame is then mapped onto the destination.
  void SetFrame(PointD org, PointD ext) {
    frameOrg_ = org;
    // A zero frame extent becomes 1, so the division by frameExt_ in PageTransform has no zero
    // divisor. The window and viewport in st keep the raw value.
    frameExt_ = {ext.x == 0 ? 1 : ext.x, ext.y == 0 ? 1 : ext.y};
    // Window and viewport start out equal, so the record-level mapping is the identity until a
    // record changes one of them.
    st.winOrg = st.vpOrg = org;
    st.winExt = st.vpExt = ext;
  }

  // Composes two mappings: window onto viewport, then frame onto destination. Example: window and
  // viewport both 0..1000 and a destination 500 wide give a page scale of 1 and fx = 500 / 1000 =
  // 0.5, so x = 400 lands at 200 plus dest_.Left.
  XForm PageTransform() const override {
    // A zero window extent is treated as 1, so a record that sets a zero extent cannot divide by
    // zero here.
    const double ex = st.winExt.x == 0 ? 1 : st.winExt.x, ey = st.winExt.y == 0 ? 1 : st.winExt.y;
    double sx = st.vpExt.x / ex, sy = st.vpExt.y / ey;
    // Isotropic mode uses the smaller scale magnitude on both axes and keeps each axis's sign.
    // Example: sx = 2, sy = -0.5 gives s = 0.5, so sx = 0.5 and sy = -0.5.
    if (st.mapMode == MM_ISOTROPIC) {
      const double s = std::min(std::abs(sx), std::abs(sy));
      sx = sx < 0 ? -s : s;
      sy = sy < 0 ? -s : s;
    }
    // The translation makes x' = vpOrg.x + (x - winOrg.x) * sx, so the window origin lands on the
    // viewport origin.
    const XForm page{sx, 0, 0, sy, st.vpOrg.x - st.winOrg.x * sx, st.vpOrg.y - st.winOrg.y * sy};
    // frameExt_ has no zero component (see SetFrame), so fx and fy are finite whenever the
    // destination is.
    const double fx = dest_.Width() / frameExt_.x, fy = dest_.Height() / frameExt_.y;
    return page.Then({fx, 0, 0, fy, dest_.Left - frameOrg_.x * fx, dest_.Top - frameOrg_.y * fy});
  }

  // p holds only the parameters that follow the record's 6-byte header; function is the record's
  // function number.
  void Play(const Params& p, uint16_t function);

 private:
  // Reads count (x, y) pairs of signed words starting at firstWord. Reads past the record give 0,
  // so callers cap count to the record length rather than pad with zero points.
  std::vector<PointD> Points(const Params& p, size_t firstWord, size_t count) const {
    std::vector<PointD> pts;
    pts.reserve(count);
    for (size_t i = 0; i < count; ++i) pts.push_back({double(p.S(firstWord + 2 * i)), double(p.S(firstWord + 2 * i + 1))});
    return pts;
  }
  // The DIB runs from dibWord to the end of the record. The destination x, y, w, h and source sx,
  // sy, sw, sh are handed to Bitmap in that order.
  void Dib(const Params& p, size_t dibWord, double x, double y, double w, double h, int32_t sx, int32_t sy,
           int32_t sw, int32_t sh, uint32_t rop) {
    Bitmap(x, y, w, h, sx, sy, sw, sh, p.Bytes(dibWord, std::string_view::npos), -1, rop, true);
  }

  // A region object: its scans of rectangles, read within the record and within a bound.
  static GdiObject Region(const Params& p);

  // The rectangle the frame is mapped onto in PageTransform.
  TRect dest_;
  // frameExt_ starts at 1 by 1, so PageTransform has a nonzero divisor even before SetFrame runs.
  PointD frameOrg_, frameExt_{1, 1};
};

GdiObject WmfPlayback::Region(const Params& p) {
  // Caps the rectangles of one region at this count, whatever the scan counts claim, bounding the
  // memory and time a single record can take.
  constexpr size_t kMaxRects = 10000;
  GdiObject o;
  o.kind = ObjectKind::Region;
  // next in chain, object type, object count (2 words), region size, scan count, max scan,
  // bounding box (4 words), then the scans: count, top, bottom, count x-values, count again.
  const size_t scans = p.U(5);
  size_t at = 11;
  for (size_t i = 0; i < scans && at + 3 <= p.Words() && o.region.size() < kMaxRects; ++i) {
    const size_t count = p.U(at);
    const double top = p.S(at + 1), bottom = p.S(at + 2);
    // A scan needs three header words, count x-values and the trailing count. One that runs past
    // the record ends the list. Example: count 4 at word 11 needs words up to 18, so Words must be
    // at least 19.
    if (at + 3 + count + 1 > p.Words()) break;
    // X-values pair up as left and right. Count 4 yields two rectangles, and an odd count drops
    // its last value.
    for (size_t k = 0; k + 1 < count && o.region.size() < kMaxRects; k += 2)
      o.region.push_back({double(p.S(at + 3 + k)), top, double(p.S(at + 4 + k)), bottom});
    // Steps past the header words, the values and the trailing count. With count 4 the next scan
    // starts at word 19.
    at += 3 + count + 1;
  }
  return o;
}

void WmfPlayback::Play(const Params& p, uint16_t function) {
  switch (function) {
    case META_SAVEDC: Save(); break;
    case META_RESTOREDC: Restore(p.S(0)); break;
    // Any mode other than TRANSPARENT is stored as OPAQUE.
    case META_SETBKMODE: st.bkMode = p.U(0) == TRANSPARENT ? TRANSPARENT : OPAQUE; break;
    case META_SETMAPMODE:
      st.mapMode = p.U(0);
      // Every change to the map mode, an origin or an extent is followed by MappingChanged, and
      // the records below keep that rule.
      MappingChanged();
      break;
    case META_SETTEXTALIGN: st.textAlign = p.U(0); break;
    case META_SETBKCOLOR: st.bkColor = ColorRefToColor(p.U32(0)); break;
    case META_SETTEXTCOLOR: st.textColor = ColorRefToColor(p.U32(0)); break;
    case META_SETWINDOWORG:
      // Point parameters are stored last first: y is in word 0 and x is in word 1.
      st.winOrg = {double(p.S(1)), double(p.S(0))};
      MappingChanged();
      break;
    case META_SETWINDOWEXT:
      st.winExt = {double(p.S(1)), double(p.S(0))};
      MappingChanged();
      break;
    case META_OFFSETWINDOWORG:
      // The offset records add to the current origin rather than replace it.
      st.winOrg = {st.winOrg.x + p.S(1), st.winOrg.y + p.S(0)};
      MappingChanged();
      break;
    case META_SCALEWINDOWEXT:
      // Words 3 and 2 are the x numerator and denominator, and words 1 and 0 are y's. A zero
      // denominator leaves the extent unchanged. Example: x extent 1000 with 1 / 2 becomes 500.0,
      // since the arithmetic is in double.
      if (p.S(2) != 0 && p.S(0) != 0) {
        st.winExt = {st.winExt.x * p.S(3) / p.S(2), st.winExt.y * p.S(1) / p.S(0)};
        MappingChanged();
      }
      break;
    // Any mode other than WINDING becomes ALTERNATE.
    case META_SETPOLYFILLMODE: st.fillMode = p.U(0) == WINDING ? WINDING : ALTERNATE; break;
    case META_SETVIEWPORTORG:
      st.vpOrg = {double(p.S(1)), double(p.S(0))};
      MappingChanged();
      break;
    case META_SETVIEWPORTEXT:
      st.vpExt = {double(p.S(1)), double(p.S(0))};
      MappingChanged();
      break;
    case META_OFFSETVIEWPORTORG:
      st.vpOrg = {st.vpOrg.x + p.S(1), st.vpOrg.y + p.S(0)};
      MappingChanged();
      break;
    case META_SCALEVIEWPORTEXT:
      if (p.S(2) != 0 && p.S(0) != 0) {
        st.vpExt = {st.vpExt.x * p.S(3) / p.S(2), st.vpExt.y * p.S(1) / p.S(0)};
        MappingChanged();
      }
      break;
    case META_MOVETO: MoveTo({double(p.S(1)), double(p.S(0))}); break;
    case META_LINETO: LineTo({double(p.S(1)), double(p.S(0))}); break;
    case META_POLYGON:
    case META_POLYLINE: {
      // Caps the count at the pairs that fit after the count word. Example: 10 words allow at most
      // 4 points even if word 0 says 100.
      const size_t n = std::min<size_t>(p.U(0), (p.Words() - 1) / 2);
      Poly(Points(p, 1, n), function == META_POLYGON);
      break;
    }
    case META_POLYPOLYGON: {
      const size_t polys = p.U(0);
      // The record must hold the count word plus one point count per polygon, or nothing is drawn.
      if (polys + 1 > p.Words()) break;
      // Point data begins after the count word and the polys point counts.
      size_t at = 1 + polys;
      std::vector<std::vector<PointD>> all;
      for (size_t i = 0; i < polys; ++i) {
        const size_t n = p.U(1 + i);
        // Polygons read before a count that overruns the record are still drawn.
        if (at + 2 * n > p.Words()) break;  // counts beyond the record end the list
        all.push_back(Points(p, at, n));
        at += 2 * n;
      }
      PolyPoly(all, true);
      break;
    }
    // The corners are stored last first, so word 3 becomes the first argument. The same order
    // holds for the ellipse, round rectangle and clip rectangles.
    case META_RECTANGLE: Rect(p.S(3), p.S(2), p.S(1), p.S(0)); break;
    case META_ELLIPSE: Ellipse(p.S(3), p.S(2), p.S(1), p.S(0)); break;
    case META_ROUNDRECT: RoundRect(p.S(5), p.S(4), p.S(3), p.S(2), p.S(1), p.S(0)); break;
    case META_ARC:
    case META_PIE:
    case META_CHORD: {
      const ArcKind kind = function == META_ARC ? ArcKind::Arc : function == META_PIE ? ArcKind::Pie : ArcKind::Chord;
      // The box is in words 7 to 4. The two points follow as (word 3, word 2) and then (word 1,
      // word 0), each with x in the higher word.
      Arc(kind, p.S(7), p.S(6), p.S(5), p.S(4), {double(p.S(3)), double(p.S(2))}, {double(p.S(1)), double(p.S(0))});
      break;
    }
    // The colour is in words 0 and 1, y in word 2 and x in word 3.
    case META_SETPIXEL: SetPixel({double(p.S(3)), double(p.S(2))}, ColorRefToColor(p.U32(0))); break;
    case META_INTERSECTCLIPRECT: IntersectClip(p.S(3), p.S(2), p.S(1), p.S(0)); break;
    case META_EXCLUDECLIPRECT: ExcludeClip(p.S(3), p.S(2), p.S(1), p.S(0)); break;
    case META_SELECTCLIPREGION: {
      // A region object becomes the clip; anything else (no region) removes the clip.
      const uint16_t index = p.U(0);
      // The index is checked against the object table before the table is read.
      if (index < objects.size() && objects[index].kind == ObjectKind::Region) ClipRegion(objects[index].region, RGN_COPY);
      else ResetClip();
      break;
    }
    case META_TEXTOUT: {
      const size_t n = p.U(0);
      // n is a byte count and the string is padded to whole words. Example: n = 5 takes 3 words,
      // so y is word 4 and x is word 5, and the record needs 6 words.
      const size_t strWords = (n + 1) / 2;
      if (1 + strWords + 2 > p.Words()) break;
      const std::string text(p.Bytes(1, n));
      Text({double(p.S(1 + strWords + 1)), double(p.S(1 + strWords))}, 0, nullptr, text, {});
      break;
    }
    case META_EXTTEXTOUT: {
      // The layout is y, x, byte count and options. A four-word rectangle follows only when
      // ETO_OPAQUE or ETO_CLIPPED is set, and then the string.
      const double y = p.S(0), x = p.S(1);
      const size_t n = p.U(2);
      const uint16_t options = p.U(3);
      size_t at = 4;
      double rect[4];
      const bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
      if (hasRect) {
        for (int i = 0; i < 4; ++i) rect[i] = p.S(at + static_cast<size_t>(i));
        at += 4;
      }
      // Compares in bytes, so the whole string must lie inside the record, or the record is
      // skipped.
      if (at * 2 + n > p.Size()) break;
      const std::string text(p.Bytes(at, n));
      // Moves past the string, which is padded to a whole number of words.
      at += (n + 1) / 2;
      std::vector<double> dx;
      // Spacing is used only when all n entries are present; otherwise dx stays empty.
      if (at + n <= p.Words())
        for (size_t i = 0; i < n; ++i) dx.push_back(p.S(at + i));
      Text({x, y}, options, hasRect ? rect : nullptr, text, dx);
      break;
    }
    case META_CREATEPENINDIRECT: {
      GdiObject o;
      o.kind = ObjectKind::Pen;
      // The style is in word 0 and the width in word 1, with a negative width clamped to 0. Word 2
      // is not read, and the colour is read from word 3.
      o.pen = {PenStyleFrom(p.U(0)), std::max<int32_t>(0, p.S(1)), ColorRefToColor(p.U32(3))};
      AddObject(o);
      break;
    }
    case META_CREATEBRUSHINDIRECT: {
      GdiObject o;
      o.kind = ObjectKind::Brush;
      // The style is in word 0 and the colour in words 1 and 2. Word 3 is passed on to BrushFrom
      // as well.
      o.brush = BrushFrom(p.U(0), ColorRefToColor(p.U32(1)), p.U(3));
      AddObject(o);
      break;
    }
    case META_CREATEFONTINDIRECT: {
      GdiObject o;
      o.kind = ObjectKind::Font;
      TLogFont& f = o.font;
      // Five signed words come first. The eight bytes from word 5 begin with the italic,
      // underline, strikeout and charset flags, and the face name starts at word 9.
      f.lfHeight = p.S(0);
      f.lfWidth = p.S(1);
      f.lfEscapement = p.S(2);
      f.lfOrientation = p.S(3);
      f.lfWeight = p.S(4);
      const std::string_view b = p.Bytes(5, 8);
      // A record too short for all eight bytes leaves these four fields as the TLogFont default
      // gives them.
      if (b.size() == 8) {
        f.lfItalic = static_cast<uint8_t>(b[0]);
        f.lfUnderline = static_cast<uint8_t>(b[1]);
        f.lfStrikeOut = static_cast<uint8_t>(b[2]);
        f.lfCharSet = static_cast<uint8_t>(b[3]);
      }
      const std::string_view face = p.Bytes(9, 32);
      // The face name is at most 32 bytes and is cut at the first NUL. Without a NUL, all the
      // bytes present are used.
      f.lfFaceName = std::string(face.substr(0, face.find('\0')));
      AddObject(o);
      break;
    }
    case META_DIBCREATEPATTERNBRUSH:
    case META_CREATEPATTERNBRUSH: {
      // Patterns are painted as a flat grey brush.
      GdiObject o;
      o.kind = ObjectKind::Brush;
      o.brush = {TBrushStyle::bsSolid, RGB(128, 128, 128)};
      AddObject(o);
      break;
    }
    // AddObject is called even when the region holds no rectangles.
    case META_CREATEREGION: AddObject(Region(p)); break;
    case META_CREATEPALETTE: {
      GdiObject o;
      o.kind = ObjectKind::Other;  // takes a slot, so later indexes stay right
      AddObject(o);
      break;
    }
    case META_SELECTOBJECT:
      // Selecting a region selects it as the clip.
      if (p.U(0) < objects.size() && objects[p.U(0)].kind == ObjectKind::Region) ClipRegion(objects[p.U(0)].region, RGN_COPY);
      else SelectObject(p.U(0));
      break;
    case META_DELETEOBJECT: DeleteObject(p.U(0)); break;
    // The raster operation is in words 0 and 1. The rectangle words 2 to 5 are passed highest
    // first.
    case META_PATBLT: PatBlt(p.S(5), p.S(4), p.S(3), p.S(2), p.U32(0)); break;
    case META_STRETCHDIB:
      // rop, usage, source h, w, y, x, destination h, w, y, x, DIB
      Bitmap(p.S(10), p.S(9), p.S(8), p.S(7), p.S(6), p.S(5), p.S(4), p.S(3), p.Bytes(11, std::string_view::npos), -1,
             p.U32(0), true);
      break;
    case META_DIBSTRETCHBLT:
      // rop, source h, w, y, x, destination h, w, y, x, DIB (without DIB: a reserved word
      // before the destination)
      if (p.Size() <= 11 * 2) {
        PatBlt(p.S(10), p.S(9), p.S(8), p.S(7), p.U32(0));
      } else {
        // The destination is in words 9 to 6, the source in words 5 to 2, and the DIB starts at
        // word 10.
        Dib(p, 10, p.S(9), p.S(8), p.S(7), p.S(6), p.S(5), p.S(4), p.S(3), p.S(2), p.U32(0));
      }
      break;
    case META_DIBBITBLT:
      // rop, source y, x, height, width, destination y, x, DIB (without DIB: a reserved word
      // before the height)
      if (p.Size() <= 9 * 2) {
        PatBlt(p.S(8), p.S(7), p.S(6), p.S(5), p.U32(0));
      } else {
        // A bit-block transfer does not stretch, so the destination width and height (words 5 and
        // 4) also serve as the source size.
        Dib(p, 8, p.S(7), p.S(6), p.S(5), p.S(4), p.S(3), p.S(2), p.S(5), p.S(4), p.U32(0));
      }
      break;
    default: break;  // records without meaning on paper, and unknown ones
  }
}

}  // namespace

// Returns kBrokenOff for a bad header or record size, kStoppedAtLimit when playback hits its
// limits, and kPlayedWhole otherwise.
TMetafilePlayResult PlayWmf(TDeviceContext& dc, const TMetafile& metafile, const TRect& dest,
                            const TMetafilePlayLimits& limits) {
  const std::string_view records = metafile.Records();
  const ByteReader r(records);
  // The header size is a word count at byte 2; it is doubled to bytes.
  const size_t headerBytes = size_t{r.U16(2)} * 2;
  // A header shorter than 9 words, or one longer than the data, gives kBrokenOff.
  if (headerBytes < 18 || !r.Has(0, headerBytes)) return kBrokenOff;
  WmfPlayback pb(dc, limits, r.U16(10), dest);
  // The placeable box is the window until the records set their own.
  if (metafile.Kind() == TMetafileKind::PlaceableWMF) {
    const ByteReader h(metafile.Data());
    // The placeable box is read as left, top, right, bottom at bytes 6 to 12. Example: 0, 0, 2000,
    // 1000 gives origin (0, 0) and extent (2000, 1000).
    pb.SetFrame({double(h.S16(6)), double(h.S16(8))}, {double(h.S16(10) - h.S16(6)), double(h.S16(12) - h.S16(8))});
  } else {
    // Without a placeable box the frame is the destination's size at origin 0, so the
    // frame-to-destination scale is 1.
    pb.SetFrame({}, {double(dest.Width()), double(dest.Height())});
  }
  // Starts in anisotropic mode, so window and viewport scale each axis on its own until a record
  // sets a map mode.
  pb.st.mapMode = MM_ANISOTROPIC;
  pb.MappingChanged();
  size_t pos = headerBytes;
  // Each record needs its 6-byte header: a 32-bit size in words, then the function.
  while (r.Has(pos, 6)) {
    // The record is counted against the limits before it is decoded.
    if (!pb.CountRecord()) return kStoppedAtLimit;
    // The size is widened before doubling so a count near 2^32 cannot wrap.
    const uint64_t size = uint64_t{r.U32(pos)} * 2;
    const uint16_t function = r.U16(pos + 4);
    // A size below the header or beyond the data ends playback as broken, unless the function is
    // the end record.
    if (size < 6 || size > r.Size() - pos) return function == META_EOF ? kPlayedWhole : kBrokenOff;
    if (function == META_EOF) return kPlayedWhole;
    pb.Play(Params(r.Sub(pos + 6, static_cast<size_t>(size) - 6)), function);
    // stopped is set by the base during Play when a limit is reached.
    if (pb.stopped) return kStoppedAtLimit;
    pos += static_cast<size_t>(size);
  }
  return kPlayedWhole;  // no end record: the data simply ends
}

}  // namespace kelvra::pictures
