#pragma once
// Decoding of the Windows bitmap layouts into 24-bit RGB rows. Every size and offset read from
// the data is checked against the data present; failures raise EInvalidGraphic.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/pictures/bitmap.h"

namespace kelvra::pictures {

struct DecodedImage {
  int32_t width = 0;
  int32_t height = 0;
  TPixelFormat format = TPixelFormat::pfDevice;
  std::vector<uint8_t> rgb;  // 3 * width * height bytes, top row first
};

// A BMP file: 14-byte file header, then a device-independent bitmap.
DecodedImage DecodeBmpFile(std::string_view data, int64_t maxPixels = kMaxPicturePixels);
// A device-independent bitmap: core, OS/2, info, V4 or V5 header, optional bit masks, colour
// table and pixel data (uncompressed, RLE8, RLE4 or bit fields; bottom-up or top-down).
// pixelOffset, when not negative, is where the file header said the pixels start (relative
// to the start of the header); it is used only when it points past the header and into the data.
DecodedImage DecodeDib(std::string_view data, int64_t pixelOffset = -1, int64_t maxPixels = kMaxPicturePixels);
// Raw device-dependent bits: rows top-down, each padded to an even number of bytes.
DecodedImage DecodeDdb(int32_t width, int32_t height, int32_t planes, int32_t bitsPerPixel, std::string_view bits,
                       int64_t maxPixels = kMaxPicturePixels);

}  // namespace kelvra::pictures
