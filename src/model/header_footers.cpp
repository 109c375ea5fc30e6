/*
 * Keeps the header and footer texts of a document and lets the engine edit them. Each item owns
 * its own paragraph chain, which is saved and loaded as RTF through the engine's chain hooks and
 * measured for the page printer. The engine has two ways to work on an item's chain instead of the
 * body. SetEngineLock swaps in the item's chain, saving and later restoring the engine's selection
 * and cursor, so a lock must be followed by an unlock. SetEditTarget parks the body in SavedBody
 * and gives the item its edited chain back when the target changes again. ChooseHeaderFooter picks
 * the item that belongs to each printed page.
 */
#include "model/header_footers.h"

#include <algorithm>

#include "model/rtf_text.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "platform/win_math.h"

namespace kelvra {

namespace {

// Serial numbers of header and footer items, process-wide so that an edited item stays
// identifiable across engines; the first item ever made gets 1.
uint32_t serialCounter = 0;

// Rows hold at most this many cells, as pagination groups them.
constexpr int kMaxRowCells = 255;

// The sum is kept in 64 bits so that adding many paragraphs together cannot overflow. A paragraph
// with no lines gives 0.
int64_t LineHeights(const TParagraph* par) {
  int64_t h = 0;
  for (PTLine l = par->FirstLine; l; l = l->Next) h += l->Height;
  return h;
}

// How far below the paragraph's top the pictures placed at it reach, as layout fitted them
// (their offsets and sizes are bounded then); 0 without any.
int64_t PlacedReach(const TWPRTFText* engine, const TParagraph* par) {
  if (!engine || !engine->Objects || !(par->Flags & pfHasAnchor)) return 0;
  // The resolution comes from the header's ResY, then ScreenPPI, then 96. For example, at 96 with
  // RelY 720 and Height 1440 twips, the reach is 48 + 96 = 144.
  const int32_t resY = engine->Header && engine->Header->ResY > 0 ? engine->Header->ResY
                                                                 : (engine->ScreenPPI > 0 ? engine->ScreenPPI : 96);
  int64_t reach = 0;
  for (PTLine l = par->FirstLine; l; l = l->Next) {
    if (!l->Attrs || !l->Text) continue;
    for (int32_t i = 0; i < l->Len; ++i) {
      // Only object-code characters whose attribute is flagged as an object are looked up.
      if (l->Text[i] != TextCodeObject || !(l->Attrs[i].Flags & Bit(afsIsObject))) continue;
      const TTextObj* obj = engine->Objects->FindObjectById(static_cast<int32_t>(l->Attrs[i].Id));
      // Only placed kind-1 objects with a positive size count. A negative RelY is treated as 0.
      if (!obj || obj->Kind != 1 || !obj->Obj || obj->LeftOut || obj->Width <= 0 || obj->Height <= 0) continue;
      // Rounded as the painter places it, so that the picture ends where the reach says.
      reach = std::max<int64_t>(
          reach, int64_t{MulDiv(std::max(obj->RelY, 0), resY, 1440)} + MulDiv(obj->Height, resY, 1440));
    }
  }
  return reach;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Contents: the "Data" property

void TWPSpecialTextPropertyContents::DefineProperties(TFiler& filer) {
  // The Data property is written only when the item has text that is not empty.
  const bool hasData = Item && !Item->IsEmpty();
  filer.DefineBinaryProperty(
      "Data", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); }, hasData);
}

void TWPSpecialTextPropertyContents::ReadData(TStream& stream) {
  // Without a reading hook, the item keeps its text. Otherwise the old chain is freed first, and
  // the hook's first paragraph becomes the new chain.
  if (!Item || !Item->Engine || !Item->Engine->ReadChainHook) return;
  Item->ClearText();
  PTParagraph first = nullptr;
  Item->Engine->ReadChainHook(stream, first);
  Item->Paragraphs = first;
}

void TWPSpecialTextPropertyContents::WriteData(TStream& stream) {
  // Without a chain, nothing is written, so GetAsString then returns an empty string.
  if (!Item || !Item->Engine || !Item->Engine->WriteChainHook || !Item->Paragraphs) return;
  Item->Engine->WriteChainHook(stream, Item->Paragraphs);
}

std::string TWPSpecialTextPropertyContents::GetAsString() {
  TMemoryStream stream;
  WriteData(stream);
  return stream.Data();
}

void TWPSpecialTextPropertyContents::SetAsString(const std::string& bytes) {
  // The stream is rewound so that ReadData parses the bytes from the start.
  TMemoryStream stream(bytes);
  stream.SetPosition(0);
  ReadData(stream);
}

void TWPSpecialTextPropertyContents::Assign(const TPersistent& source) {
  if (auto* other = dynamic_cast<const TWPSpecialTextPropertyContents*>(&source)) {
    // A self-assignment returns at once, so the chain is not rebuilt from its own bytes.
    if (other == this) return;
    // The const_cast is needed because GetAsString is not const. The copy goes through RTF bytes,
    // so the two items never share a chain.
    SetAsString(const_cast<TWPSpecialTextPropertyContents*>(other)->GetAsString());
    return;
  }
  // From an engine, its whole body from FirstPar is written out and read back in as this item's
  // text. Any other source goes to the base class.
  if (auto* engine = dynamic_cast<const TWPRTFText*>(&source); engine && engine->WriteChainHook) {
    TMemoryStream stream;
    engine->WriteChainHook(stream, engine->FirstPar);
    stream.SetPosition(0);
    ReadData(stream);
    return;
  }
  TPersistent::Assign(source);
}

// ---------------------------------------------------------------------------------------------
// Items

TWPSpecialTextProperty::TWPSpecialTextProperty(TWPHeaderFooterCollection& collection)
    : Engine(collection.Engine),
      Contents(std::make_unique<TWPSpecialTextPropertyContents>(this)),
      SerialId(++serialCounter) {}

TWPSpecialTextProperty::~TWPSpecialTextProperty() {
  // An item freed while the engine is locked onto it gives the engine its own text back first,
  // so the engine never keeps a freed chain.
  if (Locked && Engine && Engine->EngineLocked) {
    // Exceptions are swallowed because a destructor must not throw. The unlock stores the engine's
    // current chain in Paragraphs, which is then freed below.
    try {
      SetEngineLock(0);
    } catch (...) {
    }
  }
  if (Paragraphs && Engine) Engine->FreeParagraphChain(Paragraphs);
  Paragraphs = nullptr;
}

void TWPSpecialTextProperty::Assign(const TPersistent& source) {
  if (auto* other = dynamic_cast<const TWPSpecialTextProperty*>(&source)) {
    if (other == this) return;
    // Copies between two items go through their contents objects, which means through RTF.
    Contents->Assign(*other->Contents);
    return;
  }
  Contents->Assign(source);
}

void TWPSpecialTextProperty::ClearText() {
  if (Paragraphs && Engine) Engine->FreeParagraphChain(Paragraphs);
  Paragraphs = nullptr;
}

void TWPSpecialTextProperty::SetParagraphs(PTParagraph chain) {
  // Handing over the chain the item already holds is a no-op; otherwise ClearText would free the
  // very chain being taken.
  if (chain == Paragraphs) return;
  ClearText();
  Paragraphs = chain;
}

bool TWPSpecialTextProperty::IsEmpty() const {
  if (!Paragraphs) return true;
  if (Paragraphs->Next) return false;
  const PTLine line = Paragraphs->FirstLine;
  // A single paragraph with no line at all also counts as empty.
  return !line || (!line->Next && line->Len == 0);
}

void TWPSpecialTextProperty::UpdateTextHeight() {
  TextHeight = PlacedHeight = 0;
  // An empty item leaves both heights at 0.
  if (IsEmpty()) return;
  // Pictures placed at a paragraph count down to their bottom, so that the body starts below
  // them and a footer's stay on the sheet.
  int64_t total = 0, reach = 0;
  for (PTParagraph p = Paragraphs; p;) {
    // This branch handles the first cell of a row that has further cells.
    if ((p->Flags & pfTableCell) && (p->Flags & pfCellHasNext) && !(p->Flags & pfCellNotFirst)) {
      // A row counts with its tallest cell, as pagination places it, so that a header whose
      // later cell is taller reserves all of its height.
      int64_t row = 0;
      int cells = 0;
      // The loop walks the row's cells and keeps the tallest one. For cells of 200, 300 and 250
      // the row adds 300. It stops after a cell without pfCellHasNext, before a paragraph that is
      // not a cell, or after 255 cells.
      for (;;) {
        row = std::max(row, LineHeights(p));
        reach = std::max(reach, total + PlacedReach(Engine, p));
        const bool more = (p->Flags & pfCellHasNext) && p->Next && (p->Next->Flags & pfTableCell) &&
                          ++cells < kMaxRowCells;
        p = p->Next;
        if (!more) break;
      }
      total += row;
      continue;
    }
    // A later cell that no row walk reached (for example one past the 255-cell cap) adds no
    // height.
    if (!(p->Flags & pfCellNotFirst)) {
      reach = std::max(reach, total + PlacedReach(Engine, p));
      total += LineHeights(p);
    }
    p = p->Next;
  }
  // For example, lines of 300 units with a picture reaching 500 give PlacedHeight 500 and
  // TextHeight 500.
  PlacedHeight = static_cast<int32_t>(std::clamp<int64_t>(reach, 0, INT32_MAX));
  TextHeight = static_cast<int32_t>(std::clamp<int64_t>(std::max(total, reach), INT32_MIN, INT32_MAX));
}

void TWPSpecialTextProperty::SetEngineLock(uint8_t lock) {
  // Any non-zero value means lock, so that comparing it with Locked works.
  lock = lock ? 1 : 0;
  if (lock == Locked || !Engine) return;
  TWPRTFText& e = *Engine;
  if (lock) {
    // The item counts as locked only once the engine is known to be free: a failed lock must
    // not let a later unlock take another item's chain.
    if (e.EngineLocked) throw EWPEngineModeError("Editor is already locked!");
    Locked = 1;
    SavedState = {e.SelStartPar, e.SelEndPar, e.SelStartLine, e.SelEndLine, e.SelStartPos, e.SelEndPos,
                  e.SelMode,     e.SelReversed, e.SelCellCount, e.CursorPar, e.CursorLine, e.CursorPos,
                  e.FirstPar};
    // An item with no text gets a paragraph first, because the cursor setup below reads
    // FirstPar->FirstLine.
    if (!Paragraphs) e.InsertParagraph(Paragraphs, 40);
    e.FirstPar = Paragraphs;
    e.SelStartPar = e.SelEndPar = nullptr;
    e.SelStartLine = e.SelEndLine = nullptr;
    e.SelStartPos = e.SelEndPos = 0;
    e.SelMode = 0;
    e.SelReversed = 0;
    e.SelCellCount = 0;
    e.CursorPar = e.FirstPar;
    e.CursorLine = e.FirstPar->FirstLine;
    e.CursorPos = 0;
    e.EngineLocked = 1;
    return;
  }
  // Locked is cleared even when the engine turns out not to be locked. In that case the chain and
  // the engine stay untouched.
  Locked = 0;
  if (!e.EngineLocked) return;
  // The engine's current chain, edited and possibly with a different first paragraph, goes back to
  // the item before the body is restored.
  Paragraphs = e.FirstPar;
  const TWPEngineSavedState& s = SavedState;
  e.SelStartPar = s.SelStartPar;
  e.SelEndPar = s.SelEndPar;
  e.SelStartLine = s.SelStartLine;
  e.SelEndLine = s.SelEndLine;
  e.SelStartPos = s.SelStartPos;
  e.SelEndPos = s.SelEndPos;
  e.SelMode = s.SelMode;
  e.SelReversed = s.SelReversed;
  e.SelCellCount = s.SelCellCount;
  e.CursorPar = s.CursorPar;
  e.CursorLine = s.CursorLine;
  e.CursorPos = s.CursorPos;
  e.FirstPar = s.FirstPar;
  SavedState = {};
  e.EngineLocked = 0;
}

void TWPSpecialTextProperty::SetRtfText(TWPSpecialTextPropertyContents* contents) {
  if (!contents) {
    ClearText();
    return;
  }
  // Copying an item's own contents into itself is skipped.
  if (contents == Contents.get()) return;
  Contents->SetAsString(contents->GetAsString());
}

// ---------------------------------------------------------------------------------------------
// Collection

TWPSpecialTextProperty& TWPHeaderFooterCollection::Add() {
  items_.push_back(std::make_unique<TWPSpecialTextProperty>(*this));
  return *items_.back();
}

TWPSpecialTextProperty* TWPHeaderFooterCollection::Find(TWPPagePropertyRange range,
                                                        TWPPagePropertyKind kind) const {
  for (const auto& item : items_)
    if (item->Range == range && item->Kind == kind) return item.get();
  return nullptr;
}

void TWPHeaderFooterCollection::Delete(TWPSpecialTextProperty* item) {
  auto it = std::find_if(items_.begin(), items_.end(), [item](const auto& p) { return p.get() == item; });
  // An item that belongs to another collection is ignored.
  if (it == items_.end()) return;
  // Out of the collection before it is freed, so that nothing finds it half destroyed.
  std::unique_ptr<TWPSpecialTextProperty> gone = std::move(*it);
  items_.erase(it);
}

// ---------------------------------------------------------------------------------------------
// Engine operations

void TWPRTFText::ClearHeaderFooters() {
  if (!HeaderFooters) return;
  // An item's chain being edited goes back to its item first: freeing the items must not leave
  // the engine on a freed chain, nor free that chain twice.
  if (EditTarget != 0) {
    // If the edited item still exists, it gets its chain back. If not, the chain has no owner and
    // is freed here.
    if (TWPSpecialTextProperty* item =
            FindHeaderFooter(EditedRange, EditTarget == 1 ? wpIsHeader : wpIsFooter)) {
      item->Paragraphs = FirstPar;
    } else {
      FreeParagraphChain(FirstPar);
    }
    FirstPar = SavedBody.FirstPar;
    CursorPar = SavedBody.CursorPar;
    CursorLine = SavedBody.CursorLine;
    CursorPos = SavedBody.CursorPos;
    SavedBody = {};
    EditTarget = 0;
    EditItemId = 0;
  }
  // Clearing frees every item together with its chain.
  HeaderFooters->Clear();
}

int TWPRTFText::GetHeaderFooterCount() const { return HeaderFooters ? HeaderFooters->Count() : 0; }

TWPSpecialTextProperty* TWPRTFText::GetHeaderFooter(int index) const {
  return HeaderFooters ? HeaderFooters->Items(index) : nullptr;
}

TWPSpecialTextProperty* TWPRTFText::AddHeaderFooter() { return HeaderFooters ? &HeaderFooters->Add() : nullptr; }

TWPSpecialTextProperty* TWPRTFText::FindHeaderFooter(uint8_t range, uint8_t kind) const {
  if (!HeaderFooters) return nullptr;
  return HeaderFooters->Find(static_cast<TWPPagePropertyRange>(range), static_cast<TWPPagePropertyKind>(kind));
}

TWPSpecialTextProperty* TWPRTFText::FindOrAddHeaderFooter(uint8_t range, uint8_t kind) {
  if (TWPSpecialTextProperty* item = FindHeaderFooter(range, kind)) return item;
  // A new item takes the range and kind that were asked for. Without a collection, the result is
  // null.
  TWPSpecialTextProperty* item = AddHeaderFooter();
  if (item) {
    item->Range = static_cast<TWPPagePropertyRange>(range);
    item->Kind = static_cast<TWPPagePropertyKind>(kind);
  }
  return item;
}

TWPSpecialTextProperty* TWPRTFText::GetHeaderFooterForPage(PTParagraph par, PTLine line, int32_t page, int kind,
                                                           bool lastPage) {
  if (OnGetHeaderFooterForPage) {
    bool done = false;
    // The host's event decides when it sets done. Its choice, which may be null, is then returned
    // as it is.
    TWPSpecialTextProperty* chosen = OnGetHeaderFooterForPage(HostComponent, par, line, page, kind, lastPage, done);
    if (done) return chosen;
  }
  bool onlyPage = false;
  // Only page 0 with a last-page footer needs to know the last page. IsLastPage(0) is called first
  // when it is not yet known.
  if (page == 0 && FindHeaderFooter(wpraOnLastPage, wpIsFooter)) {
    if (!LastPageKnown) IsLastPage(0);
    onlyPage = LastPageIndex <= 0;
  }
  return ChooseHeaderFooter(page, kind, lastPage, onlyPage);
}

TWPSpecialTextProperty* TWPRTFText::ChooseHeaderFooter(int32_t page, int kind, bool lastPage, bool onlyPage) const {
  if (!HeaderFooters || HeaderFooters->Count() == 0) return nullptr;
  const TWPPagePropertyKind k = kind == 0 ? wpIsHeader : wpIsFooter;
  // A one-page document with a last-page footer uses only the first-page items.
  if (onlyPage && page == 0 && HeaderFooters->Find(wpraOnLastPage, wpIsFooter))
    return HeaderFooters->Find(wpraOnFirstPage, k);
  const TWPPagePropertyRange r =
      page == 0 ? wpraOnFirstPage : lastPage ? wpraOnLastPage : wpraNotOnFirstAndLastPages;
  // For example, page index 3 that is not the last tries NotOnFirstAndLastPages first, then even
  // pages, then the scan below.
  if (TWPSpecialTextProperty* item = HeaderFooters->Find(r, k)) return item;
  // Page index 0 is page 1, so even indexes are odd pages.
  const bool odd = page % 2 == 0;  // page numbers count from 1
  if (TWPSpecialTextProperty* item = HeaderFooters->Find(odd ? wpraOnOddPages : wpraOnEvenPages, k)) return item;
  // As a last resort, the first item of this kind in collection order that matches the page wins,
  // including one for all pages.
  for (int i = 0; i < HeaderFooters->Count(); ++i) {
    TWPSpecialTextProperty* item = HeaderFooters->Items(i);
    if (item->Kind != k) continue;
    switch (item->Range) {
      case wpraOnAllPages:
        return item;
      case wpraOnOddPages:
        if (odd) return item;
        break;
      case wpraOnEvenPages:
        if (!odd) return item;
        break;
      case wpraOnFirstPage:
        if (page == 0) return item;
        break;
      default:
        break;
    }
  }
  return nullptr;
}

bool TWPRTFText::PrintsHeaderFooterOn(int32_t page) const {
  // Mode 1 prints on every page, 2 on all but the first, 3 on the first only, and any other value
  // on none.
  switch (PrintHeaderMode) {
    case 1:
      return true;
    case 2:
      return page > 0;
    case 3:
      return page == 0;
    default:
      return false;
  }
}

bool TWPRTFText::AnyHeaderFooterText() const {
  for (int i = 0; i < GetHeaderFooterCount(); ++i) {
    const TWPSpecialTextProperty* item = HeaderFooters->Items(i);
    // Ignored items do not count, even when they hold text.
    if (item->Range != wpraIgnored && !item->IsEmpty()) return true;
  }
  return false;
}

void TWPRTFText::SetEditTarget(uint8_t target) {
  // The target is 0 for the body, 1 for a header and 2 for a footer. The call does nothing while
  // editing is disabled, for the current target, or for a value above 2.
  if (!EditTargetEnabled || target == EditTarget || target > 2) return;
  if (Objects)
    for (TWPListItem* it = Objects->FirstItem(); it; it = it->Next) {
      TTextObj& obj = TWPObjReferenceList::PayloadOf(it);
      if (obj.Obj) obj.Painted = 0;
    }
  // Leave the current target.
  if (EditTarget != 0) {
    // The item is looked up by EditedRange, the range it was opened with, so the chain goes back
    // to that item even if EditRange has changed since.
    if (TWPSpecialTextProperty* item =
            FindOrAddHeaderFooter(EditedRange, EditTarget == 1 ? wpIsHeader : wpIsFooter)) {
      item->Paragraphs = FirstPar;
    }
  } else {
    // Leaving the body saves it only then, so switching from a header to a footer keeps the saved
    // body.
    SavedBody.FirstPar = FirstPar;
    SavedBody.CursorPar = CursorPar;
    SavedBody.CursorLine = CursorLine;
    SavedBody.CursorPos = CursorPos;
  }
  if (target == 0) {
    FirstPar = SavedBody.FirstPar;
    CursorPar = SavedBody.CursorPar;
    CursorLine = SavedBody.CursorLine;
    CursorPos = SavedBody.CursorPos;
    SavedBody = {};
    EditTarget = 0;
    EditItemId = 0;
    EditedRange = EditRange;
  } else {
    // The selection pointed into the old chain, so its paragraphs are dropped.
    SelStartPar = SelEndPar = nullptr;
    TWPSpecialTextProperty* item = FindOrAddHeaderFooter(EditRange, target == 1 ? wpIsHeader : wpIsFooter);
    FirstPar = item->Paragraphs;
    EditItemId = item->SerialId;
    EditedRange = EditRange;
    // The new paragraph reaches the item when the target changes again.
    if (!FirstPar) InsertParagraph(FirstPar, 40);
    CursorPar = FirstPar;
    CursorLine = FirstPar->FirstLine;
    CursorPos = 0;
    EditTarget = target;
    // The new chain's paragraphs are all flagged and reformatted, because they were laid out for
    // another context.
    for (PTParagraph p = FirstPar; p; p = p->Next) p->Flags |= pfNeedReformat;
    Reformat(1);
  }
  // The host is told about the change before the selection check.
  if (OnEditTargetChange) OnEditTargetChange(this);
  CheckSelectionChange();
}

bool TWPRTFText::SelectHeaderFooterById(uint32_t id) {
  if (id != EditItemId) {
    // Id 0 returns to the body. An unknown id changes nothing.
    if (id == 0) {
      SetEditTarget(0);
    } else {
      for (int i = 0; i < GetHeaderFooterCount(); ++i) {
        TWPSpecialTextProperty* item = HeaderFooters->Items(i);
        if (item->SerialId != id) continue;
        EditRange = item->Range;
        SetEditTarget(item->Kind == wpIsHeader ? 1 : 2);
        break;
      }
    }
  }
  CheckSelectionChange();
  // The result is true only when the item with that id is now being edited, so it is false while
  // editing is disabled.
  return EditItemId == id;
}

}  // namespace kelvra
