/*
 * Keeps items in a doubly linked list under growing positive ids, with a cursor, a one-item lookup
 * cache and a map from each id to its first item. Link appends and numbers items. FindItemById
 * tries the cache, its neighbours, the tail and then the map. DeleteItem keeps the map, cursor and
 * cache in step before FreeItem frees the item. Release deletes an item only under AutoFree, and
 * ReleaseLineIds drops the ids that a line's characters hold.
 */
#include "model/id_lists.h"

#include <algorithm>

#include "model/rtf_text.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace kelvra {

TWPCustomList::~TWPCustomList() {
  // Items carry their payload's destructor; lists whose FreeItem does more than free the item
  // clear themselves in their own destructor, while the derived part still exists.
  TWPListItem* item = first_;
  while (item) {
    TWPListItem* next = item->Next;
    delete item;
    item = next;
  }
}

void TWPCustomList::Link(TWPListItem* item) {
  // Ids only grow; a list that has used every positive id keeps giving the last one rather than
  // wrapping into ids that name nothing.
  if (highestId_ < INT32_MAX) ++highestId_;
  item->Id = highestId_;
  item->Prev = last_;
  item->Next = nullptr;
  if (last_) last_->Next = item; else first_ = item;
  last_ = item;
  ++count_;
  // try_emplace keeps an existing entry, so once highestId_ sticks at INT32_MAX the map still
  // names the first item of that id, which DeleteItem relies on.
  byId_.try_emplace(item->Id, item);
  current_ = item;
  currentId_ = item->Id;
}

int32_t TWPCustomList::Add() {
  if (ReuseCurrent && current_) return currentId_;
  return AddItem()->Id;
}

TWPListItem* TWPCustomList::AddItem() {
  TWPListItem* item = NewItem().release();
  Link(item);
  // Only AddItem sets a count; items from AddData and Assign start at 0 references.
  item->RefCount = 1;
  end_ = false;
  return item;
}

int32_t TWPCustomList::AddData(const TWPListItem* source) {
  if (!source) return 0;
  TWPListItem* item = CopyItem(*source).release();
  item->Id = 0;
  // FindData compares this pointer by identity, so it finds the first copy made from that exact
  // source item, not one with equal content.
  item->Data = source;
  Link(item);
  return item->Id;
}

int32_t TWPCustomList::FindData(const TWPListItem* source) const {
  if (!source) return 0;
  for (TWPListItem* i = first_; i; i = i->Next)
    if (i->Data == source) return i->Id;
  return 0;
}

// Links, RefCount and Data are not copied: the copy starts unlinked, at 0 references and with no
// source.
std::unique_ptr<TWPListItem> TWPCustomList::CopyItem(const TWPListItem& item) const {
  auto copy = NewItem();
  copy->Id = item.Id;
  copy->Mark = item.Mark;
  copy->Owner = item.Owner;
  return copy;
}

TWPListItem* TWPCustomList::DeleteLast() {
  if (!last_) return nullptr;
  DeleteItem(last_);
  return last_;
}

int32_t TWPCustomList::Release(int32_t id) {
  TWPListItem* item = FindItemById(id);
  if (!item) return 0;
  // Example: an item added with count 1 drops to 0 on the first Release and stays; the second
  // Release gives -1 and, with AutoFree, deletes it, still returning -1.
  const int32_t count = --item->RefCount;
  if (count < 0 && AutoFree) DeleteItem(item);
  return count;
}

int32_t TWPCustomList::AddRef(int32_t id) {
  TWPListItem* item = FindItemById(id);
  return item ? ++item->RefCount : 0;
}

void TWPCustomList::Assign(const TWPCustomList& source) {
  if (&source == this) return;
  if (source.ItemType() != ItemType()) throw EWPEngineModeError("TWPList was not created with correct Item");
  // Clearing the filter first makes Clear delete every item; highestId_ then takes the source's
  // value, so later adds continue after its ids.
  OwnerFilter = 0;
  Clear();
  highestId_ = source.highestId_;
  for (const TWPListItem* s = source.first_; s; s = s->Next) {
    // CopyItem keeps each id, so items are linked here directly; going through Link would renumber
    // them.
    TWPListItem* item = source.CopyItem(*s).release();
    item->Prev = last_;
    if (last_) last_->Next = item; else first_ = item;
    last_ = item;
    ++count_;
    byId_.try_emplace(item->Id, item);
  }
}

TWPListItem* TWPCustomList::FindItemById(int32_t id) {
  TWPListItem* found = nullptr;
  // Ids start at 1 and cachedId_ is -1 while the cache is empty, so neither a non-positive id nor
  // an empty cache can give a false hit.
  if (id <= 0) {
    found = nullptr;
  } else if (id == cachedId_) {
    found = cached_;
  } else if (last_ && last_->Id == id) {
    found = last_;
  } else if (cached_ && cached_->Next && cached_->Next->Id == id) {
    // Lookups walk the text in order, so the next id is most often the cached item's neighbour.
    found = cached_->Next;
  } else if (cached_ && cached_->Prev && cached_->Prev->Id == id) {
    found = cached_->Prev;
  } else if (const auto it = byId_.find(id); it != byId_.end()) {
    found = it->second;
  }
  // A miss empties the cache, so that no later lookup takes neighbours of a stale item.
  cached_ = found;
  cachedId_ = found ? id : -1;
  end_ = found == nullptr;
  return found;
}

