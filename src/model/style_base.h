#pragma once
// The abstract bases of the paragraph style collection: the engine, the readers and the host
// talk to styles through these; the concrete collection lives with the readers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/attr_kinds.h"
#include "model/records.h"

namespace kelvra {

class TWPRTFText;
class TWPCustomRichText;
class TStream;

// One style of a document's RTF style sheet as the RTF reader hands it over.
struct TWPRTFStyleRecord {
  std::string Name;       // at most 60 characters
  std::string BasedOn;    // at most 60
  std::string NextStyle;  // at most 60
  TParagraph Paragraph{};  // the paragraph attributes (record image; its pointers are unused)
  TAttr Attr{};
  TWPParAttrKinds ParKinds = 0;    // the paragraph kinds the style gives
  TWPCharAttrKinds CharKinds = 0;  // the character kinds the style gives
  int32_t NumberKind = 0;
  std::string NumberTextAfter;   // at most 63
  std::string NumberTextBefore;  // at most 63
  std::string NumberFontName;    // at most 127
};

// The base of one paragraph style.
class TWPCustomStyleCollectionItem {
 public:
  virtual ~TWPCustomStyleCollectionItem() = default;
  // Fills the style's values from a paragraph and an attribute record, limited to the given
  // kinds (and, with onlyMarked, to the attributes marked as differing).
  virtual void AssignAttributes(const TParagraph& par, const TAttr& attr, TWPRTFText* engine, bool onlyMarked,
                                TWPParAttrKinds parKinds, TWPCharAttrKinds charKinds) = 0;
  // Applies the style to a paragraph, or with nullptr to every paragraph that refers to it.
  virtual void ApplyToParagraph(TWPRTFText* engine, TParagraph* par, bool& applied) = 0;
  // The style as an RTF style record (for writers); false when the style cannot say.
  virtual bool GetRTFStyleRecord(TWPRTFStyleRecord& record) = 0;
};

// The base of the paragraph style collection attached to engines through their hosts.
class TWPCustomStyleCollection {
 public:
  TWPCustomStyleCollection() = default;
  virtual ~TWPCustomStyleCollection() = default;
  TWPCustomStyleCollection(const TWPCustomStyleCollection&) = delete;
  TWPCustomStyleCollection& operator=(const TWPCustomStyleCollection&) = delete;

  // The style of that name (without regard to case); nullptr when absent.
  virtual TWPCustomStyleCollectionItem* FindStyle(std::string_view name) = 0;
  virtual void ImportRTFStyle(TWPRTFText* engine, const TWPRTFStyleRecord& style, bool create,
                              bool overwrite) = 0;
  // Binds the engine that later ApplyStyle calls work on.
  virtual void _InternUpdateStart(TWPRTFText* engine) = 0;
  virtual void ApplyStyle(TParagraph* par, int32_t styleId) = 0;
  virtual void NewParagraphStyle(TWPRTFText* engine, TParagraph* par) = 0;
  virtual void GetStyleNames(std::vector<std::string>& names) = 0;
  virtual void SaveStylesToStream(TStream& stream) = 0;
  virtual void LoadStylesFromStream(TStream& stream) = 0;
  // Puts back styles that SaveStylesToStream wrote (the style undo), the default style included.
  virtual void RestoreStylesFromStream(TStream& stream) { LoadStylesFromStream(stream); }

  // The host controls attached to the collection (not owned).
  std::vector<TWPCustomRichText*> AttachedControls;
  // Set by the RTF reader while it applies styles to the paragraphs it read.
  bool ApplyingAfterRead = false;
};

}  // namespace kelvra
