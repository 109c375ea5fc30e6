#include "platform/pictures/clip_region.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/pictures/metafile_playback.h"

namespace kelvra::pictures {
namespace {

// The area a region covers, and whether a point lies inside it.
double Area(const std::vector<ClipRect>& region) {
  double area = 0;
  for (const ClipRect& r : region) area += (r[2] - r[0]) * (r[3] - r[1]);
  return area;
}
bool Inside(const std::vector<ClipRect>& region, double x, double y) {
  for (const ClipRect& r : region)
    if (x >= r[0] && x < r[2] && y >= r[1] && y < r[3]) return true;
  return false;
}

// Two overlapping squares, 0-20 and 10-30, combined by each mode: the points of each part of the
// picture (only in a, in both, only in b, in neither) are inside as the mode says, and the
// rectangles never overlap (their areas add up to the region's).
TEST(ClipRegion, ModesCombineOverlappingRectangles) {
  const std::vector<ClipRect> a{{0, 0, 20, 20}}, b{{10, 10, 30, 30}};
  const struct {
    int mode;
    bool onlyA, both, onlyB;
    double area;
  } cases[] = {
      {RGN_AND, false, true, false, 100},
      {RGN_OR, true, true, true, 700},
      {RGN_XOR, true, false, true, 600},
      {RGN_DIFF, true, false, false, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const auto region = CombineRegions(a, b, c.mode, 1000);
    ASSERT_TRUE(region);
    EXPECT_EQ(Inside(*region, 5, 5), c.onlyA);
    EXPECT_EQ(Inside(*region, 15, 15), c.both);
    EXPECT_EQ(Inside(*region, 25, 25), c.onlyB);
    EXPECT_FALSE(Inside(*region, 25, 5));
    EXPECT_DOUBLE_EQ(Area(*region), c.area);
  }
  // Bands with the same spans are one rectangle: a union of two touching halves is one.
  const auto joined = CombineRegions({{0, 0, 10, 10}}, {{10, 0, 20, 10}}, RGN_OR, 1000);
  ASSERT_TRUE(joined);
  EXPECT_EQ(*joined, (std::vector<ClipRect>{{0, 0, 20, 10}}));
}

// Overlaps within one input count once, or by parity for a path filled by the alternate rule;
// empty rectangles are nothing; too fine a grid is refused rather than worked through.
TEST(ClipRegion, OverlapsEmptiesAndLimits) {
  const std::vector<ClipRect> overlapping{{0, 0, 20, 10}, {10, 0, 30, 10}};
  EXPECT_DOUBLE_EQ(Area(*CombineRegions(overlapping, {}, RGN_OR, 1000)), 300);
  const auto evenOdd = CombineRegions(overlapping, {}, RGN_OR, 1000, true);
  EXPECT_DOUBLE_EQ(Area(*evenOdd), 200);
  EXPECT_FALSE(Inside(*evenOdd, 15, 5));
  EXPECT_TRUE(CombineRegions({{5, 5, 5, 9}}, {{1, 1, 0, 0}}, RGN_OR, 1000)->empty());
  std::vector<ClipRect> comb;
  for (int i = 0; i < 100; ++i) comb.push_back({2.0 * i, 2.0 * i, 2.0 * i + 1, 2.0 * i + 1});
  EXPECT_FALSE(CombineRegions(comb, {}, RGN_OR, 1000));
  EXPECT_TRUE(CombineRegions(comb, {}, RGN_OR, 100'000));
}

}  // namespace
}  // namespace kelvra::pictures
