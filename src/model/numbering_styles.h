#pragma once
// The document's numbering styles. A paragraph names its style by number (and its level within an
// outline group); the style says how the number is written. The engine resets the collection to
// the default set on creation and on every Clear; readers add the styles a document defines, and
// the renumbering pass gives every numbered paragraph its NumberValue.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/records.h"

namespace kelvra {

class TWPRTFText;
class TWPRTFNumberingStyleCollection;

// The kind of a number.
enum TWPNumberStyle : uint8_t {
  wp_none = 0,    // no number
  wp_bullet = 1,  // the text before alone
  wp_lg_a = 2,    // upper-case letters
  wp_a = 3,       // lower-case letters
  wp_lg_i = 4,    // upper-case roman
  wp_i = 5,       // lower-case roman
  wp_1 = 6,       // arabic
};

// TWPRTFNumberingStyleLocked: a set of these bits.
enum TWPRTFNumberingStyleLock : uint8_t {
  wpClearDoesNotDelete = 0x1,   // clearing the document keeps the style
  wpLoadDoesNotOverride = 0x2,  // readers keep the style's definition
};
using TWPRTFNumberingStyleLocked = uint8_t;

// Numbers below this are reserved for the six default styles.
constexpr int32_t FirstFreeNumberStyle = 20;
// Levels of an outline group.
constexpr int32_t NumberLevels = 9;

// The number written in the given kind: letters cycle after "zz", roman numerals count modulo 100
// and write their tens by repetition, decimal digits for arabic; empty for bullets and none.
std::string NumberToText(int32_t number, TWPNumberStyle kind);

class TWPRTFNumberingStyle;

// A field of a style that the collection's lookups are keyed by. Reading it reads the value;
// writing a different value tells the style, which keeps its collection's lookups in step, so
// that code changing a style in place needs to say nothing.
template <typename T>
class TStyleKeyField {
 public:
  TStyleKeyField(TWPRTFNumberingStyle& owner, T value) : owner_(&owner), value_(value) {}
  TStyleKeyField(const TStyleKeyField&) = delete;  // a copy would notify the wrong style
  TStyleKeyField& operator=(const TStyleKeyField& source) { return *this = source.value_; }
  TStyleKeyField& operator=(T value);
  operator T() const { return value_; }
  T Value() const { return value_; }

 private:
  friend class TWPRTFNumberingStyleCollection;
  TWPRTFNumberingStyle* owner_;
  T value_;
};

class TWPRTFNumberingStyle {
 public:
  // Made only by its collection, which gives it the next free automatic number.
  explicit TWPRTFNumberingStyle(TWPRTFNumberingStyleCollection& collection) : collection_(&collection) {}

  // TextB + the number in this style's kind + TextA.
  std::string FormatNumber(int32_t number) const;
  // The text a style list shows for this style (number, sample, group levels and notes).
  std::string GetDisplayName() const;
  // Copies the definition: everything but Counter, IndentLeft and IndentFirst.
  void Assign(const TWPRTFNumberingStyle& source);
  TWPRTFNumberingStyleCollection& Collection() const { return *collection_; }

  int32_t Counter = 0;  // scratch state of the renumbering pass; not copied
  std::string TextB;    // text before the number; for wp_bullet the bullet character(s)
  std::string TextA;    // text after the number
  std::string Font;     // empty = the font of the paragraph's first character
  TStyleKeyField<int32_t> Size{*this, 0};  // as the readers give it; 0 = none given
  TStyleKeyField<TWPNumberStyle> Style{*this, wp_none};
  TStyleKeyField<int32_t> Indent{*this, 0};  // least width of the number text, twips
  TStyleKeyField<bool> UsePrev{*this, false};  // in an outline group: prefix the numbers of the parent levels
  TWPRTFNumberingStyleLocked Locked = 0;
  TStyleKeyField<int32_t> Number{*this, 0};        // the value paragraphs carry in Number
  TStyleKeyField<int32_t> Group{*this, 0};         // outline group; 0 = simple list
  TStyleKeyField<int32_t> LevelInGroup{*this, 0};  // 1 to 9 within the group
  int32_t IndentLeft = 0;    // twips; readers give it to the paragraphs
  int32_t IndentFirst = 0;   // twips
  // The id of the RTF list whose level the style defines (0 = none); copied by Assign, not
  // compared by FindOrAddStyle, which matches styles by their look.
  TStyleKeyField<int32_t> ListId{*this, 0};
  // The number an outline level counts from after a reset (an RTF list level's start); copied
  // by Assign.
  int32_t StartAt = 1;
  // The whole label of an outline level that shows the numbers of the levels above it (UsePrev),
  // as an RTF list level's text gives it: bytes 0 to 8 stand for the numbers of levels 1 to 9,
  // each in its level's kind, every other byte for itself ("\x00.\x01" reads "II.A"). Empty: the
  // parent levels' own texts go before this level's. Copied by Assign.
  std::string LevelText;
  // A copy of another group's levels (an RTF list override's own copy of its list) counts with
  // that group: the group it copies, whose counters its levels share and whose paragraphs give
  // its labels the numbers of the levels above; 0 for a group of its own. Copied by Assign.
  int32_t ListGroup = 0;
  // A level of such a copy that counts on its own, from StartAt (the override gave it a start);
  // it restarts with the levels above it like any level of its list. Copied by Assign.
  bool OwnCount = false;

