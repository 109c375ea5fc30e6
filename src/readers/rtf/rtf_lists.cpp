// The RTF reader's paragraph numbering: the older numbering groups and the list tables, both
// mapped onto the document's numbering styles. The levels of a list are the outline styles of a
// group of its own: the document's first list is group 1, as the older numbering groups are, and
// every further list takes the next free group, so that each list keeps its definition and counts
// on its own.
#include <algorithm>
#include <random>
#include <vector>

#include "model/attr_kinds.h"
#include "model/numbering_styles.h"
#include "model/rtf_text.h"
#include "platform/text.h"
#include "readers/rtf/rtf_reader.h"

namespace kelvra {

namespace {

constexpr size_t kMaxLevelText = 99;
constexpr size_t kMaxNumberText = 63;
constexpr size_t kMaxNumberFont = 127;
constexpr size_t kMaxListOverrides = 2000;
constexpr int32_t kMaxListId = 999999;

TWPNumberStyle KindOfLevelFormat(int32_t nfc) {
  switch (nfc) {
    case 1: return wp_lg_i;
    case 2: return wp_i;
    case 3: return wp_lg_a;
    case 4: return wp_a;
    case 23: return wp_bullet;
    case 255: return wp_none;  // no number: only the level text's own characters
    default: return wp_1;
  }
}

bool IsSymbolBulletFace(const std::string& face) { return SameText(face, "Symbol") || SameText(face, "Wingdings"); }

// The keyword table numbers the older numbering kinds bullet, decimal, upper letters, lower
// letters, upper roman, lower roman.
TWPNumberStyle KindOfNumberingKeyword(int32_t value) {
  static constexpr TWPNumberStyle kKinds[] = {wp_none, wp_bullet, wp_1, wp_lg_a, wp_a, wp_lg_i, wp_i};
  return value >= 1 && value <= 6 ? kKinds[value] : wp_none;
}

}  // namespace

int32_t TWPRtfReader::NewListId() {
  if (!RandomListId) {
    RandomListId = [gen = std::mt19937(std::random_device{}())]() mutable {
      return static_cast<int32_t>(std::uniform_int_distribution<int32_t>(0, kMaxListId)(gen));
    };
  }
  const TWPRTFNumberingStyleCollection& styles = *Engine->NumberStyles;
  // A source that keeps repeating itself must not hang the read: after many draws the ids are
  // counted upwards instead.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const int32_t id = RandomListId();
    if (id != 0 && !styles.ListIdUsed(id)) return id;
  }
  for (int32_t id = 1; id <= kMaxListId; ++id)
    if (!styles.ListIdUsed(id)) return id;
  return 1;
}

void TWPRtfReader::EndNumberingDefinition() {
  TWPRTFNumberingStyleCollection& styles = *Engine->NumberStyles;
  const TLoadOptions options = Header->LoadOptions;
  const bool validLevel = FNumLevel >= 1 && FNumLevel <= NumberLevels;
  if (InStyleEntry()) {
    // The entry keeps its numbering's look; its number is found when the stylesheet ends.
    FStyleDef->NumberKind = FNumDef.Kind;
    FStyleDef->NumberTextBefore = FNumDef.TextB.substr(0, kMaxNumberText);
    FStyleDef->NumberTextAfter = FNumDef.TextA.substr(0, kMaxNumberText);
    FStyleDef->NumberFontName = FNumDef.Font.substr(0, kMaxNumberFont);
  }
  if (!FSectionNumbering || FInStylesheet) {
    if (options & Bit(loOnlyListText)) {
      ParTemplate.Number = 0;
      ParTemplate.NumLevel = 0;
    } else if (!validLevel) {
      ParTemplate.NumLevel = 0;
      const int32_t number = styles.FindOrAddStyle(static_cast<TWPNumberStyle>(FNumDef.Kind), FNumDef.TextB,
                                                   FNumDef.TextA, FNumDef.Font, FNumDef.Indent, FNumDef.Size,
                                                   FNumDef.UsePrev, 0, 0);
      ParTemplate.Number = number;
      if (TWPRTFNumberingStyle* style = styles.FindStyle(number, 0)) {
        style->IndentLeft = FNumDef.IndentLeft;
        style->IndentFirst = FNumDef.IndentFirst;
      }
      if (InStyleEntry()) {
        FStyleDef->Template.Number = ParTemplate.Number;
        FStyleDef->ParKinds |= Bit(pakNumber);
      }
    } else {
      ParTemplate.NumLevel = static_cast<uint8_t>(FNumLevel);
      if (TWPRTFNumberingStyle* style = styles.FindOrAddGroupLevel(1, 1))
        ParTemplate.Number = style->Number;
    }
  } else if (!(options & Bit(loOnlyListText)) && !FInListTable && validLevel &&
             !(options & Bit(loIgnoreOutlineStyles))) {
    TWPRTFNumberingStyle* style = styles.FindOrAddGroupLevel(1, FNumLevel);
    if (style && !(style->Locked & wpLoadDoesNotOverride)) {
      style->TextB = FNumDef.TextB;
      style->TextA = FNumDef.TextA;
      style->Font = FNumDef.Font;
      style->Size = FNumDef.Size;
      style->Style = static_cast<TWPNumberStyle>(FNumDef.Kind);
      style->Indent = FNumDef.Indent;
      style->IndentLeft = FNumDef.IndentLeft;
      style->IndentFirst = FNumDef.IndentFirst;
      style->UsePrev = FNumDef.UsePrev;
    }
  }
  FNumLevel = 0;
  if (CurrentPar && !FInStylesheet) {
    CurrentPar->Number = ParTemplate.Number;
    CurrentPar->NumLevel = ParTemplate.NumLevel;
  }
}

