#pragma once
// The attribute kinds by which readers, paragraph styles and the CSS interface compare, copy and
// clear attributes: 20 paragraph kinds and 7 character kinds, each with its key name.
#include <array>
#include <cstdint>
#include <string_view>

#include "model/records.h"

namespace kelvra {

// Paragraph-attribute kinds; a set of them is a 32-bit value with bit k for kind k.
enum TWPParAttrKind : uint32_t {
  pakIndentLeft, pakIndentRight, pakIndentFirst, pakSpaceBefore, pakMultSpaceBetween, pakSpaceBetween,
  pakSpaceAfter, pakBrdLines, pakBrdWidth, pakBrdColor, pakAlign, pakColor, pakShading, pakTabs,
  pakNumber, pakNumLevel, pakIsOutline, pakBrdSpace, pakKeepTogther, pakKeepWithNext
};
using TWPParAttrKinds = uint32_t;
constexpr int kParAttrKindCount = 20;

// Character-attribute kinds; a set of them is 8 bits wide.
enum TWPCharAttrKind : uint8_t {
  cakBold, cakItalic, cakUnderline, cakFont, cakSize, cakFontColor, cakFontBGColor
};
using TWPCharAttrKinds = uint8_t;
constexpr int kCharAttrKindCount = 7;

constexpr uint32_t Bit(TWPParAttrKind k) { return 1u << static_cast<uint32_t>(k); }
constexpr uint8_t Bit(TWPCharAttrKind k) { return static_cast<uint8_t>(1u << static_cast<uint32_t>(k)); }

// Key names in kind order (spelt as documents and style texts carry them).
inline constexpr std::array<std::string_view, kParAttrKindCount> ParAttrKeyNames{{
    "IndentLeft", "IndentRight", "IndentFirst", "SpaceBefore", "MultSpaceBetween", "SpaceBetween",
    "SpaceAfter", "BrdLines", "BrdWidth", "BrdColor", "Align", "Color", "Shading", "Tabs", "Number",
    "NumLevel", "IsOutline", "BrdSpace", "KeepTogther", "KeepWithNext",
}};
inline constexpr std::array<std::string_view, kCharAttrKindCount> CharAttrKeyNames{{
    "Bold", "Italic", "Underline", "Font", "Size", "FontColor", "FontBGColor",
}};

// The kind of a key name, compared without regard to ASCII case; -1 when none.
int ParAttrKindOfName(std::string_view name);
int CharAttrKindOfName(std::string_view name);

// The paragraph's tab set as one 64-bit value (bit i = tab-table entry i) and back.
constexpr uint64_t GetTabSet(const TParagraph& par) {
  return uint64_t{par.Tabs[0]} | uint64_t{par.Tabs[1]} << 16 | uint64_t{par.Tabs[2]} << 32 |
         uint64_t{par.Tabs[3]} << 48;
}
constexpr void SetTabSet(TParagraph& par, uint64_t set) {
  for (int w = 0; w < 4; ++w) par.Tabs[w] = static_cast<uint16_t>(set >> (16 * w));
}
// The tab sets of a chain from first on, together; the walk ends once every entry is named, so
// asking on each overflow of a full table stays cheap on a long chain.
constexpr uint64_t GetChainTabSet(const TParagraph* first) {
  uint64_t set = 0;
  for (; first && set != ~uint64_t{0}; first = first->Next) set |= GetTabSet(*first);
  return set;
}

// The paragraph kinds in which a and b differ. Normalises a Shading of 0 to 100 in both records.
// borders adds the border kinds, all the tabs, numbering, outline, border space and keep kinds.
TWPParAttrKinds ParagraphDifferenceMask(TParagraph& a, TParagraph& b, bool borders, bool all);
// The character kinds in which a and b differ.
TWPCharAttrKinds CharDifferenceMask(const TAttr& a, const TAttr& b);

// For every kind not in exclude: copy it from source when it is in kinds, else clear it in dest
// when clear is set (some kinds are never cleared; see the kind table in the source).
void ApplyAttributesByMask(TParagraph& dest, TWPParAttrKinds exclude, const TParagraph& source,
                           TWPParAttrKinds kinds, bool clear);
// The same for characters; a kind is skipped when its difference mark (afsParStyleBold + kind)
// is in exclude, so attributes a character sets against its style survive.
void ApplyCharAttributesByMask(TAttr& dest, uint32_t exclude, const TAttr& source, TWPCharAttrKinds kinds,
                               bool clear);

// Copies every field of a cell record.
void CopyCellInfo(const TCellInfo& source, TCellInfo& dest);

constexpr int32_t MaxInteger(int32_t a, int32_t b) { return a > b ? a : b; }

}  // namespace kelvra
