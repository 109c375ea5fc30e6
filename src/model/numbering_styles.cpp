#include "model/numbering_styles.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "model/engine_defaults.h"
#include "model/rtf_text.h"
#include "platform/text.h"

namespace kelvra {

namespace {

constexpr int32_t LetterCycle = 26 + 26 * 26;  // "a" .. "zz"

std::string Letters(int32_t number) {
  // A paragraph not renumbered yet carries 0, for which no letter exists: it shows nothing.
  if (number < 1) return {};
  int32_t n = (number - 1) % LetterCycle + 1;
  auto letter = [](int32_t k) { return static_cast<char>('a' + k - 1); };
  if (n <= 26) return std::string(1, letter(n));
  return {letter((n - 1) / 26), letter((n - 1) % 26 + 1)};
}

std::string Roman(int32_t number) {
  static constexpr const char* Units[10] = {"", "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix"};
  if (number < 0) return {};  // no numeral for it, and the tables have no negative rows
  int32_t n = number % 100;
  std::string s;
  if (n >= 50) {
    s += 'l';
    n -= 50;
  }
  s.append(static_cast<size_t>(n / 10), 'x');  // tens by repetition: 40 is "xxxx"
  s += Units[n % 10];
  return s;
}

bool InLevelRange(int32_t level) { return level >= 1 && level <= NumberLevels; }

}  // namespace

std::string NumberToText(int32_t number, TWPNumberStyle kind) {
  switch (kind) {
    case wp_lg_a: return UpperCase(Letters(number));
    case wp_a: return Letters(number);
    case wp_lg_i: return UpperCase(Roman(number));
    case wp_i: return Roman(number);
    case wp_1: return IntToStr(number);
    case wp_none:
    case wp_bullet:
    default: return {};
  }
}

// ---- the style ----

std::string TWPRTFNumberingStyle::FormatNumber(int32_t number) const {
  return TextB + NumberToText(number, Style) + TextA;
}

std::string TWPRTFNumberingStyle::GetDisplayName() const {
  std::string s = IntToStr(Number);
  s += (Locked & wpClearDoesNotDelete) ? "= \"" : "  \"";
  s += FormatNumber(1);
  s += '"';
  std::string note = Number < FirstFreeNumberStyle ? "reserved number " : "";
  if (Group > 0) {
    TWPRTFNumberingStyleCollection& c = Collection();
    c.CacheGroupLevels(Group);
    s += " <in group " + IntToStr(Group) + "> ";
    for (int level = 1; level <= NumberLevels; ++level)
      if (c.LevelCache[static_cast<size_t>(level)]) s += " " + c.LevelCache[static_cast<size_t>(level)]->FormatNumber(1);
    if (!InLevelRange(LevelInGroup) || c.LevelCache[static_cast<size_t>(LevelInGroup)] != this)
      note += "not used, level=" + IntToStr(LevelInGroup) + " ";
  }
  if (!(Locked & wpClearDoesNotDelete)) note += "not locked";
  if (!note.empty()) s += "  <" + note + ">";
  return s;
}

void TWPRTFNumberingStyle::Assign(const TWPRTFNumberingStyle& source) {
  Number = source.Number;
  TextB = source.TextB;
  TextA = source.TextA;
  Font = source.Font;
  Size = source.Size;
  Style = source.Style;
  Indent = source.Indent;
  UsePrev = source.UsePrev;
  Group = source.Group;
  Locked = source.Locked;
  LevelInGroup = source.LevelInGroup;
  ListId = source.ListId;
  StartAt = source.StartAt;
  LevelText = source.LevelText;
  ListGroup = source.ListGroup;
  OwnCount = source.OwnCount;
}

// ---- the collection ----

namespace {

// What FindOrAddStyle compares exactly (the font without regard to case); indent and size are
// compared only when the caller gives them, through the look's own tables.
std::string LookKey(TWPNumberStyle kind, bool usePrev, int32_t level, const std::string& textB,
                    const std::string& textA, const std::string& font) {
  std::string key = IntToStr(kind) + (usePrev ? "+" : "-") + IntToStr(level);
  for (const std::string* text : {&textB, &textA}) key += '\x1f' + IntToStr(static_cast<int64_t>(text->size())) + ':' + *text;
  return key + '\x1f' + UpperCase(font);
}

}  // namespace

void TWPRTFNumberingStyle::KeyChanged(const void* field, int32_t before) {
  TWPRTFNumberingStyleCollection& c = *collection_;
  if (!indexed_ || !c.lookups_.Valid) return;  // not in the lookups, or they are built afresh anyway
  if (field == &ListId) {
    c.ListIdChanged(*this, before);
    return;
  }
  const bool look = field == &Style || field == &UsePrev || field == &Indent || field == &Size;
  if (look && Group != 0) return;  // outline levels are not indexed by their look
  c.lookups_.Valid = false;
}

TWPRTFNumberingStyleCollection::TLookupIndex& TWPRTFNumberingStyleCollection::Lookups() const {
  TLookupIndex& index = lookups_;
  if (!index.Valid || index.Indexed > styles_.size()) {
    index = TLookupIndex{};
    index.Valid = true;
  }
  for (; index.Indexed < styles_.size(); ++index.Indexed) {
    TWPRTFNumberingStyle* s = styles_[index.Indexed].get();
    s->indexed_ = true;
    index.Highest = std::max<int32_t>(index.Highest, s->Number);
    index.HighestGroup = std::max<int32_t>(index.HighestGroup, s->Group);
    index.ByNumber.try_emplace(s->Number, s);
    index.ByListId[s->ListId].push_back(s);
    if (s->Group == 1 && !index.FirstOfGroup1) index.FirstOfGroup1 = s;
    if (s->Group != 0) {
      index.ByGroupLevel[{s->Group, s->LevelInGroup}].push_back(s);
      continue;
    }
    TLookEntry& look = index.ByLook[LookKey(s->Style, s->UsePrev, s->LevelInGroup, s->TextB, s->TextA, s->Font)];
    if (!look.First) look.First = s;
    look.ByIndent.try_emplace(s->Indent, s);
    look.BySize.try_emplace(s->Size, s);
    look.ByIndentAndSize.try_emplace({s->Indent, s->Size}, s);
  }
  return index;
}

void TWPRTFNumberingStyleCollection::ListIdChanged(TWPRTFNumberingStyle& style, int32_t before) {
  TLookupIndex& index = lookups_;
  const auto it = index.ByListId.find(before);
  if (it != index.ByListId.end()) {
    std::vector<TWPRTFNumberingStyle*>& list = it->second;
    if (const auto at = std::find(list.begin(), list.end(), &style); at != list.end()) {
      *at = list.back();
      list.pop_back();
    }
    if (list.empty()) index.ByListId.erase(it);
  }
  index.ByListId[style.ListId].push_back(&style);
}

int32_t TWPRTFNumberingStyleCollection::HighestGroup() const { return Lookups().HighestGroup; }

bool TWPRTFNumberingStyleCollection::ListIdUsed(int32_t listId) const {
  const TLookupIndex& index = Lookups();
  const auto it = index.ByListId.find(listId);
  return it != index.ByListId.end() && !it->second.empty();
}

void TWPRTFNumberingStyleCollection::ChangeListId(int32_t from, int32_t to) {
  if (from == to) return;
  TLookupIndex& index = Lookups();
  const auto it = index.ByListId.find(from);
  if (it == index.ByListId.end()) return;
  // The whole list moves at once; setting each field would move each style on its own.
  std::vector<TWPRTFNumberingStyle*> moved = std::move(it->second);
  index.ByListId.erase(it);
  for (TWPRTFNumberingStyle* s : moved) s->ListId.value_ = to;
  std::vector<TWPRTFNumberingStyle*>& dest = index.ByListId[to];
  dest.insert(dest.end(), moved.begin(), moved.end());
}

TWPRTFNumberingStyle* TWPRTFNumberingStyleCollection::FirstInGroup(int32_t group, int32_t level) const {
  for (int pass = 0; pass < 2; ++pass) {
    const TLookupIndex& index = Lookups();
    const auto it = index.ByGroupLevel.find({group, level});
    if (it == index.ByGroupLevel.end() || it->second.empty()) return nullptr;
    TWPRTFNumberingStyle* s = it->second.front();
    if (s->Group == group && s->LevelInGroup == level) return s;
    lookups_.Valid = false;  // moved to another group or level since it was indexed
  }
  return nullptr;
}

TWPRTFNumberingStyle& TWPRTFNumberingStyleCollection::Add() {
  const int32_t highest = styles_.empty() ? 0 : Lookups().Highest;
  auto style = std::make_unique<TWPRTFNumberingStyle>(*this);
  // A style of the highest possible number leaves no number above it; the new one then shares
  // the top number rather than wrapping to a negative one.
  style->Number = std::max(FirstFreeNumberStyle, highest == INT32_MAX ? highest : highest + 1);
  styles_.push_back(std::move(style));
  return *styles_.back();
}

void TWPRTFNumberingStyleCollection::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  TWPRTFNumberingStyle* gone = styles_[static_cast<size_t>(index)].get();
  for (auto& cached : LevelCache)
    if (cached == gone) cached = nullptr;
  styles_.erase(styles_.begin() + index);
  lookups_.Valid = false;
}

