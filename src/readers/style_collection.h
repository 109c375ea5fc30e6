#pragma once
// Named paragraph styles and the collection that attaches them to engines through their hosts.
//
// A style is a list of "Name=Value" lines drawn from the fixed paragraph and character key
// tables (plus a few keys of the style itself). Before use the lines are compiled against the
// collection's bound engine into a paragraph record image and an attribute record, with two sets
// that say which kinds the style gives; applying a style copies only those kinds. Font, colour,
// tab and numbering values are indexes into the bound engine's tables, so a style must be
// compiled again before it is applied to another document.
//
// The collection is filled from style text: CSS (the HTML reader's style block) or the INI-like
// form that starts with StyleMarker. Styles stay until the next style text is loaded.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/attr_kinds.h"
#include "model/records.h"
#include "model/style_base.h"

namespace kelvra {

class TWPStyleCollection;
class TWPParStyle;
class TWPRTFText;
class TWPCustomRichText;

inline constexpr std::string_view StyleMarker = "[ZEDOZED-STYLES]";

enum TWPStyleCollectionSaveMode : uint8_t { wpSaveCSSFormat, wpSaveINIFormat };

using TWPParStyleApplyEvent =
    std::function<void(void* sender, TWPParStyle* style, PTParagraph destPar, TWPCustomRichText* destEditor,
                       bool& ignore)>;
using TWPParStyleStateEventCol =
    std::function<void(void* sender, TWPParStyle* currentStyle, TWPParStyle*& newStyle, PTParagraph destPar,
                        TWPCustomRichText* destEditor, bool& ignore)>;
using TWPParStyleStateEvent =
    std::function<void(void* sender, TWPParStyle* style, PTParagraph destPar, TWPCustomRichText* destEditor)>;
using TWPStyleCollectionChangeStyleEvent = std::function<void(void* sender, TWPParStyle* style)>;

class TWPParStyle : public TWPCustomStyleCollectionItem {
 public:
  explicit TWPParStyle(TWPStyleCollection& collection);
  ~TWPParStyle() override;
  TWPParStyle(const TWPParStyle&) = delete;
  TWPParStyle& operator=(const TWPParStyle&) = delete;

  // ---- the base's operations ----
  void AssignAttributes(const TParagraph& par, const TAttr& attr, TWPRTFText* engine, bool onlyMarked,
                        TWPParAttrKinds parKinds, TWPCharAttrKinds charKinds) override;
  // The same with either record optional.
  void AssignAttributes(const TParagraph* par, const TAttr* attr, TWPRTFText* engine, bool onlyMarked,
                        TWPParAttrKinds parKinds, TWPCharAttrKinds charKinds);
  void ApplyToParagraph(TWPRTFText* engine, TParagraph* par, bool& applied) override;
  bool GetRTFStyleRecord(TWPRTFStyleRecord& record) override;

  // ---- value lines ----
  // Parses one line into the compiled records. Raises EWPEngineModeError for a line without a
  // value and for engine keys without a bound engine.
  virtual void ParseValue(const std::string& line);
  // Applies the compiled values to a store paragraph, its end attribute and all its characters.
  virtual void ApplyToParagraphRecord(TParagraph& par, bool clear);
  virtual void DeleteValue(std::string_view name);
  virtual void SetValue(std::string_view name, std::string_view value);
  virtual std::string GetValue(std::string_view name) const;
  virtual void ClearValues();

  const std::vector<std::string>& Values() const { return values_; }
  // Replaces all lines (one change notice).
  void SetValues(std::vector<std::string> lines);
  void AddValueLine(std::string line);
  // CSS declarations become value lines; a text that starts with "/*" is kept as one line.
  void SetCSSText(std::string_view text);

  // Compiles the lines into CompiledParagraph and CompiledAttribute; with all, the based-on
  // chain first (a chain that returns to a style already met is cut there).
  void Compile(bool all);

  // ---- properties ----
  const std::string& Name() const { return name_; }
  void SetName(std::string_view name);
  const std::string& BasedOnStyle() const { return basedOnStyle_; }
  void SetBasedOnStyle(std::string_view name) { SetValue("StyleBaseOn", name); }
  const std::string& NextStyle() const { return nextStyle_; }
  void SetNextStyle(std::string_view name) { SetValue("StyleNextName", name); }
  int32_t Tag() const;
  void SetTag(int32_t value);
  int32_t NumberLevel() const;
  void SetNumberLevel(int32_t value);
  bool IsOutline() const { return GetValue("IsOutline") == "1"; }
  void SetIsOutline(bool value) { SetValue("IsOutline", value ? "1" : ""); }
  bool IsDefaultStyle() const { return GetValue("IsDefault") == "1"; }
  void SetIsDefaultStyle(bool value);
  bool KeepTogether() const { return GetValue("KeepTogther") == "1"; }
  void SetKeepTogether(bool value) { SetValue("KeepTogther", value ? "1" : ""); }
  bool KeepWithNext() const { return GetValue("KeepWithNext") == "1"; }
  void SetKeepWithNext(bool value) { SetValue("KeepWithNext", value ? "1" : ""); }
  // Copies tag, name, based-on and next style, default flag, serial number and every line;
  // nullptr clears the style.
  void Assign(const TWPParStyle* source);

