#pragma once
// A small undo stack of our own. It keeps the undo objects the engine hands it, grouped into
// undo steps, and applies a step backwards (undo) or forwards again (redo).
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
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

// What a host lends the stack: a whole-text snapshot of itself on demand, and the two calls
// around the application of a step that holds its snapshots (drop the selection before, reformat
// and report after).
struct TWPUndoManager {
  std::function<std::unique_ptr<TWPUndoObject>()> TakeSnapshot;
  std::function<void()> BeforeApplyUndo;
  std::function<void()> AfterApplyUndo;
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

  // The manager link of a host (one per host; a second call replaces the first).
  void SetManager(const void* host, TWPUndoManager manager);
  void RemoveManager(const void* host);
  const TWPUndoManager* Manager(const void* host) const;

  // Called after an undo object was added. Undo, redo and clearing are reported by the host
  // operations that do them (the manager's AfterApplyUndo, the host's own clear), so every
  // change reaches the host once.
  std::function<void(TWPUndoStack* sender)> OnChange;

 private:
  using Step = std::vector<std::unique_ptr<TWPUndoObject>>;
  // Applies a step (backwards for undo) between the Before and After calls of the hosts whose
  // snapshots it holds.
  void ApplyStep(Step& step, bool backwards);
  void FinishStep(const Step& step);
  // Copies, so that a callback that changes the links cannot pull them from under the loop.
  std::vector<TWPUndoManager> ManagersOf(const Step& step) const;
  std::vector<Step> undo_, redo_;
  int groupDepth_ = 0;
  bool groupStarted_ = false;  // the open group has its step on undo_
  bool merging_ = false;
  bool applying_ = false;
  std::vector<std::pair<const void*, TWPUndoManager>> managers_;
};

}  // namespace kelvra
