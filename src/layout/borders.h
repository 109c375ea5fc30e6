#pragma once
// Paragraph borders and shading: how far each border rule stands from the text, and which
// colour is drawn behind a paragraph.
#include <cstdint>

#include "model/records.h"

namespace kelvra {

// Sides in the order of a paragraph's BorderColors and BorderSpaces.
enum : int { kBorderSideLeft = 0, kBorderSideTop = 1, kBorderSideRight = 2, kBorderSideBottom = 3 };

// The spacing of one side in units of res per inch: the side's own spacing, or the paragraph's
// when no side has one of its own.
int32_t BorderSpacing(const TParagraph& par, int side, int32_t res);

// The width of a paragraph's border rules in units of res per inch (at least 1).
int32_t BorderRuleWidth(const TParagraph& par, int32_t res);

// How far a side's rule stands out from the text, rule included; a rule without spacing lies on
// the text's edge (0).
int32_t BorderOutset(const TParagraph& par, int side, int32_t res);

// The colour (an index as in the paragraph's Color) and shading percentage behind a paragraph.
struct TParagraphShade {
  uint8_t Color = 0;
  uint8_t Shading = 0;
};
// A cell paragraph's own shading covers the cell's; any other paragraph has its own record's.
TParagraphShade ParagraphShade(const TParagraph& par);

}  // namespace kelvra
