#pragma once
// Lists of items under positive ids with reference counts: insert points, tables, footnotes and
// (in text_objects.h) text objects. Characters and cell records refer to items by id, so ids grow
// by one per item and are never reused until Clear.
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>

#include "model/records.h"

namespace kelvra {

class TWPRTFText;

struct TWPListItem {
  virtual ~TWPListItem() = default;
  TWPListItem* Next = nullptr;
  TWPListItem* Prev = nullptr;
  int32_t Id = 0;
  const TWPListItem* Data = nullptr;  // item of another list this one was copied from (never owned)
  int32_t RefCount = 0;
  uint8_t Mark = 0;  // bit 0: layout mark, cleared by ClearMarks
  uint32_t Owner = 0;
};

class TWPCustomList {
 public:
  TWPCustomList() = default;
  TWPCustomList(const TWPCustomList&) = delete;
  TWPCustomList& operator=(const TWPCustomList&) = delete;
  virtual ~TWPCustomList();

  virtual std::string GetItemName(const TWPListItem*) const { return {}; }
  virtual void SetItemName(TWPListItem*, const std::string&) {}

  // A new item under the next id; it becomes current. With ReuseCurrent set and a current item,
  // that item's id instead.
  int32_t Add();
  TWPListItem* AddItem();
  // Deletes the last item; returns the new last item (nullptr for an empty list).
  TWPListItem* DeleteLast();
  // One reference less; with AutoFree an item whose count drops below 0 is deleted. 0 for an
  // unknown id.
  virtual int32_t Release(int32_t id);
  // Replaces the items by copies of source's items (ids, marks, owners and payloads kept).
  // Raises EWPEngineModeError for a list of another item kind, leaving this list unchanged.
  void Assign(const TWPCustomList& source);
  TWPListItem* First();
  TWPListItem* Prior();  // the last item when there is no current one; leaves the end flag
  TWPListItem* Next();   // the first item when there is no current one
  TWPListItem* Last();
  TWPListItem* GetCurrent() const { return current_; }

  // The item of id (nullptr for an unknown or non-positive id); sets the end flag to the miss.
  TWPListItem* FindItemById(int32_t id);
  void SetCurrent(int32_t id);
  int32_t CurrentId() const { return currentId_; }
  std::string GetName(int32_t id);
  void SetName(int32_t id, const std::string& text);
  int32_t FindName(const std::string& text);  // ignores ASCII case; 0 (cursor kept) when none
  int32_t AddRef(int32_t id);
  // A copy of an item of another list of the same kind under a fresh id; FindData maps back.
  int32_t AddData(const TWPListItem* source);
  int32_t FindData(const TWPListItem* source) const;
  void DeleteItem(TWPListItem* item);
  // Deletes every item (only those of the filtered owner while OwnerFilter is set).
  void Clear();
  void ClearMarks();
  // Releases the ids that the characters from..to-1 of a line hold under the style bit and
  // clears them; a removed span tag of an object list marks its partner tag for deletion.
  // Returns the number of ids released.
  int32_t ReleaseLineIds(PTParagraph par, PTLine line, int32_t from, int32_t to, TOneWrtStyle bit);
  int32_t ReleaseParagraphIds(PTParagraph par, TOneWrtStyle bit);

  int32_t Count() const { return count_; }
  // The first item, for walks that must not move the cursor.
  TWPListItem* FirstItem() const { return first_; }
  int32_t HighestId() const { return highestId_; }
  bool EndOfList() const { return end_; }

  // Options; nothing in the conversion sets them.
  uint32_t OwnerFilter = 0;   // 0 = all items
  bool ReuseCurrent = false;  // Add returns the current item instead of making one
  bool AutoFree = false;      // Release deletes an item whose count drops below 0
  // The engine whose text refers to the items; set only for the text-object list.
  TWPRTFText* Engine = nullptr;

 protected:
  // A new zero item of the list's payload type.
  virtual std::unique_ptr<TWPListItem> NewItem() const = 0;
  // The kind of item the list holds; lists of different kinds cannot be assigned to each other.
  virtual const std::type_info& ItemType() const = 0;
  // A new item with the id, mark and owner of item (payload lists copy the payload too).
  virtual std::unique_ptr<TWPListItem> CopyItem(const TWPListItem& item) const;
  // Releases what the item owns besides its memory, then the item; never raises.
  virtual void FreeItem(TWPListItem* item) noexcept;
  // Makes item (or nothing) the current and the cached item.
  void MakeCurrent(TWPListItem* item);

