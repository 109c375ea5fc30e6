#include "model/id_lists.h"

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

TWPListItem* TWPCustomList::AddItem() {
  TWPListItem* item = NewItem().release();
  item->Id = ++highestId_;
  item->Prev = last_;
  if (last_) last_->Next = item; else first_ = item;
  last_ = item;
  ++count_;
  current_ = item;
  currentId_ = item->Id;
  item->RefCount = 1;
  end_ = false;
  return item;
}

int32_t TWPCustomList::Release(int32_t id) {
  TWPListItem* item = FindItemById(id);
  if (!item) return 0;
  current_ = item;
  currentId_ = id;
  return --item->RefCount;
}

int32_t TWPCustomList::AddRef(int32_t id) {
  TWPListItem* item = FindItemById(id);
  return item ? ++item->RefCount : 0;
}

TWPListItem* TWPCustomList::FindItemById(int32_t id) {
  TWPListItem* found = nullptr;
  if (id <= 0) {
    found = nullptr;
  } else if (id == cachedId_) {
    found = cached_;
  } else if (last_ && last_->Id == id) {
    found = last_;
  } else if (cached_ && cached_->Next && cached_->Next->Id == id) {
    found = cached_->Next;
  } else if (cached_ && cached_->Prev && cached_->Prev->Id == id) {
    found = cached_->Prev;
  } else {
    for (TWPListItem* i = first_; i; i = i->Next)
      if (i->Id == id) { found = i; break; }
  }
  if (found) {
    cached_ = found;
    cachedId_ = id;
  }
  end_ = found == nullptr;
  return found;
}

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
  if (item->Prev) item->Prev->Next = item->Next; else first_ = item->Next;
  if (item->Next) item->Next->Prev = item->Prev; else last_ = item->Prev;
  if (item == current_) {
    current_ = item->Next ? item->Next : item->Prev;
    currentId_ = current_ ? current_->Id : 0;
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
  while (first_) DeleteItem(first_);
  highestId_ = 0;
  current_ = nullptr;
  currentId_ = 0;
  end_ = true;
}

int32_t TWPInsertpointList::Add(const std::string& name, const std::string& text2, const std::string& text3,
                                int32_t number) {
  int32_t id = TWPCustomList::Add();
  *GetCurrentData() = {name, text2, text3, number};
  return id;
}
std::string TWPInsertpointList::GetItemName(const TWPListItem* item) const {
  return static_cast<const Item*>(item)->Payload.Name;
}
void TWPInsertpointList::SetItemName(TWPListItem* item, const std::string& text) {
  static_cast<Item*>(item)->Payload.Name = text;
}

int32_t TWPTableList::Add(const std::string& name, const std::string& command, int32_t n1, int32_t n2,
                          int32_t n3) {
  int32_t id = TWPCustomList::Add();
  *GetCurrentData() = {name, command, n1, n2, n3};
  return id;
}
std::string TWPTableList::GetItemName(const TWPListItem* item) const {
  return static_cast<const Item*>(item)->Payload.Name;
}
void TWPTableList::SetItemName(TWPListItem* item, const std::string& text) {
  static_cast<Item*>(item)->Payload.Name = text;
}

int32_t TWPFootnoteList::Add(const std::string& text, uint8_t flag, int32_t number) {
  int32_t id = TWPCustomList::Add();
  *GetCurrentData() = {text, number, flag};
  return id;
}
std::string TWPFootnoteList::GetItemName(const TWPListItem* item) const {
  return static_cast<const Item*>(item)->Payload.Text;
}
void TWPFootnoteList::SetItemName(TWPListItem* item, const std::string& text) {
  static_cast<Item*>(item)->Payload.Text = text;
}

}  // namespace kelvra
