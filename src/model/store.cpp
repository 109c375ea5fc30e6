// The store primitives: allocating, linking, resizing and freeing paragraph and line records,
// and the switch between the two memory formats.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "model/attr_kinds.h"
#include "model/engine_defaults.h"
#include "model/header_footers.h"
#include "model/rtf_text.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "model/wp_object.h"

namespace kelvra {

namespace {

// Line capacities are 16-bit; an even ceiling keeps SetLineCapacity's rounding inside it.
constexpr int32_t kMaxLineCapacity = 0xFFFE;

// Only the upper bound is enforced here, so callers raise small or negative requests themselves
// first. For example, 70000 becomes 65534 and 5 stays 5.
int32_t ClampCapacity(int32_t n) { return n > kMaxLineCapacity ? kMaxLineCapacity : n; }

// Heap blocks that are resized in place; failure is the platform's out-of-memory exception.
void* ResizeBlock(void* block, size_t bytes) {
  // Asking for at least one byte means a null result can only mean allocation failure, never a
  // freed zero-size block.
  void* p = std::realloc(block, bytes ? bytes : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

// Frees both buffers and the record without touching Prev or Next, so the line must already be
// unlinked or its whole chain must be going away.
void FreeLineRecord(PTLine line) noexcept {
  std::free(line->Text);
  std::free(line->Attrs);
  delete line;
}

}  // namespace

// Indexes count TAttr elements, not bytes. memmove allows source and destination to overlap, for
// example when shifting within one line's array. The caller must keep both ranges inside their
// arrays.
void MoveAttrs(TAttr* dest, int32_t destIndex, const TAttr* source, int32_t count, int32_t sourceIndex) {
  if (!dest || !source || count <= 0) return;
  std::memmove(dest + destIndex, source + sourceIndex, static_cast<size_t>(count) * sizeof(TAttr));
}

// Without a Header the text counts as plain, so every attribute path is skipped.
bool TWPRTFText::KeepsAttrs() const { return Header && Header->RichMemory; }

TWPMemoryFormat TWPRTFText::MemoryFormat() const { return KeepsAttrs() ? fmRichText : fmPlainText; }

// Each new paragraph takes the next value of ParCounter as its id. Bumping TextGeneration tells
// holders of derived text state that the paragraph set changed.
PTParagraph TWPRTFText::AllocParagraph() {
  PTParagraph par = new TParagraph{};
  par->UniqueId = ++ParCounter;
  ++TextGeneration;
  return par;
}

PTLine TWPRTFText::AllocLine() { return new TLine{}; }

// Replaces rather than grows the buffer: the old text is discarded and the new one is zero-filled.
// Capacity is shared with Attrs, so both arrays must be sized from the same n. A request of 0
// gives a one-byte buffer.
void TWPRTFText::AllocLineText(PTLine line, int32_t n) {
  n = ClampCapacity(n < 1 ? 1 : n);
  void* text = std::calloc(static_cast<size_t>(n), 1);
  if (!text) throw std::bad_alloc();
  std::free(line->Text);
  line->Text = static_cast<uint8_t*>(text);
  line->Capacity = static_cast<uint16_t>(n);
}

// Like AllocLineText, any previous attribute array is dropped, not copied.
void TWPRTFText::AllocLineAttrs(PTLine line, int32_t n) {
  n = ClampCapacity(n < 1 ? 1 : n);
  void* attrs = std::calloc(static_cast<size_t>(n), sizeof(TAttr));
  if (!attrs) throw std::bad_alloc();
  std::free(line->Attrs);
  line->Attrs = static_cast<TAttr*>(attrs);
  line->Capacity = static_cast<uint16_t>(n);
}

// A request below 8 gets 8. Larger requests get 4 spare slots, still under the cap: 100 gives 104,
// and 65534 gives 65534. When line is null the new line stands alone, which is how a paragraph's
// FirstLine is created. Either way, line is left pointing at the new line.
void TWPRTFText::InsertLine(PTLine& line, int32_t n) {
  const int32_t capacity = ClampCapacity(n < 8 ? 8 : ClampCapacity(n) + 4);
  PTLine added = AllocLine();
  try {
    AllocLineText(added, capacity);
    if (KeepsAttrs()) {
      AllocLineAttrs(added, capacity);
      added->Attrs[0] = CurrentAttr;
    }
  } catch (...) {
    FreeLineRecord(added);
    throw;
  }
  added->Height = static_cast<uint16_t>(DefaultLineHeight);
  if (line) {
    added->Prev = line;
    added->Next = line->Next;
    if (line->Next) line->Next->Prev = added;
    line->Next = added;
  }
  line = added;
}

// Keeps the existing content and zero-fills any growth. Requests round up to an even size: 1
// becomes 2 and 5 becomes 6. In plain memory, any leftover attribute array is dropped.
bool TWPRTFText::SetLineCapacity(PTLine line, int32_t n) {
  if (!line) return false;
  // At least room for the terminating 0, and even as the buffers have always been.
  if (n < 2) n = 2;
  n = ClampCapacity((ClampCapacity(n) + 1) & ~1);
  const int32_t old = line->Capacity;
  line->Text = static_cast<uint8_t*>(ResizeBlock(line->Text, static_cast<size_t>(n)));
  if (n > old) std::memset(line->Text + old, 0, static_cast<size_t>(n - old));
  if (KeepsAttrs()) {
    // A line that had no attribute array yet is treated as entirely new, so the whole array is
    // zeroed.
    const int32_t oldAttrs = line->Attrs ? old : 0;
    line->Attrs = static_cast<TAttr*>(ResizeBlock(line->Attrs, static_cast<size_t>(n) * sizeof(TAttr)));
    if (n > oldAttrs) std::memset(line->Attrs + oldAttrs, 0, static_cast<size_t>(n - oldAttrs) * sizeof(TAttr));
  } else if (line->Attrs) {
    std::free(line->Attrs);
    line->Attrs = nullptr;
  }
  line->Capacity = static_cast<uint16_t>(n);
  // Shrinking to or below the text length truncates it to n-1 characters so the terminator still
  // fits. For example, Len 10 with n 6 leaves Len 5 and Text[5] = 0.
  if (n <= line->Len) {
    line->Len = static_cast<uint16_t>(n - 1);
    line->Text[line->Len] = 0;
  }
  return true;
}

// The record and its links stay in place. Nulling the pointers means a later AllocLineText or
// FreeLineRecord frees nothing twice.
void TWPRTFText::FreeLineBuffers(PTLine line) noexcept {
  if (!line) return;
  std::free(line->Text);
  std::free(line->Attrs);
  line->Text = nullptr;
  line->Attrs = nullptr;
  line->Len = 0;
  line->Capacity = 0;
}

PTLine TWPRTFText::LastLine(PTParagraph par) {
  if (!par) return nullptr;
  PTLine line = par->FirstLine;
  while (line && line->Next) line = line->Next;
  return line;
}

PTParagraph TWPRTFText::LastParagraph(PTParagraph first) {
  PTParagraph par = first;
  while (par && par->Next) par = par->Next;
  return par;
}

// There are five cases. A line that is not first is simply unlinked. A first line with a previous
// paragraph merges its remaining lines into that paragraph. A first line of the head paragraph
// promotes the next line. A sole line drops its paragraph when another follows. The very last line
// is only emptied.
void TWPRTFText::RemoveLine(PTParagraph par, PTLine line) {
  if (!par || !line) return;
  ++StoreGeneration;
  if (line->Prev) {
    line->Prev->Next = line->Next;
    if (line->Next) line->Next->Prev = line->Prev;
    FreeLineRecord(line);
    par->Flags |= pfNeedReformat;
    return;
  }
  if (line != par->FirstLine) return;  // not a line of this paragraph
  if (PTParagraph prev = par->Prev) {
    // Removing a first line joins the rest of its paragraph to the previous one.
    PTLine rest = line->Next;
    if (rest) {
      // If the previous paragraph has no lines, the remaining lines become its first lines.
      PTLine last = LastLine(prev);
      if (last) {
        last->Next = rest;
        rest->Prev = last;
      } else {
        prev->FirstLine = rest;
        rest->Prev = nullptr;
      }
    }
    // par has a predecessor, so it is not the head and FirstPar needs no change. Its lines now
    // belong to prev, so only the removed line itself is freed.
    prev->Next = par->Next;
    if (par->Next) par->Next->Prev = prev;
    prev->Flags |= pfNeedReformat;
    FreeParagraphRecord(par);
    FreeLineRecord(line);
    return;
  }
  if (line->Next) {
    par->FirstLine = line->Next;
    line->Next->Prev = nullptr;
    FreeLineRecord(line);
    par->Flags |= pfNeedReformat;
    return;
  }
  // par has no Prev, so it is the head of its chain and the following paragraph takes over that
  // role.
  if (PTParagraph next = par->Next) {
    if (FirstPar == par) FirstPar = next;
    next->Prev = nullptr;
    FreeParagraphRecord(par);
    FreeLineRecord(line);
    return;
  }
  // The only line of the only paragraph stays, emptied: a document always has a line.
  line->Len = 0;
  if (line->Text) line->Text[0] = 0;
  par->Flags |= pfNeedReformat;
}

// The new paragraph goes after par, or stands alone when par is null, inheriting most layout
// properties. It gets one line sized from n as InsertLine computes it. par is then redirected to
// the new paragraph.
void TWPRTFText::InsertParagraph(PTParagraph& par, int32_t n) {
  PTParagraph prev = par;
  PTParagraph added = AllocParagraph();
  if (prev) {
    added->Next = prev->Next;
    if (prev->Next) prev->Next->Prev = added;
    prev->Next = added;
    added->IndentFirst = prev->IndentFirst;
    added->IndentLeft = prev->IndentLeft;
    added->IndentRight = prev->IndentRight;
    added->SpaceBefore = prev->SpaceBefore;
    added->SpaceBetween = prev->SpaceBetween;
    added->SpaceAfter = prev->SpaceAfter;
    added->Level = prev->Level;
    added->ParId = prev->ParId;
    added->Align = prev->Align;
    added->Color = prev->Color;
    added->Shading = prev->Shading;
    added->Number = prev->Number;
    added->NumLevel = prev->NumLevel;
    added->StyleId = prev->StyleId;
    // Tab stops of a table cell are not inherited.
    if (!(prev->Flags & pfTableCell)) std::memcpy(added->Tabs, prev->Tabs, sizeof(added->Tabs));
    // The new paragraph is never a table cell, an outline entry or unwrapped.
    added->Flags = prev->Flags & ~(pfTableCell | pfCellHasNext | pfCellNotFirst | pfIsOutline | pfNoWordWrap);
    // A merged-cell paragraph's flags and colour do not carry over to the plain paragraph that
    // follows it.
    if (added->Flags & (pfMergeFirst | pfMergeLast)) {
      added->Flags &= ~(pfMergeFirst | pfMergeLast);
      added->Color = 0;
    }
    // Numbering continues from the previous paragraph, so 3 becomes 4; at INT32_MAX the value
    // stays put instead of overflowing.
    if (added->Number != 0) added->NumberValue = prev->NumberValue < INT32_MAX ? prev->NumberValue + 1 : prev->NumberValue;
    // In rich memory the new paragraph starts with the attribute of the previous paragraph's last
    // character, or the previous EndAttr when that last line is empty.
    if (prev->FirstLine && prev->FirstLine->Attrs) {
      PTLine last = LastLine(prev);
      if (last->Len > 0 && last->Attrs) added->EndAttr = last->Attrs[last->Len - 1];
      else added->EndAttr = prev->EndAttr;
    }
    if ((prev->BrdLines & brdOn) && !NoBorderCopy) {
      added->BrdLines = prev->BrdLines;
      added->BrdWidth = prev->BrdWidth;
      std::memcpy(added->BorderColors, prev->BorderColors, sizeof(added->BorderColors));
      added->BrdSpace = prev->BrdSpace;
      std::memcpy(added->BorderSpaces, prev->BorderSpaces, sizeof(added->BorderSpaces));
      // The new paragraph now closes the bordered run.
      if (prev->BrdLines & brdClosesRun) prev->BrdLines &= static_cast<uint16_t>(~brdClosesRun);
    }
    // NoBorderCopy suppresses border inheritance for a single insertion only.
    NoBorderCopy = 0;
  }
  added->Prev = prev;
  try {
    InsertLine(added->FirstLine, n);
  } catch (...) {
    // Leave the chain as it was rather than with a paragraph without a line.
    if (prev) {
      prev->Next = added->Next;
      if (added->Next) added->Next->Prev = prev;
    }
    delete added;
    throw;
  }
  par = added;
  // Indexes are renumbered from the new paragraph to the end of the chain. If prev has Index 4,
  // the new paragraph gets 5 and its successors get 6, 7 and so on, so the cost grows with the
  // number of following paragraphs.
  int32_t index = prev ? prev->Index + 1 : 0;
  for (PTParagraph p = added; p; p = p->Next) p->Index = index++;
}

// The next pointer is read before each delete. Destructor exceptions are swallowed so the noexcept
// callers cannot terminate. LastCellInfo is cleared when it points at the cell info being deleted.
void TWPRTFText::FreeAttachments(PTParagraph par) noexcept {
  if (!par) return;
  // The paragraph owns its attachment chain; freeing never raises.
  for (TWPObject* obj = par->Attachments; obj;) {
    TWPObject* next = obj->NextAttachment;
    try {
      delete obj;
    } catch (...) {
    }
    obj = next;
  }
  par->Attachments = nullptr;
  if (LastCellInfo == par->CellInfo) LastCellInfo = nullptr;
  delete par->CellInfo;
  par->CellInfo = nullptr;
}

// Frees only the record and what it owns through FreeAttachments. Lines and neighbour links are
// the caller's job. Both generation counters change.
void TWPRTFText::FreeParagraphRecord(PTParagraph& par) noexcept {
  if (!par) return;
  ++StoreGeneration;
  ++TextGeneration;
  FreeAttachments(par);
  delete par;
  par = nullptr;
}

// Frees the lines, relinks the neighbours and moves FirstPar when needed. par is then advanced to
// the following paragraph so callers can free in a loop.
void TWPRTFText::FreeParagraph(PTParagraph& par) noexcept {
  if (!par) return;
  ++StoreGeneration;
  PTParagraph next = par->Next;
  for (PTLine line = par->FirstLine; line;) {
    PTLine following = line->Next;
    FreeLineRecord(line);
    line = following;
  }
  par->FirstLine = nullptr;
  if (par->Prev) par->Prev->Next = next;
  if (next) next->Prev = par->Prev;
  if (FirstPar == par) FirstPar = next;
  FreeParagraphRecord(par);
  par = next;
}

// Frees every paragraph from first onward without relinking anything outside the chain or updating
// FirstPar, so it suits chains already detached or owned elsewhere.
void TWPRTFText::FreeParagraphChain(PTParagraph first) noexcept {
  ++StoreGeneration;
  for (PTParagraph par = first; par;) {
    PTParagraph next = par->Next;
    for (PTLine line = par->FirstLine; line;) {
      PTLine following = line->Next;
      FreeLineRecord(line);
      line = following;
    }
    FreeParagraphRecord(par);
    par = next;
  }
}

// Created on first request and remembered as LastCellInfo. par must not be null.
TCellInfo& TWPRTFText::GetCellInfo(PTParagraph par) {
  if (!par->CellInfo) par->CellInfo = new TCellInfo{};
  LastCellInfo = par->CellInfo;
  return *par->CellInfo;
}

// Only merged-cell paragraphs are searched. The first attachment accepted by the AttachmentClass
// predicate wins.
TWPObject* TWPRTFText::GetAttachedObject(PTParagraph par) const {
  if (!par || !(par->Flags & (pfMergeFirst | pfMergeLast)) || !AttachmentClass) return nullptr;
  for (TWPObject* obj = par->Attachments; obj; obj = obj->NextAttachment)
    if (AttachmentClass(*obj)) return obj;
  return nullptr;
}

// The walk includes slot Len, the terminator position, as long as it lies within Capacity.
// AddRefLineObjects walks the same slots, so calling both on the same unchanged lines leaves the
// counts balanced.
void TWPRTFText::ReleaseLineObjects(PTLine first) {
  for (PTLine line = first; line; line = line->Next) {
    if (!line->Attrs) continue;
    for (int32_t i = 0; i <= line->Len && i < line->Capacity; ++i)
      if (line->Attrs[i].Flags & Bit(afsIsObject)) Objects->Release(static_cast<int32_t>(line->Attrs[i].Id));
  }
}

void TWPRTFText::AddRefLineObjects(PTLine first) {
  for (PTLine line = first; line; line = line->Next) {
    if (!line->Attrs) continue;
    for (int32_t i = 0; i <= line->Len && i < line->Capacity; ++i)
      if (line->Attrs[i].Flags & Bit(afsIsObject)) Objects->AddRef(static_cast<int32_t>(line->Attrs[i].Id));
  }
}

// The text goes in as a new line after the cursor line. If the cursor is mid-line or more lines
// follow, the line is split first. For example, Len 10 at position 4 moves 6 characters to a new
// line, and the text line is inserted between the two parts. The cursor then ends after the
// inserted text.
void TWPRTFText::InsertStringLine(const std::string& text, const TAttr& attr) {
  if (text.empty() || !CursorPar || !CursorLine) return;
  // Capping at 65530 keeps the text plus its terminator within the capacity that InsertLine grants
  // for length + 4.
  const int32_t length = static_cast<int32_t>(std::min<size_t>(text.size(), kMaxLineCapacity - 4));
  PTLine line = CursorLine;
  const int32_t pos = std::clamp<int32_t>(CursorPos, 0, line->Len);
  if (pos < line->Len || line->Next) {
    const int32_t tail = line->Len - pos;
    PTLine rest = line;
    InsertLine(rest, tail);
    std::memcpy(rest->Text, line->Text + pos, static_cast<size_t>(tail));
    rest->Len = static_cast<uint16_t>(tail);
    rest->Text[tail] = 0;
    // tail + 1 moves the terminator slot's attribute along with the characters.
    if (rest->Attrs && line->Attrs) MoveAttrs(rest->Attrs, 0, line->Attrs, tail + 1, pos);
    line->Len = static_cast<uint16_t>(pos);
    line->Text[pos] = 0;
  }
  PTLine added = line;
  InsertLine(added, length + 4);
  std::memcpy(added->Text, text.data(), static_cast<size_t>(length));
  added->Len = static_cast<uint16_t>(length);
  added->Text[length] = 0;
  if (added->Attrs)
    for (int32_t i = 0; i < length; ++i) added->Attrs[i] = attr;
  CursorLine = added;
  CursorPos = length;
  CursorPar->Flags |= pfNeedReformat;
}

// Empty means a single paragraph with no line, or with one line of length 0.
bool TWPRTFText::IsEmpty() const {
  if (!FirstPar) return true;
  const PTLine line = FirstPar->FirstLine;
  return !FirstPar->Next && (!line || (!line->Next && line->Len == 0));
}

// PlainRequested records the last format asked for. Going rich builds attribute arrays and then
// reformats. Going plain drops the arrays and resets line metrics from the first width table.
void TWPRTFText::SetMemoryFormat(TWPMemoryFormat format) {
  // Switching while a whole-text walk runs would pull the arrays from under it.
  if (Busy || !Header) return;
  if (format == fmRichText) {
    if (KeepsAttrs() || !FirstPar) {
      Header->RichMemory = true;
      PlainRequested = 0;
      return;
    }
    MakeAttrArrays();
    Header->RichMemory = true;
    Reformat(1);
    PlainRequested = 0;
    return;
  }
  if (!KeepsAttrs() || !FirstPar) {
    Header->RichMemory = false;
    PlainRequested = 1;
    return;
  }
  // WidthTables must hold at least one table here and in MakeAttrArrays.
  const TCharWidthTable& table = WidthTables.front();
  for (PTParagraph par = FirstPar; par; par = par->Next) {
    for (PTLine line = par->FirstLine; line; line = line->Next) {
      std::free(line->Attrs);
      line->Attrs = nullptr;
      line->Height = static_cast<uint16_t>(table.LineHeight);
      line->Ascent = static_cast<uint16_t>(table.Ascent);
    }
    par->Flags |= pfNeedReformat;
  }
  Header->RichMemory = false;
  PlainRequested = 1;
  Reformat(1);
}

// Every line gets an array of its current capacity. Each slot up to and including Len takes
// CurrentAttr, with the width of its character byte from the table.
void TWPRTFText::MakeAttrArrays() {
  // A zero size would give characters no font size, so the engine default is used.
  if (CurrentAttr.Size == 0) CurrentAttr.Size = static_cast<uint8_t>(EngineDefaults().DefaultFontSize);
  const TCharWidthTable& table = WidthTables.front();
  try {
    for (PTParagraph par = FirstPar; par; par = par->Next) {
      for (PTLine line = par->FirstLine; line; line = line->Next) {
        AllocLineAttrs(line, line->Capacity);
        for (int32_t i = 0; i <= line->Len && i < line->Capacity; ++i) {
          line->Attrs[i] = CurrentAttr;
          line->Attrs[i].Width = static_cast<uint16_t>(table.Widths[line->Text[i]]);
        }
        line->Height = CurrentAttr.Height;
        line->Ascent = CurrentAttr.Ascent;
      }
      par->Flags |= pfNeedReformat;
    }
  } catch (const std::bad_alloc&) {
    for (PTParagraph par = FirstPar; par; par = par->Next)
      for (PTLine line = par->FirstLine; line; line = line->Next) {
        std::free(line->Attrs);
        line->Attrs = nullptr;
      }
    Header->RichMemory = false;
    PlainRequested = 1;
    throw;
  }
}

// There are 64 shared tab-stop entries, tracked as one bit each. The referenced sets are ORed
// together and the walk stops once they cover every entry with a device position. When nothing is
// left to reclaim, the engine is notified instead; otherwise every unreferenced entry is cleared.
void TWPRTFText::ReclaimTabStops() {
  uint64_t inUse = 0;  // entries with a device position
  for (int i = 0; i < 64; ++i)
    if (Header->TabStopTable[static_cast<size_t>(i)].DevPosition != 0) inUse |= uint64_t{1} << i;
  // Entries something refers to: the paragraphs of every chain the engine owns, and the sets that
  // are still being built (the running set, a reader's templates and its detached chain). A
  // header's entry freed here would come back under a body tab's position.
  uint64_t used = 0;
  bool allUsed = false;
  const auto add = [&](uint64_t set) {
    used |= set;
    allUsed = used == inUse;
  };
  const auto addChain = [&](PTParagraph par) {
    for (; par && !allUsed; par = par->Next) add(GetTabSet(*par));
  };
  // The small sets and the header and footer chains first: the body, mostly the longest chain,
  // then usually ends the walk early.
  add(Header->RunningTabSet);
  if (!allUsed && TabSetsInUse) add(TabSetsInUse());
  // While a header or footer is edited, FirstPar is its chain and the body waits aside (the
  // item's own pointer may be stale meanwhile); an item locking the engine keeps the body.
  const auto isEdited = [&](const TWPSpecialTextProperty& item) {
    // An item counts as edited when it is locked or when it is the one being edited.
    return item.Locked || (EditTarget != 0 && item.SerialId == EditItemId);
  };
  for (int i = 0; i < GetHeaderFooterCount() && !allUsed; ++i)
    if (!isEdited(*HeaderFooters->Items(i))) addChain(HeaderFooters->Items(i)->Paragraphs);
  addChain(FirstPar);
  // During header or footer editing the body is parked in SavedBody, and its tabs still count.
  if (EditTarget != 0) addChain(SavedBody.FirstPar);
  for (int i = 0; i < GetHeaderFooterCount() && !allUsed; ++i)
    if (HeaderFooters->Items(i)->Locked) addChain(HeaderFooters->Items(i)->SavedState.FirstPar);
  if (allUsed || used == ~uint64_t{0}) {
    Notify(2);
    return;
  }
  for (int i = 0; i < 64; ++i) {
    if (!(used & (uint64_t{1} << i))) {
      Header->TabStopTable[static_cast<size_t>(i)].Position = 0;
      Header->TabStopTable[static_cast<size_t>(i)].DevPosition = 0;
    }
  }
}

// Chains a provider onto the engine: the new function ORs the previous provider's sets with its
// own. The destructor restores the previous provider, so holds must end in reverse order of
// creation.
TTabSetHold::TTabSetHold(TWPRTFText& engine, std::function<uint64_t()> sets)
    : engine_(engine), outer_(std::move(engine.TabSetsInUse)) {
  engine_.TabSetsInUse = [outer = outer_, sets = std::move(sets)] { return (outer ? outer() : 0) | sets(); };
}

TTabSetHold::~TTabSetHold() { engine_.TabSetsInUse = std::move(outer_); }

}  // namespace kelvra
