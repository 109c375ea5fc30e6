// The glue between the document store and the undo stack: which snapshot a change records,
// when snapshots merge into the last undo object, and undo/redo with the reformat they need.
// Every snapshot restores by exchange: applying it puts back what it recorded and keeps what
// it replaced, so applying it again (redo) reverses the first application.
#include "model/engine_undo.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "model/rtf_text.h"
#include "model/style_base.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "platform/streams.h"

namespace kelvra {

namespace {

// Whole-text snapshots this close together share one undo object.
constexpr int64_t kWholeTextMergeMs = 500;

// Exchanges the properties a snapshot kind covers; a second exchange reverses the first.
void SwapKind(TParagraph& a, TParagraph& b, int kind) {
  using std::swap;
  // Each case exchanges a fixed group of fields: 3 indents and spacing, 4 numbering, colour,
  // shading, id, flags and level, 5 the style, 6 alignment, 7 borders, 8 tabs. Any other kind
  // exchanges nothing, so for such a kind no paragraph field is stored or restored.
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
    case 11:  // a cell paragraph's own properties (its cell record is exchanged apart)
      // Kind 11 reuses the indent, alignment, border and tab groups and then adds style and
      // numbering fields one by one. Level, Color and Shading from kind 4 are not among them.
      for (const int part : {3, 6, 7, 8}) SwapKind(a, b, part);
      swap(a.StyleId, b.StyleId);
      swap(a.Number, b.Number);
      swap(a.NumLevel, b.NumLevel);
      swap(a.NumberStart, b.NumberStart);
      swap(a.ParId, b.ParId);
      swap(a.Flags, b.Flags);
      break;
    default:
      break;
  }
}

// A linear walk from the first paragraph comparing Index, so a snapshot finds its paragraph by
// position number, not by pointer. It returns null when no paragraph carries that Index, for
// example after the text got shorter.
PTParagraph FindByIndex(const TWPRTFText& engine, int32_t index) {
  PTParagraph par = engine.FirstPar;
  while (par && par->Index != index) par = par->Next;
  return par;
}

// A deep copy of one line's buffers and layout values. The new line's links stay as AllocLine left
// them; CopyParagraph sets them.
PTLine CopyLine(TWPRTFText& engine, const TLine& source) {
  PTLine line = engine.AllocLine();
  try {
    // One slot more than Len for the terminating zero, and never fewer than 2: a source of Len 0
    // gets a two-slot buffer, Len 5 gets 6.
    const int32_t capacity = std::max<int32_t>(source.Len + 1, 2);
    engine.AllocLineText(line, capacity);
    // A line with no text buffer copies nothing but still gets a terminated, empty buffer.
    if (source.Text) std::memcpy(line->Text, source.Text, source.Len);
    line->Text[source.Len] = 0;
    if (source.Attrs) {
      engine.AllocLineAttrs(line, capacity);
      // Attributes are copied for Len+1 entries, matching the capacity, so the slot under the
      // terminator comes along as well.
      std::memcpy(line->Attrs, source.Attrs, (static_cast<size_t>(source.Len) + 1) * sizeof(TAttr));
    }
  } catch (...) {
    // On a failed allocation the half-built line is freed here and the exception goes on, so the
    // caller never receives a partial line.
    engine.FreeLineBuffers(line);
    delete line;
    throw;
  }
  // Layout values are set only after both buffers exist, so a returned line is always complete.
  line->Len = source.Len;
  line->Height = source.Height;
  line->Ascent = source.Ascent;
  line->Flags = source.Flags;
  return line;
}

// A detached copy of a paragraph: its record (with its own cell record) and its lines, whose
// object references count once more.
PTParagraph CopyParagraph(TWPRTFText& engine, const TParagraph& source) {
  // The record is copied whole, then every pointer it shares with the source is cleared before
  // anything can throw. The failure path therefore never frees the source's lines, cell record or
  // attachments.
  PTParagraph par = new TParagraph(source);
  par->Next = par->Prev = nullptr;
  par->FirstLine = nullptr;
  // Attachments are never copied: the copy holds none, and ApplyWholeParagraph keeps the live
  // paragraph's own.
  par->Attachments = nullptr;
  par->CellInfo = nullptr;
  try {
    if (source.CellInfo) par->CellInfo = new TCellInfo(*source.CellInfo);
    PTLine last = nullptr;
    for (PTLine l = source.FirstLine; l; l = l->Next) {
      PTLine copy = CopyLine(engine, *l);
      copy->Prev = last;
      if (last) last->Next = copy;
      else par->FirstLine = copy;
      last = copy;
    }
  } catch (...) {
    // FreeParagraphChain gets the partly built copy with cleared links, so only this paragraph and
    // the lines made so far are freed.
    engine.FreeParagraphChain(par);
    throw;
  }
  // References are added only once the whole copy exists. On the failure path above none were
  // taken, so none are given back there.
  if (engine.Objects) engine.AddRefLineObjects(par->FirstLine);
  return par;
}

// Copies a chain paragraph by paragraph, linking each copy behind the previous one. A null first
// paragraph gives a null chain.
PTParagraph CopyChain(TWPRTFText& engine, PTParagraph first) {
  PTParagraph head = nullptr, last = nullptr;
  try {
    for (PTParagraph p = first; p; p = p->Next) {
      PTParagraph copy = CopyParagraph(engine, *p);
      copy->Prev = last;
      if (last) last->Next = copy;
      else head = copy;
      last = copy;
    }
  } catch (...) {
    // Paragraphs copied before the failure already hold object references from CopyParagraph, so
    // those are given back before the chain is freed.
    for (PTParagraph p = head; p; p = p->Next)
      if (engine.Objects) engine.ReleaseLineObjects(p->FirstLine);
    engine.FreeParagraphChain(head);
    throw;
  }
  return head;
}

// Exchanges the paragraph's cell record with saved. An empty saved removes the record, and a
// missing record is created from saved. Afterwards saved holds what the paragraph had, or is empty
// if it had none, so a second call puts both back.
void ExchangeCell(TWPRTFText& engine, TParagraph& par, std::optional<TCellInfo>& saved) {
  std::optional<TCellInfo> current;
  if (par.CellInfo) current = *par.CellInfo;
  if (saved) {
    if (par.CellInfo) *par.CellInfo = *saved;
    else par.CellInfo = new TCellInfo(*saved);
  } else if (par.CellInfo) {
    // The engine's cached pointer must not outlive the record that is deleted next.
    if (engine.LastCellInfo == par.CellInfo) engine.LastCellInfo = nullptr;
    delete par.CellInfo;
    par.CellInfo = nullptr;
  }
  saved = std::move(current);
}

// Milliseconds on the steady clock, used when the engine sets no UndoClock. Only differences
// between readings matter, for the merge window.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Host is taken from the engine at creation. MergeCandidate compares it, so objects made under
// another host never take merges.
TWPParagraphUndo::TWPParagraphUndo(TWPRTFText& engine, int kind, int32_t parIndex, uint32_t editItemId)
    : Engine(engine), Kind(kind), ParIndex(parIndex), EditItemId(editItemId) {
  Host = engine.HostComponent;
}

TWPParagraphUndo::~TWPParagraphUndo() { ReleaseHeld(); }

// Gives back the object references of a held paragraph or chain, then frees it. Errors while
// releasing are swallowed so the destructor cannot throw, and the chain is freed either way.
void TWPParagraphUndo::ReleaseHeld() noexcept {
  if (!held_) return;
  try {
    if (Engine.Objects)
      for (PTParagraph p = held_; p; p = p->Next) Engine.ReleaseLineObjects(p->FirstLine);
  } catch (...) {
  }
  Engine.FreeParagraphChain(held_);
  held_ = nullptr;
}

// Called once, right after construction and before the change. Each kind stores only what its
// Apply will exchange later.
void TWPParagraphUndo::Record(const TParagraph& par) {
  switch (Kind) {
    case 1:
    case 2:
      held_ = CopyParagraph(Engine, par);
      break;
    case 10:
      held_ = CopyParagraph(Engine, par);
      // Stores the predecessor's Index rather than a pointer; -1 marks the first paragraph.
      PrevIndex = par.Prev ? par.Prev->Index : -1;
      break;
    case 11: {
      // saved_ starts zeroed. The exchange with a throwaway copy fills it with par's fields of
      // this kind and leaves every other field at zero.
      TParagraph copy = par;
      SwapKind(saved_, copy, Kind);
      if (par.CellInfo) cell_ = *par.CellInfo;
      break;
    }
    case 12:
    case 13:
      // A paragraph without a cell record leaves cell_ empty, which ApplyCell later turns into
      // removing a record.
      if (par.CellInfo) {
        cell_ = *par.CellInfo;
        if (Kind == 13)
          if (const TWPTable* table = Engine.Tables->GetTable(static_cast<int32_t>(par.CellInfo->TableId)))
            table_ = *table;
      }
      break;
    case 14:
      RecordWholeText();
      break;
    case 17:
      RecordStyles();
      break;
    case 18: {
      const TPageBlock& b = Engine.Header->PageBlock;
      // The order of these eight values must match the pointer list in ApplyPage, which swaps them
      // back by position.
      const int32_t values[8] = {b.Left, b.Right, b.Top, b.Bottom, b.MarginHeader, b.MarginFooter, b.Width, b.Height};
      std::copy(std::begin(values), std::end(values), page_);
      landscape_ = b.Landscape;
      break;
    }
    case 19:
      savedAttr_ = Engine.CurrentAttr;
      break;
    // Kinds 3 to 8 land here. For a kind that SwapKind has no case for, saved_ keeps its zero
    // values.
    default: {
      TParagraph copy = par;
      SwapKind(saved_, copy, Kind);
      break;
    }
  }
}

// Frees an earlier chain first, so recording twice on one object does not leak. The copy starts at
// FirstPar and covers every paragraph.
void TWPParagraphUndo::RecordWholeText() {
  ReleaseHeld();
  held_ = CopyChain(Engine, Engine.FirstPar);
  CursorPos = Engine.GetCursorOffset();
  // Time feeds the merge window in SaveUndo. UndoClock, when set, replaces the steady clock.
  Time = Engine.UndoClock ? Engine.UndoClock() : NowMs();
}

// Without a host collection styles_ stays empty, and ApplyStyles then does nothing.
void TWPParagraphUndo::RecordStyles() {
  TWPCustomStyleCollection* styles = Engine.HostStyleCollection();
  if (!styles) return;
  TMemoryStream stream;
  styles->SaveStylesToStream(stream);
  styles_ = stream.Data();
}

void TWPParagraphUndo::RecordObject(const TTextObj& obj, int32_t objectId) {
  ObjectId = objectId;
  objWidth_ = obj.Width;
  objHeight_ = obj.Height;
  objRelX_ = obj.RelX;
  objRelY_ = obj.RelY;
  objWrap_ = obj.Wrap;
  objKind_ = obj.Kind;
  objPositionMode_ = obj.PositionMode;
}

// Each call swaps live state with stored state, so one call serves both undo and redo. Kind 9
// restores nothing but still requests a reformat. Only the early return for a missing paragraph
// skips the request.
void TWPParagraphUndo::Apply() {
  switch (Kind) {
    case 1:
    case 2:
      ApplyWholeParagraph();
      break;
    case 9:
      break;
    case 10:
      ApplyRemovedParagraph();
      break;
    case 14:
      ApplyWholeText();
      break;
    case 15:
    case 16:
      ApplyObject();
      break;
    case 17:
      ApplyStyles();
      break;
    case 18:
      ApplyPage();
      break;
    case 19:
      std::swap(savedAttr_, Engine.CurrentAttr);
      break;
    default: {
      PTParagraph par = FindByIndex(Engine, ParIndex);
      if (!par) return;  // the paragraph is gone: nothing to restore into
      // Kinds 11 to 13 go through the cell exchange. The rest swap their property group into the
      // paragraph found by Index.
      if (Kind >= 11 && Kind <= 13) ApplyCell(*par);
      else SwapKind(saved_, *par, Kind);
      par->Flags |= pfNeedReformat;
      break;
    }
  }
  // AfterApplyUndo reads this flag and runs a single reformat after the whole step, however many
  // objects it applied.
  Engine.UndoReformatRequested = true;
}

// Exchanges the whole record, lines included, with the held copy, while the live paragraph keeps
// its place in the chain.
void TWPParagraphUndo::ApplyWholeParagraph() {
  PTParagraph par = FindByIndex(Engine, ParIndex);
  if (!par || !held_) return;
  // The records change places apart from the links, the paragraph's identity and its
  // attachments, which a snapshot does not hold.
  const TParagraph current = *par;
  *par = *held_;
  // Links, Index, UniqueId and attachments are taken back from the live record, so the chain and
  // the paragraph's identity survive the exchange.
  par->Next = current.Next;
  par->Prev = current.Prev;
  par->Index = current.Index;
  par->UniqueId = current.UniqueId;
  par->Attachments = current.Attachments;
  par->Flags |= pfNeedReformat;
  *held_ = current;
  // The held copy gets the old record with its lines but no links or attachments. It stays
  // detached, so ReleaseHeld frees only its own lines.
  held_->Next = held_->Prev = nullptr;
  held_->Attachments = nullptr;
  // The paragraph's cell record pointer has just changed places with the held copy's, so the
  // engine's cached one is dropped.
  Engine.LastCellInfo = nullptr;
  RestoreCursor();
}

// held_ decides the direction. When it is set, the detached paragraph goes back in. When it is
// empty, the paragraph is in the text and comes out again.
void TWPParagraphUndo::ApplyRemovedParagraph() {
  if (held_) {
    // Undo of a removal: the paragraph goes back behind its former predecessor.
    PTParagraph prev = PrevIndex >= 0 ? FindByIndex(Engine, PrevIndex) : nullptr;
    // If the predecessor no longer exists, the paragraph stays held and the text is left
    // unchanged.
    if (PrevIndex >= 0 && !prev) return;
    PTParagraph par = held_;
    held_ = nullptr;
    par->Prev = prev;
    // With PrevIndex -1 the paragraph becomes the new first one, in front of the old FirstPar.
    par->Next = prev ? prev->Next : Engine.FirstPar;
    if (par->Next) par->Next->Prev = par;
    if (prev) prev->Next = par;
    else Engine.FirstPar = par;
    par->Flags |= pfNeedReformat;
  } else {
    // Redo: it goes again.
    PTParagraph par = FindByIndex(Engine, PrevIndex + 1);
    if (!par || (!par->Prev && !par->Next)) return;  // a document keeps one paragraph
    if (par->Prev) par->Prev->Next = par->Next;
    else Engine.FirstPar = par->Next;
    if (par->Next) par->Next->Prev = par->Prev;
    // References into the removed paragraph move to a neighbour before it is detached: the next
    // paragraph if there is one, otherwise the previous.
    Engine.ReplaceParagraphRefs(par, par->Next ? par->Next : par->Prev);
    par->Next = par->Prev = nullptr;
    held_ = par;
  }
  // Both directions change the chain, so Index values are assigned anew before the cursor is
  // looked up by Index.
  Engine.RenumberParagraphs();
  RestoreCursor();
}

// Swaps the live chain with the held one as a whole. Each side's cursor offset travels with it.
void TWPParagraphUndo::ApplyWholeText() {
  if (!held_) return;
  const int32_t offset = Engine.GetCursorOffset();
  std::swap(Engine.FirstPar, held_);
  // Every selection and cursor pointer pointed into the chain just swapped out, so all are cleared
  // before anything can use them.
  Engine.SelStartPar = Engine.SelEndPar = nullptr;
  Engine.SelStartLine = Engine.SelEndLine = nullptr;
  Engine.SelStartPos = Engine.SelEndPos = 0;
  Engine.NewEmptyPar = nullptr;
  Engine.LastCellInfo = nullptr;
  Engine.CursorPar = nullptr;
  Engine.CursorLine = nullptr;
  Engine.RenumberParagraphs();
  for (PTParagraph p = Engine.FirstPar; p; p = p->Next) p->Flags |= pfNeedReformat;
  // If the snapshot held offset 120 and the cursor now sits at 40, the cursor goes to 120 and
  // CursorPos becomes 40 for the way back.
  Engine.SetCursorOffset(CursorPos);
  CursorPos = offset;
}

// An object no longer found by its id leaves the snapshot untouched. Kind 15 exchanges size; the
// other kind exchanges position, wrap, kind and position mode.
void TWPParagraphUndo::ApplyObject() {
  PTTextObj obj = Engine.Objects->FindObjectById(ObjectId);
  if (!obj) return;
  if (Kind == 15) {
    std::swap(objWidth_, obj->Width);
    std::swap(objHeight_, obj->Height);
  } else {
    std::swap(objRelX_, obj->RelX);
    std::swap(objRelY_, obj->RelY);
    std::swap(objWrap_, obj->Wrap);
    std::swap(objKind_, obj->Kind);
    std::swap(objPositionMode_, obj->PositionMode);
  }
  // Only the paragraph holding the object is marked. An object with no paragraph marks nothing.
  if (obj->Par) obj->Par->Flags |= pfNeedReformat;
}

void TWPParagraphUndo::ApplyStyles() {
  TWPCustomStyleCollection* styles = Engine.HostStyleCollection();
  if (!styles || !styles_) return;
  // The collection in its own stream form: the present styles are kept for the way back, the
  // recorded ones replace them.
  TMemoryStream present;
  styles->SaveStylesToStream(present);
  TMemoryStream recorded(*styles_);
  styles->RestoreStylesFromStream(recorded);
  // styles_ now holds the collection as it was before this apply, so the next apply reverses it.
  styles_ = present.Data();
  // Paragraphs that refer to a style are laid out again under the styles they now find.
  for (PTParagraph p = Engine.FirstPar; p; p = p->Next)
    if (p->StyleId != 0) p->Flags |= pfNeedReformat;
}

// Swaps the eight page values and the orientation by position with page_. The header then updates
// its device values and reports the change, and every paragraph is marked for layout.
void TWPParagraphUndo::ApplyPage() {
  TPageBlock& b = Engine.Header->PageBlock;
  int32_t* fields[8] = {&b.Left, &b.Right, &b.Top, &b.Bottom, &b.MarginHeader, &b.MarginFooter, &b.Width, &b.Height};
  for (int i = 0; i < 8; ++i) std::swap(page_[i], *fields[i]);
  std::swap(landscape_, b.Landscape);
  Engine.Header->UpdateDeviceValues();
  Engine.Header->Changed();
  for (PTParagraph p = Engine.FirstPar; p; p = p->Next) p->Flags |= pfNeedReformat;
}

void TWPParagraphUndo::ApplyCell(TParagraph& par) {
  if (Kind == 11) SwapKind(saved_, par, Kind);
  // The table id is read before the exchange, since afterwards the paragraph may have lost its
  // record or carry the restored one. The recorded record's id comes first, then the current
  // one's, else 0.
  const uint32_t tableId = cell_ ? cell_->TableId : (par.CellInfo ? par.CellInfo->TableId : 0);
  ExchangeCell(Engine, par, cell_);
  // Only the table's name and three numbers are exchanged. A table that is no longer found leaves
  // table_ as it is.
  if (Kind == 13 && table_) {
    if (TWPTable* table = Engine.Tables->GetTable(static_cast<int32_t>(tableId))) {
      std::swap(table->Name, table_->Name);
      std::swap(table->Number1, table_->Number1);
      std::swap(table->Number2, table_->Number2);
      std::swap(table->Number3, table_->Number3);
    }
  }
}

void TWPParagraphUndo::RestoreCursor() {
  PTParagraph par = CursorParIndex >= 0 ? FindByIndex(Engine, CursorParIndex) : nullptr;
  // A missing or never-set cursor paragraph falls back to the last paragraph.
  if (!par) par = TWPRTFText::LastParagraph(Engine.FirstPar);
  if (!par || !par->FirstLine) return;
  PTLine line = par->FirstLine;
  int32_t pos = std::max(CursorPos, 0);
  // Walks the lines, subtracting each Len until the offset fits. For lines of Len 10 and 8 and
  // offset 15, the cursor lands on the second line at 5. Past the last line it is clamped to that
  // line's Len.
  while (pos > line->Len && line->Next) {
    pos -= line->Len;
    line = line->Next;
  }
  Engine.CursorPar = par;
  Engine.CursorLine = line;
  Engine.CursorPos = std::min<int32_t>(pos, line->Len);
}

namespace {

// Runs a recording with the object list's snapshot flag set: the references a copy takes and
// gives back must not touch the objects' paint state.
template <typename Fn>
void WithSnapshotFlag(TWPRTFText& engine, Fn&& record) {
  const uint8_t saved = engine.Objects->SnapshotFlag;
  engine.Objects->SnapshotFlag = 1;
  try {
    record();
  } catch (...) {
    // The flag is restored on both paths, so a failed recording leaves the list's flag as it was.
    engine.Objects->SnapshotFlag = saved;
    throw;
  }
  engine.Objects->SnapshotFlag = saved;
}

// The newest undo object when further snapshots of this engine may merge into it.
TWPParagraphUndo* MergeCandidate(TWPRTFText& engine, TWPUndoStack& stack) {
  if (engine.UndoGroup) return nullptr;  // inside an editor group every snapshot is new
  auto* last = dynamic_cast<TWPParagraphUndo*>(stack.LastObject());
  // Only the newest object counts, and only if it belongs to this engine, the same host and the
  // same edit item.
  if (!last || &last->Engine != &engine || last->Host != engine.HostComponent || last->EditItemId != engine.EditItemId)
    return nullptr;
  return last;
}

}  // namespace

// The cursor is stored at creation unless NoCursorSnapshot is set or there is no cursor paragraph.
// In that case CursorParIndex stays -1 and RestoreCursor falls back to the last paragraph.
std::unique_ptr<TWPParagraphUndo> TWPRTFText::NewUndoObject(int kind, int32_t parIndex, uint8_t groupKind) {
  auto object = std::make_unique<TWPParagraphUndo>(*this, kind, parIndex, EditItemId);
  if (!NoCursorSnapshot && CursorPar) {
    object->CursorPos = CursorPos;
    object->CursorParIndex = CursorPar->Index;
    object->VertScroll = VertScrollPosition();
  }
  object->GroupKind = groupKind;
  return object;
}

void TWPRTFText::SaveUndo(PTParagraph par, int kind, uint8_t groupKind) {
  // Kind 0, a null paragraph, a lock count above zero or undo not being activated all record
  // nothing.
  if (UndoSuppressed || kind == 0 || !par || UndoLock > 0 || !(EditOptions & wpActivateUndo)) return;
  TWPUndoStack* stack = GetUndoStack();
  if (!stack || stack->IsLockedFor(HostComponent)) return;
  // In stream mode every kind except 2, 3, 6 and 18 is turned into a whole-text snapshot.
  if ((EditOptions & wpStreamUndoOperation) && kind != 2 && kind != 3 && kind != 6 && kind != 18) kind = 14;
  // Kinds outside 1 to 19 are dropped, and kind 17 also needs a host style collection.
  if (kind < 1 || kind > 19 || (kind == 17 && !HostStyleCollection())) return;

  if (TWPParagraphUndo* last = MergeCandidate(*this, *stack)) {
    // The clock is read only for kind 14; the other kinds never use now.
    const int64_t now = kind == 14 ? (UndoClock ? UndoClock() : NowMs()) : 0;
    // Whole-text snapshots close together, and further changes of the same kind to the same
    // paragraph, belong to the last undo object: it already holds the state before them.
    const bool mergeWholeText =
        kind == 14 && last->Kind == 14 && !ForcingSnapshot && now - last->Time <= kWholeTextMergeMs;
    const bool mergeSameKind =
        last->Kind == kind && last->ParIndex == par->Index && kind != 9 && kind != 10 && kind != 14;
    // A merge keeps the older snapshot and only updates the group kind. Two whole-text saves 300
    // ms apart give one object, while 700 ms apart they give two. Kinds 9, 10 and 14 never merge
    // by the same-kind rule.
    if (mergeWholeText || mergeSameKind) {
      last->GroupKind = groupKind;
      return;
    }
  }
  std::unique_ptr<TWPParagraphUndo> object = NewUndoObject(kind, par->Index, groupKind);
  // The paragraph is copied under the snapshot flag, and then the stack takes ownership of the
  // object.
  WithSnapshotFlag(*this, [&] { object->Record(*par); });
  stack->Add(std::move(object), UndoGroup);
}

// Records a text object's size (15) or place (16). In stream mode a whole-text snapshot is taken
// instead.
void TWPRTFText::SaveObjectUndo(TTextObj* obj, int kind, uint8_t groupKind) {
  if (UndoSuppressed || !obj || UndoLock > 0 || !(EditOptions & wpActivateUndo)) return;
  if (kind != 15 && kind != 16) return;
  if (EditOptions & wpStreamUndoOperation) {
    SaveUndo(CursorPar ? CursorPar : FirstPar, 14, groupKind);
    return;
  }
  TWPUndoStack* stack = GetUndoStack();
  if (!stack || stack->IsLockedFor(HostComponent)) return;
  const int32_t id = Objects->FindObjectId(obj);
  // An object for which the list gives no positive id cannot be found again by Apply, so it is not
  // recorded.
  if (id <= 0) return;
  // Repeated changes of the same kind to the same object merge into the last object, which already
  // holds the earlier state.
  if (TWPParagraphUndo* last = MergeCandidate(*this, *stack); last && last->Kind == kind && last->ObjectId == id) {
    last->GroupKind = groupKind;
    return;
  }
  std::unique_ptr<TWPParagraphUndo> object = NewUndoObject(kind, -1, groupKind);
  WithSnapshotFlag(*this, [&] { object->RecordObject(*obj, id); });
  stack->Add(std::move(object), UndoGroup);
}

void TWPRTFText::SaveObjectUndo(TWPCustomStyleCollection* styles, int kind, uint8_t groupKind) {
  if (UndoSuppressed || !styles || kind != 17 || UndoLock > 0 || !(EditOptions & wpActivateUndo)) return;
  // Only the host's own collection: the snapshot restores into the collection the host has.
  if (styles != HostStyleCollection()) return;
  if (EditOptions & wpStreamUndoOperation) {
    SaveUndo(CursorPar ? CursorPar : FirstPar, 14, groupKind);
    return;
  }
  TWPUndoStack* stack = GetUndoStack();
  if (!stack || stack->IsLockedFor(HostComponent)) return;
  // The merge also requires ParIndex -1, which this overload gives its objects.
  if (TWPParagraphUndo* last = MergeCandidate(*this, *stack); last && last->Kind == 17 && last->ParIndex == -1) {
    last->GroupKind = groupKind;
    return;
  }
  std::unique_ptr<TWPParagraphUndo> object = NewUndoObject(17, -1, groupKind);
  WithSnapshotFlag(*this, [&] { object->RecordStyles(); });
  stack->Add(std::move(object), UndoGroup);
}

// A whole-text snapshot handed to the caller instead of being added to the stack. Its index comes
// from the cursor paragraph, else the first paragraph, else -1 for no text.
std::unique_ptr<TWPUndoObject> TWPRTFText::TakeSnapshot() {
  PTParagraph par = CursorPar ? CursorPar : FirstPar;
  std::unique_ptr<TWPParagraphUndo> object = NewUndoObject(14, par ? par->Index : -1, 0);
  WithSnapshotFlag(*this, [&] { object->RecordWholeText(); });
  return object;
}

// Takes one whole-text snapshot that ignores the merge window. It then sets UndoSuppressed, so the
// changes that follow record nothing until EndWholeTextUndo.
void TWPRTFText::SaveWholeTextUndo(uint8_t groupKind) {
  TWPUndoStack* stack = GetUndoStack();
  if (!stack || stack->IsLockedFor(HostComponent)) return;
  ForcingSnapshot = true;
  try {
    SaveUndo(CursorPar ? CursorPar : FirstPar, 14, groupKind);
  } catch (...) {
    // A snapshot that cannot be taken leaves the change without undo, not undone.
  }
  // Reset on both paths, since the catch above swallows the exception.
  ForcingSnapshot = false;
  UndoSuppressed = 1;
}

// Suppression is lifted first, because NotifyUndoChange does nothing while it is set.
void TWPRTFText::EndWholeTextUndo() {
  UndoSuppressed = 0;
  NotifyUndoChange();
}

namespace {

// One step of the stack in the given direction. A stack that holds this host's manager link
// calls BeforeApplyUndo and AfterApplyUndo around the step itself; otherwise the engine does.
void ApplyUndoStep(TWPRTFText& engine, TWPUndoStack& stack, bool undo) {
  if (stack.IsLockedFor(engine.HostComponent)) return;
  const bool managed = stack.Manager(engine.HostComponent) != nullptr;
  if (!managed) engine.BeforeApplyUndo();
  const bool applied = undo ? stack.Undo() : stack.Redo();
  // AfterApplyUndo runs when the engine made the before-call itself, or when a managed stack
  // applied nothing. After a managed step that did apply, the stack's own call does the work.
  if (!managed || !applied) engine.AfterApplyUndo();
}

}  // namespace

// Both directions use the result of GetUndoStack without a null test, so an undo stack must exist.
void TWPRTFText::Undo() { ApplyUndoStep(*this, *GetUndoStack(), true); }

void TWPRTFText::Redo() { ApplyUndoStep(*this, *GetUndoStack(), false); }

void TWPRTFText::BeginUndoGroup() {
  if (UndoSuppressed) return;
  TWPUndoStack* stack = GetUndoStack();
  if (!stack->IsLockedFor(HostComponent)) stack->BeginGroup();
}

// Returns what EndGroup reports, or false when suppressed or locked. NotifyUndoChange is called in
// every case.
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

// Uses the engine's own stack if there is one, otherwise the external one. With neither, no notice
// is sent.
void TWPRTFText::NotifyUndoChange() {
  if (UndoSuppressed || !OnUndoChange) return;
  TWPUndoStack* stack = OwnUndoStack ? OwnUndoStack.get() : ExternalUndoStack;
  if (stack) OnUndoChange(HostComponent, stack);
}

// The request is cleared here, so only objects applied in this step can set it again.
void TWPRTFText::BeforeApplyUndo() {
  UndoReformatRequested = false;
  if (SelStartPar || SelEndPar) {
    // Snapshots may exchange the lines a selection points into: it is dropped first.
    for (PTParagraph p = FirstPar; p; p = p->Next) {
      // Marks are cleared on every paragraph and line, not only inside the old selection range.
      p->Flags &= ~pfSelectedCell;
      for (PTLine l = p->FirstLine; l; l = l->Next) l->Flags &= ~(lfSelectMarkA | lfSelectMarkB);
    }
    SelStartPar = SelEndPar = nullptr;
    SelStartLine = SelEndLine = nullptr;
    SelStartPos = SelEndPos = 0;
    SelCellCount = 0;
  }
}

// Exactly one reformat with argument 1 after the whole step, and only when some applied object
// asked for it.
void TWPRTFText::AfterApplyUndo() {
  if (UndoReformatRequested) {
    UndoReformatRequested = false;
    Reformat(1);
  }
  NotifyUndoChange();
}

}  // namespace kelvra
