// The paragraph style collection: the styles by name, the loaders of the INI and CSS forms, and
// the hooks through which engines and readers use the styles.
#include "readers/style_collection.h"

#include <algorithm>

#include "model/rtf_text.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "platform/text.h"

namespace kelvra {

// The name index starts out marked stale, so the first Find builds it and AddNamed leaves it alone
// until then.
TWPStyleCollection::TWPStyleCollection() = default;

TWPStyleCollection::~TWPStyleCollection() {
  // Set first so that NotifyListChanged and NotifyStyleChanged stay silent for anything that runs
  // while the styles are torn down.
  destroying_ = true;
  DefaultStyle = nullptr;
  styles_.clear();
}

// ---- the style list ----

// Named by the count of styles with the new one, plus one.
TWPParStyle& TWPStyleCollection::Add() { return AddNamed("Style " + IntToStr(Count() + 2)); }

TWPParStyle& TWPStyleCollection::AddNamed(std::string name) {
  // Each style is held by a unique_ptr, so the reference and the raw pointer in the name list stay
  // valid when styles_ grows.
  auto style = std::make_unique<TWPParStyle>(*this);
  TWPParStyle& s = *style;
  styles_.push_back(std::move(style));
  s.name_ = std::move(name);
  nameList_.push_back({UpperCase(s.name_), &s});
  // The index takes the new name at once (an earlier style of that name keeps its place), so a
  // style block of thousands of rules does not rebuild it for every rule it adds.
  if (!indexStale_) index_.try_emplace(nameList_.back().Upper, nameList_.size() - 1);
  NotifyListChanged();
  return s;
}

void TWPStyleCollection::Delete(int index) {
  // An index out of range is ignored.
  if (index < 0 || index >= Count()) return;
  TWPParStyle& s = Items(index);
  // The name entry and DefaultStyle hold raw pointers, so both let go of the style before erase
  // destroys it.
  RemoveName(s);
  if (DefaultStyle == &s) DefaultStyle = nullptr;
  styles_.erase(styles_.begin() + index);
  NotifyListChanged();
}

void TWPStyleCollection::ClearStyles() {
  DefaultStyle = nullptr;
  nameList_.clear();
  styles_.clear();
  // An empty index matches an empty name list, so it is marked fresh and AddNamed can keep it in
  // step again.
  index_.clear();
  indexStale_ = false;
  NotifyListChanged();
}

// Updates the style's entry in the name list, or appends one if the style has none. Either way the
// old upper-case key may still be in the index, so the index is marked stale.
void TWPStyleCollection::NameChanged(TWPParStyle& style) {
  for (TNameEntry& e : nameList_) {
    if (e.Style == &style) {
      e.Upper = UpperCase(style.name_);
      indexStale_ = true;
      return;
    }
  }
  nameList_.push_back({UpperCase(style.name_), &style});
  indexStale_ = true;
}

void TWPStyleCollection::RemoveName(TWPParStyle& style) {
  // Every entry of the style goes, and the later positions shift, so the index must be rebuilt.
  std::erase_if(nameList_, [&style](const TNameEntry& e) { return e.Style == &style; });
  indexStale_ = true;
}

void TWPStyleCollection::RebuildIndex() const {
  index_.clear();
  // try_emplace keeps the first position for a repeated name, so with styles "Body" and then
  // "BODY", Find returns the earlier one.
  for (size_t i = 0; i < nameList_.size(); ++i) index_.try_emplace(nameList_[i].Upper, i);
  indexStale_ = false;
}

TWPParStyle* TWPStyleCollection::Find(std::string_view name) const {
  if (indexStale_) RebuildIndex();
  // The query is upper-cased like the stored keys, so Find("heading 1") matches a style named
  // "Heading 1".
  const auto it = index_.find(UpperCase(name));
  return it == index_.end() ? nullptr : nameList_[it->second].Style;
}

TWPParStyle* TWPStyleCollection::FindClass(std::string_view cls) const {
  if (cls.empty()) return nullptr;
  if (TWPParStyle* s = Find(cls)) return s;
  std::string rule;
  rule.reserve(cls.size() + 1);
  // For the class "note", a style named "note" wins; otherwise the CSS rule ".note" is used.
  rule.append(1, '.').append(cls);
  return Find(rule);
}

TWPParStyle* TWPStyleCollection::GetOrAddStyle(std::string_view name) {
  // A repeated name reuses the existing style rather than adding a second one, which is how the
  // loaders merge repeated sections and selectors.
  if (TWPParStyle* s = Find(name)) return s;
  return &AddNamed(std::string(name));
}

void TWPStyleCollection::NotifyListChanged() {
  if (OnChangeStyleList && !destroying_) OnChangeStyleList(this);
}

void TWPStyleCollection::NotifyStyleChanged(TWPParStyle* style) {
  if (OnChangeStyle && !destroying_) OnChangeStyle(this, style);
}

void TWPStyleCollection::GetStyleNames(std::vector<std::string>& names) {
  names.clear();
  for (const auto& s : styles_)
    if (!s->Name().starts_with("/*")) names.push_back(s->Name());
}

// ---- loading style text ----

void TWPStyleCollection::LoadStylesFromString(std::string_view text) {
  TMemoryStream stream;
  if (!text.empty()) stream.Write(text.data(), static_cast<int64_t>(text.size()));
  // Rewound so the loader reads the whole text. An empty text still reaches the loader, which
  // clears the styles.
  stream.SetPosition(0);
  LoadStylesFromStream(stream);
}

void TWPStyleCollection::LoadStylesFromStream(TStream& stream) {
  // Loading replaces every style, even when the stream holds nothing to read.
  ClearStyles();
  const int64_t size = stream.Size() - stream.Position();
  if (size <= 0) return;
  std::string text(static_cast<size_t>(size), '\0');
  // The string is cut to the bytes actually read; a negative result from Read counts as none.
  text.resize(static_cast<size_t>(std::max<int64_t>(stream.Read(text.data(), size), 0)));
  // The text ends at its first zero byte, as the scanners below read it.
  text.resize(std::min(text.size(), text.find('\0')));
  if (text.empty()) return;
  size_t start = 0;
  // Bytes 1 to 32 (controls and space) are skipped, so a marker after blank lines still selects
  // the INI form. The marker is compared without regard to case.
  while (start < text.size() && static_cast<unsigned char>(text[start]) >= 1 &&
         static_cast<unsigned char>(text[start]) <= 32)
    ++start;
  const std::string_view rest = std::string_view(text).substr(start);
  if (rest.size() >= StyleMarker.size() && SameText(rest.substr(0, StyleMarker.size()), StyleMarker)) {
    LoadINI(rest.substr(StyleMarker.size()));
  } else {
    LoadCSS(rest);
  }
}

void TWPStyleCollection::LoadINI(std::string_view text) {
  TWPParStyle* open = nullptr;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(i, end - i);
    i = end;
    // CR, LF and CR LF each end one line. "\n\r" yields an empty line, which is skipped.
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
    if (line.empty()) continue;
    if (line[0] == '[') {
      const std::string_view inner = line.substr(1);
      // A header without ']' takes the rest of its line as the name. Value lines before the first
      // header have no open style and are dropped.
      open = GetOrAddStyle(inner.substr(0, inner.find(']')));
    } else if (open) {
      open->AddValueLine(std::string(line));
    }
  }
}

