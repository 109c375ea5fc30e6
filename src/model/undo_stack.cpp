#include "model/undo_stack.h"

#include <algorithm>

namespace kelvra {

void TWPUndoStack::Clear() {
  undo_.clear();
  redo_.clear();
  groupStarted_ = false;
  merging_ = false;
}

void TWPUndoStack::ClearHost(const void* host) {
  for (auto* steps : {&undo_, &redo_}) {
    for (Step& step : *steps)
      std::erase_if(step, [host](const std::unique_ptr<TWPUndoObject>& o) { return o->Host == host; });
    std::erase_if(*steps, [](const Step& s) { return s.empty(); });
  }
  merging_ = false;
}

void TWPUndoStack::Add(std::unique_ptr<TWPUndoObject> object, uint8_t group) {
  if (!object || applying_) return;
  redo_.clear();
  // The engine's group byte mirrors an open group here; the stack's own depth decides.
  static_cast<void>(group);
  if (groupDepth_ > 0 && groupStarted_ && !undo_.empty()) {
    undo_.back().push_back(std::move(object));
  } else {
    undo_.emplace_back();
    undo_.back().push_back(std::move(object));
    if (groupDepth_ > 0) groupStarted_ = true;
  }
  merging_ = true;
}

TWPUndoObject* TWPUndoStack::LastObject() const {
  if (!merging_ || undo_.empty() || undo_.back().empty()) return nullptr;
  return undo_.back().back().get();
}

void TWPUndoStack::BreakMerge(bool always) {
  if (groupDepth_ > 0 && !always) return;
  merging_ = false;
}

void TWPUndoStack::BeginGroup() {
  if (groupDepth_++ == 0) {
    groupStarted_ = false;
    merging_ = false;
  }
}

bool TWPUndoStack::EndGroup() {
  if (groupDepth_ > 0 && --groupDepth_ == 0) {
    groupStarted_ = false;
    merging_ = false;
  }
  return groupDepth_ > 0;
}

bool TWPUndoStack::Undo() {
  if (undo_.empty() || applying_) return false;
  Step step = std::move(undo_.back());
  undo_.pop_back();
  applying_ = true;
  // Newest first: each object restores what it saw before the change it recorded.
  for (auto it = step.rbegin(); it != step.rend(); ++it) (*it)->Apply();
  applying_ = false;
  redo_.push_back(std::move(step));
  merging_ = false;
  return true;
}

bool TWPUndoStack::Redo() {
  if (redo_.empty() || applying_) return false;
  Step step = std::move(redo_.back());
  redo_.pop_back();
  applying_ = true;
  for (auto& object : step) object->Apply();
  applying_ = false;
  undo_.push_back(std::move(step));
  merging_ = false;
  return true;
}

}  // namespace kelvra
