/*
 * A bounded stack of open RTF groups: Push refuses to grow past kMaxDepth, and Pop returns false
 * instead of failing when the stack is empty.
 */
#include "readers/rtf/rtf_group_stack.h"

#include <algorithm>

namespace kelvra {

bool TRtfGroupStack::Push(const TRtfGroup& group) {
  // With 4000 groups open, the next push fails and leaves the stack unchanged.
  if (Depth() >= kMaxDepth) return false;
  groups_.push_back(group);
  return true;
}

bool TRtfGroupStack::Pop(TRtfGroup& group) {
  if (groups_.empty()) return false;
  group = groups_.back();
  groups_.pop_back();
  return true;
}

bool TRtfGroupStack::Contains(uint8_t state) const {
  return std::any_of(groups_.begin(), groups_.end(), [state](const TRtfGroup& g) { return g.State == state; });
}

}  // namespace kelvra
