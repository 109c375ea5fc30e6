#pragma once
// The records of the document store: paragraphs in a doubly linked chain, each owning a doubly
// linked chain of lines, each line owning its character buffer and, in the rich-text memory
// format, one attribute entry per character. These are the store's linked records: the raw
// owning pointers are deliberate, and the engine's primitives are the only code that allocates
// or frees them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvra {

class TWPObject;

// Special character codes in line text (0 never occurs inside the text).
constexpr uint8_t TextCodeObject = 1;
constexpr uint8_t TextCodeObjectStart = 2;
constexpr uint8_t TextCodeObjectEnd = 3;
constexpr uint8_t TextCodeTab = 9;
constexpr uint8_t TextCodeLineBreak = 10;

// The character-style bits of TAttr.Flags (bit n = member n).
enum TOneWrtStyle : uint32_t {
  afsBold, afsItalic, afsHyperLink, afsSuper, afsSub, afsProtected, afsIsFootnote, afsIsInsertpoint,
  afsAutomatic, afsUnderline, afsStrikeOut, afsHidden, afsIsRTFCode, afsDelete, afsUserdefined,
  afsBookmark, afsMisSpelled, afsIsObject, afsHyphen, afsWasChecked, afsHotStyle, afsParStyleBold,
  afsParStyleItalic, afsParStyleUnderline, afsParStyleFont, afsParStyleSize, afsParStyleColor,
  afsParStyleBGColor, afsDBCSOne, afsDBCSTwo
};
constexpr uint32_t Bit(TOneWrtStyle s) { return 1u << static_cast<uint32_t>(s); }

// One entry per character.
struct TAttr {
  uint32_t Flags;   // set of TOneWrtStyle
  uint32_t Id;      // text-object id (afsIsObject) or insert-point id (afsIsInsertpoint), else 0
  uint16_t Width;   // advance (layout units)
  uint16_t Ascent;
  uint16_t Height;
  uint8_t Color;    // colour-table index of the text colour; 0 = default
  uint8_t BGColor;  // colour-table index of the background; 0 = none
  uint8_t Font;     // font-table index
  uint8_t Size;     // whole points
};
static_assert(sizeof(TAttr) == 20, "TAttr is a 20-byte entry");
using PTAttr = TAttr*;

// Line flags.
enum : uint32_t {
  lfChanged = 0x1, lfAutoPageBreak = 0x2, lfSpaceBeforeDropped = 0x4, lfSpaceAfterDropped = 0x8,
  lfHyphenated = 0x10, lfHasObject = 0x20, lfPastRightEdge = 0x40, lfHasWindowObject = 0x80,
  lfGridLineEnd = 0x100, lfSelectMarkA = 0x200, lfSelectMarkB = 0x400, lfExportMark = 0x800,
  lfClearanceDropped = 0x1000, lfNotPainted = 0x4000, lfCellFiller = 0x8000,
  // The line was broken where pagination placed it, beside the floats of its page: BandLeft and
  // BandRight hold the room those floats took, which its painting takes again.
  lfBandKept = 0x2000,
  // Text a centre or decimal stop aligned ends in the right margin (an amount's decimals).
  lfAlignedPastMargin = 0x10000,
};

struct TLine {
  TLine* Next;
  TLine* Prev;
  TAttr* Attrs;   // Capacity entries; nullptr in fmPlainText
  uint8_t* Text;  // Capacity bytes: the characters, then 0
  int32_t Y;
  uint16_t Len;
  uint16_t Height;
  uint16_t Ascent;
  uint16_t JustifyFrom;
  uint16_t JustifyExtra;
  uint16_t JustifyRest;
  uint16_t Capacity;
  uint16_t Page;
  uint16_t PageTopGap;
  uint16_t PageBottomGap;
  uint16_t SpaceAbove;
  uint16_t SpaceBelow;
  uint16_t ExtraAbove;
  uint16_t ExtraBelow;
  uint16_t GridStep;
  int16_t GridCarry;
  uint16_t ObjectClearance;  // room above the text where the line passes below a placed object
  uint16_t BandLeft;         // with lfBandKept: layout units the floats beside it take from its left
  uint16_t BandRight;        // and from its right, up to the margin
  uint32_t Flags;

  // Line records come from a pool of their own (model/record_pool.h).
  static void* operator new(size_t size);
  static void operator delete(void* record) noexcept;
};
using PTLine = TLine*;

