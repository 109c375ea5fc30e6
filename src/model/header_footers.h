#pragma once
// The header and footer texts of a document: each item owns a paragraph chain of its own, built
// with the store's records and freed through the engine's store primitives. The engine edits the
// body or, for a while, one item's chain (by switching its edit target or by locking itself onto
// the item); the page printer asks for every page which header and footer belong to it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/records.h"
#include "platform/persistent.h"

namespace kelvra {

class TStream;
class TWPRTFText;
class TWPHeaderFooterCollection;
class TWPSpecialTextProperty;

enum TWPPagePropertyKind : uint8_t { wpIsHeader = 0, wpIsFooter = 1 };
// Odd and even count pages from 1: the page with index 0 is odd.
enum TWPPagePropertyRange : uint8_t {
  wpraOnAllPages, wpraOnOddPages, wpraOnEvenPages, wpraOnFirstPage, wpraOnLastPage,
  wpraNotOnFirstAndLastPages, wpraNamed, wpraIgnored
};

// The item's text as a streamed binary property "Data" (RTF of the chain).
class TWPSpecialTextPropertyContents : public TPersistent {
 public:
  explicit TWPSpecialTextPropertyContents(TWPSpecialTextProperty* item) : Item(item) {}
  std::string ClassName() const override { return "TWPSpecialTextPropertyContents"; }

  void DefineProperties(TFiler& filer) override;
  // Another contents object: its bytes; an engine that can write RTF: its whole text.
  void Assign(const TPersistent& source) override;

  // ---- virtual operations after those of TPersistent ----
  // Replaces the item's text by the RTF in the stream (nothing when the engine cannot read RTF).
  virtual void ReadData(TStream& stream);
  // Writes the item's chain as RTF (nothing without a chain or an engine that can write RTF).
  virtual void WriteData(TStream& stream);

  std::string GetAsString();
  void SetAsString(const std::string& bytes);

  TWPSpecialTextProperty* Item;  // refers
};

// What the engine's edit state was before it was locked onto an item.
struct TWPEngineSavedState {
  PTParagraph SelStartPar = nullptr, SelEndPar = nullptr;
  PTLine SelStartLine = nullptr, SelEndLine = nullptr;
  int32_t SelStartPos = 0, SelEndPos = 0;
  uint8_t SelMode = 0;
  uint8_t SelReversed = 0;
  int32_t SelCellCount = 0;
  PTParagraph CursorPar = nullptr;
  PTLine CursorLine = nullptr;
  int32_t CursorPos = 0;
  PTParagraph FirstPar = nullptr;
};

class TWPSpecialTextProperty : public TPersistent {
 public:
  explicit TWPSpecialTextProperty(TWPHeaderFooterCollection& collection);
  ~TWPSpecialTextProperty() override;
  std::string ClassName() const override { return "TWPSpecialTextProperty"; }

  // Another item's or a contents object's text, an engine's whole text.
  void Assign(const TPersistent& source) override;
  // Assign(nil): the text goes.
  void AssignNil() { ClearText(); }
  void ClearText();
  // The item takes ownership of the chain (readers hand a parsed header or footer over this way).
  void SetParagraphs(PTParagraph chain);
  // No chain, or one paragraph whose only line holds no characters.
  bool IsEmpty() const;
  // TextHeight := the heights of every line of the chain (a table row counts with its tallest
  // cell), or more where a picture placed in the text reaches lower; PlacedHeight := how far
  // those pictures reach.
  void UpdateTextHeight();
  // 1 makes the engine edit this item's chain; 0 gives the chain back to the item and restores
  // the engine. Raises EWPEngineModeError when the engine is locked already.
  void SetEngineLock(uint8_t lock);

  TWPSpecialTextPropertyContents& RtfText() { return *Contents; }
  // nullptr clears the text; otherwise the other contents' bytes are copied in.
  void SetRtfText(TWPSpecialTextPropertyContents* contents);

  TWPRTFText* Engine;  // refers
  std::unique_ptr<TWPSpecialTextPropertyContents> Contents;
  TWPEngineSavedState SavedState;
  uint8_t Locked = 0;
  int32_t TextHeight = 0;  // layout units, valid after UpdateTextHeight
  int32_t PlacedHeight = 0;  // layout units below the text's top; 0 without placed pictures
  int32_t LinesCut = 0;      // lines of the text the page printer cut, the most on one page
  uint32_t SerialId;
  std::string Name;
  TWPPagePropertyKind Kind = wpIsHeader;
  TWPPagePropertyRange Range = wpraIgnored;
  PTParagraph Paragraphs = nullptr;  // first paragraph of the item's own chain; owned
};

class TWPHeaderFooterCollection {
 public:
  explicit TWPHeaderFooterCollection(TWPRTFText* engine) : Engine(engine) {}
  TWPHeaderFooterCollection(const TWPHeaderFooterCollection&) = delete;
  TWPHeaderFooterCollection& operator=(const TWPHeaderFooterCollection&) = delete;

  TWPSpecialTextProperty& Add();
  int Count() const { return static_cast<int>(items_.size()); }
  TWPSpecialTextProperty* Items(int index) const {
    return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)].get() : nullptr;
  }
  TWPSpecialTextProperty* GetItem(int index) const { return Items(index); }
  // First item in collection order with that range and kind.
  TWPSpecialTextProperty* Find(TWPPagePropertyRange range, TWPPagePropertyKind kind) const;
  // Frees one item (a no-op for an item of another collection).
  void Delete(TWPSpecialTextProperty* item);
  void Clear() { items_.clear(); }

  void SetOwner(void* owner) { owner_ = owner; }
  void* GetOwner() const { return owner_; }

  TWPRTFText* Engine;

 private:
  std::vector<std::unique_ptr<TWPSpecialTextProperty>> items_;
  void* owner_ = nullptr;  // the printing host component
};

}  // namespace kelvra
