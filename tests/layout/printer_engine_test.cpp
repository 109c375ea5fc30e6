/*
 * Tests for painting one laid-out page through TWPPrinterEngine::PaintPageToCanvas. The fixture
 * builds a three-page document by hand and hooks a draw callback that records each line-start item
 * together with the engine state the page printer set for it. Export clears that record, then
 * paints one page in export mode with no canvas at zoom 100. The tests check which lines a page
 * paints and where its origin lies, which header and footer items are chosen, and that the
 * engine's flags, offsets and page-number override are restored afterwards. The view fixture
 * paints onto a recording canvas instead, to check the zoom, the sizes it reports, the frame and
 * the header and footer events.
 */
#include "layout/printer_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/hand_paged.h"
#include "model/header_footers.h"
#include "model/reference_printer.h"
#include "model/text_header.h"
#include "platform/recording_device.h"
#include "platform/win_math.h"

namespace kelvra {
namespace {

using test::HandPaged;

// One painted line as the draw callback saw its line-start item, with the engine state the
// page printer set for it.
struct Painted {
  // Built from the line-start item's text pointer and the line's Len, so only that line's own
  // characters are kept.
  std::string Text;
  int32_t Left, Top;  // the line box, layout units
  int32_t OriginX, OriginY;
  uint8_t HeaderFooter;
  TEnginePaintFlags Flags;
  int32_t PageNumber;
};

// SetUp points this at the fixture's vector and TearDown clears it; Record writes through it, so
// the callback may only run while a test is active.
std::vector<Painted>* gPainted = nullptr;

// Records only line-start items and returns 0 for every item; PageNumber is stored as -1 when no
// page-number override is active.
uint8_t Record(TWPRTFText* sender, TPaintItem& item, TRect& rect, const char*, int32_t, const int32_t*) {
  if (item.Kind != pikLineStart) return 0;
  // The sender is the fixture's paint engine, so the cast gives access to the origin, flags and
  // override the page printer set while painting.
  auto& e = static_cast<TWPRTFTextPaint&>(*sender);
  gPainted->push_back({std::string(reinterpret_cast<const char*>(item.LineText), item.Line->Len), rect.Left, rect.Top,
                       e.PaintOriginX, e.PaintOriginY, item.InHeaderFooter, e.PaintFlags,
                       e.PageNumberOverride.Active ? e.PageNumberOverride.Number : -1});
  return 0;
}

class PrinterEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Drops any device context the reference printer still holds, so no test depends on one left
    // by another test.
    ReferencePrinter().DC.reset();
    engine.PaintFlags = pfOff;
    engine.SetCanvas(&canvas);
    engine.CheckFormatState(0);
    engine.DrawCallback = &Record;
    gPainted = &painted;
    printer.Engine = &engine;
    HandPaged d(engine);
    // The line entries carry their page: a0 and a1 on page 0, b0 and b1 on page 1, c0 on page 2.
    d.Par({{"a0"}, {"a1"}});
    d.Par({{"b0", 1}}, pfPageBreakBefore);
    d.Par({{"b1", 1}});
    d.Par({{"c0", 2, lfAutoPageBreak}});
    engine.PageCount = 3;  // as pagination would have counted
  }
  void TearDown() override { gPainted = nullptr; }

  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const Painted& p : painted) out.push_back(p.Text);
    return out;
  }
  // The default rectangle is a letter sheet at 96 dpi (12240 x 15840 twips gives 816 x 1056
  // pixels). The record is cleared first, so each call sees only the lines of its own page.
  bool Export(int32_t page, TRect rect = TRect{0, 0, 816, 1056}) {
    painted.clear();
    return printer.PaintPageToCanvas(nullptr, rect, page, pmExport, 100);
  }
  // Adds a header or footer item with one paragraph whose first line holds just the first
  // character of text, with Len set to 1.
  void AddItem(TWPPagePropertyKind kind, TWPPagePropertyRange range, const char* text) {
    TWPSpecialTextProperty& item = engine.HeaderFooters->Add();
    item.Kind = kind;
    item.Range = range;
    engine.InsertParagraph(item.Paragraphs, 8);
    PTLine l = item.Paragraphs->FirstLine;
    l->Text[0] = static_cast<uint8_t>(text[0]);
    l->Len = 1;
  }

  TRecordingDevice host{HostDeviceSpec()};
  TCanvas canvas{&host};
  TWPRTFTextPaint engine;
  TWPPrinterEngine printer;
  std::vector<Painted> painted;
};

