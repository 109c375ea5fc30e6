#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>

#include "layout/layout_engine_fixture.h"
#include "layout/printer_engine.h"
#include "model/numbering_styles.h"
#include "platform/win_math.h"
#include "test_support.h"

namespace kelvra {
namespace {

class Pagination : public test::LayoutEngineTest {
 protected:
  int32_t Paginate() { return engine.CalcTotalTextHeight(0); }
  // Page view with gaps: half gap 9 (282 twips at 96 dpi, halved), margins 10 and 12.
  void FullLayout() {
    engine.LayoutMode = 191;
    engine.Header->PageGap = 282;
    engine.Header->DevTopMargin = 10;
    engine.Header->DevBottomMargin = 12;
  }
  // A table row of cells with the given line counts (lines of height h).
  std::vector<PTParagraph> Row(const std::vector<int>& lines, int32_t h = 10) {
    std::vector<PTParagraph> cells;
    for (size_t i = 0; i < lines.size(); ++i) {
      uint32_t f = pfTableCell;
      if (i + 1 < lines.size()) f |= pfCellHasNext;
      if (i > 0) f |= pfCellNotFirst;
      cells.push_back(AppendLines(lines[i], h, f));
      engine.GetCellInfo(cells.back()).CellWidth = static_cast<uint8_t>(255 / lines.size());
    }
    return cells;
  }
  using Snapshot = std::vector<std::tuple<int32_t, int, int, int, int, int, int, uint32_t>>;
  Snapshot Snap() {
    Snapshot s;
    for (PTParagraph p = engine.FirstPar; p; p = p->Next)
      for (PTLine l = p->FirstLine; l; l = l->Next)
        s.emplace_back(l->Y, l->Page, l->Height, l->PageTopGap, l->PageBottomGap, l->ExtraAbove, l->ExtraBelow,
                       l->Flags);
    return s;
  }
};

TEST_F(Pagination, EmptyDocumentHasOnePage) {
  EXPECT_EQ(Paginate(), 0);
  EXPECT_EQ(engine.PageCount, 1);
  PTParagraph p = AppendLines(1, 20);
  p->FirstLine->Len = 0;
  Paginate();
  EXPECT_EQ(engine.PageCount, 1);
}

TEST_F(Pagination, NormalViewIsOneContinuousStrip) {
  for (int i = 0; i < 7; ++i) AppendLines(3, 10);
  EXPECT_EQ(Paginate(), 210);
  EXPECT_EQ(engine.PageCount, 3);
  int32_t y = 0;
  for (PTParagraph p = engine.FirstPar; p; p = p->Next)
    for (PTLine l = p->FirstLine; l; l = l->Next) {
      EXPECT_EQ(l->Y, y);
      EXPECT_EQ(l->PageTopGap, 0);
      EXPECT_EQ(l->PageBottomGap, 0);
      y += l->Height;
    }
  // The 11th line opens page 1 by an automatic break.
  const PTLine eleventh = engine.FirstPar->Next->Next->Next->FirstLine->Next;
  EXPECT_EQ(eleventh->Page, 1);
  EXPECT_TRUE(eleventh->Flags & lfAutoPageBreak);
  EXPECT_EQ(engine.FirstPar->Next->Index, 1);
  EXPECT_EQ(engine.FirstPar->Next->PageWork, 3);
}

TEST_F(Pagination, FullLayoutWritesTheGaps) {
  FullLayout();
  for (int i = 0; i < 3; ++i) AppendLines(4, 20);  // 12 lines of 20: five per page
  Paginate();
  const int32_t half = MulDiv(141, 96, 1440);
  EXPECT_EQ(engine.HalfPageGap, half);
  const PTLine first = engine.FirstPar->FirstLine;
  EXPECT_EQ(first->PageTopGap, half + 10);
  EXPECT_EQ(first->Y, half + 10);
  const PTLine lastOfPage0 = engine.FirstPar->Next->FirstLine;  // line 5
  EXPECT_EQ(lastOfPage0->Page, 0);
  EXPECT_EQ(lastOfPage0->PageBottomGap, 100 - 100 + half + 12);
  const PTLine firstOfPage1 = lastOfPage0->Next;
  EXPECT_EQ(firstOfPage1->Page, 1);
  EXPECT_EQ(firstOfPage1->PageTopGap, half + 10);
  EXPECT_EQ(firstOfPage1->Y, lastOfPage0->Y + 20 + lastOfPage0->PageBottomGap + firstOfPage1->PageTopGap);
  EXPECT_EQ(engine.PageCount, 3);
}

TEST_F(Pagination, PageBreakBeforeTheFirstParagraphMakesNoEmptyPage) {
  PTParagraph a = AppendLines(1, 10, pfPageBreakBefore);
  PTParagraph b = AppendLines(1, 10, pfPageBreakBefore);
  Paginate();
  EXPECT_EQ(a->FirstLine->Page, 0);
  EXPECT_EQ(b->FirstLine->Page, 1);
  EXPECT_FALSE(b->FirstLine->Flags & lfAutoPageBreak);  // a forced break is not automatic
  EXPECT_EQ(engine.PageCount, 2);
}

TEST_F(Pagination, SpaceAfterDroppedAtThePageBottomAndRestored) {
  AppendLines(1, 75);
  PTParagraph p = AppendLines(1, 30);
  p->FirstLine->SpaceBelow = 10;  // fits once its 10 of space after are dropped
  Paginate();
  EXPECT_EQ(p->FirstLine->Page, 0);
  EXPECT_EQ(p->FirstLine->Height, 20);
  EXPECT_TRUE(p->FirstLine->Flags & lfSpaceAfterDropped);
  Paginate();  // the next run adds the space back before deciding again
  EXPECT_EQ(p->FirstLine->Height, 20);
  engine.FirstPar->FirstLine->Height = 50;
  Paginate();
  EXPECT_EQ(p->FirstLine->Height, 30);
  EXPECT_FALSE(p->FirstLine->Flags & lfSpaceAfterDropped);
}

TEST_F(Pagination, SpaceBeforeDroppedAtThePageTop) {
  AppendLines(1, 90);
  PTParagraph p = AppendLines(1, 30);
  p->FirstLine->SpaceAbove = 10;
  Paginate();
  EXPECT_EQ(p->FirstLine->Page, 1);
  EXPECT_EQ(p->FirstLine->Height, 20);
  EXPECT_EQ(p->FirstLine->Ascent, 20);
  EXPECT_TRUE(p->FirstLine->Flags & lfSpaceBeforeDropped);
  engine.FirstPar->FirstLine->Height = 10;
  Paginate();
  EXPECT_EQ(p->FirstLine->Height, 30);
  EXPECT_EQ(p->FirstLine->Page, 0);
}

// A line that passed below a float of the page before opens its page without that clearance; its
// page's coordinates start below the float, and the next run gives the clearance back. The first
// line of a paragraph with floats of its own keeps it: those floats move with it.
TEST_F(Pagination, ClearanceOfAFloatLeftBehindDroppedAtThePageTop) {
  AppendLines(1, 90);
  PTParagraph p = AppendLines(1, 40);
  p->FirstLine->ObjectClearance = 20;
  Paginate();
  EXPECT_EQ(p->FirstLine->Page, 1);
  EXPECT_EQ(p->FirstLine->Height, 20);
  EXPECT_EQ(p->FirstLine->Ascent, 20);
  EXPECT_EQ(p->FirstLine->Y, 110);
  EXPECT_TRUE(p->FirstLine->Flags & lfClearanceDropped);
  const Snapshot once = Snap();
  Paginate();
  EXPECT_EQ(Snap(), once);
  engine.FirstPar->FirstLine->Height = 10;
  Paginate();
  EXPECT_EQ(p->FirstLine->Page, 0);
  EXPECT_EQ(p->FirstLine->Height, 40);
  EXPECT_FALSE(p->FirstLine->Flags & lfClearanceDropped);

  engine.FirstPar->FirstLine->Height = 90;
  p->Flags |= pfHasAnchor;
  Paginate();
  EXPECT_EQ(p->FirstLine->Page, 1);
  EXPECT_EQ(p->FirstLine->Height, 40);
}

TEST_F(Pagination, LineTallerThanThePageMovesOnAndLeavesNoWrappedGap) {
  FullLayout();
  AppendLines(1, 30);
  PTParagraph tall = AppendLines(1, 150);
  AppendLines(1, 10);
  Paginate();
  EXPECT_EQ(tall->FirstLine->Page, 1);
  // The page it fills is over-full: no room below it, the gap is 0 and not a wrapped value.
  EXPECT_EQ(tall->FirstLine->PageBottomGap, 0);
  EXPECT_EQ(tall->Next->FirstLine->Page, 2);
}

// A line taller than the page area that opens a page keeps it (the page cuts it off) instead of
// leaving an empty page behind; so does a table row whose first lines are that tall.
TEST_F(Pagination, LineTallerThanThePageOpeningAPageKeepsIt) {
  FullLayout();
  PTParagraph tall = AppendLines(1, 150);
  PTParagraph next = AppendLines(1, 10);
  Paginate();
  EXPECT_EQ(tall->FirstLine->Page, 0);
  EXPECT_FALSE(tall->FirstLine->Flags & lfAutoPageBreak);
  EXPECT_EQ(tall->FirstLine->PageBottomGap, 0);
  EXPECT_EQ(next->FirstLine->Page, 1);
  EXPECT_EQ(engine.PageCount, 2);

  engine.FreeAllParagraphs(false);
  engine.FormatOptions = wpfDontBreakTableRows;
  auto cells = Row({1, 1}, 150);
  Paginate();
  for (PTParagraph c : cells) EXPECT_EQ(c->FirstLine->Page, 0);
  EXPECT_EQ(engine.PageCount, 1);
}

TEST_F(Pagination, RowThatDoesNotFitMovesWhole) {
  engine.FormatOptions = wpfDontBreakTableRows;
  AppendLines(1, 80);
  auto cells = Row({3, 1});
  Paginate();
  for (PTParagraph c : cells) {
    EXPECT_EQ(c->FirstLine->Page, 1);
    EXPECT_EQ(c->FirstLine->Y, cells[0]->FirstLine->Y);
  }
  engine.FormatOptions = 0;
  Paginate();
  EXPECT_EQ(cells[0]->FirstLine->Page, 0);  // without the option the row breaks between lines
  EXPECT_EQ(cells[0]->FirstLine->Next->Next->Page, 1);
}

TEST_F(Pagination, RowTallerThanAPageSplitsWithFillers) {
  engine.FormatOptions = wpfDontBreakTableRows;
  auto cells = Row({15, 1, 2});
  Paginate();
  const auto a = LinesOf(cells[0]);
  EXPECT_EQ(a[9]->Page, 0);
  EXPECT_EQ(a[10]->Page, 1);
  // Finished cells show on the continuation page with an empty filler line.
  const auto b = LinesOf(cells[1]);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_TRUE(b[1]->Flags & lfCellFiller);
  EXPECT_EQ(b[1]->Height, 16);
  EXPECT_EQ(b[1]->Page, 1);
  EXPECT_EQ(b[1]->Y, a[10]->Y);
  EXPECT_TRUE(a[10]->Flags & lfAutoPageBreak);
  EXPECT_TRUE(b[1]->Flags & lfAutoPageBreak);
  EXPECT_EQ(LinesOf(cells[2]).size(), 3u);
  EXPECT_EQ(engine.PageCount, 2);
  // Again: the fillers of the last run go before new ones come.
  const auto before = Snap();
  Paginate();
  EXPECT_EQ(LinesOf(cells[1]).size(), 2u);
  EXPECT_EQ(Snap(), before);
}

struct AlignCase {
  uint32_t flag;
  int above, below, shift;
};

TEST_F(Pagination, CellVerticalAlignment) {
  const std::vector<AlignCase> cases = {
      {pfCellVCenter, 10, 10, 10}, {pfCellVBottom, 20, 0, 20}, {0, 0, 20, 0}};
  for (const AlignCase& c : cases) {
    engine.FreeAllParagraphs(false);
    auto cells = Row({3, 1});
    cells[1]->Flags |= c.flag;
    Paginate();
    EXPECT_EQ(cells[1]->FirstLine->ExtraAbove, c.above);
    EXPECT_EQ(cells[1]->FirstLine->ExtraBelow, c.below);
    EXPECT_EQ(cells[1]->FirstLine->Y, cells[0]->FirstLine->Y + c.shift);
    EXPECT_EQ(cells[0]->FirstLine->ExtraAbove, 0);
  }
}

TEST_F(Pagination, CentredCellSplitsTheDifferenceTruncated) {
  auto cells = Row({2, 1}, 11);  // row 22, cell 11: 5 above, 6 below
  cells[1]->Flags |= pfCellVCenter;
  Paginate();
  EXPECT_EQ(cells[1]->FirstLine->ExtraAbove, 5);
  EXPECT_EQ(cells[1]->FirstLine->ExtraBelow, 6);
}

TEST_F(Pagination, OneCellRowIsAnOrdinaryParagraph) {
  engine.FormatOptions = wpfDontBreakTableRows;
  AppendLines(1, 80);
  PTParagraph cell = AppendLines(3, 10, pfTableCell);
  Paginate();
  EXPECT_EQ(cell->FirstLine->Page, 0);
  EXPECT_EQ(cell->FirstLine->Next->Next->Page, 1);
}

TEST_F(Pagination, HeaderReserveShortensEveryPage) {
  TWPSpecialTextProperty& header = engine.HeaderFooters->Add();
  header.Kind = wpIsHeader;
  header.Range = wpraOnAllPages;
  PTParagraph hp = engine.AllocParagraph();
  hp->FirstLine = NewLine(nullptr, "Header", 5, 20, 16);
  header.Paragraphs = hp;
  engine.Header->DevMarginHeader = 30;
  engine.Header->DevTopMargin = 40;
  engine.Header->PrintHeaderFooterInPageMargins = true;  // reserve 30 + 20 - 40 = 10
  for (int i = 0; i < 10; ++i) AppendLines(1, 10);
  Paginate();
  EXPECT_EQ(header.TextHeight, 20);
  int onFirst = 0;
  for (PTParagraph p = engine.FirstPar; p; p = p->Next) onFirst += p->FirstLine->Page == 0;
  EXPECT_EQ(onFirst, 9);
  engine.PrintHeaderMode = wprNever;
  Paginate();
  EXPECT_EQ(engine.PageCount, 1);
}

// Each page gives its body what its own header and footer leave (first-page, odd and even
// items; a page that may be the last one the larger of its footer and the last-page one; none
// where headers are not printed), at most the cap; the height pictures are fitted to agrees with
// pagination page by page.
TEST_F(Pagination, EveryPageReservesItsOwnHeaderAndFooter) {
  struct TItem {
    TWPPagePropertyRange Range;
    TWPPagePropertyKind Kind;
    int32_t Height;
  };
  struct TCase {
    const char* Name;
    std::vector<TItem> Items;
    uint8_t PrintMode;
    int32_t Reserve[3];  // header and footer room of pages 0, 1 and 2
  };
  const TCase cases[] = {
      {"first page and all pages",
       {{wpraOnFirstPage, wpIsHeader, 20}, {wpraOnAllPages, wpIsHeader, 10}},
       1,
       {20, 10, 10}},
      {"first page only", {{wpraOnFirstPage, wpIsHeader, 20}}, 1, {20, 0, 0}},
      {"odd and even pages", {{wpraOnOddPages, wpIsHeader, 20}, {wpraOnEvenPages, wpIsHeader, 30}}, 1, {20, 30, 20}},
      {"first-page footer",
       {{wpraOnFirstPage, wpIsHeader, 10}, {wpraOnFirstPage, wpIsFooter, 20}, {wpraOnAllPages, wpIsFooter, 10}},
       1,
       {30, 10, 10}},
      // The first page never prints the last-page footer; every other page may be the last.
      {"last-page footer", {{wpraOnAllPages, wpIsFooter, 10}, {wpraOnLastPage, wpIsFooter, 30}}, 1, {10, 30, 30}},
      {"capped", {{wpraOnFirstPage, wpIsHeader, 60}}, 1, {37, 0, 0}},
      {"not on the first page", {{wpraOnAllPages, wpIsHeader, 20}}, wprNotOnFirstPage, {0, 20, 20}},
  };
  // Headers and footers at the sheet's edges, outside the margins: each takes its own height.
  engine.Header->DevMarginHeader = engine.Header->DevMarginFooter = 0;
  engine.Header->PrintHeaderFooterInPageMargins = false;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    engine.HeaderFooters->Clear();
    engine.FreeAllParagraphs(false);
    engine.PrintHeaderMode = c.PrintMode;
    for (const TItem& i : c.Items) {
      TWPSpecialTextProperty& item = engine.HeaderFooters->Add();
      item.Kind = i.Kind;
      item.Range = i.Range;
      PTParagraph p = engine.AllocParagraph();
      p->FirstLine = NewLine(nullptr, "Text", 5, i.Height, i.Height);
      item.Paragraphs = p;
    }
    for (int i = 0; i < 40; ++i) AppendLines(1, 10);
    Paginate();
    int onPage[3] = {0, 0, 0};
    for (PTParagraph p = engine.FirstPar; p; p = p->Next)
      if (p->FirstLine->Page < 3) ++onPage[p->FirstLine->Page];
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(onPage[k], (100 - c.Reserve[k]) / 10) << "page " << k;
      EXPECT_EQ(engine.BodyHeightTwips(k), 1500 - c.Reserve[k] * 15) << "page " << k;
    }
  }
}

