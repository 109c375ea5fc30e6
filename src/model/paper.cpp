/*
 * Converts paper sizes between centimetres, inches and twips, and matches a measured page size
 * against PaperTable. Every conversion to twips goes through RoundTwips, so NaN gives 0 and
 * products beyond the int32_t range clamp to its limits. FindPaperSize converts each row's size
 * from the row's own unit and accepts it within 30 twips on both sides.
 */
#include "model/paper.h"

#include <cstdlib>
#include <limits>

#include "platform/win_math.h"

namespace kelvra {

namespace {

// Twips per centimetre: 1440 per inch divided by 2.54 cm.
constexpr double kTwipsPerCm = 566.929;

int32_t Saturate(double v) {
  constexpr double lo = std::numeric_limits<int32_t>::min();
  constexpr double hi = std::numeric_limits<int32_t>::max();
  if (v <= lo) return std::numeric_limits<int32_t>::min();
  if (v >= hi) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(Round(v));
}

// v != v holds only for NaN, which maps to 0 before Saturate sees it.
int32_t RoundTwips(double v) { return v != v ? 0 : Saturate(v); }

int64_t Distance(int64_t a, int64_t b) { return a > b ? a - b : b - a; }

}  // namespace

int32_t CmToTwips(double centimetres) { return RoundTwips(centimetres * kTwipsPerCm); }
int32_t InchToTwips(double inches) { return RoundTwips(inches * 1440.0); }
double TwipsToCm(int32_t twips) { return twips / kTwipsPerCm; }

int32_t PaperWidthTwips(const TWPPageDef& row) {
  return row.Metric ? CmToTwips(row.Width) : InchToTwips(row.Width);
}
int32_t PaperHeightTwips(const TWPPageDef& row) {
  return row.Metric ? CmToTwips(row.Height) : InchToTwips(row.Height);
}

int32_t FindPaperSize(int32_t width, int32_t height, int32_t& index) {
  // Some drivers report A4 as 29.6 cm high: take it for the real 29.7.
  const int32_t near296 = CmToTwips(29.6);
  const int32_t a4 = CmToTwips(29.7);
  // CmToTwips(29.6) is 16781 and 29.7 gives 16838, so any side from 16772 to 16790 twips is read
  // as 16838.
  if (Distance(height, near296) < 10) height = a4;
  if (Distance(width, near296) < 10) width = a4;
  // Rows are tried from the last down to index 1, so when two rows fit, the higher index wins.
  int32_t i = static_cast<int32_t>(PaperTable.size()) - 1;
  for (; i >= 1; --i) {
    const TWPPageDef& row = PaperTable[static_cast<size_t>(i)];
    if (Distance(width, PaperWidthTwips(row)) < 30 && Distance(height, PaperHeightTwips(row)) < 30) break;
  }
  if (i < 1) i = wp_Custom;  // the custom row's own size is never compared
  index = i;
  return PaperTable[static_cast<size_t>(i)].Code;
}

}  // namespace kelvra
