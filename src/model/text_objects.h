#pragma once
// The document's object list: every embedded object, field, reference and bookmark of the text,
// kept once under a positive id that the object codes (1, 2, 3) carry in their attribute entry.
#include <cstdint>
#include <memory>
#include <string>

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
  std::string Format;
  std::string Name;
  int32_t Width = 0;   // twips
  int32_t Height = 0;  // twips
  uint8_t PositionMode = 0;
  uint8_t Wrap = 0;
  int32_t RelX = 0;
  int32_t RelY = 0;
  int32_t PaintRect[4] = {0, 0, 0, 0};  // left, top, width, height in layout units
  uint8_t StartTagSet = 0;
  uint8_t EndTagSet = 0;
  uint8_t Painted = 0;
  int32_t ParTop = 0;
  uint8_t PaintSeen = 0;
  PTParagraph Par = nullptr;
  PTLine Line = nullptr;
  int32_t CharIndex = 0;
};
using PTTextObj = TTextObj*;

class TWPObjReferenceList final : public TWPPayloadList<TTextObj> {
 public:
  explicit TWPObjReferenceList(TWPRTFText* engine) : Engine(engine) {}
  ~TWPObjReferenceList() override { Clear(); }

  std::string GetItemName(const TWPListItem* item) const override;
  void SetItemName(TWPListItem* item, const std::string& text) override;
  int32_t Release(int32_t id) override;

  PTTextObj FindObjectById(int32_t id) { return GetData(id); }
  // A new entry (fresh id, current) holding the object; all other fields zero.
  PTTextObj AddObject(std::shared_ptr<TWPObject> obj);
  // First entry of Kind 3 with that Type and Name (ASCII case ignored); it becomes current.
  PTTextObj FindReference(const std::string& name, int32_t type);
  // The id of that reference, added (with Name and Type set) when missing.
  int32_t FindOrAddReference(const std::string& name, int32_t type);

  TWPRTFText* Engine;
  uint8_t SnapshotFlag = 0;

 protected:
  void FreeItem(TWPListItem* item) noexcept override;
};

}  // namespace kelvra
