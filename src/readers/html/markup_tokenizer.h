#pragma once
// The markup tokenizer: one buffer scanned once into text, tag and comment tokens, with an
// element stack that repairs unbalanced markup by closing elements. Subclasses receive the
// tokens through virtual event operations; the element tree is the one that the readers use.
//
// This is deliberately not an HTML5 parser: a comment ends at the first "->", a single quote
// inside a word opens no value, and so on. Documents are laid out by these rules, so they are
// kept. A '>' inside a quoted attribute value stays in its tag when the value's closing quote
// comes before the next '<'; a stray quote opens nothing. A '<' that opens no markup (not
// followed by a letter, '/', '!' or '?') is text. A "</" not followed by a letter or '>', and a
// "<!" that begins no "<!--" comment, no DOCTYPE and no conditional marker, is a bogus comment
// that ends at the next '>' (or the page's end, without a warning) and shows nothing; only the
// second is handed on as a comment. The page is read as UTF-8 text (converted from the character
// set it declares first), and the text of a script or style element is taken as it stands, up to
// its end tag: a style element's text, without the comment markers that may wrap it, is an
// embedded style sheet.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/streams.h"
#include "readers/html/markup_entities.h"

namespace kelvra {

class TWPXMLOneLevel;

// One "name=value" line per attribute; names keep their case and are looked up without it.
using TWPXMLAttributeList = std::vector<std::string>;

// The index of the first line whose name equals name without regard to case, else -1.
int IndexOfAttribute(const TWPXMLAttributeList& list, std::string_view name);
// The value of that line, else "".
std::string GetAttributeValue(const TWPXMLAttributeList* list, std::string_view name);

enum class TWPXMLStyleSheetMode { wpcssSaveAsLink = 0, wpcssEmbedInHTML = 1, wpcssIgnore = 2 };

struct TWPXMLStyleSheet {
  std::string URL;
  std::string Sheet;
  TWPXMLStyleSheetMode Mode = TWPXMLStyleSheetMode::wpcssSaveAsLink;
  std::string Media;
};

class TWPXMLStyleSheetCollection {
 public:
  TWPXMLStyleSheet& Add() { return items_.emplace_back(); }
  int Count() const { return static_cast<int>(items_.size()); }
  const TWPXMLStyleSheet& Items(int index) const { return items_.at(static_cast<size_t>(index)); }
  void Clear() { items_.clear(); }

 private:
  std::vector<TWPXMLStyleSheet> items_;
};

// Error codes of ReportError.
constexpr int wpxmlErrClosedByOuterEnd = 0;   // an open element was closed by an outer end tag
constexpr int wpxmlErrNoOpenElement = 1;      // an end tag had no open element (ignored)
constexpr int wpxmlErrOpenAtEnd = 2;          // elements were still open at the end of the input

class TWPCustomXMLInterface {
 public:
  TWPCustomXMLInterface() = default;
  virtual ~TWPCustomXMLInterface() = default;
  TWPCustomXMLInterface(const TWPCustomXMLInterface&) = delete;
  TWPCustomXMLInterface& operator=(const TWPCustomXMLInterface&) = delete;

  // Parses the bytes from the stream's position to its end. A failing read raises before
  // anything is parsed; bad markup never raises.
  void LoadFromStream(TStream& stream);

  // Event operations, in slot order.
  virtual void Parse();
  // attributes may be null (a tag without attribute text); an override may take it over.
  virtual void StartElement(const std::string& name, std::unique_ptr<TWPXMLAttributeList>& attributes,
                            bool emptyElement);
  virtual void EndElement(const std::string& name);
  virtual void Comment(const std::string& text);
  virtual void Text(const std::string& text);
  virtual void ReportError(int code);
  virtual void EndOfParse();
  virtual void ReleaseElementData() {}
  // Only markup output uses these; reading never calls them.
  virtual void WriteProlog() {}
  virtual void AfterWrite() {}
  virtual void Clear();

  // Splits attribute text into "name=value" lines. A value in double quotes, or in single quotes
  // right after its '=', may hold blanks; values holding '&' are decoded.
  static std::unique_ptr<TWPXMLAttributeList> ParseAttributes(std::string_view text);
  static void DecodeEntities(std::string& text, TEntityDecoding mode = TEntityDecoding::Text);

