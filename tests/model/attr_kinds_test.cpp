/*
 * Checks the attribute-kind helpers: the name tables and their case-insensitive lookup, the 64-bit
 * tab set kept in a paragraph's four Tabs words, the masks that report which paragraph or
 * character attributes differ, and the functions that copy the kinds a mask selects from one
 * record to another. Par and FullSource supply an all-default paragraph and one with distinct
 * values everywhere, so each expectation shows whether a field was copied, cleared or kept.
 */
#include "model/attr_kinds.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

// Value-initialises a paragraph so every field starts at zero; each test changes only the fields
// it compares.
TParagraph Par() { return TParagraph{}; }

// Lookup ignores case but needs the spelling the table holds, so the correctly spelt
// "KeepTogether" answers -1, as does the empty name.
TEST(AttrKinds, KeyNames) {
  EXPECT_EQ(ParAttrKeyNames[pakKeepTogther], "KeepTogther");
  EXPECT_EQ(ParAttrKeyNames[pakBrdSpace], "BrdSpace");
  EXPECT_EQ(CharAttrKeyNames[cakFontBGColor], "FontBGColor");
  EXPECT_EQ(ParAttrKindOfName("spacebetween"), pakSpaceBetween);
  EXPECT_EQ(ParAttrKindOfName("KeepTogether"), -1);
  EXPECT_EQ(CharAttrKindOfName("FONTCOLOR"), cakFontColor);
  EXPECT_EQ(CharAttrKindOfName(""), -1);
}

TEST(AttrKinds, TabSetWords) {
  TParagraph p = Par();
  // The 64-bit set spreads over four 16-bit words, lowest first: bit 0 makes Tabs[0] 1, bit 17 is
  // bit 1 of Tabs[1], giving 2, and bit 63 is bit 15 of Tabs[3], giving 0x8000.
  SetTabSet(p, (uint64_t{1} << 63) | (uint64_t{1} << 17) | 1);
  EXPECT_EQ(p.Tabs[0], 1);
  EXPECT_EQ(p.Tabs[1], 2);
  EXPECT_EQ(p.Tabs[3], 0x8000);
  EXPECT_EQ(GetTabSet(p), (uint64_t{1} << 63) | (uint64_t{1} << 17) | 1);
}

TEST(AttrKinds, ParagraphDifferenceMask) {
  TParagraph a = Par(), b = Par();
  b.SpaceAfter = 120;
  EXPECT_EQ(ParagraphDifferenceMask(a, b, true, true), Bit(pakSpaceAfter));
  a.Flags = pfTableCell;
  // Once a is a table cell, its SpaceAfter difference is no longer reported.
  EXPECT_EQ(ParagraphDifferenceMask(a, b, true, true), 0u);

  TParagraph c = Par(), d = Par();
  d.BrdLines = brdOn | brdBox;
  // The third argument turns on the border comparison; with only the fourth set, the differing
  // BrdLines yields nothing.
  EXPECT_EQ(ParagraphDifferenceMask(c, d, true, false), Bit(pakBrdLines));
  EXPECT_EQ(ParagraphDifferenceMask(c, d, false, true), 0u);

  // Shading 0 counts as 100 and is normalised in both records.
  TParagraph e = Par(), f = Par();
  f.Shading = 100;
  EXPECT_EQ(ParagraphDifferenceMask(e, f, true, true), 0u);
  EXPECT_EQ(e.Shading, 100);
  f.Color = 3;
  // A colour difference reports Shading alongside Color, although both shadings now hold 100.
  EXPECT_EQ(ParagraphDifferenceMask(e, f, false, false), Bit(pakColor) | Bit(pakShading));

  // MultSpaceBetween counts only when a has it and b has not.
  TParagraph g = Par(), h = Par();
  g.Flags = pfMultSpaceBetween;
  EXPECT_EQ(ParagraphDifferenceMask(g, h, false, false), Bit(pakMultSpaceBetween));
  EXPECT_EQ(ParagraphDifferenceMask(h, g, false, false), 0u);

  // The "all" kinds.
  TParagraph i = Par(), j = Par();
  j.Flags = pfKeepTogether | pfIsOutline;
  j.Tabs[2] = 1;
  j.NumLevel = 2;
  // Flags, tab set and numbering level are compared only when the fourth argument is true.
  EXPECT_EQ(ParagraphDifferenceMask(i, j, false, true),
            Bit(pakKeepTogther) | Bit(pakIsOutline) | Bit(pakTabs) | Bit(pakNumLevel));
  EXPECT_EQ(ParagraphDifferenceMask(i, j, false, false), 0u);
}

