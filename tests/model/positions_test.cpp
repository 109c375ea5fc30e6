#include <gtest/gtest.h>

#include "model/rtf_text.h"
#include "model/hand_paged.h"

namespace kelvra {
namespace {

using test::HandPaged;
using test::LineSpec;

constexpr uint32_t kAuto = lfAutoPageBreak;

TEST(PageCount, Cases) {
  struct Case {
    const char* name;
    void (*build)(HandPaged&);
    int32_t pages;
  };
  const Case cases[] = {
      {"new document", [](HandPaged&) {}, 0},
      {"one empty paragraph", [](HandPaged& d) { d.Par({{""}}); }, 0},
      {"text on one page", [](HandPaged& d) { d.Par({{"one"}, {"two"}}); }, 1},
      {"break before the first paragraph adds nothing",
       [](HandPaged& d) {
         d.Par({{"a"}}, pfPageBreakBefore);
         d.Par({{"b"}});
       },
       1},
      {"break before a later paragraph",
       [](HandPaged& d) {
         d.Par({{"a"}});
         d.Par({{"b", 1}}, pfPageBreakBefore);
         d.Par({{"c", 2}}, pfPageBreakBefore);
       },
       3},
      {"automatic breaks inside and between paragraphs",
       [](HandPaged& d) {
         d.Par({{"a", 0}, {"b", 1, kAuto}});
         d.Par({{"c", 2, kAuto}});
       },
       3},
      {"a forced line that also kept an automatic mark counts once",
       [](HandPaged& d) {
         d.Par({{"a"}});
         d.Par({{"b", 1, kAuto}}, pfPageBreakBefore);
       },
       2},
      {"a row of three cells opening a page counts once",
       [](HandPaged& d) {
         d.Par({{"a"}});
         d.Row({{{"x", 1, kAuto}}, {{"y", 1, kAuto}}, {{"z", 1, kAuto}}});
       },
       2},
      {"a break before on a later cell moves the row once",
       [](HandPaged& d) {
         d.Par({{"a"}});
         auto row = d.Row({{{"x", 1}}, {{"y", 1}}, {{"z", 1}}});
         row[1]->Flags |= pfPageBreakBefore;
         row[2]->Flags |= pfPageBreakBefore;
       },
       2},
      {"a row spanning two pages",
       [](HandPaged& d) {
         d.Par({{"a"}});
         d.Row({{{"x", 0}, {"x2", 1, kAuto}}, {{"y", 0}, {"", 1, kAuto | lfCellFiller}}});
         d.Par({{"after", 1}});
       },
       2},
      {"hidden paragraphs start no page",
       [](HandPaged& d) {
         d.Par({{"a"}});
         d.Par({{"hidden", 0, kAuto}}, pfHidden | pfPageBreakBefore);
         d.Par({{"b"}});
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TWPRTFText e;
    HandPaged d(e);
    c.build(d);
    EXPECT_EQ(e.GetPageCount(), c.pages);
  }
}

TEST(PageCount, LastPageIsForgottenBetweenDocuments) {
  TWPRTFText e;
  {
    HandPaged d(e);
    d.Par({{"p0"}});
    for (uint16_t p = 1; p < 5; ++p) d.Par({{"p", p}}, pfPageBreakBefore);
  }
  EXPECT_TRUE(e.IsLastPage(4));
  EXPECT_FALSE(e.IsLastPage(1));
  e.Clear();
  {
    HandPaged d(e);
    d.Par({{"q0"}});
    d.Par({{"q1", 1, kAuto}});
  }
  EXPECT_TRUE(e.IsLastPage(1));
  EXPECT_FALSE(e.IsLastPage(4));
}

TEST(Positions, CursorOffsetRoundTrip) {
  TWPRTFText e;
  HandPaged d(e);
  d.Par({{"abc"}, {"de"}});
  d.Par({{"fgh"}});
  // Offsets 0..9: "abc" 0-2, "de" 3-4 (3 is the start of the second line), end 5, "fgh" 6-8, end 9.
  e.SetCursorOffset(0);
  EXPECT_EQ(e.CursorLine, e.FirstPar->FirstLine);
  EXPECT_EQ(e.CursorPos, 0);
  e.SetCursorOffset(3);
  EXPECT_EQ(e.CursorLine, e.FirstPar->FirstLine->Next);
  EXPECT_EQ(e.CursorPos, 0);
  for (int32_t n = 0; n <= 9; ++n) {
    e.SetCursorOffset(n);
    EXPECT_EQ(e.GetCursorOffset(), n) << n;
  }
  e.SetCursorOffset(500);
  EXPECT_EQ(e.CursorPar, e.FirstPar->Next);
  EXPECT_EQ(e.CursorPos, 3);
}

TEST(Positions, ParagraphsByIndexAndLines) {
  TWPRTFText e;
  EXPECT_EQ(e.GetParagraphCount(), 0);
  HandPaged d(e);
  PTParagraph a = d.Par({{"Hello "}, {"world"}});
  d.Par({{"x"}});
  EXPECT_EQ(e.GetParagraphCount(), 2);
  EXPECT_EQ(TWPRTFText::GetParagraphLength(a), 11);
  EXPECT_EQ(e.GetParagraphLengthByIndex(1), 1);
  EXPECT_EQ(e.GetParagraphLengthByIndex(7), 0);
  std::string text;
  EXPECT_EQ(e.GetParagraphTextByIndex(0, text, 100), 11);
  EXPECT_EQ(text, "Hello world");
  EXPECT_EQ(e.GetParagraphTextByIndex(0, text, 7), 5);
  EXPECT_EQ(text, "Hello");
  EXPECT_EQ(e.GetParagraphTextByIndex(5, text, 100), 0);
  EXPECT_EQ(TWPRTFText::GetLinePosition(a->FirstLine, a->FirstLine->Next), 2);
  EXPECT_EQ(TWPRTFText::GetLinePosition(a->FirstLine, nullptr), 2);
  EXPECT_EQ(TWPRTFText::GetLastLine(a), a->FirstLine->Next);
  EXPECT_EQ(TWPRTFText::GetLastLine(nullptr), nullptr);
}

TEST(Positions, WordAt) {
  TWPRTFText e;
  HandPaged d(e);
  PTParagraph p = d.Par({{"alpha, be"}, {"ta gamma"}});
  std::string word;
  e.GetWordAt(p->FirstLine, 5, word);  // the comma
  EXPECT_EQ(word, "beta");              // continues across the line end
  e.GetWordAt(p->FirstLine, 0, word);
  EXPECT_EQ(word, "alpha");
  e.GetWordAt(p->FirstLine, 12, word);
  EXPECT_EQ(word, "gamma");
  e.GetWordAt(p->FirstLine, 40, word);
  EXPECT_EQ(word, "");
}

TEST(Positions, MarkParagraphsWithAttr) {
  TWPRTFText e;
  HandPaged d(e);
  PTParagraph a = d.Par({{"plain"}});
  PTParagraph b = d.Par({{"link"}});
  PTParagraph c = d.Par({{"obj"}});
  b->FirstLine->Attrs[2].Flags = Bit(afsHyperLink);
  c->FirstLine->Attrs[0].Flags = Bit(afsIsObject);
  c->FirstLine->Attrs[0].Id = 7;
  for (PTParagraph p = e.FirstPar; p; p = p->Next) p->Flags &= ~pfNeedReformat;
  EXPECT_TRUE(e.MarkParagraphsWithAttr(0x4));
  EXPECT_FALSE(a->Flags & pfNeedReformat);
  EXPECT_TRUE(b->Flags & pfNeedReformat);
  EXPECT_FALSE(c->Flags & pfNeedReformat);
  e.ObjectFilter = 8;
  EXPECT_FALSE(e.MarkParagraphsWithAttr(0x20000));
  e.ObjectFilter = 7;
  EXPECT_TRUE(e.MarkParagraphsWithAttr(0x20000));
  EXPECT_TRUE(c->Flags & pfNeedReformat);
  e.Busy = 1;
  EXPECT_FALSE(e.MarkParagraphsWithAttr(0x4));
}

}  // namespace
}  // namespace kelvra
