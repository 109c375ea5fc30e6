/*
 * Checks how page-list text becomes from-to pairs in a fixed number of slots, how
 * PreparePageRanges orders those pairs and clips them to the document's pages, and which print
 * settings Assign carries from one engine to another.
 */
#include <gtest/gtest.h>

#include <vector>

#include "layout/printer_engine.h"

namespace kelvra {
namespace {

using Pairs = std::vector<TWPPageRangePair>;

// Slots start at {9, 9}, so the expectations show that the parser writes every slot and zeroes
// those it has no entry for.
Pairs Parse(const std::string& text, int count) {
  Pairs pairs(static_cast<size_t>(count), TWPPageRangePair{9, 9});
  TWPPrinterEngine::ParsePageRange(text, pairs.data(), count);
  return pairs;
}

TEST(PageRanges, ParseCases) {
  struct Case {
    std::string text;
    Pairs expected;  // of 4 entries
  };
  // A single page leaves the upper side 0, a reversed range is kept as written, and a number too
  // large for its side leaves that side 0.
  const Case cases[] = {
      {"1,3,5-7", {{1, 0}, {3, 0}, {5, 7}, {0, 0}}},
      {"5-2,7", {{5, 2}, {7, 0}, {0, 0}, {0, 0}}},
      {"x,4,,y-3", {{4, 0}, {0, 3}, {0, 0}, {0, 0}}},  // not a number: skipped; a bad side stays 0
      {"2-", {{2, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {"", {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {"1,2,3,4,5,6", {{1, 0}, {2, 0}, {3, 0}, {4, 0}}},  // at most Count entries
      {"99999999999999999999-5", {{0, 5}, {0, 0}, {0, 0}, {0, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text, 4), c.expected) << c.text;
}

TEST(PageRanges, Prepare) {
  TWPPrinterEngine p;
  p.PageRange = wprPageList;
  p.PageList = "5-2,7";
  // Preparing swaps the reversed range to {2, 5} and keeps the single page 7.
  p.PreparePageRanges(1, 100);
  EXPECT_EQ(p.PageRanges[0], (TWPPageRangePair{2, 5}));
  EXPECT_EQ(p.PageRanges[1], (TWPPageRangePair{7, 0}));
  EXPECT_EQ(p.PageRanges[2], (TWPPageRangePair{0, 0}));

  // Ranges are clipped to the pages there are; single pages outside are dropped.
  p.PageList = "2-50,1,60,8-4";
  // With pages 3 to 10, 2-50 becomes {3, 10}, 1 and 60 leave empty slots in place, and 8-4 is
  // swapped to {4, 8}.
  p.PreparePageRanges(3, 10);
  EXPECT_EQ(p.PageRanges[0], (TWPPageRangePair{3, 10}));
  EXPECT_EQ(p.PageRanges[1], (TWPPageRangePair{0, 0}));
  EXPECT_EQ(p.PageRanges[2], (TWPPageRangePair{0, 0}));
  EXPECT_EQ(p.PageRanges[3], (TWPPageRangePair{4, 8}));

  p.PageRange = wprAllPages;
  // All pages gives one pair from the first page to the last and zeroes the rest.
  p.PreparePageRanges(1, 12);
  EXPECT_EQ(p.PageRanges[0], (TWPPageRangePair{1, 12}));
  EXPECT_EQ(p.PageRanges[1], (TWPPageRangePair{0, 0}));
}

TEST(PrinterEngine, AssignCopiesTheJobSettingsOnly) {
  TWPPrinterEngine a, b;
  a.NumberOfCopies = 3;
  a.PageRange = wprPageList;
  a.PageList = "1-2";
  a.PageSides = wpsOdd;
  a.PageMirror = true;
  a.PrintTitle = "T";
  a.RespectPhysicalMargins = true;
  a.PrintHeaderFooterOnLastPage = wprHeader;
  // RespectPhysicalMargins and PrintHeaderFooterOnLastPage keep b's own values.
  b.Assign(a);
  EXPECT_EQ(b.NumberOfCopies, 3);
  EXPECT_EQ(b.PageRange, wprPageList);
  EXPECT_EQ(b.PageList, "1-2");
  EXPECT_EQ(b.PageSides, wpsOdd);
  EXPECT_TRUE(b.PageMirror);
  EXPECT_EQ(b.PrintTitle, "T");
  EXPECT_FALSE(b.RespectPhysicalMargins);
  EXPECT_EQ(b.PrintHeaderFooterOnLastPage, 0);
}

}  // namespace
}  // namespace kelvra
