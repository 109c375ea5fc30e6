/*
 * Renders a metafile into a new bitmap by playing its records on a raster device of the requested
 * size, or of the metafile's own pixel size for any side given as zero or less.
 */
#include "platform/pictures/metafile_bitmap.h"

#include <algorithm>
#include <cmath>

#include "platform/pictures/metafile_player.h"
#include "platform/raster_device.h"

namespace kelvra {

std::unique_ptr<TBitmap> MetafileToBitmap(const TMetafile& metafile, int32_t width, int32_t height) {
  if (metafile.Empty()) return std::make_unique<TBitmap>();
  if (width <= 0) width = metafile.Width();
  if (height <= 0) height = metafile.Height();
  if (width <= 0 || height <= 0) return std::make_unique<TBitmap>();
  // The raster surface is smaller than the largest picture a file may declare.
  constexpr int32_t maxSide = std::min(kMaxPictureSide, kMaxRasterSide);
  const double pixels = static_cast<double>(width) * height;
  // One factor f, the smallest of the three limits, scales both sides and keeps the aspect ratio.
  // Truncation only lowers the result, and max keeps each side at least one pixel.
  if (pixels > kMaxMetafileBitmapPixels || width > maxSide || height > maxSide) {
    const double f = std::min({std::sqrt(kMaxMetafileBitmapPixels / pixels), double(maxSide) / width,
                               double(maxSide) / height});
    width = std::max(1, static_cast<int32_t>(width * f));
    height = std::max(1, static_cast<int32_t>(height * f));
  }
  TRasterDevice device(width, height);
  PlayMetafile(device, metafile, {0, 0, width, height});
  auto bitmap = std::make_unique<TBitmap>();
  device.ToBitmap(*bitmap);
  return bitmap;
}

}  // namespace kelvra
