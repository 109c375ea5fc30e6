// How the time to lay out and paint a document grows with it: a document ten times as long must
// take about ten times as long, not a hundred. The documents are the benchmark's shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "bench/growth_shapes.h"
#include "layout/rich_text_host.h"
#include "model/text_header.h"
#include "platform/process_memory.h"
#include "platform/win_math.h"
#include "readers/reader_classes.h"
#include "readers/style_collection.h"
#include "test_support.h"

namespace kelvra {
namespace {

using test::TempDir;
using test::WriteFile;

// Loads the file into the converter's host, formats it and paints every page as the export does
// (the items going nowhere): the conversion without the PDF file. Milliseconds.
double LayOutAndPaint(const std::string& file) {
  const double start = test::CpuSeconds();
  TWPStyleCollection styles;
  TWPRichText rich;
  ConfigureConverterHost(rich, &styles);
  rich.LoadFromFile(file);
  rich.ReformatDocument();
  TWPRTFTextInput& engine = *rich.GetEngine();
  engine.DrawCallback = [](TWPRTFText*, TPaintItem&, TRect&, const char*, int32_t, const int32_t*) -> uint8_t {
    return 0;
  };
  const TTextHeader& h = rich.Header();
  const TRect page{0, 0, MulDiv(h.PageWidth(), 96, 1440), MulDiv(h.PageHeight(), 96, 1440)};
  for (int32_t i = 0; i < std::max(1, engine.PageCount); ++i)
    rich.PrintParameter().PaintPageToCanvas(nullptr, page, i, pmExport, 100);
  engine.DrawCallback = nullptr;
  return (test::CpuSeconds() - start) * 1000;
}

// How much longer the shape's document of ten times size n takes than the one of size n: the best
// times of runs that alternate between both, so that a machine busy for a while slows both alike.
// A run of the smaller size is ten layouts in a row, as long as one of the larger, so that a short
// quiet moment of a loaded machine cannot favour it; one uncounted layout of each comes first.
double GrowthOf(std::string_view shapeName, int n, int runs) {
  const bench::TGrowthShape* shape = bench::FindGrowthShape(shapeName);
  if (!shape) return std::numeric_limits<double>::infinity();
  TempDir dir;
  const std::string files[2] = {dir.file("small" + std::string(shape->Extension)),
                                dir.file("large" + std::string(shape->Extension))};
  WriteFile(files[0], shape->Make(n));
  WriteFile(files[1], shape->Make(10 * n));
  for (const std::string& file : files) LayOutAndPaint(file);
  double best[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  for (int run = 0; run < runs; ++run)
    for (int i = 0; i < 2; ++i) {
      const int times = i == 0 ? 10 : 1;
      double total = 0;
      for (int k = 0; k < times; ++k) total += LayOutAndPaint(files[i]);
      best[i] = std::min(best[i], total / times);
    }
  return best[1] / best[0];
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kTimingsMeanNothing = true;
#else
constexpr bool kTimingsMeanNothing = false;
#endif

class Growth : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kTimingsMeanNothing) GTEST_SKIP() << "a sanitizer's own costs hide how layout grows";
    StartReaderUnits();
    // As the converter runs: memory one document freed is kept for the next.
    KeepFreedMemoryForNextDocuments();
  }
};

TEST_F(Growth, HeaderAndFooterNumberingEveryPage) {
  EXPECT_LT(GrowthOf("header", 3000, 3), 20.0);
}

TEST_F(Growth, TableOfPageReferences) {
  EXPECT_LT(GrowthOf("toc", 30, 3), 20.0);
}

// Every paragraph its own numbering definition, told apart by its indent alone.
TEST_F(Growth, NumberingDefinitionsByIndent) {
  EXPECT_LT(GrowthOf("pnindents", 600, 3), 20.0);
}

// A picture placed at every paragraph: each line looks up the pictures of the paragraphs near it.
// Each line of one paragraph of many placed pictures meets only the pictures beside it.
TEST_F(Growth, PicturesPlacedInOneParagraph) {
  EXPECT_LT(GrowthOf("onepar-floats", 200, 3), 20.0);
  EXPECT_LT(GrowthOf("onepar-floats-html", 200, 3), 20.0);
}

TEST_F(Growth, PicturesPlacedAtEveryParagraph) {
  EXPECT_LT(GrowthOf("floats", 500, 3), 20.0);
  // Markup floats of paragraphs that follow each other, placed page by page as pagination lays
  // the captions out beside them.
  EXPECT_LT(GrowthOf("captioned-floats-html", 300, 3), 15.0);
}

// One paragraph of many tiny floats: each time the paragraph is broken again its floats are taken
// back and placed anew, and taking one back costs what placing it did.
TEST_F(Growth, TinyFloatsOfOneParagraph) {
  EXPECT_LT(GrowthOf("tiny-floats-html", 2000, 3), 15.0);
}

// A header of many lines, most of them past the room it may take, over 200 pages: each page
// keeps the header's layout of the page before, where nothing on it changed, so the cut lines cost
// their load and a layout, not a layout on every page.
TEST_F(Growth, HeaderLinesPastTheRoomOverManyPages) {
  EXPECT_LT(GrowthOf("header-lines", 400, 3), 3.0);
}

// List overrides that each replace all nine levels of their list: storing a level keeps the
// reader's index of list levels current instead of rebuilding it over every numbering style.
TEST_F(Growth, ListOverridesReplacingEveryLevel) {
  EXPECT_LT(GrowthOf("overrides", 200, 3), 20.0);
}

}  // namespace
}  // namespace kelvra