void TWPCustomList::MakeCurrent(TWPListItem* item) {
  current_ = item;
  currentId_ = item ? item->Id : 0;
  cached_ = item;
  cachedId_ = item ? item->Id : -1;
}

// currentId_ keeps the requested id even when no item has it, so CurrentId can be nonzero while
// GetCurrent is nullptr.
void TWPCustomList::SetCurrent(int32_t id) {
  current_ = FindItemById(id);
  currentId_ = id;
}

std::string TWPCustomList::GetName(int32_t id) {
  TWPListItem* item = FindItemById(id);
  return item ? GetItemName(item) : std::string();
}

void TWPCustomList::SetName(int32_t id, const std::string& text) {
  if (TWPListItem* item = FindItemById(id)) SetItemName(item, text);
}

int32_t TWPCustomList::FindName(const std::string& text) {
  // A linear walk that ignores OwnerFilter; the first match in list order wins, and it moves the
  // cursor without touching the cache.
  for (TWPListItem* i = first_; i; i = i->Next) {
    if (SameText(GetItemName(i), text)) {
      current_ = i;
      currentId_ = i->Id;
      return i->Id;
    }
  }
  return 0;
}

TWPListItem* TWPCustomList::First() {
  current_ = first_;
  currentId_ = current_ ? current_->Id : 0;
  end_ = current_ == nullptr;
  return current_;
}

TWPListItem* TWPCustomList::Last() {
  current_ = last_;
  currentId_ = current_ ? current_->Id : 0;
  end_ = current_ == nullptr;
  return current_;
}

TWPListItem* TWPCustomList::Next() {
  // Once Next has returned nullptr the cursor is empty, so a further call starts again at the
  // first item.
  current_ = current_ ? current_->Next : first_;
  currentId_ = current_ ? current_->Id : 0;
  end_ = current_ == nullptr;
  return current_;
}

TWPListItem* TWPCustomList::Prior() {
  current_ = current_ ? current_->Prev : last_;
  currentId_ = current_ ? current_->Id : 0;
  return current_;
}

void TWPCustomList::DeleteItem(TWPListItem* item) {
  if (!item) return;
  // Only the first item of an id owns its map entry; deleting a later duplicate leaves the entry
  // alone.
  if (const auto it = byId_.find(item->Id); it != byId_.end() && it->second == item) {
    // Ids grow along the list, so an item of the same id (only the highest id repeats) follows.
    if (item->Next && item->Next->Id == item->Id) it->second = item->Next;
    else byId_.erase(it);
  }
  if (item->Prev) item->Prev->Next = item->Next; else first_ = item->Next;
  if (item->Next) item->Next->Prev = item->Prev; else last_ = item->Prev;
  if (item == current_) {
    // The cursor moves on (back at the end), past items of other owners while filtered.
    const bool forward = item->Next != nullptr;
    TWPListItem* c = forward ? item->Next : item->Prev;
    while (c && OwnerFilter && c->Owner != OwnerFilter) c = forward ? c->Next : c->Prev;
    current_ = c;
    currentId_ = c ? c->Id : 0;
  }
  if (item == cached_) {
    cached_ = nullptr;
    cachedId_ = -1;
  }
  --count_;
  FreeItem(item);
}

void TWPCustomList::FreeItem(TWPListItem* item) noexcept { delete item; }

void TWPCustomList::Clear() {
  int32_t highestKept = 0;
  TWPListItem* item = first_;
  while (item) {
    TWPListItem* next = item->Next;
    if (OwnerFilter && item->Owner != OwnerFilter) highestKept = std::max(highestKept, item->Id);
    else DeleteItem(item);
    item = next;
  }
  // Example: with OwnerFilter 2 over ids 1 (owner 1), 2 (owner 2) and 3 (owner 1), id 2 goes and
  // highestId_ becomes 3, so the next Add gives 4; unfiltered, ids restart at 1.
  highestId_ = highestKept;
  // With items kept, DeleteItem has already moved the cursor, so it is reset only for an empty
  // list.
  if (!first_) {
    current_ = nullptr;
    currentId_ = 0;
    end_ = true;
  }
}

void TWPCustomList::ClearMarks() {
  for (TWPListItem* i = first_; i; i = i->Next)
    if (!OwnerFilter || i->Owner == OwnerFilter) i->Mark &= static_cast<uint8_t>(~1u);
}

