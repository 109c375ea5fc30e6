#pragma once
// The image XObjects of one document: JPEG data passed through unchanged as DCTDecode, pixels
// written as 8-bit RGB, Flate-compressed or (when the document asks for it) JPEG-compressed at
// its quality. A picture used again (a logo on every page) is written once, and the reduced
// copies page thumbnails draw it from are decoded once.
//
// A picture drawn many times is read, checked and written once: the pictures of object items
// are known again by the data they keep (a bitmap's pixels, an object's JPEG bytes) without
// reading it again, and only data met for the first time is compared by content (a digest of it)
// with what the document holds already.
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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
  // file unchanged. Data the header of which cannot be read gives no image. The bytes are an
  // object's own and stay as they are while the document is open (the paint item's contract):
  // the same bytes at the same place give the answer of their first drawing at once.
  TImageUse Jpeg(std::string_view data);
  // The bitmap of an object item, written once however often it is drawn: while a bitmap holding
  // these very pixels lives, they are the picture written for it (the table keeps a bitmap
  // sharing them, so that they can neither be freed and their place taken by another picture's,
  // nor change in place). One past kMaxDrawnBitmapPixels is written at the size
  // FitDrawnBitmapSize gives, that copy made once.
  TImageUse Picture(const std::shared_ptr<const TBitmap>& bitmap);
  // width x height RGB triples, top row first.
  TImageUse Rgb(int32_t width, int32_t height, std::string_view rgb);
  TImageUse Bitmap(const TBitmap& bitmap);
  TImageUse Device(const TDeviceBitmap& bitmap);

  // The bytes compared by content so far (pixels and JPEG data): the work a picture drawn again
  // does not repeat.
  uint64_t BytesChecked() const { return bytesChecked_; }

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

  // A digest of the kind, size and bytes of an image: equal digests are the same picture.
  std::string Digest(char kind, int32_t width, int32_t height, std::string_view data);
  TImageUse Written(const TBitmap& bitmap);
  // Lets go of the bitmap drawn last when nobody else keeps it any more: it was made for that
  // drawing, and can come again only as a new one.
  void ForgetBitmapMadeForOneDrawing();

  TPdfWriter& writer_;
  TImageSettings settings_;
  std::map<std::string, TImageUse> written_;  // content digest to image
  uint64_t bytesChecked_ = 0;

  // Object items' JPEG data by (first byte, length).
  std::map<std::pair<const char*, size_t>, TImageUse> jpegs_;
  // Object items' bitmaps by the address of their pixels.
  struct TKnownBitmap {
    std::shared_ptr<const TBitmap> Pixels;  // shares the pixels, which keeps them as they are
    std::weak_ptr<const TBitmap> Drawn;     // the bitmap the item handed over
    TImageUse Use;
  };
  std::unordered_map<const uint8_t*, TKnownBitmap> bitmaps_;
  const uint8_t* lastKnown_ = nullptr;  // the entry the last bitmap met for the first time made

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
