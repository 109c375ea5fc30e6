#pragma once
// The engine's snapshots for its undo stack: a paragraph's properties of one kind, or the
// current attribute, recorded before a change.
#include <cstdint>

#include "model/records.h"
#include "model/undo_stack.h"

namespace kelvra {

class TWPRTFText;

class TWPParagraphUndo : public TWPUndoObject {
 public:
  TWPParagraphUndo(TWPRTFText& engine, int kind, int32_t parIndex, uint32_t editItemId);
  // Records the properties of the object's kind from par (and the engine).
  void Record(const TParagraph& par);
  void Apply() override;

  TWPRTFText& Engine;
  int Kind;
  int32_t ParIndex;
  uint32_t EditItemId;
  int32_t CursorPos = 0;
  int32_t CursorParIndex = -1;

 private:
  TParagraph saved_{};
  TAttr savedAttr_{};
};

}  // namespace kelvra