void TWPRtfReader::ResolveStyleNumbering() {
  if (Header->LoadOptions & Bit(loOnlyListText)) return;
  TWPRTFNumberingStyleCollection& styles = *Engine->NumberStyles;
  for (auto& def : FStyleList) {
    TParagraph& resolved = def->ResolvedTemplate;
    if (resolved.NumLevel != 0) {
      if (TWPRTFNumberingStyle* s = styles.FindOrAddGroupLevel(1, resolved.NumLevel))
        resolved.Number = s->Number;
      def->ResolvedParKinds |= Bit(pakNumber) | Bit(pakNumLevel);
    }
    if (resolved.Number != 0 &&
        (def->NumberKind != 0 || !def->NumberTextBefore.empty() || !def->NumberTextAfter.empty())) {
      resolved.Number =
          styles.FindOrAddStyle(static_cast<TWPNumberStyle>(def->NumberKind), def->NumberTextBefore,
                                def->NumberTextAfter, def->NumberFontName, 360, 0, false, 0, 0);
      def->ResolvedParKinds |= Bit(pakNumber);
    }
  }
}

const TWPRTFNumberingStyle* TWPRtfReader::ListLevelStyle(int32_t level) const {
  if (FCurrentOverride < 1 || FCurrentOverride > static_cast<int32_t>(FListOverrides.size())) return nullptr;
  const TListOverride& o = FListOverrides[static_cast<size_t>(FCurrentOverride - 1)];
  return ListLevelStyleOf(o.OwnListId != 0 ? o.OwnListId : o.ListId, level);
}

int32_t TWPRtfReader::OwnOverrideList() {
  if (FListOverrides.empty()) return 0;
  TListOverride& o = FListOverrides.back();
  if (o.OwnListId != 0) return o.OwnListId;
  // The copy is a list of its own: a group that counts on its own, under an id of its own.
  TWPRTFNumberingStyleCollection& styles = *Engine->NumberStyles;
  std::vector<const TWPRTFNumberingStyle*> levels;
  for (int32_t level = 1; level <= NumberLevels; ++level) {
    const TWPRTFNumberingStyle* s = ListLevelStyleOf(o.ListId, level);
    if (s && s->Group > 0 && std::find(levels.begin(), levels.end(), s) == levels.end()) levels.push_back(s);
  }
  if (levels.empty()) return 0;
  const int32_t id = NewListId();
  const int32_t group = NewListGroup();
  for (const TWPRTFNumberingStyle* level : levels) {
    TWPRTFNumberingStyle& copy = styles.Add();
    const int32_t number = copy.Number;
    copy.Assign(*level);
    copy.Number = number;
    copy.Locked = 0;  // the override's own definition, for this read alone
    copy.IndentLeft = level->IndentLeft;
    copy.IndentFirst = level->IndentFirst;
    copy.Group = group;
    copy.ListId = id;
    // It counts with the list, level by level, until the override gives a level a start.
    copy.ListGroup = level->ListGroup > 0 ? level->ListGroup : level->Group;
    copy.OwnCount = false;
  }
  // The copies lie past the reader's level index, which takes them in on its next lookup.
  o.OwnListId = id;
  return id;
}