TEST_F(PrinterEngineTest, ExportPaintsExactlyTheLinesOfThePage) {
  engine.VertScrollOffset = 7;
  engine.PaintOriginX = 3;
  const TEnginePaintFlags before = engine.PaintFlags;
  ASSERT_TRUE(Export(1));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"b0", "b1"}));
  const TTextHeader& h = *engine.Header;
  // Margin twips are turned into pixels at 96 dpi, scaled by 100 before dividing: a 1440-twip
  // margin gives 9600, then 96 pixels.
  const int32_t originX = MulDiv(h.LeftMargin(), 96 * 100, 1440) / 100;
  const int32_t originY = MulDiv(h.TopMargin(), 96 * 100, 1440) / 100;
  for (const Painted& p : painted) {
    EXPECT_EQ(p.OriginX, originX);
    EXPECT_EQ(p.OriginY, originY);
    EXPECT_EQ(p.Flags, kPagePaintFlags);
    EXPECT_EQ(p.HeaderFooter, 0);
    // Page index 1 is painted with the override set to page number 2, so numbering is one-based.
    EXPECT_EQ(p.PageNumber, 2);
  }
  // The page's first line lands at the top and left margins, the next one below it.
  ASSERT_EQ(painted.size(), 2u);
  EXPECT_EQ(painted[0].Left, engine.ScreenToLayout(originX));
  EXPECT_EQ(painted[0].Top, engine.ScreenToLayout(originY));
  // The hand-made lines stand 100 layout units apart.
  EXPECT_EQ(painted[1].Top, engine.ScreenToLayout(originY) + 100);
  // Everything is as it was afterwards.
  EXPECT_EQ(engine.PaintFlags, before);
  EXPECT_EQ(engine.VertScrollOffset, 7);
  EXPECT_EQ(engine.PaintOriginX, 3);
  EXPECT_EQ(engine.PageNumberOverride.Active, 0);

  ASSERT_TRUE(Export(0));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"a0", "a1"}));
  ASSERT_TRUE(Export(2));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"c0"}));
  // Exporting pages does not change the page count that pagination set.
  EXPECT_EQ(engine.GetPageCount(), 3);
}

TEST_F(PrinterEngineTest, PageNumberingOfTheCallerIsKept) {
  // An active override the caller set is used as given: page 0 is painted as number 9, and the
  // override is still active afterwards.
  engine.PageNumberOverride = {1, 9, 12};
  ASSERT_TRUE(Export(0));
  ASSERT_FALSE(painted.empty());
  EXPECT_EQ(painted[0].PageNumber, 9);
  EXPECT_EQ(engine.PageNumberOverride.Active, 1);
}

TEST_F(PrinterEngineTest, PagePastTheLastPaintsNothing) {
  AddItem(wpIsHeader, wpraOnAllPages, "H");
  // Page indexes outside 0 to PageCount - 1 return false and paint nothing, even when a header is
  // set for all pages.
  EXPECT_FALSE(Export(3));
  EXPECT_TRUE(painted.empty());
  EXPECT_FALSE(Export(1000));
  EXPECT_TRUE(painted.empty());
  EXPECT_FALSE(Export(-1));
  EXPECT_TRUE(painted.empty());
  // Nor while a document is read in.
  engine.Loading = 1;
  EXPECT_FALSE(Export(0));
  EXPECT_TRUE(painted.empty());
  engine.Loading = 0;
}

// A page start that answers a line of the next page (a page without lines of its own) paints
// none of it: every line is painted once, on its own page.
TEST_F(PrinterEngineTest, LinesOfAnotherPageAreNotPainted) {
  // Moves both lines of page 0 onto page 1, so page 0 has no lines of its own.
  engine.FirstPar->FirstLine->Page = 1;
  engine.FirstPar->FirstLine->Next->Page = 1;
  ASSERT_TRUE(Export(0));
  EXPECT_TRUE(Texts().empty());
}

