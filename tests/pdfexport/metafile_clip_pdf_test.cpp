// Enhanced metafiles whose clip regions combine by union, exclusive or and intersection, from a
// region or from a rectangular clip path: each picture fills its whole frame, and the clip decides
// which bands of it are inked. Both readers of the PDF must show the same bands.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench_runs.h"
#include "fake_engine_support.h"
#include "test_support.h"

namespace kelvra::test {
namespace {

const char* const kFixtures[] = {"rtf-emf-clip-union", "rtf-emf-clip-combinations"};

const TBenchRun& Converted() {
  static const std::unique_ptr<TBenchRun> run = RunBench(FixturePaths(kFixtures, ".rtf"));
  return *run;
}

// The inked spans of a picture across its middle row, in points at 72 dpi: where each starts
// and ends.
using TSpans = std::vector<std::pair<int, int>>;

// The pictures of a page rendered in grey at 72 dpi, top to bottom: a picture is a band of at
// least 30 rows each holding a dark run of 12 pixels or more (letters make none that long).
std::vector<TSpans> PictureBands(const std::string& pdf, int page, bool poppler, const TempDir& dir) {
  const std::string pgm = dir.file("page.pgm");
  const std::string command = poppler ? "pdftoppm -r 72 -gray -singlefile -f " + std::to_string(page) + " -l " +
                                            std::to_string(page) + " '" + pdf + "' > '" + pgm + "'"
                                      : "mutool draw -q -r 72 -c gray -o '" + pgm + "' '" + pdf + "' " +
                                            std::to_string(page);
  std::string out;
  EXPECT_EQ(RunCommand(command, out), 0) << out;
  std::istringstream in(ReadFile(pgm));
  std::string magic;
  int width = 0, height = 0, max = 0;
  in >> magic >> width >> height >> max;
  in.get();
  const std::string pixels(std::istreambuf_iterator<char>(in), {});
  if (magic != "P5" || pixels.size() < static_cast<size_t>(width) * height) return {};
  auto runs = [&](int y) {
    TSpans spans;
    for (int x = 0; x < width;) {
      if (static_cast<unsigned char>(pixels[static_cast<size_t>(y) * width + x]) >= 128) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < width && static_cast<unsigned char>(pixels[static_cast<size_t>(y) * width + x]) < 128) ++x;
      spans.push_back({start, x});
    }
    return spans;
  };
  std::vector<TSpans> bands;
  int first = -1;
  for (int y = 0; y <= height; ++y) {
    bool long_run = false;
    if (y < height)
      for (const auto& [a, b] : runs(y)) long_run |= b - a >= 12;
    if (long_run && first < 0) first = y;
    if (!long_run && first >= 0) {
      if (y - first >= 30) bands.push_back(runs((first + y) / 2));
      first = -1;
    }
  }
  return bands;
}

// Widths of the spans and of the gaps between them, in order: w0, gap0, w1, gap1, ...
std::vector<int> WidthsAndGaps(const TSpans& spans) {
  std::vector<int> out;
  for (size_t i = 0; i < spans.size(); ++i) {
    if (i > 0) out.push_back(spans[i].first - spans[i - 1].second);
    out.push_back(spans[i].second - spans[i].first);
  }
  return out;
}

// Each picture is 150 points wide for 200 units of its own: 0.75 points a unit.
TEST(MetafileClipPdf, CombinedClipRegionsInkTheirBandsOnly) {
  const TBenchRun& run = Converted();
  ASSERT_EQ(run.Status, 0) << run.Output;
  ASSERT_EQ(run.FirstRejected(kFixtures), "");
  const struct {
    const char* fixture;
    int page;
    size_t picture;
    std::vector<int> widthsAndGaps;  // points
    const char* what;
  } cases[] = {
      // Units 0-80 and 120-200: both bands, nothing between them.
      {"rtf-emf-clip-union", 1, 0, {60, 30, 60}, "union of two regions"},
      {"rtf-emf-clip-union", 1, 1, {60, 30, 60}, "exclusive or of two regions apart"},
      // 0-80 xor 60-140: the overlap 60-80 and the rest from 140 stay blank.
      {"rtf-emf-clip-combinations", 1, 0, {45, 15, 45}, "exclusive or of overlapping regions"},
      // Region 0-40 or path 160-200.
      {"rtf-emf-clip-combinations", 2, 0, {30, 90, 30}, "union with a clip path"},
      // Region 0-120 xor path 80-200: 0-80 and 120-200.
      {"rtf-emf-clip-combinations", 3, 0, {60, 30, 60}, "exclusive or with a clip path"},
      // 0-40 or 80-200, then narrowed to 20-180: 20-40 and 80-180.
      {"rtf-emf-clip-combinations", 4, 0, {15, 30, 75}, "union then intersected"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    for (const bool poppler : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (poppler ? " (poppler)" : " (MuPDF)"));
      const std::vector<TSpans> bands = PictureBands(run.Pdf(c.fixture), c.page, poppler, dir);
      ASSERT_GT(bands.size(), c.picture);
      const std::vector<int> found = WidthsAndGaps(bands[c.picture]);
      ASSERT_EQ(found.size(), c.widthsAndGaps.size()) << ::testing::PrintToString(found);
      for (size_t i = 0; i < found.size(); ++i)
        EXPECT_NEAR(found[i], c.widthsAndGaps[i], 2) << ::testing::PrintToString(found);
    }
  }
}

}  // namespace
}  // namespace kelvra::test
