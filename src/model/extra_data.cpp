/*
 * Named values a document carries: each item holds a name, a text or binary value and options. The
 * collection finds items by name with case ignored, adds them on demand, and on a new document
 * clears values and removes items according to each item's own options.
 */
#include "model/extra_data.h"

#include "platform/text.h"

namespace kelvra {

void TWPRTFExtraDataItem::Assign(const TWPRTFExtraDataItem& source) {
  if (&source == this) return;
  Name = source.Name;
  Text = source.Text;
  Mode = source.Mode;
  Options = source.Options;
  SubType = source.SubType;
  Data.clear();
  // Data is emptied first, so copying from a text item leaves no old bytes behind; bytes are
  // copied only in binary mode.
  if (Mode == 1) Data = source.Data;
}

std::string TWPRTFExtraDataItem::GetDisplayName() const {
  if (Mode == 0 && !Text.empty()) return Name + "= \"" + Text + "\"";
  if (Mode == 1 && !Data.empty()) return Name + " (" + std::to_string(Data.size()) + " Bytes)";
  return Name + " <empty>";
}

bool TWPRTFExtraDataItem::IsDocumentInfo() const {
  // SameText against the ten standard names, so a differently cased 'title' also counts as
  // document information.
  for (std::string_view n : DocumentInfoNames)
    if (SameText(Name, n)) return true;
  return false;
}

TWPRTFExtraDataItem& TWPRTFExtraDataCollection::Add() {
  items_.push_back(std::make_unique<TWPRTFExtraDataItem>());
  return *items_.back();
}

TWPRTFExtraDataItem* TWPRTFExtraDataCollection::Find(const std::string& name) const {
  for (const auto& item : items_)
    if (SameText(item->Name, name)) return item.get();
  return nullptr;
}

TWPRTFExtraDataItem* TWPRTFExtraDataCollection::FindItem(std::string_view name, uint8_t mode) const {
  for (const auto& item : items_)
    if (item->Mode == mode && SameText(item->Name, name)) return item.get();
  return nullptr;
}

std::string TWPRTFExtraDataCollection::GetItemText(std::string_view name) const {
  const TWPRTFExtraDataItem* item = FindItem(name, kTextMode);
  return item ? item->Text : std::string();
}

void TWPRTFExtraDataCollection::SetItemText(std::string_view name, std::string_view value) {
  if (TWPRTFExtraDataItem* item = FindItem(name, kTextMode)) {
    item->Text = value;
  } else if (!value.empty()) {
    TWPRTFExtraDataItem& added = Add();
    added.Name = name;
    added.Text = value;
  }
}

void TWPRTFExtraDataCollection::AddItemText(std::string_view name, std::string_view text, bool append) {
  if (TWPRTFExtraDataItem* item = FindItem(name, kTextMode)) {
    if (append) {
      item->Text.append(text);
    } else {
      item->Text = text;
    }
    return;
  }
  TWPRTFExtraDataItem& added = Add();
  added.Name = name;
  added.Text = text;
}

void TWPRTFExtraDataCollection::ClearForNewDocument() {
  // Walks backward so that Delete(i) never shifts an item that is still to be visited.
  for (int i = Count() - 1; i >= 0; --i) {
    TWPRTFExtraDataItem& item = Items(i);
    if (!(item.Options & Bit(wpxDoNotClear))) item.ClearValue();
    if (!(item.Options & Bit(wpxDoNotRemoveOnClear))) Delete(i);
  }
}

}  // namespace kelvra