TEST_F(PrinterEngineTest, RectangleAndPhysicalOffsetsMoveTheOrigin) {
  printer.PhysicalOffsetX = 144;
  printer.PhysicalOffsetY = 288;
  // The physical offsets are taken from the margins before conversion, then the rectangle's left
  // and top are added: a 1440-twip left margin gives (1440 - 144) * 9600 / 1440 / 100 + 10 = 96.
  ASSERT_TRUE(Export(0, TRect{10, 20, 800, 1000}));
  const TTextHeader& h = *engine.Header;
  ASSERT_FALSE(painted.empty());
  EXPECT_EQ(painted[0].OriginX, MulDiv(h.LeftMargin() - 144, 9600, 1440) / 100 + 10);
  EXPECT_EQ(painted[0].OriginY, MulDiv(h.TopMargin() - 288, 9600, 1440) / 100 + 20);
}

TEST_F(PrinterEngineTest, MeasuredPageMarginsMoveTheBody) {
  // The fourth parameter is the top margin; 2880 twips puts the body origin at 192 pixels.
  engine.OnMeasurePage = [](void*, int32_t, int32_t&, int32_t& top, int32_t&) { top = 2880; };
  ASSERT_TRUE(Export(0));
  ASSERT_FALSE(painted.empty());
  EXPECT_EQ(painted[0].OriginY, MulDiv(2880, 9600, 1440) / 100);
}

TEST_F(PrinterEngineTest, HeaderBodyFooterInThatOrder) {
  AddItem(wpIsHeader, wpraOnAllPages, "H");
  AddItem(wpIsFooter, wpraOnAllPages, "F");
  ASSERT_TRUE(Export(1));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"H", "b0", "b1", "F"}));
  // Lines of header and footer items are painted with InHeaderFooter set to 1, body lines with 0;
  // the engine's PaintingHeaderFooter is back to 0 afterwards.
  EXPECT_EQ(painted.front().HeaderFooter, 1);
  EXPECT_EQ(painted[1].HeaderFooter, 0);
  EXPECT_EQ(painted.back().HeaderFooter, 1);
  EXPECT_EQ(engine.PaintingHeaderFooter, 0);
}

TEST_F(PrinterEngineTest, HeaderInTheMarginsEndsAtTheTopMargin) {
  TTextHeader& h = *engine.Header;
  h.PrintHeaderFooterInPageMargins = true;
  // top is the top margin in layout units; room is the space between the header margin and the top
  // margin at ResY.
  const int32_t top = engine.ScreenToLayout(MulDiv(h.TopMargin(), 96, 1440));
  const int32_t room = MulDiv(h.TopMargin() - h.MarginHeader(), h.ResY, 1440);
  // The header's own formatting gives its height: y + height of its last line.
  auto bottom = [&] {
    PTLine last = TWPRTFText::LastLine(TWPRTFText::LastParagraph(engine.HeaderFooters->Items(0)->Paragraphs));
    return last->Y + last->Height;
  };
  AddItem(wpIsHeader, wpraOnAllPages, "H");
  ASSERT_TRUE(Export(1));
  ASSERT_EQ(Texts(), (std::vector<std::string>{"H", "b0", "b1"}));
  const int32_t hb = bottom();
  ASSERT_GT(hb, 0);
  ASSERT_LT(hb, room);
  EXPECT_EQ(painted[0].Top, top - hb);  // ends at the top margin
  EXPECT_EQ(painted[1].Top, top);       // the body keeps its place

  // A header taller than the room starts at the header margin and pushes the body down.
  PTParagraph p = engine.HeaderFooters->Items(0)->Paragraphs;
  // Adds one-line paragraphs of 'h' until the header's height passes room.
  for (int i = 0; i * hb <= room; ++i) {
    engine.InsertParagraph(p, 8);
    p->FirstLine->Text[0] = 'h';
    p->FirstLine->Len = 1;
  }
  ASSERT_TRUE(Export(1));
  const int32_t tall = bottom();
  ASSERT_GT(tall, room);
  EXPECT_EQ(painted[0].Top, top - room);
  // The body is pushed down by tall - room; the last body line is b1, a further 100 units down.
  EXPECT_EQ(painted.back().Top, top + tall - room + 100);
}