inline std::string_view LineText(const TLine* line) {
  return line && line->Text ? std::string_view(reinterpret_cast<const char*>(line->Text), line->Len)
                            : std::string_view();
}

// The cell record of a table-cell paragraph.
struct TCellInfo {
  uint8_t CellWidth;      // 1/255 of the row width
  uint8_t CellLeft;       // 1/255 of the row width
  uint8_t CellSpan;
  uint8_t CellSpanExtra;
  int32_t CellFrame;
  uint32_t TableId;
  int32_t RightEdge;      // layout units, written by layout
  int32_t LeftEdge;
  // Twips the row stands right of its place to clear a placed object beside it (pagination
  // writes it for every cell of the row).
  int32_t FloatShift;
  // The paragraph's own shading inside the cell (Color and Shading of the paragraph record are
  // the cell's); colour 0 = none.
  uint8_t ParColor;
  uint8_t ParShading;
  std::string CellName;
  std::string CellComment;
};

// Paragraph BrdLines bits.
enum : uint16_t {
  brdOn = 0x1, brdClosesRun = 0x2, brdTop = 0x4, brdBottom = 0x8, brdLeft = 0x10, brdRight = 0x20,
  brdBox = 0x40, brdDouble = 0x80, brdDotted = 0x100, brdHairline = 0x200, brdBar = 0x400,
  brdTableLine = 0x4000,
};

// Paragraph flags.
enum : uint32_t {
  pfPageBreakBefore = 0x1, pfProtected = 0x2, pfNeedReformat = 0x4, pfMultSpaceBetween = 0x8,
  pfJustifyLastLine = 0x10, pfSelectedCell = 0x20, pfKeepTogether = 0x40, pfKeepWithNext = 0x80,
  pfNoWordWrap = 0x100, pfCellNotFirst = 0x200, pfCellHasNext = 0x400, pfTableCell = 0x800,
  pfIsOutline = 0x1000, pfNoLines = 0x2000, pfBreakAtLineEnds = 0x4000, pfHasMeasuredField = 0x8000,
  pfMergeFirst = 0x10000, pfMergeLast = 0x20000, pfHidden = 0x40000, pfOutlineDone = 0x80000,
  pfShowsLabel = 0x100000, pfHasDeleted = 0x200000, pfHasAnchor = 0x800000, pfCellVCenter = 0x1000000,
  pfCellVBottom = 0x2000000, pfUniformAttr = 0x4000000, pfOutlineHidden = 0x8000000,
  pfOutlineCollapsed = 0x10000000, pfHasBookmark = 0x20000000, pfRestartNumbering = 0x40000000,
};

// A paragraph end attribute whose Font is this value (or whose Size is 0) is not set.
constexpr uint8_t kEndAttrFontUnset = 255;

struct TParagraph {
  int16_t IndentFirst;
  int16_t IndentLeft;
  int16_t IndentRight;
  int16_t SpaceBefore;
  int16_t SpaceAfter;
  int16_t SpaceBetween;
  int32_t Number;         // a numbering style's number, which the collection gives in 32 bits
  int32_t NumberStart;
  uint8_t NumLevel;
  uint8_t Color;
  uint8_t Shading;
  uint8_t Align;          // 0 left, 1 centre, 2 right, 3 justified
  int32_t StyleId;
  int32_t ParId;
  uint16_t Tabs[4];       // bit i = entry i of the document's tab-stop table
  uint16_t BrdLines;
  uint8_t BrdWidth;
  uint8_t BorderColors[4];  // left (BrdColor), top, right, bottom
  uint8_t BrdSpace;
  // Border spacing of each side (left, top, right, bottom) in points; all 0 = BrdSpace on every
  // side.
  uint8_t BorderSpaces[4];
  uint32_t Flags;
  TLine* FirstLine;
  TParagraph* Next;
  TParagraph* Prev;
  uint32_t StyleDiffers;
  int32_t Level;
  uint32_t UniqueId;
  int32_t NumberValue;   // counts on past 16 bits: lists may start anywhere up to INT32_MAX
  uint16_t BookmarkDepth;
  TWPObject* Attachments;
  TCellInfo* CellInfo;
  TAttr EndAttr;
  int32_t Index;
  int32_t PageWork;

  uint8_t& BrdColor() { return BorderColors[0]; }

  // Paragraph records come from a pool of their own (model/record_pool.h).
  static void* operator new(size_t size);
  static void operator delete(void* record) noexcept;
};
using PTParagraph = TParagraph*;

}  // namespace kelvra
