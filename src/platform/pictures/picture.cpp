#include "platform/pictures/picture.h"

namespace kelvra {

void TPicture::SetGraphic(const TGraphic* graphic) {
  if (graphic == graphic_.get()) return;
  SetGraphic(graphic ? graphic->Clone() : std::unique_ptr<TGraphic>());
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic) {
  if (!graphic && !graphic_) return;
  // The old graphic may be destroyed below; its notice must not reach us any more.
  if (graphic_) graphic_->OnChange = nullptr;
  graphic_ = std::move(graphic);
  if (graphic_) graphic_->OnChange = [this] { Changed(); };
  Changed();
}

template <class T>
T& TPicture::Ensure() {
  if (auto* held = dynamic_cast<T*>(graphic_.get())) return *held;
  SetGraphic(std::make_unique<T>());
  return static_cast<T&>(*graphic_);
}

TBitmap& TPicture::Bitmap() { return Ensure<TBitmap>(); }
TMetafile& TPicture::Metafile() { return Ensure<TMetafile>(); }

}  // namespace kelvra