TEST_F(PrinterEngineTest, HeaderAndFooterFollowThePrintRule) {
  AddItem(wpIsHeader, wpraOnAllPages, "H");
  AddItem(wpIsFooter, wpraOnAllPages, "F");
  struct Case {
    TWPPrintHeaderFooter mode;
    int32_t page;
    bool shown;
  };
  // Each case gives the print rule, the page index, and whether both the header and the footer are
  // expected on that page.
  const Case cases[] = {{wprNever, 1, false},          {wprNotOnFirstPage, 0, false}, {wprNotOnFirstPage, 1, true},
                        {wprOnlyOnFirstPage, 0, true}, {wprOnlyOnFirstPage, 1, false}, {wprOnAllPages, 0, true}};
  for (const Case& c : cases) {
    engine.PrintHeaderMode = c.mode;
    ASSERT_TRUE(Export(c.page));
    EXPECT_EQ(painted.front().Text == "H", c.shown) << int(c.mode) << " " << c.page;
    EXPECT_EQ(painted.back().Text == "F", c.shown) << int(c.mode) << " " << c.page;
  }
  // On the last page only what PrintHeaderFooterOnLastPage names.
  engine.PrintHeaderMode = wprOnAllPages;
  // With only wprFooter named, the last page (index 2) keeps its footer and drops its header.
  printer.PrintHeaderFooterOnLastPage = wprFooter;
  ASSERT_TRUE(Export(2));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"c0", "F"}));
}

TEST_F(PrinterEngineTest, EmptyHeaderIsNotPainted) {
  AddItem(wpIsHeader, wpraOnAllPages, "H");
  // A header whose only line has zero length is skipped.
  engine.HeaderFooters->Items(0)->Paragraphs->FirstLine->Len = 0;
  ASSERT_TRUE(Export(1));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"b0", "b1"}));
}

TEST_F(PrinterEngineTest, ItemsAreChosenByPageRange) {
  AddItem(wpIsHeader, wpraOnOddPages, "O");
  AddItem(wpIsHeader, wpraOnEvenPages, "E");
  AddItem(wpIsHeader, wpraOnFirstPage, "1");
  AddItem(wpIsFooter, wpraOnLastPage, "L");
  AddItem(wpIsFooter, wpraNotOnFirstAndLastPages, "M");
  AddItem(wpIsFooter, wpraIgnored, "I");
  // Both are allowed on the last page, so the last-page footer shows on page 2.
  printer.PrintHeaderFooterOnLastPage = wprHeader | wprFooter;
  // The first-page item replaces the odd-page one on page 0, even and middle items show on page 1,
  // and page 2 gets the odd header with the last-page footer; the item marked wpraIgnored is never
  // painted.
  const std::vector<std::vector<std::string>> expected = {
      {"1", "a0", "a1"}, {"E", "b0", "b1", "M"}, {"O", "c0", "L"}};
  for (int page = 0; page < 3; ++page) {
    ASSERT_TRUE(Export(page));
    EXPECT_EQ(Texts(), expected[static_cast<size_t>(page)]) << page;
  }
}

// Outside the export the page is painted on the given canvas, at a zoom chosen from the
// rectangle when asked; the results of the paint stay, the engine is left as it was.
class PrinterEngineViewTest : public PrinterEngineTest {
 protected:
  void SetUp() override {
    PrinterEngineTest::SetUp();
    // Without a callback nothing is recorded; these tests read the printer's reported sizes and
    // the recording device instead.
    engine.DrawCallback = nullptr;
    // Set with painting off, so that the hand-made pagination stays as it is.
    const TEnginePaintFlags flags = engine.PaintFlags;
    engine.PaintFlags = pfOff;
    TTextHeader& h = *engine.Header;
    h.SetPageWidth(12240);   // 816 pixels at 96 dpi
    h.SetPageHeight(15840);  // 1056
    h.SetLeftMargin(1440);
    h.SetRightMargin(1440);  // text width 624 pixels
    h.SetTopMargin(1440);
    h.SetBottomMargin(1440);  // body height 864 pixels
    engine.PaintFlags = flags;
  }
  TRecordingDevice view{HostDeviceSpec()};
  TCanvas viewCanvas{&view};
};

