#pragma once
// What the engine asks of an undo stack. The stack itself belongs to the editor side; the
// conversion only clears the history, so the engine's own stack records nothing yet.
namespace kelvra {

class TWPUndoStack {
 public:
  virtual ~TWPUndoStack() = default;
  virtual bool IsLocked() const { return false; }
  virtual void Clear() {}
};

}  // namespace kelvra