int32_t TWPCustomList::ReleaseLineIds(PTParagraph par, PTLine line, int32_t from, int32_t to, TOneWrtStyle bit) {
  if (!line || !line->Attrs || line->Len < from) return 0;
  // Example: for a line of Len 10, from -3 and to 20 clamp to 0 and 10; from equal to Len leaves
  // an empty range and returns 0 at the next check.
  from = std::max(from, 0);
  to = std::min(to, static_cast<int32_t>(line->Len));
  if (to - 1 < from) return 0;
  const uint32_t mask = Bit(bit);
  int32_t count = 0;
  for (int32_t i = from; i < to; ++i) {
    TAttr& a = line->Attrs[i];
    if (!(a.Flags & mask)) continue;
    const int32_t id = static_cast<int32_t>(a.Id);
    // Release's result is not used, so the character's id is cleared whether or not an item still
    // had it.
    Release(id);
    if ((a.Flags & Bit(afsIsObject)) && Engine && par) {
      // A span loses one tag: its partner goes too.
      const uint8_t code = line->Text ? line->Text[i] : 0;
      if (code == TextCodeObjectStart) Engine->MarkMatchingTagDeleted(true, par, id, i, line);
      else if (code == TextCodeObjectEnd) Engine->MarkMatchingTagDeleted(false, par, id, i, line);
    }
    a.Id = 0;
    // Characters are counted, not distinct ids: two characters holding id 7 release it twice and
    // give 2.
    ++count;
  }
  return count;
}

int32_t TWPCustomList::ReleaseParagraphIds(PTParagraph par, TOneWrtStyle bit) {
  if (!par) return 0;
  int32_t count = 0;
  for (PTLine line = par->FirstLine; line; line = line->Next) count += ReleaseLineIds(par, line, 0, line->Len, bit);
  return count;
}

// ---- the three lists of plain payloads ----

int32_t TWPInsertpointList::Add(const std::string& name, const std::string& text2, const std::string& text3,
                                int32_t number) {
  // Add leaves the new item (or, with ReuseCurrent, the reused one) current, and that is the item
  // the next line's GetCurrentData fills, overwriting any earlier payload.
  int32_t id = TWPCustomList::Add();
  *GetCurrentData() = {name, text2, text3, number};
  return id;
}
std::string TWPInsertpointList::GetItemName(const TWPListItem* item) const { return PayloadOf(item).Name; }
void TWPInsertpointList::SetItemName(TWPListItem* item, const std::string& text) { PayloadOf(item).Name = text; }
std::string TWPInsertpointList::GetText2(int32_t id) {
  const TWPInsertpoint* p = GetData(id);
  return p ? p->Text2 : std::string();
}
std::string TWPInsertpointList::GetText3(int32_t id) {
  const TWPInsertpoint* p = GetData(id);
  return p ? p->Text3 : std::string();
}
int32_t TWPInsertpointList::GetKind(int32_t id) {
  const TWPInsertpoint* p = GetData(id);
  return p ? p->Number : 0;
}

int32_t TWPTableList::Add(const std::string& name, const std::string& command, int32_t n1, int32_t n2,
                          int32_t n3) {
  int32_t id = TWPCustomList::Add();
  *GetCurrentData() = {name, command, n1, n2, n3};
  return id;
}
bool TWPTableList::GetTableInfo(int32_t id, int32_t& n1, int32_t& n2) {
  const TWPTable* t = GetData(id);
  n1 = t ? t->Number1 : 0;
  n2 = t ? t->Number2 : 0;
  return t != nullptr;
}
int32_t TWPTableList::GetNumber1(int32_t id) {
  const TWPTable* t = GetData(id);
  return t ? t->Number1 : 0;
}
int32_t TWPTableList::GetNumber2(int32_t id) {
  const TWPTable* t = GetData(id);
  return t ? t->Number2 : 0;
}
int32_t TWPTableList::GetNumber3(int32_t id) {
  const TWPTable* t = GetData(id);
  return t ? t->Number3 : 0;
}
void TWPTableList::SetNumber1(int32_t id, int32_t value) {
  if (TWPTable* t = GetData(id)) t->Number1 = value;
}
void TWPTableList::SetNumber2(int32_t id, int32_t value) {
  if (TWPTable* t = GetData(id)) t->Number2 = value;
}
void TWPTableList::SetNumber3(int32_t id, int32_t value) {
  if (TWPTable* t = GetData(id)) t->Number3 = value;
}
std::string TWPTableList::GetItemName(const TWPListItem* item) const { return PayloadOf(item).Name; }
void TWPTableList::SetItemName(TWPListItem* item, const std::string& text) { PayloadOf(item).Name = text; }

int32_t TWPFootnoteList::Add(const std::string& text, uint8_t flag, int32_t number) {
  // The payload holds Number before Flag, so the initializer takes the arguments out of their
  // parameter order.
  int32_t id = TWPCustomList::Add();
  *GetCurrentData() = {text, number, flag};
  return id;
}
std::string TWPFootnoteList::GetItemName(const TWPListItem* item) const { return PayloadOf(item).Text; }
void TWPFootnoteList::SetItemName(TWPListItem* item, const std::string& text) { PayloadOf(item).Text = text; }

}  // namespace kelvra
