/*
 * Records each state change and drawing call made on a TDisplayListDevice as one variant record,
 * in call order, and replays the list onto any TDeviceContext. Each override appends its record
 * and then forwards the call to its base, so mapping, clipping and measuring stay current while
 * recording. TakeList hands out the finished list and starts a new one with the same resolution
 * and frame size. Play visits the records in order, and Draws separates records that mark the
 * surface from pure state changes.
 */
#include "platform/display_list.h"

#include <type_traits>

namespace kelvra {

namespace dl = display_list;

namespace {

// Text and point counts come from callers that may pass garbage; a negative count records nothing.
template <class T>
std::vector<T> Copy(const T* items, int32_t count) {
  // Null items also give an empty vector. For items {a,b,c} with count 3, the record owns a
  // three-element copy and no longer points into the caller's buffer.
  if (!items || count <= 0) return {};
  return std::vector<T>(items, items + count);
}

}  // namespace

// Exactly ten record kinds count as marks. MoveTo, the clip and mapping records, SaveDC and
// RestoreDC, and every Select and Set record return false.
bool dl::Draws(const Record& record) {
  return std::visit(
      [](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        return std::is_same_v<R, ExtTextOut> || std::is_same_v<R, LineTo> || std::is_same_v<R, Polyline> ||
               std::is_same_v<R, Polygon> || std::is_same_v<R, PolyPolygon> || std::is_same_v<R, Rectangle> || std::is_same_v<R, RoundRect> ||
               std::is_same_v<R, Ellipse> || std::is_same_v<R, FillRect> || std::is_same_v<R, StretchBitmap>;
      },
      record);
}

bool TDisplayList::HasDrawing() const {
  for (const auto& record : Records)
    if (dl::Draws(record)) return true;
  return false;
}

void TDisplayList::Play(TDeviceContext& d) const {
  // Replay must keep recording order because later records depend on earlier state. A Polygon
  // after SelectBrush fills with that brush, and RestoreDC has to follow its SaveDC.
  for (const auto& record : Records) {
    std::visit(
        [&d](const auto& r) {
          using R = std::decay_t<decltype(r)>;
          // The branch is chosen at compile time from the record's type. If a Record alternative
          // is added without a branch here, the final static_assert stops the build.
          if constexpr (std::is_same_v<R, dl::SelectFont>) d.SelectFont(r.Font);
          else if constexpr (std::is_same_v<R, dl::SelectPen>) d.SelectPen(r.Pen);
          else if constexpr (std::is_same_v<R, dl::SelectBrush>) d.SelectBrush(r.Brush);
          else if constexpr (std::is_same_v<R, dl::SetTextColor>) d.SetTextColor(r.Color);
          else if constexpr (std::is_same_v<R, dl::SetBkColor>) d.SetBkColor(r.Color);
          else if constexpr (std::is_same_v<R, dl::SetBkMode>) d.SetBkMode(r.Mode);
          else if constexpr (std::is_same_v<R, dl::SetTextAlign>) d.SetTextAlign(r.Align);
          else if constexpr (std::is_same_v<R, dl::SetTextCharacterExtra>) d.SetTextCharacterExtra(r.Extra);
          else if constexpr (std::is_same_v<R, dl::ExtTextOut>)
            d.ExtTextOut(r.X, r.Y, r.Options, r.Rect ? &*r.Rect : nullptr, r.Text.data(),
                         static_cast<int32_t>(r.Text.size()), r.Dx.empty() ? nullptr : r.Dx.data());
          else if constexpr (std::is_same_v<R, dl::MoveTo>) d.MoveToEx(r.X, r.Y, nullptr);
          else if constexpr (std::is_same_v<R, dl::LineTo>) d.LineTo(r.X, r.Y);
          else if constexpr (std::is_same_v<R, dl::Polyline>)
            d.Polyline(r.Points.data(), static_cast<int32_t>(r.Points.size()));
          else if constexpr (std::is_same_v<R, dl::Polygon>)
            d.Polygon(r.Points.data(), static_cast<int32_t>(r.Points.size()));
          else if constexpr (std::is_same_v<R, dl::PolyPolygon>)
            PolyPolygonOn(d, r.Points.data(), r.Counts.data(), static_cast<int32_t>(r.Counts.size()));
          else if constexpr (std::is_same_v<R, dl::SetPolyFillMode>) SetPolyFillModeOn(d, r.Mode);
          else if constexpr (std::is_same_v<R, dl::Rectangle>)
            d.Rectangle(r.Box.Left, r.Box.Top, r.Box.Right, r.Box.Bottom);
          else if constexpr (std::is_same_v<R, dl::RoundRect>)
            d.RoundRect(r.Box.Left, r.Box.Top, r.Box.Right, r.Box.Bottom, r.Width, r.Height);
          else if constexpr (std::is_same_v<R, dl::Ellipse>)
            d.Ellipse(r.Box.Left, r.Box.Top, r.Box.Right, r.Box.Bottom);
          else if constexpr (std::is_same_v<R, dl::FillRect>) d.FillRect(r.Box, r.Brush);
          else if constexpr (std::is_same_v<R, dl::StretchBitmap>) {
            // A null bitmap is skipped. Bitmaps recorded by StretchBitmap are never null.
            if (r.Bitmap) d.StretchBitmap(r.Dest, r.Source, *r.Bitmap, r.Rop);
          } else if constexpr (std::is_same_v<R, dl::SaveDC>) d.SaveDC();
          else if constexpr (std::is_same_v<R, dl::RestoreDC>) d.RestoreDC(r.Saved);
          else if constexpr (std::is_same_v<R, dl::IntersectClipRect>)
            d.IntersectClipRect(r.Box.Left, r.Box.Top, r.Box.Right, r.Box.Bottom);
          else if constexpr (std::is_same_v<R, dl::SelectClipRect>) d.SelectClipRect(r.Box ? &*r.Box : nullptr);
          else if constexpr (std::is_same_v<R, dl::IntersectClipPolygons>)
            d.IntersectClipPolygons(r.Points.data(), r.Counts.data(), static_cast<int32_t>(r.Counts.size()),
                                    r.FillMode);
          else if constexpr (std::is_same_v<R, dl::SetMapMode>) d.SetMapMode(r.Mode);
          else if constexpr (std::is_same_v<R, dl::SetWindowExt>) d.SetWindowExtEx(r.X, r.Y, nullptr);
          else if constexpr (std::is_same_v<R, dl::SetViewportExt>) d.SetViewportExtEx(r.X, r.Y, nullptr);
          else if constexpr (std::is_same_v<R, dl::SetWindowOrg>) d.SetWindowOrgEx(r.X, r.Y, nullptr);
          else if constexpr (std::is_same_v<R, dl::SetViewportOrg>) d.SetViewportOrgEx(r.X, r.Y, nullptr);
          else static_assert(!sizeof(R), "every record kind is played");
        },
        record);
  }
}

TDisplayListDevice::TDisplayListDevice(const TDeviceSpec& spec, TFontResolver& fonts)
    : TMeasuringDevice(spec, fonts) {
  // List and every Add dereference list_, so a list must exist from construction on.
  NewList();
}

void TDisplayListDevice::NewList() {
  list_ = std::make_shared<TDisplayList>();
  // Each new list reads the resolution and copies the remembered frame size. A list started by
  // TakeList therefore keeps a size set earlier, and the size is 0 until SetFrameSize is called.
  list_->XPixelsPerInch = GetDeviceCaps(LOGPIXELSX);
  list_->YPixelsPerInch = GetDeviceCaps(LOGPIXELSY);
  list_->MMWidth = mmWidth_;
  list_->MMHeight = mmHeight_;
}

void TDisplayListDevice::SetFrameSize(int32_t mmWidth, int32_t mmHeight) {
  mmWidth_ = list_->MMWidth = mmWidth;
  mmHeight_ = list_->MMHeight = mmHeight;
}

std::shared_ptr<TDisplayList> TDisplayListDevice::TakeList() {
  // Moving leaves list_ null, so NewList has to run before anything can record again.
  std::shared_ptr<TDisplayList> taken = std::move(list_);
  NewList();
  return taken;
}

TLogFont TDisplayListDevice::SelectFont(const TLogFont& font) {
  // The record is appended before forwarding, so it is kept even when the base call fails.
  Add(dl::SelectFont{font});
  return TMeasuringDevice::SelectFont(font);
}

TLogPen TDisplayListDevice::SelectPen(const TLogPen& pen) {
  Add(dl::SelectPen{pen});
  return TMeasuringDevice::SelectPen(pen);
}

TLogBrush TDisplayListDevice::SelectBrush(const TLogBrush& brush) {
  Add(dl::SelectBrush{brush});
  return TMeasuringDevice::SelectBrush(brush);
}

TColor TDisplayListDevice::SetTextColor(TColor color) {
  Add(dl::SetTextColor{color});
  return TMeasuringDevice::SetTextColor(color);
}

TColor TDisplayListDevice::SetBkColor(TColor color) {
  Add(dl::SetBkColor{color});
  return TMeasuringDevice::SetBkColor(color);
}

int TDisplayListDevice::SetBkMode(int mode) {
  Add(dl::SetBkMode{mode});
  return TMeasuringDevice::SetBkMode(mode);
}

uint32_t TDisplayListDevice::SetTextAlign(uint32_t align) {
  Add(dl::SetTextAlign{align});
  return TMeasuringDevice::SetTextAlign(align);
}

int32_t TDisplayListDevice::SetTextCharacterExtra(int32_t extra) {
  Add(dl::SetTextCharacterExtra{extra});
  return TMeasuringDevice::SetTextCharacterExtra(extra);
}

bool TDisplayListDevice::ExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect, const char* text,
                                    int32_t count, const int32_t* dx) {
  // Text is kept as exactly count bytes, zero bytes included. Null text or a count of zero or less
  // keeps empty text. Dx copies count advances, one per byte, and stays empty when dx is null.
  Add(dl::ExtTextOut{x, y, options, rect ? std::optional<TRect>(*rect) : std::nullopt,
                     text && count > 0 ? std::string(text, static_cast<size_t>(count)) : std::string(),
                     Copy(dx, count)});
  return TMeasuringDevice::ExtTextOut(x, y, options, rect, text, count, dx);
}

