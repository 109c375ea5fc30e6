/*
 * Turns CSS declaration text into document attributes. ApplyDeclarations cuts the text at each
 * unquoted ';' or '}' and hands every piece to ParseCSSDeclaration. That function isolates the
 * property name, lower-cases the value and walks the keyword table, built once by
 * BuildCSSKeywordTable, to the first entry that fits. The fitting value is converted (units,
 * factors of BaseFontSize, colours) and clamped to the field it lands in. It then becomes a
 * Key=Value line when ValueList is set, or goes to the entry's callback, which writes into
 * TargetAttr, TargetPar or OtherResults. Those four pointers are set only for the length of one
 * public call and are reset afterwards.
 */
#include "readers/html/css_interface.h"

#include <algorithm>
#include <cmath>

#include "model/engine_defaults.h"
#include "model/html_colors.h"
#include "model/name_values.h"
#include "platform/text.h"
#include "platform/win_math.h"

namespace kelvra {

namespace {

// Only bytes 1 to 32 count as blank. A zero byte is not blank, but ApplyDeclarations cuts the text
// at the first zero byte anyway.
bool IsBlankByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 1 && b <= 32;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Lower case of the Windows-1252 code page: ASCII letters and the accented capitals.
std::string AnsiLowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    const auto b = static_cast<unsigned char>(c);
    // Capitals 0xC0 to 0xDE, except 0xD7, have their small forms 0x20 higher; the three bytes
    // below have theirs 0x10 higher, and 0x9F maps to 0xFF.
    if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7)) {
      c = static_cast<char>(b + 0x20);
    } else if (b == 0x8A || b == 0x8C || b == 0x8E) {
      c = static_cast<char>(b + 0x10);
    } else if (b == 0x9F) {
      c = static_cast<char>(0xFF);
    }
  }
  return r;
}

