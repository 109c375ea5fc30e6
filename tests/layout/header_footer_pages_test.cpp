// Headers and footers printed on many pages: an item is laid out again only for a page on which
// something it is made from changed (its page fields measure otherwise), and every page prints
// what a page printed alone would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/rich_text_host.h"
#include "model/reference_printer.h"
#include "model/text_header.h"
#include "platform/win_math.h"
#include "readers/reader_classes.h"
#include "test_support.h"

namespace kelvra {
namespace {

// What the export sees of one page: the words of its header and footer, and the rectangles its
// objects are drawn in.
struct TPrintedPage {
  std::string Furniture;
  std::vector<TRect> Objects;
};

TWPRTFTextPaint* gEngine = nullptr;
TPrintedPage* gPage = nullptr;

uint8_t RecordItem(TWPRTFText*, TPaintItem& item, TRect& rect, const char* text, int32_t length, const int32_t*) {
  if (item.Kind == pikObject) gPage->Objects.push_back(rect);
  if (item.Kind == pikTextRun && gEngine->PaintingHeaderFooter && text && length > 0)
    gPage->Furniture.append(text, static_cast<size_t>(length));
  return 0;
}

class HeaderFooterPages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartReaderUnits(); }
  void TearDown() override {
    gEngine = nullptr;
    gPage = nullptr;
    ReleaseReferencePrinter();
  }

  // Loads the file into a converter host of its own and formats it, as the conversion does.
  void Load(TWPRichText& rich, const std::string& file) {
    ConfigureConverterHost(rich, nullptr);
    rich.LoadFromFile(file);
    rich.ReformatDocument();
  }

  // Paints page index of the loaded document as the export does.
  TPrintedPage Print(TWPRichText& rich, int32_t index) {
    TPrintedPage page;
    TWPRTFTextInput& engine = *rich.GetEngine();
    gEngine = &engine;
    gPage = &page;
    engine.DrawCallback = &RecordItem;
    const TTextHeader& h = rich.Header();
    const TRect sheet{0, 0, MulDiv(h.PageWidth(), 96, 1440), MulDiv(h.PageHeight(), 96, 1440)};
    EXPECT_TRUE(rich.PrintParameter().PaintPageToCanvas(nullptr, sheet, index, pmExport, 100)) << index;
    engine.DrawCallback = nullptr;
    return page;
  }

  test::TempDir dir;
};

// A header whose picture is too tall for the room a header may take (it shrinks to fit) above a
// line numbering the page, over 120 pages; and the same as a footer. The number measures alike on
// pages 1 to 9, 10 to 99 and 100 to 120: the item is laid out again only where that changes, each
// time within the rounds its picture may take to give way (at most 15 layouts), and every page
// prints its own number and the picture at the size the page gets when it is printed alone.
TEST_F(HeaderFooterPages, ItemIsLaidOutAgainOnlyWhereItsPageFieldMeasuresOtherwise) {
  constexpr int kPages = 120, kWidthChanges = 3, kMostLayoutsPerChange = 15;
  for (const std::string kind : {"header", "footer"}) {
    SCOPED_TRACE(kind);
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\" + kind +
                      "\\pard {\\pict\\dibitmap0\\picw2\\pich2\\picwgoal4000\\pichgoal12000 "
                      "280000000200000002000000010018000000000010000000130b0000130b000000000000000000000000ff0000ff"
                      "00000000ff0000ff0000}\\par\\pard NUMBERED Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}\n";
    for (int i = 1; i <= kPages; ++i)
      rtf += "\\pard BODY" + std::to_string(i) + (i < kPages ? "\\page\n" : "\\par\n");
    rtf += "}";
    const std::string file = dir.file(kind + ".rtf");
    test::WriteFile(file, rtf);

    TWPRichText rich;
    Load(rich, file);
    TWPRTFTextInput& engine = *rich.GetEngine();
    ASSERT_EQ(engine.GetPageCount(), kPages);
    const uint64_t before = engine.HeaderFooterLayoutCount();
    std::vector<TPrintedPage> pages;
    for (int32_t i = 0; i < kPages; ++i) pages.push_back(Print(rich, i));
    const uint64_t layouts = engine.HeaderFooterLayoutCount() - before;
    EXPECT_GE(layouts, 1u);
    EXPECT_LE(layouts, static_cast<uint64_t>(kWidthChanges * kMostLayoutsPerChange));

    for (int32_t i = 0; i < kPages; ++i) {
      SCOPED_TRACE("page " + std::to_string(i + 1));
      const TPrintedPage& page = pages[static_cast<size_t>(i)];
      EXPECT_EQ(page.Furniture, "NUMBERED Page " + std::to_string(i + 1));
      ASSERT_EQ(page.Objects.size(), 1u);
      // Shrunk to the item's room, keeping its aspect.
      EXPECT_LT(page.Objects[0].Height(), MulDiv(12000, 96, 1440));
      EXPECT_NEAR(page.Objects[0].Height(), 3 * page.Objects[0].Width(), 3);
    }
    // Each page as it prints alone, on both sides of every change of the number's width.
    for (const int32_t i : {0, 1, 8, 9, 10, 98, 99, 100, 119}) {
      SCOPED_TRACE("page " + std::to_string(i + 1) + " alone");
      TWPRichText alone;
      Load(alone, file);
      const TPrintedPage page = Print(alone, i);
      EXPECT_EQ(page.Furniture, pages[static_cast<size_t>(i)].Furniture);
      ASSERT_EQ(page.Objects.size(), 1u);
      const TRect& own = page.Objects[0];
      const TRect& inRun = pages[static_cast<size_t>(i)].Objects[0];
      EXPECT_EQ(inRun.Width(), own.Width());
      EXPECT_EQ(inRun.Height(), own.Height());
      EXPECT_EQ(inRun.Left, own.Left);
      EXPECT_EQ(inRun.Top, own.Top);
    }
  }
}

}  // namespace
}  // namespace kelvra
