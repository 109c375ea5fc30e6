#pragma once
// The document's object list: every embedded object, field, reference and bookmark of the text,
// kept once under a positive id that the object codes (1, 2, 3) carry in their attribute entry.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/id_lists.h"
#include "model/records.h"

namespace kelvra {

class TWPObject;
class TWPRTFText;

struct TTextObj {
  uint8_t Kind = 0;  // 0 in the text flow, 1 placed at its paragraph, 2 on the page, 3 field or reference
  int32_t Type = 0;  // for Kind 3: 1 bookmark, 3 page reference, other values fields
  // Several entries may show the same object; the object goes when the last entry does.
  std::shared_ptr<TWPObject> Obj;
  int32_t Value = 0;
  std::string Format;  // page reference: the number's format (empty = "%d"); other fields: extra text
  std::string Name;    // bookmark or reference target
  int32_t Width = 0;   // twips
  int32_t Height = 0;  // twips
  uint8_t PositionMode = 0;
  uint8_t Wrap = 0;
  int32_t RelX = 0;
  int32_t RelY = 0;
  int32_t PaintRect[4] = {0, 0, 0, 0};  // left, top, width, height in layout units
  uint8_t StartTagSet = 0;
  uint8_t EndTagSet = 0;
  uint8_t Painted = 0;  // hit tests consider only painted entries
  int32_t ParTop = 0;
  int32_t ParLeft = 0;  // layout units: the left of the text the object is placed in (a cell's), from the text area's
  // A markup float (1 left, 2 right, 3 centred) keeps clear of the floats placed before it; 0:
  // the object stands at the offsets the document gives it.
  uint8_t FloatSide = 0;
  uint8_t PaintSeen = 0;
  // A picture its header or footer had no room for, or one placed wholly off the sheet: neither
  // placed nor painted.
  uint8_t LeftOut = 0;
  // A size and offsets, in twips.
  struct TBox {
    int32_t Width = 0, Height = 0, RelX = 0, RelY = 0;
  };
  // A picture of a header or footer: its box before its item's lines first made it give way.
  // Each layout of the item starts from it.
  std::optional<TBox> HeaderFooterGiven;
  TBox Box() const { return {Width, Height, RelX, RelY}; }
  void SetBox(const TBox& box) {
    Width = box.Width;
    Height = box.Height;
    RelX = box.RelX;
    RelY = box.RelY;
  }
  PTParagraph Par = nullptr;
  PTLine Line = nullptr;
  int32_t CharIndex = 0;
};
using PTTextObj = TTextObj*;

// Text object kinds and the reference types the engine itself interprets.
constexpr uint8_t TextObjKindField = 3;
constexpr int32_t TextObjTypeBookmark = 1;
constexpr int32_t TextObjTypePageRef = 3;

// Entries that become current by a lookup are also the lookup cache; a lookup that finds nothing
// leaves no current item.
class TWPObjReferenceList final : public TWPPayloadList<TTextObj> {
 public:
  explicit TWPObjReferenceList(TWPRTFText* engine) { Engine = engine; }
  ~TWPObjReferenceList() override;

  // The name the id-list lookups use is the entry's Format.
  std::string GetItemName(const TWPListItem* item) const override;
  void SetItemName(TWPListItem* item, const std::string& text) override;
  // Also clears the released entry's Painted flag unless SnapshotFlag is set.
  int32_t Release(int32_t id) override;

  PTTextObj FindObjectById(int32_t id) { return GetData(id); }
  // A new entry (fresh id, current) holding the object; all other fields zero.
  PTTextObj AddObject(std::shared_ptr<TWPObject> obj);
  // The id of the reference of that name and type, added (with Name and Type set) when missing.
  int32_t FindOrAddReference(const std::string& name, int32_t type);
  // Appends every entry of that Kind in list order; true when any.
  bool CollectKind(std::vector<PTTextObj>& list, uint8_t kind) const;
  // Appends the entries of that Kind among candidates, each once, in list order (what
  // CollectKind gives, less the entries that are not candidates); pointers that are no entry of
  // the list are passed over.
  void CollectKindAmong(std::vector<PTTextObj>& list, uint8_t kind, const std::vector<TTextObj*>& candidates);
  // The first entry whose object is pointer or which is itself pointer.
  PTTextObj FindByObject(const void* pointer);
  // The first entry whose object has that object name (ASCII case ignored).
  PTTextObj FindByObjName(const std::string& name);
  // Appends the ids of all references (Kind 3) of that type and name (ASCII case ignored) to
  // list, or to References (emptied first) when list is nullptr; true when any.
  bool FindReferences(const std::string& name, int32_t type, std::vector<int32_t>* list);
  PTTextObj FindReference(const std::string& name, int32_t type);
  // The id of the entry that is pointer or holds it as its object; 0 when none.
  int32_t FindObjectId(const void* pointer);
  // The id of the painted object entry whose PaintRect holds the point; 0 when none.
  int32_t HitTest(int32_t x, int32_t y);

  // The lookups by name find entries through an index that takes an entry's Name and Type and
  // its object's ObjName when a lookup first meets the entry after it was added (whoever adds an
  // entry fills it in first, as the readers do). Code that renames an entry later, gives it
  // another type or another object, says so here.
  void NamesChanged() { names_.Valid = false; }

  uint8_t SnapshotFlag = 0;
  std::vector<int32_t> References;  // FindReferences' own result list

 protected:
  std::unique_ptr<TWPListItem> CopyItem(const TWPListItem& item) const override;
  void FreeItem(TWPListItem* item) noexcept override;

 private:
  bool PassesFilter(const TWPListItem* item) const { return !OwnerFilter || item->Owner == OwnerFilter; }
  // Entries by Type and upper-case Name and by upper-case object name, each in list order: a
  // document of many bookmarks or named objects looks each one up without walking the list, and
  // one of many page references to one bookmark finds the bookmark without passing the others.
  struct TNameIndex {
    bool Valid = false;
    TWPListItem* LastIndexed = nullptr;  // entries after it are not in the index yet
    std::unordered_map<std::string, std::vector<TWPListItem*>> ByTypeAndName, ByObjName;
    std::unordered_map<const TTextObj*, size_t> Place;  // each entry's place in the list
  };
  static std::string TypeAndNameKey(int32_t type, const std::string& name);
  // The index brought up to the end of the list (rebuilt after entries were removed).
  void UpdateNameIndex();
  // The candidates for a key: every entry indexed under it, in list order.
  const std::vector<TWPListItem*>& Candidates(
      const std::unordered_map<std::string, std::vector<TWPListItem*>>& index, const std::string& key);
  TNameIndex names_;
};

// The page number written by a reference's format text, which comes from the document: exactly
// one integer conversion %[0:][-][width][.precision]d (or u, x) and "%%"; nullopt for anything
// else, so the caller writes the plain number.
std::optional<std::string> FormatPageNumber(std::string_view format, int32_t number);

}  // namespace kelvra
