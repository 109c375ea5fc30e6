#pragma once
// A small undo stack of our own. It keeps the undo objects the engine hands it, grouped into
// undo steps, and applies a step backwards (undo) or forwards again (redo).
#include <cstdint>
#include <memory>
#include <vector>

namespace kelvra {

// One recorded snapshot. Applying it restores the recorded state and keeps the state it
// replaced in its place, so applying it again reverses the first application.
class TWPUndoObject {
 public:
  virtual ~TWPUndoObject() = default;
  virtual void Apply() = 0;

  void* Host = nullptr;  // whose snapshot this is
  uint8_t GroupKind = 0;
};

class TWPUndoStack {
 public:
  virtual ~TWPUndoStack() = default;
  // Locked while a step is applied, so the changes it makes are not recorded again.
  virtual bool IsLocked() const { return applying_; }
  bool IsLockedFor(const void*) const { return IsLocked(); }
  virtual void Clear();
  // Removes the snapshots of one host, in both directions.
  virtual void ClearHost(const void* host);
  // A new object: a step of its own unless an open group collects it.
  void Add(std::unique_ptr<TWPUndoObject> object, uint8_t group);
  // The newest object while further snapshots may merge into it; nullptr after a break.
  TWPUndoObject* LastObject() const;
  // Ends merging into the newest object; inside an open group only when always is set.
  void BreakMerge(bool always);
  void BeginGroup();
  bool EndGroup();  // true while a group is still open
  bool Undo();
  bool Redo();
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  int UndoCount() const { return static_cast<int>(undo_.size()); }

 private:
  using Step = std::vector<std::unique_ptr<TWPUndoObject>>;
  std::vector<Step> undo_, redo_;
  int groupDepth_ = 0;
  bool groupStarted_ = false;  // the open group has its step on undo_
  bool merging_ = false;
  bool applying_ = false;
};

}  // namespace kelvra
