// Undo snapshots of whole paragraphs, removed paragraphs, cells, the whole text, text objects
// and the page settings: each restores on undo and comes back on redo.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/engine_undo.h"
#include "model/id_lists.h"
#include "model/par_props.h"
#include "model/rtf_text.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "model/undo_stack.h"

namespace kelvra {
namespace {

// Builds one string per paragraph by joining the text of all its lines, so a paragraph whose line
// was split still reads as one string.
std::vector<std::string> Texts(const TWPRTFText& e) {
  std::vector<std::string> out;
  for (PTParagraph p = e.FirstPar; p; p = p->Next) {
    std::string s;
    for (PTLine l = p->FirstLine; l; l = l->Next) s += LineText(l);
    out.push_back(s);
  }
  return out;
}

// Overwrites only the paragraph's first line; the four spare characters of capacity leave room for
// the terminating NUL written last.
void SetText(TWPRTFText& e, PTParagraph par, const std::string& text) {
  PTLine line = par->FirstLine;
  e.SetLineCapacity(line, static_cast<int32_t>(text.size()) + 4);
  std::memcpy(line->Text, text.data(), text.size());
  line->Len = static_cast<uint16_t>(text.size());
  line->Text[line->Len] = 0;
}

// Needs at least one text. The first text goes into the existing first paragraph, and
// InsertParagraph moves par to the paragraph it adds, so each later text lands after the previous
// one.
void BuildDoc(TWPRTFText& e, const std::vector<std::string>& texts) {
  SetText(e, e.FirstPar, texts[0]);
  PTParagraph par = e.FirstPar;
  for (size_t i = 1; i < texts.size(); ++i) {
    e.InsertParagraph(par, 10);
    SetText(e, par, texts[i]);
  }
  // Puts the cursor at the start of the text, so any snapshot taken afterwards records a known
  // cursor.
  e.CursorPar = e.FirstPar;
  e.CursorLine = e.FirstPar->FirstLine;
  e.CursorPos = 0;
}

TEST(UndoKinds, WholeParagraphRoundTrip) {
  // The same round trip must hold for snapshot kinds 1 and 2.
  for (int kind : {1, 2}) {
    TWPRTFText e;
    e.EditOptions |= wpActivateUndo;
    BuildDoc(e, {"abc", "next"});
    PTParagraph p = e.FirstPar;
    p->Align = 1;
    // The snapshot holds "abc" with Align 1, before the replacement and the line split.
    e.SaveUndo(p, kind, 0);
    e.ReplaceChars(p, p->FirstLine, 1, 1, "XYZ", 3, nullptr);
    e.SplitLineAt(p->FirstLine, 2);
    p->Align = 2;
    e.SaveUndo(p, kind, 0);  // merges: the first snapshot holds the state before both changes
    EXPECT_EQ(e.GetUndoStack()->UndoCount(), 1);
    e.Undo();
    EXPECT_EQ(Texts(e), (std::vector<std::string>{"abc", "next"}));
    EXPECT_EQ(p->Align, 1);
    // The following paragraph keeps index 1 after the restore.
    EXPECT_EQ(p->Next->Index, 1);
    // The undo restores the paragraph in place: p still points at it, and the cursor moves there.
    EXPECT_EQ(e.CursorPar, p);
    e.Redo();
    EXPECT_EQ(Texts(e), (std::vector<std::string>{"aXYZc", "next"}));
    EXPECT_EQ(p->Align, 2);
  }
}

// Each of the three cells starts 85 wide. Merging the first with the next gives one cell of 85 +
// 85 = 170 holding "ab", and undo must bring back the widths, the second cell's left edge and the
// has-next flag.
TEST(UndoKinds, MergedCellsComeBack) {
  TWPRTFText e;
  e.EditOptions |= wpActivateUndo;
  std::vector<TParProps> cells(3);
  cells[0].Text = "a";
  cells[1].Text = "b";
  cells[2].Text = "c";
  PTParagraph row = e.FirstPar;
  e.InsertTableRow(row, 3, cells.data());
  // Clears the history so the row insertion leaves no step, and the first Undo takes back only the
  // merge.
  e.ClearUndo();
  e.MergeCellWithNext(e.FirstPar);
  ASSERT_EQ(Texts(e), (std::vector<std::string>{"ab", "c"}));
  e.Undo();
  ASSERT_EQ(Texts(e), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(e.FirstPar->CellInfo->CellWidth, 85);
  EXPECT_EQ(e.FirstPar->CellInfo->CellSpan, 0);
  EXPECT_EQ(e.FirstPar->Next->CellInfo->CellLeft, 85);
  EXPECT_TRUE(e.FirstPar->Flags & pfCellHasNext);
  e.Redo();
  ASSERT_EQ(Texts(e), (std::vector<std::string>{"ab", "c"}));
  EXPECT_EQ(e.FirstPar->CellInfo->CellWidth, 170);
  e.Undo();
  EXPECT_EQ(Texts(e), (std::vector<std::string>{"a", "b", "c"}));
}

// A kind 13 snapshot covers both the cell record and its table's entry: the later SetTableData
// call is undone along with the cell name.
TEST(UndoKinds, CellRecordAndTable) {
  TWPRTFText e;
  e.EditOptions |= wpActivateUndo;
  const int32_t id = e.NewTable("T1", "", 1, 2, 3);
  // GetCellInfo gives the first paragraph a cell record, which later lines read through CellInfo.
  TCellInfo& info = e.GetCellInfo(e.FirstPar);
  info.TableId = static_cast<uint32_t>(id);
  info.CellName = "before";
  e.SaveUndo(e.FirstPar, 13, 0);
  info.CellName = "after";
  e.SetTableData(id, "T2", "", 4, 5, 6);
  e.Undo();
  EXPECT_EQ(e.FirstPar->CellInfo->CellName, "before");
  EXPECT_EQ(e.Tables->GetTable(id)->Name, "T1");
  EXPECT_EQ(e.Tables->GetNumber2(id), 2);
  e.Redo();
  EXPECT_EQ(e.FirstPar->CellInfo->CellName, "after");
  EXPECT_EQ(e.Tables->GetNumber3(id), 6);
}

TEST(UndoKinds, WholeTextMergesWithinHalfASecond) {
  TWPRTFText e;
  e.EditOptions |= wpActivateUndo;
  int64_t now = 1000;
  // The clock reads now, so the test sets each snapshot's time.
  e.UndoClock = [&] { return now; };
  BuildDoc(e, {"one", "two"});
  e.SaveUndo(e.FirstPar, 14, 0);
  // With null ends this empties the text, leaving one empty paragraph, as the redo check shows.
  e.DeleteRange(nullptr, nullptr, 0, nullptr, nullptr, 0);
  now += 300;
  // 300 after the first snapshot: this one merges into it.
  e.SaveUndo(e.FirstPar, 14, 0);
  EXPECT_EQ(e.GetUndoStack()->UndoCount(), 1);
  now += 600;
  // 900 after the first snapshot and 600 after the last: this one becomes a second step.
  e.SaveUndo(e.FirstPar, 14, 0);
  EXPECT_EQ(e.GetUndoStack()->UndoCount(), 2);
  e.GetUndoStack()->Undo();  // the empty text's own snapshot
  e.Undo();
  EXPECT_EQ(Texts(e), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(e.CursorPar, e.FirstPar);
  e.Redo();
  EXPECT_EQ(Texts(e), (std::vector<std::string>{""}));
}

// From SaveWholeTextUndo to EndWholeTextUndo, later SaveUndo calls add nothing. Changes made in
// between, even without any snapshot, are undone with the whole text.
TEST(UndoKinds, WholeTextSuppressesFurtherSnapshots) {
  TWPRTFText e;
  e.EditOptions |= wpActivateUndo;
  BuildDoc(e, {"text"});
  e.SaveWholeTextUndo(0);
  e.SaveUndo(e.FirstPar, 6, 0);
  EXPECT_EQ(e.GetUndoStack()->UndoCount(), 1);
  SetText(e, e.FirstPar, "changed");
  e.EndWholeTextUndo();
  e.Undo();
  EXPECT_EQ(Texts(e), (std::vector<std::string>{"text"}));
}

// Kinds 15 and 16 differ, so they stay two steps. Undoing 16 restores RelX but leaves Height at
// 70, and undoing 15 then restores Width and Height.
TEST(UndoKinds, TextObjectsAndPageSettings) {
  TWPRTFText e;
  e.EditOptions |= wpActivateUndo;
  PTTextObj obj = e.Objects->AddObject(nullptr);
  obj->Width = 100;
  obj->Height = 50;
  obj->RelX = 7;
  e.SaveObjectUndo(obj, 15, 0);
  obj->Width = 300;
  e.SaveObjectUndo(obj, 16, 0);
  obj->RelX = 9;
  obj->Height = 70;
  e.Undo();  // the place
  EXPECT_EQ(obj->RelX, 7);
  EXPECT_EQ(obj->Height, 70);
  e.Undo();  // the size
  EXPECT_EQ(obj->Width, 100);
  EXPECT_EQ(obj->Height, 50);

  const int32_t left = e.Header->PageBlock.Left;
  // A kind 18 snapshot covers the page block margins and the orientation.
  e.SaveUndo(e.FirstPar, 18, 0);
  e.Header->SetLeftMargin(left + 500);
  e.Header->SetLandscape(true);
  e.Undo();
  EXPECT_EQ(e.Header->PageBlock.Left, left);
  EXPECT_FALSE(e.Header->Landscape());
  e.Redo();
  EXPECT_EQ(e.Header->PageBlock.Left, left + 500);
  EXPECT_TRUE(e.Header->Landscape());
}

// Deleting at position 0 of the empty middle paragraph removes that paragraph. The kind 10
// snapshot must put it back between "a" and "c", with "c" at index 2 again.
TEST(UndoKinds, RemovedParagraphReturns) {
  TWPRTFText e;
  e.EditOptions |= wpActivateUndo;
  BuildDoc(e, {"a", "", "c"});
  PTParagraph middle = e.FirstPar->Next;
  e.SaveUndo(middle, 10, 0);
  e.DeleteChar(middle, middle->FirstLine, 0);
  ASSERT_EQ(Texts(e), (std::vector<std::string>{"a", "c"}));
  e.Undo();
  EXPECT_EQ(Texts(e), (std::vector<std::string>{"a", "", "c"}));
  EXPECT_EQ(e.FirstPar->Next->Next->Index, 2);
  e.Redo();
  EXPECT_EQ(Texts(e), (std::vector<std::string>{"a", "c"}));
}

// An engine that reports a scroll position, as the painting level does.
class TScrolledEngine final : public TWPRTFText {
 public:
  // A fixed value, so the snapshot's VertScroll can be checked.
  int32_t VertScrollPosition() const override { return 345; }
};

// Undo is not activated here. TakeSnapshot still builds a kind 14 snapshot, but it does not record
// it on the stack.
TEST(UndoKinds, TakeSnapshotHoldsCursorScrollTextAndTime) {
  TScrolledEngine e;
  e.UndoClock = [] { return int64_t{4242}; };
  BuildDoc(e, {"one", "two"});
  e.CursorPar = e.FirstPar->Next;
  e.CursorLine = e.CursorPar->FirstLine;
  e.CursorPos = 2;
  // The stack reaches it through the engine's manager link.
  const TWPUndoManager* manager = e.GetUndoStack()->Manager(e.HostComponent);
  ASSERT_NE(manager, nullptr);
  std::unique_ptr<TWPUndoObject> taken = manager->TakeSnapshot();
  auto* snapshot = dynamic_cast<TWPParagraphUndo*>(taken.get());
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(snapshot->Kind, 14);
  EXPECT_EQ(snapshot->CursorParIndex, 1);
  EXPECT_EQ(snapshot->CursorPos, 6);  // "one", its end, "tw"
  EXPECT_EQ(snapshot->VertScroll, 345);
  EXPECT_EQ(snapshot->Time, 4242);
  EXPECT_FALSE(e.GetUndoStack()->CanUndo());  // taken, not recorded

  SetText(e, e.FirstPar, "changed");
  // Restores the two texts and puts the cursor back in the second paragraph.
  snapshot->Apply();
  EXPECT_EQ(Texts(e), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(e.CursorPar, e.FirstPar->Next);
  snapshot->Apply();  // applying again gives back what the first application replaced
  EXPECT_EQ(Texts(e), (std::vector<std::string>{"changed", "two"}));
}

// Undo called on the stack itself still restores the paragraph, clears the selection pointers and
// the line's select mark, and fires OnUndoChange once.
TEST(UndoKinds, StackAppliesStepsBetweenTheHostsCalls) {
  TWPRTFText e;
  e.EditOptions |= wpActivateUndo;
  BuildDoc(e, {"ab", "cd"});
  e.SaveUndo(e.FirstPar, 6, 0);
  e.FirstPar->Align = 2;
  int changes = 0;
  e.OnUndoChange = [&](void*, TWPUndoStack* stack) {
    EXPECT_TRUE(stack->CanRedo());  // reported after the step has changed sides
    ++changes;
  };
  // A selection is set up so the test can see that the undo clears it.
  e.SelStartPar = e.SelEndPar = e.FirstPar;
  e.FirstPar->FirstLine->Flags |= lfSelectMarkA;
  e.GetUndoStack()->Undo();  // the stack itself, not the engine's Undo
  EXPECT_EQ(e.FirstPar->Align, 0);
  EXPECT_EQ(e.SelStartPar, nullptr);
  EXPECT_FALSE(e.FirstPar->FirstLine->Flags & lfSelectMarkA);
  EXPECT_EQ(changes, 1);
  // changes dies before e, and the engine's destructor also reports, so the handler is removed
  // first.
  e.OnUndoChange = nullptr;
}

}  // namespace
}  // namespace kelvra