 private:
  void Link(TWPListItem* item);

  TWPListItem* first_ = nullptr;
  TWPListItem* last_ = nullptr;
  TWPListItem* current_ = nullptr;
  int32_t currentId_ = 0;
  int32_t highestId_ = 0;
  int32_t count_ = 0;
  bool end_ = true;
  int32_t cachedId_ = -1;
  TWPListItem* cached_ = nullptr;
  // The first item of each id, kept in step by linking and deleting, so that a lookup the
  // cache cannot answer costs no walk: a document holds many ids (the anchors of placed
  // objects, bookmarks whose codes left the text) that are looked up out of list order.
  std::unordered_map<int32_t, TWPListItem*> byId_;
};

// Typed access to the payload of a list whose items are TWPListItemOf<P>.
template <class P>
struct TWPListItemOf : TWPListItem {
  P Payload{};
};

template <class P>
class TWPPayloadList : public TWPCustomList {
 public:
  using Item = TWPListItemOf<P>;
  P* GetData(int32_t id) {
    auto* item = static_cast<Item*>(FindItemById(id));
    return item ? &item->Payload : nullptr;
  }
  P* GetCurrentData() const {
    auto* item = static_cast<Item*>(GetCurrent());
    return item ? &item->Payload : nullptr;
  }
  static P& PayloadOf(TWPListItem* item) { return static_cast<Item*>(item)->Payload; }
  static const P& PayloadOf(const TWPListItem* item) { return static_cast<const Item*>(item)->Payload; }

 protected:
  std::unique_ptr<TWPListItem> NewItem() const override { return std::make_unique<Item>(); }
  const std::type_info& ItemType() const override { return typeid(Item); }
  std::unique_ptr<TWPListItem> CopyItem(const TWPListItem& item) const override {
    auto copy = TWPCustomList::CopyItem(item);
    PayloadOf(copy.get()) = PayloadOf(&item);
    return copy;
  }
};

struct TWPInsertpoint {
  std::string Name;
  std::string Text2;
  std::string Text3;
  int32_t Number = 0;
};

class TWPInsertpointList final : public TWPPayloadList<TWPInsertpoint> {
 public:
  int32_t Add(const std::string& name, const std::string& text2, const std::string& text3, int32_t number);
  std::string GetItemName(const TWPListItem* item) const override;
  void SetItemName(TWPListItem* item, const std::string& text) override;
  std::string GetText2(int32_t id);
  std::string GetText3(int32_t id);
  int32_t GetKind(int32_t id);
};

struct TWPTable {
  std::string Name;
  std::string Command;
  int32_t Number1 = 0;
  int32_t Number2 = 0;
  int32_t Number3 = 0;
};

class TWPTableList final : public TWPPayloadList<TWPTable> {
 public:
  int32_t Add(const std::string& name, const std::string& command, int32_t n1, int32_t n2, int32_t n3);
  TWPTable* GetTable(int32_t id) { return GetData(id); }
  TWPTable* GetCurrentTable() const { return GetCurrentData(); }
  // Numbers 1 and 2 of the table; false with both 0 for an unknown id.
  bool GetTableInfo(int32_t id, int32_t& n1, int32_t& n2);
  int32_t GetNumber1(int32_t id);
  int32_t GetNumber2(int32_t id);
  int32_t GetNumber3(int32_t id);
  void SetNumber1(int32_t id, int32_t value);
  void SetNumber2(int32_t id, int32_t value);
  void SetNumber3(int32_t id, int32_t value);
  std::string GetItemName(const TWPListItem* item) const override;
  void SetItemName(TWPListItem* item, const std::string& text) override;
};

struct TWPFootnote {
  std::string Text;
  int32_t Number = 0;
  uint8_t Flag = 0;
};

class TWPFootnoteList final : public TWPPayloadList<TWPFootnote> {
 public:
  int32_t Add(const std::string& text, uint8_t flag, int32_t number);
  std::string GetItemName(const TWPListItem* item) const override;
  void SetItemName(TWPListItem* item, const std::string& text) override;
};

}  // namespace kelvra
