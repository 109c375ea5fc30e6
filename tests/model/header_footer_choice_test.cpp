/*
 * Checks how the header and footer collection picks an item for a page, by range and kind, given
 * the page index, the last page index and a last-page flag. It also checks when an item counts as
 * empty and how its text height is summed.
 */
#include <gtest/gtest.h>

#include "model/header_footers.h"
#include "model/rtf_text.h"

namespace kelvra {
namespace {

TEST(HeaderFooterChoice, RangesByPage) {
  TWPRTFText e;
  TWPHeaderFooterCollection& c = *e.HeaderFooters;
  auto add = [&](TWPPagePropertyRange r, TWPPagePropertyKind k) {
    TWPSpecialTextProperty& item = c.Add();
    item.Range = r;
    item.Kind = k;
    return &item;
  };
  TWPSpecialTextProperty* all = add(wpraOnAllPages, wpIsHeader);
  TWPSpecialTextProperty* first = add(wpraOnFirstPage, wpIsHeader);
  TWPSpecialTextProperty* even = add(wpraOnEvenPages, wpIsHeader);
  TWPSpecialTextProperty* last = add(wpraOnLastPage, wpIsHeader);
  EXPECT_EQ(c.ForPage(0, wpIsHeader, 5, false), first);
  EXPECT_EQ(c.ForPage(1, wpIsHeader, 5, false), even);  // page index 1 is the second, an even page
  // Index 2 is neither first, even nor last, so the all-pages item applies.
  EXPECT_EQ(c.ForPage(2, wpIsHeader, 5, false), all);
  EXPECT_EQ(c.ForPage(5, wpIsHeader, 5, true), last);
  // No footer items exist yet, so nothing is chosen.
  EXPECT_EQ(c.ForPage(2, wpIsFooter, 5, false), nullptr);
  // A one-page document with a last-page footer uses the first-page items.
  add(wpraOnLastPage, wpIsFooter);
  EXPECT_EQ(c.ForPage(0, wpIsFooter, 0, true), nullptr);
  EXPECT_EQ(c.ForPage(0, wpIsHeader, 0, true), first);
}

TEST(HeaderFooterChoice, EmptyAndTextHeight) {
  TWPRTFText e;
  TWPSpecialTextProperty& item = e.HeaderFooters->Add();
  EXPECT_TRUE(item.IsEmpty());
  e.InsertParagraph(item.Paragraphs, 8);
  // A paragraph whose line holds no text still leaves the item empty.
  EXPECT_TRUE(item.IsEmpty());
  item.Paragraphs->FirstLine->Len = 1;
  item.Paragraphs->FirstLine->Text[0] = 'x';
  item.Paragraphs->FirstLine->Height = 50;
  EXPECT_FALSE(item.IsEmpty());
  PTParagraph second = item.Paragraphs;
  e.InsertParagraph(second, 8);
  second->Flags = pfTableCell | pfCellNotFirst;
  second->FirstLine->Height = 70;
  item.UpdateTextHeight();
  // The second paragraph, flagged as a table cell that is not first, adds nothing, so only the
  // first paragraph's 50 counts.
  EXPECT_EQ(item.TextHeight, 50);
}

}  // namespace
}  // namespace kelvra
