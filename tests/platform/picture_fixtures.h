#pragma once
// Small pictures built byte by byte for the picture tests: bitmap files of every layout, JPEGs
// made with libjpeg's own compressor, and metafile containers.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/colors.h"

namespace kelvra::test {

inline void Put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

struct DibSpec {
  uint32_t headerSize = 40;  // 12 core, 16..64 OS/2, 40 info, 52/56, 108 V4, 124 V5
  int32_t width = 0;
  int32_t height = 0;        // negative: rows top-down
  uint16_t bpp = 24;
  uint32_t compression = 0;  // 0 RGB, 1 RLE8, 2 RLE4, 3 bit fields
  uint32_t colorsUsed = 0;
  uint32_t imageSize = 0;
  std::vector<TColor> palette;   // written as the colour table
  std::vector<uint32_t> masks;   // after a 40-byte header, or inside longer ones
  std::string pixels;            // the pixel data as stored
};

// A DIB: header, masks, colour table, pixels.
inline std::string BuildDib(const DibSpec& d) {
  std::string s;
  Put32(s, d.headerSize);
  if (d.headerSize == 12) {
    Put16(s, static_cast<uint32_t>(d.width));
    Put16(s, static_cast<uint32_t>(d.height));
    Put16(s, 1);
    Put16(s, d.bpp);
  } else {
    Put32(s, static_cast<uint32_t>(d.width));
    Put32(s, static_cast<uint32_t>(d.height));
    Put16(s, 1);
    Put16(s, d.bpp);
    const uint32_t fields[] = {d.compression, d.imageSize, 2835, 2835, d.colorsUsed, 0};
    for (uint32_t f : fields) Put32(s, f);
    // Masks inside the header (52, 56, 108, 124 bytes); the rest of the header is zero.
    if (d.headerSize > 40)
      for (size_t i = 0; i < d.masks.size() && s.size() + 4 <= d.headerSize; ++i) Put32(s, d.masks[i]);
    s.resize(d.headerSize, '\0');
    if (d.headerSize == 40)
      for (uint32_t m : d.masks) Put32(s, m);
  }
  for (TColor c : d.palette) {
    s.push_back(static_cast<char>(GetBValue(c)));
    s.push_back(static_cast<char>(GetGValue(c)));
    s.push_back(static_cast<char>(GetRValue(c)));
    if (d.headerSize != 12) s.push_back('\0');
  }
  return s + d.pixels;
}

// A BMP file: the file header in front of the DIB; offBits -1 computes the true offset.
inline std::string BuildBmp(const DibSpec& d, int64_t offBits = -1, std::string gap = {}) {
  std::string dib = BuildDib(d);
  const size_t pixelsAt = dib.size() - d.pixels.size();
  dib.insert(pixelsAt, gap);
  std::string s = "BM";
  Put32(s, static_cast<uint32_t>(14 + dib.size()));
  Put32(s, 0);
  Put32(s, offBits < 0 ? static_cast<uint32_t>(14 + pixelsAt + gap.size()) : static_cast<uint32_t>(offBits));
  return s + dib;
}

// Packs rows of palette indexes (top row first) into stored rows of bpp bits, each padded to
// `align` bytes, bottom-up unless topDown.
inline std::string PackIndexes(const std::vector<std::vector<int>>& rows, int bpp, bool topDown, int align = 4) {
  std::string out;
  for (size_t r = 0; r < rows.size(); ++r) {
    const auto& row = rows[topDown ? r : rows.size() - 1 - r];
    std::string bytes((row.size() * static_cast<size_t>(bpp) + 7) / 8, '\0');
    for (size_t x = 0; x < row.size(); ++x) {
      const size_t bit = x * static_cast<size_t>(bpp);
      bytes[bit / 8] = static_cast<char>(static_cast<uint8_t>(bytes[bit / 8]) |
                                         (row[x] << (8 - bpp - static_cast<int>(bit % 8))));
    }
    while (bytes.size() % static_cast<size_t>(align)) bytes.push_back('\0');
    out += bytes;
  }
  return out;
}

// Stored rows of 16- or 32-bit values (top row first given), padded to 4 bytes, bottom-up
// unless topDown.
inline std::string PackValues(const std::vector<std::vector<uint32_t>>& rows, int bytesPerPixel, bool topDown) {
  std::string out;
  for (size_t r = 0; r < rows.size(); ++r) {
    const auto& row = rows[topDown ? r : rows.size() - 1 - r];
    std::string bytes;
    for (uint32_t v : row)
      for (int i = 0; i < bytesPerPixel; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    while (bytes.size() % 4) bytes.push_back('\0');
    out += bytes;
  }
  return out;
}

// 24-bit rows (B, G, R per pixel) from colours, top row first given.
inline std::string PackColors24(const std::vector<std::vector<TColor>>& rows, bool topDown, int align = 4) {
  std::string out;
  for (size_t r = 0; r < rows.size(); ++r) {
    const auto& row = rows[topDown ? r : rows.size() - 1 - r];
    std::string bytes;
    for (TColor c : row) {
      bytes.push_back(static_cast<char>(GetBValue(c)));
      bytes.push_back(static_cast<char>(GetGValue(c)));
      bytes.push_back(static_cast<char>(GetRValue(c)));
    }
    while (bytes.size() % static_cast<size_t>(align)) bytes.push_back('\0');
    out += bytes;
  }
  return out;
}

// A minimal EMF: header record with the frame in 0.01 mm, and the end-of-file record.
inline std::string BuildEmf(int32_t frameRight, int32_t frameBottom) {
  std::string s;
  Put32(s, 1);    // EMR_HEADER
  Put32(s, 108);  // header record size
  for (int32_t v : {0, 0, 99, 49}) Put32(s, static_cast<uint32_t>(v));                  // bounds
  for (int32_t v : {0, 0, frameRight, frameBottom}) Put32(s, static_cast<uint32_t>(v));  // frame
  Put32(s, 0x464D4520);
  Put32(s, 0x10000);
  Put32(s, 108 + 20);  // total bytes
  Put32(s, 2);         // records
  Put16(s, 1);         // handles
  Put16(s, 0);
  Put32(s, 0);  // description length
  Put32(s, 0);  // description offset
  Put32(s, 0);  // palette entries
  for (int32_t v : {1024, 768, 320, 240}) Put32(s, static_cast<uint32_t>(v));
  s.resize(108, '\0');
  Put32(s, 14);  // EMR_EOF
  Put32(s, 20);
  Put32(s, 0);
  Put32(s, 16);
  Put32(s, 20);
  return s;
}

// A WMF's records without placeable header: the METAHEADER and the end-of-file record.
inline std::string WmfRecords() {
  std::string s;
  Put16(s, 1);       // in memory
  Put16(s, 9);       // header words
  Put16(s, 0x0300);  // version
  Put32(s, 12);      // total words: header 9 + end record 3
  Put16(s, 0);       // objects
  Put32(s, 3);       // largest record
  Put16(s, 0);
  Put32(s, 3);  // end-of-file record: size 3 words, function 0
  Put16(s, 0);
  return s;
}

}  // namespace kelvra::test
