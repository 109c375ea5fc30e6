// The page's metafile canvas: drawn in page pixels, handed to the library once when the page ends.
#include <gtest/gtest.h>

#include "fake_engine_support.h"
#include "platform/display_list.h"
#include "platform/handle_table.h"
#include "platform/printers.h"

namespace kelvra::test {
namespace {

// The fixture adds nothing to FakeEngineTest; each test drives an ExportProbe and reads the
// recorded library calls, where Calls() returns and clears the record and CallsWith filters it.
class PageMetafile : public FakeEngineTest {};

TEST_F(PageMetafile, DrawingReachesTheLibraryAsOneMetafileAtEndPage) {
  ExportProbe exp;
  exp.Filename = dir_.file("m.pdf");
  exp.BeginDoc();
  exp.StartPage(612, 792, 72, 72, 0);
  // Clears the record of the begin and page start, so the empty check while drawing and the two
  // calls at the page end see only what follows.
  Calls();
  // Taken before the canvas exists and compared again after EndPage, to show the handle made for
  // the action is released.
  const size_t handles = THandleTable::Count();
  TCanvas& canvas = exp.GetMetafileCanvas();
  EXPECT_EQ(&canvas, &exp.GetMetafileCanvas());  // one surface per page
  EXPECT_EQ(canvas.Brush.Style, TBrushStyle::bsClear);
  // Matches the 72 pixels per inch passed to StartPage, so text drawn in page pixels keeps its
  // size.
  EXPECT_EQ(canvas.Font.PixelsPerInch, 72);
  // Page pixels at 72 dpi onto the screen's 96.
  EXPECT_EQ(canvas.Handle()->LPtoDP({72, 36}), (TPoint{96, 48}));
  canvas.Rectangle(10, 10, 100, 50);
  canvas.TextOut(20, 20, "metafile text");
  ASSERT_NE(exp.PageMetafile(), nullptr);
  // 612 page pixels at 72 dpi is 8.5 inches, 215.9 mm, kept in hundredths of a millimetre as
  // 21590; 792 pixels gives 11 inches, 27940.
  EXPECT_EQ(exp.PageMetafile()->MMWidth, 21590);  // 8.5 in
  EXPECT_EQ(exp.PageMetafile()->MMHeight, 27940);
  EXPECT_TRUE(exp.PageMetafile()->HasDrawing());
  EXPECT_TRUE(Calls().empty());  // nothing goes to the library while drawing
  exp.EndPage();
  const std::vector<std::string> calls = Calls();
  ASSERT_EQ(calls.size(), 2u);
  // Only the start and end of the line are fixed, because the middle carries the handle value,
  // which changes from run to run.
  EXPECT_TRUE(calls[0].starts_with("#1 Action 4544 ")) << calls[0];
  EXPECT_TRUE(calls[0].ends_with(" x=0 y=0 w=0 h=0 xres=96 yres=96 t1=\"\" t2=\"\" kind=0 level=0")) << calls[0];
  // A leading 0 after the action number would mean no handle was passed.
  EXPECT_FALSE(calls[0].starts_with("#1 Action 4544 0 "));  // a real handle
  EXPECT_EQ(calls[1], "#1 Action 4536 0 nil");
  // The handle lived only for the action, and the surface is gone with the page.
  EXPECT_EQ(THandleTable::Count(), handles);
  EXPECT_EQ(exp.PageMetafile(), nullptr);
  exp.EndDoc();
}

// Setting the font only changes canvas state, so HasDrawing stays false and EndPage sends no 4544
// action.
TEST_F(PageMetafile, ASurfaceNobodyDrewOnIsNotSent) {
  ExportProbe exp;
  exp.Filename = dir_.file("m.pdf");
  exp.BeginDoc();
  exp.StartPage(612, 792, 72, 72, 0);
  exp.GetMetafileCanvas().Font.Name = "Liberation Serif";  // state only
  exp.EndPage();
  exp.EndDoc();
  EXPECT_TRUE(CallsWith("4544").empty());
}

// A surface drawn on before StartPage is discarded by it, so the page ends with no 4544 action.
TEST_F(PageMetafile, DrawingOfAPreviousPageIsDroppedByTheNextStart) {
  ExportProbe exp;
  exp.Filename = dir_.file("m.pdf");
  exp.BeginDoc();
  exp.GetMetafileCanvas().Rectangle(0, 0, 5, 5);  // before any page
  exp.StartPage(612, 792, 72, 72, 0);
  EXPECT_EQ(exp.PageMetafile(), nullptr);
  exp.EndPage();
  exp.EndDoc();
  EXPECT_TRUE(CallsWith("4544").empty());
}

// With the printer as reference, 96 page pixels map to 600 device pixels, and the action reports
// 600 dpi instead of the screen's 96.
TEST_F(PageMetafile, PrinterReferenceRecordsAtThePrinterResolution) {
  ExportProbe exp;
  exp.Filename = dir_.file("m.pdf");
  exp.CanvasReference = wprefPrinter;
  exp.BeginDoc();
  exp.StartPage(816, 1056, 96, 96, 0);
  TCanvas& canvas = exp.GetMetafileCanvas();
  EXPECT_EQ(canvas.Handle()->LPtoDP({96, 96}), (TPoint{600, 600}));
  canvas.LineTo(50, 50);
  exp.EndPage();
  exp.EndDoc();
  const std::vector<std::string> drawn = CallsWith("4544");
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_NE(drawn[0].find(" xres=600 yres=600 "), std::string::npos) << drawn[0];
}

// The printer list is saved and emptied; the inner scope destroys the exporter before the list is
// restored, so the export only ever sees no printers and falls back to 96 dpi.
TEST_F(PageMetafile, WithoutPrintersTheScreenIsTheReference) {
  const std::vector<TPrinterInfo> saved = Printer().PrinterList();
  Printer().SetPrinters({});
  {
    ExportProbe exp;
    exp.Filename = dir_.file("m.pdf");
    exp.CanvasReference = wprefPrinter;
    exp.BeginDoc();
    exp.StartPage(612, 792, 72, 72, 0);
    exp.GetMetafileCanvas().LineTo(5, 5);
    exp.EndPage();
    exp.EndDoc();
  }
  Printer().SetPrinters(saved);
  const std::vector<std::string> drawn = CallsWith("4544");
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_NE(drawn[0].find(" xres=96 yres=96 "), std::string::npos) << drawn[0];
}

}  // namespace
}  // namespace kelvra::test
