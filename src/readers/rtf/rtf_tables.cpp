// The RTF reader's font, colour and style tables: RTF font and colour numbers mapped onto the
// document's tables, and stylesheet entries resolved along their based-on chains.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/attr_kinds.h"
#include "model/rtf_text.h"
#include "platform/code_pages.h"
#include "platform/colors.h"
#include "platform/text.h"
#include "model/style_base.h"
#include "readers/rtf/rtf_reader.h"
#include "readers/rtf_text_io.h"

namespace kelvra {

namespace {

constexpr size_t kMaxFontName = 255;
constexpr size_t kMaxStyleName = 60;
// Stylesheet entry names are short; a hostile table may not grow one without bound.
constexpr size_t kMaxStyleNameText = 1024;
constexpr size_t kMaxNumberText = 63;
constexpr size_t kMaxLevelText = 99;

bool IsSymbolFont(const std::string& name) {
  return SameText(name, "wingdings") || SameText(name, "webdings") || SameText(name, "symbol");
}

bool IsWesternCharset(int32_t charset) { return CharsetToCodePage(charset) == CharsetToCodePage(-1); }

// The character set whose code page is codePage; Western for a code page no set names.
int32_t CharsetOfCodePage(int32_t codePage) {
  static constexpr int kCharsets[] = {ANSI_CHARSET,   EASTEUROPE_CHARSET, RUSSIAN_CHARSET, GREEK_CHARSET,
                                      TURKISH_CHARSET, HEBREW_CHARSET,    ARABIC_CHARSET,  BALTIC_CHARSET,
                                      VIETNAMESE_CHARSET, THAI_CHARSET};
  for (const int charset : kCharsets)
    if (CharsetToCodePage(charset) == codePage) return charset;
  return ANSI_CHARSET;
}

std::string Trimmed(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace

int32_t TWPRtfReader::AddFontToTable(const std::string& name, int32_t charset, bool& added) {
  added = false;
  constexpr int kUsed = kFontTableSize - 1;  // entries 0..254
  for (int i = 0; i < kUsed; ++i) {
    const std::string& entry = Header->FontTable[static_cast<size_t>(i)];
    if (entry.empty() || !SameText(entry, name)) continue;
    const int32_t cs = Header->FontCharsets[static_cast<size_t>(i)];
    // An entry for any character set reads as Western text: only a Western entry may share it.
    if ((charset < 0 && cs < 0) || (charset >= 0 && (cs == charset || (cs == -1 && IsWesternCharset(charset)))))
      return i;
  }
  for (int i = 0; i < kUsed; ++i) {
    if (!Header->FontTable[static_cast<size_t>(i)].empty()) continue;
    Header->FontTable[static_cast<size_t>(i)] = name;
    Header->FontCharsets[static_cast<size_t>(i)] = IsSymbolFont(name) ? 2 : charset;
    added = true;
    return i;
  }
  // A full table: the default font, as the header's own lookup gives.
  return 0;
}

int32_t TWPRtfReader::UseFont(int32_t number) {
  auto it = FFontMap.find(number);
  if (it == FFontMap.end()) return 0;
  it->second.Added = false;
  return it->second.Index;
}

void TWPRtfReader::KeepFace(int32_t index) {
  if (index < 0 || index >= kFontTableSize) return;
  std::vector<int32_t>& numbers = FFontsAdded[static_cast<size_t>(index)];
  for (int32_t number : numbers)
    if (auto it = FFontMap.find(number); it != FFontMap.end() && it->second.Index == index) it->second.Added = false;
  numbers.clear();
}

void TWPRtfReader::EndFontEntry() {
  if (!(Header->LoadOptions & Bit(loIgnoreFonts))) {
    const std::string name = Trimmed(FFontName);
    // An entry without a character set of its own is in the document's code page.
    const int32_t charset = FFontCharset >= 0 ? FFontCharset : FDocumentCharset;
    bool added = false;
    const int32_t index = AddFontToTable(name, charset, added);
    if (added) {
      FFontMap[FFontNumber] = {index, true};
      FFontsAdded[static_cast<size_t>(index)].push_back(FFontNumber);
    } else {
      // Another RTF number already holds this face: its use keeps the face for both.
      FFontMap[FFontNumber] = {index, false};
      KeepFace(index);
    }
    // A table entry for any character set that a Western entry took becomes that entry's set;
    // an entry of another set never shares it (above), so no text changes its letters.
    int32_t& tableCharset = Header->FontCharsets[static_cast<size_t>(index)];
    if (tableCharset < 0 && charset >= 0) tableCharset = charset;
    if (FFontNumber == 0) {
      CurrentAttr.Font = static_cast<uint8_t>(index);
      FFontMap[0].Added = false;
    }
  }
  FFontNumber = 0;
  FFontCharset = -1;
  FFontName.clear();
}

void TWPRtfReader::EndColorEntry() {
  int32_t index = 0;
  if (FRed == 0 && FGreen == 0 && FBlue == 0) {
    // Every black entry gets a document entry of its own; none left gives the default colour.
    for (int i = 0; i < kColorTableSize - 1; ++i) {
      const ColorTableEntry& e = Header->ColorTable[static_cast<size_t>(i)];
      if (e.Red == 0 && e.Green == 0 && e.Blue == 0 && !e.Used) {
        index = i;
        break;
      }
    }
  } else {
    const bool allowAdd = !(Header->LoadOptions & Bit(loIgnoreColorTable));
    Header->FindColorIndex(RGB(FRed, FGreen, FBlue), Engine->FullColors != 0, index, allowAdd);
    if (index < 0 || index >= kColorTableSize) index = 0;
  }
  if (FColorCount >= 0 && FColorCount < 255) {
    ColorMap[static_cast<size_t>(FColorCount)] = index;
    if (FRed == 255 && FGreen == 255 && FBlue == 255) FWhite[static_cast<size_t>(index)] = true;
    Header->ColorTable[static_cast<size_t>(index)].Used = true;
  }
  if (FColorCount < std::numeric_limits<int32_t>::max()) ++FColorCount;
  FRed = FGreen = FBlue = 0;
  ColorMap[0] = 0;
}

bool TWPRtfReader::ApplyTableProperty(int32_t id, int32_t parameter) {
  const bool full = Engine->FullColors != 0;
  const auto mapped = [this](int32_t n) { return static_cast<uint8_t>(ColorMap[static_cast<size_t>(n)]); };
  switch (id) {
    case rprF:
      if (FState == rdsFontTable) {
        FFontNumber = parameter;
        FFontCharset = -1;
        FFontName.clear();
        return true;
      }
      if (FState == rdsListLevel) {
        FNumDef.Font = Header->FontTable[static_cast<size_t>(UseFont(parameter))];
        return true;
      }
      if (FState != rdsText && FState != rdsStylesheet && FState != rdsHeader && FState != rdsFooter &&
          FState != rdsShapeResult && FState != rdsFieldResult && FState != rdsFootnote) {
        return true;
      }
      CurrentAttr.Font = static_cast<uint8_t>(UseFont(parameter));
      if (InStyleEntry()) {
        FStyleDef->CharKinds |= Bit(cakFont);
      } else if (CurrentPar && CurrentLine == CurrentPar->FirstLine && LineCount == 0) {
        CurrentPar->EndAttr.Font = CurrentAttr.Font;
      }
      return true;
    case rprFcharset:
      if (FState == rdsFontTable) FFontCharset = parameter;
      return true;
    case rprAnsicpg:
      FDocumentCharset = CharsetOfCodePage(parameter);
      return true;
    case rprRed:
    case rprGreen:
    case rprBlue: {
      if (FColorCount < 0 || FColorCount > 255) return true;
      const uint8_t v = static_cast<uint8_t>(parameter);
      (id == rprRed ? FRed : id == rprGreen ? FGreen : FBlue) = v;
      return true;
    }
    case rprCf:
      if (parameter < 0 || parameter > 255) return true;
      if (full) {
        CurrentAttr.Color = mapped(parameter);
      } else {
        CurrentAttr.Color = static_cast<uint8_t>((CurrentAttr.Color & 0xF0) | (mapped(parameter) & 0x0F));
      }
      if (InStyleEntry()) FStyleDef->CharKinds |= Bit(cakFontColor);
      return true;
    case rprCb:
      if (parameter < 0 || parameter > 255) return true;
      if (full) {
        CurrentAttr.BGColor = mapped(parameter);
      } else {
        CurrentAttr.Color = static_cast<uint8_t>((CurrentAttr.Color & 0x0F) | ((mapped(parameter) & 0x0F) << 4));
      }
      if (InStyleEntry()) FStyleDef->CharKinds |= Bit(cakFontBGColor);
      return true;
    case rprS:
      if (InStyleEntry()) {
        FStyleDef->ParStyle = parameter;
        FStyleDef->HasParStyle = true;
        return true;
      }
      if (FInStylesheet || !CurrentPar) return true;
      if (parameter == 0) {
        CurrentPar->StyleId = 0;
        ParTemplate.StyleId = 0;
      } else if (const TWPReadStyleDef* def = FindStyleDef(parameter)) {
        CurrentAttr = def->ResolvedAttr;
        // A chain that names no font (a Normal style with only a size, say) leaves the text in
        // the document's default font.
        if (!(def->ResolvedCharKinds & Bit(cakFont))) UseDefaultFont();
        TParagraph& p = *CurrentPar;
        std::copy(std::begin(ParTemplate.Tabs), std::end(ParTemplate.Tabs), p.Tabs);
        p.Color = ParTemplate.Color;
        p.Shading = ParTemplate.Shading;
        p.BrdLines = ParTemplate.BrdLines;
        p.BrdWidth = ParTemplate.BrdWidth;
        std::copy(std::begin(ParTemplate.BorderColors), std::end(ParTemplate.BorderColors), p.BorderColors);
        p.BrdSpace = ParTemplate.BrdSpace;
        std::copy(std::begin(ParTemplate.BorderSpaces), std::end(ParTemplate.BorderSpaces), p.BorderSpaces);
        p.IndentLeft = ParTemplate.IndentLeft;
        p.IndentRight = ParTemplate.IndentRight;
        p.IndentFirst = ParTemplate.IndentFirst;
        p.SpaceBefore = ParTemplate.SpaceBefore;
        p.SpaceAfter = ParTemplate.SpaceAfter;
        p.SpaceBetween = ParTemplate.SpaceBetween;
        p.Number = ParTemplate.Number;
        p.StyleId = parameter;
        // A style that names a list numbers its paragraphs.
        if (def->ListOverride > 0 && ListsApplyHere()) NameListOverride(def->ListOverride, def->ListLevel);
      } else {
        ParTemplate.Flags |= pfIsOutline;
        CurrentPar->Flags |= pfIsOutline;
      }
      return true;
    case rprCs:
      if (InStyleEntry()) FStyleDef->CharStyle = parameter;
      return true;
    case rprDs:
      if (InStyleEntry()) FStyleDef->SectStyle = parameter;
      return true;
    case rprDeff:
      if (FState != rdsSkip) FDefaultFont = parameter;
      return true;
    case rprSbasedon:
      if (InStyleEntry()) {
        FStyleDef->BasedOn = parameter;
        FStyleDef->HasBasedOn = true;
      }
      return true;
    case rprSnext:
      if (InStyleEntry()) FStyleDef->NextStyle = parameter;
      return true;
    case rprFn:
      if (InStyleEntry()) FStyleDef->Fn = parameter;
      return true;
    case rprAdditive:
      if (InStyleEntry()) FStyleDef->Additive = true;
      return true;
    case rprAutoupd:
      if (InStyleEntry()) FStyleDef->AutoUpdate = true;
      return true;
    case rprShidden:
      if (InStyleEntry()) FStyleDef->Hidden = true;
      return true;
    default:
      return false;
  }
}

uint8_t TWPRtfReader::DestinationText(int32_t ch) {
  if (FState == rdsPictureData || FState == rdsPictureName) return PictureText(ch);
  if (FState == rdsFontTable) {
    if (ch == ';') {
      EndFontEntry();
    } else if (ch > 0 && ch < 256 && FFontName.size() < kMaxFontName && !(FFontName.empty() && ch == ' ')) {
      FFontName.push_back(static_cast<char>(ch));
    }
    return rrContinue;
  }
  if (FState == rdsStylesheet) {
    if (ch > 0 && ch < 256 && FStyleName.size() < kMaxStyleNameText) FStyleName.push_back(static_cast<char>(ch));
    return rrContinue;
  }
  if (StructureText(ch)) return rrContinue;
  // Level texts hold the placeholders of the levels as bytes 0 to 8.
  if (ch < 0 || ch > 255 || (ch == 0 && FState != rdsLevelText && FState != rdsLevelNumbers))
    return TRtfScanner::DestinationText(ch);
  switch (FState) {
    case rdsNumberTextBefore:
      if (FNumDef.TextB.size() < kMaxNumberText) FNumDef.TextB.push_back(static_cast<char>(ch));
      return rrContinue;
    case rdsNumberTextAfter:
      if (FNumDef.TextA.size() < kMaxNumberText) FNumDef.TextA.push_back(static_cast<char>(ch));
      return rrContinue;
    case rdsLevelText:
      if (FNumDef.LevelText.size() < kMaxLevelText) FNumDef.LevelText.push_back(static_cast<char>(ch));
      return rrContinue;
    case rdsLevelNumbers:
      if (FNumDef.LevelNumbers.size() < kMaxLevelText) FNumDef.LevelNumbers.push_back(static_cast<char>(ch));
      return rrContinue;
    default:
      return TRtfScanner::DestinationText(ch);
  }
}

uint8_t TWPRtfReader::BeginDestination(int32_t id, int32_t value) {
  if (FState == rdsSkip) return rrContinue;
  // A footnote's text is not printed: fields, pictures and whatever else its group holds are
  // left out with it.
  if (FState == rdsFootnote) {
    FState = rdsSkip;
    return rrContinue;
  }
  if (uint8_t result; BeginStructureDestination(id, value, result)) return result;
  if (id == rdstShppict || id == rdstNonshppict) return BeginShapePicture(id);
  const uint8_t outer = FState;
  // The number texts of lists are read as text when the numbers themselves are not taken.
  if (id == rdstNumberText && (Header->LoadOptions & Bit(loOnlyListText))) return rrContinue;
  if (id == rdstColortbl) {
    FColorCount = 0;
    FRed = FGreen = FBlue = 0;
  } else if (id == rdstFonttbl) {
    FFontNumber = 0;
    FFontCharset = -1;
    FFontName.clear();
  } else if (id == rdstStylesheet && !FInStylesheet) {
    FStyleDef = std::make_unique<TWPReadStyleDef>();
    FInStylesheet = true;
    FStyleLevel = 1;
    FStyleName.clear();
  }
  const uint8_t result = TRtfScanner::BeginDestination(id, value);
  BeginPictureDestination(id);
  switch (id) {
    case rdstPn:
    case rdstPnseclvl:
      FNumDef = {};
      FNumLevel = id == rdstPnseclvl ? value : 0;
      break;
    case rdstListtable:
      FNumLevel = 0;
      break;
    case rdstList:
      if (outer == rdsListTable) {
        FNumLevel = 0;
        FListId = NewListId();
        FListGroup = 0;  // taken when the list's first level ends
      }
      break;
    case rdstListlevel:
      FListLevelOwner = TListLevelOwner::None;
      if (outer == rdsList) {
        FNumDef = {};
        FSectionNumbering = true;
        FInListTable = true;
        FListLevelOwner = TListLevelOwner::List;
        // "pnlvl" may have left any number here; the count saturates instead of overflowing.
        if (FNumLevel < std::numeric_limits<int32_t>::max()) ++FNumLevel;
      } else if (outer == rdsListOverrideTable && InOverrideLevel()) {
        FNumDef = {};
        FSectionNumbering = true;
        FInListTable = true;
        FListLevelOwner = TListLevelOwner::Override;
      }
      break;
    case rdstListoverridetable:
      FListOverrides.clear();
      break;
    default:
      break;
  }
  return result;
}

uint8_t TWPRtfReader::EndDestination(uint8_t state) {
  EndStructureDestination(state);
  if (state == rdsFontTable && FGroups.Top().State != rdsFontTable) FFontTableEnded = true;
  // The list table stays in force for the rest of the read: the paragraph numbering groups that
  // Word writes in every section must not overwrite the levels it defined.
  if (state == rdsListLevel) EndListLevel();
  if (state == rdsShapeResult) FShape = {};  // the shape ends with its result
  return TRtfScanner::EndDestination(state);
}

uint8_t TWPRtfReader::PushGroup() {
  const uint8_t result = TRtfScanner::PushGroup();
  if (result == rrContinue && FInStylesheet) ++FStyleLevel;
  return result;
}

void TWPRtfReader::BeforeGroupRestore(const TRtfGroup& closing) {
  TRtfScanner::BeforeGroupRestore(closing);
  // A skipped destination keyword inside a header group replaces the group's state; the text
  // still belongs to the header and must be handed over, not left holding the body's cursor.
  if (FInHeaderFooter && GroupDepth() <= FHFDepth) EndHeaderFooter(FHFIsHeader);
  if (GroupDepth() <= FShpPictDepth) FShpPictDepth = -1;
  if (!FFields.empty() && GroupDepth() <= FFields.back().Depth) EndField();
  if (!FInStylesheet) return;
  --FStyleLevel;
  if (FStyleLevel == 1) {
    EndStyleEntry();
  } else if (FStyleLevel <= 0) {
    EndStylesheet();
  }
}

void TWPRtfReader::AfterGroupRestore(const TRtfGroup& closed, bool wasInTable) {
  TRtfScanner::AfterGroupRestore(closed, wasInTable);
  // A row left by its group keeps what was read of it.
  if (wasInTable && !FInTable && FRowStarted) StoreTableData();
  if (FCellBordersSeen && CurrentPar && ChangesCurrentParagraph()) {
    CurrentPar->BrdLines = 0;
    CurrentPar->BrdWidth = 0;
    std::memset(CurrentPar->BorderColors, 0, sizeof CurrentPar->BorderColors);
    CurrentPar->BrdSpace = 0;
    std::memset(CurrentPar->BorderSpaces, 0, sizeof CurrentPar->BorderSpaces);
  }
  if (FFontTableEnded) {
    // The document's default face ("deff", else RTF font 0): text before its first "f" is set
    // in it, also after the table's closing brace restores the attribute.
    FFontTableEnded = false;
    UseDefaultFont();
  }
}

void TWPRtfReader::UseDefaultFont() {
  auto it = FFontMap.find(FDefaultFont);
  if (it == FFontMap.end()) return;
  CurrentAttr.Font = static_cast<uint8_t>(it->second.Index);
  it->second.Added = false;
}

void TWPRtfReader::EndStyleEntry() {
  TWPReadStyleDef& def = *FStyleDef;
  def.Template = ParTemplate;
  def.Attr = CurrentAttr;
  const size_t semi = FStyleName.find(';');
  def.Name = Trimmed(std::string_view(FStyleName).substr(0, semi));
  if (def.Name.size() > kMaxStyleName) def.Name.resize(kMaxStyleName);
  FStyleName.clear();
  if (CurrentPar) {
    CurrentPar->BrdLines = 0;
    CurrentPar->Number = 0;
    CurrentPar->NumLevel = 0;
  }
  if (!def.HasParStyle) def.ParStyle = static_cast<int32_t>(FStyleList.size());
  TWPReadStyleDef* stored = FStyleDef.get();
  FStyleList.push_back(std::move(FStyleDef));
  // The first entry of a number wins, except that an entry numbered by its own "s" replaces
  // one (a character style, say) that only took the number from its position.
  auto [it, inserted] = FStyles.emplace(stored->ParStyle, stored);
  if (!inserted && !it->second->HasParStyle && stored->HasParStyle) it->second = stored;
  FStyleDef = std::make_unique<TWPReadStyleDef>();
}

void TWPRtfReader::EndStylesheet() {
  FInStylesheet = false;
  FStyleLevel = 0;
  ResolveStyles();
  ResolveStyleNumbering();
  if (CurrentPar) {
    CurrentPar->BrdLines = 0;
    CurrentPar->Number = 0;
    CurrentPar->NumLevel = 0;
  }
  ParTemplate.Number = 0;
  ParTemplate.NumLevel = 0;
  ParTemplate.BrdLines = 0;
  FStyleDef.reset();
}

const TWPReadStyleDef* TWPRtfReader::FindStyleDef(int32_t number) const {
  auto it = FStyles.find(number);
  return it == FStyles.end() ? nullptr : it->second;
}

uint64_t TWPRtfReader::HeldTabSets() const {
  constexpr uint64_t kAll = ~uint64_t{0};
  uint64_t set = TWPTextReader::HeldTabSets() | GetChainTabSet(FHFChain);
  if (FStyleDef) set |= GetTabSet(FStyleDef->Template);
  for (const TRtfGroup& group : FGroups.Groups()) {
    if (set == kAll) return set;
    set |= GetTabSet(group.Template);
  }
  for (const auto& def : FStyleList) {
    if (set == kAll) return set;
    set |= GetTabSet(def->Template) | GetTabSet(def->ResolvedTemplate);
  }
  return set;
}

namespace {

// An entry resolved over its base: the base's resolved values (nothing without a base), then the
// entry's own template and attribute by its kinds.
void ResolveOver(TWPReadStyleDef& def, const TWPReadStyleDef* base) {
  def.ResolvedTemplate = base ? base->ResolvedTemplate : TParagraph{};
  def.ResolvedAttr = base ? base->ResolvedAttr : TAttr{};
  def.ResolvedParKinds = base ? base->ResolvedParKinds : 0;
  def.ResolvedCharKinds = base ? base->ResolvedCharKinds : 0;
  ApplyAttributesByMask(def.ResolvedTemplate, 0, def.Template, def.ParKinds, false);
  def.ResolvedParKinds |= def.ParKinds;
  ApplyCharAttributesByMask(def.ResolvedAttr, 0, def.Attr, def.CharKinds, false);
  def.ResolvedCharKinds |= def.CharKinds;
}

// Entries whose bases lead round in a loop, each based on the next and the last on the first.
// Each one's chain is the whole loop from itself on, applied from its far end back to itself,
// so no entry's result is another's plus one step. What the fold leaves is, kind by kind, the
// value of the nearest entry along the chain that gives the kind (a kind that writes a field
// another kind writes too, as the colour writes the shading, is covered by applying the kinds
// from the furthest giver to the nearest, each entry's kinds in their own order). Found for
// every entry with one sweep per kind: linear in the loop's length, where folding each chain
// would be quadratic.
void ResolveLoop(const std::vector<TWPReadStyleDef*>& loop) {
  const size_t n = loop.size();
  constexpr size_t kNone = SIZE_MAX;
  // givers[i][k]: how far along the chain of entry i the nearest giver of kind k lies.
  std::vector<std::array<size_t, kParAttrKindCount + kCharAttrKindCount>> givers(n);
  TWPParAttrKinds parKinds = 0;
  TWPCharAttrKinds charKinds = 0;
  for (const TWPReadStyleDef* d : loop) {
    parKinds |= d->ParKinds;
    charKinds |= d->CharKinds;
  }
  for (int k = 0; k < kParAttrKindCount + kCharAttrKindCount; ++k) {
    const auto gives = [k](const TWPReadStyleDef& d) {
      return k < kParAttrKindCount ? (d.ParKinds >> k) & 1u : (d.CharKinds >> (k - kParAttrKindCount)) & 1u;
    };
    size_t next = kNone;  // the nearest position at or after p (counted over two rounds) that gives k
    for (size_t p = 2 * n; p-- > 0;) {
      if (gives(*loop[p % n])) next = p;
      if (p < n) givers[p][static_cast<size_t>(k)] = next == kNone || next - p >= n ? kNone : next - p;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    TWPReadStyleDef& def = *loop[i];
    std::vector<std::pair<size_t, int>> steps;  // (distance, kind), applied furthest first
    for (int k = 0; k < kParAttrKindCount + kCharAttrKindCount; ++k)
      if (givers[i][static_cast<size_t>(k)] != kNone) steps.emplace_back(givers[i][static_cast<size_t>(k)], k);
    std::sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    def.ResolvedTemplate = TParagraph{};
    def.ResolvedAttr = TAttr{};
    for (const auto& [distance, k] : steps) {
      const TWPReadStyleDef& giver = *loop[(i + distance) % n];
      if (k < kParAttrKindCount)
        ApplyAttributesByMask(def.ResolvedTemplate, 0, giver.Template, 1u << k, false);
      else
        ApplyCharAttributesByMask(def.ResolvedAttr, 0, giver.Attr,
                                  static_cast<TWPCharAttrKinds>(1u << (k - kParAttrKindCount)), false);
    }
    def.ResolvedParKinds = parKinds;
    def.ResolvedCharKinds = charKinds;
  }
}

}  // namespace

TWPReadStyleDef* TWPRtfReader::BaseStyleDef(const TWPReadStyleDef& def) const {
  if (!def.HasBasedOn) return nullptr;
  auto it = FStyles.find(def.BasedOn);
  return it == FStyles.end() ? nullptr : it->second;
}

void TWPRtfReader::ResolveStyleDef(TWPReadStyleDef& def) {
  // Each entry's values are its chain folded from the furthest base to itself, a chain with a
  // loop ending at the first entry met again. An entry outside a loop folds to its own values
  // over its base's result, so every entry is resolved once, its bases first: the chain is
  // walked without recursion (a long chain cannot exhaust the stack), and a loop found on the
  // way is resolved as one.
  if (def.Visited) return;
  std::vector<TWPReadStyleDef*> path;
  std::unordered_map<const TWPReadStyleDef*, size_t> onPath;
  TWPReadStyleDef* d = &def;
  while (d && !d->Visited) {
    if (const auto it = onPath.find(d); it != onPath.end()) {
      const std::vector<TWPReadStyleDef*> loop(path.begin() + static_cast<std::ptrdiff_t>(it->second), path.end());
      ResolveLoop(loop);
      for (TWPReadStyleDef* member : loop) member->Visited = true;
      path.resize(it->second);
      break;
    }
    onPath.emplace(d, path.size());
    path.push_back(d);
    d = BaseStyleDef(*d);
  }
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    ResolveOver(**it, BaseStyleDef(**it));
    (*it)->Visited = true;
  }
}

void TWPRtfReader::ResolveStyles() {
  for (auto& def : FStyleList) def->Visited = false;
  for (auto& def : FStyleList) ResolveStyleDef(*def);
}

void TWPRtfReader::MarkStyleDifferences(PTParagraph first) {
  for (PTParagraph par = first; par; par = par->Next) {
    const TWPReadStyleDef* def = par->StyleId ? FindStyleDef(par->StyleId) : nullptr;
    if (!def) continue;
    // The comparison normalises shading in both records: it works on copies.
    TParagraph resolved = def->ResolvedTemplate;
    TParagraph own = *par;
    par->StyleDiffers |= ParagraphDifferenceMask(own, resolved, true, true) & def->ResolvedParKinds;
    if (def->ResolvedCharKinds) Engine->MarkDifferentAttrs(def->ResolvedAttr, def->ResolvedCharKinds, par);
  }
}

void TWPRtfReader::FinishTables(PTParagraph first) {
  // Faces the font table declared and the text never used leave the document again.
  for (const auto& [number, entry] : FFontMap)
    if (entry.Added && entry.Index != 0) Header->FontTable[static_cast<size_t>(entry.Index)].clear();

  if (!FStyleList.empty()) {
    if (!(Header->LoadOptions & Bit(loDontLockAttrDifferentToStyle))) MarkStyleDifferences(first);
    const bool addNames = !(Header->LoadOptions & Bit(loDontAddReadParagraphStyleNames));
    for (PTParagraph par = first; par; par = par->Next) {
      const TWPReadStyleDef* def = par->StyleId ? FindStyleDef(par->StyleId) : nullptr;
      if (!def) continue;
      if (addNames) {
        par->StyleId = Engine->NameToId(def->Name);
      } else {
        par->StyleId = Engine->FindNameId(def->Name);
      }
    }
    for (auto& def : FStyleList) {
      if (const TWPReadStyleDef* b = def->BasedOn > 0 ? FindStyleDef(def->BasedOn) : nullptr) def->BasedOnName = b->Name;
      if (const TWPReadStyleDef* n = def->NextStyle > 0 ? FindStyleDef(def->NextStyle) : nullptr) def->NextName = n->Name;
    }
    if (Header->LoadOptions & Bit(loAddReadParagraphStyles)) ImportReadStyles(first);
  }
}

void TWPRtfReader::ImportReadStyles(PTParagraph first) {
  auto* io = dynamic_cast<TWPRTFTextIo*>(Engine);
  TWPCustomStyleCollection* styles = io ? io->StyleCollection : nullptr;
  if (!styles) return;
  const TLoadOptions options = Header->LoadOptions;
  const bool create = !(options & Bit(loDontAddReadParagraphStyleNames));
  const bool overwrite = !Inserting && (options & Bit(loOverwriteParagraphStyleAttr));
  for (const auto& def : FStyleList) {
    if (def->Name.empty()) continue;
    TWPRTFStyleRecord record;
    record.Name = def->Name;
    record.BasedOn = def->BasedOnName;
    record.NextStyle = def->NextName;
    record.Paragraph = def->Template;
    record.Paragraph.FirstLine = nullptr;
    record.Paragraph.Next = record.Paragraph.Prev = nullptr;
    record.Paragraph.CellInfo = nullptr;
    record.Paragraph.Attachments = nullptr;
    record.Attr = def->Attr;
    record.ParKinds = def->ParKinds;
    record.CharKinds = def->CharKinds;
    record.NumberKind = def->NumberKind;
    record.NumberTextAfter = def->NumberTextAfter;
    record.NumberTextBefore = def->NumberTextBefore;
    record.NumberFontName = def->NumberFontName;
    styles->ImportRTFStyle(Engine, record, create, overwrite);
  }
  if (!(options & Bit(loApplyParagraphStylesAfterReading))) return;
  struct AfterRead {
    TWPCustomStyleCollection& styles;
    ~AfterRead() { styles.ApplyingAfterRead = false; }
  } afterRead{*styles};
  styles->ApplyingAfterRead = true;
  styles->_InternUpdateStart(Engine);
  for (PTParagraph par = first; par; par = par->Next)
    if (par->StyleId != 0) styles->ApplyStyle(par, par->StyleId);
}

void TWPRtfReader::ResetTableState() {
  FFontMap.clear();
  for (auto& numbers : FFontsAdded) numbers.clear();
  FFontNumber = 0;
  FFontCharset = -1;
  FFontName.clear();
  FFontTableEnded = false;
  FDefaultFont = 0;
  FDocumentCharset = ANSI_CHARSET;
  FSectionStartId = 0;
  FSectionStartKeepsBreak = false;
  FColorCount = 0;
  FRed = FGreen = FBlue = 0;
  FWhite.fill(false);
  FWhite[0] = true;
  ColorMap.fill(0);
  FStyleList.clear();
  FStyles.clear();
  FStyleDef.reset();
  FStyleLevel = 0;
  FStyleName.clear();
  FInStylesheet = false;
  FTabKind = 0;
  FFirstBorder = true;
  FBorderSide = 0;
  FBorderNamedSides = 0;
  FBorderBetween = false;
  FPatternColorSet = false;
  FSuppressNumberText = false;
  FNumDef = {};
  FNumLevel = 0;
  FInListTable = false;
  FListId = 0;
  FListGroup = 0;
  FListGroupsUsed = false;
  FListOverrides.clear();
  FCurrentOverride = 0;
  FParagraphLevel = -1;
  FOwnIndentLeft = FOwnIndentFirst = false;
  FOverrideLevel = 0;
  FOverrideLevelOwner = 0;
  FOverrideStart = {};
  FListLevelOwner = TListLevelOwner::None;
  FListLevels.clear();
  FListLevelsIndexed = 0;
  FListLevelsStale = false;
}

}  // namespace kelvra
