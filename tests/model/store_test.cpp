// The store primitives: capacities, paragraph inheritance, line removal, memory formats and the
// tab-table overflow handler.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "model/attr_kinds.h"
#include "model/header_footers.h"
#include "model/rtf_text.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "model/wp_object.h"

namespace kelvra {
namespace {

// The paragraphs of a chain as texts, lines joined.
std::vector<std::string> Texts(PTParagraph first) {
  std::vector<std::string> out;
  // Concatenating the lines shows where a removal or split moved text between paragraphs, whatever
  // the line breaks.
  for (PTParagraph p = first; p; p = p->Next) {
    std::string s;
    for (PTLine l = p->FirstLine; l; l = l->Next) s += LineText(l);
    out.push_back(s);
  }
  return out;
}

// Writes text into the paragraph's empty first line, or else into a new last line.
PTLine AddLine(TWPRTFText& e, PTParagraph par, const std::string& text) {
  PTLine line = TWPRTFText::LastLine(par);
  // The empty first line is reused only if the text fits with room for its terminator, which needs
  // a size below the capacity.
  const bool emptyFirst = line->Len == 0 && !line->Prev && text.size() < line->Capacity;
  // InsertLine moves line onto a new line appended after the old last one, sized for the text.
  if (!emptyFirst) e.InsertLine(line, static_cast<int32_t>(text.size()));
  std::memcpy(line->Text, text.data(), text.size());
  line->Len = static_cast<uint16_t>(text.size());
  line->Text[line->Len] = 0;
  return line;
}

// Checks that Prev and Next agree along the paragraph chain and every line chain.
void ExpectChainConsistent(const TWPRTFText& e) {
  PTParagraph prev = nullptr;
  for (PTParagraph p = e.FirstPar; p; p = p->Next) {
    EXPECT_EQ(p->Prev, prev);
    ASSERT_NE(p->FirstLine, nullptr);
    PTLine lp = nullptr;
    for (PTLine l = p->FirstLine; l; l = l->Next) {
      EXPECT_EQ(l->Prev, lp);
      // The terminator needs one byte, so Len must stay below Capacity and the byte at Len must be
      // zero.
      EXPECT_LT(l->Len, l->Capacity);
      EXPECT_EQ(l->Text[l->Len], 0);
      lp = l;
    }
    prev = p;
  }
}

TEST(StoreCapacity, InsertLineAndSetLineCapacity) {
  TWPRTFText e;
  struct Case {
    int32_t n;
    uint16_t capacity;
  };
  // Each case pairs a length with the capacity InsertLine gives: 0 and 7 get 8, 8 gets 12, 200
  // gets 204, and both 70000 and INT32_MAX saturate at 0xFFFE.
  for (Case c : {Case{0, 8}, Case{7, 8}, Case{8, 12}, Case{200, 204}, Case{70000, 0xFFFE}, Case{INT32_MAX, 0xFFFE}}) {
    PTLine line = nullptr;
    e.InsertLine(line, c.n);
    EXPECT_EQ(line->Capacity, c.capacity) << "n = " << c.n;
    // The new engine is in rich text, so every line gets an attribute array.
    ASSERT_NE(line->Attrs, nullptr);  // a new engine keeps attributes
    EXPECT_EQ(line->Height, 16);
    // These lines belong to no paragraph, so the test frees the buffers and deletes the node
    // itself.
    e.FreeLineBuffers(line);
    delete line;
  }

  PTLine line = nullptr;
  e.InsertLine(line, 20);
  EXPECT_TRUE(e.SetLineCapacity(line, 9));
  // A requested 9 gives a capacity of 10.
  EXPECT_EQ(line->Capacity, 10);
  std::memcpy(line->Text, "abcdefgh", 8);
  line->Len = 8;
  // Growing keeps the existing eight characters so more can be appended.
  e.SetLineCapacity(line, 14);
  std::memcpy(line->Text + 8, "ijkl", 4);
  line->Len = 12;
  line->Text[12] = 0;
  e.SetLineCapacity(line, 6);
  EXPECT_EQ(line->Capacity, 6);
  // Shrinking to 6 truncates the text to capacity - 1 = 5 characters and writes a new terminator
  // at index 5.
  EXPECT_EQ(line->Len, 5);
  EXPECT_EQ(LineText(line), "abcde");
  EXPECT_EQ(line->Text[5], 0);
  EXPECT_FALSE(e.SetLineCapacity(nullptr, 10));
  // A capacity asked beyond the 16-bit field saturates without overflowing on the way.
  e.SetLineCapacity(line, INT32_MAX);
  EXPECT_EQ(line->Capacity, 0xFFFE);
  EXPECT_EQ(LineText(line), "abcde");
  e.FreeLineBuffers(line);
  // FreeLineBuffers leaves a zero capacity behind, so a freed line cannot be mistaken for one that
  // still has storage.
  EXPECT_EQ(line->Capacity, 0);
  delete line;
}

TEST(StoreCapacity, NewLineStartsWithTheCurrentAttribute) {
  TWPRTFText e;
  e.CurrentAttr.Font = 3;
  e.CurrentAttr.Size = 14;
  PTLine line = nullptr;
  e.InsertLine(line, 4);
  // A new line's first attribute is a copy of CurrentAttr, not the engine default.
  EXPECT_EQ(line->Attrs[0].Font, 3);
  EXPECT_EQ(line->Attrs[0].Size, 14);
  e.FreeLineBuffers(line);
  delete line;
}

TEST(StoreInsertParagraph, InheritanceTable) {
  struct Case {
    const char* name;
    std::function<void(TWPRTFText&, PTParagraph)> setup;
    std::function<void(const TWPRTFText&, PTParagraph prev, PTParagraph added)> check;
  };
  const std::vector<Case> cases = {
      {"properties copied",
       [](TWPRTFText&, PTParagraph p) {
         p->IndentFirst = -360; p->IndentLeft = 720; p->IndentRight = 100; p->SpaceBefore = 40;
         p->SpaceAfter = 60; p->SpaceBetween = 240; p->Level = -2; p->ParId = 7; p->Align = 3;
         p->Color = 4; p->Shading = 50; p->NumLevel = 2; p->StyleId = 5; p->Tabs[0] = 0x5;
         p->NumberStart = 3; p->StyleDiffers = 9; p->BookmarkDepth = 2; p->PageWork = 11;
       },
       [](const TWPRTFText&, PTParagraph, PTParagraph n) {
         EXPECT_EQ(n->IndentFirst, -360); EXPECT_EQ(n->IndentLeft, 720); EXPECT_EQ(n->IndentRight, 100);
         EXPECT_EQ(n->SpaceBefore, 40); EXPECT_EQ(n->SpaceAfter, 60); EXPECT_EQ(n->SpaceBetween, 240);
         EXPECT_EQ(n->Level, -2); EXPECT_EQ(n->ParId, 7); EXPECT_EQ(n->Align, 3); EXPECT_EQ(n->Color, 4);
         EXPECT_EQ(n->Shading, 50); EXPECT_EQ(n->NumLevel, 2); EXPECT_EQ(n->StyleId, 5);
         EXPECT_EQ(n->Tabs[0], 0x5);
         // Numbering start, style differences, bookmark depth and page work are reset rather than
         // copied, and the new paragraph gets no cell info of its own.
         EXPECT_EQ(n->NumberStart, 0); EXPECT_EQ(n->StyleDiffers, 0u); EXPECT_EQ(n->BookmarkDepth, 0);
         EXPECT_EQ(n->PageWork, 0); EXPECT_EQ(n->CellInfo, nullptr);
       }},
      {"after a table cell: no cell, no tabs",
       [](TWPRTFText& e, PTParagraph p) {
         p->Flags |= pfTableCell | pfCellHasNext | pfCellNotFirst;
         p->Tabs[1] = 0xFF;
         // GetCellInfo creates cell info on the previous paragraph, so the test can check that it
         // is not shared with the new one.
         e.GetCellInfo(p).CellWidth = 100;
       },
       [](const TWPRTFText&, PTParagraph, PTParagraph n) {
         EXPECT_EQ(n->Flags & (pfTableCell | pfCellHasNext | pfCellNotFirst), 0u);
         EXPECT_EQ(n->Tabs[1], 0);
         EXPECT_EQ(n->CellInfo, nullptr);
       }},
      {"page break and restart numbering inherited",
       [](TWPRTFText&, PTParagraph p) { p->Flags |= pfPageBreakBefore | pfRestartNumbering | pfKeepWithNext; },
       [](const TWPRTFText&, PTParagraph, PTParagraph n) {
         EXPECT_EQ(n->Flags & (pfPageBreakBefore | pfRestartNumbering | pfKeepWithNext),
                   pfPageBreakBefore | pfRestartNumbering | pfKeepWithNext);
       }},
      {"outline and no-wrap not inherited",
       [](TWPRTFText&, PTParagraph p) { p->Flags |= pfIsOutline | pfNoWordWrap; },
       [](const TWPRTFText&, PTParagraph, PTParagraph n) {
         EXPECT_EQ(n->Flags & (pfIsOutline | pfNoWordWrap), 0u);
       }},
      {"merged group flags dropped with the colour",
       [](TWPRTFText&, PTParagraph p) { p->Flags |= pfMergeFirst; p->Color = 6; },
       [](const TWPRTFText&, PTParagraph, PTParagraph n) {
         EXPECT_EQ(n->Flags & (pfMergeFirst | pfMergeLast), 0u);
         // The merge flags and the colour are dropped together, so the new paragraph is not drawn
         // as part of the merged group.
         EXPECT_EQ(n->Color, 0);
       }},
      {"numbering value counts on",
       [](TWPRTFText&, PTParagraph p) { p->Number = 2; p->NumberValue = 4; },
       [](const TWPRTFText&, PTParagraph, PTParagraph n) {
         EXPECT_EQ(n->Number, 2);
         // The number is copied while its value counts on: 4 becomes 5.
         EXPECT_EQ(n->NumberValue, 5);
       }},
      {"bordered run: the new paragraph closes it",
       [](TWPRTFText&, PTParagraph p) {
         p->BrdLines = brdOn | brdClosesRun; p->BrdWidth = 15; p->BorderColors[2] = 3; p->BrdSpace = 4;
       },
       [](const TWPRTFText& e, PTParagraph prev, PTParagraph n) {
         // The closing marker moves: the previous paragraph keeps only brdOn, and the new one gets
         // brdOn | brdClosesRun along with width, colours and spacing.
         EXPECT_EQ(prev->BrdLines, brdOn);
         EXPECT_EQ(n->BrdLines, brdOn | brdClosesRun);
         EXPECT_EQ(n->BrdWidth, 15); EXPECT_EQ(n->BorderColors[2], 3); EXPECT_EQ(n->BrdSpace, 4);
         EXPECT_EQ(e.NoBorderCopy, 0);
       }},
      {"one-shot flag: no border copy, then cleared",
       [](TWPRTFText& e, PTParagraph p) { p->BrdLines = brdOn | brdClosesRun; p->BrdWidth = 15; e.NoBorderCopy = 1; },
       [](const TWPRTFText& e, PTParagraph prev, PTParagraph n) {
         // With NoBorderCopy set, the new paragraph gets no border and the previous one keeps its
         // marker; the flag is then cleared, so it affects only one insert.
         EXPECT_EQ(n->BrdLines, 0); EXPECT_EQ(n->BrdWidth, 0);
         EXPECT_EQ(prev->BrdLines, brdOn | brdClosesRun);
         EXPECT_EQ(e.NoBorderCopy, 0);
       }},
      {"end attribute from the last character",
       [](TWPRTFText& e, PTParagraph p) {
         PTLine l = AddLine(e, p, "ab");
         // The end attribute comes from the last character, index Len - 1 = 1, not from the
         // paragraph's own EndAttr.
         l->Attrs[1].Font = 9; l->Attrs[1].Size = 12;
         p->EndAttr.Font = 1;
       },
       [](const TWPRTFText&, PTParagraph, PTParagraph n) {
         EXPECT_EQ(n->EndAttr.Font, 9);
         EXPECT_EQ(n->EndAttr.Size, 12);
       }},
      {"end attribute of an empty last line: the paragraph's own",
       [](TWPRTFText& e, PTParagraph p) {
         AddLine(e, p, "ab");
         PTLine last = TWPRTFText::LastLine(p);
         // An empty line after "ab" becomes the last line, so there is no last character to take
         // the attribute from.
         e.InsertLine(last, 4);
         p->EndAttr.Font = 7;
       },
       [](const TWPRTFText&, PTParagraph, PTParagraph n) { EXPECT_EQ(n->EndAttr.Font, 7); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TWPRTFText e;
    PTParagraph prev = e.FirstPar;
    c.setup(e, prev);
    PTParagraph added = prev;
    e.InsertParagraph(added, 10);
    ASSERT_NE(added, prev);
    EXPECT_EQ(prev->Next, added);
    EXPECT_EQ(added->Prev, prev);
    // The fresh engine's paragraph has UniqueId 1, so the added one gets Index 1 and UniqueId 2,
    // and a request for 10 characters gives a first line of capacity 14.
    EXPECT_EQ(added->Index, 1);
    EXPECT_EQ(added->UniqueId, 2u);
    EXPECT_EQ(added->FirstLine->Capacity, 14);
    c.check(e, prev, added);
    ExpectChainConsistent(e);
  }
}

TEST(StoreInsertParagraph, InsertingInTheMiddleRenumbersTheRest) {
  TWPRTFText e;
  PTParagraph p = e.FirstPar;
  e.InsertParagraph(p, 4);
  e.InsertParagraph(p, 4);
  PTParagraph middle = e.FirstPar;
  // Inserting after the first of three paragraphs must shift the Index of every later one, so the
  // chain reads 0 to 3 again.
  e.InsertParagraph(middle, 4);
  int32_t expected = 0;
  for (PTParagraph q = e.FirstPar; q; q = q->Next) EXPECT_EQ(q->Index, expected++);
  EXPECT_EQ(expected, 4);
  PTParagraph alone = nullptr;
  // Inserting from a null pointer makes a standalone paragraph outside the engine's chain, which
  // the test must free itself.
  e.InsertParagraph(alone, 4);
  EXPECT_EQ(alone->Index, 0);
  EXPECT_EQ(alone->Prev, nullptr);
  EXPECT_EQ(alone->Next, nullptr);
  e.FreeParagraphChain(alone);
}

TEST(StoreRemoveLine, Cases) {
  {
    SCOPED_TRACE("a line with a predecessor is unlinked");
    TWPRTFText e;
    AddLine(e, e.FirstPar, "a");
    PTLine second = AddLine(e, e.FirstPar, "b");
    AddLine(e, e.FirstPar, "c");
    e.RemoveLine(e.FirstPar, second);
    EXPECT_EQ(Texts(e.FirstPar), std::vector<std::string>{"ac"});
    ExpectChainConsistent(e);
  }
  {
    SCOPED_TRACE("the first line of a second paragraph joins the rest to the first");
    TWPRTFText e;
    AddLine(e, e.FirstPar, "one");
    PTParagraph second = e.FirstPar;
    e.InsertParagraph(second, 4);
    AddLine(e, second, "x");
    AddLine(e, second, "two");
    PTParagraph third = second;
    e.InsertParagraph(third, 4);
    AddLine(e, third, "three");
    // The second paragraph's remaining lines join the first paragraph, so "one" and "two" become
    // one paragraph and "three" stays separate.
    e.RemoveLine(second, second->FirstLine);
    EXPECT_EQ(Texts(e.FirstPar), (std::vector<std::string>{"onetwo", "three"}));
    ExpectChainConsistent(e);
  }
  {
    SCOPED_TRACE("the first line of the first paragraph gives way to its successor");
    TWPRTFText e;
    AddLine(e, e.FirstPar, "a");
    AddLine(e, e.FirstPar, "b");
    // The first line is dropped, and its successor becomes the first line with a null Prev.
    e.RemoveLine(e.FirstPar, e.FirstPar->FirstLine);
    EXPECT_EQ(Texts(e.FirstPar), std::vector<std::string>{"b"});
    EXPECT_EQ(e.FirstPar->FirstLine->Prev, nullptr);
    ExpectChainConsistent(e);
  }
  {
    SCOPED_TRACE("the only line of the first paragraph: the next paragraph becomes the first");
    TWPRTFText e;
    AddLine(e, e.FirstPar, "a");
    PTParagraph second = e.FirstPar;
    e.InsertParagraph(second, 4);
    AddLine(e, second, "b");
    // Removing the first paragraph's only line removes the paragraph, and FirstPar moves to the
    // next one.
    e.RemoveLine(e.FirstPar, e.FirstPar->FirstLine);
    EXPECT_EQ(e.FirstPar, second);
    EXPECT_EQ(Texts(e.FirstPar), std::vector<std::string>{"b"});
    ExpectChainConsistent(e);
  }
  {
    SCOPED_TRACE("the only line of the only paragraph is emptied and kept");
    TWPRTFText e;
    PTLine line = AddLine(e, e.FirstPar, "abc");
    // The last remaining line is never unlinked: it is emptied and kept, so the engine always has
    // one paragraph with one line.
    e.RemoveLine(e.FirstPar, line);
    EXPECT_EQ(e.FirstPar->FirstLine, line);
    EXPECT_EQ(line->Len, 0);
    EXPECT_TRUE(e.IsEmpty());
    ExpectChainConsistent(e);
  }
}

TEST(StoreFree, FreeParagraphMovesTheFirstParagraphOn) {
  TWPRTFText e;
  AddLine(e, e.FirstPar, "a");
  PTParagraph second = e.FirstPar;
  e.InsertParagraph(second, 4);
  AddLine(e, second, "b");
  PTParagraph p = e.FirstPar;
  // FreeParagraph advances the caller's pointer to the next paragraph, and removing the head also
  // moves FirstPar and clears the new head's Prev.
  e.FreeParagraph(p);
  EXPECT_EQ(p, second);
  EXPECT_EQ(e.FirstPar, second);
  EXPECT_EQ(second->Prev, nullptr);
}

TEST(StoreMemoryFormat, RoundTripGivesEveryCharacterTheCurrentAttribute) {
  TWPRTFText e;
  AddLine(e, e.FirstPar, "hello");
  AddLine(e, e.FirstPar, "world");
  PTParagraph second = e.FirstPar;
  e.InsertParagraph(second, 4);
  AddLine(e, second, "x");
  e.FirstPar->FirstLine->Attrs[0].Font = 5;

  // Plain text drops every attribute array, marks each paragraph for reformatting and takes line
  // heights from the first width table (16 and ascent 14).
  e.SetMemoryFormat(fmPlainText);
  EXPECT_EQ(e.MemoryFormat(), fmPlainText);
  EXPECT_EQ(e.PlainRequested, 1);
  for (PTParagraph p = e.FirstPar; p; p = p->Next) {
    EXPECT_NE(p->Flags & pfNeedReformat, 0u);
    for (PTLine l = p->FirstLine; l; l = l->Next) {
      EXPECT_EQ(l->Attrs, nullptr);
      EXPECT_EQ(l->Height, 16);  // the first width table's line height
      EXPECT_EQ(l->Ascent, 14);
    }
  }
  // New lines in plain text get no attribute array.
  PTLine extra = TWPRTFText::LastLine(second);
  e.InsertLine(extra, 4);
  EXPECT_EQ(extra->Attrs, nullptr);

  // The current attribute is reset with size 0, so the switch back must supply the default size of
  // 10.
  e.CurrentAttr = TAttr{};
  e.CurrentAttr.Font = 2;
  e.CurrentAttr.Height = 20;
  e.CurrentAttr.Ascent = 15;
  e.SetMemoryFormat(fmRichText);
  EXPECT_EQ(e.MemoryFormat(), fmRichText);
  EXPECT_EQ(e.PlainRequested, 0);
  EXPECT_EQ(e.CurrentAttr.Size, 10);  // a size of 0 becomes the default size
  for (PTParagraph p = e.FirstPar; p; p = p->Next)
    for (PTLine l = p->FirstLine; l; l = l->Next) {
      ASSERT_NE(l->Attrs, nullptr);
      EXPECT_EQ(l->Height, 20);
      EXPECT_EQ(l->Ascent, 15);
      // The entry after the last character (i == Len) is set too, and every entry takes the
      // current font, size 10 and the width table's width of 16.
      for (int i = 0; i <= l->Len; ++i) {
        EXPECT_EQ(l->Attrs[i].Font, 2);
        EXPECT_EQ(l->Attrs[i].Size, 10);
        EXPECT_EQ(l->Attrs[i].Width, 16);
      }
    }
  // Changing the format touches only attributes; the text of every paragraph is kept.
  EXPECT_EQ(Texts(e.FirstPar), (std::vector<std::string>{"helloworld", "x"}));
}

TEST(StoreMemoryFormat, WithoutParagraphsOrWhileBusy) {
  TWPRTFText e;
  // With no paragraphs the format can still switch both ways; only the flag changes.
  e.FreeAllParagraphs(false);
  e.SetMemoryFormat(fmPlainText);
  EXPECT_EQ(e.MemoryFormat(), fmPlainText);
  e.SetMemoryFormat(fmRichText);  // no paragraph: only the flag
  EXPECT_EQ(e.MemoryFormat(), fmRichText);

  TWPRTFText busy;
  busy.Busy = 1;
  // A busy engine ignores the switch: it stays rich text with its attributes and no plain request
  // recorded.
  busy.SetMemoryFormat(fmPlainText);
  EXPECT_EQ(busy.MemoryFormat(), fmRichText);
  EXPECT_NE(busy.FirstPar->FirstLine->Attrs, nullptr);
  EXPECT_EQ(busy.PlainRequested, 0);
}

TEST(StoreReclaimTabStops, FreesEntriesNoParagraphUses) {
  TWPRTFText e;
  for (int i = 0; i < 10; ++i) {
    // Entries get nonzero Position and DevPosition, so a freed entry shows as zeros in both.
    e.Header->TabStopTable[static_cast<size_t>(i)].Position = 100 * (i + 1);
    e.Header->TabStopTable[static_cast<size_t>(i)].DevPosition = 10 * (i + 1);
  }
  e.FirstPar->Tabs[0] = 0x3;  // entries 0 and 1
  PTParagraph second = e.FirstPar;
  e.InsertParagraph(second, 4);
  // Each paragraph's Tabs words form one bitmask over the table, so 0x3 and 0x10 together hold
  // entries 0, 1 and 4.
  second->Tabs[0] = 0x10;  // entry 4
  std::vector<int> notified;
  e.OnNotification = [&](void*, int code) { notified.push_back(code); };
  // The header's overflow handler reclaims the entries no paragraph selects and raises no
  // notification when some were freed.
  e.Header->OnTabOverflow();
  for (int i = 0; i < 10; ++i) {
    const bool kept = i == 0 || i == 1 || i == 4;
    EXPECT_EQ(e.Header->TabStopTable[static_cast<size_t>(i)].Position != 0, kept) << i;
    EXPECT_EQ(e.Header->TabStopTable[static_cast<size_t>(i)].DevPosition != 0, kept) << i;
  }
  EXPECT_TRUE(notified.empty());
}

TEST(StoreReclaimTabStops, AllEntriesInUseFreesNothingAndNotifies) {
  TWPRTFText e;
  for (int i = 0; i < 64; ++i) {
    e.Header->TabStopTable[static_cast<size_t>(i)].Position = 10 * (i + 1);
    e.Header->TabStopTable[static_cast<size_t>(i)].DevPosition = i + 1;
  }
  // Four 16-bit words of 0xFFFF select all 64 entries, so none can be freed.
  for (int w = 0; w < 4; ++w) e.FirstPar->Tabs[w] = 0xFFFF;
  std::vector<int> notified;
  e.OnNotification = [&](void*, int code) { notified.push_back(code); };
  e.ReclaimTabStops();
  // Code 2 reports that the table is full and nothing could be reclaimed.
  EXPECT_EQ(notified, std::vector<int>{2});
  for (int i = 0; i < 64; ++i) EXPECT_NE(e.Header->TabStopTable[static_cast<size_t>(i)].Position, 0);
}

// Entry 62 is held only by the place each case names, entry 63 by nothing, every other entry by
// a body paragraph: reclaiming must free 63 and keep 62 wherever it is held.
TEST(StoreReclaimTabStops, EntriesHeldOutsideTheBodyChainSurvive) {
  // Bit 62 is the entry under test; kHeld - 1 sets bits 0 to 61.
  constexpr uint64_t kHeld = uint64_t{1} << 62;
  // Builds a standalone two-paragraph chain whose second paragraph carries the given set, so the
  // hold sits outside the first paragraph.
  const auto chainHolding = [](TWPRTFText& e, uint64_t set) {
    PTParagraph first = nullptr;
    e.InsertParagraph(first, 4);
    PTParagraph second = first;
    e.InsertParagraph(second, 4);
    SetTabSet(*second, set);
    return first;
  };
  struct Case {
    const char* name;
    bool kept;
    std::function<void(TWPRTFText& e)> hold;
  };
  const std::vector<Case> cases = {
      {"nothing", false, [](TWPRTFText&) {}},
      {"a header's chain", true,
       [&](TWPRTFText& e) {
         e.FindOrAddHeaderFooter(wpraOnAllPages, wpIsHeader)->SetParagraphs(chainHolding(e, kHeld));
       }},
      {"a footer's chain", true,
       [&](TWPRTFText& e) {
         e.FindOrAddHeaderFooter(wpraOnFirstPage, wpIsFooter)->SetParagraphs(chainHolding(e, kHeld));
       }},
      {"the body while a header is edited", true,
       [](TWPRTFText& e) {
         // The body takes entry 62 before SetEditTarget(1) moves it into SavedBody; the edited
         // chain then gets entries 0 to 61 without 62, so only the saved body holds it.
         SetTabSet(*e.FirstPar, GetTabSet(*e.FirstPar) | kHeld);
         e.EditTargetEnabled = 1;
         e.SetEditTarget(1);
         SetTabSet(*e.FirstPar, GetTabSet(*e.SavedBody.FirstPar) & ~kHeld);
       }},
      {"the body while a footer locks the engine", true,
       [](TWPRTFText& e) {
         SetTabSet(*e.FirstPar, GetTabSet(*e.FirstPar) | kHeld);
         TWPSpecialTextProperty* item = e.FindOrAddHeaderFooter(wpraOnAllPages, wpIsFooter);
         // With the engine locked to the footer, the body lives in the item's SavedState, which
         // must still count as in use.
         item->SetEngineLock(1);
         SetTabSet(*e.FirstPar, GetTabSet(*item->SavedState.FirstPar) & ~kHeld);
       }},
      {"the running tab set", true, [](TWPRTFText& e) { e.Header->RunningTabSet = kHeld; }},
      {"a hold (a reader's templates)", true,
       [](TWPRTFText& e) { e.TabSetsInUse = [] { return kHeld; }; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TWPRTFText e;
    for (int i = 0; i < 64; ++i) {
      e.Header->TabStopTable[static_cast<size_t>(i)].Position = 10 * (i + 1);
      e.Header->TabStopTable[static_cast<size_t>(i)].DevPosition = i + 1;
    }
    SetTabSet(*e.FirstPar, kHeld - 1);  // entries 0..61
    c.hold(e);
    std::vector<int> notified;
    e.OnNotification = [&](void*, int code) { notified.push_back(code); };
    e.Header->OnTabOverflow();
    EXPECT_EQ(e.Header->TabStopTable[62].Position != 0, c.kept);
    EXPECT_EQ(e.Header->TabStopTable[63].Position, 0);
    // Entry 61, held by the body, keeps its value 10 * 62 = 620.
    EXPECT_EQ(e.Header->TabStopTable[61].Position, 620);
    EXPECT_TRUE(notified.empty());
    // Returns the engine to the body before the next case.
    e.SetEditTarget(0);
  }
}

// Holds nest: an inner hold adds to the outer one, and each gives way when it ends.
TEST(StoreReclaimTabStops, HoldsNestAndEnd) {
  TWPRTFText e;
  // Refills entries 0 to 2 before each reclaim, because a reclaim zeroes what it frees, and
  // returns the surviving entries as a bitmask.
  const auto heldAfterReclaim = [&e] {
    for (int i = 0; i < 3; ++i) {
      e.Header->TabStopTable[static_cast<size_t>(i)].Position = 100 * (i + 1);
      e.Header->TabStopTable[static_cast<size_t>(i)].DevPosition = i + 1;
    }
    e.ReclaimTabStops();
    uint64_t kept = 0;
    for (int i = 0; i < 3; ++i)
      if (e.Header->TabStopTable[static_cast<size_t>(i)].Position != 0) kept |= uint64_t{1} << i;
    return kept;
  };
  {
    const TTabSetHold outer(e, [] { return uint64_t{1}; });
    {
      const TTabSetHold inner(e, [] { return uint64_t{4}; });
      // The outer hold (bit 0) and the inner one (bit 2) combine to 1 | 4 = 5.
      EXPECT_EQ(heldAfterReclaim(), 5u);
    }
    EXPECT_EQ(heldAfterReclaim(), 1u);
  }
  EXPECT_EQ(heldAfterReclaim(), 0u);
  // Once both holds end, no hold function is left installed.
  EXPECT_FALSE(e.TabSetsInUse);
}

TEST(StoreMoveAttrs, OverlappingAndNil) {
  TAttr a[6]{};
  for (int i = 0; i < 6; ++i) a[i].Font = static_cast<uint8_t>(i);
  // Source and destination are the same array and overlap; the expected entries pin down how
  // MoveAttrs copies them.
  MoveAttrs(a, 1, a, 4, 0);
  EXPECT_EQ(a[1].Font, 0);
  EXPECT_EQ(a[4].Font, 3);
  // A null array and a move of an array onto itself are both accepted.
  MoveAttrs(nullptr, 0, a, 3, 0);
  MoveAttrs(a, 0, a, 0, 3);
  EXPECT_EQ(a[0].Font, 0);
}

}  // namespace
}  // namespace kelvra

namespace kelvra {
namespace {

TEST(StoreObjectWalks, ReleaseAndAddRefCountEveryObjectCode) {
  TWPRTFText e;
  const int32_t a = e.Objects->AddObject(nullptr) ? e.Objects->CurrentId() : 0;
  const int32_t b = e.Objects->AddObject(nullptr) ? e.Objects->CurrentId() : 0;
  PTLine line = e.FirstPar->FirstLine;
  std::memcpy(line->Text, "\x01x\x02", 3);
  line->Len = 3;
  // Objects a and b are referenced at positions 0 and 2 of the first line.
  line->Attrs[0].Flags = Bit(afsIsObject);
  line->Attrs[0].Id = static_cast<uint32_t>(a);
  line->Attrs[2].Flags = Bit(afsIsObject);
  line->Attrs[2].Id = static_cast<uint32_t>(b);
  // The entry after the last character belongs to the walk too.
  PTLine second = line;
  e.InsertLine(second, 4);
  second->Attrs[0].Flags = Bit(afsIsObject);
  second->Attrs[0].Id = static_cast<uint32_t>(a);

  e.AddRefLineObjects(line);
  // The walk covers the following line as well: a is referenced twice, so its count is 1 + 2 + 1 =
  // 4.
  EXPECT_EQ(e.Objects->AddRef(a), 4);  // 1 + 2 from the walk + this call
  EXPECT_EQ(e.Objects->AddRef(b), 3);
  e.ReleaseLineObjects(line);
  // The release walk takes away what the add walk gave: a goes from 4 to 2, and this Release
  // leaves 1; b goes from 3 to 2, then to 1.
  EXPECT_EQ(e.Objects->Release(a), 1);
  EXPECT_EQ(e.Objects->Release(b), 1);
}

TEST(StoreInsertStringLine, SplitsTheCursorLine) {
  TWPRTFText e;
  PTLine line = AddLine(e, e.FirstPar, "headtail");
  e.CursorPar = e.FirstPar;
  e.CursorLine = line;
  e.CursorPos = 4;
  TAttr attr{};
  attr.Font = 6;
  // The cursor line is split at position 4: "head" stays, the string gets its own line with the
  // cursor after its last character, and "tail" moves to the following line.
  e.InsertStringLine("NEW", attr);
  EXPECT_EQ(Texts(e.FirstPar), std::vector<std::string>{"headNEWtail"});
  EXPECT_EQ(LineText(e.CursorLine), "NEW");
  EXPECT_EQ(e.CursorPos, 3);
  EXPECT_EQ(e.CursorLine->Attrs[2].Font, 6);
  EXPECT_EQ(LineText(e.CursorLine->Next), "tail");
  // An empty string adds no text to the paragraph.
  e.InsertStringLine("", attr);
  EXPECT_EQ(Texts(e.FirstPar), std::vector<std::string>{"headNEWtail"});
  ExpectChainConsistent(e);
}

TEST(StoreSelection, ChangesAreRecordedOnlyWithAListener) {
  TWPRTFText e;
  e.SelStartPar = e.SelEndPar = e.FirstPar;
  e.SelEndPos = 3;
  // Without a change listener no change is recorded, even though the selection differs.
  e.CheckSelectionChange();
  EXPECT_EQ(e.SelChanged, 0);
  e.OnChangeSelection = [](void*) {};
  e.CheckSelectionChange();
  EXPECT_EQ(e.SelChanged, 1);
  // With a listener the change is flagged and the new selection saved in LastSel.
  EXPECT_EQ(e.LastSel.EndPos, 3);
  e.SelChanged = 0;
  // Compared with LastSel the selection is unchanged, so the flag stays clear.
  e.CheckSelectionChange();
  EXPECT_EQ(e.SelChanged, 0);
}

// An object that counts its destruction, of one of two attachment kinds.
struct TAttached : TWPObject {
  // Host decides whether AttachmentClass accepts the object, and destroyed counts deletions so the
  // test can check the chain is freed.
  TAttached(int* destroyed, bool host) : destroyed_(destroyed), Host(host) {}
  ~TAttached() override { ++*destroyed_; }
  int* destroyed_;
  bool Host;
};

TEST(StoreAttachments, TheParagraphOwnsItsChainAndTheHostsClassIsFound) {
  int destroyed = 0;
  TWPRTFText e;
  PTParagraph par = e.FirstPar;
  e.InsertParagraph(par, 4);
  auto* other = new TAttached(&destroyed, false);
  auto* mine = new TAttached(&destroyed, true);
  other->NextAttachment = mine;
  par->Attachments = other;
  // Attachments are looked up only on a paragraph flagged pfMergeFirst.
  EXPECT_EQ(e.GetAttachedObject(par), nullptr);  // not a merged paragraph
  par->Flags |= pfMergeFirst;
  EXPECT_EQ(e.GetAttachedObject(par), nullptr);  // the host names no attachment class
  e.AttachmentClass = [](const TWPObject& obj) {
    const auto* a = dynamic_cast<const TAttached*>(&obj);
    return a && a->Host;
  };
  // The search walks the whole chain and returns the first object the class function accepts,
  // which here is the second one.
  EXPECT_EQ(e.GetAttachedObject(par), mine);  // the first of the host's class, not the first
  mine->Host = false;
  EXPECT_EQ(e.GetAttachedObject(par), nullptr);
  // Freeing the paragraph frees the whole chain.
  e.FreeParagraph(par);
  // Freeing the paragraph deletes both objects in its attachment chain.
  EXPECT_EQ(destroyed, 2);
  ExpectChainConsistent(e);
}

TEST(StoreSetParagraphText, ReplacesTheTextOfOneParagraph) {
  TWPRTFText e;
  AddLine(e, e.FirstPar, "old");
  AddLine(e, e.FirstPar, "more");
  PTParagraph second = e.FirstPar;
  e.InsertParagraph(second, 4);
  AddLine(e, second, "keep");
  e.CurrentAttr.Font = 8;
  // Index 0 replaces both lines of the first paragraph, and the new characters take CurrentAttr;
  // the paragraph is returned.
  EXPECT_EQ(e.SetParagraphText(0, "new text", 8, nullptr), e.FirstPar);
  EXPECT_EQ(Texts(e.FirstPar), (std::vector<std::string>{"new text", "keep"}));
  EXPECT_EQ(e.FirstPar->FirstLine->Attrs[3].Font, 8);
  // An index past the end selects the last paragraph.
  EXPECT_EQ(e.SetParagraphText(9, "last", 4, nullptr), second);  // beyond the end: the last one
  EXPECT_EQ(Texts(e.FirstPar), (std::vector<std::string>{"new text", "last"}));
  ExpectChainConsistent(e);
}

TEST(StoreSetParagraphText, FindsTheParagraphByItsPlaceInTheChain) {
  // A paragraph put in front leaves the Index fields behind it as they were; the index given
  // still counts paragraphs along the chain.
  TWPRTFText e;
  e.SetParagraphText(0, "a", 1, nullptr);
  e.InsertParagraphText(1, "b", 1, nullptr);
  // Index 0 inserts "front" before all others.
  e.InsertParagraphText(0, "front", 5, nullptr);
  ASSERT_EQ(Texts(e.FirstPar), (std::vector<std::string>{"front", "a", "b"}));
  // Index 1 now means the second paragraph along the chain, "a", which is replaced.
  e.SetParagraphText(1, "second", 6, nullptr);
  EXPECT_EQ(Texts(e.FirstPar), (std::vector<std::string>{"front", "second", "b"}));
}

}  // namespace
}  // namespace kelvra