// Every field gets its own nonzero value, the border colours running 8 to 11, so each expectation
// shows which field came through; Shading alone stays 0 to exercise its normalisation to 100.
TParagraph FullSource() {
  TParagraph s = Par();
  s.IndentLeft = 1;
  s.IndentRight = 2;
  s.IndentFirst = 3;
  s.SpaceBefore = 4;
  s.SpaceBetween = 5;
  s.SpaceAfter = 6;
  s.BrdLines = brdOn | brdTop;
  s.BrdWidth = 7;
  for (uint8_t k = 0; k < 4; ++k) s.BorderColors[k] = static_cast<uint8_t>(8 + k);
  s.Align = 2;
  s.Color = 9;
  s.Shading = 0;
  s.Tabs[0] = 0xF;
  s.Number = 11;
  s.NumLevel = 3;
  s.BrdSpace = 12;
  s.Flags = pfMultSpaceBetween | pfIsOutline | pfKeepTogether | pfKeepWithNext;
  return s;
}

TEST(AttrKinds, ApplyColorWithClear) {
  const TParagraph src = FullSource();
  TParagraph dst = FullSource();
  dst.Color = 1;
  dst.Shading = 50;
  // With clearing on, kinds outside the mask are reset in dst, except those checked below as never
  // cleared.
  ApplyAttributesByMask(dst, 0, src, Bit(pakColor), true);
  EXPECT_EQ(dst.Color, 9);
  EXPECT_EQ(dst.Shading, 100);  // the source's 0 arrives as 100, and is not cleared afterwards
  EXPECT_EQ(dst.IndentLeft, 0);
  EXPECT_EQ(dst.IndentFirst, 0);
  EXPECT_EQ(dst.SpaceAfter, 0);
  EXPECT_EQ(dst.Align, 0);
  EXPECT_EQ(GetTabSet(dst), 0u);
  EXPECT_EQ(dst.Number, 0);
  EXPECT_EQ(dst.NumLevel, 0);
  EXPECT_EQ(dst.BrdWidth, 0);
  EXPECT_EQ(dst.BorderColors[2], 0);
  EXPECT_EQ(dst.Flags & (pfMultSpaceBetween | pfIsOutline), 0u);
  // Never cleared.
  EXPECT_EQ(dst.BrdLines, brdOn | brdTop);
  EXPECT_EQ(dst.BrdSpace, 12);
  EXPECT_EQ(dst.Flags & (pfKeepTogether | pfKeepWithNext), pfKeepTogether | pfKeepWithNext);

  // A table cell keeps its border width and colours.
  TParagraph cell = FullSource();
  cell.Flags |= pfTableCell;
  ApplyAttributesByMask(cell, 0, src, Bit(pakColor), true);
  EXPECT_EQ(cell.BrdWidth, 7);
  EXPECT_EQ(cell.BorderColors[0], 8);
}

