#pragma once
// Named values a document carries besides its text (document information, user properties).
// Clearing the document keeps or drops each item by its options.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvra {

enum TWPRTFExtraSubType : uint8_t { wpxDefault, wpxString, wpxNumber, wpxBoolean, wpxDate };

enum TWPRTFExtraDataOption : uint8_t {
  wpxSaveToRTF, wpxLoadFromRTF, wpxDoNotClear, wpxDoNotRemoveOnClear, wpxInvisible
};
using TWPRTFExtraDataOptions = uint8_t;  // bit n = member n
constexpr TWPRTFExtraDataOptions Bit(TWPRTFExtraDataOption o) { return static_cast<uint8_t>(1u << o); }

class TWPRTFExtraDataItem {
 public:
  std::string Name;
  std::string Text;
  std::string Data;  // the value in binary mode
  uint8_t Mode = 0;  // 0 text, 1 binary
  TWPRTFExtraSubType SubType = wpxDefault;
  TWPRTFExtraDataOptions Options = Bit(wpxSaveToRTF) | Bit(wpxLoadFromRTF);

  virtual ~TWPRTFExtraDataItem() = default;
  virtual void ClearValue() {
    Text.clear();
    Data.clear();
  }
};

class TWPRTFExtraDataCollection {
 public:
  explicit TWPRTFExtraDataCollection(void* owner) : Owner(owner) {}
  TWPRTFExtraDataItem& Add();
  // First item of that name (ASCII case ignored), or nullptr.
  TWPRTFExtraDataItem* Find(const std::string& name) const;
  int Count() const { return static_cast<int>(items_.size()); }
  TWPRTFExtraDataItem& Items(int index) const { return *items_.at(static_cast<size_t>(index)); }
  void Delete(int index) { items_.erase(items_.begin() + index); }
  void Clear() { items_.clear(); }
  // What clearing the document does, last item first: values go unless wpxDoNotClear, items
  // unless wpxDoNotRemoveOnClear.
  void ClearForNewDocument();

  void* Owner;  // the engine, or the host once it takes the collection over

 private:
  std::vector<std::unique_ptr<TWPRTFExtraDataItem>> items_;
};

}  // namespace kelvra
