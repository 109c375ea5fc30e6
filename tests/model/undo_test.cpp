/*
 * Checks when SaveUndo records a step and when it merges into the last one. A step is recorded
 * only with wpActivateUndo set, and never while suppressed or locked, for a null paragraph or for
 * kind 0. A later snapshot of the same kind and paragraph merges into the last step unless
 * BreakUndo intervenes, and a group makes one step of several snapshots. Also covers the
 * current-attribute snapshot and the strings UpdateStatus passes to OnSetStatusString for each
 * status kind.
 */
#include <gtest/gtest.h>

#include "model/rtf_text.h"
#include "model/text_header.h"
#include "model/undo_stack.h"

namespace kelvra {
namespace {

// A document of three paragraphs; p is the second.
PTParagraph ThreeParagraphs(TWPRTFText& e) {
  // InsertParagraph moves p to the paragraph it adds, so second is taken between the two
  // insertions.
  PTParagraph p = e.FirstPar;
  e.InsertParagraph(p, 4);
  PTParagraph second = p;
  e.InsertParagraph(p, 4);
  return second;
}

}  // namespace

TEST(Undo, NothingRecordedWithoutActivateUndo) {
  TWPRTFText e;
  PTParagraph p = ThreeParagraphs(e);
  // Kinds 1 to 19 are all ignored without the flag, so the later Undo leaves Align at 2.
  for (int kind = 1; kind <= 19; ++kind) e.SaveUndo(p, kind, 0);
  EXPECT_FALSE(e.GetUndoStack()->CanUndo());
  p->Align = 2;
  e.Undo();
  EXPECT_EQ(p->Align, 2);
}

TEST(Undo, AlignRoundTrip) {
  int changes = 0;  // outlives the engine, whose destructor reports the cleared history
  TWPRTFText e;
  // Assigned, not or-ed, so wpActivateUndo is the only option set.
  e.EditOptions = wpActivateUndo;
  PTParagraph p = ThreeParagraphs(e);
  e.OnUndoChange = [&](void*, TWPUndoStack* stack) {
    EXPECT_EQ(stack, e.GetUndoStack());
    ++changes;
  };
  e.SaveUndo(p, 6, 0);
  p->Align = 1;
  e.SaveUndo(p, 6, 0);  // same kind, same paragraph: merges into the first snapshot
  p->Align = 3;
  EXPECT_EQ(e.GetUndoStack()->UndoCount(), 1);

  e.Undo();
  EXPECT_EQ(p->Align, 0);
  EXPECT_EQ(p->Next->Align, 0);
  EXPECT_FALSE(e.GetUndoStack()->CanUndo());
  EXPECT_TRUE(e.GetUndoStack()->CanRedo());
  e.Redo();
  EXPECT_EQ(p->Align, 3);
  e.Undo();
  EXPECT_EQ(p->Align, 0);
  EXPECT_EQ(changes, 4);  // the snapshot added (the merged one adds nothing), undo, redo, undo
  e.OnUndoChange = nullptr;
}

TEST(Undo, EverySnapshotAddedReachesTheUndoChangeEvent) {
  int changes = 0;
  TWPRTFText e;
  e.EditOptions = wpActivateUndo;
  PTParagraph p = ThreeParagraphs(e);
  e.OnUndoChange = [&](void*, TWPUndoStack* stack) {
    EXPECT_TRUE(stack->CanUndo());  // told after the snapshot is on the stack
    ++changes;
  };
  e.SaveUndo(p, 6, 0);
  e.SaveUndo(p->Next, 6, 0);  // another paragraph: a new snapshot
  e.SaveUndo(p->Next, 6, 0);  // merged into the last one: nothing new
  // A different kind on p, after a snapshot of another paragraph, is the third new snapshot.
  e.SaveUndo(p, 3, 0);
  EXPECT_EQ(changes, 3);
  e.OnUndoChange = nullptr;
}

TEST(Undo, BreaksAndGroups) {
  TWPRTFText e;
  e.EditOptions = wpActivateUndo;
  PTParagraph p = ThreeParagraphs(e);
  TWPUndoStack* stack = e.GetUndoStack();
  e.SaveUndo(p, 3, 0);
  p->IndentLeft = 100;
  // BreakUndo ends the step, so the next snapshot of the same kind and paragraph starts a new one.
  e.BreakUndo();
  e.SaveUndo(p, 3, 0);  // after a break: a new object
  p->IndentLeft = 200;
  EXPECT_EQ(stack->UndoCount(), 2);
  // The second step holds the state when it was taken, which is indent 100.
  e.Undo();
  EXPECT_EQ(p->IndentLeft, 100);
  e.Undo();
  EXPECT_EQ(p->IndentLeft, 0);

  e.BeginUndoGroup();
  e.SaveUndo(p, 6, 0);
  p->Align = 2;
  e.SaveUndo(p->Next, 8, 0);
  p->Next->Tabs[0] = 5;
  EXPECT_FALSE(e.EndUndoGroup());
  EXPECT_EQ(stack->UndoCount(), 1);  // one step undoes both
  e.Undo();
  EXPECT_EQ(p->Align, 0);
  EXPECT_EQ(p->Next->Tabs[0], 0);

  // A nonzero UndoSuppressed, a nonzero UndoLock, a null paragraph and kind 0 each record nothing,
  // so the count stays 0.
  e.UndoSuppressed = 1;
  e.SaveUndo(p, 6, 0);
  e.UndoSuppressed = 0;
  e.UndoLock = 1;
  e.SaveUndo(p, 6, 0);
  e.UndoLock = 0;
  e.SaveUndo(nullptr, 6, 0);
  e.SaveUndo(p, 0, 0);
  EXPECT_EQ(stack->UndoCount(), 0);
  e.SaveUndo(p, 6, 0);
  // ClearUndo drops the snapshot just recorded.
  e.ClearUndo();
  EXPECT_FALSE(stack->CanUndo());
}

TEST(Undo, CurrentAttributeSnapshot) {
  TWPRTFText e;
  e.EditOptions = wpActivateUndo;
  e.CurrentAttr.Font = 2;
  // Kind 19 snapshots CurrentAttr rather than the paragraph.
  e.SaveUndo(e.FirstPar, 19, 0);
  e.CurrentAttr.Font = 7;
  e.Undo();
  EXPECT_EQ(e.CurrentAttr.Font, 2);
  e.Redo();
  EXPECT_EQ(e.CurrentAttr.Font, 7);
}

TEST(Status, Kinds) {
  std::vector<std::pair<int, std::string>> seen;
  TWPRTFText e;
  e.OnSetStatusString = [&](void*, int kind, const std::string& text, const std::string& text2) {
    EXPECT_TRUE(text2.empty());
    seen.emplace_back(kind, text);
  };
  PTParagraph p = ThreeParagraphs(e);
  e.CursorPar = p->Next;
  e.Inserting = 1;
  e.StatusFile = "/docs/in/report.rtf";
  e.Header->FontTable[3] = "Arial";
  e.CurrentAttr.Font = 3;
  // Kind 5 gives "INS" only while Inserting. Kind 15 gives the font table's name for the current
  // font, 20 the whole StatusFile, and 21 its directory with the trailing slash. Kinds 0 and 99
  // give empty strings.
  for (int kind : {0, 5, 13, 15, 20, 21, 99}) e.UpdateStatus(kind);
  e.Inserting = 0;
  e.UpdateStatus(5);
  const std::vector<std::pair<int, std::string>> expected{
      {0, ""}, {5, "INS"}, {13, "3"}, {15, "Arial"}, {20, "/docs/in/report.rtf"}, {21, "/docs/in/"}, {99, ""},
      {5, ""}};
  EXPECT_EQ(seen, expected);
  seen.clear();
  // Only checked as non-empty, since the exact text for kinds 10 and 11 is not fixed here.
  e.UpdateStatus(10);
  e.UpdateStatus(11);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen[0].second.empty());
  EXPECT_FALSE(seen[1].second.empty());
}

}  // namespace kelvra
