/*
 * Lays out one line of text in a rectangle the way a DrawTextEx call does. The text is cut at the
 * first zero byte and, if asked, shortened with a trailing "..." found by halving on measured
 * widths. It is then placed by the alignment flags and drawn clipped to the rectangle.
 */
#include "platform/draw_text.h"

namespace kelvra {

std::string EndEllipsisText(TCanvas& canvas, std::string_view text, int32_t width) {
  if (canvas.TextWidth(std::string(text)) <= width) return std::string(text);
  // Widths grow with the length, so the longest start that fits is found by halving.
  size_t fits = 0, tooLong = text.size();
  // tooLong never fits together with "...", and fits is the longest length that has fit, starting
  // at 0. For 10 bytes the first probe is 5, and the loop stops when the two are adjacent.
  while (tooLong - fits > 1) {
    const size_t mid = fits + (tooLong - fits) / 2;
    if (canvas.TextWidth(std::string(text.substr(0, mid)) + "...") <= width) fits = mid;
    else tooLong = mid;
  }
  return std::string(text.substr(0, fits)) + "...";
}

int32_t DrawTextEx(TCanvas& canvas, std::string_view text, const TRect& rect, uint32_t format) {
  if (!canvas.HandleAllocated()) return 0;
  const size_t end = text.find('\0');
  if (end != std::string_view::npos) text = text.substr(0, end);
  std::string line(text);
  if (format & DT_END_ELLIPSIS) line = EndEllipsisText(canvas, line, rect.Width());
  // An empty line measures "A" so its height is still the font's. That height is used for vertical
  // alignment and returned even though nothing is drawn.
  const TSize size = canvas.TextExtent(line.empty() ? std::string("A") : line);
  const int32_t width = line.empty() ? 0 : size.cx;
  int32_t x = rect.Left;
  if (format & DT_CENTER) x = rect.Left + (rect.Width() - width) / 2;
  else if (format & DT_RIGHT) x = rect.Right - width;
  int32_t y = rect.Top;
  if (format & DT_VCENTER) y = rect.Top + (rect.Height() - size.cy) / 2;
  else if (format & DT_BOTTOM) y = rect.Bottom - size.cy;
  if (!line.empty()) {
    TDeviceContext* dc = canvas.Handle();
    dc->ExtTextOut(x, y, ETO_CLIPPED, &rect, line.data(), static_cast<int32_t>(line.size()), nullptr);
  }
  return size.cy;
}

}  // namespace kelvra
