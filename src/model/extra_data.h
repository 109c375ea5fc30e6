#pragma once
// Named values a document carries besides its text (document information, user properties).
// Clearing the document keeps or drops each item by its options.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra {

enum TWPRTFExtraSubType : uint8_t { wpxDefault, wpxString, wpxNumber, wpxBoolean, wpxDate };

enum TWPRTFExtraDataOption : uint8_t {
  wpxSaveToRTF, wpxLoadFromRTF, wpxDoNotClear, wpxDoNotRemoveOnClear, wpxInvisible
};
using TWPRTFExtraDataOptions = uint8_t;  // bit n = member n
constexpr TWPRTFExtraDataOptions Bit(TWPRTFExtraDataOption o) { return static_cast<uint8_t>(1u << o); }

// The standard document-information entries, as opposed to user properties.
inline constexpr std::array<std::string_view, 10> DocumentInfoNames{
    "Title", "Subject", "Author", "Keywords", "Operator",
    "DocComm", "Manager", "Company", "Category", "HLinkBase"};

class TWPRTFExtraDataItem {
 public:
  std::string Name;
  std::string Text;
  std::string Data;  // the value in binary mode
  uint8_t Mode = 0;  // 0 text, 1 binary
  TWPRTFExtraSubType SubType = wpxDefault;
  TWPRTFExtraDataOptions Options = Bit(wpxSaveToRTF) | Bit(wpxLoadFromRTF);

  virtual ~TWPRTFExtraDataItem() = default;
  // Copies name, text, mode, options and type; the bytes only when the copy is binary.
  void Assign(const TWPRTFExtraDataItem& source);
  virtual void ClearValue() {
    Text.clear();
    Data.clear();
  }
  // 'Name = "Text"', 'Name (n Bytes)' or 'Name <empty>' for the collection editor.
  std::string GetDisplayName() const;
  bool IsDocumentInfo() const;
};

class TWPRTFExtraDataCollection {
 public:
  static constexpr uint8_t kTextMode = 0;

  explicit TWPRTFExtraDataCollection(void* owner) : Owner(owner) {}
  TWPRTFExtraDataItem& Add();
  // First item of that name (ASCII case ignored) in any mode, or nullptr.
  TWPRTFExtraDataItem* Find(const std::string& name) const;
  // First item of that name and mode, or nullptr.
  TWPRTFExtraDataItem* FindItem(std::string_view name, uint8_t mode) const;
  std::string GetItemText(std::string_view name) const;
  // An empty value for a missing name adds nothing; for an existing one it empties the text.
  void SetItemText(std::string_view name, std::string_view value);
  // Adds the item even for an empty text; an existing one gets the text appended or replaced.
  void AddItemText(std::string_view name, std::string_view text, bool append);

  int Count() const { return static_cast<int>(items_.size()); }
  TWPRTFExtraDataItem& Items(int index) const { return *items_.at(static_cast<size_t>(index)); }
  TWPRTFExtraDataItem& GetItem(int index) const { return Items(index); }
  void Delete(int index) { items_.erase(items_.begin() + index); }
  void Clear() { items_.clear(); }
  // What clearing the document does, last item first: values go unless wpxDoNotClear, items
  // unless wpxDoNotRemoveOnClear.
  void ClearForNewDocument();
  void* GetOwner() const { return Owner; }

  void* Owner;  // the engine, or the host once it takes the collection over

 private:
  std::vector<std::unique_ptr<TWPRTFExtraDataItem>> items_;
};

}  // namespace kelvra