  TWPStyleCollection& Collection() const { return *collection_; }
  uint32_t SerialNumber() const { return serial_; }

  bool CompiledFlag = false;
  bool AppliedFlag = false;
  bool MarkDifferences = false;
  TParagraph CompiledParagraph{};
  TAttr CompiledAttribute{};
  TWPParAttrKinds GivenParagraphKinds = 0;
  TWPCharAttrKinds GivenCharacterKinds = 0;
  bool CSSDisplay = false;
  TWPParStyleApplyEvent OnApplyEvent;
  TWPParStyleStateEvent OnNewParagraph;

 private:
  friend class TWPStyleCollection;
  // Re-reads the based-on and next style names from the lines and tells the collection.
  void ValuesChanged();
  // Parses one line of source (this style or one of its based-on chain) into this style's records.
  void ParseLine(const TWPParStyle& source, const std::string& line);
  void ClearCompiled();

  TWPStyleCollection* collection_;
  std::string name_;
  std::string basedOnStyle_;
  std::string nextStyle_;
  std::vector<std::string> values_;
  uint32_t serial_;
};

// Copies the given values of a style into an attribute and a paragraph record image: the
// based-on style's first, then the style's own. Compiles the style when it is not compiled.
void ApplyStyleValues(TWPParStyle& style, TAttr& attr, TParagraph& par);

class TWPStyleCollection : public TWPCustomStyleCollection {
 public:
  TWPStyleCollection();
  ~TWPStyleCollection() override;

  // ---- the base's hooks ----
  TWPCustomStyleCollectionItem* FindStyle(std::string_view name) override { return Find(name); }
  void ImportRTFStyle(TWPRTFText* engine, const TWPRTFStyleRecord& style, bool create, bool overwrite) override;
  void _InternUpdateStart(TWPRTFText* engine) override;
  void ApplyStyle(TParagraph* par, int32_t styleId) override;
  void NewParagraphStyle(TWPRTFText* engine, TParagraph* par) override;
  void GetStyleNames(std::vector<std::string>& names) override;
  // Writes the styles in the INI form (the CSS form is not needed by the conversion).
  void SaveStylesToStream(TStream& stream) override;
  void LoadStylesFromStream(TStream& stream) override;
  void RestoreStylesFromStream(TStream& stream) override;

  // The style of that name without regard to case; nullptr when absent.
  TWPParStyle* Find(std::string_view name) const;
  // The style of an element's class: the style named like the class, else the rule ".class" of a
  // style sheet; nullptr when neither exists.
  TWPParStyle* FindClass(std::string_view cls) const;
  TWPParStyle* GetOrAddStyle(std::string_view name);
  void LoadStylesFromString(std::string_view text);
  // Removes every style.
  void ClearStyles();

  int Count() const { return static_cast<int>(styles_.size()); }
  TWPParStyle& Items(int index) const { return *styles_.at(static_cast<size_t>(index)); }
  // A new style at the end, named "Style " + (count + 1).
  TWPParStyle& Add();
  void Delete(int index);

  void NotifyListChanged();
  void NotifyStyleChanged(TWPParStyle* style);

  // The name list: one upper-case name per style, in style order.
  struct TNameEntry {
    std::string Upper;
    TWPParStyle* Style;
  };
  const std::vector<TNameEntry>& StyleNameList() const { return nameList_; }

  bool AssignDefaultAttr = true;
  TWPStyleCollectionSaveMode SaveToStreamFormat = wpSaveCSSFormat;
  std::string CSSFileName;
  TWPRTFText* BoundEngine = nullptr;
  bool OverwriteAttributes = false;
  TWPParStyle* DefaultStyle = nullptr;
  bool UndoOnApply = false;  // the undo switch of the styles; nothing in the conversion sets it

  TWPParStyleApplyEvent OnApplyEvent;
  TWPParStyleStateEventCol OnNewParagraph;
  std::function<void(void* sender)> OnChangeStyleList;
  TWPStyleCollectionChangeStyleEvent OnChangeStyle;

 private:
  friend class TWPParStyle;
  // A new style of that name at the end.
  TWPParStyle& AddNamed(std::string name);
  void LoadINI(std::string_view text);
  void LoadCSS(std::string_view text);
  void NameChanged(TWPParStyle& style);
  void RemoveName(TWPParStyle& style);
  void RebuildIndex() const;

  std::vector<std::unique_ptr<TWPParStyle>> styles_;
  std::vector<TNameEntry> nameList_;
  // Upper-case name -> position of its first entry in nameList_; kept in step as styles are
  // added, rebuilt when a rename or removal made it stale. Readers look styles up several times
  // per element, so a linear search would grow with every style.
  mutable std::unordered_map<std::string, size_t> index_;
  mutable bool indexStale_ = true;
  bool destroying_ = false;
};

}  // namespace kelvra
