/*
 * Checks how TWPRTFText counts pages, converts cursor offsets, finds and edits paragraphs by
 * index, finds words, marks paragraphs for reformatting by attribute and sums up selection
 * attributes. Most tests build a fresh engine, fill it through a HandPaged wrapper with Par for
 * paragraphs or Row for table rows, then set flags, cursor or selection fields directly before
 * calling the method under test. Texts joins each paragraph's lines so paragraph edits can be
 * compared as plain strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/rtf_text.h"
#include "model/hand_paged.h"

namespace kelvra {
namespace {

using test::HandPaged;
using test::LineSpec;

// Short alias for the automatic page-break mark on a line, used in most line specs below.
constexpr uint32_t kAuto = lfAutoPageBreak;

TEST(PageCount, Cases) {
  // Each case builds its document through a capture-free lambda, so the table is a plain constant
  // array.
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
         // A forced break on the very first paragraph opens no new page, so the count stays 1.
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
         // One automatic mark sits inside the first paragraph and another on the next paragraph,
         // giving three pages.
         d.Par({{"a", 0}, {"b", 1, kAuto}});
         d.Par({{"c", 2, kAuto}});
       },
       3},
      {"a forced line that also kept an automatic mark counts once",
       [](HandPaged& d) {
         d.Par({{"a"}});
         // The forced break and the automatic mark on the same line start only one new page, so
         // the total is 2 and not 3.
         d.Par({{"b", 1, kAuto}}, pfPageBreakBefore);
       },
       2},
      {"a row of three cells opening a page counts once",
       [](HandPaged& d) {
         d.Par({{"a"}});
         // Every cell carries its own mark, but the row starts one page, not three.
         d.Row({{{"x", 1, kAuto}}, {{"y", 1, kAuto}}, {{"z", 1, kAuto}}});
       },
       2},
      {"a break before on a later cell moves the row once",
       [](HandPaged& d) {
         d.Par({{"a"}});
         auto row = d.Row({{{"x", 1}}, {{"y", 1}}, {{"z", 1}}});
         // Breaks are added after Row returns the cell paragraphs; two marked cells still move the
         // row only once.
         row[1]->Flags |= pfPageBreakBefore;
         row[2]->Flags |= pfPageBreakBefore;
       },
       2},
      {"a row spanning two pages",
       [](HandPaged& d) {
         d.Par({{"a"}});
         // The second cell is padded with an empty filler line, so both cells reach the second
         // page, and "after" adds no third.
         d.Row({{{"x", 0}, {"x2", 1, kAuto}}, {{"y", 0}, {"", 1, kAuto | lfCellFiller}}});
         d.Par({{"after", 1}});
       },
       2},
      {"hidden paragraphs start no page",
       [](HandPaged& d) {
         d.Par({{"a"}});
         // The hidden paragraph has both an automatic mark and a forced break, yet neither counts.
         d.Par({{"hidden", 0, kAuto}}, pfHidden | pfPageBreakBefore);
         d.Par({{"b"}});
       },
       1},
  };
  // A new engine per case keeps pages from one case out of the next, and SCOPED_TRACE names the
  // failing case.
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
    // Four more paragraphs, each forced onto a new page, give five pages, so page 4 is the last.
    for (uint16_t p = 1; p < 5; ++p) d.Par({{"p", p}}, pfPageBreakBefore);
  }
  EXPECT_TRUE(e.IsLastPage(4));
  EXPECT_FALSE(e.IsLastPage(1));
  // After Clear and a two-page document, page 4 must no longer count as last.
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
  // An offset past the end stops at the end of the last paragraph: position 3 is the length of
  // "fgh".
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
  // An index past the last paragraph gives 0 instead of failing.
  EXPECT_EQ(e.GetParagraphLengthByIndex(7), 0);
  std::string text;
  EXPECT_EQ(e.GetParagraphTextByIndex(0, text, 100), 11);
  EXPECT_EQ(text, "Hello world");
  // The limit of 7 yields "Hello", 5 characters, rather than the first seven characters "Hello w".
  EXPECT_EQ(e.GetParagraphTextByIndex(0, text, 7), 5);
  EXPECT_EQ(text, "Hello");
  EXPECT_EQ(e.GetParagraphTextByIndex(5, text, 100), 0);
  EXPECT_EQ(TWPRTFText::GetLinePosition(a->FirstLine, a->FirstLine->Next), 2);
  // In this two-line paragraph, a null target gives the same 2 as the second line.
  EXPECT_EQ(TWPRTFText::GetLinePosition(a->FirstLine, nullptr), 2);
  EXPECT_EQ(TWPRTFText::GetLastLine(a), a->FirstLine->Next);
  EXPECT_EQ(TWPRTFText::GetLastLine(nullptr), nullptr);
}

TEST(Positions, WordAt) {
  TWPRTFText e;
  HandPaged d(e);
  PTParagraph p = d.Par({{"alpha, be"}, {"ta gamma"}});
  std::string word;
  // Position 5 is the comma. The lookup moves to the next word, which is "be" on the first line
  // joined to "ta" on the second.
  e.GetWordAt(p->FirstLine, 5, word);  // the comma
  EXPECT_EQ(word, "beta");              // continues across the line end
  e.GetWordAt(p->FirstLine, 0, word);
  EXPECT_EQ(word, "alpha");
  // Position 12 is past the first line's 9 characters, so it is index 3 of "ta gamma", the "g".
  e.GetWordAt(p->FirstLine, 12, word);
  EXPECT_EQ(word, "gamma");
  // Position 40 is past both lines, 17 characters in all, so the word is empty.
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
  // The flag is cleared first, so any pfNeedReformat seen afterwards was set by
  // MarkParagraphsWithAttr.
  for (PTParagraph p = e.FirstPar; p; p = p->Next) p->Flags &= ~pfNeedReformat;
  EXPECT_TRUE(e.MarkParagraphsWithAttr(0x4));
  EXPECT_FALSE(a->Flags & pfNeedReformat);
  EXPECT_TRUE(b->Flags & pfNeedReformat);
  EXPECT_FALSE(c->Flags & pfNeedReformat);
  // The object has Id 7, so it matches only when ObjectFilter is also 7.
  e.ObjectFilter = 8;
  EXPECT_FALSE(e.MarkParagraphsWithAttr(0x20000));
  e.ObjectFilter = 7;
  EXPECT_TRUE(e.MarkParagraphsWithAttr(0x20000));
  EXPECT_TRUE(c->Flags & pfNeedReformat);
  // While Busy is set, the call marks nothing and returns false.
  e.Busy = 1;
  EXPECT_FALSE(e.MarkParagraphsWithAttr(0x4));
}

// Concatenates each paragraph's lines, so a two-line paragraph reads as one string such as "b0b1".
std::vector<std::string> Texts(const TWPRTFText& e) {
  std::vector<std::string> out;
  for (PTParagraph p = e.FirstPar; p; p = p->Next) {
    std::string t;
    for (PTLine l = p->FirstLine; l; l = l->Next) t += LineText(l);
    out.push_back(t);
  }
  return out;
}

TEST(ParagraphsByIndex, InsertParagraphText) {
  TWPRTFText e;
  // Into an empty document: the existing paragraph takes the text.
  PTParagraph first = e.FirstPar;
  EXPECT_EQ(e.InsertParagraphText(0, "one", 3, nullptr), first);
  EXPECT_EQ(Texts(e), (std::vector<std::string>{"one"}));
  // After the paragraph with the index, or after the last one beyond the end.
  e.InsertParagraphText(0, "zero", 4, nullptr);
  EXPECT_EQ(Texts(e), (std::vector<std::string>{"zero", "one"}));
  e.InsertParagraphText(0, "two", 3, nullptr);  // still index 0: in front again
  EXPECT_EQ(Texts(e), (std::vector<std::string>{"two", "zero", "one"}));
  // The list is {two, zero, one}. Index 1 puts the text after "zero", and 99 appends after "one".
  e.InsertParagraphText(1, "after zero", 10, nullptr);
  e.InsertParagraphText(99, "last", 4, nullptr);
  EXPECT_EQ(Texts(e), (std::vector<std::string>{"two", "zero", "after zero", "one", "last"}));
  // The text takes the given attribute, else the current one.
  TAttr bold{};
  bold.Flags = Bit(afsBold);
  PTParagraph p = e.InsertParagraphText(2, "b", 1, &bold);
  EXPECT_EQ(p->FirstLine->Attrs[0].Flags, Bit(afsBold));
  e.CurrentAttr.Size = 17;
  p = e.InsertParagraphText(2, "c", 1, nullptr);
  EXPECT_EQ(p->FirstLine->Attrs[0].Size, 17);
  // A long text gets a line that holds it.
  const std::string longText(3000, 'x');
  p = e.InsertParagraphText(0, longText.data(), 3000, nullptr);
  EXPECT_EQ(p->FirstLine->Len, 3000);
  EXPECT_EQ(e.FirstPar, p);
  // Checks that every Prev link still mirrors Next after all the insertions at the front and in
  // the middle.
  for (PTParagraph q = e.FirstPar; q && q->Next; q = q->Next) EXPECT_EQ(q->Next->Prev, q);
}

TEST(ParagraphsByIndex, DeleteParagraphByIndex) {
  TWPRTFText e;
  HandPaged d(e);
  d.Par({{"a"}});
  PTParagraph b = d.Par({{"b0"}, {"b1"}});
  PTParagraph c = d.Par({{"c"}});
  e.CursorPar = b;
  e.CursorLine = b->FirstLine->Next;
  e.CursorPos = 1;
  e.SelStartPar = e.SelEndPar = b;
  e.SelStartLine = e.SelEndLine = b->FirstLine;
  // Index 7 is out of range, so the document is unchanged.
  e.DeleteParagraphByIndex(7);
  EXPECT_EQ(Texts(e), (std::vector<std::string>{"a", "b0b1", "c"}));
  // The cursor sits on b's second line and the selection lies inside b, so both must be moved off
  // it.
  e.DeleteParagraphByIndex(1);
  EXPECT_EQ(Texts(e), (std::vector<std::string>{"a", "c"}));
  // The cursor goes to the start of the next paragraph; a selection inside is dropped.
  EXPECT_EQ(e.CursorPar, c);
  EXPECT_EQ(e.CursorLine, c->FirstLine);
  EXPECT_EQ(e.CursorPos, 0);
  EXPECT_EQ(e.SelStartPar, nullptr);
  e.CursorPar = c;
  e.DeleteParagraphByIndex(1);  // the last: the cursor goes to the previous one
  EXPECT_EQ(Texts(e), (std::vector<std::string>{"a"}));
  EXPECT_EQ(e.CursorPar, e.FirstPar);
  // Deleting the only paragraph leaves one empty paragraph, so FirstPar is never null.
  e.DeleteParagraphByIndex(0);  // the only paragraph stays, emptied
  EXPECT_EQ(Texts(e), (std::vector<std::string>{""}));
  ASSERT_NE(e.FirstPar, nullptr);
}

TEST(SelectionAttrs, CursorAndSelection) {
  TWPRTFText e;
  // Every character gets the same font and size, so only the values changed on purpose can differ.
  e.FullColors = 1;
  HandPaged d(e);
  PTParagraph a = d.Par({{"ab"}, {"cd"}});
  PTParagraph b = d.Par({{"ef"}});
  for (PTParagraph p : {a, b})
    for (PTLine l = p->FirstLine; l; l = l->Next)
      for (int i = 0; i < l->Len; ++i) {
        l->Attrs[i].Font = 1;
        l->Attrs[i].Size = 12;
      }
  a->Align = 3;
  b->Align = 3;
  b->FirstLine->Attrs[1].Flags = Bit(afsBold);
  b->FirstLine->Attrs[1].Color = 4;

  // The cursor at the end of a line reads the next existing character and makes it current.
  e.CursorPar = a;
  e.CursorLine = a->FirstLine;
  e.CursorPos = 2;
  // The cursor sits at position 2, the end of "ab", so the attribute comes from the "c" at the
  // start of the next line, which has size 20.
  a->FirstLine->Next->Attrs[0].Size = 20;
  TWPSelAttrSummary s{};
  // VarFont is preset to 1 to show that the call overwrites it rather than adding to it.
  s.VarFont = 1;
  e.GetSelectionAttrs(s, true);
  EXPECT_EQ(s.Size, 20);
  EXPECT_EQ(s.Font, 1);
  EXPECT_EQ(s.Align, 3);
  EXPECT_EQ(s.VarFont, 0);
  EXPECT_EQ(s.FlagsAbsent, 0x300FFFFFu);
  EXPECT_EQ(e.CurrentAttr.Size, 20);
  // The size goes back to 12 so the selection checks below see uniform sizes.
  a->FirstLine->Next->Attrs[0].Size = 12;

  // A selection from "b" to the end, made backwards: what varies is marked.
  e.SelStartPar = b;
  e.SelStartLine = b->FirstLine;
  e.SelStartPos = 2;
  e.SelEndPar = a;
  e.SelEndLine = a->FirstLine;
  e.SelEndPos = 1;
  // Start and end are given in reverse order. In document order the selection runs from position 1
  // in "ab" to position 2 in "ef", which covers the bold, coloured "f".
  e.SelReversed = 1;
  e.GetSelectionAttrs(s, true);
  EXPECT_EQ(s.Size, 12);
  EXPECT_EQ(s.VarSize, 0);
  EXPECT_EQ(s.VarAlign, 0);
  EXPECT_EQ(s.VarFlags, 1);
  EXPECT_EQ(s.VarColor, 1);
  EXPECT_EQ(s.VarBGColor, 0);
  EXPECT_TRUE(s.FlagsPresent & Bit(afsBold));
  EXPECT_FALSE(s.FlagsAbsent & Bit(afsBold));
  // The selection end is not part of it.
  e.SelStartPos = 1;
  e.GetSelectionAttrs(s, true);
  EXPECT_EQ(s.VarFlags, 0);
  // "e" is still selected, so paragraph b takes part and its alignment 1 now differs from a's 3.
  b->Align = 1;
  e.GetSelectionAttrs(s, true);
  EXPECT_EQ(s.VarAlign, 1);
}

}  // namespace
}  // namespace kelvra
