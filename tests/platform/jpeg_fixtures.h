#pragma once
// Small JPEGs made with libjpeg's own compressor, so the tests need no binary fixtures.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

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
    if (marker >= 0xC0 && marker <= 0xC2) {  // SOF0-2: length, precision, height, width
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
