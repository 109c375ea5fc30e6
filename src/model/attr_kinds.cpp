/*
 * Compares, copies and clears paragraph and character attributes one kind at a time, using the
 * kind masks of the header. The two difference functions build a mask of the kinds in which two
 * records differ. The two apply functions then walk every kind in ascending order, copying the
 * kinds in the mask and, on request, clearing the rest. For paragraphs the per-kind work sits in
 * CopyParKind and ClearParKind, where some kinds move paired fields (Color with Shading, Number
 * with NumLevel), and the clear step checks the copy mask so that a paired copy is not undone.
 */
#include "model/attr_kinds.h"

#include "platform/text.h"

namespace kelvra {

namespace {

constexpr uint8_t kFullShading = 100;

// A Shading of 0 means full shading wherever paragraph attributes are compared or copied.
constexpr uint8_t EffectiveShading(uint8_t shading) { return shading == 0 ? kFullShading : shading; }

// Replaces only the bits of flag in dest with those of source. Example: dest 0b0101, source 0b0010
// and flag 0b0011 give 0b0100 | 0b0010 = 0b0110.
void CopyFlag(TParagraph& dest, const TParagraph& source, uint32_t flag) {
  dest.Flags = (dest.Flags & ~flag) | (source.Flags & flag);
}

// Copies one paragraph kind k from source; a k outside the 20 listed kinds changes nothing.
void CopyParKind(TParagraph& dest, const TParagraph& source, int k) {
  switch (k) {
    case pakIndentLeft: dest.IndentLeft = source.IndentLeft; break;
    case pakIndentRight: dest.IndentRight = source.IndentRight; break;
    case pakIndentFirst: dest.IndentFirst = source.IndentFirst; break;
    case pakSpaceBefore: dest.SpaceBefore = source.SpaceBefore; break;
    case pakMultSpaceBetween: CopyFlag(dest, source, pfMultSpaceBetween); break;
    case pakSpaceBetween: dest.SpaceBetween = source.SpaceBetween; break;
    case pakSpaceAfter: dest.SpaceAfter = source.SpaceAfter; break;
    case pakBrdLines: dest.BrdLines = source.BrdLines; break;
    case pakBrdWidth: dest.BrdWidth = source.BrdWidth; break;
    case pakBrdColor:
      for (int s = 0; s < 4; ++s) dest.BorderColors[s] = source.BorderColors[s];
      break;
    case pakAlign: dest.Align = source.Align; break;
    case pakColor:
      dest.Color = source.Color;
      // Copying the colour also sets Shading, normalised: a source Shading of 0 arrives as 100,
      // whereas pakShading alone copies the raw value.
      dest.Shading = EffectiveShading(source.Shading);
      break;
    case pakShading: dest.Shading = source.Shading; break;
    case pakTabs:
      for (int w = 0; w < 4; ++w) dest.Tabs[w] = source.Tabs[w];
      break;
    case pakNumber:
      dest.Number = source.Number;
      dest.NumLevel = source.NumLevel;
      break;
    case pakNumLevel:
      dest.NumLevel = source.NumLevel;
      // A level of 0 carries no numbering, so Number is zeroed with it; a nonzero level brings the
      // source's Number along.
      dest.Number = source.NumLevel == 0 ? 0 : source.Number;
      break;
    case pakIsOutline: CopyFlag(dest, source, pfIsOutline); break;
    case pakBrdSpace: dest.BrdSpace = source.BrdSpace; break;
    case pakKeepTogther: CopyFlag(dest, source, pfKeepTogether); break;
    case pakKeepWithNext: CopyFlag(dest, source, pfKeepWithNext); break;
    default: break;
  }
}

// kinds is the whole copy mask of the call. ApplyAttributesByMask visits Color (11) before Shading
// (12) and Number (14) before NumLevel (15), so clearing Shading or Number is skipped when the
// paired kind is copied; otherwise the clear would undo what that copy set.
void ClearParKind(TParagraph& dest, int k, TWPParAttrKinds kinds) {
  const bool cell = (dest.Flags & pfTableCell) != 0;
  switch (k) {
    case pakIndentLeft: dest.IndentLeft = 0; break;
    case pakIndentRight: dest.IndentRight = 0; break;
    case pakIndentFirst: dest.IndentFirst = 0; break;
    case pakSpaceBefore: dest.SpaceBefore = 0; break;
    case pakMultSpaceBetween: dest.Flags &= ~uint32_t{pfMultSpaceBetween}; break;
    case pakSpaceBetween: dest.SpaceBetween = 0; break;
    case pakSpaceAfter: dest.SpaceAfter = 0; break;
    // A table cell's border width and colours belong to its table, not to a style.
    case pakBrdWidth:
      if (!cell) dest.BrdWidth = 0;
      break;
    case pakBrdColor:
      if (!cell)
        for (int s = 0; s < 4; ++s) dest.BorderColors[s] = 0;
      break;
    case pakAlign: dest.Align = 0; break;
    case pakColor: dest.Color = 0; break;
    case pakShading:
      if (!(kinds & Bit(pakColor))) dest.Shading = 0;
      break;
    case pakTabs:
      for (int w = 0; w < 4; ++w) dest.Tabs[w] = 0;
      break;
    case pakNumber:
      if (!(kinds & Bit(pakNumLevel))) dest.Number = 0;
      break;
    case pakNumLevel:
      // Clearing the level also clears Number, unless Number is copied in this call, because that
      // copy brought its own level.
      if (!(kinds & Bit(pakNumber))) {
        dest.Number = 0;
        dest.NumLevel = 0;
      }
      break;
    case pakIsOutline: dest.Flags &= ~uint32_t{pfIsOutline}; break;
    default: break;  // BrdLines, BrdSpace and the keep flags are never cleared
  }
}

}  // namespace

// The index into ParAttrKeyNames is the kind itself, so the scan returns the first matching kind.
int ParAttrKindOfName(std::string_view name) {
  for (int k = 0; k < kParAttrKindCount; ++k)
    if (SameText(ParAttrKeyNames[static_cast<size_t>(k)], name)) return k;
  return -1;
}

int CharAttrKindOfName(std::string_view name) {
  for (int k = 0; k < kCharAttrKindCount; ++k)
    if (SameText(CharAttrKeyNames[static_cast<size_t>(k)], name)) return k;
  return -1;
}

// Both records are taken by reference because their Shading is rewritten. SpaceAfter is compared
// only when a is not a table cell. MultSpaceBetween is marked only when a has the flag and b lacks
// it.
TWPParAttrKinds ParagraphDifferenceMask(TParagraph& a, TParagraph& b, bool borders, bool all) {
  TWPParAttrKinds m = 0;
  if (a.SpaceBefore != b.SpaceBefore) m |= Bit(pakSpaceBefore);
  if (!(a.Flags & pfTableCell) && a.SpaceAfter != b.SpaceAfter) m |= Bit(pakSpaceAfter);
  if (a.IndentLeft != b.IndentLeft) m |= Bit(pakIndentLeft);
  if (a.IndentFirst != b.IndentFirst) m |= Bit(pakIndentFirst);
  if (a.IndentRight != b.IndentRight) m |= Bit(pakIndentRight);
  if (a.SpaceBetween != b.SpaceBetween) m |= Bit(pakSpaceBetween);
  if ((a.Flags & pfMultSpaceBetween) && !(b.Flags & pfMultSpaceBetween)) m |= Bit(pakMultSpaceBetween);
  if (a.Align != b.Align) m |= Bit(pakAlign);
  // With 0 read as 100, a.Shading 0 and b.Shading 100 both become 100 and set no bit; colour and
  // shading are always marked together.
  a.Shading = EffectiveShading(a.Shading);
  b.Shading = EffectiveShading(b.Shading);
  if (a.Color != b.Color || a.Shading != b.Shading) m |= Bit(pakColor) | Bit(pakShading);
  if (borders) {
    if (a.BrdLines != b.BrdLines) m |= Bit(pakBrdLines);
    if (a.BrdWidth != b.BrdWidth) m |= Bit(pakBrdWidth);
    // Only the first of the four border colours is compared.
    if (a.BorderColors[0] != b.BorderColors[0]) m |= Bit(pakBrdColor);
  }
  if (all) {
    if (GetTabSet(a) != GetTabSet(b)) m |= Bit(pakTabs);
    if (a.Number != b.Number) m |= Bit(pakNumber);
    if (a.NumLevel != b.NumLevel) m |= Bit(pakNumLevel);
    if (a.BrdSpace != b.BrdSpace) m |= Bit(pakBrdSpace);
    if ((a.Flags ^ b.Flags) & pfIsOutline) m |= Bit(pakIsOutline);
    if ((a.Flags ^ b.Flags) & pfKeepTogether) m |= Bit(pakKeepTogther);
    if ((a.Flags ^ b.Flags) & pfKeepWithNext) m |= Bit(pakKeepWithNext);
  }
  return m;
}

// Only the bold, italic and underline bits of Flags are compared; differences in other flags give
// no kind.
TWPCharAttrKinds CharDifferenceMask(const TAttr& a, const TAttr& b) {
  TWPCharAttrKinds m = 0;
  const uint32_t diff = a.Flags ^ b.Flags;
  if (diff & Bit(afsBold)) m |= Bit(cakBold);
  if (diff & Bit(afsItalic)) m |= Bit(cakItalic);
  if (diff & Bit(afsUnderline)) m |= Bit(cakUnderline);
  if (a.Font != b.Font) m |= Bit(cakFont);
  if (a.Size != b.Size) m |= Bit(cakSize);
  if (a.Color != b.Color) m |= Bit(cakFontColor);
  if (a.BGColor != b.BGColor) m |= Bit(cakFontBGColor);
  return m;
}

// exclude outranks both kinds and clear. Example: exclude = Bit(pakAlign), kinds = Bit(pakColor)
// and clear true copy Color and Shading, leave Align alone and zero every other clearable kind.
void ApplyAttributesByMask(TParagraph& dest, TWPParAttrKinds exclude, const TParagraph& source,
                           TWPParAttrKinds kinds, bool clear) {
  for (int k = 0; k < kParAttrKindCount; ++k) {
    const uint32_t bit = 1u << k;
    if (exclude & bit) continue;
    if (kinds & bit)
      CopyParKind(dest, source, k);
    else if (clear)
      ClearParKind(dest, k, kinds);
  }
}

void ApplyCharAttributesByMask(TAttr& dest, uint32_t exclude, const TAttr& source, TWPCharAttrKinds kinds,
                               bool clear) {
  static constexpr std::array<TOneWrtStyle, 3> kStyleBits{afsBold, afsItalic, afsUnderline};
  for (int k = 0; k < kCharAttrKindCount; ++k) {
    // The exclusion bit for kind k sits at afsParStyleBold + k, not at k, so exclude is read in
    // the layout of a character's Flags.
    if (exclude & (1u << (static_cast<uint32_t>(afsParStyleBold) + static_cast<uint32_t>(k)))) continue;
    const bool copy = (kinds & (1u << k)) != 0;
    // When clearing, style bits are removed and colours zeroed, but Font and Size are only ever
    // copied, never cleared.
    if (!copy && !clear) continue;
    switch (k) {
      case cakBold:
      case cakItalic:
      case cakUnderline: {
        const uint32_t bit = Bit(kStyleBits[static_cast<size_t>(k)]);
        dest.Flags = (dest.Flags & ~bit) | (copy ? source.Flags & bit : 0);
        break;
      }
      case cakFont:
        if (copy) dest.Font = source.Font;
        break;
      case cakSize:
        if (copy) dest.Size = source.Size;
        break;
      case cakFontColor: dest.Color = copy ? source.Color : 0; break;
      case cakFontBGColor: dest.BGColor = copy ? source.BGColor : 0; break;
      default: break;
    }
  }
}

void CopyCellInfo(const TCellInfo& source, TCellInfo& dest) { dest = source; }

}  // namespace kelvra
