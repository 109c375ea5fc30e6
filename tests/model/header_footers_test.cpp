// Header and footer items: the choice for a page, serial ids, text height, the engine lock and the
// edit target.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hand_paged.h"
#include "model/header_footers.h"
#include "model/rtf_text.h"
#include "platform/exceptions.h"

namespace kelvra {
namespace {

// Builds a separate one-paragraph chain holding text; InsertParagraph on a null pointer starts a
// new chain, with room for the text plus 4.
PTParagraph TextChain(TWPRTFText& e, const std::string& text) {
  PTParagraph p = nullptr;
  e.InsertParagraph(p, static_cast<int32_t>(text.size()) + 4);
  std::memcpy(p->FirstLine->Text, text.data(), text.size());
  // memcpy writes only bytes, so the length is set by hand.
  p->FirstLine->Len = static_cast<uint16_t>(text.size());
  return p;
}

struct ChoiceCase {
  const char* what;
  std::vector<TWPPagePropertyRange> headers;  // one header item with text per range, in order
  std::vector<TWPPagePropertyRange> footers;
  // Index of the document's last page, 0 for a one-page document.
  int32_t lastPageIndex;
  int32_t page;
  bool last;
  int header;  // index into headers of the expected choice, -1 none
  int footer;
};

class HeaderFooterChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(HeaderFooterChoice, PicksTheItemOfThePage) {
  const ChoiceCase& c = GetParam();
  TWPRTFText e;
  std::vector<TWPSpecialTextProperty*> headers, footers;
  for (auto r : c.headers) {
    headers.push_back(e.FindOrAddHeaderFooter(r, wpIsHeader));
    headers.back()->SetParagraphs(TextChain(e, "h"));
  }
  for (auto r : c.footers) {
    footers.push_back(e.FindOrAddHeaderFooter(r, wpIsFooter));
    footers.back()->SetParagraphs(TextChain(e, "f"));
  }
  // Marks the last page as known so the choice uses LastPageIndex from the case.
  e.LastPageKnown = 1;
  e.LastPageIndex = c.lastPageIndex;
  // The fourth argument picks the kind: 0 for headers, 1 for footers.
  TWPSpecialTextProperty* h = e.GetHeaderFooterForPage(nullptr, nullptr, c.page, 0, c.last);
  TWPSpecialTextProperty* f = e.GetHeaderFooterForPage(nullptr, nullptr, c.page, 1, c.last);
  EXPECT_EQ(h, c.header < 0 ? nullptr : headers[static_cast<size_t>(c.header)]) << c.what;
  EXPECT_EQ(f, c.footer < 0 ? nullptr : footers[static_cast<size_t>(c.footer)]) << c.what;
}

// Odd and even follow the page index: 0 and 2 are odd, 1 is even. wpraNotOnFirstAndLastPages
// applies only between the first and last page. A one-page document with a last-page footer uses
// only first-page items.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderFooterChoice,
    ::testing::Values(
        ChoiceCase{"one page, last-page footer: only first-page items", {wpraOnAllPages}, {wpraOnLastPage}, 0, 0, true,
                   -1, -1},
        ChoiceCase{"one page with first-page items", {wpraOnAllPages, wpraOnFirstPage}, {wpraOnLastPage, wpraOnFirstPage},
                   0, 0, true, 1, 1},
        ChoiceCase{"odd/even: index 0 odd", {wpraOnOddPages, wpraOnEvenPages}, {}, 2, 0, false, 0, -1},
        ChoiceCase{"odd/even: index 1 even", {wpraOnOddPages, wpraOnEvenPages}, {}, 2, 1, false, 1, -1},
        ChoiceCase{"odd/even: index 2 odd", {wpraOnOddPages, wpraOnEvenPages}, {}, 2, 2, true, 0, -1},
        ChoiceCase{"first page before all pages", {wpraOnAllPages, wpraOnFirstPage}, {}, 3, 0, false, 1, -1},
        ChoiceCase{"all pages after the first", {wpraOnAllPages, wpraOnFirstPage}, {}, 3, 1, false, 0, -1},
        ChoiceCase{"only a first-page header", {wpraOnFirstPage}, {}, 3, 1, false, -1, -1},
        ChoiceCase{"last page", {}, {wpraOnLastPage, wpraNotOnFirstAndLastPages}, 2, 2, true, -1, 0},
        ChoiceCase{"middle page", {}, {wpraOnLastPage, wpraNotOnFirstAndLastPages}, 2, 1, false, -1, 1},
        ChoiceCase{"middle range never on the first page", {wpraNotOnFirstAndLastPages}, {}, 2, 0, false, -1, -1},
        ChoiceCase{"ignored and named never chosen", {wpraIgnored, wpraNamed}, {}, 2, 1, false, -1, -1}));

TEST(HeaderFooters, EventDecidesWhenDone) {
  TWPRTFText e;
  TWPSpecialTextProperty* all = e.FindOrAddHeaderFooter(wpraOnAllPages, wpIsHeader);
  TWPSpecialTextProperty* first = e.FindOrAddHeaderFooter(wpraOnFirstPage, wpIsHeader);
  // On page 1 the event reports not done, so its item is dropped and the engine's own rule gives
  // the all-pages item.
  e.OnGetHeaderFooterForPage = [&](void*, PTParagraph, PTLine, int32_t page, int, bool, bool& done) {
    done = page == 0;
    return page == 0 ? all : first;
  };
  EXPECT_EQ(e.GetHeaderFooterForPage(nullptr, nullptr, 0, 0, false), all);
  EXPECT_EQ(e.GetHeaderFooterForPage(nullptr, nullptr, 1, 0, false), all);  // not done: own rule
}

TEST(HeaderFooters, SerialIdsFollowEachOtherAcrossEngines) {
  TWPRTFText a, b;
  // Serial ids come from one counter for all engines, so ids from a and b follow one another.
  const uint32_t first = a.AddHeaderFooter()->SerialId;
  EXPECT_EQ(b.AddHeaderFooter()->SerialId, first + 1);
  EXPECT_EQ(a.AddHeaderFooter()->SerialId, first + 2);
}

TEST(HeaderFooters, FindOrAddAndAnyText) {
  TWPRTFText e;
  TWPSpecialTextProperty* item = e.FindOrAddHeaderFooter(wpraOnEvenPages, wpIsFooter);
  EXPECT_EQ(item->Range, wpraOnEvenPages);
  EXPECT_EQ(item->Kind, wpIsFooter);
  // FindOrAddHeaderFooter returns the existing item for the same range and kind instead of adding
  // one.
  EXPECT_EQ(e.FindOrAddHeaderFooter(wpraOnEvenPages, wpIsFooter), item);
  EXPECT_EQ(e.GetHeaderFooterCount(), 1);
  // AddHeaderFooter makes an item with the wpraIgnored range.
  EXPECT_EQ(e.AddHeaderFooter()->Range, wpraIgnored);
  EXPECT_EQ(e.GetHeaderFooter(2), nullptr);
  EXPECT_FALSE(e.AnyHeaderFooterText());
  e.GetHeaderFooter(1)->SetParagraphs(TextChain(e, "ignored"));
  // Text in an item with the ignored range does not count.
  EXPECT_FALSE(e.AnyHeaderFooterText());
  PTParagraph empty = nullptr;
  e.InsertParagraph(empty, 4);
  item->SetParagraphs(empty);
  // A paragraph with no text leaves the item empty.
  EXPECT_TRUE(item->IsEmpty());
  EXPECT_FALSE(e.AnyHeaderFooterText());
  item->SetParagraphs(TextChain(e, "x"));
  EXPECT_TRUE(e.AnyHeaderFooterText());
  e.ClearHeaderFooters();
  EXPECT_EQ(e.GetHeaderFooterCount(), 0);
}

TEST(HeaderFooters, TextHeightCountsARowWithItsTallestCell) {
  TWPRTFText body;
  TWPRTFText e;
  // Built as a body with the hand-paging helper, then handed to an item.
  test::HandPaged doc(e);
  doc.Par({{"title", 0, 0, 200}});
  doc.Row({{{"a", 0, 0, 100}}, {{"b", 0, 0, 100}, {"b2", 0, 0, 150}}, {{"c", 0, 0, 100}}});
  doc.Par({{"after", 0, 0, 50}});
  // The engine lets go of the chain before the item takes it, so only the item holds it.
  PTParagraph chain = e.FirstPar;
  e.FirstPar = nullptr;
  e.CursorPar = nullptr;
  e.CursorLine = nullptr;
  TWPSpecialTextProperty* item = e.FindOrAddHeaderFooter(wpraOnAllPages, wpIsHeader);
  item->SetParagraphs(chain);
  item->UpdateTextHeight();
  // 200 for the title, plus the row at its tallest cell (b holds 100 + 150 = 250), plus 50.
  EXPECT_EQ(item->TextHeight, 200 + 250 + 50);
  item->ClearText();
  item->UpdateTextHeight();
  EXPECT_EQ(item->TextHeight, 0);
}

TEST(HeaderFooters, EngineLockSwapsTheEditedChain) {
  TWPRTFText e;
  PTParagraph body = e.FirstPar;
  e.SelStartPar = e.SelEndPar = body;
  e.SelEndPos = 3;
  e.SelReversed = 1;
  e.CursorPos = 2;
  TWPSpecialTextProperty* a = e.FindOrAddHeaderFooter(wpraOnAllPages, wpIsHeader);
  TWPSpecialTextProperty* b = e.FindOrAddHeaderFooter(wpraOnAllPages, wpIsFooter);

  a->SetEngineLock(1);
  // The item had no paragraphs, so locking gave it a chain, which now stands in for the body. The
  // cursor is at its start and the selection is cleared.
  ASSERT_NE(a->Paragraphs, nullptr);
  EXPECT_EQ(e.FirstPar, a->Paragraphs);
  EXPECT_EQ(e.CursorPar, a->Paragraphs);
  EXPECT_EQ(e.CursorPos, 0);
  EXPECT_EQ(e.SelStartPar, nullptr);
  EXPECT_EQ(e.SelReversed, 0);
  EXPECT_EQ(e.EngineLocked, 1);

  // A second lock fails and leaves that item unlocked, so unlocking it takes nothing.
  try {
    b->SetEngineLock(1);
    FAIL() << "no exception";
  } catch (const EWPEngineModeError& x) {
    EXPECT_STREQ(x.what(), "Editor is already locked!");
  }
  // The failed lock leaves b unlocked, so unlocking it does not touch the engine's chain and b
  // gets none.
  EXPECT_EQ(b->Locked, 0);
  b->SetEngineLock(0);
  EXPECT_EQ(e.FirstPar, a->Paragraphs);
  EXPECT_EQ(b->Paragraphs, nullptr);

  // The chain as edited goes back to the item, the engine's own state comes back.
  PTParagraph edited = e.FirstPar;
  // Adds a paragraph to the locked chain to show the edit reaches the item after unlocking.
  e.InsertParagraph(edited, 4);
  a->SetEngineLock(0);
  // Unlocking restores the body, selection and cursor saved when the lock was taken.
  EXPECT_EQ(e.FirstPar, body);
  EXPECT_EQ(e.SelStartPar, body);
  EXPECT_EQ(e.SelEndPos, 3);
  EXPECT_EQ(e.SelReversed, 1);
  EXPECT_EQ(e.CursorPos, 2);
  EXPECT_EQ(e.EngineLocked, 0);
  ASSERT_NE(a->Paragraphs, nullptr);
  EXPECT_NE(a->Paragraphs->Next, nullptr);
}

TEST(HeaderFooters, FreeingALockedItemGivesTheEngineItsBodyBack) {
  TWPRTFText e;
  PTParagraph body = e.FirstPar;
  e.FindOrAddHeaderFooter(wpraOnAllPages, wpIsHeader)->SetEngineLock(1);
  // Clearing the items while one is locked unlocks it first, so the body comes back.
  e.ClearHeaderFooters();
  EXPECT_EQ(e.FirstPar, body);
  EXPECT_EQ(e.EngineLocked, 0);
}

TEST(HeaderFooters, EditTargetMakesAndReturnsAHeader) {
  TWPRTFText e;
  PTParagraph body = e.FirstPar;
  e.CursorPar = body;
  e.CursorLine = body->FirstLine;
  e.CursorPos = 0;
  int events = 0;
  e.OnEditTargetChange = [&](void*) { ++events; };
  e.EditRange = wpraOnFirstPage;
  // Target 1 with EditRange wpraOnFirstPage makes a header item for that range and puts its new
  // chain in the engine.
  e.SetEditTarget(1);
  ASSERT_EQ(e.GetHeaderFooterCount(), 1);
  TWPSpecialTextProperty* item = e.GetHeaderFooter(0);
  EXPECT_EQ(item->Range, wpraOnFirstPage);
  EXPECT_EQ(item->Kind, wpIsHeader);
  EXPECT_EQ(e.EditTarget, 1);
  EXPECT_EQ(e.EditItemId, item->SerialId);
  ASSERT_NE(e.FirstPar, nullptr);
  EXPECT_NE(e.FirstPar, body);
  EXPECT_EQ(e.CursorPar, e.FirstPar);
  PTParagraph made = e.FirstPar;

  // Back to the body: the item keeps the chain made for it, and the saved cursor returns. Each
  // target change fires the event, which makes 2.
  e.SetEditTarget(0);
  EXPECT_EQ(item->Paragraphs, made);
  EXPECT_EQ(e.FirstPar, body);
  EXPECT_EQ(e.CursorPar, body);
  EXPECT_EQ(e.CursorLine, body->FirstLine);
  EXPECT_EQ(e.EditTarget, 0);
  EXPECT_EQ(e.EditItemId, 0u);
  EXPECT_EQ(events, 2);

  // By serial id: the footer's range becomes the edit range.
  TWPSpecialTextProperty* footer = e.FindOrAddHeaderFooter(wpraOnLastPage, wpIsFooter);
  EXPECT_TRUE(e.SelectHeaderFooterById(footer->SerialId));
  EXPECT_EQ(e.EditTarget, 2);
  // An unknown id returns false and leaves the target as it was.
  EXPECT_FALSE(e.SelectHeaderFooterById(999999));
  EXPECT_EQ(e.EditTarget, 2);
  // Id 0 returns to the body, and the footer keeps its chain.
  EXPECT_TRUE(e.SelectHeaderFooterById(0));
  EXPECT_EQ(e.FirstPar, body);
  EXPECT_NE(footer->Paragraphs, nullptr);
}

TEST(HeaderFooters, ClearWhileAHeaderIsEditedFreesEachChainOnce) {
  TWPRTFText e;
  // Edits a footer, then clears the whole engine, which also ends the edit target.
  e.SetEditTarget(2);
  e.Clear();
  EXPECT_EQ(e.EditTarget, 0);
  EXPECT_EQ(e.GetHeaderFooterCount(), 0);
  ASSERT_NE(e.FirstPar, nullptr);
  // Leaves the engine in header editing when it is destroyed.
  e.SetEditTarget(1);
  // The engine goes away while the header is edited.
}

}  // namespace
}  // namespace kelvra
