/*
 * Hands a metafile to the EMF or WMF player by its kind, under the same device, destination and
 * limits.
 */
#include "platform/pictures/metafile_player.h"

#include "platform/pictures/metafile_playback.h"

namespace kelvra {

TMetafilePlayResult PlayMetafile(TDeviceContext& dc, const TMetafile& metafile, const TRect& dest,
                                 const TMetafilePlayLimits& limits) {
  switch (metafile.Kind()) {
    case TMetafileKind::EMF: return pictures::PlayEmf(dc, metafile, dest, limits);
    case TMetafileKind::PlaceableWMF:
    case TMetafileKind::PlainWMF: return pictures::PlayWmf(dc, metafile, dest, limits);
    // Any other kind draws nothing: whole when empty, else reported as broken off rather than
    // stopped at a limit.
    default: return metafile.Empty() ? pictures::kPlayedWhole : pictures::kBrokenOff;
  }
}

}  // namespace kelvra