void TWPRtfReader::IndexListLevels() const {
  const TWPRTFNumberingStyleCollection& styles = *Engine->NumberStyles;
  if (FListLevelsStale || FListLevelsIndexed > styles.Count()) {
    FListLevels.clear();
    FListLevelsIndexed = 0;
  }
  for (; FListLevelsIndexed < styles.Count(); ++FListLevelsIndexed) {
    const TWPRTFNumberingStyle& s = styles.Items(FListLevelsIndexed);
    TListLevels& list = FListLevels[s.ListId];
    if (list.First < 0) list.First = FListLevelsIndexed;
    if (s.LevelInGroup >= 0 && s.LevelInGroup < static_cast<int32_t>(list.ByLevel.size()) &&
        list.ByLevel[static_cast<size_t>(s.LevelInGroup)] < 0)
      list.ByLevel[static_cast<size_t>(s.LevelInGroup)] = FListLevelsIndexed;
  }
  FListLevelsStale = false;
}

void TWPRtfReader::MoveListLevels(int32_t from, int32_t to) {
  // The styles of one list took another id: their entry moves with them (joining any the new id
  // has already, the first positions kept), so that the index stays current without a rebuild.
  IndexListLevels();
  const auto it = FListLevels.find(from);
  if (from == to || it == FListLevels.end()) return;
  const TListLevels moved = it->second;
  FListLevels.erase(it);
  TListLevels& dest = FListLevels[to];
  const auto earlier = [](int& at, int other) {
    if (other >= 0 && (at < 0 || other < at)) at = other;
  };
  earlier(dest.First, moved.First);
  for (size_t level = 0; level < dest.ByLevel.size(); ++level) earlier(dest.ByLevel[level], moved.ByLevel[level]);
}

const TWPRTFNumberingStyle* TWPRtfReader::ListLevelStyleOf(int32_t listId, int32_t level) const {
  const TWPRTFNumberingStyleCollection& styles = *Engine->NumberStyles;
  // Level 1 is the list's first style, as lists with a single level have it.
  const auto matches = [&](int i) {
    const TWPRTFNumberingStyle& s = styles.Items(i);
    return s.ListId == listId && (level == 1 || s.LevelInGroup == level);
  };
  IndexListLevels();
  const auto it = FListLevels.find(listId);
  if (it == FListLevels.end()) return nullptr;
  int found = -1;
  if (level == 1)
    found = it->second.First;
  else if (level >= 0 && level < static_cast<int32_t>(it->second.ByLevel.size()))
    found = it->second.ByLevel[static_cast<size_t>(level)];
  if (found < 0) return nullptr;
  if (found < styles.Count() && matches(found)) return &styles.Items(found);
  // A style changed behind the index's back: the search answers, and the index is built afresh.
  FListLevels.clear();
  FListLevelsIndexed = 0;
  for (int i = 0; i < styles.Count(); ++i)
    if (matches(i)) return &styles.Items(i);
  return nullptr;
}

int32_t TWPRtfReader::NewListGroup() {
  if (!FListGroupsUsed) {
    FListGroupsUsed = true;
    return 1;
  }
  const TWPRTFNumberingStyleCollection& styles = *Engine->NumberStyles;
  return std::max(1, styles.HighestGroup()) + 1;
}

