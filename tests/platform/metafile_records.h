#pragma once
// Builders of WMF and EMF record streams for the player tests.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "picture_fixtures.h"
#include "platform/pictures/metafile.h"
#include "platform/pictures/metafile_player.h"

namespace kelvra::test {

class WmfBuilder {
 public:
  // One record: function number, 16-bit parameters, then raw bytes (padded to a word).
  WmfBuilder& Rec(uint16_t function, std::vector<int32_t> params, std::string extra = {}) {
    if (extra.size() % 2) extra.push_back('\0');
    const uint32_t words = 3 + static_cast<uint32_t>(params.size() + extra.size() / 2);
    Put32(body_, words);
    Put16(body_, function);
    for (int32_t p : params) Put16(body_, static_cast<uint32_t>(p) & 0xFFFF);
    body_ += extra;
    largest_ = std::max(largest_, words);
    return *this;
  }
  // The records after a METAHEADER, an end record last.
  std::string Records(uint16_t objects) const {
    std::string end;
    Put32(end, 3);
    Put16(end, 0);
    std::string s;
    Put16(s, 1);
    Put16(s, 9);
    Put16(s, 0x0300);
    Put32(s, static_cast<uint32_t>((18 + body_.size() + end.size()) / 2));
    Put16(s, objects);
    Put32(s, largest_);
    Put16(s, 0);
    return s + body_ + end;
  }
  std::string Placeable(int16_t right, int16_t bottom, uint16_t inch, uint16_t objects) const {
    return MakePlaceableHeader(0, 0, right, bottom, inch) + Records(objects);
  }

 private:
  std::string body_;
  uint32_t largest_ = 3;
};

inline std::string Le32s(std::initializer_list<int64_t> values) {
  std::string s;
  for (int64_t v : values) Put32(s, static_cast<uint32_t>(v));
  return s;
}
inline std::string Le16s(std::initializer_list<int32_t> values) {
  std::string s;
  for (int32_t v : values) Put16(s, static_cast<uint32_t>(v) & 0xFFFF);
  return s;
}
inline std::string F32s(std::initializer_list<float> values) {
  std::string s;
  for (float f : values) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Put32(s, bits);
  }
  return s;
}
inline std::string Utf16(const std::u16string& text) {
  std::string s;
  for (char16_t c : text) Put16(s, c);
  return s;
}

class EmfBuilder {
 public:
  EmfBuilder& Rec(uint32_t type, std::string payload) {
    while (payload.size() % 4) payload.push_back('\0');
    Put32(body_, type);
    Put32(body_, static_cast<uint32_t>(8 + payload.size()));
    body_ += payload;
    ++records_;
    return *this;
  }
  // Frame in 0.01 mm; the reference device's size in pixels and millimetres.
  std::string Build(int32_t frameRight, int32_t frameBottom, int32_t devW = 960, int32_t devH = 960,
                    int32_t mmW = 254, int32_t mmH = 254, uint16_t handles = 8) const {
    std::string eof = Le32s({14, 20, 0, 16, 20});
    std::string h = Le32s({1, 108, 0, 0, 100, 100, 0, 0, frameRight, frameBottom, 0x464D4520, 0x10000});
    Put32(h, static_cast<uint32_t>(108 + body_.size() + eof.size()));
    Put32(h, records_ + 2);
    Put16(h, handles);
    Put16(h, 0);
    h += Le32s({0, 0, 0, devW, devH, mmW, mmH});
    h.resize(108, '\0');
    return h + body_ + eof;
  }

 private:
  std::string body_;
  uint32_t records_ = 0;
};


// A 2 x 1 DIB at 24 bits: red, blue.
inline std::string TinyDib() {
  test::DibSpec d;
  d.width = 2, d.height = 1, d.bpp = 24;
  d.pixels = test::PackColors24({{clRed, clBlue}}, false);
  return test::BuildDib(d);
}

