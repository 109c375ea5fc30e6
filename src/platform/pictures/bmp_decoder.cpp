#include "platform/pictures/bmp_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>

#include "platform/pictures/byte_reader.h"

namespace kelvra::pictures {
namespace {

constexpr uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};
using Palette = std::array<Rgb, 256>;

[[noreturn]] void Fail(const std::string& why) { throw EInvalidGraphic("Invalid bitmap: " + why); }

// One colour channel described by a bit mask: its value scaled to 0..255.
class Channel {
 public:
  explicit Channel(uint32_t mask) : mask_(mask) {
    if (mask == 0) return;
    shift_ = std::countr_zero(mask);
    // Masks need not be contiguous: the channel spans from its lowest to its highest bit.
    max_ = (uint64_t{1} << std::bit_width(mask >> shift_)) - 1u;
  }
  uint8_t operator()(uint32_t pixel) const {
    if (mask_ == 0) return 0;
    const uint64_t v = (pixel & mask_) >> shift_;
    return static_cast<uint8_t>((v * 255u + max_ / 2) / max_);
  }
  uint32_t Mask() const { return mask_; }

 private:
  uint32_t mask_ = 0;
  int shift_ = 0;
  uint64_t max_ = 1;
};

DecodedImage NewImage(int64_t width, int64_t height, TPixelFormat format, int64_t maxPixels, Rgb fill = {}) {
  CheckPictureSize(width, height, maxPixels);
  DecodedImage img;
  img.width = static_cast<int32_t>(width);
  img.height = static_cast<int32_t>(height);
  img.format = format;
  img.rgb.resize(static_cast<size_t>(width * height * 3));
  if (fill.r || fill.g || fill.b)
    for (size_t i = 0; i < img.rgb.size(); i += 3) {
      img.rgb[i] = fill.r;
      img.rgb[i + 1] = fill.g;
      img.rgb[i + 2] = fill.b;
    }
  return img;
}

inline void Put(DecodedImage& img, int64_t x, int64_t row, Rgb c) {
  uint8_t* p = img.rgb.data() + (static_cast<size_t>(row) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 3;
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

// Reads pixel index x of a packed row of 1, 2, 4 or 8 bits per pixel.
inline uint8_t PackedIndex(const uint8_t* row, int64_t x, int bpp) {
  switch (bpp) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 2: return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
    case 4: return (row[x >> 1] >> (x & 1 ? 0 : 4)) & 15;
    default: return row[x];
  }
}

TPixelFormat FormatFor(int bpp, uint32_t greenMask) {
  switch (bpp) {
    case 1: return TPixelFormat::pf1bit;
    case 4: return TPixelFormat::pf4bit;
    case 8: return TPixelFormat::pf8bit;
    case 16: return greenMask == 0x07E0 ? TPixelFormat::pf16bit : TPixelFormat::pf15bit;
    case 24: return TPixelFormat::pf24bit;
    case 32: return TPixelFormat::pf32bit;
    default: return TPixelFormat::pfCustom;
  }
}

// Uncompressed rows (indexed, 16-, 24- or 32-bit). Every row must be present; only the padding
// of the last row may be missing, as some writers leave it off.
void DecodeRows(DecodedImage& img, ByteReader data, size_t offset, int bpp, bool topDown, const Palette& palette,
                const Channel& red, const Channel& green, const Channel& blue) {
  const uint64_t w = static_cast<uint64_t>(img.width), h = static_cast<uint64_t>(img.height);
  const uint64_t rowBytes = (w * static_cast<uint64_t>(bpp) + 7) / 8;
  const uint64_t stride = ((w * static_cast<uint64_t>(bpp) + 31) / 32) * 4;
  if (h == 0) return;
  const uint64_t needed = stride * (h - 1) + rowBytes;
  if (!data.Has(offset, static_cast<size_t>(needed))) Fail("pixel data is truncated");
  for (uint64_t y = 0; y < h; ++y) {
    const uint8_t* src = data.Bytes() + offset + y * stride;
    const int64_t row = static_cast<int64_t>(topDown ? y : h - 1 - y);
    for (uint64_t x = 0; x < w; ++x) {
      Rgb c;
      if (bpp <= 8) {
        c = palette[PackedIndex(src, static_cast<int64_t>(x), bpp)];
      } else if (bpp == 24) {
        const uint8_t* p = src + x * 3;
        c = {p[2], p[1], p[0]};
      } else {
        const uint8_t* p = src + x * static_cast<uint64_t>(bpp / 8);
        const uint32_t v = bpp == 16 ? static_cast<uint32_t>(p[0] | (p[1] << 8))
                                     : static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        c = {red(v), green(v), blue(v)};
      }
      Put(img, static_cast<int64_t>(x), row, c);
    }
  }
}

// Run-length encoded rows (RLE8 or RLE4). Pixels the codes skip keep colour 0 of the table;
// codes that reach outside the bitmap are clipped; data that ends early ends the picture.
void DecodeRle(DecodedImage& img, std::string_view rle, bool four, bool topDown, const Palette& palette) {
  const auto* d = reinterpret_cast<const uint8_t*>(rle.data());
  const size_t n = rle.size();
  const int64_t w = img.width, h = img.height;
  int64_t x = 0, y = 0;  // y counts rows in the order they are stored
  auto put = [&](uint8_t index) {
    if (x < w && y < h) Put(img, x, topDown ? y : h - 1 - y, palette[index]);
    ++x;
  };
  size_t pos = 0;
  while (pos + 1 < n && y < h) {
    const uint8_t count = d[pos], value = d[pos + 1];
    pos += 2;
    if (count > 0) {
      // Runs past the right edge draw nothing; do not spend time on them.
      const int64_t visible = std::max<int64_t>(0, std::min<int64_t>(count, w - x));
      for (int64_t i = 0; i < visible; ++i) put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
      x += count - visible;
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++y;
        break;
      case 1:  // end of bitmap
        return;
      case 2:  // move right and up
        if (pos + 1 >= n) return;
        x += d[pos];
        y += d[pos + 1];
        pos += 2;
        break;
      default: {  // absolute run of `value` pixels, padded to a 16-bit boundary
        const size_t bytes = four ? (value + 1u) / 2u : value;
        const size_t avail = std::min(bytes, n - pos);
        const size_t pixels = four ? std::min<size_t>(value, avail * 2) : avail;
        for (size_t i = 0; i < pixels; ++i) {
          const uint8_t b = d[pos + (four ? i / 2 : i)];
          if (x >= w) {
            x += static_cast<int64_t>(pixels - i);
            break;
          }
          put(four ? ((i & 1) ? b & 15 : b >> 4) : b);
        }
        if (avail < bytes) return;
        pos += bytes + (bytes & 1);
        break;
      }
    }
  }
}

}  // namespace

DecodedImage DecodeDib(std::string_view bytes, int64_t pixelOffset, int64_t maxPixels) {
  const ByteReader data(bytes);
  if (!data.Has(0, 4)) Fail("header is truncated");
  const uint32_t headerSize = data.U32(0);
  const bool core = headerSize == 12;
  // Windows headers are 40 (info), 52 and 56 (info with masks), 108 (V4) or 124 (V5) bytes;
  // OS/2 2.x headers anything from 16 to 64 bytes.
  const bool windows = headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 ||
                       headerSize == 124;
  const bool os2 = !windows && headerSize >= 16 && headerSize <= 64;
  if (!core && !windows && !os2) Fail("unknown header size " + std::to_string(headerSize));
  if (!data.Has(0, headerSize)) Fail("header is truncated");

  int64_t width, height;
  int bpp;
  uint32_t compression = BI_RGB, colorsUsed = 0;
  if (core) {
    width = data.U16(4);
    height = data.U16(6);
    bpp = data.U16(10);
  } else {
    width = data.S32(4);
    height = data.S32(8);
    bpp = data.U16(14);
    if (headerSize >= 20) compression = data.U32(16);
    if (headerSize >= 36) colorsUsed = data.U32(32);
    // OS/2 gives 3 and 4 other meanings (Huffman, RLE24) that documents never carry.
    if (os2 && compression != BI_RGB && compression != BI_RLE8 && compression != BI_RLE4)
      Fail("unsupported OS/2 compression");
  }
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0) Fail("empty or negative size");
  CheckPictureSize(width, height, maxPixels);

