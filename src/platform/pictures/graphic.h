#pragma once
// The base of every picture kind (bitmap, metafile, JPEG) and the limits all decoders share.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/exceptions.h"

namespace kelvra {

class TStream;

// Picture data that cannot be decoded: a broken or hostile header, too little data, a size
// beyond the limits below. Picture objects catch it where a picture may stay empty.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// Documents are untrusted: no picture may claim more pixels than this (about 150 MB of RGB),
// nor a side longer than kMaxPictureSide, whatever its header says.
constexpr int64_t kMaxPicturePixels = 50'000'000;
constexpr int32_t kMaxPictureSide = 65535;

// True when width x height is a size a picture may have (0 x 0 included).
bool IsPictureSize(int64_t width, int64_t height, int64_t maxPixels = kMaxPicturePixels);
// Raises EInvalidGraphic unless width x height is a size a picture may have (0 x 0 included).
void CheckPictureSize(int64_t width, int64_t height, int64_t maxPixels = kMaxPicturePixels);

class TGraphic {
 public:
  TGraphic() = default;
  virtual ~TGraphic() = default;
  TGraphic(const TGraphic&) = delete;
  TGraphic& operator=(const TGraphic&) = delete;

  virtual bool Empty() const = 0;
  // Size in pixels at the layout's 96 pixels per inch.
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  virtual void SetWidth(int32_t value) = 0;
  virtual void SetHeight(int32_t value) = 0;
  // Reads the picture from the stream's position to its end; raises EInvalidGraphic for data
  // that cannot be decoded and then leaves the graphic empty.
  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void SaveToStream(TStream& stream) const = 0;
  // A deep copy of the picture data (the change notice is not copied).
  virtual std::unique_ptr<TGraphic> Clone() const = 0;

  // Called after every change of the picture data or size.
  std::function<void()> OnChange;
  bool Modified = false;

 protected:
  void Changed() {
    Modified = true;
    if (OnChange) OnChange();
  }
};

}  // namespace kelvra