TEST_F(Pagination, FormatHeaderFooterGivesTheTextHeight) {
  PTParagraph hp = engine.AllocParagraph();
  hp->EndAttr = CharAttr(0, 20, 16);
  hp->FirstLine = NewLine(nullptr, "aaa bbb ccc", 10, 20, 16);
  TWPSpecialTextProperty& footer = engine.HeaderFooters->Add();
  footer.Kind = wpIsFooter;
  footer.Range = wpraOnAllPages;
  footer.Paragraphs = hp;
  AppendLines(1, 10);
  // Measuring would replace the test's widths: break and paginate the footer text directly.
  uint8_t result = 0;
  engine.FormatParagraph(hp, false, result);
  EXPECT_EQ(engine.CalcTotalTextHeight(hp), 40);
  EXPECT_EQ(hp->FirstLine->Next->Y, 20);
}

TEST_F(Pagination, KeepWithNextMovesAChainThatFits) {
  AppendLines(1, 80);
  PTParagraph a = AppendLines(1, 10, pfKeepWithNext);
  PTParagraph b = AppendLines(1, 10, pfKeepWithNext);
  PTParagraph c = AppendLines(1, 10);
  Paginate();
  EXPECT_EQ(a->FirstLine->Page, 1);
  EXPECT_EQ(b->FirstLine->Page, 1);
  EXPECT_EQ(c->FirstLine->Page, 1);
}