// A placeable WMF (1000 x 500 units at 1000 per inch) using most record kinds.
inline std::string SampleWmf() {
  WmfBuilder w;
  w.Rec(0x0103, {8})                                   // SetMapMode anisotropic
      .Rec(0x020B, {0, 0})                             // SetWindowOrg
      .Rec(0x020C, {500, 1000})                        // SetWindowExt 1000 x 500
      .Rec(0x02FA, {0, 10, 0, 0x00FF, 0})              // CreatePenIndirect solid 10 red -> slot 0
      .Rec(0x012D, {0})                                // SelectObject 0
      .Rec(0x02FC, {0, 0, 0x00FF, 0})                  // CreateBrushIndirect solid blue -> slot 1
      .Rec(0x012D, {1})
      .Rec(0x041B, {200, 300, 100, 100})               // Rectangle 100,100,300,200
      .Rec(0x0214, {0, 0})                             // MoveTo 0,0
      .Rec(0x0213, {500, 1000})                        // LineTo 1000,500
      .Rec(0x0418, {500, 1000, 0, 0})                  // Ellipse 0,0,1000,500
      .Rec(0x0324, {3, 0, 0, 500, 0, 500, 250})        // Polygon of 3
      .Rec(0x0538, {2, 3, 2, 0, 0, 10, 0, 10, 10, 20, 20, 30, 30})  // PolyPolygon 3 + 2
      .Rec(0x001E, {})                                 // SaveDC
      .Rec(0x0416, {250, 500, 0, 0})                   // IntersectClipRect 0,0,500,250
      .Rec(0x0209, {0x00FF, 0})                        // SetTextColor red
      .Rec(0x0521, {2}, std::string("Hi") + Le16s({100, 50}))  // TextOut at 50,100
      .Rec(0x0127, {-1})                               // RestoreDC
      .Rec(0x0A32, {100, 50, 2, 0}, std::string("ab") + Le16s({40, 60}))  // ExtTextOut with advances
      .Rec(0x0817, {0, 500, 0, 500, 500, 1000, 0, 0})  // Arc
      .Rec(0x0F43, {0x0020, 0x00CC, 0, 1, 2, 0, 0, 250, 500, 0, 0}, TinyDib())  // StretchDIB
      .Rec(0x01F0, {0})                                // DeleteObject 0
      .Rec(0x7777, {1, 2, 3});                         // unknown: skipped
  return w.Placeable(1000, 500, 1000, 4);
}

// An EMF body using most record kinds; Build(2540, 1270) gives a 1 x 0.5 inch picture.
inline EmfBuilder SampleEmf() {
  EmfBuilder e;
  e.Rec(17, Le32s({8}))                                        // SetMapMode anisotropic
      .Rec(9, Le32s({960, 480}))                               // SetWindowExtEx
      .Rec(11, Le32s({96, 48}))                                // SetViewportExtEx
      .Rec(38, Le32s({1, 0, 10, 0, 0x0000FF00}))               // CreatePen 1: solid, 10, green
      .Rec(37, Le32s({1}))                                     // SelectObject 1
      .Rec(37, Le32s({0x80000005}))                            // stock NULL_BRUSH
      .Rec(43, Le32s({100, 100, 300, 200}))                    // Rectangle
      .Rec(35, test::F32s({1, 0, 0, 1, 50, 0}))                // SetWorldTransform: move 50 right
      .Rec(43, Le32s({0, 0, 100, 100}))
      .Rec(36, test::F32s({0, 1, -1, 0, 0, 0}) + Le32s({2}))   // rotate a quarter turn first
      .Rec(43, Le32s({0, 0, 100, 100}))
      .Rec(36, test::F32s({1, 0, 0, 1, 0, 0}) + Le32s({1}))    // back to identity
      .Rec(87, Le32s({0, 0, 0, 0, 2}) + Le16s({0, 0, 500, 0})) // Polyline16
      .Rec(82, Le32s({2, -100, 0, 0, 0, 700}) + std::string("\0\0\0\0\0\0\0\0", 8) + test::Utf16(u"Arial"))
      .Rec(37, Le32s({2}))                                     // select the font
      .Rec(84, Le32s({0, 0, 0, 0, 1}) + test::F32s({1, 1}) +   // ExtTextOutW "Hé" at 100,200
                   Le32s({100, 200, 2, 76, 0, 0, 0, 0, 0, 0}) + test::Utf16(u"H\u00e9"))
      .Rec(59, "")                                             // BeginPath
      .Rec(27, Le32s({0, 0}))                                  // MoveToEx
      .Rec(54, Le32s({500, 0}))                                // LineTo
      .Rec(54, Le32s({500, 250}))
      .Rec(61, "")                                             // CloseFigure
      .Rec(60, "")                                             // EndPath
      .Rec(62, "");                                            // FillPath
  // StretchDIBits of the 2 x 1 DIB to 0,0 - 200 x 100
  const std::string dib = TinyDib();
  const size_t headerSize = 40;
  std::string sdib = Le32s({0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 80, static_cast<int64_t>(headerSize), 80 + 40,
                            static_cast<int64_t>(dib.size() - headerSize), 0, 0x00CC0020, 200, 100});
  sdib += dib;
  e.Rec(81, sdib);
  return e;
}

// One damaged copy of a seed: a few bytes changed, cut off, set to 0xFF or inserted.
inline std::string Mutate(std::string data, std::mt19937& rng) {
  const int edits = 1 + static_cast<int>(rng() % 8);
  for (int e = 0; e < edits && !data.empty(); ++e) {
    const size_t at = rng() % data.size();
    switch (rng() % 4) {
      case 0: data[at] = static_cast<char>(rng()); break;
      case 1: data.resize(at); break;
      case 2: data[at] = static_cast<char>(0xFF); break;
      default: data.insert(at, 1, static_cast<char>(rng())); break;
    }
  }
  return data;
}

// Limits small enough that a damaged size field cannot make a round slow.
inline TMetafilePlayLimits FuzzLimits() {
  TMetafilePlayLimits limits;
  limits.MaxRecords = 5000;
  limits.MaxPoints = 20000;
  limits.MaxBitmapPixels = 1 << 16;
  return limits;
}

}  // namespace kelvra::test
