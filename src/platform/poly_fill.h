#pragma once
// Filling several polygons as one shape, so that the fill mode decides where the holes are (the
// counter of an "O", a ring). Devices that can do it offer this beside TDeviceContext; the
// metafile player and the display list use it where it is offered and draw the polygons one by
// one elsewhere.
#include <cstdint>

#include "platform/canvas.h"

namespace kelvra {

// A point is inside when a ray from it crosses the outline an odd number of times (alternate),
// or when the outline winds round it (winding).
constexpr int ALTERNATE = 1, WINDING = 2;

class TPolyFillDevice {
 public:
  virtual ~TPolyFillDevice() = default;
  // counts[i] points each, one polygon after the other in points; filled as one shape and
  // outlined with the selected brush and pen.
  virtual bool PolyPolygon(const TPoint* points, const int32_t* counts, int32_t polygons) = 0;
  // ALTERNATE or WINDING (anything else is ignored); returns the mode before.
  virtual int SetPolyFillMode(int mode) {
    const int previous = fillMode_;
    if (mode == ALTERNATE || mode == WINDING) fillMode_ = mode;
    return previous;
  }
  int GetPolyFillMode() const { return fillMode_; }

 private:
  int fillMode_ = ALTERNATE;
};

// On any device: as one shape where the device can, else polygon by polygon.
inline bool PolyPolygonOn(TDeviceContext& dc, const TPoint* points, const int32_t* counts, int32_t polygons) {
  if (!points || !counts || polygons < 0) return false;
  if (auto* fill = dynamic_cast<TPolyFillDevice*>(&dc)) return fill->PolyPolygon(points, counts, polygons);
  for (int32_t i = 0; i < polygons; ++i) {
    if (counts[i] < 0) return false;
    dc.Polygon(points, counts[i]);
    points += counts[i];
  }
  return true;
}

inline void SetPolyFillModeOn(TDeviceContext& dc, int mode) {
  if (auto* fill = dynamic_cast<TPolyFillDevice*>(&dc)) fill->SetPolyFillMode(mode);
}

}  // namespace kelvra
