#pragma once
// One stylesheet entry of an RTF document as read, and its values after the based-on chain.
#include <cstdint>
#include <string>

#include "model/attr_kinds.h"
#include "model/records.h"

namespace kelvra {

class TWPReadStyleDef {
 public:
  int32_t CharStyle = 0;  // "cs"
  int32_t ParStyle = 0;   // "s"
  int32_t SectStyle = 0;  // "ds"
  bool HasParStyle = false;  // an "s" was read: the number is the entry's own, not its position
  int32_t Fn = 0;
  bool Additive = false;
  bool AutoUpdate = false;
  bool Hidden = false;
  int32_t BasedOn = 0;
  bool HasBasedOn = false;  // a "sbasedon" was read: BasedOn names the base, 0 included
  int32_t NextStyle = 0;

  // The style record as read.
  std::string Name;  // at most 60 characters
  std::string BasedOnName;
  std::string NextName;
  TParagraph Template{};
  TAttr Attr{};
  TWPParAttrKinds ParKinds = 0;
  TWPCharAttrKinds CharKinds = 0;
  // A numbering definition inside the entry: its kind (the numbering styles' Style values) and
  // texts.
  int32_t NumberKind = 0;
  std::string NumberTextAfter;   // at most 63 characters
  std::string NumberTextBefore;  // at most 63
  std::string NumberFontName;    // at most 127
  int32_t ListOverride = 0;      // the list override the entry names ("ls"); 0 = none
  int32_t ListLevel = 0;         // its level in that list ("ilvl", 0-based)

  // After the based-on chain.
  TParagraph ResolvedTemplate{};
  TAttr ResolvedAttr{};
  TWPParAttrKinds ResolvedParKinds = 0;
  TWPCharAttrKinds ResolvedCharKinds = 0;
  bool Visited = false;
};

}  // namespace kelvra
