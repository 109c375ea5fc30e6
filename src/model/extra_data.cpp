#include "model/extra_data.h"

#include "platform/text.h"

namespace kelvra {

TWPRTFExtraDataItem& TWPRTFExtraDataCollection::Add() {
  items_.push_back(std::make_unique<TWPRTFExtraDataItem>());
  return *items_.back();
}

TWPRTFExtraDataItem* TWPRTFExtraDataCollection::Find(const std::string& name) const {
  for (const auto& item : items_)
    if (SameText(item->Name, name)) return item.get();
  return nullptr;
}

void TWPRTFExtraDataCollection::ClearForNewDocument() {
  for (int i = Count() - 1; i >= 0; --i) {
    TWPRTFExtraDataItem& item = Items(i);
    if (!(item.Options & Bit(wpxDoNotClear))) item.ClearValue();
    if (!(item.Options & Bit(wpxDoNotRemoveOnClear))) Delete(i);
  }
}

}  // namespace kelvra