TEST_F(PrinterEngineViewTest, ZoomModes) {
  struct Case {
    const char* name;
    TPageModeBits mode;
    int32_t zoom;
    int32_t width, height;  // of the rectangle
    int32_t expectedZoom, pixelWidth, pixelHeight;
  };
  // Worked cases: a 408-pixel width against the 816-pixel sheet gives zoom 50 and 408 x 528; a 432
  // height against the 864 body gives 50 with text width 312; fitting both to 624 x 1728 takes the
  // smaller of 100 and 200; zoom 150 gives 624 * 1.5 = 936 by 1296; a zero rectangle falls back to
  // 100.
  const Case cases[] = {
      {"sheet, fit width", pmWholeSheet | pmFitWidth, 100, 408, 2000, 50, 408, 528},
      {"text area, fit height", pmFitHeight, 100, 2000, 432, 50, 312, 432},
      {"fit both takes the smaller", pmFitWidth | pmFitHeight, 100, 624, 1728, 100, 624, 864},
      {"zoom 0 without a fit bit is 100", 0, 0, 624, 432, 100, 624, 864},
      {"zoom as given", 0, 150, 10, 10, 150, 936, 1296},
      {"a rectangle too small gives 100", pmFitWidth, 100, 0, 0, 100, 624, 864},
  };
  const TEnginePaintFlags flags = engine.PaintFlags;
  const int32_t inch = engine.LayoutInch;
  for (const Case& c : cases) {
    ASSERT_TRUE(printer.PaintPageToCanvas(&viewCanvas, TRect{0, 0, c.width, c.height}, 0, c.mode, c.zoom)) << c.name;
    EXPECT_EQ(printer.CurrentZoom, c.expectedZoom) << c.name;
    EXPECT_EQ(printer.PagePixelWidth, c.pixelWidth) << c.name;
    EXPECT_EQ(printer.PagePixelHeight, c.pixelHeight) << c.name;
    EXPECT_EQ(engine.PaintFlags, flags) << c.name;
    EXPECT_EQ(engine.LayoutInch, inch) << c.name;
    // Painting on viewCanvas leaves the engine's own canvas, paint flags and layout inch as they
    // were.
    EXPECT_EQ(engine.Canvas(), &canvas) << c.name;
  }
  const TTextHeader& h = *engine.Header;
  // PageDeviceRect is the stored sheet at the header's resolution, twips * Res / 1440.
  EXPECT_EQ(printer.PageDeviceRect, (TRect{0, 0, MulDiv(12240, h.ResX, 1440), MulDiv(15840, h.ResY, 1440)}));
  EXPECT_EQ(engine.PageCount, 3);
  // A page the page-measure event shortens still reports the stored sheet.
  engine.OnMeasurePage = [](void*, int32_t, int32_t& height, int32_t&, int32_t&) { height = 7200; };
  ASSERT_TRUE(printer.PaintPageToCanvas(&viewCanvas, TRect{0, 0, 816, 1056}, 0, pmWholeSheet, 100));
  EXPECT_EQ(printer.PageDeviceRect, (TRect{0, 0, MulDiv(12240, h.ResX, 1440), MulDiv(15840, h.ResY, 1440)}));
  EXPECT_EQ(printer.PagePixelHeight, 480);  // the page itself is painted at the measured height
}

