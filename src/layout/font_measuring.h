#pragma once
// Measuring one font into character widths, line height and ascent in layout units: on the
// engine's canvas, or on the reference printer with the results scaled to the layout
// resolution (WYSIWYG: lines break where the printer breaks them). The font-metric cache calls
// these when a font is not cached; they know nothing of the cache or the document.
#include <array>
#include <cstdint>
#include <string>

#include "platform/canvas.h"

namespace kelvra {

// One font's measures in layout units.
struct TFontMeasure {
  std::array<int32_t, 256> Widths{};
  int32_t LineHeight = 0;  // external leading included
  int32_t Ascent = 0;      // external leading included
};

enum class TCanvasMeasureResult {
  Measured,          // widths and metrics from the device
  MetafileFallback,  // metrics failed on a metafile: height from the width of "A"
  MetricsKept,       // metrics failed: line height and ascent unchanged
};

// Measures the canvas' current font. widths fall back to the canvas' single-character text
// width when the device gives none; technology is the canvas technology read at set-up.
TCanvasMeasureResult MeasureOnCanvas(TCanvas& canvas, int32_t technology, TFontMeasure& measure);

// The font the reference printer measures with: height -MulDiv(points, y resolution, 72), or
// in twips layout the canvas font height scaled from the layout to the printer resolution;
// two thirds of it for sub- and superscript; character set 2 and above kept, else the default.
struct TReferenceFontRequest {
  std::string FaceName;
  int32_t PointSize = 10;
  bool Bold = false, Italic = false;
  bool SubOrSuperscript = false;
  int32_t Charset = DEFAULT_CHARSET;
  bool TwipsLayout = false;
  int32_t CanvasFontHeight = 0;  // used in twips layout only
};
TLogFont ReferenceFont(const TReferenceFontRequest& request, int32_t referenceYResolution,
                       int32_t layoutYResolution);

// Measures with font selected into the reference device (restored afterwards): widths and
// metrics scaled from the device resolution to the layout resolution. When the device gives no
// widths, each comes from the single character's text extent, one unit added.
void MeasureOnReference(TDeviceContext& reference, int32_t referenceXResolution, int32_t referenceYResolution,
                        const TLogFont& font, int32_t layoutXResolution, int32_t layoutYResolution,
                        TFontMeasure& measure);

// The character rules of a measured font: an italic apostrophe is a quarter wider, the no-break
// space as wide as the space.
void ApplyCharacterRules(TFontMeasure& measure, bool italic);

// The character set a face reports when asked with the default set (0 for text faces, 2 for
// symbol faces), read with a small probe font; -1 when the device cannot say.
int32_t ProbeCharset(TDeviceContext& device, const std::string& faceName);

}  // namespace kelvra