  TWPXMLStyleSheetCollection& StyleSheets() { return styleSheets_; }
  const TWPXMLStyleSheetCollection& StyleSheets() const { return styleSheets_; }
  int OpenElementCount() const { return static_cast<int>(stack_.size()); }
  // Inside a "pre" element of an HTML page: its text keeps its line breaks and blanks.
  bool InPreformatted() const { return HTMLMode && openCount_.contains("pre"); }

  bool HTMLMode = false;  // empty HTML elements and STYLE capture
  std::string Encoding = "windows-1250";
  int32_t Position = 0;   // offset of the token being handled
  // What the last parse ended inside, taking the rest of the page with it: "<script>",
  // "<style>", "<title>" or "<textarea>" (the innermost one left open), or "comment"; empty
  // when the page ended outside all of them.
  std::string UnclosedAtEnd;
  // Zero bytes the last parse dropped from the page (each is no character; text goes on after it).
  int64_t DroppedZeroBytes = 0;
  // A line saying that zero bytes were dropped, for the reader's warning; empty when none were.
  std::string ZeroBytesNote() const;
  // A line saying that hardly any character of the decoded page can be drawn, for the reader's
  // warning; empty for a page whose characters can be.
  const std::string& UndrawableNote() const { return undrawableNote_; }

  // Optional listeners, called by the base event operations.
  std::function<void(TWPCustomXMLInterface&, const std::string&, TWPXMLAttributeList*, bool)> OnStartElement;
  std::function<void(TWPCustomXMLInterface&, const std::string&)> OnEndElement;
  std::function<void(TWPCustomXMLInterface&, const std::string&)> OnComment;
  std::function<void(TWPCustomXMLInterface&, const std::string&)> OnText;
  std::function<void(TWPCustomXMLInterface&, int code, int32_t position)> OnError;
  std::function<void(TWPCustomXMLInterface&)> OnEndOfParse;

 protected:
  struct ElementStackEntry {
    std::string Name;               // as written
    TWPXMLOneLevel* Node = nullptr;  // the tree node of the element, not owned
  };
  ElementStackEntry* TopEntry() { return stack_.empty() ? nullptr : &stack_.back(); }
  void ClearElementStack();
  // While EndElement runs: the node of the element being closed, and whether its own end tag
  // closes it (rather than an outer element's end tag or the end of the page).
  TWPXMLOneLevel* ClosingNode() const { return closingNode_; }
  bool ClosingByOwnEndTag() const { return closingByOwnEndTag_; }

 private:
  enum class TokenKind { Text, Tag, Comment };
  void Flush(TokenKind kind, size_t start, size_t length);
  void HandleTag(std::string_view token);
  // After the start tag of an element whose content is raw text (a script or a style): the
  // position of its end tag, from i on; the buffer's end when it has none.
  size_t RawTextEnd(size_t i, std::string_view element) const;
  // A style sheet entry for the text of a style element, unless it holds no rules.
  void AddEmbeddedStyleSheet(std::string_view raw);
  // written: the end tag stands in the page; false when the page's end closes the element.
  void HandleEndTag(const std::string& name, bool written = true);
  void PushElement(const std::string& name);
  // Takes the top entry off the stack; its node becomes ClosingNode.
  std::string PopElement();
  // UnclosedAtEnd for a parse that ended in state (or inside the raw text of rawTextOpen),
  // before the open elements are closed.
  void NoteUnclosedAtEnd(TokenKind state, const std::string& rawTextOpen);

  std::string buffer_;
  std::string rawTextElement_;  // "script" or "style" when the tag just handled opened one
  std::vector<ElementStackEntry> stack_;
  // Open elements per lower-case name, so an end tag finds out in constant time whether it
  // closes anything: a page of many unmatched end tags must not cost depth times tags.
  std::unordered_map<std::string, int> openCount_;
  std::string undrawableNote_;
  TWPXMLOneLevel* closingNode_ = nullptr;
  bool closingByOwnEndTag_ = false;
  TWPXMLStyleSheetCollection styleSheets_;
};

}  // namespace kelvra
