/*
 * Measures one font into a width for each of the 256 character codes, a line height and an ascent,
 * either on the engine's canvas or on a reference printer device, with the printer's results
 * scaled to the layout resolution. ReferenceFont builds the font the printer measures with, and
 * MeasureOnReference selects that font, measures it and puts the previous font back.
 * ApplyCharacterRules then adjusts a finished width table. ProbeCharset selects a small probe font
 * to read which character set a face reports.
 */
#include "layout/font_measuring.h"

#include "platform/win_math.h"

namespace kelvra {

TCanvasMeasureResult MeasureOnCanvas(TCanvas& canvas, int32_t technology, TFontMeasure& measure) {
  TDeviceContext* dc = canvas.Handle();
  // With no device context, or no widths from it, each width is the canvas' text width of that one
  // character, and character 0 takes none.
  if (!dc || !dc->GetCharWidth(0, 255, measure.Widths.data())) {
    measure.Widths[0] = 0;
    for (int c = 1; c < 256; ++c) measure.Widths[c] = canvas.TextWidth(std::string(1, static_cast<char>(c)));
  }
  TTextMetric tm;
  // Both measures count the external leading, so the line height includes the gap between lines.
  if (dc && dc->GetTextMetrics(tm)) {
    measure.LineHeight = tm.tmHeight + tm.tmExternalLeading;
    measure.Ascent = tm.tmAscent + tm.tmExternalLeading;
    return TCanvasMeasureResult::Measured;
  }
  if (technology == DT_METAFILE) {
    // A metafile canvas without metrics: the height follows the width of "A".
    measure.LineHeight = measure.Widths['A'];
    // For example, an "A" 20 units wide gives a line height of 20 and an ascent of MulDiv(20, 2,
    // 5) = 8.
    measure.Ascent = MulDiv(measure.LineHeight, 2, 5);
    return TCanvasMeasureResult::MetafileFallback;
  }
  // LineHeight and Ascent keep whatever the caller had already put in measure.
  return TCanvasMeasureResult::MetricsKept;
}

TLogFont ReferenceFont(const TReferenceFontRequest& request, int32_t referenceYResolution,
                       int32_t layoutYResolution) {
  TLogFont lf;
  // For example, 12 pt on a 600 dpi printer gives -MulDiv(12, 600, 72) = -100, and sub- or
  // superscript then makes it -67.
  int32_t height = request.TwipsLayout ? MulDiv(request.CanvasFontHeight, referenceYResolution, layoutYResolution)
                                       : -MulDiv(request.PointSize, referenceYResolution, 72);
  if (request.SubOrSuperscript) height = MulDiv(height, 2, 3);
  lf.lfHeight = height;
  lf.lfWeight = request.Bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = request.Italic ? 1 : 0;
  lf.lfCharSet = static_cast<uint8_t>(request.Charset >= SYMBOL_CHARSET ? request.Charset : DEFAULT_CHARSET);
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfClipPrecision = CLIP_LH_ANGLES;
  lf.lfQuality = PROOF_QUALITY;
  lf.lfPitchAndFamily = 4;
  lf.lfFaceName = request.FaceName;
  return lf;
}

void MeasureOnReference(TDeviceContext& reference, int32_t referenceXResolution, int32_t referenceYResolution,
                        const TLogFont& font, int32_t layoutXResolution, int32_t layoutYResolution,
                        TFontMeasure& measure) {
  const TLogFont previous = reference.SelectFont(font);
  // Character 0 stays as the device reports it. For example, a width of 50 at 600 dpi becomes
  // MulDiv(50, 96, 600) = 8 at a layout resolution of 96.
  if (reference.GetCharWidth(0, 255, measure.Widths.data())) {
    for (int c = 1; c < 256; ++c)
      measure.Widths[c] = MulDiv(measure.Widths[c], layoutXResolution, referenceXResolution);
  } else {
    measure.Widths[0] = 0;
    for (int c = 1; c < 256; ++c) {
      const char ch = static_cast<char>(c);
      TSize size;
      reference.GetTextExtentPoint32(&ch, 1, size);
      measure.Widths[c] = MulDiv(size.cx, layoutXResolution, referenceXResolution) + 1;
    }
  }
  TTextMetric tm;
  // When the metrics fail, LineHeight and Ascent keep their earlier values.
  if (reference.GetTextMetrics(tm)) {
    measure.LineHeight = MulDiv(tm.tmHeight + tm.tmExternalLeading, layoutYResolution, referenceYResolution);
    measure.Ascent = MulDiv(tm.tmAscent + tm.tmExternalLeading, layoutYResolution, referenceYResolution);
  }
  reference.SelectFont(previous);
}

void ApplyCharacterRules(TFontMeasure& measure, bool italic) {
  // For example, an italic apostrophe 8 units wide becomes MulDiv(8, 5, 4) = 10.
  if (italic) measure.Widths['\''] = MulDiv(measure.Widths['\''], 5, 4);
  measure.Widths[160] = measure.Widths[' '];
}

int32_t ProbeCharset(TDeviceContext& device, const std::string& faceName) {
  TLogFont probe;
  probe.lfHeight = 10;
  probe.lfWeight = 1;
  probe.lfCharSet = DEFAULT_CHARSET;
  probe.lfOutPrecision = OUT_TT_PRECIS;
  probe.lfClipPrecision = CLIP_LH_ANGLES;
  probe.lfQuality = PROOF_QUALITY;
  probe.lfPitchAndFamily = 4;
  probe.lfFaceName = faceName;
  const TLogFont previous = device.SelectFont(probe);
  TTextMetric tm;
  const bool ok = device.GetTextMetrics(tm);
  // The previous font goes back before either answer, so the device is left as the caller set it.
  device.SelectFont(previous);
  return ok ? tm.tmCharSet : -1;
}

}  // namespace kelvra
