#pragma once
// TParProps: the description of one table cell that InsertTableRow builds a cell paragraph from.
// Readers fill one per cell of a row; the masks say which paragraph properties the description
// carries, so a reader that knows only some of them leaves the others as the row had them.
#include <cstdint>
#include <memory>
#include <string>

#include "model/records.h"

namespace kelvra {

class TWPObject;
struct TTextObj;

// Mask 0.
enum : uint8_t {
  ppmApply = 0x1,  // apply the given groups (ApplyParProps) instead of copying the fields
  ppmIndentFirst = 0x2, ppmIndentLeft = 0x4, ppmIndentRight = 0x8, ppmSpaceBefore = 0x10,
  ppmSpaceAfter = 0x20, ppmSpaceBetween = 0x40,
  ppmMultSpaceBetween = 0x80,  // on when set, off when clear (only with ppmApply)
};
// Mask 1.
enum : uint8_t {
  ppmBorders = 0x1, ppmTabSet = 0x2,
  ppmPageBreakBefore = 0x4,  // on when set, off when clear (only with ppmApply)
  ppmColor = 0x8, ppmShading = 0x10, ppmAlign = 0x20, ppmTabList = 0x80,
};
// Mask 2.
enum : uint8_t { ppmProtected = 0x1, ppmParId = 0x2, ppmVertAlign = 0x4 };

constexpr int kParPropsTabCount = 6;

struct TParProps {
  uint8_t Mask0 = 0;
  uint8_t Mask1 = 0;
  uint8_t Mask2 = 0;
  int32_t IndentFirst = 0;
  int32_t IndentLeft = 0;
  int32_t IndentRight = 0;
  int32_t SpaceBefore = 0;
  int32_t SpaceAfter = 0;
  int32_t SpaceBetween = 0;
  // The two border words, in the paragraph's order.
  uint16_t BrdLines = 0;
  uint8_t BrdWidth = 0;
  uint8_t BorderColors[4] = {0, 0, 0, 0};
  uint8_t BrdSpace = 0;
  uint8_t Color = 0;
  uint8_t Shading = 0;
  uint8_t Align = 0;
  // Tab stops as a list: positions in twips (0 = unused) and kinds.
  int32_t TabPositions[kParPropsTabCount] = {0, 0, 0, 0, 0, 0};
  uint8_t TabKinds[kParPropsTabCount] = {0, 0, 0, 0, 0, 0};
  uint16_t Tabs[4] = {0, 0, 0, 0};  // tab set, as the paragraph's
  uint8_t Protected = 0;
  uint8_t Centered = 0;  // cell contents vertically centred
  uint8_t Bottom = 0;    // cell contents at the bottom
  int32_t ParId = 0;
  TAttr Attr{};              // attribute of the cell's characters and the paragraph's EndAttr
  std::string Text;          // cell text
  const char* TextPointer = nullptr;  // zero-terminated; used instead of Text when set
  const TAttr* AttrArray = nullptr;   // one attribute per character of the text, or nil
  TTextObj* TextObj = nullptr;        // out: the object-list entry made for Obj
  std::shared_ptr<TWPObject> Obj;     // placed in the cell instead of text
  int32_t Width = 0;                  // 1/255 of the row; 0 for equal shares
  std::string CellName;
  std::string CellComment;
  int32_t CellFrame = 0;
};

}  // namespace kelvra