void TWPStyleCollection::RestoreStylesFromStream(TStream& stream) {
  LoadStylesFromStream(stream);
  // The style whose lines mark it as the default was the default when the styles were written;
  // the undo puts that back. A loaded style text (a document's style block) makes no default: a
  // default style would restyle the first paragraph of every later document.
  for (const auto& s : styles_) {
    if (s->IsDefaultStyle()) {
      DefaultStyle = s.get();
      break;
    }
  }
}

void TWPStyleCollection::LoadCSS(std::string_view text) {
  std::string selector;
  std::vector<std::string> selectors;
  int comments = 0;
  // Trailing bytes up to 32 are trimmed here; leading ones never enter the selector. An empty
  // selector is dropped.
  auto endSelector = [&] {
    std::string s = selector;
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.pop_back();
    if (!s.empty()) selectors.push_back(std::move(s));
    selector.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const size_t close = text.find("*/", i + 2);
      const size_t end = close == std::string_view::npos ? text.size() : close + 2;
      // Only a closed comment becomes a style. An unclosed comment runs to the end of the text and
      // is lost.
      if (close != std::string_view::npos) {
        TWPParStyle* s = GetOrAddStyle("/*" + IntToStr(comments++));
        s->SetCSSText(text.substr(i, end - i));
      }
      i = end;
    } else if (c == ',') {
      endSelector();
      ++i;
    } else if (c == '{') {
      endSelector();
      size_t j = i + 1;
      bool quoted = false;
      // A '}' inside double quotes does not end the body. A body left open takes the rest of the
      // text.
      while (j < text.size() && (quoted || text[j] != '}')) {
        if (text[j] == '"') quoted = !quoted;
        ++j;
      }
      const std::string_view body = text.substr(i + 1, j - i - 1);
      for (const std::string& name : selectors) {
        TWPParStyle* s = GetOrAddStyle(name);
        s->SetCSSText(body);
        const size_t dot = name.find('.');
        // The part before the first dot becomes the based-on name: "p.note" is based on "p", while
        // ".note" and "p" get an empty one.
        s->SetBasedOnStyle(dot == std::string::npos ? std::string_view() : std::string_view(name).substr(0, dot));
      }
      selectors.clear();
      selector.clear();
      i = j < text.size() ? j + 1 : j;
    } else {
      const auto b = static_cast<unsigned char>(c);
      if (!(selector.empty() && b >= 1 && b <= 32)) selector += c;
      ++i;
    }
  }
}