void TWPRTFNumberingStyleCollection::Assign(const TWPRTFNumberingStyleCollection& source) {
  if (&source == this) return;
  styles_.clear();
  lookups_.Valid = false;
  LevelCache = {};
  for (const auto& s : source.styles_) {
    auto copy = std::make_unique<TWPRTFNumberingStyle>(*this);
    copy->Assign(*s);  // each style as its own Assign copies it: without the list indents
    styles_.push_back(std::move(copy));
  }
}

TWPRTFNumberingStyle* TWPRTFNumberingStyleCollection::FindStyle(int32_t number, int32_t level) const {
  if (number < 0) {
    if (level > 0) return FirstInGroup(1, level);
    TWPRTFNumberingStyle* first = Lookups().FirstOfGroup1;
    if (first && first->Group != 1) {
      lookups_.Valid = false;
      first = Lookups().FirstOfGroup1;
    }
    return first;
  }
  TWPRTFNumberingStyle* found = nullptr;
  for (int pass = 0; pass < 2 && !found; ++pass) {
    const TLookupIndex& index = Lookups();
    const auto it = index.ByNumber.find(number);
    if (it == index.ByNumber.end()) break;
    if (it->second->Number == number) found = it->second;
    else lookups_.Valid = false;  // renumbered since it was indexed
  }
  if (found && found->Group > 0 && level > 0 && found->LevelInGroup != level)
    if (TWPRTFNumberingStyle* s = FirstInGroup(found->Group, level)) return s;
  return found;
}

