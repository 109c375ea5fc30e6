#pragma once
// The header and footer texts of a document: each item owns a paragraph chain of its own, built
// with the store's records and freed through the engine's store primitives.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/records.h"

namespace kelvra {

class TWPRTFText;

enum TWPPagePropertyKind : uint8_t { wpIsHeader = 0, wpIsFooter = 1 };
enum TWPPagePropertyRange : uint8_t {
  wpraOnAllPages, wpraOnOddPages, wpraOnEvenPages, wpraOnFirstPage, wpraOnLastPage,
  wpraNotOnFirstAndLastPages, wpraNamed, wpraIgnored
};

class TWPSpecialTextProperty {
 public:
  explicit TWPSpecialTextProperty(TWPRTFText* engine);
  virtual ~TWPSpecialTextProperty();
  TWPSpecialTextProperty(const TWPSpecialTextProperty&) = delete;
  TWPSpecialTextProperty& operator=(const TWPSpecialTextProperty&) = delete;

  TWPRTFText* Engine;
  uint8_t Locked = 0;
  int32_t TextHeight = 0;
  uint32_t SerialId;
  std::string Name;
  TWPPagePropertyKind Kind = wpIsHeader;
  TWPPagePropertyRange Range = wpraIgnored;
  PTParagraph Paragraphs = nullptr;  // first paragraph of the item's own chain; owned
};

class TWPHeaderFooterCollection {
 public:
  explicit TWPHeaderFooterCollection(TWPRTFText* engine) : Engine(engine) {}
  TWPSpecialTextProperty& Add();
  int Count() const { return static_cast<int>(items_.size()); }
  TWPSpecialTextProperty* Items(int index) const {
    return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)].get() : nullptr;
  }
  TWPSpecialTextProperty* Find(TWPPagePropertyRange range, TWPPagePropertyKind kind) const;
  void Clear() { items_.clear(); }

  TWPRTFText* Engine;

 private:
  std::vector<std::unique_ptr<TWPSpecialTextProperty>> items_;
};

}  // namespace kelvra