// A chain taller than a page cannot be kept together: it must not leave one paragraph per page.
TEST_F(Pagination, KeepWithNextChainTallerThanAPageIsLaidOutNormally) {
  AppendLines(5, 10);
  for (int i = 0; i < 15; ++i) AppendLines(1, 10, pfKeepWithNext);
  AppendLines(1, 10);
  Paginate();
  EXPECT_EQ(engine.PageCount, 3);
}

TEST_F(Pagination, AvoidWidowsAndOrphans) {
  engine.FormatOptions = wpfAvoidWidows;
  AppendLines(1, 85);
  PTParagraph p = AppendLines(4, 10);
  Paginate();
  EXPECT_EQ(p->FirstLine->Page, 1);  // only one of its first two lines fit
  engine.FormatOptions = wpfAvoidOrphans;
  engine.FirstPar->FirstLine->Height = 75;
  Paginate();
  const auto lines = LinesOf(p);
  EXPECT_EQ(lines[1]->Page, 0);
  EXPECT_EQ(lines[2]->Page, 1);  // the last two go together
  EXPECT_EQ(lines[3]->Page, 1);
}

TEST_F(Pagination, HiddenParagraphTakesNoRoomAndNoIndex) {
  AppendLines(1, 10);
  PTParagraph h = AppendLines(2, 10, pfHidden);
  PTParagraph after = AppendLines(1, 10);
  EXPECT_EQ(Paginate(), 20);
  EXPECT_EQ(h->FirstLine->Height, 0);
  EXPECT_EQ(after->Index, 1);
}

