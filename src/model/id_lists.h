#pragma once
// Lists of items under positive ids with reference counts: insert points, tables, footnotes and
// (in text_objects.h) text objects. Characters and cell records refer to items by id, so ids grow
// by one per item and are never reused until Clear.
#include <cstdint>
#include <memory>
#include <string>

namespace kelvra {

struct TWPListItem {
  virtual ~TWPListItem() = default;
  TWPListItem* Next = nullptr;
  TWPListItem* Prev = nullptr;
  int32_t Id = 0;
  TWPListItem* Data = nullptr;  // item of another list this one was copied from
  int32_t RefCount = 0;
  uint8_t Mark = 0;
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
  int32_t Add() { return AddItem()->Id; }
  TWPListItem* AddItem();
  virtual int32_t Release(int32_t id);
  TWPListItem* First();
  TWPListItem* Prior();
  TWPListItem* Next();
  TWPListItem* Last();
  TWPListItem* GetCurrent() const { return current_; }

  TWPListItem* FindItemById(int32_t id);
  void SetCurrent(int32_t id);
  int32_t CurrentId() const { return currentId_; }
  std::string GetName(int32_t id);
  void SetName(int32_t id, const std::string& text);
  int32_t FindName(const std::string& text);  // ignores ASCII case; 0 when none
  int32_t AddRef(int32_t id);
  void DeleteItem(TWPListItem* item);
  void Clear();
  int32_t Count() const { return count_; }
  int32_t HighestId() const { return highestId_; }
  bool EndOfList() const { return end_; }

 protected:
  // A new zero item of the list's payload type.
  virtual std::unique_ptr<TWPListItem> NewItem() const = 0;
  // Releases what the item owns besides its memory; never raises.
  virtual void FreeItem(TWPListItem* item) noexcept;

 private:
  TWPListItem* first_ = nullptr;
  TWPListItem* last_ = nullptr;
  TWPListItem* current_ = nullptr;
  int32_t currentId_ = 0;
  int32_t highestId_ = 0;
  int32_t count_ = 0;
  bool end_ = true;
  int32_t cachedId_ = -1;
  TWPListItem* cached_ = nullptr;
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

 protected:
  std::unique_ptr<TWPListItem> NewItem() const override { return std::make_unique<Item>(); }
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
