// The glue between the document store and the undo stack: which snapshot a change records,
// when snapshots merge into the last undo object, and undo/redo with the reformat they need.
#include "model/engine_undo.h"

#include <algorithm>
#include <utility>

#include "model/rtf_text.h"
#include "model/text_objects.h"

namespace kelvra {

namespace {

// Exchanges the properties a snapshot kind covers; a second exchange reverses the first.
void SwapKind(TParagraph& a, TParagraph& b, int kind) {
  using std::swap;
  switch (kind) {
    case 3:
      swap(a.IndentFirst, b.IndentFirst);
      swap(a.IndentLeft, b.IndentLeft);
      swap(a.IndentRight, b.IndentRight);
      swap(a.SpaceBefore, b.SpaceBefore);
      swap(a.SpaceAfter, b.SpaceAfter);
      swap(a.SpaceBetween, b.SpaceBetween);
      break;
    case 4:
      swap(a.Number, b.Number);
      swap(a.NumberStart, b.NumberStart);
      swap(a.NumLevel, b.NumLevel);
      swap(a.Color, b.Color);
      swap(a.Shading, b.Shading);
      swap(a.ParId, b.ParId);
      swap(a.Flags, b.Flags);
      swap(a.Level, b.Level);
      break;
    case 5:
      swap(a.StyleId, b.StyleId);
      swap(a.StyleDiffers, b.StyleDiffers);
      break;
    case 6:
      swap(a.Align, b.Align);
      break;
    case 7:
      swap(a.BrdLines, b.BrdLines);
      swap(a.BrdWidth, b.BrdWidth);
      swap(a.BorderColors, b.BorderColors);
      swap(a.BrdSpace, b.BrdSpace);
      break;
    case 8:
      swap(a.Tabs, b.Tabs);
      break;
    default:
      break;
  }
}

// Kinds this store records; the others (whole paragraphs with text, cells, objects, page
// settings, the whole text, styles) record nothing yet.
constexpr bool IsRecordedKind(int kind) { return (kind >= 3 && kind <= 9) || kind == 19; }

}  // namespace

TWPParagraphUndo::TWPParagraphUndo(TWPRTFText& engine, int kind, int32_t parIndex, uint32_t editItemId)
    : Engine(engine), Kind(kind), ParIndex(parIndex), EditItemId(editItemId) {
  Host = engine.HostComponent;
}

void TWPParagraphUndo::Record(const TParagraph& par) {
  TParagraph copy = par;
  SwapKind(saved_, copy, Kind);
  if (Kind == 19) savedAttr_ = Engine.CurrentAttr;
}

void TWPParagraphUndo::Apply() {
  if (Kind == 19) {
    std::swap(savedAttr_, Engine.CurrentAttr);
  } else if (Kind != 9) {
    PTParagraph par = Engine.FirstPar;
    while (par && par->Index != ParIndex) par = par->Next;
    if (!par) return;  // the paragraph is gone: nothing to restore into
    SwapKind(saved_, *par, Kind);
  }
  Engine.UndoReformatRequested = true;
}

void TWPRTFText::SaveUndo(PTParagraph par, int kind, uint8_t groupKind) {
  if (UndoSuppressed || kind == 0 || !par || UndoLock > 0 || !(EditOptions & wpActivateUndo)) return;
  TWPUndoStack* stack = GetUndoStack();
  if (!stack || stack->IsLockedFor(HostComponent)) return;
  if ((EditOptions & wpStreamUndoOperation) && kind != 2 && kind != 3 && kind != 6 && kind != 18) kind = 14;
  if (!IsRecordedKind(kind)) return;

  // Further changes of the same kind to the same paragraph belong to the last undo object.
  auto* last = dynamic_cast<TWPParagraphUndo*>(stack->LastObject());
  if (!UndoGroup && last && &last->Engine == this && last->Host == HostComponent &&
      last->EditItemId == EditItemId && last->Kind == kind && last->ParIndex == par->Index && kind != 9) {
    last->GroupKind = groupKind;
    return;
  }
  auto object = std::make_unique<TWPParagraphUndo>(*this, kind, par->Index, EditItemId);
  if (!NoCursorSnapshot && CursorPar) {
    object->CursorPos = CursorPos;
    object->CursorParIndex = CursorPar->Index;
  }
  object->GroupKind = groupKind;
  const uint8_t snapshotFlag = Objects->SnapshotFlag;
  Objects->SnapshotFlag = 1;
  object->Record(*par);
  Objects->SnapshotFlag = snapshotFlag;
  stack->Add(std::move(object), UndoGroup);
}

void TWPRTFText::Undo() {
  TWPUndoStack* stack = GetUndoStack();
  if (stack->IsLockedFor(HostComponent)) return;
  BeforeApplyUndo();
  stack->Undo();
  AfterApplyUndo();
}

void TWPRTFText::Redo() {
  TWPUndoStack* stack = GetUndoStack();
  if (stack->IsLockedFor(HostComponent)) return;
  BeforeApplyUndo();
  stack->Redo();
  AfterApplyUndo();
}

void TWPRTFText::BeginUndoGroup() {
  if (UndoSuppressed) return;
  TWPUndoStack* stack = GetUndoStack();
  if (!stack->IsLockedFor(HostComponent)) stack->BeginGroup();
}

bool TWPRTFText::EndUndoGroup() {
  bool open = false;
  if (!UndoSuppressed) {
    TWPUndoStack* stack = GetUndoStack();
    if (!stack->IsLockedFor(HostComponent)) open = stack->EndGroup();
  }
  NotifyUndoChange();
  return open;
}

void TWPRTFText::BreakUndo() {
  if (UndoSuppressed) return;
  TWPUndoStack* stack = GetUndoStack();
  if (!stack->IsLockedFor(HostComponent)) stack->BreakMerge(false);
}

void TWPRTFText::ForceUndoBreak() {
  if (UndoSuppressed) return;
  TWPUndoStack* stack = GetUndoStack();
  if (!stack->IsLockedFor(HostComponent)) stack->BreakMerge(true);
}

void TWPRTFText::NotifyUndoChange() {
  if (UndoSuppressed || !OnUndoChange) return;
  TWPUndoStack* stack = OwnUndoStack ? OwnUndoStack.get() : ExternalUndoStack;
  if (stack) OnUndoChange(HostComponent, stack);
}

void TWPRTFText::BeforeApplyUndo() { UndoReformatRequested = false; }

void TWPRTFText::AfterApplyUndo() {
  if (UndoReformatRequested) {
    UndoReformatRequested = false;
    Reformat(1);
  }
  NotifyUndoChange();
}

}  // namespace kelvra