int32_t TWPRTFNumberingStyleCollection::FindOrAddStyle(TWPNumberStyle kind, const std::string& textB,
                                                       const std::string& textA, const std::string& fontName,
                                                       int32_t indent, int32_t size, bool usePrev, int32_t group,
                                                       int32_t level) {
  const auto matches = [&](const TWPRTFNumberingStyle& s) {
    return s.Style == kind && s.UsePrev == usePrev && s.Group == group && s.LevelInGroup == level &&
           (indent <= 0 || s.Indent == indent) && (size <= 0 || s.Size == size) && s.TextA == textA &&
           s.TextB == textB && SameText(s.Font, fontName);
  };
  const std::string look = group != 0 ? std::string() : LookKey(kind, usePrev, level, textB, textA, fontName);
  for (int pass = 0; pass < 2; ++pass) {
    const TLookupIndex& index = Lookups();
    bool stale = false;
    if (group != 0) {
      const auto it = index.ByGroupLevel.find({group, level});
      if (it == index.ByGroupLevel.end()) break;
      for (const TWPRTFNumberingStyle* s : it->second) {
        stale |= s->Group != group || s->LevelInGroup != level;
        if (matches(*s)) return s->Number;
      }
    } else {
      const auto it = index.ByLook.find(look);
      if (it == index.ByLook.end()) break;
      const TLookEntry& entry = it->second;
      const TWPRTFNumberingStyle* first = entry.First;
      const auto pick = [&first](const auto& table, const auto& key) {
        const auto at = table.find(key);
        first = at == table.end() ? nullptr : at->second;
      };
      if (indent > 0 && size > 0) pick(entry.ByIndentAndSize, std::pair{indent, size});
      else if (indent > 0) pick(entry.ByIndent, indent);
      else if (size > 0) pick(entry.BySize, size);
      if (!first) break;
      if (matches(*first)) return first->Number;
      stale = true;  // its texts or font were changed in place without a word
    }
    if (!stale) break;
    lookups_.Valid = false;
  }
  TWPRTFNumberingStyle& s = Add();
  s.Style = kind;
  s.TextB = textB;
  s.TextA = textA;
  s.Font = fontName;
  if (indent > 0) s.Indent = indent;
  if (size > 0) s.Size = size;
  s.UsePrev = usePrev;
  s.Group = group;
  s.LevelInGroup = level;
  return s.Number;
}

