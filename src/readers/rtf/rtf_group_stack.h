#pragma once
// The RTF reader's group stack: one record per open brace, holding everything the group's closing
// brace restores.
#include <cstdint>
#include <vector>

#include "model/records.h"

namespace kelvra {

struct TRtfGroup {
  TAttr Attr;            // the current character attribute when the group opened
  TParagraph Template;   // the paragraph template when the group opened
  uint8_t State;         // the destination state (TRtfDestState) of the enclosing group
  bool HexEscape;        // a "\'" escape was waiting for its digits
  bool TabSetBegun;      // the first tab stop of the paragraph was already read
  bool SectionNumbering; // inside a section numbering or list level definition
  bool InTable;          // inside a table row
  uint8_t UnicodeCount;  // the fallback length of Unicode escapes ("uc")
};

class TRtfGroupStack {
 public:
  // Real documents nest well below a hundred groups; the bound keeps a hostile file from
  // growing the stack without limit.
  static constexpr int kMaxDepth = 4000;

  // False (and nothing pushed) when the bound is reached.
  bool Push(const TRtfGroup& group);
  // False when the stack is empty.
  bool Pop(TRtfGroup& group);
  bool Empty() const { return groups_.empty(); }
  int Depth() const { return static_cast<int>(groups_.size()); }
  const TRtfGroup& Top() const { return groups_.back(); }
  // True when any open group saved this destination state.
  bool Contains(uint8_t state) const;
  // Innermost last.
  const std::vector<TRtfGroup>& Groups() const { return groups_; }
  void Clear() { groups_.clear(); }

 private:
  std::vector<TRtfGroup> groups_;
};

}  // namespace kelvra