 private:
  friend class TWPRTFNumberingStyleCollection;
  template <typename T>
  friend class TStyleKeyField;
  // One of the key fields changed from its value before.
  void KeyChanged(const void* field, int32_t before);
  TWPRTFNumberingStyleCollection* collection_;
  bool indexed_ = false;  // in the collection's lookups (while they are valid)
  // The renumbering pass's reset stamp for Counter (simple lists): Counter counts only while it
  // carries the pass's current stamp. Scratch state like Counter; not copied.
  uint64_t counterStamp_ = 0;
};

class TWPRTFNumberingStyleCollection {
 public:
  explicit TWPRTFNumberingStyleCollection(TWPRTFText* engine) : Engine(engine) {}
  TWPRTFNumberingStyleCollection(const TWPRTFNumberingStyleCollection&) = delete;
  TWPRTFNumberingStyleCollection& operator=(const TWPRTFNumberingStyleCollection&) = delete;

  // A new style at the end, with Number := max(20, highest number + 1), so that it never takes
  // the number of a style already present.
  TWPRTFNumberingStyle& Add();
  int Count() const { return static_cast<int>(styles_.size()); }
  TWPRTFNumberingStyle& Items(int index) const { return *styles_.at(static_cast<size_t>(index)); }
  TWPRTFNumberingStyle& GetItem(int index) const { return Items(index); }
  void Delete(int index);
  void Clear() {
    styles_.clear();
    lookups_.Valid = false;
  }
  // Replaces the styles by copies of source's (numbers kept).
  void Assign(const TWPRTFNumberingStyleCollection& source);

  // number < 0: the first style of group 1 at level (any level when level <= 0); else the first
  // style with that number, moved to the style of the same group at level when one exists.
  TWPRTFNumberingStyle* FindStyle(int32_t number, int32_t level) const;
  TWPRTFNumberingStyle* GetStyleOfParagraph(const TParagraph& par) const {
    return FindStyle(par.Number, par.NumLevel);
  }
  // The number of the first style with exactly this definition (indent and size compared only
  // when positive, the font without regard to case), added when there is none.
  int32_t FindOrAddStyle(TWPNumberStyle kind, const std::string& textB, const std::string& textA,
                         const std::string& fontName, int32_t indent, int32_t size, bool usePrev, int32_t group,
                         int32_t level);
  // The style of group at level (1..9; anything else is 9), added when missing; nullptr for group <= 0.
  TWPRTFNumberingStyle* FindOrAddGroupLevel(int32_t group, int32_t level);
  // Fills LevelCache with the first style of group at each level 1..9; returns the levels filled.
  int CacheGroupLevels(int32_t group);
  // The highest Group of any style (0 without styles).
  int32_t HighestGroup() const;
  // Whether a style carries this ListId.
  bool ListIdUsed(int32_t listId) const;
  // Every style of ListId from takes ListId to.
  void ChangeListId(int32_t from, int32_t to);
  // Frees every style that clearing the document does not keep.
  void DeleteUnlockedStyles();
  // Removes the unlocked styles and adds the default set: styles 1 to 6, three symbol bullets and
  // the nine levels of group 1. With keepLocked, a collection that still holds locked styles gets
  // no default styles at all.
  void ResetToDefaults(bool keepLocked = true);

  // The renumbering pass over the chain from first: every counted numbered paragraph gets its
  // NumberValue. newEmptyPar is the empty paragraph that still counts in a simple list.
  void Renumber(PTParagraph first, PTParagraph newEmptyPar);
  // The number text of a paragraph and its style (nullptr for an unnumbered paragraph or a
  // missing style); outline styles with UsePrev are prefixed by the numbers of the parent levels.
  void NumberText(const TParagraph& par, TWPRTFNumberingStyle*& style, std::string& text);
  // A style's number, group, level, kind, indent, size and list id tell the lookups themselves
  // when they change. Code that changes the texts or font of a simple-list style in place says
  // so here, so that FindOrAddStyle sees the new look; an answer that no longer holds is noticed
  // by the lookup that meets it.
  void StylesChanged() { lookups_.Valid = false; }
  // Drops what NumberText remembers about earlier paragraphs. Needed only after a paragraph's
  // Number or NumLevel changed, or paragraphs were relinked, without a renumbering pass or a
  // paragraph being made or freed (each of which drops it anyway).
  void ForgetParentLevels() { parentMemos_.clear(); }