TWPRTFNumberingStyle* TWPRTFNumberingStyleCollection::FindOrAddGroupLevel(int32_t group, int32_t level) {
  if (!InLevelRange(level)) level = NumberLevels;
  if (group <= 0) return nullptr;
  if (TWPRTFNumberingStyle* s = FirstInGroup(group, level)) return s;
  TWPRTFNumberingStyle& s = Add();
  s.Group = group;
  s.LevelInGroup = level;
  return &s;
}

int TWPRTFNumberingStyleCollection::CacheGroupLevels(int32_t group) {
  LevelCache = {};
  int filled = 0;
  if (group == 0) {
    // Simple-list styles are indexed by their look only; a level of theirs is rare enough to scan for.
    for (const auto& s : styles_) {
      if (s->Group != 0 || !InLevelRange(s->LevelInGroup)) continue;
      auto& cell = LevelCache[static_cast<size_t>(s->LevelInGroup)];
      if (!cell) {
        cell = s.get();
        ++filled;
      }
    }
    return filled;
  }
  for (int32_t level = 1; level <= NumberLevels; ++level)
    if ((LevelCache[static_cast<size_t>(level)] = FirstInGroup(group, level))) ++filled;
  return filled;
}

void TWPRTFNumberingStyleCollection::DeleteUnlockedStyles() {
  for (int i = Count() - 1; i >= 0; --i)
    if (!(styles_[static_cast<size_t>(i)]->Locked & wpClearDoesNotDelete)) Delete(i);
}

int32_t TWPRTFNumberingStyleCollection::DefaultIndent() const {
  // The engine's hanging indent of numbering; an engine-less collection uses the engine default.
  int32_t indent = Engine ? Engine->NumberIndent : -360;
  return indent == INT32_MIN ? INT32_MAX : std::abs(indent);
}

void TWPRTFNumberingStyleCollection::ResetToDefaults(bool keepLocked) {
  DeleteUnlockedStyles();
  if (keepLocked && Count() > 0) return;
  const int32_t indent = DefaultIndent();
  const TWPEngineDefaults& defaults = EngineDefaults();
  for (int32_t i = 1; i <= 6; ++i) {
    if (FindStyle(i, 0)) continue;
    TWPRTFNumberingStyle& s = Add();
    s.Number = i;
    s.Style = static_cast<TWPNumberStyle>(i);
    s.Indent = indent;
    if (i == wp_bullet) {
      s.TextB = std::string(1, static_cast<char>(defaults.BulletChar));
      s.Font = defaults.BulletFont;
    } else {
      s.TextA = (i == wp_lg_a || i == wp_a) ? ")" : ".";
    }
  }
  for (const char* bullet : {"p", "n", "v"}) {
    TWPRTFNumberingStyle& s = Add();
    s.Style = wp_bullet;
    s.Font = "WingDings";
    s.TextB = bullet;
    s.Indent = indent;
  }
  if (CacheGroupLevels(1) == 0) {
    struct LevelDef {
      TWPNumberStyle Style;
      const char* TextB;
      const char* TextA;
    };
    static constexpr LevelDef Levels[NumberLevels] = {
        {wp_lg_i, "", "."}, {wp_lg_a, "", "."}, {wp_1, "", "."}, {wp_a, "", ")"}, {wp_i, "(", ")"},
        {wp_a, "(", ")"},   {wp_1, "(", ")"},   {wp_1, "(", ")"}, {wp_1, "(", ")"},
    };
    for (int32_t level = 1; level <= NumberLevels; ++level) {
      const LevelDef& def = Levels[level - 1];
      TWPRTFNumberingStyle& s = Add();
      s.Group = 1;
      s.LevelInGroup = level;
      s.Indent = indent;
      s.Style = def.Style;
      s.TextB = def.TextB;
      s.TextA = def.TextA;
    }
  }
}

