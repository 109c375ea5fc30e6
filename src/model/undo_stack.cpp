/*
 * Records undo objects in steps on an undo list and moves whole steps between the undo and redo
 * lists. Add opens a new step unless an open group already has its step, and every accepted Add
 * empties the redo list. Undo applies a step's objects newest first and Redo applies them oldest
 * first, each between the Before and After callbacks of the hosts whose objects the step holds.
 * While a step is being applied, applying_ makes Add, Undo and Redo do nothing. merging_ decides
 * whether LastObject offers the newest object for further merging.
 */
#include "model/undo_stack.h"

#include <algorithm>

namespace kelvra {

// groupDepth_ is kept, so an open group stays open and its next Add opens a fresh step because
// groupStarted_ is now false.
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
    // Steps left empty once the host's objects are gone are dropped, so UndoCount can fall.
    std::erase_if(*steps, [](const Step& s) { return s.empty(); });
  }
  merging_ = false;
}

void TWPUndoStack::Add(std::unique_ptr<TWPUndoObject> object, uint8_t group) {
  // Objects offered while a step is being applied are dropped, so an undo does not record its own
  // changes.
  if (!object || applying_) return;
  redo_.clear();
  // The engine's group byte mirrors an open group here; the stack's own depth decides.
  static_cast<void>(group);
  // Example: BeginGroup, Add a, Add b gives one step [a, b], while two Adds outside a group give
  // two steps. If the group's step has gone from undo_, the next Add opens a new one.
  if (groupDepth_ > 0 && groupStarted_ && !undo_.empty()) {
    undo_.back().push_back(std::move(object));
  } else {
    undo_.emplace_back();
    undo_.back().push_back(std::move(object));
    if (groupDepth_ > 0) groupStarted_ = true;
  }
  merging_ = true;
  if (OnChange) OnChange(this);
}

TWPUndoObject* TWPUndoStack::LastObject() const {
  if (!merging_ || undo_.empty() || undo_.back().empty()) return nullptr;
  return undo_.back().back().get();
}

void TWPUndoStack::BreakMerge(bool always) {
  // Inside an open group merging goes on unless always is set.
  if (groupDepth_ > 0 && !always) return;
  merging_ = false;
}

void TWPUndoStack::BeginGroup() {
  // Only the outermost BeginGroup resets state. Nested calls just count, so their objects join the
  // outer group's step.
  if (groupDepth_++ == 0) {
    groupStarted_ = false;
    merging_ = false;
  }
}

bool TWPUndoStack::EndGroup() {
  // EndGroup with no open group changes nothing and returns false.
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
  // Newest first: each object restores what it saw before the change it recorded.
  ApplyStep(step, true);
  redo_.push_back(std::move(step));
  // Without this, the next change could merge into an object that now sits on the redo list.
  merging_ = false;
  FinishStep(redo_.back());
  return true;
}

bool TWPUndoStack::Redo() {
  if (redo_.empty() || applying_) return false;
  Step step = std::move(redo_.back());
  redo_.pop_back();
  ApplyStep(step, false);
  undo_.push_back(std::move(step));
  merging_ = false;
  FinishStep(undo_.back());
  return true;
}

std::vector<TWPUndoManager> TWPUndoStack::ManagersOf(const Step& step) const {
  std::vector<const void*> hosts;
  std::vector<TWPUndoManager> found;
  for (const auto& object : step) {
    // Keeps one manager per distinct host, in order of first appearance. Hosts without a manager
    // are skipped.
    if (std::find(hosts.begin(), hosts.end(), object->Host) != hosts.end()) continue;
    hosts.push_back(object->Host);
    if (const TWPUndoManager* m = Manager(object->Host)) found.push_back(*m);
  }
  return found;
}

void TWPUndoStack::ApplyStep(Step& step, bool backwards) {
  for (const TWPUndoManager& m : ManagersOf(step))
    if (m.BeforeApplyUndo) m.BeforeApplyUndo();
  // The Before callbacks run first, while Add still accepts objects.
  applying_ = true;
  try {
    if (backwards) {
      for (auto it = step.rbegin(); it != step.rend(); ++it) (*it)->Apply();
    } else {
      for (auto& object : step) object->Apply();
    }
  } catch (...) {
    // Unlocks before the exception leaves, so the stack is not left locked.
    applying_ = false;
    throw;
  }
  applying_ = false;
}

void TWPUndoStack::FinishStep(const Step& step) {
  // After the step has changed sides, so a host that asks sees the new state.
  for (const TWPUndoManager& m : ManagersOf(step))
    if (m.AfterApplyUndo) m.AfterApplyUndo();
}

void TWPUndoStack::SetManager(const void* host, TWPUndoManager manager) {
  for (auto& [h, m] : managers_) {
    if (h == host) {
      m = std::move(manager);
      return;
    }
  }
  managers_.emplace_back(host, std::move(manager));
}

void TWPUndoStack::RemoveManager(const void* host) {
  std::erase_if(managers_, [host](const auto& entry) { return entry.first == host; });
}

const TWPUndoManager* TWPUndoStack::Manager(const void* host) const {
  for (const auto& [h, m] : managers_)
    if (h == host) return &m;
  return nullptr;
}

}  // namespace kelvra
