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

// The colour (an index as in the paragraph's Color) and shading percentage behind a paragraph.
struct TParagraphShade {
  uint8_t Color = 0;
  uint8_t Shading = 0;
};
// A cell paragraph's own shading covers the cell's; any other paragraph has its own record's.
TParagraphShade ParagraphShade(const TParagraph& par);

}  // namespace kelvra