// ---- renumbering ----

namespace {

using TLevelRow = std::array<TWPRTFNumberingStyle*, NumberLevels + 1>;  // index 1..9

}  // namespace

void TWPRTFNumberingStyleCollection::Renumber(PTParagraph first, PTParagraph newEmptyPar) {
  // The pass follows edits of the numbering; what the number texts remembered may be out of date.
  ForgetParentLevels();
  // One row of nine levels per outline group. The rows are kept only for groups that exist: a
  // document may give a style any group number, and a table up to the highest group would grow
  // with that number rather than with the document.
  std::unordered_map<int32_t, TLevelRow> rows;
  std::vector<TWPRTFNumberingStyle*> simple;  // the Group 0 styles, which interrupt each other
  for (const auto& s : styles_) {
    s->Counter = 0;
    s->counterStamp_ = 0;
    if (s->Group == 0) simple.push_back(s.get());
    if (s->Group > 0 && InLevelRange(s->LevelInGroup)) {
      auto& cell = rows[s->Group][static_cast<size_t>(s->LevelInGroup)];
      if (!cell) cell = s.get();
    }
  }
  // The cells of a group and of its copies reset together, level by level: a reset gives the
  // family's levels a new stamp, and a cell's counter counts only while it carries its level's
  // stamp. A family of thousands of copies thus resets in nine steps.
  std::unordered_map<int32_t, std::array<uint64_t, NumberLevels + 1>> resets;  // by family
  uint64_t resetCount = 0;
  const auto familyOf = [](const TWPRTFNumberingStyle& s) -> int32_t { return s.ListGroup > 0 ? s.ListGroup : s.Group; };
  auto resetFamily = [&](int32_t family, int32_t fromLevel) {
    auto& levels = resets[family];
    for (int32_t level = std::max(fromLevel, 1); level <= NumberLevels; ++level) levels[static_cast<size_t>(level)] = ++resetCount;
  };
  // The style whose counter an outline paragraph counts on: a copy's level counts with the level
  // of the group it copies, unless it counts on its own.
  auto countingCell = [&](TWPRTFNumberingStyle* s) -> TWPRTFNumberingStyle* {
    if (s->ListGroup <= 0 || s->OwnCount) return s;
    const auto it = rows.find(s->ListGroup);
    TWPRTFNumberingStyle* cell = it == rows.end() ? nullptr : it->second[static_cast<size_t>(s->LevelInGroup)];
    return cell ? cell : s;
  };
  auto isCell = [&](const TWPRTFNumberingStyle* s) {
    const auto it = rows.find(s->Group);
    return it != rows.end() && it->second[static_cast<size_t>(s->LevelInGroup)] == s;
  };
  // Simple lists restart each other at every counted paragraph. Resetting every other list's
  // counter each time would cost the number of lists per paragraph; instead a counter is valid
  // only while it carries the current reset stamp, and a reset takes a new stamp. The stamp lives
  // in the style, so a pass over thousands of lists builds no table of its own.
  uint64_t stamp = 0;
  auto simpleCounter = [&](TWPRTFNumberingStyle* s) -> int32_t& {
    if (s->counterStamp_ != stamp) {
      s->counterStamp_ = stamp;
      s->Counter = 0;
    }
    return s->Counter;
  };
  auto resetSimple = [&](TWPRTFNumberingStyle* except) {
    const int32_t kept = except ? simpleCounter(except) : 0;
    ++stamp;
    if (except) simpleCounter(except) = kept;
  };

  int32_t missingCounter = 0;
  bool inSimpleList = false;
  for (PTParagraph par = first; par; par = par->Next) {
    if (par->Number == 0) {
      // Any unnumbered paragraph ends all simple lists.
      if (inSimpleList) {
        resetSimple(nullptr);
        inSimpleList = false;
      }
      continue;
    }
    TWPRTFNumberingStyle* s = FindStyle(par->Number, par->NumLevel);
    if (!s) {
      // Counts on a counter of its own that never restarts within the pass.
      if (missingCounter < INT32_MAX) ++missingCounter;
      par->NumberValue = missingCounter;
      continue;
    }
    const PTLine line = par->FirstLine;
    if (s->Group == 0) {
      // An empty paragraph counts only while it is the one the editor's last break left.
      if (!((line && line->Len > 0) || par == newEmptyPar)) continue;
      if (s->Style != wp_none && s->Style != wp_bullet) resetSimple(s);  // another list interrupts this one
      int32_t& counter = simpleCounter(s);
      // A count at the top of the range stays there rather than wrapping around.
      counter = par->NumberStart > 0 ? par->NumberStart : counter < INT32_MAX ? counter + 1 : counter;
      par->NumberValue = counter;
      inSimpleList = true;
      continue;
    }
    if (!(line && (line->Len > 0 || line->Next))) continue;  // an outline entry counts only with text
    // A style whose group or level has no place in the level table counts on its own counter
    // and resets no level.
    TWPRTFNumberingStyle* cell = s;
    if (s->Group > 0 && s->LevelInGroup >= 0 && s->LevelInGroup <= NumberLevels) {
      const int32_t family = familyOf(*s);
      if (par->Flags & pfRestartNumbering) resetFamily(family, 1);
      resetFamily(family, s->LevelInGroup + 1);
      if (InLevelRange(s->LevelInGroup)) {
        cell = countingCell(s);
        if (isCell(cell)) {
          const uint64_t reset = resets[familyOf(*cell)][static_cast<size_t>(cell->LevelInGroup)];
          if (cell->counterStamp_ != reset) {
            cell->counterStamp_ = reset;
            cell->Counter = 0;
          }
        }
      }
    }
    if (cell->Counter < INT32_MAX) ++cell->Counter;
    // Counter counts the level's entries since its reset; the number shown starts at StartAt.
    par->NumberValue =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{cell->StartAt} - 1 + cell->Counter, 0, INT32_MAX));
  }
  for (TWPRTFNumberingStyle* s : simple) simpleCounter(s);  // the counters the pass leaves
}