// Rounds halves to even into 32 bits; values beyond the range stop at its ends, so a hostile
// "99999999999in" can neither overflow nor reach an undefined conversion.
int32_t RoundClamped(double v) {
  // NaN and infinities give 0, and 1e12 gives INT32_MAX; in range, halves go to even, so 2.5 gives
  // 2 and 3.5 gives 4.
  if (!std::isfinite(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(Round(v));
}

// The first string in double quotes; doubled quotes inside stand for one.
std::string FirstQuotedString(std::string_view raw) {
  std::string out;
  // Starts at 1 because the caller's first byte is the opening quote. For "A ""B"" C" x the result
  // is A "B" C, and without a closing quote the rest of the text is taken.
  for (size_t i = 1; i < raw.size(); ++i) {
    if (raw[i] == '"') {
      if (i + 1 < raw.size() && raw[i + 1] == '"') {
        out += '"';
        ++i;
        continue;
      }
      break;
    }
    out += raw[i];
  }
  return out;
}

// "0", "-0", "0.0": a number that is zero and has no unit.
bool IsBareZero(std::string_view value) {
  // "-0.0" is stripped to "0.0" and passes; "." fails for lack of a '0', and "0px" fails on the
  // letters.
  if (!value.empty() && (value.front() == '-' || value.front() == '+')) value.remove_prefix(1);
  if (value.find('0') == std::string_view::npos) return false;
  return std::all_of(value.begin(), value.end(), [](char c) { return c == '0' || c == '.'; });
}

// Font sizes are whole points in a byte; 0 would be no size at all.
int32_t FontSizeInRange(int64_t points) { return static_cast<int32_t>(std::clamp<int64_t>(points, 1, 255)); }

bool IsParLength(uint8_t parTarget) {
  switch (parTarget) {
    case pakIndentLeft:
    case pakIndentRight:
    case pakIndentFirst:
    case pakSpaceBefore:
    case pakSpaceAfter:
    case pakSpaceBetween:
      return true;
    default:
      return false;
  }
}

// What a paragraph field holds: lengths are 16-bit twips, and only the first-line indent may be
// negative (a hanging first line); the layout reads no negative margin, space or line height.
int32_t ParValueInRange(uint8_t parTarget, int64_t value) {
  // Targets such as alignment and colour only need to fit 32 bits.
  if (!IsParLength(parTarget)) return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
  // For example, margin-left of -100 twips gives 0, text-indent of -100 stays -100, and 40000
  // gives 32767.
  const int64_t lowest = parTarget == pakIndentFirst ? INT16_MIN : 0;
  return static_cast<int32_t>(std::clamp<int64_t>(value, lowest, INT16_MAX));
}

// The property names the table passes all appear in CSSPropertyNames, so a real index comes back.
uint8_t PropertyIndex(std::string_view name) { return static_cast<uint8_t>(FindCSSPropertyName(name)); }

std::vector<CSSKeywordEntry> BuildCSSKeywordTable() {
  std::vector<CSSKeywordEntry> t;
  // Group 2 makes an entry answer a declaration named "font" (index 2). Group 1 is the empty name,
  // which ParseCSSDeclaration never looks up, since an empty name returns early.
  constexpr uint8_t kFont = 2, kNone = 1;
  auto add = [&t](std::string_view property, uint8_t group, std::string_view keyword, uint8_t kind, float value,
                  std::string_view text, uint8_t targetClass, uint8_t target) {
    CSSKeywordEntry e{};
    e.Property = PropertyIndex(property);
    e.Group = group;
    e.Keyword = keyword;
    // "\L" (a length) and "%" go through the number parser; all other keywords are compared as
    // words, colours or quoted text.
    e.Numeric = keyword == "\\L" || keyword == "%";
    e.ValueKind = kind;
    e.Value = value;
    // For factor entries such as "large" (1.5 gives 2), this value is replaced later by one
    // computed from the factor.
    e.IntValue = RoundClamped(value);
    e.Text = text;
    e.TargetClass = targetClass;
    switch (targetClass) {
      case csstChar:
        e.Callback = ApplyCSSCharProperty;
        e.CharTarget = target;
        break;
      case csstPar:
        e.Callback = ApplyCSSParProperty;
        e.ParTarget = target;
        break;
      default:
        e.Callback = ApplyCSSOtherProperty;
        e.OtherTarget = target;
        break;
    }
    t.push_back(e);
  };
  auto keywords = [&add](std::string_view property, uint8_t group, uint8_t kind, uint8_t targetClass,
                         uint8_t target, std::initializer_list<std::pair<std::string_view, float>> list) {
    for (const auto& [keyword, value] : list) add(property, group, keyword, kind, value, {}, targetClass, target);
  };

  // Generic families become concrete font names. The "\"" entry instead takes the family written
  // between quotes.
  for (const auto& [keyword, family] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"serif", "Times New Roman"}, {"sans-serif", "Arial"}, {"cursive", "Script"}, {"fantasy", "Cartoon"},
           {"monospace", "Courier New"}, {"\"", ""}}) {
    add("font-family", kFont, keyword, cssvText, 0, family, csstChar, cakFont);
  }
  keywords("font-style", kFont, cssvKeyword, csstChar, cakItalic, {{"italic", 1}, {"normal", 0}});
  // Weights 100 to 500 clear bold and 600 to 900 set it.
  keywords("font-weight", kFont, cssvKeyword, csstChar, cakBold,
           {{"bold", 1}, {"normal", 0}, {"100", 0}, {"200", 0}, {"300", 0}, {"400", 0}, {"500", 0}, {"600", 1},
            {"700", 1}, {"800", 1}, {"900", 1}});
  keywords("text-decoration", kNone, cssvKeyword, csstChar, cakUnderline, {{"underline", 1}});
  // The search stops at the first entry that fits, so for font-size a length is tried first, then
  // the size words, then a percentage. "12pt" lands here as 12 points.
  add("font-size", kFont, "\\L", cssvPoints, 0, {}, csstChar, cakSize);
  keywords("font-size", kFont, cssvFactor, csstChar, cakSize,
           {{"xx-small", 0.29f}, {"x-small", 0.44f}, {"small", 0.66f}, {"medium", 1.0f}, {"large", 1.5f},
            {"x-large", 2.25f}, {"xx-large", 3.375f}});
  add("font-size", kFont, "%", cssvFactor, 0, {}, csstChar, cakSize);
  add("color", kFont, "\\C", cssvColor, 0, {}, csstChar, cakFontColor);
  add("background-color", kFont, "\\C", cssvColor, 0, {}, csstPar, pakColor);
  add("text-indent", kNone, "\\L", cssvTwips, 0, {}, csstPar, pakIndentFirst);
  add("margin-left", kNone, "\\L", cssvTwips, 0, {}, csstPar, pakIndentLeft);
  add("margin-right", kNone, "\\L", cssvTwips, 0, {}, csstPar, pakIndentRight);
  add("margin-top", kNone, "\\L", cssvTwips, 0, {}, csstPar, pakSpaceBefore);
  add("margin-bottom", kNone, "\\L", cssvTwips, 0, {}, csstPar, pakSpaceAfter);
  // Both shorthands are given SpaceAfter only so that they have a table row. ParseCSSDeclaration
  // treats them apart by name.
  add("margin", kNone, "\\L", cssvTwips, 0, {}, csstPar, pakSpaceAfter);
  add("padding", kNone, "\\L", cssvTwips, 0, {}, csstPar, pakSpaceAfter);
  // Placed before the length entry, so "150%" is read as a factor; "18pt" fails here on its unit
  // and falls through to the twips entry.
  add("line-height", kNone, "%", cssvFactor, 0, {}, csstPar, pakSpaceBetween);
  add("line-height", kNone, "\\L", cssvTwips, 0, {}, csstPar, pakSpaceBetween);
  keywords("text-align", kNone, cssvKeyword, csstPar, pakAlign,
           {{"left", 0}, {"center", 1}, {"right", 2}, {"justify", 3}});
  keywords("display", kNone, cssvKeyword, csstOther, cssoDisplay,
           {{"block", 0}, {"inline", 1}, {"list-item", 2}, {"none", 3}});
  keywords("is-default", kNone, cssvKeyword, csstOther, cssoIsDefault, {{"yes", 1}, {"no", 0}, {"1", 1}, {"0", 0}});
  return t;
}

