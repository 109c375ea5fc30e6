#include "model/text_objects.h"

#include "platform/text.h"

namespace kelvra {

std::string TWPObjReferenceList::GetItemName(const TWPListItem* item) const {
  return static_cast<const Item*>(item)->Payload.Format;
}

void TWPObjReferenceList::SetItemName(TWPListItem* item, const std::string& text) {
  static_cast<Item*>(item)->Payload.Format = text;
}

int32_t TWPObjReferenceList::Release(int32_t id) {
  int32_t count = TWPCustomList::Release(id);
  if (!SnapshotFlag)
    if (PTTextObj obj = GetCurrentData()) obj->Painted = 0;
  return count;
}

PTTextObj TWPObjReferenceList::AddObject(std::shared_ptr<TWPObject> obj) {
  Add();
  PTTextObj entry = GetCurrentData();
  entry->Obj = std::move(obj);
  return entry;
}

PTTextObj TWPObjReferenceList::FindReference(const std::string& name, int32_t type) {
  for (TWPListItem* item = First(); item; item = Next()) {
    TTextObj& obj = static_cast<Item*>(item)->Payload;
    if (obj.Kind == 3 && obj.Type == type && SameText(obj.Name, name)) return &obj;
  }
  return nullptr;
}

int32_t TWPObjReferenceList::FindOrAddReference(const std::string& name, int32_t type) {
  if (!FindReference(name, type)) AddObject(nullptr);
  PTTextObj obj = GetCurrentData();
  obj->Name = name;
  obj->Type = type;
  return CurrentId();
}

void TWPObjReferenceList::FreeItem(TWPListItem* item) noexcept {
  // The shared object pointer frees the object with its last entry; freeing never raises.
  try {
    static_cast<Item*>(item)->Payload.Obj.reset();
  } catch (...) {
  }
  TWPCustomList::FreeItem(item);
}

}  // namespace kelvra
