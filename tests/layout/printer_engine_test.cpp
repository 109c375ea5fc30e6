#include "layout/printer_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/hand_paged.h"
#include "model/header_footers.h"
#include "model/text_header.h"
#include "platform/win_math.h"

namespace kelvra {
namespace {

using test::HandPaged;

struct Painted {
  std::string Text;
  int32_t OriginX, OriginY, VertOffset;
  uint8_t HeaderFooter;
  TEnginePaintFlags Flags;
  int32_t PageNumber;
};

class PrinterEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    printer.Engine = &engine;
    printer.LinePainter = [this](PTParagraph, PTLine line) {
      painted.push_back({std::string(LineText(line)), printer.PaintOriginX, printer.PaintOriginY,
                         engine.VertScrollOffset, printer.PaintingHeaderFooter, engine.PaintFlags,
                         engine.PageNumberOverride.Active ? engine.PageNumberOverride.Number : -1});
    };
    HandPaged d(engine);
    d.Par({{"a0"}, {"a1"}});
    d.Par({{"b0", 1}}, pfPageBreakBefore);
    d.Par({{"b1", 1}});
    d.Par({{"c0", 2, lfAutoPageBreak}});
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const Painted& p : painted) out.push_back(p.Text);
    return out;
  }
  bool Export(int32_t page) {
    painted.clear();
    return printer.PaintPageToCanvas(nullptr, TRect{0, 0, 816, 1056}, page, pmExport, 100);
  }

  TWPRTFTextPaint engine;
  TWPPrinterEngine printer;
  std::vector<Painted> painted;
};

TEST_F(PrinterEngineTest, ExportPaintsExactlyTheLinesOfThePage) {
  engine.PaintFlags = pfOff;
  engine.VertScrollOffset = 7;
  ASSERT_TRUE(Export(1));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"b0", "b1"}));
  const TTextHeader& h = *engine.Header;
  for (const Painted& p : painted) {
    EXPECT_EQ(p.OriginX, MulDiv(h.LeftMargin(), 96 * 100, 1440) / 100);
    EXPECT_EQ(p.OriginY, MulDiv(h.TopMargin(), 96 * 100, 1440) / 100);
    EXPECT_EQ(p.Flags, kPagePaintFlags);
    EXPECT_EQ(p.HeaderFooter, 0);
    EXPECT_EQ(p.PageNumber, 2);
  }
  // The first line of the page lands at the top margin.
  EXPECT_EQ(painted[0].VertOffset, engine.FirstPar->Next->FirstLine->Y);
  // Everything is as it was afterwards.
  EXPECT_EQ(engine.PaintFlags, pfOff);
  EXPECT_EQ(engine.VertScrollOffset, 7);
  EXPECT_EQ(engine.PageNumberOverride.Active, 0);

  ASSERT_TRUE(Export(0));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"a0", "a1"}));
  ASSERT_TRUE(Export(2));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"c0"}));
  EXPECT_EQ(engine.GetPageCount(), 3);
}

TEST_F(PrinterEngineTest, PagePastTheLastPaintsNothing) {
  EXPECT_FALSE(Export(3));
  EXPECT_TRUE(painted.empty());
  engine.Loading = 1;
  EXPECT_FALSE(Export(0));
  EXPECT_TRUE(painted.empty());
  engine.Loading = 0;
}

TEST_F(PrinterEngineTest, PhysicalOffsetsMoveTheOrigin) {
  printer.PhysicalOffsetX = 144;
  printer.PhysicalOffsetY = 288;
  ASSERT_TRUE(printer.PaintPageToCanvas(nullptr, TRect{10, 20, 800, 1000}, 0, pmExport, 100));
  const TTextHeader& h = *engine.Header;
  ASSERT_FALSE(painted.empty());
  EXPECT_EQ(painted[0].OriginX, MulDiv(h.LeftMargin() - 144, 9600, 1440) / 100 + 10);
  EXPECT_EQ(painted[0].OriginY, MulDiv(h.TopMargin() - 288, 9600, 1440) / 100 + 20);
}

TEST_F(PrinterEngineTest, HeaderAndFooterFollowThePrintRule) {
  auto addItem = [&](TWPPagePropertyKind kind, const char* text) {
    TWPSpecialTextProperty& item = engine.HeaderFooters->Add();
    item.Kind = kind;
    item.Range = wpraOnAllPages;
    engine.InsertParagraph(item.Paragraphs, 8);
    PTLine l = item.Paragraphs->FirstLine;
    l->Text[0] = static_cast<uint8_t>(text[0]);
    l->Len = 1;
    l->Height = 100;
    l->Y = 0;
  };
  addItem(wpIsHeader, "H");
  addItem(wpIsFooter, "F");
  ASSERT_TRUE(Export(1));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"H", "b0", "b1", "F"}));
  EXPECT_EQ(painted.front().HeaderFooter, 1);
  EXPECT_EQ(painted.back().HeaderFooter, 1);
  // A header shorter than the room above the top margin ends at the margin; the body keeps its place.
  EXPECT_EQ(painted.front().VertOffset, 100);
  EXPECT_EQ(painted[1].VertOffset, engine.FirstPar->Next->FirstLine->Y);

  struct Case {
    TWPPrintHeaderFooter mode;
    int32_t page;
    bool shown;
  };
  const Case cases[] = {{wprNever, 1, false},          {wprNotOnFirstPage, 0, false}, {wprNotOnFirstPage, 1, true},
                        {wprOnlyOnFirstPage, 0, true}, {wprOnlyOnFirstPage, 1, false}};
  for (const Case& c : cases) {
    engine.PrintHeaderMode = c.mode;
    ASSERT_TRUE(Export(c.page));
    EXPECT_EQ(painted.front().Text == "H", c.shown) << int(c.mode) << " " << c.page;
  }
  // On the last page only what PrintHeaderFooterOnLastPage names.
  engine.PrintHeaderMode = wprOnAllPages;
  printer.PrintHeaderFooterOnLastPage = wprFooter;
  ASSERT_TRUE(Export(2));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"c0", "F"}));
}

}  // namespace
}  // namespace kelvra