// What an entry made of a value.
struct TCSSValue {
  uint8_t Kind = 0;
  std::string Text;
  int32_t IntValue = 0;
  double FloatValue = 0;
};

}  // namespace

int FindCSSPropertyName(std::string_view name) {
  for (size_t i = 0; i < CSSPropertyNames.size(); ++i) {
    if (CSSPropertyNames[i].size() == name.size() && CompareText(CSSPropertyNames[i], name) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

const std::vector<CSSKeywordEntry>& CSSKeywordTable() {
  // A function-local static is built exactly once, on the first call.
  static const std::vector<CSSKeywordEntry> table = BuildCSSKeywordTable();
  return table;
}

TWPCSSInterface::TWPCSSInterface(TTextHeader* header)
    : Header(header), BaseFontSize(EngineDefaults().DefaultFontSize) {
  // Builds the table when the parser is made rather than at its first declaration.
  CSSKeywordTable();
}

bool TWPCSSInterface::ApplyDeclarations(std::string_view text, TParagraph* targetPar, uint8_t& otherSet,
                                        TWPCharAttrKinds& charSet, TWPParAttrKinds& parSet, TAttr* targetAttr) {
  otherSet = 0;
  charSet = 0;
  parSet = 0;
  TargetPar = targetPar;
  TargetAttr = targetAttr;
  // A zero byte ends the text as it ends a C string.
  text = text.substr(0, text.find('\0'));
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Separators inside quotes do not split, so font-family:"A;B" stays one declaration.
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == ';' || c == '}')) {
      ParseCSSDeclaration(text.substr(start, i - start), otherSet, charSet, parSet);
      start = i + 1;
      // A '}' ends the whole block, so any text after it is ignored.
      if (c == '}') {
        start = text.size();
        break;
      }
    }
  }
  // The last declaration need not end with ';'.
  if (start < text.size()) ParseCSSDeclaration(text.substr(start), otherSet, charSet, parSet);
  TargetPar = nullptr;
  TargetAttr = nullptr;
  return true;
}