  if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    Fail("unsupported bit depth " + std::to_string(bpp));
  switch (compression) {
    case BI_RGB: break;
    case BI_RLE8: if (bpp != 8) Fail("RLE8 needs 8 bits per pixel"); break;
    case BI_RLE4: if (bpp != 4) Fail("RLE4 needs 4 bits per pixel"); break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS:
      if (bpp != 16 && bpp != 32) Fail("bit fields need 16 or 32 bits per pixel");
      break;
    default: Fail("unsupported compression " + std::to_string(compression));
  }

  // Colour masks: inside the longer headers, else right after a 40-byte header.
  size_t tableStart = headerSize;
  uint32_t masks[3] = {0, 0, 0};
  if (bpp == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (bpp == 32) {
    masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
  }
  if (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) {
    size_t at = 40;
    if (headerSize == 40) {
      const size_t maskBytes = compression == BI_ALPHABITFIELDS ? 16 : 12;
      if (!data.Has(40, maskBytes)) Fail("bit masks are truncated");
      tableStart += maskBytes;
    } else if (headerSize < 52) {
      Fail("bit fields without masks");
    }
    for (uint32_t& m : masks) m = data.U32(at), at += 4;
  }

  // Colour table: 4-byte entries (3 in core headers), as many as the header says but no more
  // than the depth can address and no more than the data holds before the pixels.
  const size_t entrySize = core ? 3 : 4;
  Palette palette{};
  size_t entries = 0;
  if (bpp <= 8) {
    const uint32_t maxEntries = 1u << bpp;
    entries = (colorsUsed == 0 || colorsUsed > maxEntries) ? maxEntries : colorsUsed;
  } else if (colorsUsed <= 256) {
    entries = colorsUsed;  // an optimisation hint for palette devices; skipped, not used
  }
  const bool offsetUsable = pixelOffset >= static_cast<int64_t>(tableStart) &&
                            pixelOffset <= static_cast<int64_t>(data.Size());
  if (offsetUsable) {
    entries = std::min(entries, (static_cast<size_t>(pixelOffset) - tableStart) / entrySize);
  } else if (!data.Has(tableStart, entries * entrySize)) {
    Fail("colour table is truncated");
  }
  if (bpp <= 8)
    for (size_t i = 0; i < entries; ++i) {
      const size_t at = tableStart + i * entrySize;
      palette[i] = {data.U8(at + 2), data.U8(at + 1), data.U8(at)};
    }
  const size_t pixels = offsetUsable ? static_cast<size_t>(pixelOffset) : tableStart + entries * entrySize;

  const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
  if (compression == BI_RLE8 || compression == BI_RLE4) {
    DecodedImage img = NewImage(width, height, FormatFor(bpp, 0), maxPixels, palette[0]);
    std::string_view rle = data.Sub(pixels, std::string_view::npos);
    const uint32_t imageSize = data.U32(20);
    if (imageSize != 0 && imageSize < rle.size()) rle = rle.substr(0, imageSize);
    DecodeRle(img, rle, compression == BI_RLE4, topDown, palette);
    return img;
  }
  // Uncompressed data must be present in full before anything is allocated for it.
  const uint64_t stride = ((static_cast<uint64_t>(width) * static_cast<uint64_t>(bpp) + 31) / 32) * 4;
  if (!data.Has(pixels, static_cast<size_t>(stride * static_cast<uint64_t>(height - 1))))
    Fail("pixel data is truncated");
  DecodedImage img = NewImage(width, height, FormatFor(bpp, green.Mask()), maxPixels);
  DecodeRows(img, data, pixels, bpp, topDown, palette, red, green, blue);
  return img;
}

DecodedImage DecodeBmpFile(std::string_view bytes, int64_t maxPixels) {
  const ByteReader data(bytes);
  if (!data.Has(0, 14 + 4)) Fail("file is truncated");
  if (data.U8(0) != 'B' || data.U8(1) != 'M') Fail("no bitmap file signature");
  // The file header's offset is relative to the file; the DIB starts 14 bytes in.
  const int64_t offBits = static_cast<int64_t>(data.U32(10)) - 14;
  return DecodeDib(bytes.substr(14), offBits, maxPixels);
}

DecodedImage DecodeDdb(int32_t width, int32_t height, int32_t planes, int32_t bitsPerPixel, std::string_view bits,
                       int64_t maxPixels) {
  if (planes != 1) Fail("device-dependent bitmaps with " + std::to_string(planes) + " planes are not supported");
  const int bpp = bitsPerPixel;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    Fail("unsupported bit depth " + std::to_string(bpp));
  if (width <= 0 || height <= 0) Fail("empty or negative size");
  CheckPictureSize(width, height, maxPixels);
  const ByteReader data(bits);
  const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
  const uint64_t rowBytes = (w * static_cast<uint64_t>(bpp) + 7) / 8;
  const uint64_t stride = (rowBytes + 1) & ~uint64_t{1};
  if (!data.Has(0, static_cast<size_t>(stride * (h - 1) + rowBytes))) Fail("pixel data is truncated");

  // A device bitmap has no colour table of its own: monochrome is black and white, the
  // indexed depths use the display's standard palette.
  Palette palette{};
  if (bpp == 1) {
    palette[1] = {255, 255, 255};
  } else if (bpp == 4 || bpp == 8) {
    static constexpr uint8_t kVga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                            {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                            {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                            {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    if (bpp == 4) {
      for (int i = 0; i < 16; ++i) palette[i] = {kVga[i][0], kVga[i][1], kVga[i][2]};
    } else {
      // The 20 static colours at both ends (the first and last eight of the VGA set plus the
      // four extra system colours), a 6x6x6 colour cube and a grey ramp between them.
      static constexpr uint8_t kStatic[20][3] = {
          {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
          {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
          {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
          {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
      for (int i = 0; i < 10; ++i) palette[i] = {kStatic[i][0], kStatic[i][1], kStatic[i][2]};
      for (int i = 0; i < 10; ++i) palette[246 + i] = {kStatic[10 + i][0], kStatic[10 + i][1], kStatic[10 + i][2]};
      for (int i = 0; i < 216; ++i)
        palette[10 + i] = {static_cast<uint8_t>((i / 36) * 51), static_cast<uint8_t>(((i / 6) % 6) * 51),
                           static_cast<uint8_t>((i % 6) * 51)};
      for (int i = 0; i < 20; ++i) {
        const auto v = static_cast<uint8_t>(8 + i * 12);
        palette[226 + i] = {v, v, v};
      }
    }
  }
  const Channel red5(0x7C00), green5(0x03E0), blue5(0x001F);
  DecodedImage img = NewImage(width, height, FormatFor(bpp, 0), maxPixels);
  for (uint64_t y = 0; y < h; ++y) {
    const uint8_t* src = data.Bytes() + y * stride;
    for (uint64_t x = 0; x < w; ++x) {
      Rgb c;
      if (bpp <= 8) {
        c = palette[PackedIndex(src, static_cast<int64_t>(x), bpp)];
      } else if (bpp == 16) {
        const uint32_t v = static_cast<uint32_t>(src[x * 2] | (src[x * 2 + 1] << 8));
        c = {red5(v), green5(v), blue5(v)};
      } else {
        const uint8_t* p = src + x * static_cast<uint64_t>(bpp / 8);
        c = {p[2], p[1], p[0]};
      }
      Put(img, static_cast<int64_t>(x), static_cast<int64_t>(y), c);
    }
  }
  return img;
}

}  // namespace kelvra::pictures