bool TDisplayListDevice::MoveToEx(int32_t x, int32_t y, TPoint* previous) {
  Add(dl::MoveTo{x, y});
  return TMeasuringDevice::MoveToEx(x, y, previous);
}

bool TDisplayListDevice::LineTo(int32_t x, int32_t y) {
  Add(dl::LineTo{x, y});
  return TMeasuringDevice::LineTo(x, y);
}

bool TDisplayListDevice::Polyline(const TPoint* points, int32_t count) {
  Add(dl::Polyline{Copy(points, count)});
  return TMeasuringDevice::Polyline(points, count);
}

bool TDisplayListDevice::Polygon(const TPoint* points, int32_t count) {
  Add(dl::Polygon{Copy(points, count)});
  return TMeasuringDevice::Polygon(points, count);
}

bool TDisplayListDevice::PolyPolygon(const TPoint* points, const int32_t* counts, int32_t polygons) {
  // Recorded as one shape; the parts are not recorded again as polygons.
  if (!points || !counts || polygons < 0) return false;
  dl::PolyPolygon r;
  // The total is summed in 64 bits so that large int32 counts cannot wrap. For counts {4,3} it is
  // 7, and seven points are copied.
  int64_t total = 0;
  for (int32_t i = 0; i < polygons; ++i) {
    // A negative count returns before Add, so a refused call leaves no record. Zero polygons pass
    // and record an empty shape.
    if (counts[i] < 0) return false;
    total += counts[i];
  }
  r.Counts.assign(counts, counts + polygons);
  r.Points.assign(points, points + total);
  Add(std::move(r));
  return true;
}

