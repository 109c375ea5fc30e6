// One paragraph style: its value lines, their compilation against the bound engine, and the
// application of the compiled values.
#include <algorithm>
#include <atomic>

#include "model/html_colors.h"
#include "model/name_values.h"
#include "model/numbering_styles.h"
#include "model/rtf_text.h"
#include "model/text_header.h"
#include "platform/exceptions.h"
#include "platform/scoped_value.h"
#include "platform/text.h"
#include "readers/html/css_interface.h"
#include "readers/rtf_text_io.h"
#include "readers/style_collection.h"

namespace kelvra {

namespace {

// Each new style takes the next value of this counter as its serial, so the first style built gets
// 1; being atomic, styles built at the same time still get distinct serials.
std::atomic<uint32_t> serialCounter{0};

// Thrown by ParseLine for a line with no '=' or with nothing after it; Compile catches it and
// blanks that line.
const char* const kSyntaxError = "Stylesyntax: Name=Value";
// Thrown only when a line needs the bound engine (colours, fonts, tabs, numbering) and the
// collection has none bound.
const char* const kNoEngineError = "Destination richtext unknown";

// The name of a line as SetValue and DeleteValue read it: before the first '=', or all of it.
std::string_view LineName(std::string_view line) { return line.substr(0, line.find('=')); }

// Value bits 1 (left), 2 (top), 4 (right), 8 (bottom), 16 (box) and their BrdLines bits.
constexpr std::array<std::pair<int32_t, uint16_t>, 5> kBorderBits{
    {{1, brdLeft}, {2, brdTop}, {4, brdRight}, {8, brdBottom}, {16, brdBox}}};

// Sets or clears a single paragraph flag and leaves every other bit as it was.
void SetParFlag(TParagraph& par, uint32_t flag, bool on) {
  if (on) {
    par.Flags |= flag;
  } else {
    par.Flags &= ~flag;
  }
}

// Same as SetParFlag, for one character style bit taken through Bit(style).
void SetAttrFlag(TAttr& attr, TOneWrtStyle style, bool on) {
  if (on) {
    attr.Flags |= Bit(style);
  } else {
    attr.Flags &= ~Bit(style);
  }
}

// Takes the absolute value of the engine's numbering indent, so -360 gives 360; INT32_MIN maps to
// INT32_MAX because std::abs cannot represent its negation.
int32_t NumberingIndent(const TWPRTFText& engine) {
  const int32_t indent = engine.NumberIndent;
  return indent == INT32_MIN ? INT32_MAX : std::abs(indent);
}

// Copies the given values of one style (the subset that applying a style to a record copies).
void CopyGivenValues(const TWPParStyle& s, TAttr& attr, TParagraph& par) {
  // Only kinds whose bit is set in the style's given mask are copied; every other field of the
  // record keeps its value.
  const TWPParAttrKinds given = s.GivenParagraphKinds;
  const TParagraph& c = s.CompiledParagraph;
  auto has = [given](TWPParAttrKind k) { return (given & Bit(k)) != 0; };
  if (has(pakIndentLeft)) par.IndentLeft = c.IndentLeft;
  if (has(pakIndentRight)) par.IndentRight = c.IndentRight;
  if (has(pakIndentFirst)) par.IndentFirst = c.IndentFirst;
  if (has(pakSpaceBefore)) par.SpaceBefore = c.SpaceBefore;
  if (has(pakSpaceAfter)) par.SpaceAfter = c.SpaceAfter;
  if (has(pakSpaceBetween)) par.SpaceBetween = c.SpaceBetween;
  if (has(pakBrdLines)) par.BrdLines = c.BrdLines;
  if (has(pakBrdWidth)) par.BrdWidth = c.BrdWidth;
  if (has(pakBrdColor)) par.BorderColors[0] = c.BorderColors[0];
  if (has(pakAlign)) par.Align = c.Align;
  // Colour and shading travel together, because compiling a nonzero colour also sets the shading
  // to 100.
  if (has(pakColor)) {
    par.Color = c.Color;
    par.Shading = c.Shading;
  }
  // Tabs are copied as a whole set, not merged with the record's own stops.
  if (has(pakTabs)) SetTabSet(par, GetTabSet(c));
  if (has(pakNumber)) par.Number = c.Number;
  // These three flags are only ever turned on here: a style whose compiled flag is off leaves the
  // record's flag as it was.
  if (has(pakIsOutline) && (c.Flags & pfIsOutline)) par.Flags |= pfIsOutline;
  if (has(pakKeepTogther) && (c.Flags & pfKeepTogether)) par.Flags |= pfKeepTogether;
  if (has(pakKeepWithNext) && (c.Flags & pfKeepWithNext)) par.Flags |= pfKeepWithNext;

  const TWPCharAttrKinds chars = s.GivenCharacterKinds;
  const TAttr& a = s.CompiledAttribute;
  auto hasChar = [chars](TWPCharAttrKind k) { return (chars & Bit(k)) != 0; };
  // Unlike the paragraph flags, the character flags are copied both ways, so a style that gives
  // bold as 0 turns bold off.
  if (hasChar(cakBold)) SetAttrFlag(attr, afsBold, a.Flags & Bit(afsBold));
  if (hasChar(cakItalic)) SetAttrFlag(attr, afsItalic, a.Flags & Bit(afsItalic));
  if (hasChar(cakUnderline)) SetAttrFlag(attr, afsUnderline, a.Flags & Bit(afsUnderline));
  if (hasChar(cakFont)) attr.Font = a.Font;
  if (hasChar(cakSize)) attr.Size = a.Size;
  if (hasChar(cakFontColor)) attr.Color = a.Color;
  if (hasChar(cakFontBGColor)) attr.BGColor = a.BGColor;
}

}  // namespace

// The collection pointer is dereferenced by the destructor and most methods, so the collection has
// to outlive the style.
TWPParStyle::TWPParStyle(TWPStyleCollection& collection) : collection_(&collection), serial_(++serialCounter) {}

TWPParStyle::~TWPParStyle() {
  // Drops the collection's default pointer when it names this style, so the collection is not left
  // pointing at a destroyed style.
  if (collection_->DefaultStyle == this) collection_->DefaultStyle = nullptr;
}

// ---- value lines ----

void TWPParStyle::ValuesChanged() {
  // Every change to the value lines ends here: the based-on and next names are read again from the
  // lines, then the collection is told.
  basedOnStyle_ = GetNameValue(values_, "StyleBaseOn");
  nextStyle_ = GetNameValue(values_, "StyleNextName");
  collection_->NotifyStyleChanged(this);
}

void TWPParStyle::SetValue(std::string_view name, std::string_view value) {
  SetNameValue(values_, name, value);
  ValuesChanged();
}

std::string TWPParStyle::GetValue(std::string_view name) const { return GetNameValue(values_, name); }

// Removes every line whose name matches without regard to case, so duplicates go too; a line
// without '=' is matched on its whole text.
void TWPParStyle::DeleteValue(std::string_view name) {
  std::erase_if(values_, [name](const std::string& line) { return SameText(LineName(line), name); });
  ValuesChanged();
}

// Resets only the compiled records and the two given masks; the value lines are kept.
void TWPParStyle::ClearCompiled() {
  CompiledParagraph = TParagraph{};
  CompiledAttribute = TAttr{};
  GivenParagraphKinds = 0;
  GivenCharacterKinds = 0;
}

void TWPParStyle::ClearValues() {
  ClearCompiled();
  values_.clear();
  ValuesChanged();
}

// The lines are moved in and replace all current lines.
void TWPParStyle::SetValues(std::vector<std::string> lines) {
  values_ = std::move(lines);
  ValuesChanged();
}

void TWPParStyle::AddValueLine(std::string line) {
  values_.push_back(std::move(line));
  ValuesChanged();
}

// Text opening with a CSS comment is kept as one unparsed line appended to the others; any other
// text is converted from declarations and replaces all lines, and the converter's result codes are
// not read.
void TWPParStyle::SetCSSText(std::string_view text) {
  if (text.starts_with("/*")) {
    AddValueLine(std::string(text));
    return;
  }
  std::vector<std::string> lines;
  std::array<uint8_t, 2> results{};
  TWPCSSInterface css;
  css.DeclarationsToValues(text, lines, results);
  SetValues(std::move(lines));
}

// ---- properties ----

void TWPParStyle::SetName(std::string_view name) {
  // The name is stored first so that the collection sees the new one when notified.
  name_ = std::string(name);
  collection_->NameChanged(*this);
}

// A missing or non-numeric tag reads as 0; setting 0 writes an empty value.
int32_t TWPParStyle::Tag() const { return StrToIntDef(GetValue("StyleTag"), 0); }
void TWPParStyle::SetTag(int32_t value) { SetValue("StyleTag", value ? IntToStr(value) : std::string()); }

int32_t TWPParStyle::NumberLevel() const { return StrToIntDef(GetValue("NumLevel"), 0); }
// Levels above 9 are capped, so 12 is stored as "9"; 0 writes an empty value.
void TWPParStyle::SetNumberLevel(int32_t value) {
  value = std::min(value, 9);
  SetValue("NumLevel", value ? IntToStr(value) : std::string());
}

// Turning the default on first deletes the IsDefault line of every other style that has one, so
// through this path at most one style carries it; turning it off clears the collection pointer
// only if it named this style.
void TWPParStyle::SetIsDefaultStyle(bool value) {
  if (value) {
    for (int i = 0; i < collection_->Count(); ++i) {
      TWPParStyle& s = collection_->Items(i);
      if (&s != this && !s.GetValue("IsDefault").empty()) s.DeleteValue("IsDefault");
    }
    SetValue("IsDefault", "1");
    collection_->DefaultStyle = this;
  } else {
    SetValue("IsDefault", "");
    if (collection_->DefaultStyle == this) collection_->DefaultStyle = nullptr;
  }
}

// A null source clears every line; assigning a style to itself changes nothing. The compiled
// records are not copied and keep their state until the next compile.
void TWPParStyle::Assign(const TWPParStyle* source) {
  if (!source) {
    ClearValues();
    return;
  }
  if (source == this) return;
  SetName(source->name_);
  // The serial is copied too, so the copy shares the source's serial.
  serial_ = source->serial_;
  values_ = source->values_;
  ValuesChanged();
  // Default status goes through SetIsDefaultStyle so that other styles lose their IsDefault line.
  if (source->IsDefaultStyle()) SetIsDefaultStyle(true);
}

// ---- compiling ----

void TWPParStyle::ParseValue(const std::string& line) { ParseLine(*this, line); }

// Writes into this style's compiled records; source is the style in the based-on chain the line
// came from, and numbering reads its nTextB, nTextA and nFont lines from it. Blank lines are
// skipped, which is what keeps lines blanked by Compile harmless.
void TWPParStyle::ParseLine(const TWPParStyle& source, const std::string& line) {
  if (Trim(line).empty()) return;
  const size_t eq = line.find('=');
  // For example "Size=" and "Size" both throw, while "Size=abc" compiles with n as 0.
  if (eq == std::string::npos || eq + 1 == line.size()) throw EWPEngineModeError(kSyntaxError);
  const std::string name = line.substr(0, eq);
  const std::string value = line.substr(eq + 1);
  const int32_t n = StrToIntDef(value, 0);
  // The engine comes from the collection, which ApplyToParagraph binds before compiling.
  TWPRTFText* engine = collection_->BoundEngine;
  // The engine is required lazily, so kinds such as indents and spacing compile with no engine
  // bound.
  auto needEngine = [engine] {
    if (!engine) throw EWPEngineModeError(kNoEngineError);
    return engine;
  };
  TParagraph& p = CompiledParagraph;
  TAttr& a = CompiledAttribute;

  // A name that is neither a paragraph nor a character kind changes no compiled value, though it
  // still reaches the next and based-on checks at the end.
  const int parKind = ParAttrKindOfName(name);
  if (parKind >= 0) {
    const auto kind = static_cast<TWPParAttrKind>(parKind);
    switch (kind) {
      case pakIndentLeft: p.IndentLeft = static_cast<int16_t>(n); break;
      case pakIndentRight: p.IndentRight = static_cast<int16_t>(n); break;
      case pakIndentFirst: p.IndentFirst = static_cast<int16_t>(n); break;
      case pakSpaceBefore: p.SpaceBefore = static_cast<int16_t>(n); break;
      case pakMultSpaceBetween: SetParFlag(p, pfMultSpaceBetween, n != 0); break;
      case pakSpaceBetween: p.SpaceBetween = static_cast<int16_t>(n); break;
      case pakSpaceAfter: p.SpaceAfter = static_cast<int16_t>(n); break;
      // Value bits are mapped to border bits and brdOn is added when any side is set: 5 gives
      // brdLeft, brdRight and brdOn; 0 gives no borders and no brdOn.
      case pakBrdLines: {
        uint16_t lines = 0;
        for (const auto& [valueBit, brdBit] : kBorderBits)
          if (n & valueBit) lines |= brdBit;
        if (lines) lines |= brdOn;
        p.BrdLines = lines;
        break;
      }
      case pakBrdWidth: p.BrdWidth = static_cast<uint8_t>(n); break;
      // The colour string is turned into the engine's colour index, and that one index goes to
      // every border colour.
      case pakBrdColor: {
        const auto index = static_cast<uint8_t>(needEngine()->ColorToIndex(HTMLStringToColor(value)));
        std::fill(std::begin(p.BorderColors), std::end(p.BorderColors), index);
        break;
      }
      case pakAlign: p.Align = static_cast<uint8_t>(n); break;
      // Index 0 leaves the shading alone; a later Shading line still overrides the 100 set here.
      case pakColor: {
        const int32_t index = needEngine()->ColorToIndex(HTMLStringToColor(value));
        p.Color = static_cast<uint8_t>(index);
        if (index != 0) p.Shading = 100;
        break;
      }
      // Clamped to 0..100, so 150 becomes 100.
      case pakShading: p.Shading = static_cast<uint8_t>(std::clamp(n, 0, 100)); break;
      // The header's running tab set is restarted, then each item becomes one stop: a leading r, c
      // or d gives kind 1, 2 or 3, any other non-digit letter gives kind 0 and is stripped, so
      // "r720" is a kind-1 stop at 720 and a non-numeric rest gives position 0.
      case pakTabs: {
        TTextHeader& header = *needEngine()->Header;
        header.BeginTabSet(0, 0);
        SetTabSet(p, 0);
        TWPValueList items;
        items.ParseList(value);
        for (std::string item : items.Strings) {
          item = Trim(item);
          uint8_t tabKind = 0;
          if (!item.empty() && !(item[0] >= '0' && item[0] <= '9')) {
            switch (AsciiLower(item[0])) {
              case 'r': tabKind = 1; break;
              case 'c': tabKind = 2; break;
              case 'd': tabKind = 3; break;
              default: tabKind = 0; break;
            }
            item.erase(0, 1);
          }
          header.AddTabStop(StrToIntDef(item, 0), tabKind);
        }
        SetTabSet(p, header.RunningTabSet);
        break;
      }
      case pakNumber: {
        // Once a NumLevel line has been compiled, which marks Number as given, any later Number
        // line is skipped.
        if (GivenParagraphKinds & Bit(pakNumLevel)) break;  // an outline level decides the number
        if (n != 0) {
          TWPRTFText& e = *needEngine();
          // Kinds beyond the known ones number as arabic rather than reach the painter unknown.
          const auto numberKind = n >= wp_bullet && n <= wp_1 ? static_cast<TWPNumberStyle>(n) : wp_1;
          // A nonzero kind finds or adds a numbering style with the source's text before, text
          // after and font; 0 removes the numbering.
          p.Number = e.NumberStyles->FindOrAddStyle(
              numberKind, source.GetValue("nTextB"), source.GetValue("nTextA"), source.GetValue("nFont"),
              NumberingIndent(e), 0, false, 0, 0);
          p.NumLevel = 0;
        } else {
          p.Number = 0;
        }
        break;
      }
      // The level is clamped to 0..255; a nonzero level takes its number from group 1's level, or
      // 0 when no level comes back.
      case pakNumLevel: {
        p.NumLevel = static_cast<uint8_t>(std::clamp(n, 0, 255));
        if (n != 0) {
          TWPRTFNumberingStyle* level = needEngine()->NumberStyles->FindOrAddGroupLevel(1, n);
          p.Number = level ? level->Number : 0;
          GivenParagraphKinds |= Bit(pakNumber);
        }
        break;
      }
      // Only the value 1 turns these flags on; "2" or "0" turns them off.
      case pakIsOutline: SetParFlag(p, pfIsOutline, n == 1); break;
      case pakBrdSpace: p.BrdSpace = static_cast<uint8_t>(n); break;
      case pakKeepTogther: SetParFlag(p, pfKeepTogether, n == 1); break;
      case pakKeepWithNext: SetParFlag(p, pfKeepWithNext, n == 1); break;
    }
    // Every recognised kind is marked given, even when its value is zero, so applying it
    // overwrites the record.
    GivenParagraphKinds |= Bit(kind);
  } else if (const int charKind = CharAttrKindOfName(name); charKind >= 0) {
    const auto kind = static_cast<TWPCharAttrKind>(charKind);
    switch (kind) {
      case cakBold: SetAttrFlag(a, afsBold, n != 0); break;
      case cakItalic: SetAttrFlag(a, afsItalic, n != 0); break;
      case cakUnderline: SetAttrFlag(a, afsUnderline, n != 0); break;
      // The font is looked up by name in the engine's font table regardless of charset.
      case cakFont: a.Font = static_cast<uint8_t>(needEngine()->Header->GetFontIndexAnyCharset(value)); break;
      case cakSize: a.Size = static_cast<uint8_t>(n); break;
      case cakFontColor:
        a.Color = static_cast<uint8_t>(needEngine()->ColorToIndex(HTMLStringToColor(value)));
        break;
      case cakFontBGColor:
        a.BGColor = static_cast<uint8_t>(needEngine()->ColorToIndex(HTMLStringToColor(value)));
        break;
    }
    GivenCharacterKinds |= Bit(kind);
  }
  // Read from a base style's lines these overwrite this style's names too; Compile parses the
  // style's own lines last, so its own names win wherever it has them.
  if (SameText(name, "StyleNextName")) nextStyle_ = value;
  if (SameText(name, "StyleBaseOn")) basedOnStyle_ = value;
}

// With all, every style's flag is reset and the based-on chain is followed; without it, only this
// style's own lines are compiled.
void TWPParStyle::Compile(bool all) {
  ClearCompiled();
  if (all) {
    for (int i = 0; i < collection_->Count(); ++i) collection_->Items(i).CompiledFlag = false;
  } else {
    CompiledFlag = false;
  }
  // The chain is collected first and parsed from its far end, so that the style's own values
  // come last and win; a loop of based-on names is cut where it returns.
  std::vector<TWPParStyle*> chain{this};
  CompiledFlag = true;
  for (TWPParStyle* s = this; all && !s->basedOnStyle_.empty();) {
    TWPParStyle* base = collection_->Find(s->basedOnStyle_);
    // A based-on name that the collection does not find ends the chain there.
    if (!base) break;
    if (base->CompiledFlag) {
      // Example: A based on B and B based on A; compiling A collects A then B, finds A already
      // flagged, and clears B's in-memory based-on name, ending the loop.
      s->basedOnStyle_.clear();
      break;
    }
    base->CompiledFlag = true;
    chain.push_back(base);
    s = base;
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    TWPParStyle& source = **it;
    bool changed = false;
    // Indexed rather than range-based because a failing line is blanked in place.
    for (size_t i = 0; i < source.values_.size(); ++i) {
      try {
        ParseLine(source, source.values_[i]);
      } catch (const EWPEngineModeError&) {
        // A line that cannot be read is dropped for good, so it fails only once.
        source.values_[i].clear();
        changed = true;
      }
    }
    // The collection is told once per source style that lost lines.
    if (changed) collection_->NotifyStyleChanged(&source);
  }
}

// Compiles the whole chain if needed, then copies the direct base's given values and this style's
// after them, so the style's own values override its base's; the base contributes what its own
// compiled records hold.
void ApplyStyleValues(TWPParStyle& style, TAttr& attr, TParagraph& par) {
  // Compiling with all also resets the compiled flag of every other style in the collection.
  if (!style.CompiledFlag) style.Compile(true);
  if (!style.BasedOnStyle().empty()) {
    if (TWPParStyle* base = style.Collection().Find(style.BasedOnStyle()); base && base != &style) {
      CopyGivenValues(*base, attr, par);
    }
  }
  CopyGivenValues(style, attr, par);
}

// ---- applying to the store ----

void TWPParStyle::ApplyToParagraph(TWPRTFText* engine, TParagraph* par, bool& applied) {
  // Styles apply only to engines that format their text.
  if (!engine || !engine->IsFormattingEngine()) return;
  TWPStyleCollection& c = *collection_;
  // ParseLine and ApplyToParagraphRecord read the engine from the collection's BoundEngine, so it
  // is bound here before either runs.
  TRestore<TWPRTFText*> bound(c.BoundEngine, engine);

  // A caller can pass applied as true across calls to skip recompiling; a style with a base always
  // recompiles, and applied comes back true.
  applied = applied && basedOnStyle_.empty();
  const int32_t id = engine->NameToId(name_);
  // An id of 0 leaves every paragraph untouched and skips compiling.
  if (id == 0) return;
  if (!applied) {
    Compile(true);
    applied = true;
  }
  // Existing differences are cleared only when overwriting is on and the call is not part of
  // applying after a read.
  const bool clear = c.OverwriteAttributes && !c.ApplyingAfterRead;
  // With the undo switch on, each paragraph's state before the style goes to the undo stack
  // (a whole-paragraph snapshot: the style changes its record and its characters).
  auto apply = [&](TParagraph& p) {
    // Saved before StyleId changes, so the snapshot holds the paragraph's old style.
    if (c.UndoOnApply) engine->SaveUndo(&p, 2, engine->UndoGroupKind);
    p.StyleId = id;
    ApplyToParagraphRecord(p, clear);
  };
  // With no paragraph given, the style is applied again to every paragraph that already carries
  // its id.
  if (par) {
    apply(*par);
  } else {
    for (PTParagraph p = engine->FirstPar; p; p = p->Next)
      if (p->StyleId == id) apply(*p);
  }
}

void TWPParStyle::ApplyToParagraphRecord(TParagraph& par, bool clear) {
  TWPStyleCollection& c = *collection_;
  TWPRTFText* engine = c.BoundEngine;
  // Nothing is applied while no engine is bound.
  if (!engine) return;
  auto* host = static_cast<TWPCustomRichText*>(engine->HostControl);
  bool ignore = false;
  // The collection's event runs first and the style's second; either can veto by setting ignore.
  if (c.OnApplyEvent) {
    c.OnApplyEvent(&c, this, &par, host, ignore);
    if (ignore) return;
  }
  // A paragraph without a style is always applied as if clearing.
  if (!clear && par.StyleId == 0) clear = true;
  if (OnApplyEvent) {
    OnApplyEvent(&c, this, &par, host, ignore);
    if (ignore) return;
  }
  par.Flags |= pfNeedReformat;
  if (clear) par.StyleDiffers = 0;
  const bool reset = c.AssignDefaultAttr && !c.ApplyingAfterRead;
  if (GivenParagraphKinds != 0) {
    ApplyAttributesByMask(par, par.StyleDiffers, CompiledParagraph, GivenParagraphKinds, reset);
    // With MarkDifferences on, every given kind is recorded as differing from the style.
    if (MarkDifferences) par.StyleDiffers |= GivenParagraphKinds;
    // Keeps left plus first indent from going below zero: left 200 with first -300 gives first
    // -200.
    if (par.IndentLeft + par.IndentFirst < 0) par.IndentFirst = static_cast<int16_t>(-par.IndentLeft);
  }
  // The end-of-paragraph attribute starts with no flags; the cursor paragraph then hands its flags
  // to the current attribute, so typing there uses the style.
  par.EndAttr.Flags = 0;
  ApplyCharAttributesByMask(par.EndAttr, 0, CompiledAttribute, GivenCharacterKinds, reset);
  if (&par == engine->CursorPar) engine->CurrentAttr.Flags = par.EndAttr.Flags;

  uint32_t marks = 0;
  for (int k = 0; k < kCharAttrKindCount; ++k)
    if (GivenCharacterKinds & (1u << k)) marks |= 1u << (static_cast<uint32_t>(afsParStyleBold) + k);
  for (PTLine line = par.FirstLine; line; line = line->Next) {
    if (!line->Attrs) continue;
    // Every entry the line holds, its terminating one included.
    const int32_t count = std::min<int32_t>(line->Len + 1, line->Capacity);
    for (int32_t i = 0; i < count; ++i) {
      TAttr& entry = line->Attrs[i];
      // Clearing removes the style marks of the given kinds before the values are applied.
      if (clear) entry.Flags &= ~marks;
      ApplyCharAttributesByMask(entry, entry.Flags, CompiledAttribute, GivenCharacterKinds, reset);
      if (MarkDifferences) entry.Flags |= marks;
    }
  }
}

// ---- the reverse conversion ----

void TWPParStyle::AssignAttributes(const TParagraph& par, const TAttr& attr, TWPRTFText* engine, bool onlyMarked,
                                   TWPParAttrKinds parKinds, TWPCharAttrKinds charKinds) {
  // The reference overload forwards to the pointer one with both pointers set.
  AssignAttributes(&par, &attr, engine, onlyMarked, parKinds, charKinds);
}

void TWPParStyle::AssignAttributes(const TParagraph* par, const TAttr* attr, TWPRTFText* engine, bool onlyMarked,
                                   TWPParAttrKinds parKinds, TWPCharAttrKinds charKinds) {
  // With either mask given, lines are set by name over the existing ones; with none, all values
  // are cleared and lines are appended afresh.
  const bool merge = parKinds != 0 || charKinds != 0;
  if (!merge) ClearValues();
  auto store = [&](std::string_view key, const std::string& text) {
    // An empty text writes no line, which is how the kinds that produce no text add nothing.
    if (text.empty()) return;
    if (merge) {
      SetNameValue(values_, key, text);
    } else {
      values_.push_back(std::string(key) + "=" + text);
    }
  };
  // Used only inside the branches that have already checked engine.
  auto colorText = [engine](uint8_t index) { return ColorToHTMLString(engine->IndexToColor(index)); };

  if (par && engine) {
    TParagraph& cp = CompiledParagraph;
    // Merging takes the given mask, onlyMarked takes the paragraph's StyleDiffers bits, otherwise
    // every kind; the result is cut to the known kinds.
    TWPParAttrKinds kinds = merge ? parKinds : (onlyMarked ? par->StyleDiffers : ~TWPParAttrKinds{0});
    kinds &= (1u << kParAttrKindCount) - 1;
    for (int k = 0; k < kParAttrKindCount; ++k) {
      if (!(kinds & (1u << k))) continue;
      const auto kind = static_cast<TWPParAttrKind>(k);
      const std::string_view key = ParAttrKeyNames[static_cast<size_t>(k)];
      std::string text;
      switch (kind) {
        case pakIndentLeft: text = IntToStr(cp.IndentLeft = par->IndentLeft); break;
        case pakIndentRight: text = IntToStr(cp.IndentRight = par->IndentRight); break;
        case pakIndentFirst: text = IntToStr(cp.IndentFirst = par->IndentFirst); break;
        case pakSpaceBefore: text = IntToStr(cp.SpaceBefore = par->SpaceBefore); break;
        case pakMultSpaceBetween:
          SetParFlag(cp, pfMultSpaceBetween, par->Flags & pfMultSpaceBetween);
          text = (par->Flags & pfMultSpaceBetween) ? "1" : "0";
          break;
        case pakSpaceBetween: text = IntToStr(cp.SpaceBetween = par->SpaceBetween); break;
        case pakSpaceAfter: text = IntToStr(cp.SpaceAfter = par->SpaceAfter); break;
        // The reverse of the compile mapping; brdOn is not written, so left and bottom give 9.
        case pakBrdLines: {
          int32_t v = 0;
          for (const auto& [valueBit, brdBit] : kBorderBits)
            if (par->BrdLines & brdBit) v |= valueBit;
          cp.BrdLines = par->BrdLines;
          text = IntToStr(v);
          break;
        }
        case pakBrdWidth: text = IntToStr(cp.BrdWidth = par->BrdWidth); break;
        // All border colours are copied to the compiled record, but only the first is written.
        case pakBrdColor:
          std::copy(std::begin(par->BorderColors), std::end(par->BorderColors), std::begin(cp.BorderColors));
          text = colorText(par->BorderColors[0]);
          break;
        case pakAlign: text = IntToStr(cp.Align = par->Align); break;
        case pakColor:
          cp.Color = par->Color;
          text = colorText(par->Color);
          break;
        case pakShading: text = IntToStr(cp.Shading = par->Shading); break;
        // Stops come in the header's tab order, skipping out-of-range entries, entries not in the
        // paragraph's set and non-positive positions; kind 1 at 720 writes "r720", and kinds from
        // 4 up get no letter.
        case pakTabs: {
          SetTabSet(cp, GetTabSet(*par));
          const TTextHeader& h = *engine->Header;
          const uint64_t set = GetTabSet(*par);
          for (int32_t order : h.TabOrder) {
            if (order < 0 || order >= kTabTableSize || !(set & (uint64_t{1} << order))) continue;
            const TTabStopEntry& t = h.TabStopTable[static_cast<size_t>(order)];
            if (t.Position <= 0) continue;
            static constexpr const char* kLetters[] = {"", "r", "c", "d"};
            if (!text.empty()) text += ';';
            text += (t.Kind < 4 ? kLetters[t.Kind] : "") + IntToStr(t.Position);
          }
          break;
        }
        // Writes its lines itself, so text stays empty and store adds nothing; with no style
        // found, or number and level both 0, only the Number line is removed.
        case pakNumber: {
          TWPRTFNumberingStyle* ns = engine->NumberStyles->FindStyle(par->Number, par->NumLevel);
          if (ns && (par->Number != 0 || par->NumLevel != 0)) {
            SetNameValue(values_, "Number", IntToStr(ns->Style));
            SetNameValue(values_, "nFont", ns->Font);
            SetNameValue(values_, "nTextB", ns->TextB);
            SetNameValue(values_, "nTextA", ns->TextA);
            cp.Number = par->Number;
            cp.NumLevel = par->NumLevel;
          } else {
            std::erase_if(values_, [](const std::string& l) { return SameText(LineName(l), "Number"); });
            cp.Number = 0;
            cp.NumLevel = 0;
          }
          break;
        }
        case pakNumLevel: text = IntToStr(cp.NumLevel = par->NumLevel); break;
        case pakIsOutline:
          SetParFlag(cp, pfIsOutline, par->Flags & pfIsOutline);
          text = (par->Flags & pfIsOutline) ? "1" : "0";
          break;
        // BrdSpace and the keep flags change the compiled record but leave text empty.
        case pakBrdSpace:
        case pakKeepTogther:
        case pakKeepWithNext:
          // Not written as lines; the compiled record still takes them.
          if (kind == pakBrdSpace) cp.BrdSpace = par->BrdSpace;
          if (kind == pakKeepTogther) SetParFlag(cp, pfKeepTogether, par->Flags & pfKeepTogether);
          if (kind == pakKeepWithNext) SetParFlag(cp, pfKeepWithNext, par->Flags & pfKeepWithNext);
          break;
      }
      store(key, text);
    }
    // Added to the given mask, not replacing it.
    GivenParagraphKinds |= kinds;
  }

  if (attr && engine) {
    TAttr& ca = CompiledAttribute;
    TWPCharAttrKinds kinds = charKinds;
    // Without a merge mask every kind is taken, or with onlyMarked only the kinds whose mark bit
    // is set on the attribute.
    if (!merge) {
      kinds = 0;
      for (int k = 0; k < kCharAttrKindCount; ++k)
        if (!onlyMarked || (attr->Flags & (1u << (static_cast<uint32_t>(afsParStyleBold) + k)))) kinds |= 1u << k;
    }
    kinds &= (1u << kCharAttrKindCount) - 1;
    for (int k = 0; k < kCharAttrKindCount; ++k) {
      if (!(kinds & (1u << k))) continue;
      std::string text;
      auto flag = [&](TOneWrtStyle s) {
        const bool on = attr->Flags & Bit(s);
        SetAttrFlag(ca, s, on);
        return std::string(on ? "1" : "0");
      };
      switch (static_cast<TWPCharAttrKind>(k)) {
        case cakBold: text = flag(afsBold); break;
        case cakItalic: text = flag(afsItalic); break;
        case cakUnderline: text = flag(afsUnderline); break;
        case cakFont: {
          ca.Font = attr->Font;
          text = engine->Header->FontTable[attr->Font];
          // One " Standard" (nine characters) is removed, so "Arial Standard" is written as
          // "Arial".
          if (const size_t at = text.find(" Standard"); at != std::string::npos) text.erase(at, 9);
          break;
        }
        case cakSize: text = IntToStr(ca.Size = attr->Size); break;
        case cakFontColor:
          ca.Color = attr->Color;
          text = colorText(attr->Color);
          break;
        case cakFontBGColor:
          ca.BGColor = attr->BGColor;
          text = colorText(attr->BGColor);
          break;
      }
      store(CharAttrKeyNames[static_cast<size_t>(k)], text);
    }
    GivenCharacterKinds |= kinds;
  }
  // Reads the names again and tells the collection, once for the whole assignment.
  ValuesChanged();
}

// Always returns false and leaves the record untouched.
bool TWPParStyle::GetRTFStyleRecord(TWPRTFStyleRecord&) { return false; }

}  // namespace kelvra