// A landscape sheet is painted as laid out: its long side across, the text and body of that sheet.
TEST_F(PrinterEngineViewTest, ALandscapeSheetIsPaintedAsLaidOut) {
  const TEnginePaintFlags flags = engine.PaintFlags;
  engine.PaintFlags = pfOff;
  engine.Header->SetLandscape(true);  // 1056 x 816 pixels, text 864 x 624
  engine.PaintFlags = flags;
  const struct {
    const char* name;
    TPageModeBits mode;
    int32_t width, height;
    int32_t expectedZoom, pixelWidth, pixelHeight;
  } cases[] = {
      {"sheet, fit width", pmWholeSheet | pmFitWidth, 528, 2000, 50, 528, 408},
      {"text area, fit width", pmFitWidth, 432, 2000, 50, 432, 312},
      {"text area, fit height", pmFitHeight, 2000, 312, 50, 432, 312},
  };
  const TTextHeader& h = *engine.Header;
  for (const auto& c : cases) {
    ASSERT_TRUE(printer.PaintPageToCanvas(&viewCanvas, TRect{0, 0, c.width, c.height}, 0, c.mode, 100)) << c.name;
    EXPECT_EQ(printer.CurrentZoom, c.expectedZoom) << c.name;
    EXPECT_EQ(printer.PagePixelWidth, c.pixelWidth) << c.name;
    EXPECT_EQ(printer.PagePixelHeight, c.pixelHeight) << c.name;
    // For the landscape sheet the device width comes from 15840 twips and the height from 12240.
    EXPECT_EQ(printer.PageDeviceRect, (TRect{0, 0, MulDiv(15840, h.ResX, 1440), MulDiv(12240, h.ResY, 1440)}));
  }
}

TEST_F(PrinterEngineViewTest, FrameAroundTheTextArea) {
  // The origin is the rectangle offset plus the 96-pixel margins, so 106,116; the 624 x 864 text
  // area ends at 730,980, and the frame lies one pixel outside it on each side.
  ASSERT_TRUE(printer.PaintPageToCanvas(&viewCanvas, TRect{10, 20, 826, 1076}, 1, pmWholeSheet | pmFrame, 100));
  // The origin lies at the margins inside the sheet; the frame one pixel outside the text area.
  EXPECT_EQ(view.Calls("Rectangle"), (std::vector<std::string>{"Rectangle 105,115,731,981"}));
}

TEST_F(PrinterEngineViewTest, HeaderAndFooterEvents) {
  struct Event {
    int32_t x, y, w, h, page, line;
  };
  std::vector<Event> headers, footers;
  // The header event gets the printer's Host as sender and the canvas being painted on.
  printer.PrintHeader = [&](void* sender, TCanvas* c, int x, int y, int w, int h, int page, int line) {
    EXPECT_EQ(sender, printer.Host);
    EXPECT_EQ(c, &viewCanvas);
    headers.push_back({x, y, w, h, page, line});
  };
  printer.PrintFooter = [&](void*, TCanvas*, int x, int y, int w, int h, int page, int line) {
    footers.push_back({x, y, w, h, page, line});
  };
  // Only with the events bit.
  ASSERT_TRUE(printer.PaintPageToCanvas(&viewCanvas, TRect{0, 0, 816, 1056}, 1, pmWholeSheet, 100));
  EXPECT_TRUE(headers.empty());
  ASSERT_TRUE(printer.PaintPageToCanvas(&viewCanvas, TRect{0, 0, 816, 1056}, 1, pmWholeSheet | pmEvents, 100));
  const TTextHeader& h = *engine.Header;
  const int32_t rx = h.ResX, ry = h.ResY;
  ASSERT_EQ(headers.size(), 1u);
  ASSERT_EQ(footers.size(), 1u);
  // Two lines stand before page 1.
  EXPECT_EQ(headers[0].x, MulDiv(1440, rx, 1440));
  EXPECT_EQ(headers[0].y, 0);
  EXPECT_EQ(headers[0].w, MulDiv(9360, rx, 1440));
  EXPECT_EQ(headers[0].h, MulDiv(1440, ry, 1440));
  EXPECT_EQ(headers[0].page, 2);
  EXPECT_EQ(headers[0].line, 2);
  // The footer starts at the bottom margin, the page height less 1440 twips, and is as tall as
  // that margin.
  EXPECT_EQ(footers[0].y, MulDiv(15840 - 1440, ry, 1440));
  EXPECT_EQ(footers[0].h, MulDiv(1440, ry, 1440));
  EXPECT_EQ(footers[0].page, 2);
  // Never in the export.
  headers.clear();
  // In export mode the events bit calls neither event.
  ASSERT_TRUE(printer.PaintPageToCanvas(nullptr, TRect{0, 0, 816, 1056}, 1, pmExport | pmEvents, 100));
  EXPECT_TRUE(headers.empty());
}

}  // namespace
}  // namespace kelvra
