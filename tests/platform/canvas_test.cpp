/*
 * Checks the measuring device, canvas and printer list against fixed figures. TMeasuringDevice
 * answers font metric, character width, clipping and mapping questions for a spec made by Dpi,
 * with fonts made by Arial. TCanvas runs over TRecordingDevice, whose Log, Calls and Count show
 * both which device calls the canvas makes and their recorded text. The TPrinter tests cover the
 * default list, which holds one 600 dpi raster printer, and lists set through SetPrinters,
 * including out-of-range indexes and printers whose device cannot be made.
 */
#include "platform/canvas.h"

#include <gtest/gtest.h>

#include "platform/measuring_device.h"
#include "platform/printers.h"
#include "platform/recording_device.h"
#include "platform/win_math.h"

namespace kelvra {
namespace {

// Builds a spec with the same resolution on both axes; technology defaults to a raster display,
// and the printer tests pass DT_RASPRINTER instead.
TDeviceSpec Dpi(int32_t dpi, int32_t technology = DT_RASDISPLAY) {
  TDeviceSpec spec;
  spec.XPixelsPerInch = spec.YPixelsPerInch = dpi;
  spec.Technology = technology;
  return spec;
}

// An Arial logical font with every other field left default; a negative height asks for the
// character height, a positive one for the full cell height.
TLogFont Arial(int32_t height) {
  TLogFont lf;
  lf.lfFaceName = "Arial";
  lf.lfHeight = height;
  return lf;
}

TEST(MeasuringDevice, ReferencePrinterResolutionGivesTheGoldenFigures) {
  TMeasuringDevice printer(Dpi(600, DT_RASPRINTER));
  EXPECT_EQ(printer.GetDeviceCaps(LOGPIXELSX), 600);
  EXPECT_EQ(printer.GetDeviceCaps(LOGPIXELSY), 600);
  EXPECT_EQ(printer.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
  // -MulDiv(10, 600, 72) is 10 point at 600 dpi: 6000 / 72 = 83.3, rounded to 83 and negated to
  // ask for an 83 pixel character height.
  printer.SelectFont(Arial(-MulDiv(10, 600, 72)));
  TTextMetric tm;
  ASSERT_TRUE(printer.GetTextMetrics(tm));
  // 93 is ascent 75 plus descent 18, and it is also the requested 83 plus the internal leading of
  // 10.
  EXPECT_EQ(tm.tmHeight, 93);
  EXPECT_EQ(tm.tmAscent, 75);
  EXPECT_EQ(tm.tmDescent, 18);
  EXPECT_EQ(tm.tmInternalLeading, 10);
  EXPECT_EQ(tm.tmExternalLeading, 3);
  int32_t widths[256];
  ASSERT_TRUE(printer.GetCharWidth(0, 255, widths));
  EXPECT_EQ(widths['W'], 78);
  EXPECT_EQ(widths['i'], 18);
  TSize size;
  // The extent is the sum of the widths, W 78 + i 18 = 96, and its height is the font's tmHeight.
  ASSERT_TRUE(printer.GetTextExtentPoint32("Wi", 2, size));
  EXPECT_EQ(size.cx, 96);
  EXPECT_EQ(size.cy, 93);
  int32_t two[2];
  // The buffer gets one width per character from first to last inclusive, so 'W' to 'X' fills two
  // slots; a range that runs past 255 is refused.
  ASSERT_TRUE(printer.GetCharWidth('W', 'X', two));
  EXPECT_EQ(two[0], 78);
  EXPECT_FALSE(printer.GetCharWidth(10, 256, two));
}

TEST(MeasuringDevice, HostResolution) {
  TMeasuringDevice host(Dpi(96));
  // -13 is 10 point at 96 dpi: 10 * 96 / 72 = 13.3, rounded to 13.
  host.SelectFont(Arial(-13));
  TTextMetric tm;
  ASSERT_TRUE(host.GetTextMetrics(tm));
  EXPECT_EQ(tm.tmAscent, 12);
  EXPECT_EQ(tm.tmDescent, 3);
  EXPECT_EQ(tm.tmHeight, 15);
  int32_t w;
  ASSERT_TRUE(host.GetCharWidth('W', 'W', &w));
  EXPECT_EQ(w, 12);
}

TEST(MeasuringDevice, CellHeightAndSymbolCharset) {
  TMeasuringDevice host(Dpi(96));
  TLogFont probe = Arial(10);  // a positive height is the cell height
  probe.lfWeight = 1;
  host.SelectFont(probe);
  TTextMetric tm;
  ASSERT_TRUE(host.GetTextMetrics(tm));
  EXPECT_EQ(tm.tmHeight, 10);
  EXPECT_EQ(tm.tmCharSet, ANSI_CHARSET);
  // The charset follows the face: the same logical font with WingDings as its face reports
  // SYMBOL_CHARSET.
  probe.lfFaceName = "WingDings";
  host.SelectFont(probe);
  ASSERT_TRUE(host.GetTextMetrics(tm));
  EXPECT_EQ(tm.tmCharSet, SYMBOL_CHARSET);
}

TEST(MeasuringDevice, MissingSymbolFaceIsAnErrorNotAFallback) {
  // An empty font list gives a resolver with nothing to fall back on, so Webdings cannot be
  // resolved and GetTextMetrics throws EFontNotFound instead of measuring with another face.
  TFontResolver withoutWineFonts(std::vector<std::string>{});
  TMeasuringDevice host(Dpi(96), withoutWineFonts);
  TLogFont lf = Arial(-13);
  lf.lfFaceName = "Webdings";
  host.SelectFont(lf);
  TTextMetric tm;
  EXPECT_THROW(host.GetTextMetrics(tm), EFontNotFound);
}

TEST(MeasuringDevice, UpdateCurrentPositionAdvancesByTheAdvances) {
  TMeasuringDevice host(Dpi(96));
  host.SelectFont(Arial(-13));
  // With TA_UPDATECP, ExtTextOut starts at the current position rather than the x and y passed to
  // it, and it moves that position past the text.
  host.SetTextAlign(TA_BASELINE | TA_UPDATECP);
  host.MoveToEx(10, 20, nullptr);
  const int32_t dx[] = {5, 6, 7};
  ASSERT_TRUE(host.ExtTextOut(0, 0, 0, nullptr, "abc", 3, dx));
  // With a dx array the advance is the sum of its entries: 10 + 5 + 6 + 7 = 28, while y stays at
  // 20.
  EXPECT_EQ(host.GetCurrentPosition(), (TPoint{28, 20}));
  ASSERT_TRUE(host.ExtTextOut(0, 0, 0, nullptr, "W", 1, nullptr));
  // With no dx the advance is the glyph width: 28 + 12 for W at 13 pixels = 40.
  EXPECT_EQ(host.GetCurrentPosition(), (TPoint{40, 20}));
}

TEST(MeasuringDevice, ClippingIsSavedAndRestored) {
  TMeasuringDevice host(Dpi(96));
  TRect box;
  host.GetClipBox(box);
  // With no clip set, the clip box is the whole page: 816 x 1056 pixels at 96 dpi is 8.5 x 11
  // inches.
  EXPECT_EQ(box, (TRect{0, 0, 816, 1056}));
  const int level = host.SaveDC();
  // The return 2 means the region is one rectangle, and 1 means it is empty.
  EXPECT_EQ(host.IntersectClipRect(10, 10, 100, 50), 2);
  EXPECT_EQ(host.IntersectClipRect(50, 0, 200, 30), 2);
  host.GetClipBox(box);
  // 10,10,100,50 intersected with 50,0,200,30 gives 50,10,100,30.
  EXPECT_EQ(box, (TRect{50, 10, 100, 30}));
  EXPECT_EQ(host.IntersectClipRect(300, 300, 400, 400), 1);  // nothing left
  ASSERT_TRUE(host.RestoreDC(level));
  host.GetClipBox(box);
  EXPECT_EQ(box, (TRect{0, 0, 816, 1056}));
  // Passing -1 restores the last saved state; nothing is saved after the restore above, so the
  // call fails.
  EXPECT_FALSE(host.RestoreDC(-1));
}

TEST(MeasuringDevice, IsotropicMappingScalesCoordinatesAndFonts) {
  TMeasuringDevice host(Dpi(96));
  // SetMapMode returns the mode it replaces, and MM_TEXT is the starting mode.
  EXPECT_EQ(host.SetMapMode(MM_ISOTROPIC), MM_TEXT);
  host.SetWindowExtEx(1440, 1440, nullptr);
  host.SetViewportExtEx(96, 96, nullptr);
  // A window of 1440 over a viewport of 96 makes one logical unit 1/1440 inch at 96 dpi: 720 * 96
  // / 1440 = 48.
  EXPECT_EQ(host.LPtoDP({1440, 720}), (TPoint{96, 48}));
  EXPECT_EQ(host.DPtoLP({96, 48}), (TPoint{1440, 720}));
  host.SelectFont(Arial(-200));  // 10 pt in twips, realised at 13 pixels
  TTextMetric tm;
  ASSERT_TRUE(host.GetTextMetrics(tm));
  // The font is realised in pixels, where 13 pixels gives a cell of 15, and its metrics come back
  // in logical units: 15 * 1440 / 96 = 225.
  EXPECT_EQ(tm.tmHeight, MulDiv(15, 1440, 96));
  // Unequal extents keep one scale: the larger is reduced.
  host.SetWindowExtEx(100, 200, nullptr);
  host.SetViewportExtEx(100, 100, nullptr);
  // A window of 100 x 200 over a viewport of 100 x 100 would scale x by 1 and y by 0.5; one scale
  // is kept, so the x viewport extent becomes 50.
  EXPECT_EQ(host.GetViewportExt(), (TSize{50, 100}));
  EXPECT_EQ(host.SetMapMode(MM_TEXT), MM_ISOTROPIC);
  // Back in MM_TEXT, logical and device points are the same again.
  EXPECT_EQ(host.LPtoDP({7, 9}), (TPoint{7, 9}));
}

TEST(MeasuringDevice, StretchedBitmapMustHoldItsPixels) {
  TMeasuringDevice host(Dpi(96));
  TDeviceBitmap bitmap{2, 2, {0, 0, 0, 0}};
  EXPECT_TRUE(host.StretchBitmap({0, 0, 20, 20}, {0, 0, 2, 2}, bitmap, SRCCOPY));
  // A 2 x 2 bitmap needs four pixels, so three are too few and the call fails; a source 3 wide on
  // a bitmap 2 wide is refused as well.
  bitmap.Pixels.resize(3);
  EXPECT_FALSE(host.StretchBitmap({0, 0, 20, 20}, {0, 0, 2, 2}, bitmap, SRCCOPY));
  EXPECT_FALSE(host.StretchBitmap({0, 0, 20, 20}, {0, 0, 3, 2}, TDeviceBitmap{2, 2, {0, 0, 0, 0}}, SRCCOPY));
}

TEST(Canvas, FontSizeFollowsPixelsPerInch) {
  TFont font;
  font.PixelsPerInch = 600;
  font.SetSize(10);
  // Height is the size scaled by PixelsPerInch / 72 and negated: 10 * 600 / 72 = 83.3, giving -83,
  // while Size reads back 10.
  EXPECT_EQ(font.Height, -83);
  EXPECT_EQ(font.Size(), 10);
  font.PixelsPerInch = 96;
  // At 96 dpi the same size gives 10 * 96 / 72 = 13.3, so the height is -13.
  font.SetSize(10);
  EXPECT_EQ(font.Height, -13);
}

TEST(Canvas, SelectsObjectsOnlyWhenTheyChange) {
  TRecordingDevice device(Dpi(96));
  TCanvas canvas(&device);
  canvas.Font.Name = "Times New Roman";
  canvas.Font.SetSize(12);
  EXPECT_GT(canvas.TextWidth("Hello"), 0);
  EXPECT_GT(canvas.TextWidth("World"), 0);
  // The canvas selects its font once and keeps it while the font is unchanged, so two measurements
  // cause one SelectFont.
  EXPECT_EQ(device.Count("SelectFont"), 1u);
  canvas.Font.Style = fsBold;
  // Changing Style makes the font differ from the one the device holds, which forces a second
  // select.
  canvas.TextWidth("Hello");
  EXPECT_EQ(device.Count("SelectFont"), 2u);
  // 12 point at 96 dpi is -16 (12 * 96 / 72), bold is weight 700, and cs=1 is DEFAULT_CHARSET.
  EXPECT_EQ(device.Calls("SelectFont").back(), "SelectFont \"Times New Roman\" h=-16 w=700 i=0 u=0 s=0 cs=1");
}

TEST(Canvas, TextRectOptionsFollowTheBrush) {
  TRecordingDevice device(Dpi(96));
  TCanvas canvas(&device);
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.TextRect({0, 0, 50, 16}, 2, 12, "ab");
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.Brush.Color = clYellow;
  canvas.TextRect({0, 0, 50, 16}, 2, 12, "ab");
  const auto calls = device.Calls("ExtTextOut");
  ASSERT_EQ(calls.size(), 2u);
  // A clear brush gives ETO_CLIPPED (4) alone; a solid brush adds ETO_OPAQUE (2) to make 6 and
  // sets the background mode to OPAQUE.
  EXPECT_EQ(calls[0], "ExtTextOut 2,12 opt=4 rect=0,0,50,16 \"ab\"");
  EXPECT_EQ(calls[1], "ExtTextOut 2,12 opt=6 rect=0,0,50,16 \"ab\"");
  EXPECT_EQ(device.Calls("SetBkMode").back(), "SetBkMode OPAQUE");
  // Colours are logged as $00BBGGRR, so yellow, which is full red plus full green, is $0000FFFF.
  EXPECT_EQ(device.Calls("SelectBrush").back(), "SelectBrush bsSolid $0000FFFF");
}

TEST(Canvas, DrawingCallsAreRecorded) {
  TRecordingDevice device(Dpi(96));
  TCanvas canvas(&device);
  canvas.Pen.Color = clRed;
  canvas.Pen.Style = TPenStyle::psDot;
  canvas.MoveTo(1, 2);
  canvas.LineTo(30, 2);
  canvas.Rectangle(0, 0, 10, 10);
  canvas.Polygon({{0, 0}, {5, 5}, {0, 10}});
  canvas.Brush.Color = clBtnFace;
  canvas.FillRect({1, 1, 4, 4});
  canvas.StretchDraw({0, 0, 40, 20}, TDeviceBitmap{4, 2, std::vector<uint32_t>(8)});
  // A call named in Failing makes the recording device fail it and log it with "-> fail".
  device.Failing.insert("GetCharWidth");
  int32_t widths[256];
  EXPECT_FALSE(device.GetCharWidth(0, 255, widths));
  const std::vector<std::string> expected = {
      "MoveTo 1,2", "LineTo 30,2", "Rectangle 0,0,10,10", "Polygon 0,0 5,5 0,10", "FillRect 1,1,4,4 bsSolid $00F0F0F0",
      "StretchBitmap 0,0,40,20 from 0,0,4,2 of 4,2 rop=$00CC0020", "GetCharWidth 0,255 -> fail"};
  // Lines that start with Select or Set are left out, so only drawing calls are compared;
  // $00CC0020 is SRCCOPY.
  std::vector<std::string> drawing;
  for (const auto& line : device.Log)
    if (line.rfind("Select", 0) != 0 && line.rfind("Set", 0) != 0) drawing.push_back(line);
  EXPECT_EQ(drawing, expected);
  // psDot, width 1, and clRed logged as $000000FF.
  EXPECT_EQ(device.Calls("SelectPen").front(), "SelectPen psDot 1 $000000FF");
}

TEST(Printers, VirtualPrinterIsPresentAndCurrent) {
  TPrinter printer;
  // The default list holds one printer, and it is selected at index 0.
  ASSERT_EQ(printer.Printers().size(), 1u);
  EXPECT_EQ(printer.PrinterIndex(), 0);
  std::string device, driver, port;
  printer.GetPrinter(device, driver, port);
  EXPECT_FALSE(device.empty());
  // CreateDC finds the printer by its device name, and an unknown name gives no device.
  auto dc = printer.CreateDC(driver, device);
  ASSERT_TRUE(dc);
  EXPECT_EQ(dc->GetDeviceCaps(LOGPIXELSX), 600);
  EXPECT_EQ(dc->GetDeviceCaps(LOGPIXELSY), 600);
  EXPECT_EQ(dc->GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
  EXPECT_FALSE(printer.CreateDC(driver, "no such printer"));
  EXPECT_FALSE(Printer().Empty());
}

TEST(Printers, TestsInstallTheirOwnList) {
  TPrinter printer;
  printer.SetPrinters({});
  // An empty list leaves no printer selected (-1), and GetPrinter then sets the device name to
  // empty.
  EXPECT_EQ(printer.PrinterIndex(), -1);
  std::string device = "x", driver = "x", port = "x";
  printer.GetPrinter(device, driver, port);
  EXPECT_EQ(device, "");
  TPrinterInfo a{"A", "drv", "lpt1:", Dpi(300, DT_RASPRINTER), nullptr};
  // B's factory returns an empty pointer, so CreateDC for B fails, while A has no factory and
  // still gets a device with its 300 dpi spec.
  TPrinterInfo b{"B", "drv", "lpt2:", Dpi(600, DT_RASPRINTER), [] { return std::unique_ptr<TDeviceContext>(); }};
  printer.SetPrinters({a, b});
  // IndexOf finds "b" at 1 though the name is "B", so names match without regard to case.
  EXPECT_EQ(printer.IndexOf("b"), 1);
  // An index out of range leaves the index at 0.
  printer.SetPrinterIndex(5);
  EXPECT_EQ(printer.PrinterIndex(), 0);
  printer.SetPrinterIndex(1);
  printer.GetPrinter(device, driver, port);
  EXPECT_EQ(device, "B");
  EXPECT_FALSE(printer.CreateDC("drv", "B"));  // its device cannot be made
  // A is found even though the driver name passed is empty.
  EXPECT_EQ(printer.CreateDC("", "A")->GetDeviceCaps(LOGPIXELSX), 300);
}

}  // namespace
}  // namespace kelvra
