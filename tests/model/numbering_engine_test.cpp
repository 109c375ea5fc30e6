// Numbering and outline levels as the engine offers them: default styles on creation and Clear,
// the renumbering pass over the document, number texts and the outline commands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/numbering_styles.h"
#include "model/rtf_text.h"

namespace kelvra {
namespace {

// Appends a paragraph with text and numbering after the last one (the first one is reused while
// it is still empty and unnumbered).
PTParagraph AddPar(TWPRTFText& e, const std::string& text, int32_t number, uint8_t level = 0) {
  PTParagraph par = TWPRTFText::LastParagraph(e.FirstPar);
  if (par->FirstLine->Len != 0 || par->Number != 0 || par->Next || par->Prev || par->Level != 0 ||
      par->Flags & pfRestartNumbering)
    e.InsertParagraph(par, static_cast<int32_t>(text.size()));
  PTLine line = par->FirstLine;
  e.SetLineCapacity(line, static_cast<int32_t>(text.size()) + 2);
  std::memcpy(line->Text, text.data(), text.size());
  line->Len = static_cast<uint16_t>(text.size());
  line->Text[line->Len] = 0;
  par->Number = number;
  par->NumLevel = level;
  par->NumberValue = 0;
  par->Level = 0;
  par->Flags &= ~static_cast<uint32_t>(pfRestartNumbering);
  return par;
}

std::string NumberText(TWPRTFText& e, PTParagraph par) {
  TWPRTFNumberingStyle* style = nullptr;
  std::string text;
  e.GetNumberText(par, style, text);
  return text;
}

TEST(EngineNumbering, NewAndClearedEnginesHoldTheDefaultStyles) {
  TWPRTFText e;
  EXPECT_EQ(e.NumberStyles->Count(), 18);
  EXPECT_EQ(e.NumberStyles->Engine, &e);
  e.NumberStyles->FindOrAddStyle(wp_1, "<", ">", "", 0, 0, false, 0, 0);
  EXPECT_EQ(e.NumberStyles->Count(), 19);
  e.Clear();
  EXPECT_EQ(e.NumberStyles->Count(), 18);
  // A locked style survives Clear, and then the document gets no default styles.
  e.NumberStyles->Add().Locked = wpClearDoesNotDelete;
  e.Clear();
  EXPECT_EQ(e.NumberStyles->Count(), 1);
}

TEST(EngineNumbering, DefaultIndentFollowsTheEngine) {
  TWPRTFText e;
  e.NumberIndent = -500;
  e.Clear();
  EXPECT_EQ(e.NumberStyles->Items(0).Indent, 500);
}

TEST(EngineNumbering, RenumbersTheDocumentAndWritesNumberTexts) {
  TWPRTFText e;
  PTParagraph a = AddPar(e, "one", 6);
  PTParagraph b = AddPar(e, "two", 6);
  PTParagraph c = AddPar(e, "three", 3);
  PTParagraph d = AddPar(e, "bullet", 1);
  e.UpdateNumbering();
  EXPECT_EQ(NumberText(e, a), "1.");
  EXPECT_EQ(NumberText(e, b), "2.");
  EXPECT_EQ(NumberText(e, c), "a)");
  EXPECT_EQ(NumberText(e, d), std::string(1, static_cast<char>(108)));
  EXPECT_EQ(NumberText(e, nullptr), "");
}

TEST(EngineNumbering, OutlineGroupWithParentNumbers) {
  TWPRTFText e;
  const int32_t level1 = e.NumberStyles->FindStyle(-1, 1)->Number;
  e.NumberStyles->FindStyle(-1, 3)->UsePrev = true;
  AddPar(e, "Chapter", level1, 1);
  AddPar(e, "Section", level1, 2);
  PTParagraph item = AddPar(e, "Item", level1, 3);
  e.UpdateNumbering();
  EXPECT_EQ(NumberText(e, item), "I.A.1.");
}

TEST(EngineNumbering, ParentNumbersFollowParagraphsMadeAndFreed) {
  // Parents lie far back; a parent made or freed between two number texts shows at once.
  TWPRTFText e;
  const int32_t level1 = e.NumberStyles->FindStyle(-1, 1)->Number;
  e.NumberStyles->FindStyle(-1, 2)->UsePrev = true;
  PTParagraph middle = nullptr;
  for (int i = 0; i < 200; ++i) {
    PTParagraph par = AddPar(e, "plain", 0);
    if (i == 100) middle = par;
  }
  std::vector<PTParagraph> items;
  for (int i = 0; i < 3; ++i) items.push_back(AddPar(e, "Item", level1, 2));
  e.UpdateNumbering();
  EXPECT_EQ(NumberText(e, items[0]), "A.");
  EXPECT_EQ(NumberText(e, items[2]), "C.");
  PTParagraph chapter = middle;
  e.InsertParagraph(chapter, 8);
  chapter->Number = level1;
  chapter->NumLevel = 1;
  chapter->NumberValue = 4;
  EXPECT_EQ(NumberText(e, items[2]), "IV.C.");
  EXPECT_EQ(NumberText(e, items[1]), "IV.B.");
  e.FreeParagraph(chapter);
  EXPECT_EQ(NumberText(e, items[2]), "C.");
  // After an edit of the levels alone, forgetting is what the caller does (the pass does it too).
  middle->Number = level1;
  middle->NumLevel = 1;
  middle->NumberValue = 2;
  e.NumberStyles->ForgetParentLevels();
  EXPECT_EQ(NumberText(e, items[1]), "II.B.");
}

TEST(EngineNumbering, NumberingEventReplacesThePass) {
  TWPRTFText e;
  int calls = 0;
  void* sender = nullptr;
  e.HostComponent = &calls;
  e.OnNumbering = [&](void* s) {
    ++calls;
    sender = s;
  };
  PTParagraph a = AddPar(e, "x", 6);
  e.UpdateNumbering();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(sender, &calls);
  EXPECT_EQ(a->NumberValue, 0);
}

TEST(EngineOutline, SelectionCommandsWalkTheSelectionInDocumentOrder) {
  TWPRTFText e;
  std::vector<PTParagraph> pars;
  for (int i = 0; i < 4; ++i) pars.push_back(AddPar(e, "x", 0));
  // A reversed selection over the middle two.
  e.SelStartPar = pars[2];
  e.SelEndPar = pars[1];
  e.SelReversed = 1;
  e.SelectionOutlineDown();
  e.SelectionOutlineDown();
  EXPECT_EQ(pars[0]->Level, 0);
  EXPECT_EQ(pars[1]->Level, -2);
  EXPECT_EQ(pars[2]->Level, -2);
  EXPECT_EQ(pars[3]->Level, 0);
  // Without a selection, only the cursor paragraph.
  e.SelStartPar = e.SelEndPar = nullptr;
  e.CursorPar = pars[2];
  e.SelectionOutlineUp();
  EXPECT_EQ(pars[1]->Level, -2);
  EXPECT_EQ(pars[2]->Level, -1);
  // A collapsed paragraph hides the deeper ones after it.
  pars[0]->Flags |= pfOutlineCollapsed;
  e.UpdateOutlineVisibility();
  EXPECT_FALSE(pars[0]->Flags & pfOutlineHidden);
  EXPECT_TRUE(pars[1]->Flags & pfOutlineHidden);
  EXPECT_TRUE(pars[2]->Flags & pfOutlineHidden);
  EXPECT_FALSE(pars[3]->Flags & pfOutlineHidden);
}

}  // namespace
}  // namespace kelvra