bool TWPCSSInterface::DeclarationsToValues(std::string_view text, std::vector<std::string>& list,
                                           std::array<uint8_t, 2>& results) {
  // The destructor clears both pointers on any exit from this function, so a later direct-mode
  // call never writes into this call's list or results.
  struct Reset {
    TWPCSSInterface& css;
    ~Reset() {
      css.ValueList = nullptr;
      css.OtherResults = nullptr;
    }
  } reset{*this};
  ValueList = &list;
  OtherResults = results.data();
  uint8_t otherSet = 0;
  TWPCharAttrKinds charSet = 0;
  TWPParAttrKinds parSet = 0;
  // With no paragraph or attribute, character and paragraph values become lines instead. Only the
  // display and is-default entries reach their callback, which fills results.
  return ApplyDeclarations(text, nullptr, otherSet, charSet, parSet, nullptr);
}

void TWPCSSInterface::ParseCSSDeclaration(std::string_view d, uint8_t& otherSet, TWPCharAttrKinds& charSet,
                                          TWPParAttrKinds& parSet) {
  size_t i = 0;
  while (i < d.size() && IsBlankByte(d[i])) ++i;
  const size_t nameStart = i;
  while (i < d.size() && static_cast<unsigned char>(d[i]) > 32 && d[i] != ':') ++i;
  const std::string_view name = d.substr(nameStart, i - nameStart);
  if (name.empty()) return;
  const size_t colon = d.find(':', i);
  if (colon == std::string_view::npos) return;
  i = colon + 1;
  while (i < d.size() && IsBlankByte(d[i])) ++i;
  size_t end = d.size();
  while (end > i && IsBlankByte(d[end - 1])) --end;
  const std::string_view raw = d.substr(i, end - i);

  const int property = FindCSSPropertyName(name);
  if (property < 0) {
    // Kept for the style's own text, so what this system cannot show is not lost.
    if (ValueList) ValueList->push_back(std::string("CSS=").append(name).append(1, ':').append(raw));
    return;
  }
  std::string value = AnsiLowerCase(raw);
  if (value.empty()) return;

  const std::vector<CSSKeywordEntry>& table = CSSKeywordTable();
  for (size_t k = 0; k < table.size(); ++k) {
    const CSSKeywordEntry& entry = table[k];
    // A "font" declaration is tried against every group-2 entry: family, style, weight, size and
    // both colours. As only its first word is read, "font: bold 12pt" sets bold alone.
    if (entry.Property != property && entry.Group != property) continue;
    // Quoted values keep their spaces; any other value is cut to its first word, once, at the
    // first entry that matches.
    if (value.front() != '"') {
      // Only the first word of a value counts.
      value = Trim(value);
      value = value.substr(0, value.find(' '));
      if (value.empty()) return;
    }
    TCSSValue v;
    v.Kind = entry.ValueKind;
    if (entry.Numeric) {
      if (!(value[0] == '-' || value[0] == '.' || IsDigit(value[0]))) continue;
      size_t j = 1;
      while (j + 1 < value.size() && (value[j] == '.' || IsDigit(value[j]))) ++j;
      const std::string_view number = std::string_view(value).substr(0, j);
      const std::string_view unit = std::string_view(value).substr(j);
      const double n = TryStrToFloat(number).value_or(0.0);
      if (entry.Keyword == "%") {
        if (unit != "%") continue;
        // "150%" gives the factor 1.5.
        v.FloatValue = n / 100;  // a factor, as the size keywords give one
      } else {
        const bool points = entry.ValueKind == cssvPoints;
        double x;
        if (IsBareZero(value)) {
          // CSS writes a zero length without a unit ("margin-left:0"); any other bare number
          // stays unread.
          x = 0;
        } else if (unit == "in") {
          // "0.5in" gives 720 twips, or 36 into a points target; likewise "2.54cm" gives 1440
          // twips.
          x = n * (points ? 72 : 1440);
        } else if (unit == "cm") {
          x = n * (points ? 72 : 1440) / 2.54;
        } else if (unit == "pt") {
          x = n * (points ? 1 : 20);
        } else if (unit == "px") {
          if (PixelsPerInch <= 0) continue;
          // At 96 pixels per inch, "12px" gives 180 twips, or 9 points.
          x = n * (points ? 72 : 1440) / PixelsPerInch;
        } else if (unit == "tw") {
          // Twips into a points target are converted rather than taken as points.
          x = points ? n / 20 : n;
          // "240tw" into font-size gives 12 points. The twips kind keeps the factor step below
          // from scaling it again.
          v.Kind = cssvTwips;
        } else {
          continue;
        }
        v.IntValue = RoundClamped(x);
        v.FloatValue = x;
      }
    } else if (entry.Keyword == "\\C") {
      v.Text = value;
      // The colour entries take any value that reaches them.
      v.IntValue = HTMLStringToColor(value);
    } else if (entry.Keyword == "\"") {
      if (value.front() != '"') continue;
      // The family name is read from the raw text, so its case is kept.
      v.Text = FirstQuotedString(raw);
      v.Kind = cssvText;
    } else {
      // A keyword must equal the whole first word.
      if (value != entry.Keyword) continue;
      v.Text = entry.Text;
      v.IntValue = entry.IntValue;
      v.FloatValue = entry.Value;
    }
    if (v.Kind == cssvFactor) {
      // Relative sizes resolve against BaseFontSize. A relative line height reaches the
      // paragraph callback scaled so that its "x 120 / 100" gives the 240ths of a line that
      // the layout counts in; a style line receives twips of the base size.
      const double factor = v.FloatValue;
      // With BaseFontSize 12, a line-height of "150%" passes 300 to the callback, which turns it
      // into 360 (1.5 lines). As a line it gives 360 twips.
      if (entry.TargetClass == csstPar && entry.ParTarget == pakSpaceBetween) {
        v.FloatValue = factor * 200;
        v.IntValue = RoundClamped(factor * BaseFontSize * 20);
      } else {
        // "large" at base 12 gives 18 points.
        v.IntValue = RoundClamped(factor * BaseFontSize);
      }
    }

    // Beyond the range of the field it lands in a value would wrap around: a wide indent would
    // turn into a negative one and 300 points print at 44.
    if (entry.TargetClass == csstChar && entry.CharTarget == cakSize) {
      // "300pt" becomes 255 and "0pt" becomes 1.
      v.IntValue = FontSizeInRange(v.IntValue);
    } else if (entry.TargetClass == csstPar) {
      v.IntValue = ParValueInRange(entry.ParTarget, v.IntValue);
    }

    const std::string_view propertyName = CSSPropertyNames[entry.Property];
    // The declaration still counts as matched, and its SpaceAfter bit is set below.
    if (propertyName == "margin") {
      // Recognised, but a shorthand of four sides is not applied.
    } else if (propertyName == "padding") {
      // One value goes to all four side keys. In direct mode padding changes no paragraph field.
      if (ValueList) {
        const std::string number = IntToStr(v.IntValue);
        for (std::string_view key : {"SpaceBefore", "IndentRight", "SpaceAfter", "IndentLeft"}) {
          SetNameValue(*ValueList, key, number);
        }
      }
    } else if (ValueList && (entry.TargetClass == csstPar || entry.TargetClass == csstChar)) {
      const std::string_view key = entry.TargetClass == csstPar ? ParAttrKeyNames[entry.ParTarget]
                                                                : CharAttrKeyNames[entry.CharTarget];
      // Text, when there is any, wins over the number: a family writes its name and a colour its
      // lower-case text. For example, "margin-left:1in" writes 1440 under the IndentLeft key.
      SetNameValue(*ValueList, key, v.Text.empty() ? IntToStr(v.IntValue) : v.Text);
    } else {
      // Reached in direct mode, and for the display and is-default entries in either mode.
      entry.Callback(*this, static_cast<int>(k), v.Kind, v.Text, v.IntValue, v.FloatValue);
    }

    // The bit marks the kind the declaration matched, whether or not a target took the value.
    switch (entry.TargetClass) {
      case csstChar:
        charSet |= static_cast<TWPCharAttrKinds>(1u << entry.CharTarget);
        break;
      case csstPar:
        parSet |= 1u << entry.ParTarget;
        break;
      default:
        otherSet |= static_cast<uint8_t>(1u << entry.OtherTarget);
        break;
    }
    // A declaration sets at most one kind: the first fitting entry ends the search.
    return;
  }
}

