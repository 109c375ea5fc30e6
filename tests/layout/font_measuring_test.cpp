/*
 * Tests font measuring against recording devices: building the reference printer's font request,
 * scaling its widths and metrics to layout units, measuring on a canvas with fallbacks when device
 * calls fail, adjusting single character widths, and probing a face's charset. Each test builds
 * its own TRecordingDevice, whose Failing set makes chosen calls fail and whose Count and
 * SelectedFont show what the measuring did to the device.
 */
#include "layout/font_measuring.h"

#include <gtest/gtest.h>

#include "platform/recording_device.h"
#include "platform/win_math.h"

namespace kelvra {
namespace {

TDeviceSpec Dpi(int32_t dpi, int32_t technology) {
  TDeviceSpec spec;
  spec.XPixelsPerInch = spec.YPixelsPerInch = dpi;
  spec.Technology = technology;
  return spec;
}

TReferenceFontRequest Arial10() {
  TReferenceFontRequest r;
  r.FaceName = "Arial";
  r.PointSize = 10;
  return r;
}

TEST(FontMeasuring, ReferencePrinterWidthsScaleToLayoutUnits) {
  TRecordingDevice printer(Dpi(600, DT_RASPRINTER));
  // At 600 dpi ten points is 10*600/72, about 83.3 device units, hence the height -83.
  const TLogFont font = ReferenceFont(Arial10(), 600, 96);
  EXPECT_EQ(font.lfHeight, -83);
  EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
  EXPECT_EQ(font.lfQuality, PROOF_QUALITY);
  TFontMeasure m;
  MeasureOnReference(printer, 600, 600, font, 96, 96, m);
  // Widths measured in 600 dpi units come back in 96 dpi layout units.
  EXPECT_EQ(m.Widths['W'], 12);
  EXPECT_EQ(m.Widths['i'], 3);
  EXPECT_EQ(m.LineHeight, MulDiv(93 + 3, 96, 600));
  EXPECT_EQ(m.Ascent, MulDiv(75 + 3, 96, 600));
  // All widths come from one batched call, not one call per character.
  EXPECT_EQ(printer.Count("GetCharWidth"), 1u);
  // The printer's own font is put back.
  EXPECT_EQ(printer.SelectedFont(), TLogFont{});
}

TEST(FontMeasuring, ReferenceFallbackAddsOneUnit) {
  // A device whose fixed-pitch face gives 600 units per character: 96 with widths, 97 without.
  TRecordingDevice printer(Dpi(600, DT_RASPRINTER));
  TReferenceFontRequest mono = Arial10();
  mono.FaceName = "Courier New";
  mono.PointSize = 120;  // Liberation Mono advances are 1229/2048 em: 600 units at 1000 em px
  TLogFont font = ReferenceFont(mono, 600, 96);
  // 120 points at 600 dpi is 120*600/72 = 1000 device units.
  EXPECT_EQ(font.lfHeight, -1000);
  TFontMeasure withWidths, fallback;
  MeasureOnReference(printer, 600, 600, font, 96, 96, withWidths);
  // With the batched width call failing, each character is measured alone by its text extent: 255
  // calls cover codes 1 to 255, and code 0 stays zero.
  printer.Failing.insert("GetCharWidth");
  MeasureOnReference(printer, 600, 600, font, 96, 96, fallback);
  EXPECT_EQ(withWidths.Widths['x'], 96);
  EXPECT_EQ(fallback.Widths['x'], 97);
  EXPECT_EQ(fallback.Widths[0], 0);
  EXPECT_EQ(printer.Count("GetTextExtentPoint32"), 255u);
}

TEST(FontMeasuring, ReferenceFontRules) {
  TReferenceFontRequest r = Arial10();
  r.SubOrSuperscript = true;
  r.Bold = true;
  r.Charset = SYMBOL_CHARSET;
  TLogFont font = ReferenceFont(r, 600, 96);
  // Sub- and superscript shrink the height to two thirds: MulDiv(-83, 2, 3) is -55.
  EXPECT_EQ(font.lfHeight, MulDiv(-83, 2, 3));
  EXPECT_EQ(font.lfWeight, FW_BOLD);
  EXPECT_EQ(font.lfCharSet, SYMBOL_CHARSET);
  r.SubOrSuperscript = false;
  r.Charset = ANSI_CHARSET;
  r.TwipsLayout = true;
  r.CanvasFontHeight = -200;
  // The canvas font height leaves the reference height at -83, and an ANSI_CHARSET request becomes
  // DEFAULT_CHARSET, while SYMBOL_CHARSET above was kept.
  font = ReferenceFont(r, 600, 1440);
  EXPECT_EQ(font.lfHeight, -83);
  EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
}

TEST(FontMeasuring, CanvasPathAndItsFallbacks) {
  TRecordingDevice host(Dpi(96, DT_RASDISPLAY));
  TCanvas canvas(&host);
  canvas.Font.SetSize(10);
  TFontMeasure m;
  EXPECT_EQ(MeasureOnCanvas(canvas, DT_RASDISPLAY, m), TCanvasMeasureResult::Measured);
  EXPECT_EQ(m.Widths['W'], 12);
  const int32_t lineHeight = m.LineHeight;
  EXPECT_GT(lineHeight, 0);

  // With both width and metric calls failing, the measure still gets widths but keeps the line
  // height and ascent it already held.
  host.Failing = {"GetCharWidth", "GetTextMetrics"};
  TFontMeasure kept;
  kept.LineHeight = 77;
  kept.Ascent = 55;
  EXPECT_EQ(MeasureOnCanvas(canvas, DT_RASDISPLAY, kept), TCanvasMeasureResult::MetricsKept);
  EXPECT_EQ(kept.Widths['W'], 12);  // from the text width of the single character
  EXPECT_EQ(kept.LineHeight, 77);
  EXPECT_EQ(kept.Ascent, 55);

  TFontMeasure metafile;
  // On a metafile the line height is the width of 'A' and the ascent two fifths of it.
  EXPECT_EQ(MeasureOnCanvas(canvas, DT_METAFILE, metafile), TCanvasMeasureResult::MetafileFallback);
  EXPECT_EQ(metafile.LineHeight, metafile.Widths['A']);
  EXPECT_EQ(metafile.Ascent, MulDiv(metafile.Widths['A'], 2, 5));
}

TEST(FontMeasuring, CharacterRules) {
  TFontMeasure m;
  m.Widths['\''] = 8;
  m.Widths[' '] = 5;
  m.Widths[160] = 9;
  m.Widths['C'] = 11;
  // Without the flag the apostrophe keeps its width and the no-break space (160) takes the space's
  // width; with the flag the apostrophe widens from 8 to 10.
  ApplyCharacterRules(m, false);
  EXPECT_EQ(m.Widths['\''], 8);
  EXPECT_EQ(m.Widths[160], 5);
  ApplyCharacterRules(m, true);
  EXPECT_EQ(m.Widths['\''], 10);
}

TEST(FontMeasuring, ProbeReportsTheFaceCharset) {
  TRecordingDevice host(Dpi(96, DT_RASDISPLAY));
  EXPECT_EQ(ProbeCharset(host, "Arial"), ANSI_CHARSET);
  EXPECT_EQ(ProbeCharset(host, "Wingdings"), SYMBOL_CHARSET);
  // Probing puts the device's font back; a failing metrics call gives -1.
  EXPECT_EQ(host.SelectedFont(), TLogFont{});
  host.Failing.insert("GetTextMetrics");
  EXPECT_EQ(ProbeCharset(host, "Arial"), -1);
}

}  // namespace
}  // namespace kelvra