TEST_F(Pagination, CentredPagesMoveTheirContentDown) {
  FullLayout();
  engine.FormatOptions = wpfCenterOnPageVert;
  AppendLines(1, 40);
  Paginate();
  const int32_t half = MulDiv(141, 96, 1440);
  EXPECT_EQ(engine.FirstPar->FirstLine->PageTopGap, half + 10 + 30);
}

// Pagination's own count, the page-start flags and the page starts must name the same pages:
// the export loops over the flag count and paints each page from its start.
TEST_F(Pagination, TheThreePageCountsAgree) {
  struct Case {
    const char* name;
    std::function<void()> build;
  };
  const std::vector<Case> cases = {
      {"automatic breaks", [&] { for (int i = 0; i < 7; ++i) AppendLines(3, 10); }},
      {"page breaks", [&] {
         AppendLines(2, 10);
         AppendLines(1, 10, pfPageBreakBefore);
         AppendLines(12, 10, pfPageBreakBefore);
       }},
      {"hidden break", [&] {
         AppendLines(2, 10);
         AppendLines(1, 10, pfPageBreakBefore | pfHidden);
         AppendLines(2, 10);
       }},
      {"rows", [&] {
         AppendLines(8, 10);
         Row({3, 2});
         Row({1, 1}).back()->Flags |= pfPageBreakBefore;  // a break on a later cell counts not
         Row({2, 1})[0]->Flags |= pfPageBreakBefore;
         AppendLines(4, 10);
       }},
  };
  for (const Case& c : cases) {
    engine.FreeAllParagraphs(false);
    c.build();
    Paginate();
    int32_t starts = 0;
    PTParagraph par = nullptr;
    PTLine line = nullptr;
    int32_t position = 0;
    while (engine.GetPageStart(starts, par, line, position), par) ++starts;
    EXPECT_EQ(engine.GetPageCount(), engine.PageCount) << c.name;
    EXPECT_EQ(starts, engine.PageCount) << c.name;
    EXPECT_TRUE(engine.IsLastPage(engine.PageCount - 1)) << c.name;
  }
}