void ApplyCSSCharProperty(TWPCSSInterface& css, int entry, uint8_t valueKind, const std::string& text,
                          int32_t intValue, double floatValue) {
  // The index is the table position that ParseCSSDeclaration passes in.
  const CSSKeywordEntry& e = CSSKeywordTable()[static_cast<size_t>(entry)];
  TAttr* attr = css.TargetAttr;
  if (e.TargetClass != csstChar || !attr) return;
  // A non-zero value sets the style and zero clears it, so font-weight:normal removes bold.
  auto setFlag = [attr, intValue](TOneWrtStyle style) {
    if (intValue != 0) {
      attr->Flags |= Bit(style);
    } else {
      attr->Flags &= ~Bit(style);
    }
  };
  switch (e.CharTarget) {
    case cakBold:
      setFlag(afsBold);
      break;
    case cakItalic:
      setFlag(afsItalic);
      break;
    case cakUnderline:
      setFlag(afsUnderline);
      break;
    case cakFont:
      // Without a header, font and colours stay as they are. The index the header returns is
      // stored in a byte.
      if (css.Header) attr->Font = static_cast<uint8_t>(css.Header->GetFontIndexAnyCharset(text));
      break;
    case cakSize:
      attr->Size = static_cast<uint8_t>(
          FontSizeInRange(valueKind == cssvFactor ? RoundClamped(css.BaseFontSize * floatValue) : intValue));
      break;
    case cakFontColor:
      if (css.Header) attr->Color = static_cast<uint8_t>(css.Header->GetColorIndex(intValue));
      break;
    case cakFontBGColor:
      if (css.Header) attr->BGColor = static_cast<uint8_t>(css.Header->GetColorIndex(intValue));
      break;
    default:
      break;
  }
}

