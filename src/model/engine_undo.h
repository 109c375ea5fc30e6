#pragma once
// The engine's snapshots for its undo stack, recorded before a change: a paragraph's properties
// of one kind, a whole paragraph with its text, a cell record, the whole text, a text object's
// size or place, the host's paragraph styles, the page settings, or the current attribute.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/id_lists.h"
#include "model/records.h"
#include "model/undo_stack.h"

namespace kelvra {

class TWPRTFText;
struct TTextObj;

class TWPParagraphUndo : public TWPUndoObject {
 public:
  TWPParagraphUndo(TWPRTFText& engine, int kind, int32_t parIndex, uint32_t editItemId);
  ~TWPParagraphUndo() override;
  // Records what the object's kind covers from par (and the engine).
  void Record(const TParagraph& par);
  // Records a text object's size (kind 15) or place (kind 16).
  void RecordObject(const TTextObj& obj, int32_t objectId);
  // Records the whole text as a detached copy of the paragraph chain, the cursor's offset in
  // the text and the time (kind 14).
  void RecordWholeText();
  // Records the host's style collection in its own stream form (kind 17).
  void RecordStyles();
  void Apply() override;

  TWPRTFText& Engine;
  int Kind;
  int32_t ParIndex;
  uint32_t EditItemId;
  int32_t CursorPos = 0;
  int32_t CursorParIndex = -1;
  int32_t VertScroll = 0;  // the vertical scroll position when the snapshot was taken
  int64_t Time = 0;       // milliseconds on the engine's undo clock (whole-text snapshots)
  int32_t ObjectId = 0;   // kinds 15 and 16
  int32_t PrevIndex = -1; // kind 10: Index of the paragraph before, -1 for the first

 private:
  void ApplyWholeParagraph();
  void ApplyRemovedParagraph();
  void ApplyWholeText();
  void ApplyObject();
  void ApplyStyles();
  void ApplyPage();
  void ApplyCell(TParagraph& par);
  // The cursor back to where the snapshot found it (the paragraph of that Index, the offset
  // inside it), clamped to what exists now.
  void RestoreCursor();
  void ReleaseHeld() noexcept;

  TParagraph saved_{};
  TAttr savedAttr_{};
  PTParagraph held_ = nullptr;  // kinds 1, 2, 10: a detached paragraph; 14: a detached chain
  std::optional<TCellInfo> cell_;  // kinds 11 to 13; empty: the paragraph had no cell record
  std::optional<TWPTable> table_;  // kind 13
  std::optional<std::string> styles_;  // kind 17; empty: there was no collection to record
  int32_t objWidth_ = 0, objHeight_ = 0, objRelX_ = 0, objRelY_ = 0;
  uint8_t objWrap_ = 0, objKind_ = 0, objPositionMode_ = 0;
  int32_t page_[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  bool landscape_ = false;
};

}  // namespace kelvra