// Every pagination may change the page count: a later question about the last page must not
// get the answer of an earlier pagination.
TEST_F(Pagination, LastPageFollowsEveryPagination) {
  for (int i = 0; i < 5; ++i) AppendLines(10, 10);
  Paginate();
  ASSERT_EQ(engine.PageCount, 5);
  EXPECT_TRUE(engine.IsLastPage(4));
  // The same chain shrinks to two pages (nothing but pagination runs in between).
  for (PTParagraph p = engine.FirstPar->Next->Next; p; p = p->Next) p->Flags |= pfHidden;
  Paginate();
  ASSERT_EQ(engine.PageCount, 2);
  EXPECT_TRUE(engine.IsLastPage(1));
  EXPECT_FALSE(engine.IsLastPage(4));
}

TEST_F(Pagination, RepeatedPaginationGivesTheSameResult) {
  FullLayout();
  engine.FormatOptions = wpfDontBreakTableRows;
  for (int i = 0; i < 5; ++i) {
    AppendLines(3, 12);
    PTParagraph s = AppendLines(2, 14);
    s->FirstLine->SpaceAbove = 4;
    s->FirstLine->Next->SpaceBelow = 6;
    AppendLines(1, 10, pfKeepWithNext);
    Row({9, 2, 1}, 13);
    AppendLines(2, 9, i == 2 ? uint32_t{pfPageBreakBefore} : 0u);
  }
  Paginate();
  const auto first = Snap();
  const int32_t pages = engine.PageCount;
  for (int run = 0; run < 3; ++run) {
    Paginate();
    EXPECT_EQ(Snap(), first) << run;
    EXPECT_EQ(engine.PageCount, pages);
  }
}