void ApplyCSSParProperty(TWPCSSInterface& css, int entry, uint8_t valueKind, const std::string&, int32_t intValue,
                         double floatValue) {
  const CSSKeywordEntry& e = CSSKeywordTable()[static_cast<size_t>(entry)];
  TParagraph* par = css.TargetPar;
  if (e.TargetClass != csstPar || !par) return;
  // Every length is clamped once more and narrowed to 16 bits; alignment and colour ignore it.
  const auto twips = static_cast<int16_t>(ParValueInRange(e.ParTarget, intValue));
  switch (e.ParTarget) {
    case pakIndentLeft:
      par->IndentLeft = twips;
      break;
    case pakIndentRight:
      par->IndentRight = twips;
      break;
    case pakIndentFirst:
      par->IndentFirst = twips;
      break;
    case pakSpaceBefore:
      par->SpaceBefore = twips;
      break;
    case pakSpaceAfter:
      par->SpaceAfter = twips;
      break;
    case pakSpaceBetween:
      if (valueKind == cssvFactor) {
        // A factor of 300 (from 150%) gives 360 and sets the multiple flag; a twips length clears
        // that flag.
        par->SpaceBetween = static_cast<int16_t>(ParValueInRange(e.ParTarget, RoundClamped(floatValue * 120 / 100)));
        par->Flags |= pfMultSpaceBetween;
      } else {
        par->SpaceBetween = twips;
        par->Flags &= ~static_cast<uint32_t>(pfMultSpaceBetween);
      }
      break;
    case pakAlign:
      par->Align = static_cast<uint8_t>(intValue);
      break;
    case pakColor:
      if (css.Header) {
        const int32_t index = css.Header->GetColorIndex(intValue);
        par->Color = static_cast<uint8_t>(index);
        // A non-zero colour index also sets Shading to 100; index 0 leaves shading as it is.
        if (index != 0) par->Shading = 100;
      }
      break;
    default:
      break;
  }
}

void ApplyCSSOtherProperty(TWPCSSInterface& css, int entry, uint8_t, const std::string&, int32_t intValue, double) {
  const CSSKeywordEntry& e = CSSKeywordTable()[static_cast<size_t>(entry)];
  if (e.TargetClass != csstOther || !css.OtherResults) return;
  // Only display:block (value 0) stores 0; inline, list-item and none all store 1. is-default
  // stores 1 for yes or 1.
  if (e.OtherTarget == cssoDisplay) css.OtherResults[0] = intValue != 0;
  if (e.OtherTarget == cssoIsDefault) css.OtherResults[1] = intValue != 0;
}

}  // namespace kelvra
