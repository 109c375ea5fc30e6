#pragma once
// Playing WMF and EMF pictures onto a device: a bounded interpreter of the records documents
// use. The records are untrusted data: every length is checked, unknown records are skipped,
// and the work one picture may cause (records, points drawn, bitmap pixels, saved states) is
// capped, so a hostile picture draws less, never crashes or hangs.
#include <cstdint>

#include "platform/canvas.h"
#include "platform/pictures/metafile.h"

namespace kelvra {

struct TMetafilePlayLimits {
  int64_t MaxRecords = 2'000'000;
  int64_t MaxPoints = 8'000'000;         // points handed to the device, curves flattened
  int64_t MaxBitmapPixels = 100'000'000; // pixels of all bitmaps the picture holds together
  int32_t MaxSavedStates = 1000;
  int32_t MaxObjects = 65535;            // object table slots
};

// Plays the metafile so that its picture frame fills dest (logical units of the device's
// current mapping). The device's state (objects, colours, alignment, clipping) is saved before
// and restored after. Returns false when the records stopped early (broken data or a limit
// reached); what was drawn until then stays.
bool PlayMetafile(TDeviceContext& dc, const TMetafile& metafile, const TRect& dest,
                  const TMetafilePlayLimits& limits = {});

}  // namespace kelvra
