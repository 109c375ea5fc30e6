// A bounded random-mutation run over every picture decoder: valid seeds are damaged byte by
// byte, cut, stretched and given hostile header values; each decoder must either succeed or
// raise its own error, and the metafile player must play whatever loads without failing. Under the sanitizer build this also proves no read leaves the data.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "jpeg_fixtures.h"
#include "metafile_records.h"
#include "picture_fixtures.h"
#include "platform/pictures/bitmap.h"
#include "platform/pictures/bmp_decoder.h"
#include "platform/pictures/jpeg_image.h"
#include "platform/pictures/metafile.h"
#include "platform/pictures/metafile_player.h"
#include "platform/measuring_device.h"

namespace kelvra {
namespace {

// Small enough that a mutated size field cannot make each round allocate much.
constexpr int64_t kFuzzMaxPixels = 1 << 18;
constexpr auto kBudget = std::chrono::seconds(3);
constexpr int kMaxRounds = 300000;

std::vector<std::string> BitmapSeeds() {
  std::vector<std::string> seeds;
  for (int bpp : {1, 4, 8}) {
    test::DibSpec d;
    d.width = 5, d.height = 3, d.bpp = static_cast<uint16_t>(bpp);
    d.palette.assign(size_t{1} << bpp, clRed);
    d.pixels = test::PackIndexes({{1, 0, 1, 0, 1}, {0, 1, 0, 1, 0}, {1, 1, 1, 1, 1}}, bpp, false);
    seeds.push_back(test::BuildBmp(d));
    d.headerSize = 12;
    seeds.push_back(test::BuildBmp(d));
  }
  test::DibSpec rgb;
  rgb.width = 3, rgb.height = -2, rgb.bpp = 24;
  rgb.pixels = test::PackColors24({{clRed, clLime, clBlue}, {clWhite, clBlack, clGray}}, true);
  seeds.push_back(test::BuildBmp(rgb));
  rgb.headerSize = 124;
  seeds.push_back(test::BuildBmp(rgb));
  test::DibSpec fields;
  fields.width = 2, fields.height = 2, fields.bpp = 16, fields.compression = 3;
  fields.masks = {0xF800, 0x07E0, 0x001F};
  fields.pixels = test::PackValues({{1, 2}, {3, 4}}, 2, false);
  seeds.push_back(test::BuildBmp(fields));
  test::DibSpec rle8;
  rle8.width = 4, rle8.height = 3, rle8.bpp = 8, rle8.compression = 1, rle8.palette = {clBlack, clRed, clLime, clBlue};
  rle8.pixels = std::string("\x04\x01\x00\x00\x00\x03\x02\x03\x02\x00\x01\x01\x00\x00\x00\x02\x02\x00\x02\x03\x00\x01", 22);
  seeds.push_back(test::BuildBmp(rle8));
  test::DibSpec rle4 = rle8;
  rle4.bpp = 4, rle4.compression = 2;
  rle4.pixels = std::string("\x05\x12\x00\x00\x00\x03\x32\x10\x02\x33\x00\x01", 12);
  seeds.push_back(test::BuildBmp(rle4));
  return seeds;
}

std::vector<std::string> JpegSeeds() {
  std::string gray, rgb, cmyk;
  for (int i = 0; i < 16 * 16; ++i) {
    gray.push_back(static_cast<char>(i));
    rgb += std::string{static_cast<char>(i), static_cast<char>(255 - i), static_cast<char>(i * 7)};
    cmyk += std::string{static_cast<char>(i), 0, static_cast<char>(i * 3), static_cast<char>(200)};
  }
  return {test::EncodeJpeg(16, 16, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, gray),
          test::EncodeJpeg(16, 16, 3, JCS_RGB, JCS_YCbCr, rgb),
          test::EncodeJpeg(16, 16, 3, JCS_RGB, JCS_YCbCr, rgb, true),
          test::EncodeJpeg(16, 16, 4, JCS_CMYK, JCS_YCCK, cmyk)};
}

std::vector<std::string> MetafileSeeds() {
  return {MakePlaceableHeader(0, 0, 1440, 720, 1440) + test::WmfRecords(), test::WmfRecords(),
          test::BuildEmf(2540, 1270), test::SampleWmf(), test::SampleEmf().Build(2540, 1270)};
}

class Mutator {
 public:
  explicit Mutator(uint32_t seed) : rng_(seed) {}
  size_t Below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