// ---- the drivers on real text ----

class Drivers : public test::LayoutEngineTest {
 protected:
  void Document(int paragraphs) {
    engine.FreeAllParagraphs(false);
    const std::string sentence = "The quick brown fox jumps over the lazy dog, then over the next one as well. ";
    for (int i = 0; i < paragraphs; ++i) {
      PTParagraph p = Append(sentence + sentence + sentence);
      p->Flags |= pfNeedReformat;
      p->SpaceAfter = 120;
      if (i % 10 == 3) p->Flags |= pfKeepWithNext;
    }
    engine.CursorPar = engine.FirstPar;
    engine.CursorLine = engine.FirstPar->FirstLine;
  }
  double TimeReformat() {
    const double start = test::CpuSeconds();
    engine.Reformat(1);
    return test::CpuSeconds() - start;
  }
};

TEST_F(Drivers, ReformatMeasuresBreaksAndPaginates) {
  Document(50);
  engine.LayoutMode = 191;
  engine.Reformat(1);
  for (PTParagraph p = engine.FirstPar; p; p = p->Next) {
    EXPECT_FALSE(p->Flags & pfNeedReformat);
    EXPECT_GE(LinesOf(p).size(), 2u);
  }
  EXPECT_GT(engine.PageCount, 1);
  EXPECT_EQ(engine.TotalTextHeight, engine.CalcTotalTextHeight(0));
}

