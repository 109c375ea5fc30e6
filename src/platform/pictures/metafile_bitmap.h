#pragma once
// The bitmap of a metafile picture: its records played onto a raster surface. Picture objects
// use it where a metafile must be handed on as pixels.
#include <cstdint>
#include <memory>

#include "platform/pictures/bitmap.h"
#include "platform/pictures/metafile.h"

namespace kelvra {

// No metafile bitmap has more pixels than this (64 MB of surface); a larger size asked for is
// scaled down, keeping its shape.
constexpr int64_t kMaxMetafileBitmapPixels = 16'000'000;

// A 24-bit bitmap of width x height pixels (the metafile's own size at 96 pixels per inch where
// a side is 0 or less) with the picture stretched over it on white. An empty metafile, or one
// without any size, gives an empty bitmap; records that break off leave what they drew.
std::unique_ptr<TBitmap> MetafileToBitmap(const TMetafile& metafile, int32_t width = 0, int32_t height = 0);

}  // namespace kelvra