  // The component that answers for the collection (the host sets itself when it makes its
  // engine); not owned, nullptr when none.
  void* Owner = nullptr;
  void* GetOwner() const { return Owner; }
  TWPRTFText* Engine;
  // Styles of the group last cached by CacheGroupLevels, at index 1..9 (index 0 unused); valid
  // until the next call.
  std::array<TWPRTFNumberingStyle*, NumberLevels + 1> LevelCache{};

 private:
  // Where the parent-level walk of NumberText stood after an earlier paragraph of one group: for
  // each sought level, the nearest paragraph the walk would take its number from. A later
  // paragraph walks back only as far as that paragraph instead of to the start of the document,
  // so numbering every paragraph of a long outline stays linear.
  struct TParentMemo {
    int32_t Family = 0;        // the group whose paragraphs give the numbers (ListGroup or Group)
    uint16_t LevelsHeld = 0;   // bit n: the level cache it was built with held level n
    uint64_t StoreKey = 0;              // the engine's store state it was built in
    const TParagraph* At = nullptr;
    uint32_t AtId = 0;
    std::array<const TParagraph*, NumberLevels + 1> Parent{};  // by sought level 1..9
    std::array<uint8_t, NumberLevels + 1> ParentLevel{};        // the level Parent was taken at
    uint64_t LastUse = 0;
  };
  // By level 1..9, the paragraph whose number a parent level of par shows; nullptr for a level
  // that no paragraph gives.
  using TParentLevelPars = std::array<const TParagraph*, NumberLevels + 1>;
  void FindParentLevels(const TParagraph& par, const TWPRTFNumberingStyle& style, TParentLevelPars& parents);
  // Whether the style of this number is a level of the group family (the group itself or a copy
  // of it) that a paragraph numbered with it takes its counts from.
  bool LevelOfFamily(int32_t number, int32_t family) const;
  uint64_t StoreKey() const;

  // The first simple-list style of one look (kind, level, texts and font) for each way
  // FindOrAddStyle may ask: with or without an indent, with or without a size.
  struct TLookEntry {
    TWPRTFNumberingStyle* First = nullptr;
    std::unordered_map<int32_t, TWPRTFNumberingStyle*> ByIndent;
    std::unordered_map<int32_t, TWPRTFNumberingStyle*> BySize;
    std::map<std::pair<int32_t, int32_t>, TWPRTFNumberingStyle*> ByIndentAndSize;
  };
  // The lookups by number, by group and level, by look (FindOrAddStyle) and by list id, so that
  // a document of thousands of numbering definitions does not search the collection for each
  // one. Styles enter the index when the first lookup after their addition meets them (whoever
  // adds a style fills in its fields first, as this collection's own operations do); removing
  // styles rebuilds it, and so does a change of an indexed style's key field, which the field
  // reports (a list id is moved in place). A look is indexed for simple-list styles only: readers
  // rewrite the texts and font of outline levels as list tables define them, so styles of a group
  // are compared as they stand, among the few of their group and level.
  struct TLookupIndex {
    bool Valid = false;
    size_t Indexed = 0;  // styles_[0, Indexed) are in the index
    int32_t Highest = 0;
    int32_t HighestGroup = 0;
    TWPRTFNumberingStyle* FirstOfGroup1 = nullptr;
    std::unordered_map<int32_t, TWPRTFNumberingStyle*> ByNumber;  // the first style of each number
    std::map<std::pair<int32_t, int32_t>, std::vector<TWPRTFNumberingStyle*>> ByGroupLevel;  // Group != 0
    std::unordered_map<std::string, TLookEntry> ByLook;                                     // Group == 0
    std::unordered_map<int32_t, std::vector<TWPRTFNumberingStyle*>> ByListId;               // in no order
  };
  friend class TWPRTFNumberingStyle;
  TLookupIndex& Lookups() const;
  void ListIdChanged(TWPRTFNumberingStyle& style, int32_t before);
  TWPRTFNumberingStyle* FirstInGroup(int32_t group, int32_t level) const;

  int32_t DefaultIndent() const;
  std::vector<std::unique_ptr<TWPRTFNumberingStyle>> styles_;
  mutable TLookupIndex lookups_;
  std::vector<TParentMemo> parentMemos_;
  std::vector<const TParagraph*> walked_;  // scratch of PrefixParentLevels
  uint64_t memoUses_ = 0;
};

template <typename T>
TStyleKeyField<T>& TStyleKeyField<T>::operator=(T value) {
  if (value != value_) {
    const T before = value_;
    value_ = value;
    owner_->KeyChanged(this, static_cast<int32_t>(before));
  }
  return *this;
}

// Outline levels: Level is 0 at the top and more negative deeper.
// One level deeper (no lower bound); marks the paragraph for reformatting.
void OutlineLevelDown(TParagraph& par);
// One level up, never above 0; marks the paragraph for reformatting.
void OutlineLevelUp(TParagraph& par);
// Sets or clears the hidden-below-a-collapsed-level flag of every paragraph from first on: a
// collapsed paragraph hides the following deeper paragraphs up to the next one of its own or a
// higher level.
void ApplyOutlineVisibility(PTParagraph first);

}  // namespace kelvra
