// The character and line primitives, paragraph splitting and insertion of parsed chains, the
// protection test and the style-difference helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/par_props.h"
#include "model/rtf_text.h"
#include "model/text_objects.h"

namespace kelvra {
namespace {

// Concatenates the text of every storage line of the paragraph, so checks see its text however it
// is split into lines.
std::string ParText(PTParagraph p) {
  std::string s;
  for (PTLine l = p->FirstLine; l; l = l->Next) s += LineText(l);
  return s;
}

// One string per paragraph, following Next from first. This works for the document and for a
// detached chain.
std::vector<std::string> Texts(PTParagraph first) {
  std::vector<std::string> out;
  for (PTParagraph p = first; p; p = p->Next) out.push_back(ParText(p));
  return out;
}

// The rest is value-initialised, so attributes differ only in font, size 10 and flags. The tests
// tell characters apart by Font.
TAttr AttrWith(uint8_t font, uint32_t flags = 0) {
  TAttr a{};
  a.Font = font;
  a.Size = 10;
  a.Flags = flags;
  return a;
}

// Sets a paragraph's text as one line, every character with attr.
void SetText(TWPRTFText& e, PTParagraph par, const std::string& text, const TAttr& attr = AttrWith(0)) {
  while (par->FirstLine->Next) e.RemoveLine(par, par->FirstLine->Next);
  // Reuses the first line, which is the only one left after the loop above.
  PTLine line = par->FirstLine;
  // A capacity of size plus 4 keeps Len below Capacity, leaving room for the terminating zero and
  // the attribute slot at Len.
  e.SetLineCapacity(line, static_cast<int32_t>(text.size()) + 4);
  std::memcpy(line->Text, text.data(), text.size());
  line->Len = static_cast<uint16_t>(text.size());
  line->Text[line->Len] = 0;
  // Attributes are written up to and including index Len, the slot of the terminator.
  for (size_t i = 0; i <= text.size(); ++i) line->Attrs[i] = attr;
}

// A document with one paragraph per text.
void BuildDoc(TWPRTFText& e, const std::vector<std::string>& texts) {
  SetText(e, e.FirstPar, texts[0]);
  PTParagraph par = e.FirstPar;
  for (size_t i = 1; i < texts.size(); ++i) {
    // The loop relies on InsertParagraph setting par to the new paragraph, so each text goes into
    // the paragraph just added.
    e.InsertParagraph(par, 10);
    SetText(e, par, texts[i]);
  }
}

// A separate chain as a reader builds it: one paragraph per text, each from the template.
PTParagraph BuildChain(TWPRTFText& e, const std::vector<std::string>& texts, const TParagraph* model = nullptr) {
  // With par null, the first InsertParagraph starts the chain, and first keeps its head. Later
  // calls append after par.
  PTParagraph first = nullptr, par = nullptr;
  for (const auto& t : texts) {
    e.InsertParagraph(par, static_cast<int32_t>(t.size()) + 4);
    if (!first) first = par;
    if (model) {
      par->IndentLeft = model->IndentLeft;
      par->IndentFirst = model->IndentFirst;
    }
    // Chain text uses font 1, so inserted characters can be told from the document's font 0.
    SetText(e, par, t, AttrWith(1));
  }
  return first;
}

// Walks every paragraph and line after a structural edit. It checks back links, Index values
// counting up from 0, a first line in each paragraph, Len below Capacity and the zero terminator.
void ExpectChainConsistent(const TWPRTFText& e) {
  PTParagraph prev = nullptr;
  int32_t index = 0;
  for (PTParagraph p = e.FirstPar; p; p = p->Next) {
    EXPECT_EQ(p->Prev, prev);
    EXPECT_EQ(p->Index, index++);
    ASSERT_NE(p->FirstLine, nullptr);
    PTLine lp = nullptr;
    for (PTLine l = p->FirstLine; l; l = l->Next) {
      EXPECT_EQ(l->Prev, lp);
      EXPECT_LT(l->Len, l->Capacity);
      EXPECT_EQ(l->Text[l->Len], 0);
      lp = l;
    }
    prev = p;
  }
}

// Each case starts from "abcdefgh" and gives the expected text and the returned change in length,
// new minus old.
TEST(ReplaceChars, Cases) {
  struct Case {
    const char* name;
    int32_t pos, count;
    const char* text;
    bool withAttr;
    const char* expected;
    int32_t result;
  };
  // Example: in "count cut to the line" only "gh" remains after position 6, so 2 characters go and
  // 1 comes, giving -1. In "past the end appends", position 50 acts as 8.
  const Case cases[] = {
      {"grow", 2, 3, "vwxyz", true, "abvwxyzfgh", 2},
      {"shrink", 2, 3, "v", true, "abvfgh", -2},
      {"same length", 2, 3, "xyz", true, "abxyzfgh", 0},
      {"cut at the end", 5, 3, "", false, "abcde", -3},
      {"delete in the middle", 1, 2, "", false, "adefgh", -2},
      {"count cut to the line", 6, 10, "Z", true, "abcdefZ", -1},
      {"past the end appends", 50, 0, "!!", true, "abcdefgh!!", 2},
      {"nothing to do", 3, 0, "", false, "abcdefgh", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TWPRTFText e;
    SetText(e, e.FirstPar, "abcdefgh");
    // The flag is cleared first, so the check below proves ReplaceChars sets it, even when nothing
    // changes.
    e.FirstPar->Flags &= ~pfNeedReformat;
    PTLine line = e.FirstPar->FirstLine;
    const TAttr attr = AttrWith(7);
    const int32_t length = static_cast<int32_t>(std::strlen(c.text));
    EXPECT_EQ(e.ReplaceChars(e.FirstPar, line, c.pos, c.count, c.text, length, c.withAttr ? &attr : nullptr),
              c.result);
    EXPECT_EQ(LineText(line), c.expected);
    EXPECT_EQ(line->Text[line->Len], 0);
    EXPECT_TRUE(e.FirstPar->Flags & pfNeedReformat);
    // New characters carry the attribute; the characters behind the range keep theirs.
    const std::string expected = c.expected;
    for (int32_t i = 0; i < line->Len; ++i) {
      // The position is clamped to 8 the same way. For example, "past the end" gives font 7 at
      // indices 8 and 9.
      const bool isNew = c.withAttr && i >= std::min<int32_t>(c.pos, 8) && i < std::min<int32_t>(c.pos, 8) + length;
      EXPECT_EQ(line->Attrs[i].Font, isNew ? 7 : 0) << i;
    }
  }
}

TEST(ReplaceChars, WithoutAttributeTakesThatOfThePosition) {
  TWPRTFText e;
  SetText(e, e.FirstPar, "abc");
  PTLine line = e.FirstPar->FirstLine;
  line->Attrs[1].Font = 5;
  // Replaces the "b" at 1 with "XY" and returns +1. With no attribute given, both new characters
  // take font 5, the attribute of the replaced position, while "c" keeps font 0.
  EXPECT_EQ(e.ReplaceLineText(e.FirstPar, line, "XY", 1, 1), 1);
  EXPECT_EQ(LineText(line), "aXYc");
  EXPECT_EQ(line->Attrs[1].Font, 5);
  EXPECT_EQ(line->Attrs[2].Font, 5);
  EXPECT_EQ(line->Attrs[3].Font, 0);
}

TEST(InsertChar, InsertOverwriteAndCoveredCell) {
  TWPRTFText e;
  SetText(e, e.FirstPar, "abc");
  PTLine line = e.FirstPar->FirstLine;
  // Insert mode is on from the start: "X" goes in before "b" with its own font, and the line is
  // flagged changed.
  EXPECT_TRUE(e.InsertChar(e.FirstPar, line, AttrWith(2), 'X', 1));
  EXPECT_EQ(LineText(line), "aXbc");
  EXPECT_EQ(line->Attrs[1].Font, 2);
  EXPECT_EQ(line->Attrs[2].Font, 0);
  EXPECT_TRUE(line->Flags & lfChanged);
  // Inserting 0 switches to overwrite, so "Y" replaces the "b" at position 2.
  e.Inserting = 0;
  EXPECT_TRUE(e.InsertChar(e.FirstPar, line, AttrWith(3), 'Y', 2));
  EXPECT_EQ(LineText(line), "aXYc");
  // With no line the position counts from the paragraph start; 4 is its end, so "Z" is appended.
  EXPECT_TRUE(e.InsertChar(e.FirstPar, nullptr, AttrWith(3), 'Z', 4));
  EXPECT_EQ(LineText(line), "aXYcZ");

  int beeps = 0;
  e.OnWarningBeep = [&](void*) { ++beeps; };
  // A table cell with a CellSpan of 240 is treated as covered. InsertChar refuses, calls
  // OnWarningBeep once and leaves the text alone.
  e.GetCellInfo(e.FirstPar).CellSpan = 240;
  e.FirstPar->Flags |= pfTableCell;
  EXPECT_FALSE(e.InsertChar(e.FirstPar, line, AttrWith(3), 'Q', 0));
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(LineText(line), "aXYcZ");
}

TEST(InsertChar, FullLineOpensAnother) {
  TWPRTFText e;
  // 0xFFF0 characters in a line of capacity 0xFFFE leave room for only 13 more while Len stays
  // below Capacity. So 20 appends cannot all fit in this line.
  SetText(e, e.FirstPar, std::string(0xFFF0, 'a'));
  PTLine line = e.FirstPar->FirstLine;
  e.SetLineCapacity(line, 0xFFFE);
  // Position 0x7FFFFFFF with no line appends at the paragraph's end.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(e.InsertChar(e.FirstPar, nullptr, AttrWith(0), 'b', 0x7FFFFFFF));
  EXPECT_EQ(ParText(e.FirstPar), std::string(0xFFF0, 'a') + std::string(20, 'b'));
  ExpectChainConsistent(e);
}

TEST(InsertString, NewLinesAndLongTexts) {
  TWPRTFText e;
  SetText(e, e.FirstPar, "hello world");
  const TAttr attr = AttrWith(4);
  // Position 5 falls after "hello". The second call at 0 puts ">" first with font 4.
  e.InsertString(e.FirstPar, 5, &attr, ",");
  e.InsertString(e.FirstPar, 0, &attr, ">");
  EXPECT_EQ(ParText(e.FirstPar), ">hello, world");
  EXPECT_EQ(e.FirstPar->FirstLine->Attrs[0].Font, 4);
  // A text longer than a line may hold goes on in further lines.
  const std::string big(70000, 'x');
  e.InsertString(e.FirstPar, 1, &attr, big);
  EXPECT_EQ(ParText(e.FirstPar), ">" + big + "hello, world");
  // Each line of the result keeps Len below Capacity, however the 70000 characters were spread.
  for (PTLine l = e.FirstPar->FirstLine; l; l = l->Next) EXPECT_LT(l->Len, l->Capacity);
  ExpectChainConsistent(e);
}

TEST(Lines, SplitLineAtClearRangeAndCopyText) {
  TWPRTFText e;
  SetText(e, e.FirstPar, "abcdefghij");
  PTLine line = e.FirstPar->FirstLine;
  // Font 9 at index 6 reappears at index 2 of the new line after splitting at 4, so attributes
  // move with their characters.
  line->Attrs[6].Font = 9;
  e.SplitLineAt(line, 4);
  ASSERT_NE(line->Next, nullptr);
  EXPECT_EQ(LineText(line), "abcd");
  EXPECT_EQ(LineText(line->Next), "efghij");
  EXPECT_EQ(line->Next->Attrs[2].Font, 9);
  e.SplitLineAt(line, 4);  // at the end: nothing
  EXPECT_EQ(LineText(line->Next), "efghij");

  char buffer[16];
  // CopyText counts from the paragraph start across lines. Position 2 for 5 reads "cd" from the
  // first line and "efg" from the second, zero-terminated. At 8 only "ij" remains, so it returns
  // 2.
  EXPECT_EQ(e.CopyText(e.FirstPar, 2, buffer, 5), 5);
  EXPECT_STREQ(buffer, "cdefg");
  EXPECT_EQ(e.CopyText(e.FirstPar, 8, buffer, 10), 2);
  EXPECT_STREQ(buffer, "ij");

  // The range spans the line boundary made above, and ClearRange removes across it.
  e.ClearRange(e.FirstPar, 2, 5);  // cdefg
  EXPECT_EQ(ParText(e.FirstPar), "abhij");
  ExpectChainConsistent(e);
}

TEST(DeleteChar, CharactersLinesAndParagraphEnds) {
  TWPRTFText e;
  // The middle paragraph is empty, so deleting at its position 0 removes the paragraph itself.
  BuildDoc(e, {"abc", "", "def"});
  PTParagraph p0 = e.FirstPar;
  EXPECT_TRUE(e.DeleteChar(p0, p0->FirstLine, 1));
  EXPECT_EQ(ParText(p0), "ac");
  // The empty middle paragraph goes as a whole.
  EXPECT_TRUE(e.DeleteChar(p0->Next, p0->Next->FirstLine, 0));
  EXPECT_EQ(Texts(e.FirstPar), (std::vector<std::string>{"ac", "def"}));
  // At the end of the paragraph the next one joins.
  p0->Next->IndentLeft = 300;
  EXPECT_TRUE(e.DeleteChar(p0, p0->FirstLine, 2));
  EXPECT_EQ(Texts(e.FirstPar), (std::vector<std::string>{"acdef"}));
  EXPECT_EQ(p0->IndentLeft, 0);
  // Two storage lines of one paragraph join.
  e.SplitLineAt(p0->FirstLine, 2);
  EXPECT_TRUE(e.DeleteChar(p0, p0->FirstLine, 2));
  EXPECT_EQ(p0->FirstLine->Next, nullptr);
  EXPECT_EQ(ParText(p0), "acdef");
  // At the end of the text nothing changes.
  EXPECT_FALSE(e.DeleteChar(p0, p0->FirstLine, 5));
  ExpectChainConsistent(e);
}

TEST(DeleteChar, ObjectCodeReleasesItsReference) {
  TWPRTFText e;
  // The character at index 1 stands for the object; its attribute gets the object flag and the
  // object's id below.
  SetText(e, e.FirstPar, "a\x01" "b");
  PTTextObj obj = e.Objects->AddObject(nullptr);
  const int32_t id = e.Objects->CurrentId();
  e.Objects->AddRef(id);
  PTLine line = e.FirstPar->FirstLine;
  line->Attrs[1].Flags |= Bit(afsIsObject);
  line->Attrs[1].Id = static_cast<uint32_t>(id);
  // Set to 1 so the later check shows DeleteChar reset it while releasing the object's reference.
  obj->PaintSeen = 1;
  EXPECT_TRUE(e.DeleteChar(e.FirstPar, line, 1));
  EXPECT_EQ(LineText(line), "ab");
  EXPECT_EQ(obj->PaintSeen, 0);
}

TEST(DeleteRange, WithinALineAcrossParagraphsAndWholeDocument) {
  TWPRTFText e;
  BuildDoc(e, {"first", "second", "third", "fourth"});
  PTParagraph p = e.FirstPar;
  // Positions 1 to 3 in one line remove "ir" from "first", leaving "fst".
  e.DeleteRange(p, p->FirstLine, 1, p, p->FirstLine, 3);
  EXPECT_EQ(ParText(p), "fst");
  PTParagraph p3 = p->Next->Next;
  // From position 2 of "fst" to position 2 of "third": "t", all of "second" and "th" go, and "fs"
  // joins "ird".
  e.DeleteRange(p, p->FirstLine, 2, p3, p3->FirstLine, 2);
  EXPECT_EQ(Texts(e.FirstPar), (std::vector<std::string>{"fsird", "fourth"}));
  ExpectChainConsistent(e);
  // All-null arguments clear the whole document to one empty paragraph and put the cursor at its
  // start.
  e.DeleteRange(nullptr, nullptr, 0, nullptr, nullptr, 0);
  EXPECT_EQ(Texts(e.FirstPar), (std::vector<std::string>{""}));
  EXPECT_EQ(e.CursorPar, e.FirstPar);
  EXPECT_EQ(e.CursorPos, 0);
  ExpectChainConsistent(e);
}

TEST(RemoveDeletedChars, DropsMarkedCharacters) {
  TWPRTFText e;
  SetText(e, e.FirstPar, "abcdef");
  PTLine line = e.FirstPar->FirstLine;
  // "b" and "e" are marked deleted; the paragraph flag is set with them, and RemoveDeletedChars
  // clears it after dropping both.
  line->Attrs[1].Flags |= Bit(afsDelete);
  line->Attrs[4].Flags |= Bit(afsDelete);
  e.FirstPar->Flags |= pfHasDeleted;
  e.RemoveDeletedChars();
  EXPECT_EQ(LineText(line), "acdf");
  EXPECT_FALSE(e.FirstPar->Flags & pfHasDeleted);
}

TEST(SplitParagraph, MovesTheTailAndFollowingLines) {
  TWPRTFText e;
  SetText(e, e.FirstPar, "abcdef");
  // Two storage lines, so splitting at position 2 of the first must move "cd" and the whole second
  // line.
  e.SplitLineAt(e.FirstPar->FirstLine, 4);  // "abcd" + "ef"
  e.FirstPar->IndentLeft = 200;
  // The new paragraph copies IndentLeft 200 from the paragraph split.
  EXPECT_TRUE(e.SplitParagraph(e.FirstPar, e.FirstPar->FirstLine, 2));
  EXPECT_EQ(Texts(e.FirstPar), (std::vector<std::string>{"ab", "cdef"}));
  EXPECT_EQ(e.FirstPar->Next->IndentLeft, 200);
  ExpectChainConsistent(e);

  // Enter at the very end of a bordered paragraph gives an unbordered one.
  PTParagraph last = e.FirstPar->Next;
  last->BrdLines = brdOn | brdBox;
  // Position 2 of the last line "ef" is the paragraph's end. The new paragraph gets no border, and
  // NoBorderCopy reads 0 afterwards.
  EXPECT_TRUE(e.SplitParagraph(last, TWPRTFText::LastLine(last), 2));
  EXPECT_EQ(last->Next->BrdLines, 0);
  EXPECT_EQ(e.NoBorderCopy, 0);

  // A protected position refuses.
  e.ProtectedProp = ppParProtected;
  last->Flags |= pfProtected;
  EXPECT_FALSE(e.SplitParagraph(last, last->FirstLine, 1));
}

// The numbers name the cases of InsertParagraphs. Each block uses a fresh engine, and par, line
// and pos are passed by reference and checked afterwards.
TEST(InsertParagraphs, Cases) {
  // 1: no chain.
  {
    TWPRTFText e;
    PTParagraph par = e.FirstPar;
    PTLine line = par->FirstLine;
    int32_t pos = 0;
    EXPECT_FALSE(e.InsertParagraphs(par, line, nullptr, pos));
  }
  // 2: no cursor paragraph: the chain becomes the document.
  {
    TWPRTFText e;
    PTParagraph chain = BuildChain(e, {"x", "y"});
    PTParagraph par = nullptr;
    PTLine line = nullptr;
    // pos starts at 5 so the check shows it is reset to 0.
    int32_t pos = 5;
    EXPECT_TRUE(e.InsertParagraphs(par, line, chain, pos));
    EXPECT_EQ(Texts(e.FirstPar), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(pos, 0);
    ExpectChainConsistent(e);
  }
  // 4: three paragraphs in the middle of a paragraph: the text after the cursor ends the third.
  {
    TWPRTFText e;
    BuildDoc(e, {"before", "hello world", "after"});
    PTParagraph par = e.FirstPar->Next;
    par->IndentLeft = 360;
    // The chain copies par's indents, as a reader's chain would.
    PTParagraph chain = BuildChain(e, {"one", "two", "three"}, par);
    PTLine line = par->FirstLine;
    // Position 6 is after "hello ". "one" ends that paragraph, "two" stands alone, and "three" is
    // followed by "world". par, line and the cursor end on the third paragraph with pos 0.
    int32_t pos = 6;
    EXPECT_TRUE(e.InsertParagraphs(par, line, chain, pos));
    EXPECT_EQ(Texts(e.FirstPar), (std::vector<std::string>{"before", "hello one", "two", "threeworld", "after"}));
    EXPECT_EQ(ParText(par), "threeworld");
    EXPECT_EQ(par->IndentLeft, 360);
    EXPECT_EQ(LineText(line), "world");
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(e.CursorPar, par);
    ExpectChainConsistent(e);
  }
  // 4 at the start of a paragraph: it takes the first inserted record, the old text keeps its own.
  {
    TWPRTFText e;
    BuildDoc(e, {"old"});
    PTParagraph par = e.FirstPar;
    par->IndentLeft = 100;
    par->Flags |= pfPageBreakBefore;
    PTParagraph chain = BuildChain(e, {"A", "B"});
    // "B" joins the old paragraph, which keeps its own record and indent 100 instead of B's 700.
    // The new first paragraph gets A's indent 500 and the old page-break flag.
    chain->IndentLeft = 500;
    chain->Next->IndentLeft = 700;
    PTLine line = par->FirstLine;
    int32_t pos = 0;
    EXPECT_TRUE(e.InsertParagraphs(par, line, chain, pos));
    EXPECT_EQ(Texts(e.FirstPar), (std::vector<std::string>{"A", "Bold"}));
    EXPECT_EQ(e.FirstPar->IndentLeft, 500);
    EXPECT_TRUE(e.FirstPar->Flags & pfPageBreakBefore);
    EXPECT_EQ(par->IndentLeft, 100);
    ExpectChainConsistent(e);
  }
  // 5: plain paragraphs into a cell join it, separated by line breaks.
  {
    TWPRTFText e;
    std::vector<TParProps> cells(2);
    cells[0].Text = "ab";
    cells[1].Text = "z";
    PTParagraph row = e.FirstPar;
    // InsertTableRow builds a row of two cells holding "ab" and "z".
    e.InsertTableRow(row, 2, cells.data());
    PTParagraph par = e.FirstPar;
    PTLine line = par->FirstLine;
    int32_t pos = 1;
    PTParagraph chain = BuildChain(e, {"X", "Y", "", "W"});
    // The chain joins the cell at position 1 and the call returns false. A line break separates X
    // and Y; the empty paragraph adds no break, so "Y" runs into "W". line ends on the text behind
    // the cursor.
    EXPECT_FALSE(e.InsertParagraphs(par, line, chain, pos));
    EXPECT_EQ(ParText(e.FirstPar), "aX\nYW" "b");
    EXPECT_EQ(ParText(e.FirstPar->Next), "z");
    EXPECT_EQ(LineText(line), "b");
    ExpectChainConsistent(e);
  }
  // 3: cells into cells: the rows are merged cell by cell.
  {
    TWPRTFText e;
    std::vector<TParProps> cells(2);
    cells[0].Text = "a";
    cells[1].Text = "b";
    PTParagraph row = e.FirstPar;
    e.InsertTableRow(row, 2, cells.data());
    TWPRTFText other;
    std::vector<TParProps> src(3);
    src[0].Text = "1";
    src[0].CellName = "N";
    src[1].Text = "2";
    src[2].Text = "3";
    PTParagraph srow = other.FirstPar;
    other.InsertTableRow(srow, 3, src.data());
    // Hand the other engine's chain over as a parsed chain.
    PTParagraph chain = other.FirstPar;
    // Clearing other's pointers leaves the paragraphs reachable only through chain, as a reader's
    // output would be.
    other.FirstPar = nullptr;
    other.CursorPar = nullptr;
    other.CursorLine = nullptr;
    PTParagraph par = e.FirstPar->Next;
    PTLine line = par->FirstLine;
    int32_t pos = 0;
    // Returns false. The row still has two paragraphs holding the source texts "1" and "2", so the
    // third source cell adds none, and the first cell takes the name "N".
    EXPECT_FALSE(e.InsertParagraphs(par, line, chain, pos));
    EXPECT_EQ(Texts(e.FirstPar), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(e.FirstPar->CellInfo->CellName, "N");
    ExpectChainConsistent(e);
  }
  // 4 with a table into the middle of text: the text before and after keeps paragraphs of its own.
  {
    TWPRTFText e;
    BuildDoc(e, {"left right"});
    TWPRTFText other;
    std::vector<TParProps> src(2);
    src[0].Text = "c1";
    src[1].Text = "c2";
    PTParagraph srow = other.FirstPar;
    other.InsertTableRow(srow, 2, src.data());
    PTParagraph chain = other.FirstPar;
    other.FirstPar = nullptr;
    other.CursorPar = nullptr;
    other.CursorLine = nullptr;
    PTParagraph par = e.FirstPar;
    PTLine line = par->FirstLine;
    // Position 5 is after "left ". The text before and after becomes paragraphs of its own around
    // the two cells, and par ends outside the table.
    int32_t pos = 5;
    EXPECT_TRUE(e.InsertParagraphs(par, line, chain, pos));
    EXPECT_EQ(Texts(e.FirstPar), (std::vector<std::string>{"left ", "c1", "c2", "right"}));
    EXPECT_FALSE(par->Flags & pfTableCell);
    ExpectChainConsistent(e);
  }
}

TEST(Protection, ProtectedCharactersAndParagraphs) {
  TWPRTFText e;
  BuildDoc(e, {"abcdef", "xyz"});
  PTParagraph p = e.FirstPar;
  PTLine line = p->FirstLine;
  line->Attrs[2].Flags |= Bit(afsProtected);
  line->Attrs[3].Flags |= Bit(afsProtected);
  std::string reported;
  e.OnProtectedChange = [&](void*, const std::string& text, int32_t) { reported = text; };
  EXPECT_FALSE(e.IsProtected(p, line, 2));  // without the option nothing is protected
  e.ProtectedProp = ppProtected;
  // Position 3 lies in the protected "cd", and OnProtectedChange reports the whole protected run.
  EXPECT_TRUE(e.IsProtected(p, line, 3));
  EXPECT_EQ(reported, "cd");
  EXPECT_TRUE(e.IsProtected(p, line, 4));  // inserting after a protected character
  e.Inserting = 0;
  // In overwrite mode, position 4 is the unprotected "e" itself.
  EXPECT_FALSE(e.IsProtected(p, line, 4));
  // Overwriting the protected "c" is refused and the text stays as it was.
  EXPECT_FALSE(e.InsertChar(p, line, AttrWith(0), 'Q', 2));
  EXPECT_EQ(LineText(line), "abcdef");
  // A non-zero ProtectionOverride switches the protection check off.
  e.ProtectionOverride = 1;
  EXPECT_FALSE(e.IsProtected(p, line, 2));
  e.ProtectionOverride = 0;
  // The protection event decides alone.
  e.OnIsProtected = [](void*, PTParagraph, PTLine, int, bool& isProtected) { isProtected = true; };
  EXPECT_TRUE(e.IsProtected(p->Next, p->Next->FirstLine, 0));
  e.OnIsProtected = nullptr;
  // At the very end of the text editing stays possible.
  e.ProtectedProp = ppParProtected;
  p->Next->Flags |= pfProtected;
  // Position 1 of the protected "xyz" is protected, while position 3, the end of the last
  // paragraph, is not.
  EXPECT_TRUE(e.IsProtected(p->Next, p->Next->FirstLine, 1));
  EXPECT_FALSE(e.IsProtected(p->Next, p->Next->FirstLine, 3));
}

TEST(Protection, AnInsertPointBeforeAutomaticTextBelongsToItsRun) {
  // "x", an insert point, three characters of automatic text, "y"; all of them protected.
  TWPRTFText e;
  // Index 1 is the insert point with id 7, indices 2 to 5 are automatic text and index 6 is "y",
  // all protected. DoProtectedText reports the run containing pos and moves pos behind it.
  BuildDoc(e, {"x*autoy"});
  PTParagraph p = e.FirstPar;
  PTLine line = p->FirstLine;
  line->Attrs[1].Flags |= Bit(afsIsInsertpoint);
  line->Attrs[1].Id = 7;
  for (int i = 2; i <= 5; ++i) line->Attrs[i].Flags |= Bit(afsAutomatic);
  for (int i = 0; i < 7; ++i) line->Attrs[i].Flags |= Bit(afsProtected);
  std::string text;
  int32_t insertPoint = -1;
  e.OnProtectedChange = [&](void*, const std::string& t, int32_t id) {
    text = t;
    insertPoint = id;
  };
  struct Case {
    int32_t pos;
    const char* text;
    int32_t insertPoint;
    int32_t after;
  } cases[] = {{3, "*auto", 7, 6}, {1, "*auto", 7, 6}, {0, "x", 0, 1}, {6, "y", 0, 7}};
  for (const Case& c : cases) {
    int32_t pos = c.pos;
    e.DoProtectedText(p, line, false, pos);
    EXPECT_EQ(text, c.text) << c.pos;
    EXPECT_EQ(insertPoint, c.insertPoint) << c.pos;
    EXPECT_EQ(pos, c.after) << c.pos;
  }
}

// The result is a mask of what every character shares apart from the reference font 0 and size 10.
// Here 0x1 goes with bold, 0x8 and 0x10 with font and size, 0x20 with colour and 0x2 with the end
// attribute's italic. A value held by only one character counts for nothing.
TEST(StyleDifferences, GetDifferentAttrKinds) {
  struct Case {
    const char* name;
    std::vector<TAttr> attrs;  // one per character; empty: a paragraph without characters
    uint8_t expected;
  };
  const uint32_t bold = Bit(afsBold), italic = Bit(afsItalic);
  auto attr = [](uint8_t font, uint8_t size, uint32_t flags, uint8_t color = 0) {
    TAttr a{};
    a.Font = font;
    a.Size = size;
    a.Flags = flags;
    a.Color = color;
    return a;
  };
  const std::vector<Case> cases = {
      {"bold throughout with two fonts", {attr(0, 10, bold), attr(2, 10, bold)}, 0x1},
      {"italic and bold, second loses italic", {attr(0, 10, bold | italic), attr(0, 10, bold)}, 0x1},
      {"another font and size throughout", {attr(3, 12, 0), attr(3, 12, 0)}, 0x8 | 0x10},
      {"a colour on one character only", {attr(0, 10, 0, 4), attr(0, 10, 0)}, 0},
      {"a colour throughout", {attr(0, 10, bold, 4), attr(0, 10, bold, 4)}, 0x1 | 0x20},
      {"defaults", {attr(0, 10, Bit(afsHyperLink))}, 0},
      {"no characters: the end attribute", {}, 0x2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TWPRTFText e;
    SetText(e, e.FirstPar, std::string(c.attrs.size(), 'x'));
    for (size_t i = 0; i < c.attrs.size(); ++i) e.FirstPar->FirstLine->Attrs[i] = c.attrs[i];
    // EndAttr is italic, which decides the result only in the case without characters.
    e.FirstPar->EndAttr = attr(0, 10, italic);
    TAttr out{};
    EXPECT_EQ(e.GetDifferentAttrKinds(0, 10, e.FirstPar, out), c.expected);
    // out may carry only bold, italic and underline flags, whatever the characters hold.
    EXPECT_EQ(out.Flags & ~(bold | italic | Bit(afsUnderline)), 0u);
  }
}

TEST(StyleDifferences, MarkDifferentAttrs) {
  TWPRTFText e;
  SetText(e, e.FirstPar, "ab");
  PTLine line = e.FirstPar->FirstLine;
  line->Attrs[1].Flags |= Bit(afsBold);
  line->Attrs[1].Font = 2;
  TAttr reference = AttrWith(0);
  // Against font 0, with bold, font and size requested, only character 1 is marked, for bold and
  // font. Its size 10 matches, so it gets no size mark.
  e.MarkDifferentAttrs(reference, 0x1 | 0x8 | 0x10, e.FirstPar);
  EXPECT_EQ(line->Attrs[0].Flags & Bit(afsParStyleBold), 0u);
  EXPECT_NE(line->Attrs[1].Flags & Bit(afsParStyleBold), 0u);
  EXPECT_NE(line->Attrs[1].Flags & Bit(afsParStyleFont), 0u);
  EXPECT_EQ(line->Attrs[1].Flags & Bit(afsParStyleSize), 0u);
}

}  // namespace
}  // namespace kelvra