bool TWPRTFNumberingStyleCollection::LevelOfFamily(int32_t number, int32_t family) const {
  const TWPRTFNumberingStyle* s = FindStyle(number, 0);
  if (!s || s->Group <= 0 || (s->ListGroup > 0 ? s->ListGroup : s->Group) != family) return false;
  return FirstInGroup(s->Group, s->LevelInGroup) == s;
}

void TWPRTFNumberingStyleCollection::NumberText(const TParagraph& par, TWPRTFNumberingStyle*& style,
                                                std::string& text) {
  text.clear();
  style = nullptr;
  if (par.Number == 0) return;
  style = GetStyleOfParagraph(par);
  if (!style) {
    text = IntToStr(par.NumberValue) + ".";
    return;
  }
  text = style->FormatNumber(par.NumberValue);
  if (style->Group == 0 || !style->UsePrev || par.NumLevel < 2 || par.NumLevel > NumberLevels) return;
  CacheGroupLevels(style->Group);
  TParentLevelPars parents{};
  FindParentLevels(par, *style, parents);
  if (style->LevelText.empty()) {
    // Each parent level's own text, the highest level first, before this level's.
    std::string prefix;
    for (int32_t level = 1; level < par.NumLevel; ++level)
      if (const TParagraph* p = parents[static_cast<size_t>(level)])
        prefix += LevelCache[static_cast<size_t>(level)]->FormatNumber(p->NumberValue);
    text = prefix + text;
    return;
  }
  // The level's text places each number itself, in its level's kind. A parent level that no
  // paragraph has reached yet shows the number it would start at.
  text.clear();
  for (const char c : style->LevelText) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte >= NumberLevels) {
      text.push_back(c);
      continue;
    }
    const int32_t level = byte + 1;
    if (level == par.NumLevel) {
      text += NumberToText(par.NumberValue, style->Style);
    } else if (const TWPRTFNumberingStyle* s = level < par.NumLevel ? LevelCache[static_cast<size_t>(level)] : nullptr) {
      const TParagraph* p = parents[static_cast<size_t>(level)];
      text += NumberToText(p ? p->NumberValue : s->StartAt, s->Style);
    }
  }
}