TEST(AttrKinds, ApplyNumbering) {
  TParagraph src = Par();
  src.Number = 5;
  src.NumLevel = 0;
  TParagraph dst = Par();
  dst.Number = 7;
  dst.NumLevel = 2;
  // Without clearing, copying NumLevel 0 also zeroes dst's Number of 7.
  ApplyAttributesByMask(dst, 0, src, Bit(pakNumLevel), false);
  EXPECT_EQ(dst.NumLevel, 0);
  EXPECT_EQ(dst.Number, 0);

  src.NumLevel = 1;
  ApplyAttributesByMask(dst, 0, src, Bit(pakNumber), true);  // Number brings NumLevel along
  EXPECT_EQ(dst.Number, 5);
  EXPECT_EQ(dst.NumLevel, 1);

  dst.Number = 5;
  ApplyAttributesByMask(dst, 0, src, Bit(pakNumLevel), true);  // Number is not cleared then
  EXPECT_EQ(dst.Number, 5);
}

TEST(AttrKinds, ExcludeWins) {
  const TParagraph src = FullSource();
  TParagraph dst = Par();
  dst.IndentLeft = 77;
  // The second argument excludes kinds: IndentLeft is in both masks and keeps dst's 77, while
  // Align, only in the copy mask, arrives as 2.
  ApplyAttributesByMask(dst, Bit(pakIndentLeft), src, Bit(pakIndentLeft) | Bit(pakAlign), true);
  EXPECT_EQ(dst.IndentLeft, 77);
  EXPECT_EQ(dst.Align, 2);

  // Everything copied.
  TParagraph all = Par();
  ApplyAttributesByMask(all, 0, src, (1u << kParAttrKindCount) - 1, false);
  EXPECT_EQ(all.IndentRight, 2);
  EXPECT_EQ(all.BorderColors[3], 11);
  EXPECT_EQ(all.Shading, 0);  // Shading (kind 12) comes after Color and copies the plain value
  EXPECT_EQ(all.Flags, src.Flags);
}

TEST(AttrKinds, CharacterMasks) {
  TAttr a{}, b{};
  b.Flags = Bit(afsBold) | Bit(afsHidden);
  b.Size = 12;
  b.BGColor = 3;
  // Bold, size and background colour set their bits; the Hidden flag set in b adds none.
  EXPECT_EQ(CharDifferenceMask(a, b), Bit(cakBold) | Bit(cakSize) | Bit(cakFontBGColor));

  TAttr src{};
  src.Flags = Bit(afsItalic);
  src.Font = 4;
  src.Size = 14;
  src.Color = 5;
  TAttr dst{};
  dst.Flags = Bit(afsBold) | Bit(afsUnderline) | Bit(afsParStyleUnderline);
  dst.Font = 1;
  dst.Size = 10;
  dst.Color = 2;
  dst.BGColor = 6;
  // The character set its own underline against the style: it survives.
  ApplyCharAttributesByMask(dst, dst.Flags, src, Bit(cakItalic) | Bit(cakSize), true);
  // Italic is copied from src and Bold, outside the mask, is cleared.
  EXPECT_EQ(dst.Flags & (Bit(afsBold) | Bit(afsItalic) | Bit(afsUnderline)), Bit(afsItalic) | Bit(afsUnderline));
  EXPECT_EQ(dst.Size, 14);
  EXPECT_EQ(dst.Font, 1);  // never cleared
  // Color and BGColor lie outside the mask and are cleared to 0.
  EXPECT_EQ(dst.Color, 0);
  EXPECT_EQ(dst.BGColor, 0);
}

TEST(AttrKinds, CopyCellInfo) {
  TCellInfo src{};
  src.CellWidth = 100;
  src.CellSpan = 0x11;
  src.TableId = 9;
  src.CellName = "A1";
  src.CellComment = "note";
  TCellInfo dst{};
  CopyCellInfo(src, dst);
  EXPECT_EQ(dst.CellWidth, 100);
  EXPECT_EQ(dst.CellSpan, 0x11);
  EXPECT_EQ(dst.TableId, 9u);
  EXPECT_EQ(dst.CellName, "A1");
  EXPECT_EQ(dst.CellComment, "note");
  EXPECT_EQ(MaxInteger(-3, 2), 2);
}

}  // namespace
}  // namespace kelvra
