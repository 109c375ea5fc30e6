#pragma once
// The paper table and the unit conversions between centimetres, inches and twips.
#include <array>
#include <cstdint>
#include <string_view>

namespace kelvra {

// Paper codes of the page settings; the value indexes PaperTable.
enum TWPPageSettings : uint8_t {
  wp_Custom, wp_Letter, wp_Legal, wp_Executive, wp_DinA3, wp_DinA4, wp_DinA5, wp_DinA6
};

struct TWPPageDef {
  int32_t Code;   // the printer driver's paper size number; -1 for a custom size
  bool Metric;    // sizes in centimetres, else inches
  float Width;
  float Height;
  std::string_view Name;
};

inline constexpr std::array<TWPPageDef, 8> PaperTable{{
    {-1, true, 21.0f, 29.0f, "Custom"},
    {1, false, 8.5f, 11.0f, "Letter 8 1/2 x 11 in"},
    {5, false, 8.5f, 14.0f, "Legal 8 1/2 x 14 in"},
    {7, false, 7.25f, 10.5f, "Executive 7.25 x 10.5 in"},
    {8, true, 29.7f, 42.0f, "DIN A3 297 x 420 mm"},
    {9, true, 21.0f, 29.7f, "DIN A4 210 x 297 mm"},
    {11, true, 14.8f, 21.0f, "DIN A5 148 x 210 mm"},
    {70, true, 10.5f, 14.8f, "DIN A6 105 x 148 mm"},
}};

// Twips from centimetres (x 566.929) and from inches (x 1440), rounded to the nearest integer
// with halves to even; values beyond 32 bits saturate.
int32_t CmToTwips(double centimetres);
int32_t InchToTwips(double inches);
double TwipsToCm(int32_t twips);

// A row's size in twips, converted from its own unit.
int32_t PaperWidthTwips(const TWPPageDef& row);
int32_t PaperHeightTwips(const TWPPageDef& row);

// The paper code of the table row whose size lies within 30 twips of (width, height); index
// receives the row. A size that matches no row (a landscape size among them) gives the custom row.
int32_t FindPaperSize(int32_t width, int32_t height, int32_t& index);

}  // namespace kelvra
