#pragma once
// Small JPEGs made with libjpeg's own compressor, so the tests need no binary fixtures.
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" {
#include <jpeglib.h>
}

namespace kelvra::test {

// Runs libjpeg's compressor over the rows row(y) gives (a pointer to width x components bytes).
template <class Row>
std::string CompressJpeg(int width, int height, int components, J_COLOR_SPACE input, J_COLOR_SPACE stored, int quality,
                         bool progressive, Row row) {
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
inline std::string EncodeFlatGrayJpeg(int width, int height, unsigned char level) {
  std::string row(static_cast<size_t>(width), static_cast<char>(level));
  return CompressJpeg(width, height, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, 50, false,
                      [&](int) { return reinterpret_cast<JSAMPROW>(row.data()); });
}

}  // namespace kelvra::test