  std::string Mutate(std::string s) {
    const int steps = 1 + static_cast<int>(Below(4));
    for (int i = 0; i < steps; ++i) {
      switch (Below(7)) {
        case 0:  // flip one bit
          if (!s.empty()) s[Below(s.size())] ^= static_cast<char>(1 << Below(8));
          break;
        case 1:  // a random byte
          if (!s.empty()) s[Below(s.size())] = static_cast<char>(Below(256));
          break;
        case 2: {  // a hostile 16- or 32-bit value, mostly in the headers
          static constexpr uint32_t kValues[] = {0, 1, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF,
                                                 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 40, 124, 12};
          const uint32_t v = kValues[Below(std::size(kValues))];
          const size_t width = Below(2) ? 4 : 2;
          const size_t limit = std::min<size_t>(s.size(), Below(2) ? 160 : s.size());
          if (limit < width) break;
          const size_t at = Below(limit - width + 1);
          for (size_t b = 0; b < width; ++b) s[at + b] = static_cast<char>((v >> (8 * b)) & 0xFF);
          break;
        }
        case 3:  // cut
          s.resize(Below(s.size() + 1));
          break;
        case 4: {  // repeat a slice
          if (s.empty()) break;
          const size_t at = Below(s.size());
          s.insert(Below(s.size()), s.substr(at, 1 + Below(64)));
          break;
        }
        case 5:  // erase a slice
          if (!s.empty()) s.erase(Below(s.size()), 1 + Below(16));
          break;
        default:  // junk at the end
          s.append(Below(32), static_cast<char>(Below(256)));
          break;
      }
    }
    return s;
  }

 private:
  std::mt19937 rng_;
};

TEST(PictureFuzz, DecodersSurviveMutatedInput) {
  const auto bitmaps = BitmapSeeds();
  const auto jpegs = JpegSeeds();
  const auto metafiles = MetafileSeeds();
  Mutator m(20261214);
  TMeasuringDevice device(TDeviceSpec{});
  TMetafilePlayLimits playLimits;
  playLimits.MaxPoints = 200'000;
  playLimits.MaxBitmapPixels = kFuzzMaxPixels;
  const auto start = std::chrono::steady_clock::now();
  int rounds = 0, decoded = 0;
  // A fixed minimum keeps the checks below independent of the machine's speed; the budget only
  // bounds the extra rounds a fast machine adds.
  for (; rounds < 600 || (rounds < kMaxRounds && std::chrono::steady_clock::now() - start < kBudget); ++rounds) {
    switch (rounds % 5) {
      case 0:
      case 1: {
        const std::string data = m.Mutate(bitmaps[m.Below(bitmaps.size())]);
        try {
          pictures::DecodeBmpFile(data, kFuzzMaxPixels);
          ++decoded;
        } catch (const EInvalidGraphic&) {
        }
        try {
          pictures::DecodeDib(data.size() > 14 ? data.substr(14) : data, static_cast<int64_t>(m.Below(200)) - 20,
                              kFuzzMaxPixels);
        } catch (const EInvalidGraphic&) {
        }
        break;
      }
      case 2: {
        const std::string data = m.Mutate(jpegs[m.Below(jpegs.size())]);
        TBitmap bmp;
        std::string error;
        if (DecodeJpeg(data, bmp, error, nullptr, kFuzzMaxPixels)) ++decoded;
        break;
      }
      case 3: {
        // Containers, then the records of those that load, played onto a device.
        TMetafile mf;
        try {
          mf.LoadFromBytes(m.Mutate(metafiles[m.Below(metafiles.size())]));
          ++decoded;
        } catch (const EInvalidGraphic&) {
          break;
        }
        PlayMetafile(device, mf, TRect{0, 0, 300, 200}, playLimits);
        break;
      }
      default: {
        const int32_t sizes[] = {0, 1, 2, 3, 7, 16, -1, 300, 70000};
        const int32_t depths[] = {0, 1, 2, 4, 8, 16, 24, 32, 33};
        const std::string bits = m.Mutate(std::string(m.Below(80), '\x5A'));
        try {
          pictures::DecodeDdb(sizes[m.Below(std::size(sizes))], sizes[m.Below(std::size(sizes))],
                              m.Below(4) ? 1 : 2, depths[m.Below(std::size(depths))], bits, kFuzzMaxPixels);
        } catch (const EInvalidGraphic&) {
        }
        break;
      }
    }
  }
  // The run is bounded by time; it must still have covered a meaningful number of inputs,
  // and the mutations must leave some inputs decodable.
  EXPECT_GT(rounds, 500);
  EXPECT_GT(decoded, 10);
}

}  // namespace
}  // namespace kelvra