namespace {

// Walks up to this long run as they always did; longer ones go through a memo.
constexpr size_t kShortWalk = 64;
// Memos kept at once: one per group and chain that a caller interleaves (the body, a header).
constexpr size_t kParentMemos = 4;

// The group's level cache as the parent walk reads it, and the family whose paragraphs give
// the numbers of the levels above.
template <class InFamily>
class TParentLevels {
 public:
  TParentLevels(const std::array<TWPRTFNumberingStyle*, NumberLevels + 1>& cache, const InFamily& inFamily)
      : inFamily_(inFamily) {
    for (int32_t level = 0; level <= NumberLevels; ++level) {
      const bool held = level > 0 && cache[static_cast<size_t>(level)];
      if (held) Held |= static_cast<uint16_t>(1u << level);
      // A level without a style is passed over for the next higher one.
      lowered_[static_cast<size_t>(level)] = (level == 0 || held) ? level : lowered_[static_cast<size_t>(level - 1)];
    }
  }
  // The level the walk seeks when it seeks level w.
  int32_t Lower(int32_t w) const { return w <= 0 ? 0 : lowered_[static_cast<size_t>(w)]; }
  // A numbered paragraph at level 1..w stops the walk that seeks w.
  static bool Stops(const TParagraph& p, int32_t w) { return p.Number != 0 && p.NumLevel >= 1 && p.NumLevel <= w; }
  // A stopping paragraph gives its number when its level holds a style and it is numbered with a
  // level of the family; any other lowers the sought level to its own.
  bool Gives(const TParagraph& p) const { return (Held & (1u << p.NumLevel)) && inFamily_(p.Number); }

  uint16_t Held = 0;  // bit n: level n holds a style

 private:
  const InFamily& inFamily_;
  std::array<int32_t, NumberLevels + 1> lowered_{};
};

}  // namespace

uint64_t TWPRTFNumberingStyleCollection::StoreKey() const {
  // Making or freeing a paragraph changes one of the two; the memos hold only while neither does.
  return Engine ? (uint64_t{Engine->StoreGeneration} << 32) | Engine->ParCounter : 0;
}

