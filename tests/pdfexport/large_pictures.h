#pragma once
// Documents of large pictures that several picture tests convert: RTF files of embedded bitmaps
// that are small as data and decode to 4000 x 4000 pixels.
#include <cstdint>
#include <string>

namespace kelvra::test {

inline void AppendLe(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A 1 KB bitmap (a DIB without file header) that decodes to 4000 x 4000 pixels; with distinct
// the palette is the picture's own, so that no two such pictures are the same data.
inline std::string LargeRleDib(int i, bool distinct) {
  std::string dib;
  for (uint32_t v : {40u, 4000u, 4000u}) AppendLe(dib, v, 4);
  AppendLe(dib, 1, 2);
  AppendLe(dib, 8, 2);
  for (uint32_t v : {1u, 2u, 2835u, 2835u, 256u, 0u}) AppendLe(dib, v, 4);
  const char entry[4] = {static_cast<char>(distinct ? i % 256 : 0), static_cast<char>(distinct ? i / 256 : 0), '\xff',
                         0};
  for (int k = 0; k < 256; ++k) dib.append(entry, 4);
  return dib + std::string("\x00\x01", 2);  // the end of the bitmap at once
}

// An RTF file of n such embedded bitmaps between ALPHA and OMEGA.
inline std::string ManyLargePictures(int n, bool distinct) {
  std::string rtf = "{\\rtf1\\ansi ALPHA ";
  static const char* hex = "0123456789abcdef";
  for (int i = 0; i < n; ++i) {
    rtf += "{\\pict\\dibitmap0 ";
    for (const char ch : LargeRleDib(i, distinct)) rtf += {hex[static_cast<uint8_t>(ch) >> 4], hex[static_cast<uint8_t>(ch) & 15]};
    rtf += "}";
  }
  return rtf + "OMEGA\\par}";
}

}  // namespace kelvra::test
