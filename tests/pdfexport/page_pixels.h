#pragma once
// Pictures made for the export tests and pages read back as pixels: a red bitmap file to place,
// and where red lands on a page another reader renders.
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fake_engine_support.h"

namespace kelvra::test {

// A bitmap file (BMP, 24 bits) of width x height red pixels.
inline std::string RedBmpFile(int width, int height) {
  std::string bmp = "BM";
  auto le = [&bmp](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bmp += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  const int stride = (width * 3 + 3) / 4 * 4;
  le(static_cast<uint32_t>(54 + stride * height), 4);
  le(0, 4);
  le(54, 4);
  for (uint32_t v : {40u, static_cast<uint32_t>(width), static_cast<uint32_t>(height)}) le(v, 4);
  le(1, 2);
  le(24, 2);
  for (int i = 0; i < 6; ++i) le(0, 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) bmp += std::string("\x00\x00\xFF", 3);
    bmp += std::string(static_cast<size_t>(stride - width * 3), '\0');
  }
  return bmp;
}

// The pixels of a binary PPM (P6) file, 0x00RRGGBB each; empty when the file is not one.
inline std::vector<uint32_t> PpmPixels(const std::string& bytes) {
  std::istringstream in(bytes);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  if (magic != "P6" || w <= 0 || h <= 0 || max != 255) return {};
  std::vector<uint32_t> pixels;
  for (int i = 0; i < w * h; ++i) {
    unsigned char rgb[3];
    if (!in.read(reinterpret_cast<char*>(rgb), 3)) return {};
    pixels.push_back(uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2]);
  }
  return pixels;
}

// The box of the red pixels of a page rendered at 72 dpi (a letter page, 612 points wide):
// left, top, right, bottom, the last two exclusive; all -1 without red.
inline std::vector<int> RedBox(const std::string& pdf, int page, const std::string& ppm) {
  std::string out;
  if (RunCommand("mutool draw -q -r 72 -c rgb -F pnm -o '" + ppm + "' '" + pdf + "' " + std::to_string(page), out) != 0)
    return {-1, -1, -1, -1};
  const std::vector<uint32_t> pixels = PpmPixels(ReadFile(ppm));
  constexpr int kWidth = 612;
  int left = kWidth, top = 1 << 20, right = -1, bottom = -1;
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t p = pixels[i];
    if (((p >> 16) & 0xFF) < 200 || ((p >> 8) & 0xFF) > 60 || (p & 0xFF) > 60) continue;
    const int x = static_cast<int>(i % kWidth), y = static_cast<int>(i / kWidth);
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x + 1);
    bottom = std::max(bottom, y + 1);
  }
  if (right < 0) return {-1, -1, -1, -1};
  return {left, top, right, bottom};
}

}  // namespace kelvra::test
