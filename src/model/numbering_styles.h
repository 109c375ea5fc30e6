#pragma once
// The document's numbering styles. The engine resets them to the default set on creation and on
// every Clear; readers add the styles a document defines, renumbering reads them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvra {

class TWPRTFText;

class TWPRTFNumberingStyle {
 public:
  virtual ~TWPRTFNumberingStyle() = default;
  int32_t Number = 0;  // the style number paragraphs refer to
  std::string Name;
};

class TWPRTFNumberingStyleCollection {
 public:
  explicit TWPRTFNumberingStyleCollection(TWPRTFText* engine) : Engine(engine) {}
  virtual ~TWPRTFNumberingStyleCollection() = default;
  // Back to the default styles; the collection holds none until the default set is built.
  virtual void ResetToDefaults() { styles_.clear(); }
  TWPRTFNumberingStyle& Add();
  int Count() const { return static_cast<int>(styles_.size()); }
  TWPRTFNumberingStyle& Items(int index) const { return *styles_.at(static_cast<size_t>(index)); }

  TWPRTFText* Engine;

 private:
  std::vector<std::unique_ptr<TWPRTFNumberingStyle>> styles_;
};

}  // namespace kelvra
