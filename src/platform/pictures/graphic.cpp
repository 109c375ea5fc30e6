/*
 * Checks picture sizes against the shared limits: IsPictureSize answers yes or no, and
 * CheckPictureSize raises EInvalidGraphic, reporting a negative size apart from one that is too
 * large.
 */
#include "platform/pictures/graphic.h"

#include <string>

namespace kelvra {

bool IsPictureSize(int64_t width, int64_t height, int64_t maxPixels) {
  // The side checks run first, so the product is computed only for sides of at most 65535 and
  // stays well within int64_t.
  return width >= 0 && height >= 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= maxPixels;
}

void CheckPictureSize(int64_t width, int64_t height, int64_t maxPixels) {
  if (width < 0 || height < 0)
    throw EInvalidGraphic("Picture size " + std::to_string(width) + " x " + std::to_string(height) +
                          " is negative");
  if (!IsPictureSize(width, height, maxPixels))
    throw EInvalidGraphic("Picture size " + std::to_string(width) + " x " + std::to_string(height) +
                          " is too large");
}

}  // namespace kelvra
