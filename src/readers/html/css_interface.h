#pragma once
// CSS declaration text ("name: value; ...") turned into document attributes. A fixed list of
// property names and a fixed keyword table say which values are understood and where each one
// goes. Two modes: direct (into a paragraph record and an attribute entry) and name/value (into
// "Key=Value" lines for paragraph styles). Nothing it is given makes it raise: what it does not
// understand it skips.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/attr_kinds.h"
#include "model/records.h"
#include "model/text_header.h"

namespace kelvra {

class TWPCSSInterface;

inline constexpr std::array<std::string_view, 53> CSSPropertyNames{{
    "*alltags*", "", "font", "font-family", "font-style", "font-variant", "font-weight", "font-size", "color",
    "background-image", "background-repeat", "background-position", "background-color", "word-spacing",
    "letter-spacing", "text-decoration", "vertical-align", "text-transform", "text-indent", "line-height",
    "text-align", "white-space", "list-style", "list-style-image", "list-style-position", "list-style-type",
    "width", "height", "margin", "margin-left", "margin-top", "margin-right", "margin-bottom", "border-style",
    "border-top-width", "border-left-width", "border-right-width", "border-bottom-width", "border-color",
    "border", "border-top", "border-right", "border-bottom", "border-left", "padding", "padding-left",
    "padding-top", "padding-right", "padding-bottom", "float", "clear", "display", "is-default",
}};

// The index of a property name (equal length, then ASCII case ignored); -1 when unknown.
int FindCSSPropertyName(std::string_view name);

// Value kinds of keyword entries.
enum : uint8_t {
  cssvKeyword = 2,  // a keyword standing for a value
  cssvFactor = 3,   // a factor of a base value
  cssvTwips = 4,
  cssvPoints = 5,
  cssvText = 9,
  cssvColor = 12,
};

// Target classes and the two "other" targets.
enum : uint8_t { csstPar = 1, csstChar = 2, csstOther = 3 };
enum : uint8_t { cssoDisplay = 1, cssoIsDefault = 2 };

using TCSSApplyProc = void (*)(TWPCSSInterface& css, int entry, uint8_t valueKind, const std::string& text,
                              int32_t intValue, double floatValue);

struct CSSKeywordEntry {
  uint8_t Property;         // index into CSSPropertyNames
  uint8_t Group;            // 2 for what the "font" shorthand may set, else 1 (no declaration's name)
  std::string_view Keyword;  // lower-case keyword, or "\L", "%", "\C", "\""
  bool Numeric;
  uint8_t ValueKind;
  float Value;
  int32_t IntValue;
  std::string_view Text;  // replacement text (font families)
  TCSSApplyProc Callback;
  uint8_t TargetClass;
  uint8_t ParTarget;   // TWPParAttrKind
  uint8_t CharTarget;  // TWPCharAttrKind
  uint8_t OtherTarget;
};

// The process-wide keyword table in search order, built on first use.
const std::vector<CSSKeywordEntry>& CSSKeywordTable();

void ApplyCSSCharProperty(TWPCSSInterface& css, int entry, uint8_t valueKind, const std::string& text,
                          int32_t intValue, double floatValue);
void ApplyCSSParProperty(TWPCSSInterface& css, int entry, uint8_t valueKind, const std::string& text,
                         int32_t intValue, double floatValue);
void ApplyCSSOtherProperty(TWPCSSInterface& css, int entry, uint8_t valueKind, const std::string& text,
                           int32_t intValue, double floatValue);

class TWPCSSInterface {
 public:
  // header: the page settings of the document that resolve font names and colours, or none
  // (paragraph styles parse without a document).
  explicit TWPCSSInterface(TTextHeader* header = nullptr);

  // Direct mode. The three sets are cleared, then bit k is set for every kind k a declaration
  // changed; otherSet bit 1 is display, bit 2 is-default. Always true.
  bool ApplyDeclarations(std::string_view text, TParagraph* targetPar, uint8_t& otherSet,
                         TWPCharAttrKinds& charSet, TWPParAttrKinds& parSet, TAttr* targetAttr);
  // Name/value mode: understood values become "Key=Value" lines, unknown properties "CSS=name:value"
  // lines; results[0] receives display, results[1] is-default. Always true.
  bool DeclarationsToValues(std::string_view text, std::vector<std::string>& list, std::array<uint8_t, 2>& results);

  TTextHeader* Header = nullptr;  // the document's page settings (its font and colour tables), or none
  TAttr* TargetAttr = nullptr;
  uint8_t* OtherResults = nullptr;
  TParagraph* TargetPar = nullptr;
  int32_t PixelsPerInch = 96;
  std::vector<std::string>* ValueList = nullptr;
  // The size that relative font sizes ("large", "120%") and percentage line heights multiply.
  int32_t BaseFontSize;

 private:
  void ParseCSSDeclaration(std::string_view declaration, uint8_t& otherSet, TWPCharAttrKinds& charSet,
                           TWPParAttrKinds& parSet);
};

}  // namespace kelvra
