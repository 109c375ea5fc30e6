#pragma once
// Playing WMF and EMF pictures onto a device: a bounded interpreter of the records documents
// use. The records are untrusted data: every length is checked, unknown records are skipped,
// and the work one picture may cause (records, points drawn, bitmap pixels, saved states) is
// capped, so a hostile picture draws less, never crashes or hangs.
#include <cstddef>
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
  // Points of clip outlines a PDF writer must write again (see kMaxClipGroups): about 1 MB of
  // PDF, far past what a real picture's clipping costs.
  int64_t MaxClipPointsRewritten = 65'536;
};

// A PDF clip is lifted only by ending the graphics state it was set in, so a device writing PDF
// keeps each clip outline in a nested state of its own while the outline stands, at most this
// many deep (the innermost takes any further ones). An outline lifted and brought back by a
// restored state, or one inside an innermost state that closes, is written again; the playback
// counts those points against MaxClipPointsRewritten.
constexpr size_t kMaxClipGroups = 8;

// How a playback ended. True when every record played; Stopped when a limit of the work one
// picture may take ended it (drawn in part, which the user is told), not broken data.
struct TMetafilePlayResult {
  bool Whole = true;
  bool Stopped = false;
  explicit operator bool() const { return Whole; }
};

// Plays the metafile so that its picture frame fills dest (logical units of the device's
// current mapping). The device's state (objects, colours, alignment, clipping) is saved before
// and restored after. What was drawn until the records stopped early stays.
TMetafilePlayResult PlayMetafile(TDeviceContext& dc, const TMetafile& metafile, const TRect& dest,
                                 const TMetafilePlayLimits& limits = {});

}  // namespace kelvra