void TWPRtfReader::EndListLevel() {
  const TListLevelOwner owner = FListLevelOwner;
  FListLevelOwner = TListLevelOwner::None;
  if (Header->LoadOptions & Bit(loIgnoreOutlineStyles)) return;
  if (owner == TListLevelOwner::Override) {
    // A level of an override's format: the override's own copy of its list takes it.
    const int32_t own = OwnOverrideList();
    const TWPRTFNumberingStyle* first = own != 0 ? ListLevelStyleOf(own, 1) : nullptr;
    if (!first || FOverrideLevel < 1 || FOverrideLevel > NumberLevels) return;
    const int32_t group = first->Group, listGroup = first->ListGroup;
    StoreListLevel(group, FOverrideLevel, own);
    // A level the list itself lacks counts with the list all the same.
    if (TWPRTFNumberingStyle* added = Engine->NumberStyles->FindOrAddGroupLevel(group, FOverrideLevel))
      if (added->ListGroup == 0) added->ListGroup = listGroup;
    FOverrideStart.Replaced = true;
    FOverrideStart.OfReplacement = FNumDef.StartGiven ? std::optional<int32_t>(FNumDef.StartAt) : std::nullopt;
    ApplyOverrideStart();
    return;
  }
  if (owner != TListLevelOwner::List || FNumLevel < 1 || FNumLevel > NumberLevels) return;
  if (FListGroup == 0) FListGroup = NewListGroup();
  StoreListLevel(FListGroup, FNumLevel, FListId);
}

void TWPRtfReader::StoreListLevel(int32_t group, int32_t level, int32_t listId) {
  if (level < 1 || level > NumberLevels) return;
  const int count = Engine->NumberStyles->Count();
  TWPRTFNumberingStyle* style = Engine->NumberStyles->FindOrAddGroupLevel(group, level);
  if (!style || (style->Locked & wpLoadDoesNotOverride)) return;
  // A style added now is past the reader's level index, which takes it in as it stands; one it
  // holds already and that moves to another list is found afresh.
  if (style->ListId != listId && Engine->NumberStyles->Count() == count) FListLevelsStale = true;
  // A bullet face given only as the font of Latin text ("loch", "hich" with "af").
  if (FNumDef.Font.empty()) FNumDef.Font = FNumDef.LatinFont;
  style->Font = FNumDef.Font;
  style->Size = FNumDef.Size;
  style->Style = static_cast<TWPNumberStyle>(FNumDef.Kind);
  style->Indent = FNumDef.Indent;
  style->IndentLeft = FNumDef.IndentLeft;
  style->IndentFirst = FNumDef.IndentFirst;
  style->ListId = listId;
  // A level the override gave a start keeps it; a format alone changes no count.
  if (!style->OwnCount) style->StartAt = FNumDef.StartAt;
  style->TextB.clear();
  style->TextA.clear();
  style->LevelText.clear();
  // The level's own text says whether the levels above show: a level that replaces another (an
  // override's format) keeps nothing of the one before.
  style->UsePrev = false;
  const std::string& text = FNumDef.LevelText;
  if (text.size() < 2) return;
  // The first byte is the length; only the bytes that were stored are read.
  const size_t length = std::min<size_t>({static_cast<uint8_t>(text[0]), kMaxLevelText, text.size() - 1});
  const auto printable = [&text](size_t i) { return static_cast<uint8_t>(text[i]) >= 32; };
  size_t k = 0;
  bool showsLevelsAbove = false;
  for (size_t i = 1; i <= length; ++i) {
    const int32_t placeholder = static_cast<uint8_t>(text[i]) + 1;
    if (placeholder == level && k == 0) k = i;
    showsLevelsAbove |= placeholder < level;
  }
  if (k != 0 && showsLevelsAbove) {
    style->UsePrev = true;
    // "\x00.\x01" at level 2: the label shows the numbers of the levels above as well, each
    // where the text places it; the bytes of no level (below the blank) are passed over.
    for (size_t i = 1; i <= length; ++i)
      if (printable(i) || static_cast<uint8_t>(text[i]) < NumberLevels) style->LevelText.push_back(text[i]);
  }
  if (k == 0) {
    // No number in the text (a bullet): the text itself is what goes before the paragraph, and
    // it alone, whatever number format the level names.
    for (size_t i = 1; i <= length && printable(i); ++i) style->TextB.push_back(text[i]);
    if (style->Style != wp_none) style->Style = wp_bullet;
    // The bullets of the symbol faces are glyph codes of those faces: they print as the
    // bullet of the paragraph's own font.
    if (IsSymbolBulletFace(style->Font) && !style->TextB.empty()) {
      style->TextB = std::string(1, static_cast<char>(kWesternBullet));
      style->Font.clear();
    }
    return;
  }
  size_t b = k;
  while (b > 1 && printable(b - 1)) --b;
  style->TextB = text.substr(b, k - b);
  size_t e = k + 1;
  while (e <= length && printable(e)) ++e;
  style->TextA = text.substr(k + 1, e - k - 1);
}