void TWPStyleCollection::SaveStylesToStream(TStream& stream) {
  // The text starts with StyleMarker so that LoadStylesFromStream reads it back through LoadINI: a
  // "[Name]" line per style, then its value lines, each ending in CR LF.
  std::string out(StyleMarker);
  out += "\r\n";
  for (const auto& s : styles_) {
    out += "[" + s->Name() + "]\r\n";
    for (const std::string& line : s->Values()) out += line + "\r\n";
  }
  stream.Write(out.data(), static_cast<int64_t>(out.size()));
}

// ---- the engine's hooks ----

void TWPStyleCollection::_InternUpdateStart(TWPRTFText* engine) {
  BoundEngine = engine;
  // AppliedFlag is passed by reference to ApplyToParagraph, so each update pass starts with every
  // style unapplied.
  for (const auto& s : styles_) s->AppliedFlag = false;
}

void TWPStyleCollection::ApplyStyle(TParagraph* par, int32_t styleId) {
  if (!BoundEngine) throw Exception("Missing \"_InternUpdateStart()\"");
  // The paragraph's own StyleId wins over styleId whenever par is given. A name without a style
  // changes nothing.
  TWPParStyle* style = Find(BoundEngine->IdToName(par ? par->StyleId : styleId));
  if (style) style->ApplyToParagraph(BoundEngine, par, style->AppliedFlag);
}

void TWPStyleCollection::NewParagraphStyle(TWPRTFText* engine, TParagraph* par) {
  if (!engine || !par) return;
  TWPParStyle* current = nullptr;
  // A StyleId of 0 means the paragraph has no style. Such a paragraph takes DefaultStyle when
  // there is one, and no next-style logic runs for it.
  if (par->StyleId != 0) {
    current = Find(engine->IdToName(par->StyleId));
  } else if (DefaultStyle) {
    par->StyleId = engine->NameToId(DefaultStyle->Name());
    _InternUpdateStart(engine);
    ApplyStyle(par, par->StyleId);
    return;
  }
  TWPParStyle* next = current && !current->NextStyle().empty() ? Find(current->NextStyle()) : nullptr;
  auto* host = static_cast<TWPCustomRichText*>(engine->HostControl);
  if (OnNewParagraph) {
    bool ignore = false;
    // The handler receives next by reference, so it may replace the style to apply, or set ignore
    // to stop here.
    OnNewParagraph(this, current, next, par, host, ignore);
    if (ignore) return;
  }
  if (!next) return;
  if (next->OnNewParagraph) next->OnNewParagraph(this, next, par, host);
  const int32_t oldId = par->StyleId;
  bool applied = false;
  next->ApplyToParagraph(engine, par, applied);
  // Numbering is only adjusted when applying really changed the paragraph's style away from a
  // known one. For example, at NumLevel 2 from a current style with level 2, a next style of level
  // 0 clears the level and takes the next style's compiled Number.
  if (par->StyleId != oldId && current) {
    // Numbering follows the change of style.
    if (par->NumLevel != 0 && par->NumLevel == current->NumberLevel() && next->NumberLevel() == 0) {
      par->NumLevel = 0;
      par->Number = next->CompiledParagraph.Number;
    } else if (par->Number != 0 && par->Number == current->CompiledParagraph.Number &&
               next->CompiledParagraph.Number == 0) {
      par->Number = 0;
      par->NumLevel = 0;
    }
  }
}

void TWPStyleCollection::ImportRTFStyle(TWPRTFText* engine, const TWPRTFStyleRecord& style, bool create,
                                        bool overwrite) {
  TWPParStyle* s = Find(style.Name);
  if (!s) {
    // An unknown style is only created when create is set and the name is not empty.
    if (!create || style.Name.empty()) return;
    s = GetOrAddStyle(style.Name);
    s->SetValues({});
    s->AssignAttributes(style.Paragraph, style.Attr, engine, false, style.ParKinds, style.CharKinds);
  } else if (overwrite) {
    s->ClearValues();
    s->AssignAttributes(style.Paragraph, style.Attr, engine, false, style.ParKinds, style.CharKinds);
  }
  // The based-on and next names are set even on an existing style that was not overwritten.
  if (!style.BasedOn.empty()) s->SetBasedOnStyle(style.BasedOn);
  if (!style.NextStyle.empty()) s->SetNextStyle(style.NextStyle);
}

}  // namespace kelvra
