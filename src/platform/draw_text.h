#pragma once
// Formatted text in a rectangle, as the platform's DrawTextEx call lays out one line: aligned
// horizontally and vertically, shortened with an ellipsis at the end when it does not fit, and
// clipped to the rectangle. Only single lines are laid out; text ends at a zero byte.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/canvas.h"

namespace kelvra {

constexpr uint32_t DT_TOP = 0, DT_LEFT = 0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
                   DT_SINGLELINE = 0x20, DT_END_ELLIPSIS = 0x8000;

// The text as it fits into width with an ellipsis at its end: unchanged when it fits, else the
// longest start of it followed by "..." that fits, or "..." alone.
std::string EndEllipsisText(TCanvas& canvas, std::string_view text, int32_t width);

// Draws the line with the canvas's font and background mode; the height of the text drawn
// (0 without a device).
int32_t DrawTextEx(TCanvas& canvas, std::string_view text, const TRect& rect, uint32_t format);

}  // namespace kelvra
