#include <gtest/gtest.h>

#include <climits>

#include "picture_fixtures.h"
#include "platform/canvas.h"
#include "platform/pictures/bitmap.h"
#include "platform/pictures/bmp_decoder.h"
#include "platform/streams.h"

namespace kelvra {
namespace {

using test::BuildBmp;
using test::DibSpec;
using test::PackColors24;
using test::PackIndexes;
using test::PackValues;

constexpr TColor kGray = RGB(128, 128, 128);
const std::vector<TColor> kSixColors = {clBlack, clRed, clLime, clBlue, clWhite, kGray};
// The 3 x 2 picture most fixtures hold (odd width, so every depth needs row padding).
const std::vector<std::vector<TColor>> kPicture = {{clRed, clLime, clBlue}, {clWhite, clBlack, kGray}};
const std::vector<std::vector<int>> kPictureIndexes = {{1, 2, 3}, {4, 0, 5}};

std::vector<TColor> Flatten(const std::vector<std::vector<TColor>>& rows) {
  std::vector<TColor> out;
  for (const auto& r : rows) out.insert(out.end(), r.begin(), r.end());
  return out;
}

std::vector<TColor> PixelsOf(const TBitmap& bmp) {
  std::vector<TColor> out;
  for (int32_t y = 0; y < bmp.Height(); ++y)
    for (int32_t x = 0; x < bmp.Width(); ++x) out.push_back(bmp.Pixel(x, y));
  return out;
}

struct BitmapCase {
  const char* name;
  std::string bytes;
  int32_t width, height;
  std::vector<TColor> expected;
  TPixelFormat format;
};

DibSpec Indexed(int bpp, bool topDown = false) {
  DibSpec d;
  d.width = 3;
  d.height = topDown ? -2 : 2;
  d.bpp = static_cast<uint16_t>(bpp);
  d.palette = kSixColors;
  d.palette.resize(size_t{1} << std::min(bpp, 8), clBlack);
  d.pixels = PackIndexes(kPictureIndexes, bpp, topDown);
  return d;
}

std::vector<BitmapCase> Cases() {
  std::vector<BitmapCase> cases;
  const auto picture = Flatten(kPicture);

  {  // 1 bit: black and white only
    DibSpec d;
    d.width = 3, d.height = 2, d.bpp = 1, d.palette = {clBlack, clWhite};
    d.pixels = PackIndexes({{0, 1, 0}, {1, 1, 0}}, 1, false);
    cases.push_back({"1 bit, info header", BuildBmp(d), 3, 2,
                     {clBlack, clWhite, clBlack, clWhite, clWhite, clBlack}, TPixelFormat::pf1bit});
    d.headerSize = 12;
    cases.push_back({"1 bit, core header", BuildBmp(d), 3, 2,
                     {clBlack, clWhite, clBlack, clWhite, clWhite, clBlack}, TPixelFormat::pf1bit});
  }
  {
    DibSpec d;
    d.width = 3, d.height = 1, d.bpp = 2, d.palette = {clBlack, clRed, clLime, clBlue};
    d.pixels = PackIndexes({{3, 2, 1}}, 2, false);
    cases.push_back({"2 bits", BuildBmp(d), 3, 1, {clBlue, clLime, clRed}, TPixelFormat::pfCustom});
  }
  cases.push_back({"4 bits", BuildBmp(Indexed(4)), 3, 2, picture, TPixelFormat::pf4bit});
  {
    DibSpec d = Indexed(8);
    d.palette = kSixColors;
    d.colorsUsed = 6;
    cases.push_back({"8 bits, short colour table", BuildBmp(d), 3, 2, picture, TPixelFormat::pf8bit});
  }
  cases.push_back({"8 bits, top-down", BuildBmp(Indexed(8, true)), 3, 2, picture, TPixelFormat::pf8bit});
  {
    DibSpec d = Indexed(8);
    d.headerSize = 12;
    cases.push_back({"8 bits, core header", BuildBmp(d), 3, 2, picture, TPixelFormat::pf8bit});
    d.headerSize = 64;
    cases.push_back({"8 bits, OS/2 header", BuildBmp(d), 3, 2, picture, TPixelFormat::pf8bit});
  }
  {  // 5-5-5: 16 of 31 scales to 132
    DibSpec d;
    d.width = 3, d.height = 2, d.bpp = 16;
    d.pixels = PackValues({{0x7C00, 0x03E0, 0x001F}, {0x7FFF, 0x0000, 0x4210}}, 2, false);
    const TColor g = RGB(132, 132, 132);
    cases.push_back({"16 bits 5-5-5", BuildBmp(d), 3, 2, {clRed, clLime, clBlue, clWhite, clBlack, g},
                     TPixelFormat::pf15bit});
  }
  {  // 5-6-5 bit fields after an info header; 32 of 63 scales to 130
    DibSpec d;
    d.width = 3, d.height = 2, d.bpp = 16, d.compression = 3, d.masks = {0xF800, 0x07E0, 0x001F};
    d.pixels = PackValues({{0xF800, 0x07E0, 0x001F}, {0xFFFF, 0x0000, 0x8410}}, 2, false);
    const TColor g = RGB(132, 130, 132);
    cases.push_back({"16 bits 5-6-5 bit fields", BuildBmp(d), 3, 2, {clRed, clLime, clBlue, clWhite, clBlack, g},
                     TPixelFormat::pf16bit});
    d.headerSize = 52;
    cases.push_back({"16 bits bit fields, 52-byte header", BuildBmp(d), 3, 2,
                     {clRed, clLime, clBlue, clWhite, clBlack, g}, TPixelFormat::pf16bit});
  }
  {
    DibSpec d;
    d.width = 3, d.height = 2, d.bpp = 24;
    d.pixels = PackColors24(kPicture, false);
    cases.push_back({"24 bits", BuildBmp(d), 3, 2, picture, TPixelFormat::pf24bit});
    d.height = -2;
    d.pixels = PackColors24(kPicture, true);
    cases.push_back({"24 bits, top-down", BuildBmp(d), 3, 2, picture, TPixelFormat::pf24bit});
    d.headerSize = 124;
    cases.push_back({"24 bits, V5 header", BuildBmp(d), 3, 2, picture, TPixelFormat::pf24bit});
  }
  {  // 32 bits: B, G, R, unused
    DibSpec d;
    d.width = 3, d.height = 2, d.bpp = 32;
    std::vector<std::vector<uint32_t>> rows;
    for (const auto& r : kPicture) {
      rows.emplace_back();
      for (TColor c : r)
        rows.back().push_back(0xAA000000u | (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) |
                              GetBValue(c));
    }
    d.pixels = PackValues(rows, 4, false);
    cases.push_back({"32 bits", BuildBmp(d), 3, 2, picture, TPixelFormat::pf32bit});
    // V4 header with the channels in another order: R in the low byte, B in the third.
    d.headerSize = 108, d.compression = 3, d.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
    for (auto& r : rows)
      for (auto& v : r) v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFF) | ((v & 0xFF) << 16);
    d.pixels = PackValues(rows, 4, false);
    cases.push_back({"32 bits, V4 bit fields", BuildBmp(d), 3, 2, picture, TPixelFormat::pf32bit});
  }
  {  // RLE8 on a 4 x 3 picture: a run, an absolute run with padding, a move, end of bitmap.
    DibSpec d;
    d.width = 4, d.height = 3, d.bpp = 8, d.compression = 1;
    d.palette = {clBlack, clRed, clLime, clBlue};
    d.colorsUsed = 4;
    d.pixels = std::string("\x04\x01\x00\x00"                 // bottom row: 4 x red, end of line
                           "\x00\x03\x02\x03\x02\x00"         // absolute: green blue green, pad
                           "\x01\x01\x00\x00"                 // 1 x red, end of line
                           "\x00\x02\x02\x00"                 // move 2 right
                           "\x02\x03\x00\x01",                // 2 x blue, end of bitmap
                           22);
    cases.push_back({"RLE8", BuildBmp(d), 4, 3,
                     {clBlack, clBlack, clBlue, clBlue, clLime, clBlue, clLime, clRed, clRed, clRed, clRed, clRed},
                     TPixelFormat::pf8bit});
  }
  {  // RLE4 on a 5 x 2 picture
    DibSpec d;
    d.width = 5, d.height = 2, d.bpp = 4, d.compression = 2;
    d.palette = {clBlack, clRed, clLime, clBlue};
    d.colorsUsed = 4;
    d.pixels = std::string("\x05\x12\x00\x00"      // bottom: red green red green red
                           "\x00\x03\x32\x10"      // absolute: blue green red (2 bytes, no pad)
                           "\x02\x33\x00\x01",     // 2 x blue, end of bitmap
                           12);
    cases.push_back({"RLE4", BuildBmp(d), 5, 2,
                     {clBlue, clLime, clRed, clBlue, clBlue, clRed, clLime, clRed, clLime, clRed},
                     TPixelFormat::pf4bit});
  }
  {  // The file header's pixel offset is honoured when it points past the colour table...
    DibSpec d = Indexed(4);
    cases.push_back({"pixel offset past a gap", BuildBmp(d, -1, std::string(10, '\x77')), 3, 2, picture,
                     TPixelFormat::pf4bit});
    // ...and ignored when it points outside the file or into the header.
    cases.push_back({"pixel offset outside the file", BuildBmp(d, 0x7FFFFFF0), 3, 2, picture, TPixelFormat::pf4bit});
    cases.push_back({"pixel offset inside the header", BuildBmp(d, 20), 3, 2, picture, TPixelFormat::pf4bit});
  }
  return cases;
}

TEST(BitmapDecoding, FixturesDecodeToTheirPixels) {
  for (const BitmapCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    TBitmap bmp;
    TMemoryStream stream(c.bytes);
    ASSERT_NO_THROW(bmp.LoadFromStream(stream));
    EXPECT_EQ(bmp.Width(), c.width);
    EXPECT_EQ(bmp.Height(), c.height);
    EXPECT_EQ(PixelsOf(bmp), c.expected);
    EXPECT_EQ(bmp.PixelFormat(), c.format);
  }
}

TEST(BitmapDecoding, DibWithoutFileHeader) {
  TBitmap bmp;
  bmp.LoadFromDIB(test::BuildDib(Indexed(8)));
  EXPECT_EQ(PixelsOf(bmp), Flatten(kPicture));
}

TEST(BitmapDecoding, DeviceDependentBitsAreTopDownWithEvenRows) {
  TBitmap bmp;
  // 10 pixels at 1 bit: two bytes a row, already even.
  bmp.LoadFromDDB(10, 2, 1, 1, std::string("\xC0\x40\x00\x00", 4));
  ASSERT_EQ(bmp.Width(), 10);
  EXPECT_EQ(bmp.Pixel(0, 0), clWhite);
  EXPECT_EQ(bmp.Pixel(1, 0), clWhite);
  EXPECT_EQ(bmp.Pixel(2, 0), clBlack);
  EXPECT_EQ(bmp.Pixel(9, 0), clWhite);
  EXPECT_EQ(bmp.Pixel(0, 1), clBlack);
  // 3 pixels at 24 bits: 9 bytes padded to 10.
  bmp.LoadFromDDB(3, 2, 1, 24, PackColors24(kPicture, true, 2));
  EXPECT_EQ(PixelsOf(bmp), Flatten(kPicture));
  // 4 bits use the display's 16 standard colours.
  bmp.LoadFromDDB(2, 1, 1, 4, std::string("\x9C", 2));
  EXPECT_EQ(bmp.Pixel(0, 0), clRed);
  EXPECT_EQ(bmp.Pixel(1, 0), clBlue);
  EXPECT_THROW(bmp.LoadFromDDB(3, 2, 2, 1, std::string(8, '\0')), EInvalidGraphic);  // planes
  EXPECT_TRUE(bmp.Empty());
  EXPECT_THROW(bmp.LoadFromDDB(3, 2, 1, 24, std::string(18, '\0')), EInvalidGraphic);  // 19 needed
  EXPECT_THROW(bmp.LoadFromDDB(-3, 2, 1, 24, std::string(100, '\0')), EInvalidGraphic);
  EXPECT_THROW(bmp.LoadFromDDB(60000, 60000, 1, 1, std::string(100, '\0')), EInvalidGraphic);
}

std::string WithU32(std::string s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}
std::string WithU16(std::string s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
  return s;
}

TEST(BitmapDecoding, TruncatedAndHostileHeadersAreRejected) {
  DibSpec d;
  d.width = 3, d.height = 2, d.bpp = 24;
  d.pixels = PackColors24(kPicture, false);
  const std::string good = BuildBmp(d);
  // File offsets: width 18, height 22, bit count 28, compression 30, image size 34, colours used 46.
  const std::vector<std::pair<const char*, std::string>> bad = {
      {"signature only", "BM"},
      {"file header only", good.substr(0, 14)},
      {"header cut short", good.substr(0, 30)},
      {"not a bitmap", "GIF89a" + std::string(60, '\0')},
      {"header size 0", WithU32(good, 14, 0)},
      {"header size 13", WithU32(good, 14, 13)},
      {"header size past the data", WithU32(good, 14, 200)},
      {"header size huge", WithU32(good, 14, 0xFFFFFFF0)},
      {"width 0", WithU32(good, 18, 0)},
      {"negative width", WithU32(good, 18, static_cast<uint32_t>(-3))},
      {"height 0", WithU32(good, 22, 0)},
      {"most negative height", WithU32(good, 22, static_cast<uint32_t>(INT32_MIN))},
      {"side too long", WithU32(good, 18, 70000)},
      {"too many pixels", WithU32(WithU32(good, 18, 60000), 22, 60000)},
      {"bit count 0", WithU16(good, 28, 0)},
      {"bit count 3", WithU16(good, 28, 3)},
      {"bit count 64", WithU16(good, 28, 64)},
      {"embedded JPEG", WithU32(good, 30, 4)},
      {"embedded PNG", WithU32(good, 30, 5)},
      {"unknown compression", WithU32(good, 30, 99)},
      {"RLE8 at 24 bits", WithU32(good, 30, 1)},
      {"bit fields at 24 bits", WithU32(good, 30, 3)},
      {"pixels cut short", good.substr(0, good.size() - 8)},
      {"larger than its pixels", WithU32(good, 22, 3)},
  };
  for (const auto& [name, bytes] : bad) {
    SCOPED_TRACE(name);
    TBitmap bmp(2, 2);
    EXPECT_THROW(bmp.LoadFromBytes(bytes), EInvalidGraphic);
    EXPECT_TRUE(bmp.Empty());
  }
  // An 8-bit file whose colour table runs past the end, and bit fields without their masks.
  DibSpec p = Indexed(8);
  EXPECT_THROW(pictures::DecodeDib(test::BuildDib(p).substr(0, 100)), EInvalidGraphic);
  DibSpec m;
  m.width = 1, m.height = 1, m.bpp = 16, m.compression = 3;
  EXPECT_THROW(pictures::DecodeDib(test::BuildDib(m).substr(0, 44)), EInvalidGraphic);
  // OS/2 Huffman coding shares the number of bit fields.
  DibSpec o = Indexed(8);
  o.headerSize = 64, o.compression = 3;
  EXPECT_THROW(pictures::DecodeDib(test::BuildDib(o)), EInvalidGraphic);
}

TEST(BitmapDecoding, OddBitMasksScaleWithinRange) {
  // A mask spanning bits 0 and 31 (found by the fuzz run), an empty mask and a 1-bit mask.
  DibSpec d;
  d.width = 1, d.height = 1, d.bpp = 32, d.compression = 3, d.masks = {0x80000001, 0, 0x00000100};
  d.pixels = PackValues({{0x80000101}}, 4, false);
  TBitmap bmp;
  ASSERT_NO_THROW(bmp.LoadFromBytes(BuildBmp(d)));
  // Bits 0 and 31 set of a channel spanning 32 bits read as its middle value.
  EXPECT_EQ(bmp.Pixel(0, 0), RGB(128, 0, 255));
}

TEST(BitmapDecoding, RunLengthCodesOutsideTheBitmapAreClipped) {
  DibSpec d;
  d.width = 2, d.height = 2, d.bpp = 8, d.compression = 1;
  d.palette = {clBlack, clRed};
  d.colorsUsed = 2;
  // A run far past the edge, a move off the bitmap, an absolute run longer than the data.
  d.pixels = std::string("\xFF\x01\x00\x02\xFF\x00\x01\x01\x00\x00\x00\xFF\x01\x01", 14);
  TBitmap bmp;
  ASSERT_NO_THROW(bmp.LoadFromBytes(BuildBmp(d)));
  EXPECT_EQ(bmp.Pixel(0, 1), clRed);
  EXPECT_EQ(bmp.Pixel(1, 1), clRed);
  // A huge RLE picture from a few bytes is still bounded by the pixel limit.
  d.width = 60000, d.height = 60000;
  EXPECT_THROW(bmp.LoadFromBytes(BuildBmp(d)), EInvalidGraphic);
  EXPECT_THROW(pictures::DecodeDib(test::BuildDib(d), -1, 1000), EInvalidGraphic);
}

TEST(Bitmap, SizeSettersCropOrPadWithWhite) {
  TBitmap bmp;
  DibSpec d;
  d.width = 3, d.height = 2, d.bpp = 24;
  d.pixels = PackColors24(kPicture, false);
  bmp.LoadFromBytes(BuildBmp(d));
  int changes = 0;
  bmp.OnChange = [&] { ++changes; };
  bmp.SetWidth(2);
  EXPECT_EQ(PixelsOf(bmp), (std::vector<TColor>{clRed, clLime, clWhite, clBlack}));
  bmp.SetHeight(3);
  EXPECT_EQ(PixelsOf(bmp), (std::vector<TColor>{clRed, clLime, clWhite, clBlack, clWhite, clWhite}));
  bmp.SetSize(3, 1);
  EXPECT_EQ(PixelsOf(bmp), (std::vector<TColor>{clRed, clLime, clWhite}));
  EXPECT_EQ(changes, 3);
  bmp.SetWidth(3);  // unchanged: no notice
  EXPECT_EQ(changes, 3);
  bmp.SetWidth(-5);
  EXPECT_TRUE(bmp.Empty());
  EXPECT_THROW(bmp.SetSize(100000, 1), EInvalidGraphic);
  EXPECT_THROW(bmp.SetSize(50000, 50000), EInvalidGraphic);
}

TEST(Bitmap, PixelAccessAndFormat) {
  TBitmap bmp(2, 2);
  EXPECT_EQ(bmp.Pixel(1, 1), clWhite);
  bmp.SetPixel(1, 0, clRed);
  bmp.SetPixel(5, 0, clBlue);  // outside: ignored
  EXPECT_EQ(bmp.Pixel(1, 0), clRed);
  EXPECT_EQ(bmp.Pixel(2, 0), -1);
  EXPECT_EQ(bmp.Pixel(0, -1), -1);
  const uint8_t* row = bmp.ScanLine(0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row[3], 255);
  EXPECT_EQ(row[4], 0);
  EXPECT_EQ(bmp.ScanLine(2), nullptr);
  bmp.SetPixel(0, 1, clWindow);  // system colours resolve to RGB
  EXPECT_EQ(bmp.Pixel(0, 1), ColorToRGB(clWindow));

  TBitmap gray;
  gray.LoadFromBytes(BuildBmp(Indexed(4)));
  EXPECT_EQ(gray.PixelFormat(), TPixelFormat::pf4bit);
  gray.SetPixelFormat(TPixelFormat::pf24bit);
  EXPECT_EQ(gray.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(PixelsOf(gray), Flatten(kPicture));
  EXPECT_THROW(gray.SetPixelFormat(TPixelFormat::pf8bit), EInvalidGraphic);
}

TEST(Bitmap, SavesAs24BitBmpAndReadsItBack) {
  TBitmap bmp;
  bmp.LoadFromBytes(BuildBmp(Indexed(8)));
  TMemoryStream out;
  bmp.SaveToStream(out);
  const std::string& bytes = out.Data();
  ASSERT_EQ(bytes.size(), 54u + 2 * 12);  // 3 pixels = 9 bytes, padded to 12
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_EQ(static_cast<uint8_t>(bytes[28]), 24);
  TBitmap back;
  out.SetPosition(0);
  back.LoadFromStream(out);
  EXPECT_EQ(PixelsOf(back), Flatten(kPicture));

  TBitmap empty;
  TMemoryStream none;
  empty.SaveToStream(none);
  EXPECT_EQ(none.Size(), 0);
  TMemoryStream blank;
  bmp.LoadFromStream(blank);  // an empty stream empties the bitmap
  EXPECT_TRUE(bmp.Empty());
}

TEST(Bitmap, AssignAndCloneCopyThePixels) {
  TBitmap a;
  a.LoadFromBytes(BuildBmp(Indexed(8)));
  TBitmap b;
  b.Assign(a);
  a.SetPixel(0, 0, clBlack);
  EXPECT_EQ(b.Pixel(0, 0), clRed);
  auto c = b.Clone();
  EXPECT_EQ(c->Width(), 3);
  EXPECT_EQ(static_cast<TBitmap&>(*c).Pixel(2, 1), kGray);

  // Copies share their pixels until one changes them: a change through any path (a pixel, a
  // scan line, a size) reaches only the bitmap it is made on.
  TBitmap& copy = static_cast<TBitmap&>(*c);
  EXPECT_EQ(copy.Bits().data(), b.Bits().data());
  copy.SetPixel(0, 0, clBlack);
  EXPECT_EQ(b.Pixel(0, 0), clRed);
  EXPECT_NE(copy.Bits().data(), b.Bits().data());
  auto d = b.Clone();
  static_cast<TBitmap&>(*d).ScanLine(1)[0] = 0;
  EXPECT_EQ(b.Pixel(0, 1), static_cast<TBitmap&>(*c).Pixel(0, 1));
  EXPECT_NE(b.ScanLine(1)[0], 0);
  auto e = b.Clone();
  static_cast<TBitmap&>(*e).SetSize(1, 1);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Bits().size(), 3u * 3u * 2u);
}

TEST(Bitmap, DevicePixels) {
  TBitmap bmp(2, 1);
  bmp.SetPixel(0, 0, clRed);
  bmp.SetPixel(1, 0, clBlue);
  const TDeviceBitmap d = ToDeviceBitmap(bmp);
  ASSERT_EQ(d.Pixels.size(), 2u);
  EXPECT_EQ(d.Pixels[0], 0xFF0000u);
  EXPECT_EQ(d.Pixels[1], 0x0000FFu);
}

}  // namespace
}  // namespace kelvra