TEST_F(Drivers, OnlyFlaggedParagraphsAreBrokenAgain) {
  Document(20);
  engine.Reformat(1);
  PTLine kept = engine.FirstPar->FirstLine;
  PTParagraph changed = engine.FirstPar->Next;
  changed->Flags |= pfNeedReformat;
  PTLine replaced = changed->FirstLine;
  engine.Reformat(1);
  EXPECT_EQ(engine.FirstPar->FirstLine, kept);
  EXPECT_NE(changed->FirstLine, replaced);
}

TEST_F(Drivers, FormattingTimeGrowsLinearlyWithTheDocument) {
  // Small and large runs alternate and the best of each counts, so other processes sharing the
  // machine slow both alike instead of only one of them.
  Document(500);
  TimeReformat();  // fonts measured once
  double small = 1e9, large = 1e9;
  for (int round = 0; round < 5; ++round) {
    Document(500);
    small = std::min(small, TimeReformat());
    Document(4000);
    large = std::min(large, TimeReformat());
  }
  // Linear work gives about 8; quadratic work about 64. Leave room for a noisy machine.
  EXPECT_LT(large, small * 24 + 0.05) << small << " " << large;
  EXPECT_GT(engine.PageCount, 100);
}

TEST_F(Drivers, NumberedOutlineFormatsInLinearTime) {
  constexpr int kSmall = 2000;
  // Entries at level 2 that show their parents' numbers, with no level-1 paragraph anywhere:
  // every number text looks back for a parent that is not there.
  engine.NumberStyles->FindStyle(-1, 2)->UsePrev = true;
  const int32_t number = engine.NumberStyles->FindStyle(-1, 1)->Number;
  const auto outline = [&](int paragraphs) {
    engine.FreeAllParagraphs(false);
    for (int i = 0; i < paragraphs; ++i) {
      PTParagraph p = Append("An entry of the outline");
      p->Flags |= pfNeedReformat;
      p->Number = number;
      p->NumLevel = 2;
    }
    engine.CursorPar = engine.FirstPar;
    engine.CursorLine = engine.FirstPar->FirstLine;
  };
  outline(kSmall);
  TimeReformat();  // fonts measured once
  // Small and large runs alternate and the best of each counts, so a busy machine slows both
  // alike instead of only one of them.
  double small = 1e9, large = 1e9;
  for (int round = 0; round < 5; ++round) {
    outline(kSmall);
    small = std::min(small, TimeReformat());
    outline(kSmall * 10);
    large = std::min(large, TimeReformat());
  }
  // Linear work gives about 10; quadratic work over 100. Leave room for a noisy machine.
  EXPECT_LT(large, small * 40 + 0.02) << small << " " << large;
  TWPRTFNumberingStyle* style = nullptr;
  std::string text;
  engine.GetNumberText(TWPRTFText::LastParagraph(engine.FirstPar), style, text);
  EXPECT_EQ(text, "MF.");  // the 20000th in letters, and no parent
}

