#include "platform/pictures/metafile_player.h"

#include "platform/pictures/metafile_playback.h"

namespace kelvra {

bool PlayMetafile(TDeviceContext& dc, const TMetafile& metafile, const TRect& dest, const TMetafilePlayLimits& limits) {
  switch (metafile.Kind()) {
    case TMetafileKind::EMF: return pictures::PlayEmf(dc, metafile, dest, limits);
    case TMetafileKind::PlaceableWMF:
    case TMetafileKind::PlainWMF: return pictures::PlayWmf(dc, metafile, dest, limits);
    default: return metafile.Empty();
  }
}

TDeviceBitmap ToDeviceBitmap(const TBitmap& bitmap) {
  TDeviceBitmap out;
  out.Width = bitmap.Width();
  out.Height = bitmap.Height();
  const std::vector<uint8_t>& rgb = bitmap.Bits();
  out.Pixels.resize(rgb.size() / 3);
  for (size_t i = 0; i < out.Pixels.size(); ++i)
    out.Pixels[i] = (uint32_t{rgb[i * 3]} << 16) | (uint32_t{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
  return out;
}

}  // namespace kelvra