void TWPRtfReader::NameListOverride(int32_t override, int32_t styleLevel) {
  if (override < 1 || override > static_cast<int32_t>(FListOverrides.size())) {
    FCurrentOverride = 0;
    return;
  }
  FCurrentOverride = override;
  // A number the paragraph has already is kept, unless an "ilvl" of this paragraph gave it
  // from the list before: writers put "ilvl" before "ls" too.
  if (CurrentPar->Number != 0 && FParagraphLevel < 0) return;
  const int32_t level = FParagraphLevel >= 0 ? FParagraphLevel + 1 : styleLevel + 1;
  const TWPRTFNumberingStyle* s = ListLevelStyle(level);
  if (!s) return;
  CurrentPar->Number = ParTemplate.Number = s->Number;
  CurrentPar->NumLevel = ParTemplate.NumLevel = static_cast<uint8_t>(level);
  if (const TWPRTFNumberingStyle* own = Engine->NumberStyles->FindStyle(CurrentPar->Number, CurrentPar->NumLevel))
    TakeLevelIndents(*own);
}

bool TWPRtfReader::ListsApplyHere() const {
  return FState == rdsText && !FInNumberingDefinition && !FInStylesheet && CurrentPar &&
         !(Header->LoadOptions & Bit(loOnlyListText));
}

void TWPRtfReader::TakeLevelIndents(const TWPRTFNumberingStyle& level) {
  if (!level.IndentLeft && !level.IndentFirst) return;
  const auto sat16 = [](int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); };
  if (!FOwnIndentLeft) CurrentPar->IndentLeft = ParTemplate.IndentLeft = sat16(level.IndentLeft);
  if (!FOwnIndentFirst) CurrentPar->IndentFirst = ParTemplate.IndentFirst = sat16(level.IndentFirst);
}

bool TWPRtfReader::InOverrideLevel() const {
  return !FListOverrides.empty() && FOverrideLevelOwner == FListOverrides.size() && FOverrideLevel >= 1;
}

void TWPRtfReader::ApplyOverrideStart() {
  // Only an "lfolevel" of the override being read names the level. The override numbers its own
  // paragraphs from the start, on its own copy of the list; the list and its other overrides
  // count on as before.
  if (!InOverrideLevel()) return;
  const TOverrideLevelStart& given = FOverrideStart;
  std::optional<int32_t> start;
  if (given.Restarts && given.Replaced) {
    // A restarting replacement counts from its own start, else the "lfolevel"'s, else 1 (the
    // start of a level that names none), never from the level it replaces.
    start = given.OfReplacement ? given.OfReplacement : given.Own ? given.Own : 1;
  } else if (given.Own) {
    start = given.Own;
  } else if (!given.Restarts) {
    return;  // a format alone changes no count
  }
  const int32_t own = OwnOverrideList();
  const TWPRTFNumberingStyle* found = own != 0 ? ListLevelStyleOf(own, FOverrideLevel) : nullptr;
  TWPRTFNumberingStyle* level = found ? Engine->NumberStyles->FindStyle(found->Number, found->LevelInGroup) : nullptr;
  if (!level) return;
  // A restart that names no start begins where the list's level does.
  if (start) level->StartAt = *start;
  level->OwnCount = true;
}

