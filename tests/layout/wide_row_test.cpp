// Painting a table row with very many cells: each cell line needs its row's first and last cell,
// and finding them must not walk the whole row again for every cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "layout/printer_engine.h"
#include "layout/rich_text_host.h"
#include "model/reference_printer.h"
#include "readers/reader_classes.h"
#include "test_support.h"

namespace kelvra {
namespace {

int gRuns = 0;

uint8_t CountRuns(TWPRTFText*, TPaintItem& item, TRect&, const char*, int32_t, const int32_t*) {
  if (item.Kind == pikTextRun) ++gRuns;
  return 0;
}

class WideRow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartReaderUnits(); }
  void SetUp() override {
    ConfigureConverterHost(rich, nullptr);
    rich.Clear();
  }
  void TearDown() override {
    rich.GetEngine()->DrawCallback = nullptr;
    ReleaseReferencePrinter();
  }

  // Loads one row of the given number of cells and answers the seconds painting all its pages takes.
  double PaintRow(int cells) {
    std::string rtf = "{\\rtf1\\trowd\\cellx500 ";
    for (int i = 0; i < cells; ++i) rtf += "\\intbl x\\cell ";
    rtf += "\\row}";
    test::WriteFile(dir.file("row.rtf"), rtf);
    rich.Clear();
    rich.LoadFromFile(dir.file("row.rtf"));
    rich.ReformatDocument();
    gRuns = 0;
    rich.GetEngine()->DrawCallback = &CountRuns;
    const double start = test::CpuSeconds();
    for (int32_t page = 0; page < rich.GetEngine()->PageCount; ++page)
      rich.PrintParameter().PaintPageToCanvas(nullptr, TRect{0, 0, 816, 1056}, page, pmExport, 100);
    const double seconds = test::CpuSeconds() - start;
    rich.GetEngine()->DrawCallback = nullptr;
    EXPECT_EQ(gRuns, cells);
    return seconds;
  }

  test::TempDir dir;
  TWPRichText rich;
};

TEST_F(WideRow, PaintingTimeGrowsLinearlyWithTheCells) {
  // Small and large runs alternate and the best of each counts, so load from other processes
  // falls on both alike.
  double small = 1e9, large = 1e9;
  for (int round = 0; round < 5; ++round) {
    small = std::min(small, PaintRow(2000));
    large = std::min(large, PaintRow(20000));
  }
  // Linear work gives about 10; walking the row for every cell about 100. The small row paints in
  // well under a millisecond, so a fixed allowance keeps a busy machine's jitter out of it.
  EXPECT_LT(large, small * 30 + 0.03) << small << " " << large;
}

}  // namespace
}  // namespace kelvra
