#include "layout/float_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "model/text_objects.h"

namespace kelvra {
namespace {

// At 1440 layout units per inch heights in twips and in layout units are the same numbers.
constexpr int32_t kRes = 1440;
constexpr int64_t kRoom = 9000;

struct Floats {
  TFloatLayout layout;
  std::vector<TTextObj> objects = std::vector<TTextObj>(16);
  TParagraph pars[4] = {};

  void Queue(int i, int64_t w, int64_t h, uint8_t side, int par = 0) {
    layout.Queue(&objects[static_cast<size_t>(i)], {w, h}, side, &pars[par]);
  }
  bool Place(int32_t page, int64_t y, int64_t bottom, bool opens = false, int par = 0, int32_t at = 0) {
    return layout.PlaceWaiting({page, bottom, opens}, y, kRoom, kRes, &pars[par], at);
  }
  const TFloatBox& Box(int i) const { return *layout.Placed(&objects[static_cast<size_t>(i)]); }
};

TEST(FloatPlacement, FloatsStandBesideOrBelowAndNeverAboveEarlierOnes) {
  Floats f;
  f.Queue(0, 2500, 1000, 1);
  f.Queue(1, 2500, 1000, 1);
  f.Queue(2, 2500, 1000, 1);
  f.Queue(3, 2500, 1000, 1);  // no room beside three: below the first to end
  ASSERT_TRUE(f.Place(0, 100, 20000));
  EXPECT_EQ(f.Box(0).Left, 0);
  EXPECT_EQ(f.Box(1).Left, 2500 + kFloatGap);
  EXPECT_EQ(f.Box(2).Left, 5000 + 2 * kFloatGap);
  EXPECT_EQ(f.Box(3).Top, f.Box(0).Bottom);
  EXPECT_EQ(f.Box(3).Left, 0);
  // A later float placed for a line higher up still stands no higher than the last one.
  f.Queue(4, 1000, 500, 2);
  ASSERT_TRUE(f.Place(0, 200, 20000));
  EXPECT_GE(f.Box(4).Top, f.Box(3).Top);
  EXPECT_EQ(f.Box(4).Right, kRoom) << "a right float keeps to the right where there is room";
  for (int i = 0; i < 5; ++i)
    for (int j = i + 1; j < 5; ++j) {
      const TFloatBox& a = f.Box(i);
      const TFloatBox& b = f.Box(j);
      EXPECT_FALSE(a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom) << i << " over " << j;
    }
}

TEST(FloatPlacement, AFloatPastTheBodyWaitsForTheNextPage) {
  Floats f;
  f.Queue(0, 6000, 1500, 1);
  f.Queue(1, 6000, 1500, 2);  // no room beside: below, which passes the bottom
  f.Queue(2, 1000, 100, 1);   // waits behind it, though it would fit
  EXPECT_FALSE(f.Place(0, 0, 2000));
  EXPECT_NE(f.layout.Placed(&f.objects[0]), nullptr);
  EXPECT_EQ(f.layout.Placed(&f.objects[1]), nullptr);
  EXPECT_EQ(f.layout.Placed(&f.objects[2]), nullptr);
  EXPECT_FALSE(f.layout.FirstWaits(&f.pars[0])) << "its first float stands: its line may stay";
  // The next page: both stand at its top, in their order.
  ASSERT_TRUE(f.Place(1, 3000, 5000, true));
  EXPECT_EQ(f.Box(1).Top, 3000);
  EXPECT_EQ(f.Box(2).Top, 3000);
  EXPECT_EQ(f.layout.OnPage(1).size(), 2u);
  EXPECT_EQ(f.layout.LowestBottom(1), 4500);
  EXPECT_FALSE(f.layout.Waiting());
}

TEST(FloatPlacement, AFloatTallerThanAnEmptyPageStandsAtItsTop) {
  Floats f;
  f.Queue(0, 2000, 9000, 2);
  EXPECT_FALSE(f.Place(0, 0, 5000, false)) << "a line that does not open its page: the float waits";
  ASSERT_TRUE(f.Place(0, 0, 5000, true));
  EXPECT_EQ(f.Box(0).Top, 0);
  EXPECT_EQ(f.Box(0).Left, kRoom - 2000);
}

TEST(FloatPlacement, TakenBackFloatsWaitAgainInTheirOrder) {
  Floats f;
  f.Queue(0, 2000, 500, 1, 0);
  ASSERT_TRUE(f.Place(0, 0, 10000, false, 0, 0));
  f.Queue(1, 2000, 500, 1, 1);
  f.Queue(2, 2000, 500, 1, 1);
  ASSERT_TRUE(f.Place(0, 600, 10000, false, 1, 0));
  // Paragraph 1 is broken again on the next page: its floats go with it, paragraph 0's stays.
  f.layout.TakeBack(&f.pars[1], 0);
  EXPECT_EQ(f.layout.OnPage(0).size(), 1u);
  EXPECT_TRUE(f.layout.FirstWaits(&f.pars[1]));
  EXPECT_FALSE(f.layout.FirstWaits(&f.pars[0]));
  EXPECT_EQ(f.layout.LowestBottom(0), 500) << "the page's lowest bottom is its remaining float's";
  ASSERT_TRUE(f.Place(1, 11000, 20000, true, 1, 0));
  EXPECT_EQ(f.Box(1).Left, 0);
  EXPECT_EQ(f.Box(2).Left, 2000 + kFloatGap);
  EXPECT_FALSE(f.layout.Waiting());
}

// Taking floats back leaves each page's lowest bottom that of the floats still on it, whichever
// of them reaches lowest, and takes back only the floats of the lines broken again.
TEST(FloatPlacement, TakingBackKeepsTheLowestBottomOfWhatStays) {
  Floats f;
  f.Queue(0, 2000, 3000, 1, 0);  // tall, placed first
  ASSERT_TRUE(f.Place(0, 0, 20000, false, 0, 0));
  f.Queue(1, 2000, 500, 1, 1);
  f.Queue(2, 2000, 4000, 1, 1);
  f.Queue(3, 2000, 500, 1, 1);
  ASSERT_TRUE(f.Place(0, 100, 20000, false, 1, 0));
  const int64_t lowest = f.Box(2).Bottom;
  EXPECT_EQ(f.layout.LowestBottom(0), lowest);
  f.layout.TakeBack(&f.pars[1], 5);  // placed before character 5: they stay
  EXPECT_EQ(f.layout.OnPage(0).size(), 4u);
  f.layout.TakeBack(&f.pars[1], 0);
  EXPECT_EQ(f.layout.OnPage(0).size(), 1u);
  EXPECT_EQ(f.layout.LowestBottom(0), 3000);
  EXPECT_TRUE(f.layout.Waiting());
  f.layout.TakeBack(&f.pars[0], 0);
  EXPECT_EQ(f.layout.LowestBottom(0), INT64_MIN) << "no float left on the page";
}

// The run of floats near a band holds every float reaching into it, and leaves out the rows of
// floats wholly above or below it, however many they are.
TEST(FloatPlacement, FloatsNearABandAreFoundWithoutTheRestOfThePage) {
  Floats f;
  for (int i = 0; i < 12; ++i) f.Queue(i, 2500, 1000, 1);  // rows of three: tops 0, 1000, 2000, 3000
  f.Queue(12, 2500, 5000, 2);                              // a tall right float in the last row
  ASSERT_TRUE(f.Place(0, 0, 20000));
  const auto near = [&](int64_t top, int64_t bottom) {
    std::vector<int> found;
    for (const TFloatBox& b : f.layout.Near(0, top, bottom))
      for (int i = 0; i < 13; ++i)
        if (b.Obj == &f.objects[static_cast<size_t>(i)]) found.push_back(i);
    return found;
  };
  const auto reaching = [&](int64_t top, int64_t bottom) {
    std::vector<int> found;
    for (int i = 0; i < 13; ++i)
      if (f.Box(i).Top < bottom && f.Box(i).Bottom > top) found.push_back(i);
    return found;
  };
  for (const auto& [top, bottom] : std::vector<std::pair<int64_t, int64_t>>{
           {0, 500}, {1000, 2000}, {1500, 2500}, {3500, 4000}, {6000, 7000}, {9000, 9500}, {-100, 0}}) {
    SCOPED_TRACE(std::to_string(top) + ".." + std::to_string(bottom));
    const std::vector<int> found = near(top, bottom), wanted = reaching(top, bottom);
    for (int i : wanted) EXPECT_NE(std::find(found.begin(), found.end(), i), found.end()) << i;
    EXPECT_LE(found.size(), wanted.size() + 3) << "no more than a row besides";
  }
  EXPECT_EQ(near(1000, 2000), (std::vector<int>{3, 4, 5})) << "the rows above and below are left out";
  EXPECT_TRUE(f.layout.Near(1, 0, 100000).empty()) << "a page without floats";
}

// Floats let go while they wait stand on no page; the floats around them keep their order and
// stand as if those had never waited.
TEST(FloatPlacement, FloatsLetGoStandNowhere) {
  Floats f;
  for (int i = 0; i < 5; ++i) f.Queue(i, 6000, 1500, 1);
  const auto blank = [&](const TTextObj& obj) { return &obj == &f.objects[1] || &obj == &f.objects[3]; };
  f.layout.LetGoWaiting(blank);
  ASSERT_TRUE(f.Place(0, 0, 20000, true));
  EXPECT_FALSE(f.layout.Waiting());
  EXPECT_EQ(f.layout.OnPage(0).size(), 3u);
  EXPECT_EQ(f.layout.Placed(&f.objects[1]), nullptr);
  EXPECT_EQ(f.layout.Placed(&f.objects[3]), nullptr);
  EXPECT_EQ(f.Box(2).Top, f.Box(0).Bottom) << "right below the float before it";
  EXPECT_EQ(f.Box(4).Top, f.Box(2).Bottom);
  // Only blanks waiting: nothing is left to place.
  f.Queue(5, 1000, 100, 1);
  f.layout.LetGoWaiting([](const TTextObj&) { return true; });
  EXPECT_FALSE(f.layout.Waiting());
  EXPECT_EQ(f.layout.Placed(&f.objects[5]), nullptr);
}

// Pages added after the text's last one for floats still waiting: each answers the top of its
// body; pages of the text answer none.
TEST(FloatPlacement, PagesAddedForFloatsKeepTheirTops) {
  Floats f;
  int64_t top = 0;
  EXPECT_EQ(f.layout.AddedPages(), 0);
  EXPECT_FALSE(f.layout.AddedPageTop(0, top));
  f.layout.AddPage(3, 40000);
  f.layout.AddPage(4, 52000);
  EXPECT_EQ(f.layout.AddedPages(), 2);
  EXPECT_FALSE(f.layout.AddedPageTop(2, top));
  ASSERT_TRUE(f.layout.AddedPageTop(4, top));
  EXPECT_EQ(top, 52000);
  EXPECT_FALSE(f.layout.AddedPageTop(5, top));
  f.layout.Clear();
  EXPECT_EQ(f.layout.AddedPages(), 0);
  EXPECT_FALSE(f.layout.AddedPageTop(3, top));
}

TEST(FloatPlacement, FreeFloatXTable) {
  struct Case {
    const char* name;
    std::vector<TFloatSpan> taken;
    int64_t w;
    uint8_t side;
    int64_t x;
  };
  const std::vector<Case> cases = {
      {"left, alone", {}, 1000, 1, 0},
      {"right, alone", {}, 1000, 2, kRoom - 1000},
      {"centred, alone", {}, 1000, 3, (kRoom - 1000) / 2},
      {"left beside a left float", {{0, 1000, 1}}, 1000, 1, 1000 + kFloatGap},
      {"right beside a right float", {{kRoom - 1000, kRoom, 2}}, 1000, 2, kRoom - 2000 - kFloatGap},
      // A left float never stands in a gap left of an earlier left float, nor right of a right one.
      {"left past a left float standing further in", {{3000, 4000, 1}}, 1000, 1, 4000 + kFloatGap},
      {"left held left of a right float", {{3000, 4000, 2}}, 1000, 1, 0},
      {"left with no room before a right float", {{500, 9000, 2}}, 1000, 1, -1},
      {"right beside a left float", {{0, 3000, 1}}, 5000, 2, kRoom - 5000},
      // The text keeps its room beside the float, unless the float takes about all of it.
      {"left leaving the text too little", {{5000, 9000, 2}}, 4500, 1, -1},
      {"right leaving the text too little", {{0, 4000, 1}}, 4500, 2, -1},
      {"wide left float alone", {}, kRoom - 100, 1, 0},
      {"centred over another", {{4000, 5000, 3}}, 1000, 3, -1},
      {"left past a centred float", {{0, 4000, 3}, {4100, 9000, 3}}, 1000, 1, -1},
  };
  for (const Case& c : cases) {
    std::vector<TFloatSpan> taken = c.taken;
    EXPECT_EQ(FreeFloatX(taken, c.w, kRoom, c.side), c.x) << c.name;
  }
}

}  // namespace
}  // namespace kelvra
