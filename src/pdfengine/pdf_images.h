#pragma once
// The image XObjects of one document: JPEG data passed through unchanged as DCTDecode, pixels
// written as 8-bit RGB, Flate-compressed or (when the document asks for it) JPEG-compressed at
// its quality. A picture used again (a logo on every page) is written once, and the reduced
// copies page thumbnails draw it from are decoded once.
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "pdfengine/pdf_writer.h"

namespace kelvra {
struct TDeviceBitmap;
class TBitmap;
}  // namespace kelvra

namespace kelvra::pdf {

struct TImageSettings {
  int JpegQuality = 0;           // 0: pixels are Flate-compressed; 1-100: JPEG at that quality
  bool ConvertJpegData = false;  // JPEG data is decoded and written as pixels, never passed through
};

// The JPEG quality of the document's quality choice (0 none, 1-5 for 10, 25, 50, 75, 100).
int JpegQualityFromProperty(int32_t value);

struct TImageUse {
  int Object = 0;  // 0: nothing usable
  int32_t Width = 0, Height = 0;
};

class TImageTable {
 public:
  TImageTable(TPdfWriter& writer, const TImageSettings& settings) : writer_(writer), settings_(settings) {}

  // JPEG data as it is stored in the document; unless the settings convert it, it goes into the
  // file unchanged. Data the header of which cannot be read gives no image.
  TImageUse Jpeg(std::string_view data);
  // width x height RGB triples, top row first.
  TImageUse Rgb(int32_t width, int32_t height, std::string_view rgb);
  TImageUse Bitmap(const TBitmap& bitmap);
  TImageUse Device(const TDeviceBitmap& bitmap);

  // The JPEG data of `image` (as given to Jpeg) decoded at 1/step of its size (JpegScaleStep):
  // decoded the first time it is asked for and kept with the image while the document lasts, so
  // a picture drawn many times is decoded once at each step it is drawn at. The copies kept take
  // together at most what one decode at full size may; past that the copy drawn longest ago is
  // let go (and decoded again if it is drawn again). Null when the data does not decode at that
  // step; a frame past the decoding limit never does.
  std::shared_ptr<const TBitmap> ReducedJpeg(const TImageUse& image, std::string_view data, int step);

 private:
  TImageUse Write(const std::string& key, int32_t width, int32_t height, const std::string& dict,
                  std::string_view data, bool compress, std::string_view innerFilter);

  TPdfWriter& writer_;
  TImageSettings settings_;
  std::map<std::string, TImageUse> written_;  // content digest to image

  // (image object, step) of a reduced copy.
  using TReducedKey = std::pair<int, int>;
  struct TReducedCopy {
    std::shared_ptr<const TBitmap> Pixels;  // null: the data does not decode at this step
    std::list<TReducedKey>::iterator Use;   // its place in reducedUse_ (copies with pixels)
  };
  std::map<TReducedKey, TReducedCopy> reduced_;
  std::list<TReducedKey> reducedUse_;  // copies with pixels, the most recently drawn first
  size_t reducedBytes_ = 0;
};

}  // namespace kelvra::pdf