int TDisplayListDevice::SetPolyFillMode(int mode) {
  Add(dl::SetPolyFillMode{mode});
  return TPolyFillDevice::SetPolyFillMode(mode);
}

bool TDisplayListDevice::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Add(dl::Rectangle{{left, top, right, bottom}});
  return TMeasuringDevice::Rectangle(left, top, right, bottom);
}

bool TDisplayListDevice::RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                                   int32_t height) {
  Add(dl::RoundRect{{left, top, right, bottom}, width, height});
  return TMeasuringDevice::RoundRect(left, top, right, bottom, width, height);
}

bool TDisplayListDevice::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Add(dl::Ellipse{{left, top, right, bottom}});
  return TMeasuringDevice::Ellipse(left, top, right, bottom);
}

bool TDisplayListDevice::FillRect(const TRect& rect, const TLogBrush& brush) {
  Add(dl::FillRect{rect, brush});
  return TMeasuringDevice::FillRect(rect, brush);
}

bool TDisplayListDevice::StretchBitmap(const TRect& dest, const TRect& source, const TDeviceBitmap& bitmap,
                                       uint32_t rop) {
  // The bitmap is copied into a shared const object, so the record does not depend on the caller's
  // bitmap. Copies of the record share that single copy.
  Add(dl::StretchBitmap{dest, source, std::make_shared<const TDeviceBitmap>(bitmap), rop});
  return TMeasuringDevice::StretchBitmap(dest, source, bitmap, rop);
}

