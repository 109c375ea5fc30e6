#pragma once
// Small JPEGs made with libjpeg's own compressor, so the tests need no binary fixtures.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace kelvra::test {

// Runs libjpeg's compressor over the rows row(y) gives (a pointer to width x components bytes);
// tune, when given, sets the compressor up further just before it starts.
template <class Row>
std::string CompressJpeg(int width, int height, int components, J_COLOR_SPACE input, J_COLOR_SPACE stored, int quality,
                         bool progressive, Row row, void (*tune)(jpeg_compress_struct&) = nullptr) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  cinfo.in_color_space = input;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, stored);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  if (tune) tune(cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rowPointer = row(static_cast<int>(cinfo.next_scanline));
    jpeg_write_scanlines(&cinfo, &rowPointer, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::string out(reinterpret_cast<char*>(buffer), size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

// Encodes width x height pixels of `components` bytes each (in the colour space `input`),
// stored in the file as `stored`. Quality 100 keeps flat colours close to their values.
inline std::string EncodeJpeg(int width, int height, int components, J_COLOR_SPACE input, J_COLOR_SPACE stored,
                              const std::string& pixels, bool progressive = false) {
  return CompressJpeg(width, height, components, input, stored, 100, progressive, [&](int y) {
    return reinterpret_cast<JSAMPROW>(const_cast<char*>(pixels.data())) +
           static_cast<size_t>(y) * static_cast<size_t>(width * components);
  });
}

// A flat grey JPEG of any size, made one reused row at a time: a picture beyond the decoding
// limits costs a row of memory to make, and compresses to a few hundred kilobytes.
inline std::string EncodeFlatGrayJpeg(int width, int height, unsigned char level, bool progressive = false) {
  std::string row(static_cast<size_t>(width), static_cast<char>(level));
  return CompressJpeg(width, height, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, 50, progressive,
                      [&](int) { return reinterpret_cast<JSAMPROW>(row.data()); });
}

// The same coded in 64 scans: the DC coefficients, then each AC coefficient in a scan of its own,
// many more scans than a progressive file usually holds.
inline std::string EncodeFlatGrayJpegInScans(int width, int height, unsigned char level) {
  std::string row(static_cast<size_t>(width), static_cast<char>(level));
  return CompressJpeg(
      width, height, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, 50, false,
      [&](int) { return reinterpret_cast<JSAMPROW>(row.data()); },
      [](jpeg_compress_struct& cinfo) {
        static jpeg_scan_info scans[64];
        for (int i = 0; i < 64; ++i) scans[i] = {1, {0, 0, 0, 0}, i, i, 0, 0};
        cinfo.scan_info = scans;
        cinfo.num_scans = 64;
      });
}

// A whole flat mid-grey JPEG of any size in the fewest bytes a baseline file holds it in: its
// Huffman tables hold one code of one bit each (the difference 0, the end of block), as tables
// made for a flat picture do, so every 8 x 8 block takes two bits. Made one reused row at a time.
inline std::string EncodeFlatGrayJpegTwoBitsABlock(int width, int height) {
  std::string row(static_cast<size_t>(width), '\x80');
  return CompressJpeg(
      width, height, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, 50, false,
      [&](int) { return reinterpret_cast<JSAMPROW>(row.data()); },
      [](jpeg_compress_struct& cinfo) {
        for (JHUFF_TBL* table : {cinfo.dc_huff_tbl_ptrs[0], cinfo.ac_huff_tbl_ptrs[0]}) {
          std::fill(std::begin(table->bits), std::end(table->bits), UINT8{0});
          table->bits[1] = 1;     // one code, one bit long ...
          table->huffval[0] = 0;  // ... for the DC difference 0, and for the end of block
        }
      });
}

// The JPEG data with its frame saying width x height pixels over the scan of the small picture
// it was made from, and a comment segment `note` after its start (to tell copies apart): the
// header of a picture of any size in a few hundred bytes. Decoding it reads past the scan's end.
inline std::string WithFrameSize(std::string jpeg, uint16_t width, uint16_t height, const std::string& note = "") {
  const auto byte = [&jpeg](size_t i) { return static_cast<unsigned char>(jpeg[i]); };
  for (size_t at = 2; at + 9 <= jpeg.size() && byte(at) == 0xFF;) {
    const unsigned marker = byte(at + 1);
    // A frame header (SOF0-2, SOF9-10): length, precision, height, width.
    if ((marker >= 0xC0 && marker <= 0xC2) || marker == 0xC9 || marker == 0xCA) {
      jpeg[at + 5] = static_cast<char>(height >> 8);
      jpeg[at + 6] = static_cast<char>(height & 0xFF);
      jpeg[at + 7] = static_cast<char>(width >> 8);
      jpeg[at + 8] = static_cast<char>(width & 0xFF);
      break;
    }
    at += 2 + (size_t{byte(at + 2)} << 8 | byte(at + 3));
  }
  if (!note.empty()) {
    const size_t length = note.size() + 2;
    jpeg.insert(2, std::string{'\xFF', '\xFE', static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)} + note);
  }
  return jpeg;
}

// The same as EncodeFlatGrayJpeg, arithmetic-coded: a flat block takes a fraction of a bit.
inline std::string EncodeFlatGrayJpegArithmetic(int width, int height, unsigned char level, bool progressive = false) {
  std::string row(static_cast<size_t>(width), static_cast<char>(level));
  return CompressJpeg(
      width, height, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, 50, progressive,
      [&](int) { return reinterpret_cast<JSAMPROW>(row.data()); },
      [](jpeg_compress_struct& cinfo) { cinfo.arith_code = TRUE; });
}

// A whole flat JPEG of any size in about the fewest bytes its coding takes, written directly:
// components 1 (grey), 3 (YCbCr) or 4 (CMYK), none subsampled, a quantiser of 1 for every
// coefficient. Baseline: every block is a DC difference of 0 and an end of block, one bit each.
// Progressive: a DC scan of one bit a block, then for each component one AC scan that is a few
// runs of ends of bands. The first block of each component holds the picture's level; note, a
// comment after the start, tells copies apart.
inline std::string FlatJpeg(int width, int height, int components, bool progressive, const std::string& note = "") {
  const auto segment = [](unsigned marker, const std::string& body) {
    const size_t length = body.size() + 2;
    return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                       static_cast<char>(length & 0xFF)} +
           body;
  };
  const auto bytes = [](std::initializer_list<int> values) {
    std::string out;
    for (const int v : values) out.push_back(static_cast<char>(v));
    return out;
  };
  // Bits written most significant first; the last byte filled with ones, every 0xFF stuffed.
  struct TBits {
    std::string out;
    unsigned current = 0;
    int used = 0;
    void Put(unsigned code, int length) {
      for (int i = length - 1; i >= 0; --i) {
        current = current << 1 | ((code >> i) & 1);
        if (++used == 8) Flush();
      }
    }
    void Flush() {
      out.push_back(static_cast<char>(current));
      if (current == 0xFF) out.push_back('\0');
      current = 0;
      used = 0;
    }
    std::string Done() {
      while (used != 0) Put(1, 1);
      return out;
    }
  };
  // The DC table: category 0 is "0", categories 1 to 7 four bits long (1000 to 1110).
  const std::string dcTable = bytes({0x00, 1, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7});
  // Baseline AC: the end of block is "0". Progressive AC: runs of 2^r ends of bands, r = 0..14,
  // four bits each (0000 to 1110) followed by r bits.
  std::string acTable = bytes({0x10});
  if (progressive) {
    acTable += bytes({0, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (int r = 0; r < 15; ++r) acTable.push_back(static_cast<char>(r << 4));
  } else {
    acTable += bytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  }
  std::string jpeg = "\xFF\xD8";
  if (!note.empty()) jpeg += segment(0xFE, note);
  if (components == 4) jpeg += segment(0xEE, bytes({'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 0}));
  jpeg += segment(0xDB, std::string(1, '\0') + std::string(64, '\1'));
  std::string frame = bytes({8, height >> 8, height & 0xFF, width >> 8, width & 0xFF, components});
  for (int c = 1; c <= components; ++c) frame += bytes({c, 0x11, 0});
  jpeg += segment(progressive ? 0xC2 : 0xC0, frame) + segment(0xC4, dcTable) + segment(0xC4, acTable);
  const int64_t blocks = (int64_t{width} + 7) / 8 * ((int64_t{height} + 7) / 8);  // each component's
  std::string scan = bytes({components});
  for (int c = 1; c <= components; ++c) scan += bytes({c, 0x00});
  jpeg += segment(0xDA, scan + (progressive ? bytes({0, 0, 0}) : bytes({0, 63, 0})));
  TBits data;
  for (int c = 0; c < components; ++c) {  // the first unit: a DC difference of 100 (category 7)
    data.Put(0b1110, 4);
    data.Put(100, 7);
    if (!progressive) data.Put(0, 1);
  }
  for (int64_t b = 1; b < blocks; ++b)
    for (int c = 0; c < components; ++c) data.Put(0, progressive ? 1 : 2);
  jpeg += data.Done();
  if (progressive) {
    for (int c = 1; c <= components; ++c) {
      jpeg += segment(0xDA, bytes({1, c, 0x00, 1, 63, 0}));
      TBits runs;
      for (int64_t left = blocks; left > 0;) {
        int r = 0;
        while (r < 14 && (int64_t{2} << r) <= left) ++r;
        const int64_t run = std::min(left, (int64_t{2} << r) - 1);
        runs.Put(static_cast<unsigned>(r), 4);
        runs.Put(static_cast<unsigned>(run - (int64_t{1} << r)), r);
        left -= run;
      }
      jpeg += runs.Done();
    }
  }
  return jpeg + "\xFF\xD9";
}

// A colour JPEG (YCbCr, 4:2:0) whose frame says width x height pixels over the scan of a 16 x 16
// picture, padded to its 8 x 8 blocks / 8 + delta bytes: with zero-filled comment segments before
// the frame (inComments), or with zero bytes after the end of the image. At delta 0 it is the least
// data a frame past the pixel limit may come in; note, a comment after its start, tells copies
// apart.
inline std::string PaddedFrameJpeg(uint16_t width, uint16_t height, int64_t delta, bool inComments,
                                   const std::string& note = "") {
  const std::string small = EncodeJpeg(16, 16, 3, JCS_RGB, JCS_YCbCr, std::string(16 * 16 * 3, '\x80'));
  const std::string body = WithFrameSize(small, width, height).substr(2);  // after its start marker
  const auto segment = [](size_t length) {
    return std::string{'\xFF', '\xFE', static_cast<char>((length + 2) >> 8), static_cast<char>((length + 2) & 0xFF)};
  };
  const std::string head = "\xFF\xD8" + segment(note.size()) + note;
  const int64_t mcusAcross = (width + 15) / 16, mcusDown = (height + 15) / 16;
  const int64_t blocks = 6 * mcusAcross * mcusDown;  // four luma blocks and two chroma ones a unit
  int64_t pad = blocks / 8 + delta - static_cast<int64_t>(head.size() + body.size());
  if (!inComments) return head + body + std::string(static_cast<size_t>(std::max<int64_t>(pad, 0)), '\0');
  std::string comments;
  while (pad > 0) {
    const auto length = static_cast<size_t>(std::clamp<int64_t>(pad - 4, 0, 65533));
    comments += segment(length) + std::string(length, '\0');
    pad -= static_cast<int64_t>(length) + 4;
  }
  return head + comments + body;
}

}  // namespace kelvra::test