void TWPRTFNumberingStyleCollection::FindParentLevels(const TParagraph& par, const TWPRTFNumberingStyle& style,
                                                      TParentLevelPars& parents) {
  // The walk goes back from the paragraph to the nearest paragraph of each parent level, whose
  // number the label shows: a paragraph of the same list, whichever copy of the list's levels it
  // is numbered with. Without a parent at some level it would go back to the start of the
  // document for every paragraph; a memo of where an earlier paragraph's walk stood cuts it short.
  const int32_t family = style.ListGroup > 0 ? style.ListGroup : style.Group;
  const auto inFamily = [this, family](int32_t number) { return LevelOfFamily(number, family); };
  const TParentLevels levels(LevelCache, inFamily);
  const uint64_t key = StoreKey();
  std::erase_if(parentMemos_, [key](const TParentMemo& m) { return m.StoreKey != key; });
  const auto memoAt = [&](const TParagraph* p) -> TParentMemo* {
    for (TParentMemo& m : parentMemos_)
      if (m.At == p && m.AtId == p->UniqueId && m.Family == family && m.LevelsHeld == levels.Held) return &m;
    return nullptr;
  };

  // A short walk as is.
  int32_t w = levels.Lower(par.NumLevel - 1);
  const TParagraph* p = &par;
  TParentMemo* memo = nullptr;
  walked_.clear();
  while (p && w > 0 && walked_.size() < kShortWalk) {
    if ((memo = memoAt(p))) break;
    walked_.push_back(p);
    if (levels.Stops(*p, w)) {
      const int32_t level = p->NumLevel;
      if (levels.Gives(*p)) {
        parents[static_cast<size_t>(level)] = p;
        w = levels.Lower(level - 1);
      } else {
        w = levels.Lower(level);
      }
    }
    p = p->Prev;
  }
  if (!memo && (!p || w == 0)) return;
  parents = {};

  // A long one: on back to a memo or the start, then forward again to this paragraph, carrying
  // for every sought level where the walk would stop. The memo then stands at this paragraph.
  while (p && !memo) {
    if ((memo = memoAt(p))) break;
    walked_.push_back(p);
    p = p->Prev;
  }
  if (!memo) {
    if (parentMemos_.size() < kParentMemos) {
      memo = &parentMemos_.emplace_back();
    } else {
      memo = &*std::min_element(parentMemos_.begin(), parentMemos_.end(),
                                [](const TParentMemo& a, const TParentMemo& b) { return a.LastUse < b.LastUse; });
      *memo = TParentMemo{};
    }
    memo->Family = family;
    memo->LevelsHeld = levels.Held;
    memo->StoreKey = key;
  }
  for (auto it = walked_.rbegin(); it != walked_.rend(); ++it) {
    const TParagraph& q = **it;
    if (q.Number == 0 || q.NumLevel < 1 || q.NumLevel > NumberLevels) continue;
    const int32_t level = q.NumLevel;
    const bool gives = levels.Gives(q);
    // Downwards, so that Parent[level] is still the one before q when a deeper level reads it.
    for (int32_t sought = NumberLevels; sought >= 1; --sought) {
      if (levels.Lower(sought) < level) continue;  // q does not stop this walk
      const auto i = static_cast<size_t>(sought);
      const auto from = static_cast<size_t>(level);
      memo->Parent[i] = gives ? &q : memo->Parent[from];
      memo->ParentLevel[i] = gives ? static_cast<uint8_t>(level) : memo->ParentLevel[from];
    }
  }
  memo->At = &par;
  memo->AtId = par.UniqueId;
  memo->LastUse = ++memoUses_;

  // The paragraph itself stops no walk below its own level, so its entries are those of the walk.
  for (w = levels.Lower(par.NumLevel - 1); w > 0;) {
    const TParagraph* q = memo->Parent[static_cast<size_t>(w)];
    if (!q) break;
    const int32_t level = memo->ParentLevel[static_cast<size_t>(w)];
    parents[static_cast<size_t>(level)] = q;
    w = levels.Lower(level - 1);
  }
}

// ---- outline levels ----

void OutlineLevelDown(TParagraph& par) {
  if (par.Level > INT32_MIN) --par.Level;
  par.Flags |= pfNeedReformat;
}

void OutlineLevelUp(TParagraph& par) {
  par.Level = par.Level < 0 ? par.Level + 1 : 0;
  par.Flags |= pfNeedReformat;
}

void ApplyOutlineVisibility(PTParagraph first) {
  int32_t threshold = 0;
  for (PTParagraph par = first; par; par = par->Next) {
    if (threshold < 0 && par->Level <= threshold) {
      par->Flags |= pfOutlineHidden;
      continue;
    }
    par->Flags &= ~static_cast<uint32_t>(pfOutlineHidden);
    threshold = (par->Flags & pfOutlineCollapsed) && par->Level > INT32_MIN ? par->Level - 1 : 0;
  }
}

}  // namespace kelvra