int TDisplayListDevice::SaveDC() {
  Add(dl::SaveDC{});
  return TMeasuringDevice::SaveDC();
}

bool TDisplayListDevice::RestoreDC(int saved) {
  Add(dl::RestoreDC{saved});
  return TMeasuringDevice::RestoreDC(saved);
}

int TDisplayListDevice::IntersectClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Add(dl::IntersectClipRect{{left, top, right, bottom}});
  return TMeasuringDevice::IntersectClipRect(left, top, right, bottom);
}

int TDisplayListDevice::SelectClipRect(const TRect* rect) {
  // A null rect is kept as nullopt and replayed as null, so selecting no rectangle stays distinct
  // from selecting one.
  Add(dl::SelectClipRect{rect ? std::optional<TRect>(*rect) : std::nullopt});
  return TMeasuringDevice::SelectClipRect(rect);
}

int TDisplayListDevice::IntersectClipPolygons(const TPoint* points, const int32_t* counts, int32_t polygons,
                                              int fillMode) {
  // Unlike PolyPolygon, zero polygons is refused here: the call returns 0 without recording or
  // forwarding.
  if (!points || !counts || polygons <= 0) return 0;
  // Counts are copied into the record first and checked there. A negative count returns 0 before
  // Add, which discards the partly built record.
  dl::IntersectClipPolygons r{{}, {counts, counts + polygons}, fillMode};
  int64_t total = 0;
  for (int32_t c : r.Counts) {
    if (c < 0) return 0;
    total += c;
  }
  r.Points.assign(points, points + total);
  Add(std::move(r));
  return TMeasuringDevice::IntersectClipPolygons(points, counts, polygons, fillMode);
}

int TDisplayListDevice::SetMapMode(int mode) {
  Add(dl::SetMapMode{mode});
  return TMeasuringDevice::SetMapMode(mode);
}

bool TDisplayListDevice::SetWindowExtEx(int32_t x, int32_t y, TSize* previous) {
  Add(dl::SetWindowExt{x, y});
  return TMeasuringDevice::SetWindowExtEx(x, y, previous);
}

bool TDisplayListDevice::SetViewportExtEx(int32_t x, int32_t y, TSize* previous) {
  Add(dl::SetViewportExt{x, y});
  return TMeasuringDevice::SetViewportExtEx(x, y, previous);
}

bool TDisplayListDevice::SetWindowOrgEx(int32_t x, int32_t y, TPoint* previous) {
  Add(dl::SetWindowOrg{x, y});
  return TMeasuringDevice::SetWindowOrgEx(x, y, previous);
}

bool TDisplayListDevice::SetViewportOrgEx(int32_t x, int32_t y, TPoint* previous) {
  Add(dl::SetViewportOrg{x, y});
  return TMeasuringDevice::SetViewportOrgEx(x, y, previous);
}

}  // namespace kelvra