TEST_F(Drivers, NothingHappensWhileSuspended) {
  Document(3);
  engine.Loading = 1;
  engine.Reformat(1);
  EXPECT_TRUE(engine.FirstPar->Flags & pfNeedReformat);
  EXPECT_EQ(engine.CalcTotalTextHeight(0), 0);
  engine.Loading = 0;
  engine.PaginationHold = 1;
  EXPECT_EQ(engine.CalcTotalTextHeight(0), 0);
  engine.PaginationHold = 0;
  engine.ReformatAll();
  EXPECT_FALSE(engine.FirstPar->Flags & pfNeedReformat);
}

// A progress reformat that fails part-way (here its progress event) still paginates what it has
// and runs its follow-ups before the failure reaches the caller.
TEST_F(Drivers, AFailedProgressReformatStillPaginatesAndFollowsUp) {
  for (int i = 0; i < 101; ++i) AppendLines(1, 20);  // more than 100: the reformat reports progress
  int host = 0;
  engine.HostComponent = &host;
  bool failed = false;
  engine.OnSetGaugeValue = [&failed](void*, int percent) {
    if (percent >= 50 && !failed) {
      failed = true;
      throw std::runtime_error("cancelled");
    }
  };
  int followUps = 0;
  engine.AfterFormatHook = [&followUps](void*) { ++followUps; };
  engine.PageCount = 1;
  EXPECT_THROW(engine.ReformatWithProgress(0), std::runtime_error);
  EXPECT_TRUE(failed);
  EXPECT_EQ(followUps, 1);
  EXPECT_EQ(engine.PaginationHold, 0);
  EXPECT_EQ(engine.ProgressReformatGuard, 0);
  EXPECT_EQ(engine.PageCount, 21);  // five lines of 20 on each page of 100
  EXPECT_EQ(TWPRTFText::LastParagraph(engine.FirstPar)->FirstLine->Page, 20);
}

}  // namespace
}  // namespace kelvra
