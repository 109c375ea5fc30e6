#pragma once
// The image holder of the picture objects: empty, or one graphic (bitmap, metafile, JPEG) that
// it owns, with one change notice for any change of the graphic or of which graphic it holds.
#include <functional>
#include <memory>

#include "platform/pictures/bitmap.h"
#include "platform/pictures/jpeg_image.h"
#include "platform/pictures/metafile.h"

namespace kelvra {

class TPicture {
 public:
  TPicture() = default;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  // The graphic held, or nullptr.
  TGraphic* Graphic() const { return graphic_.get(); }
  // Holds a copy of the given graphic (nullptr empties the picture).
  void SetGraphic(const TGraphic* graphic);
  // Takes the graphic over.
  void SetGraphic(std::unique_ptr<TGraphic> graphic);

  // The bitmap held; a picture holding something else (or nothing) first gets a new, empty
  // bitmap in its place.
  TBitmap& Bitmap();
  // The same for a metafile.
  TMetafile& Metafile();
  bool HasBitmap() const { return dynamic_cast<const TBitmap*>(graphic_.get()) != nullptr; }
  bool HasMetafile() const { return dynamic_cast<const TMetafile*>(graphic_.get()) != nullptr; }
  bool HasJPEG() const { return dynamic_cast<const TJPEGImage*>(graphic_.get()) != nullptr; }
  bool Empty() const { return !graphic_ || graphic_->Empty(); }

  // The graphic's size in pixels, 0 when empty.
  int32_t Width() const { return graphic_ ? graphic_->Width() : 0; }
  int32_t Height() const { return graphic_ ? graphic_->Height() : 0; }

  // Takes a copy of the other picture's graphic.
  void Assign(const TPicture& source) { SetGraphic(source.Graphic()); }
  void Clear() { SetGraphic(std::unique_ptr<TGraphic>()); }

  std::function<void()> OnChange;

 private:
  template <class T>
  T& Ensure();
  void Changed() {
    if (OnChange) OnChange();
  }
  std::unique_ptr<TGraphic> graphic_;
};

}  // namespace kelvra