bool TWPRtfReader::ApplyListProperty(int32_t id, int32_t parameter) {
  TWPRTFNumberingStyleCollection& styles = *Engine->NumberStyles;
  const TLoadOptions options = Header->LoadOptions;
  const bool inText = ListsApplyHere();
  const auto setNumber = [this](int32_t number, uint8_t level) {
    ParTemplate.Number = number;
    ParTemplate.NumLevel = level;
    CurrentPar->Number = number;
    CurrentPar->NumLevel = level;
  };
  switch (id) {
    case rprPnlvl:
      FNumLevel = parameter;
      if (InStyleEntry() && parameter >= 1 && parameter <= NumberLevels && !(options & Bit(loOnlyListText))) {
        FStyleDef->Template.NumLevel = static_cast<uint8_t>(parameter);
        if (TWPRTFNumberingStyle* s = styles.FindOrAddGroupLevel(1, parameter))
          FStyleDef->Template.Number = s->Number;
        FStyleDef->ParKinds |= Bit(pakNumber) | Bit(pakNumLevel);
      }
      return true;
    case rprNumberingKind:
      FNumDef.Kind = KindOfNumberingKeyword(parameter);
      return true;
    case rprPnindent:
    case rprLevelindent:
      FNumDef.Indent = parameter;
      return true;
    case rprPnf:
      FNumDef.Font = Header->FontTable[static_cast<size_t>(UseFont(parameter))];
      return true;
    case rprPnfs:
      FNumDef.Size = parameter;
      return true;
    case rprPnprev:
      FNumDef.UsePrev = parameter != 0;
      return true;
    case rprPnstart:
      if (CurrentPar && !FInStylesheet && (parameter > 1 || CurrentPar->Number != 0)) {
        CurrentPar->NumberStart = parameter;
        ParTemplate.NumberStart = parameter;
      }
      return true;
    case rprLevelnfc:
      if (FState == rdsListLevel) FNumDef.Kind = KindOfLevelFormat(parameter);
      return true;
    case rprLevelid:  // "listid" and "levelid"
      if (FState == rdsList) {
        styles.ChangeListId(FListId, parameter);
        MoveListLevels(FListId, parameter);
        FListId = parameter;
      } else if (FState == rdsListOverrideTable && FListOverrides.size() < kMaxListOverrides) {
        FListOverrides.push_back({parameter, 0});
      }
      return true;
    case rprLs:
      if (InStyleEntry()) {
        FStyleDef->ListOverride = parameter;
      } else if (inText) {
        NameListOverride(parameter);
      }
      return true;
    case rprLevelstartat:
      if (FState == rdsListLevel) {
        FNumDef.StartAt = parameter;
        FNumDef.StartGiven = true;
      } else if (FState == rdsListOverrideTable && InOverrideLevel()) {
        FOverrideStart.Own = parameter;
        ApplyOverrideStart();
      }
      return true;
    case rprListoverridestartat:
      if (FState == rdsListOverrideTable && InOverrideLevel()) {
        FOverrideStart.Restarts = true;
        ApplyOverrideStart();
      }
      return true;
    case rprLfolevel:
      if (FState != rdsListOverrideTable) return true;
      if (FOverrideLevelOwner != FListOverrides.size()) {
        FOverrideLevelOwner = FListOverrides.size();
        FOverrideLevel = 0;
      }
      if (FOverrideLevel < NumberLevels) ++FOverrideLevel;
      FOverrideStart = {};
      return true;
    case rprIlvl:
      if (InStyleEntry()) {
        if (parameter >= 0 && parameter < NumberLevels) FStyleDef->ListLevel = parameter;
        if (parameter >= -1 && parameter + 1 <= 8) {
          FStyleDef->Template.NumLevel = static_cast<uint8_t>(parameter + 1);
          if (TWPRTFNumberingStyle* s = styles.FindOrAddGroupLevel(1, parameter + 1))
            FStyleDef->Template.Number = s->Number;
          FStyleDef->ParKinds |= Bit(pakNumber) | Bit(pakNumLevel);
        }
        return true;
      }
      if (!inText || parameter < 0 || parameter >= 9) return true;
      FParagraphLevel = parameter;
      if (const TWPRTFNumberingStyle* s = ListLevelStyle(parameter + 1)) {
        setNumber(s->Number, static_cast<uint8_t>(parameter + 1));
        TakeLevelIndents(*s);
      }
      return true;
    case rprCharRange:
      if (FState == rdsListLevel) FNumDef.LatinRange = parameter != 0;
      return true;
    case rprAf:
      if (FState == rdsListLevel && FNumDef.LatinRange)
        FNumDef.LatinFont = Header->FontTable[static_cast<size_t>(UseFont(parameter))];
      return true;
    case rprWpnr:
      // The writer's own number text follows: the paragraph numbers itself.
      FSuppressNumberText = true;
      return true;
    case rprWpsnr:
      if (CurrentPar && !FInStylesheet) {
        CurrentPar->Number = parameter;
        ParTemplate.Number = parameter;
      }
      return true;
    default:
      return false;
  }
}

}  // namespace kelvra
