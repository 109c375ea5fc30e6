/*
 * Keeps the document's text-object entries in an id list and finds them by id, by object pointer,
 * by object name, by reference name and type, or by a point on the screen. Most lookups make the
 * entry they find current and leave no current entry on a miss, so callers such as
 * FindOrAddReference and FindObjectId read the result through GetCurrentData or CurrentId
 * afterwards. Name lookups go through an index that UpdateNameIndex extends with the entries
 * appended since the last lookup, and rebuilds from the start once FreeItem has marked it invalid.
 * Freeing an entry detaches it from its object, and once no other entry holds that object, lets
 * the object refuse to be freed.
 */
#include "model/text_objects.h"

#include <algorithm>

#include "model/rtf_text.h"
#include "model/wp_object.h"
#include "platform/text.h"

namespace kelvra {

TWPObjReferenceList::~TWPObjReferenceList() {
  // Objects go through FreeItem (events, shared objects) while this class still exists.
  OwnerFilter = 0;
  Clear();
}

std::string TWPObjReferenceList::GetItemName(const TWPListItem* item) const { return PayloadOf(item).Format; }

void TWPObjReferenceList::SetItemName(TWPListItem* item, const std::string& text) { PayloadOf(item).Format = text; }

int32_t TWPObjReferenceList::Release(int32_t id) {
  TWPListItem* item = FindItemById(id);
  // An unknown id returns 0 and leaves the base list untouched.
  if (!item) return 0;
  // The released entry is no longer where it was painted; the current entry may be another one.
  if (!SnapshotFlag) PayloadOf(item).Painted = 0;
  return TWPCustomList::Release(id);
}

PTTextObj TWPObjReferenceList::AddObject(std::shared_ptr<TWPObject> obj) {
  TWPListItem* item = AddItem();
  PayloadOf(item).Obj = std::move(obj);
  return &PayloadOf(item);
}

int32_t TWPObjReferenceList::FindOrAddReference(const std::string& name, int32_t type) {
  // Both branches leave the wanted entry current: FindReference makes the match current and
  // AddObject makes the new entry current. FindReference indexed the list before the add, so the
  // new entry enters the index only at the next lookup, by which time its Name and Type below are
  // set.
  if (!FindReference(name, type)) AddObject(nullptr);
  PTTextObj obj = GetCurrentData();
  obj->Name = name;
  obj->Type = type;
  return CurrentId();
}

// A plain walk that changes neither the current entry nor the name index.
bool TWPObjReferenceList::CollectKind(std::vector<PTTextObj>& list, uint8_t kind) const {
  bool any = false;
  for (TWPListItem* i = FirstItem(); i; i = i->Next) {
    TTextObj& obj = PayloadOf(i);
    if (obj.Kind != kind) continue;
    list.push_back(&obj);
    any = true;
  }
  return any;
}

void TWPObjReferenceList::CollectKindAmong(std::vector<PTTextObj>& list, uint8_t kind,
                                           const std::vector<TTextObj*>& candidates) {
  UpdateNameIndex();
  // Pairs of list position and entry. Sorting orders them by position, and equal pairs (a
  // candidate given twice) then sit side by side for unique to drop. Example: candidates {C, A, C}
  // at places A=0 and C=2 give (0,A), (2,C), (2,C), which leave A, C.
  std::vector<std::pair<size_t, PTTextObj>> found;
  for (TTextObj* obj : candidates) {
    const auto it = names_.Place.find(obj);
    // A pointer with no Place is not an entry of this list and is skipped.
    if (it != names_.Place.end() && obj->Kind == kind) found.emplace_back(it->second, obj);
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  for (const auto& [place, obj] : found) list.push_back(obj);
}

PTTextObj TWPObjReferenceList::FindByObject(const void* pointer) {
  TWPListItem* found = nullptr;
  // A null pointer matches nothing and clears the current entry.
  if (pointer)
    for (TWPListItem* i = FirstItem(); i && !found; i = i->Next)
      if (PayloadOf(i).Obj.get() == pointer || &PayloadOf(i) == pointer) found = i;
  MakeCurrent(found);
  return found ? &PayloadOf(found) : nullptr;
}

void TWPObjReferenceList::UpdateNameIndex() {
  TNameIndex& index = names_;
  // An invalid index is emptied and refilled from FirstItem, because a freed item may still sit in
  // it or in LastIndexed.
  if (!index.Valid) {
    index.ByTypeAndName.clear();
    index.ByObjName.clear();
    index.Place.clear();
    index.LastIndexed = nullptr;
    index.Valid = true;
  }
  for (TWPListItem* i = index.LastIndexed ? index.LastIndexed->Next : FirstItem(); i; i = i->Next) {
    const TTextObj& entry = PayloadOf(i);
    // The place is the number of entries indexed before this one, so the first entry gets 0. This
    // holds only because new entries are only appended after LastIndexed.
    index.Place.emplace(&entry, index.Place.size());
    if (!entry.Name.empty()) index.ByTypeAndName[TypeAndNameKey(entry.Type, entry.Name)].push_back(i);
    if (entry.Obj && !entry.Obj->ObjName.empty()) index.ByObjName[UpperCase(entry.Obj->ObjName)].push_back(i);
    index.LastIndexed = i;
  }
}

std::string TWPObjReferenceList::TypeAndNameKey(int32_t type, const std::string& name) {
  // Example: type 3 and "Intro" give "3:INTRO", so names that differ only in case share a key.
  return IntToStr(type) + ':' + UpperCase(name);
}

const std::vector<TWPListItem*>& TWPObjReferenceList::Candidates(
    const std::unordered_map<std::string, std::vector<TWPListItem*>>& index, const std::string& key) {
  // A missing key yields this static empty vector, so callers can loop without a copy or a null
  // check.
  static const std::vector<TWPListItem*> none;
  const auto it = index.find(key);
  return it != index.end() ? it->second : none;
}

PTTextObj TWPObjReferenceList::FindByObjName(const std::string& name) {
  UpdateNameIndex();
  TWPListItem* found = nullptr;
  for (TWPListItem* i : Candidates(names_.ByObjName, UpperCase(name)))
    if (const TWPObject* obj = PayloadOf(i).Obj.get(); obj && SameText(obj->ObjName, name)) {
      found = i;
      break;
    }
  MakeCurrent(found);
  return found ? &PayloadOf(found) : nullptr;
}

bool TWPObjReferenceList::FindReferences(const std::string& name, int32_t type, std::vector<int32_t>* list) {
  // A caller-given list is appended to, not cleared.
  if (!list) {
    References.clear();
    list = &References;
  }
  UpdateNameIndex();
  bool any = false;
  for (TWPListItem* i : Candidates(names_.ByTypeAndName, TypeAndNameKey(type, name))) {
    const TTextObj& obj = PayloadOf(i);
    // The index takes every named entry of any Kind, so Kind and Type are checked here. The
    // current entry is not changed.
    if (obj.Kind == TextObjKindField && obj.Type == type && SameText(obj.Name, name)) {
      list->push_back(i->Id);
      any = true;
    }
  }
  return any;
}

PTTextObj TWPObjReferenceList::FindReference(const std::string& name, int32_t type) {
  UpdateNameIndex();
  TWPListItem* found = nullptr;
  for (TWPListItem* i : Candidates(names_.ByTypeAndName, TypeAndNameKey(type, name))) {
    const TTextObj& obj = PayloadOf(i);
    if (obj.Kind == TextObjKindField && obj.Type == type && SameText(obj.Name, name)) {
      found = i;
      break;
    }
  }
  MakeCurrent(found);
  return found ? &PayloadOf(found) : nullptr;
}

int32_t TWPObjReferenceList::FindObjectId(const void* pointer) {
  // The current entry serves as a one-entry cache and is checked before the list walk.
  if (TWPListItem* c = GetCurrent(); c && pointer && (&PayloadOf(c) == pointer || PayloadOf(c).Obj.get() == pointer)) {
    MakeCurrent(c);
    return c->Id;
  }
  return FindByObject(pointer) ? CurrentId() : 0;
}

int32_t TWPObjReferenceList::HitTest(int32_t x, int32_t y) {
  auto holds = [x, y](const TTextObj& o) {
    // int64 keeps left plus width from overflowing. The rectangle is half-open: PaintRect {10, 20,
    // 5, 5} holds (14, 24) but not (15, 24).
    const int64_t left = o.PaintRect[0], top = o.PaintRect[1];
    return o.Painted && left <= x && x < left + o.PaintRect[2] && top <= y && y < top + o.PaintRect[3];
  };
  if (TWPListItem* c = GetCurrent(); c && PassesFilter(c) && holds(PayloadOf(c))) return c->Id;
  TWPListItem* found = nullptr;
  for (TWPListItem* i = FirstItem(); i && !found; i = i->Next)
    if (PassesFilter(i) && PayloadOf(i).Obj && holds(PayloadOf(i))) found = i;
  MakeCurrent(found);
  return found ? found->Id : 0;
}

std::unique_ptr<TWPListItem> TWPObjReferenceList::CopyItem(const TWPListItem& item) const {
  auto copy = TWPPayloadList<TTextObj>::CopyItem(item);
  // The copy's payload is otherwise the original's.
  PayloadOf(copy.get()).Obj.reset();  // a copy never shares the object
  return copy;
}

void TWPObjReferenceList::FreeItem(TWPListItem* item) noexcept {
  // The index may hold the item: it is built afresh on the next lookup.
  names_.Valid = false;
  // Freeing never raises: whatever fails on the way, the item's memory still goes.
  try {
    TTextObj& entry = PayloadOf(item);
    // The object is taken out before the list search, so this entry does not count as a sharer.
    std::shared_ptr<TWPObject> obj = std::move(entry.Obj);
    entry.Obj.reset();
    if (obj) {
      // Drops the entry from the engine's window list, which holds entries by address.
      if (Engine) std::erase(Engine->ObjectWindows, &entry);
      // The back-pointer is cleared only when it names this entry, since another entry may be the
      // one showing the object.
      if (obj->TextObject == &entry) obj->TextObject = nullptr;
      // The item is unlinked already. Only an object with further owners can be another
      // entry's, so the list is searched only then.
      bool shared = false;
      if (obj.use_count() > 1)
        for (TWPListItem* i = FirstItem(); i && !shared; i = i->Next) shared = PayloadOf(i).Obj == obj;
      if (!shared) {
        bool canFree = true;
        // The handler may set canFree to false to keep the object alive.
        if (obj->OnQueryFree) obj->OnQueryFree(obj.get(), canFree);
        if (!canFree) {
          // Kept: the engine holds the object from now on and frees it with its owned objects.
          if (Engine) Engine->OwnedObjects.push_back(std::move(obj));
        } else if (Engine && Engine->HostComponent && !Engine->HostDestroying && Engine->OnTextObjectDestroying) {
          // Otherwise the local pointer is the last one and drops the object when this block ends.
          Engine->OnTextObjectDestroying(Engine->HostComponent, obj.get());
        }
      }
    }
  } catch (...) {
  }
  // Runs outside the try, so the item is freed even when the steps above throw.
  TWPCustomList::FreeItem(item);
}

}  // namespace kelvra
