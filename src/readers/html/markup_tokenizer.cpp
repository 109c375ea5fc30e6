#include "readers/html/markup_tokenizer.h"

#include <algorithm>
#include <array>

#include "platform/text.h"
#include "readers/html/markup_charsets.h"
#include "readers/html/markup_entities.h"

namespace kelvra {

namespace {

// Elements that HTML never closes; in HTML mode their start tags make empty elements.
constexpr std::array<std::string_view, 7> EmptyElementTags = {"HR",  "BR",    "META",    "BASEFONT",
                                                              "IMG", "INPUT", "!DOCTYPE"};

bool IsEmptyElementTag(std::string_view name) {
  for (std::string_view tag : EmptyElementTags) {
    if (SameText(name, tag)) return true;
  }
  return false;
}

bool IsBlank(unsigned char c) { return c <= 32; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether the '<' at p opens markup: a start tag (a letter), an end tag or a bogus comment
// ("/"), a comment or declaration ("!") or a processing instruction ("?"). Any other '<'
// ("a <- b", "x < y", "1<2", one at the page's end) is text, as a browser shows it: read as a
// tag it would take the words up to the next '>' with it.
bool OpensMarkup(const char* p) {
  const char next = p[1];
  return IsAsciiLetter(next) || next == '/' || next == '!' || next == '?';
}

// Whether the "</" at p starts an end tag: a letter follows it, or the '>' of the bare "</>"
// that closes everything. Any other "</" ("</ p>", "</3>", one at the page's end) starts a bogus
// comment. Looks two bytes on, which the zero bytes ending the buffer always hold.
bool StartsEndTag(const char* p) { return IsAsciiLetter(p[2]) || p[2] == '>'; }

// The position of the '>' that ends a bogus comment whose text starts at buf[i], or of the zero
// byte that ends the page when none follows.
size_t BogusCommentEnd(const char* buf, size_t i) {
  while (buf[i] != 0 && buf[i] != '>') ++i;
  return i;
}

// The white space that ends a tag's name and parts its attributes, as a page's author writes it
// between them: a line broken inside a tag is as good as a blank.
bool IsTagSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Compares the bytes at p with word without regard to case; stops at the first difference, so
// it never reads past the zero bytes that end the buffer.
bool StartsWithText(const char* p, std::string_view word) {
  for (char w : word) {
    if (AsciiUpper(*p) != AsciiUpper(w)) return false;
    ++p;
  }
  return true;
}

// The position of the '>' that closes a conditional marker "[if ...]" or "[endif]" starting at
// buf[i] (the byte after "<!"), or 0 when there is none.
size_t ConditionalMarkerEnd(const char* buf, size_t i) {
  if (!StartsWithText(buf + i, "[if") && !StartsWithText(buf + i, "[endif")) return 0;
  for (size_t j = i; buf[j] != 0; ++j) {
    if (buf[j] == '>') return buf[j - 1] == ']' ? j : 0;
    if (buf[j] == '<') return 0;
  }
  return 0;
}

// Where a tag's scan stands among its attributes: a quote opens a value only as the value's first
// byte, after the '=' and any blanks; one inside a name or an unquoted value ("class=a"b") is a
// character of it.
enum class TagPlace { Name, ValueStart, UnquotedValue };

// The position of the quote that closes the value whose opening quote is at buf[i], or 0 when a
// '<' or the page's end comes first: the quote is then a stray one and opens nothing, so that the
// tag still ends at its '>' rather than swallowing the markup after it. A look-ahead that fails
// stops at that '<', and no quote of its kind lies before it, so no later look-ahead for that
// quote reads the same bytes again: a page of many stray quotes stays linear.
size_t QuotedValueEnd(const char* buf, size_t i) {
  const char quote = buf[i];
  for (size_t j = i + 1; buf[j] != 0; ++j) {
    if (buf[j] == quote) return j;
    if (buf[j] == '<') return 0;
  }
  return 0;
}

// Steps over the byte at buf[i] inside a tag (one that does not end it) and returns where the
// scan goes on: past the whole value when a quote opens one here, so that a '>' in a quoted
// value ("title="Next page >"", "onclick="if (a > b) go()"") stays in the tag, as a browser
// reads it; scripts and titles hold one often.
size_t StepInTag(const char* buf, size_t i, TagPlace& place) {
  const char c = buf[i];
  switch (place) {
    case TagPlace::Name:
      if (c == '=') place = TagPlace::ValueStart;
      break;
    case TagPlace::ValueStart:
      if (IsTagSpace(c)) break;
      place = TagPlace::UnquotedValue;
      if (c == '"' || c == '\'') {
        if (const size_t close = QuotedValueEnd(buf, i); close != 0) {
          place = TagPlace::Name;
          return close + 1;
        }
      }
      break;
    case TagPlace::UnquotedValue:
      if (IsTagSpace(c)) place = TagPlace::Name;
      break;
  }
  return i + 1;
}

// The style sheet text of a style element: pages wrap it in "<!--" and "-->" so that browsers
// without style support show none of it; the markers are no part of the sheet.
std::string EmbeddedSheetText(std::string_view raw) {
  std::string sheet;
  sheet.reserve(raw.size());
  size_t i = 0;
  while (i < raw.size()) {
    if (raw.substr(i, 4) == "<!--") {
      i += 4;
    } else if (raw.substr(i, 3) == "-->") {
      i += 3;
    } else {
      sheet += raw[i++];
    }
  }
  return Trim(sheet);
}

}  // namespace

int IndexOfAttribute(const TWPXMLAttributeList& list, std::string_view name) {
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string_view line = list[i];
    const size_t eq = line.find('=');
    if (eq != std::string_view::npos && SameText(line.substr(0, eq), name)) return static_cast<int>(i);
  }
  return -1;
}

std::string GetAttributeValue(const TWPXMLAttributeList* list, std::string_view name) {
  if (!list) return {};
  const int index = IndexOfAttribute(*list, name);
  if (index < 0) return {};
  const std::string& line = (*list)[static_cast<size_t>(index)];
  return line.substr(line.find('=') + 1);
}

void TWPCustomXMLInterface::DecodeEntities(std::string& text, TEntityDecoding mode) { DecodeHTMLEntities(text, mode); }

void TWPCustomXMLInterface::LoadFromStream(TStream& stream) {
  ClearElementStack();
  buffer_.clear();
  DroppedZeroBytes = 0;
  undrawableNote_.clear();
  const int64_t remaining = stream.Size() - stream.Position();
  if (remaining > 0) {
    buffer_.resize(static_cast<size_t>(remaining));
    stream.ReadBuffer(buffer_.data(), remaining);
    int codePage = 0;
    buffer_ = PageToUtf8(buffer_, &codePage);
    // A page read in an encoding it is not in decodes to characters no font draws: its PDF
    // would be empty or a row of '?' with nothing to say why.
    undrawableNote_ = UndrawableTextNote(CountDrawable(buffer_), codePage, "page");
    // A zero byte is no character of a page; it must not end the page with all text after it.
    DroppedZeroBytes = static_cast<int64_t>(std::erase(buffer_, '\0'));
  }
  try {
    Parse();
  } catch (...) {
    EndOfParse();
    buffer_.clear();
    throw;
  }
  EndOfParse();
  buffer_.clear();
  buffer_.shrink_to_fit();
}

void TWPCustomXMLInterface::Parse() {
  const size_t inputSize = buffer_.size();
  // Four zero bytes end the scan, so every look-ahead below stops on one of them.
  buffer_.append(4, '\0');
  const char* const buf = buffer_.data();

  TokenKind state = TokenKind::Text;
  size_t start = 0;
  size_t i = 0;
  char last = 0;
  TagPlace tagPlace = TagPlace::Name;
  std::string rawTextOpen;  // the raw-text element the input ended in
  UnclosedAtEnd.clear();
  while (buf[i] != 0) {
    const char c = buf[i];
    if (c == '<' && state == TokenKind::Text && OpensMarkup(buf + i)) {
      Flush(state, start, i - start);
      const bool bogusEndTag = buf[i + 1] == '/' && !StartsEndTag(buf + i);
      ++i;
      if (bogusEndTag) {
        // "</ p>", "</3>": no end tag, and nothing of it shows. It is no comment the author
        // wrote either, so the element that follows gets none.
        i = BogusCommentEnd(buf, i);
        if (buf[i] == '>') ++i;
      } else if (buf[i] == '!') {
        ++i;
        if ((buf[i] == 'd' || buf[i] == 'D') && StartsWithText(buf + i, "DOCTYPE")) {
          --i;  // the declaration is read as a tag named "!DOCTYPE"
          state = TokenKind::Tag;
          tagPlace = TagPlace::Name;
          last = 0;
        } else if (const size_t close = ConditionalMarkerEnd(buf, i); close != 0) {
          // "<![if ...]>" and "<![endif]>" bracket what older browsers show: markers, not
          // comments, so nothing of them is handed on.
          i = close + 1;
        } else if (buf[i] == '-' && buf[i + 1] == '-') {
          state = TokenKind::Comment;
          while (buf[i] == '-') ++i;
          last = '-';
        } else {
          // "<! x >", "<!-x>", "<![CDATA[": a comment that ends at its '>', as a browser ends
          // it; ended only by "->" it would swallow the rest of a page.
          const size_t end = BogusCommentEnd(buf, i);
          Flush(TokenKind::Comment, i, end - i);
          i = buf[end] == '>' ? end + 1 : end;
        }
      } else {
        state = TokenKind::Tag;
        tagPlace = TagPlace::Name;
        last = 0;
      }
      start = i;
      continue;
    }
    if (c == '>' && state == TokenKind::Comment && last == '-') {
      size_t end = i;
      while (end > start && (buf[end - 1] == '-' || IsBlank(static_cast<unsigned char>(buf[end - 1])))) --end;
      size_t from = start;
      while (from < end && IsBlank(static_cast<unsigned char>(buf[from]))) ++from;
      Flush(state, from, end - from);
      state = TokenKind::Text;
      start = ++i;
      continue;
    }
    if (c == '>' && state == TokenKind::Tag) {
      rawTextElement_.clear();
      Flush(state, start, i - start);
      state = TokenKind::Text;
      start = ++i;
      if (!rawTextElement_.empty()) {
        // Script and style text is not markup: "a<b" or "'</div>'" in a script, "<style>" in a
        // comment of a style sheet must not open or close elements.
        const std::string element = std::move(rawTextElement_);
        rawTextElement_.clear();
        i = RawTextEnd(i, element);
        if (element == "style") {
          AddEmbeddedStyleSheet(std::string_view(buffer_).substr(start, i - start));
        } else {
          Flush(TokenKind::Text, start, i - start);
        }
        if (buf[i] == 0) {
          rawTextOpen = element;
        } else {
          // Its end tag closes it whatever follows the name ("</script >"): an element left
          // open would take the rest of the page with it.
          while (buf[i] != 0 && buf[i] != '>') ++i;
          HandleEndTag(element);
          if (buf[i] == '>') ++i;
        }
        start = i;
      }
      continue;
    }
    last = c;
    i = state == TokenKind::Tag ? StepInTag(buf, i, tagPlace) : i + 1;
  }
  // The zero bytes appended to the input end it: what is pending is handed over as it stands.
  Flush(state, start, i - start);
  NoteUnclosedAtEnd(state, rawTextOpen);

  if (!stack_.empty()) {
    Position = static_cast<int32_t>(inputSize);
    ReportError(wpxmlErrOpenAtEnd);
    while (!stack_.empty()) HandleEndTag(stack_.back().Name, false);
  }
}

void TWPCustomXMLInterface::Flush(TokenKind kind, size_t start, size_t length) {
  if (length == 0) return;
  Position = static_cast<int32_t>(start);
  switch (kind) {
    case TokenKind::Text: {
      std::string text(buffer_, start, length);
      DecodeEntities(text, InPreformatted() ? TEntityDecoding::Preformatted : TEntityDecoding::Text);
      Text(text);
      break;
    }
    case TokenKind::Tag:
      HandleTag(std::string_view(buffer_).substr(start, length));
      break;
    case TokenKind::Comment:
      Comment(buffer_.substr(start, length));
      break;
  }
}

void TWPCustomXMLInterface::HandleTag(std::string_view token) {
  if (token.empty()) return;
  if (token.front() == '/') {
    // "</li\n>": white space before the '>' is no part of the name.
    std::string_view name = token.substr(1);
    while (!name.empty() && IsBlank(static_cast<unsigned char>(name.back()))) name.remove_suffix(1);
    HandleEndTag(std::string(name));
    return;
  }
  bool emptyElement = false;
  if (token.back() == '/') {
    token.remove_suffix(1);
    emptyElement = true;
  }
  std::string name;
  std::unique_ptr<TWPXMLAttributeList> attributes;
  const auto spaceAt = std::find_if(token.begin(), token.end(), IsTagSpace);
  const size_t space = spaceAt == token.end() ? std::string_view::npos : static_cast<size_t>(spaceAt - token.begin());
  if (space == std::string_view::npos) {
    name = Trim(token);
  } else {
    name = Trim(token.substr(0, space));
    attributes = ParseAttributes(token.substr(space + 1));
  }
  if (HTMLMode && IsEmptyElementTag(name)) emptyElement = true;

  if (SameText(name, "?xml")) {
    std::string encoding = GetAttributeValue(attributes.get(), "encoding");
    if (!encoding.empty()) Encoding = std::move(encoding);
    return;
  }
  if (SameText(name, "?xml-stylesheet")) {
    std::string href = GetAttributeValue(attributes.get(), "href");
    if (!href.empty()) {
      TWPXMLStyleSheet& sheet = styleSheets_.Add();
      sheet.URL = std::move(href);
      sheet.Mode = TWPXMLStyleSheetMode::wpcssSaveAsLink;
    }
    return;
  }
  if (!emptyElement) PushElement(name);
  if (HTMLMode && !emptyElement) {
    if (SameText(name, "script")) rawTextElement_ = "script";
    if (SameText(name, "style")) rawTextElement_ = "style";
  }
  StartElement(name, attributes, emptyElement);
}

void TWPCustomXMLInterface::NoteUnclosedAtEnd(TokenKind state, const std::string& rawTextOpen) {
  if (state == TokenKind::Comment) {
    UnclosedAtEnd = "comment";
    return;
  }
  if (!rawTextOpen.empty()) {
    UnclosedAtEnd = "<" + rawTextOpen + ">";
    return;
  }
  if (!HTMLMode) return;
  // The elements whose content never reaches the page as text.
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    for (const char* name : {"script", "style", "title", "textarea"}) {
      if (!SameText(it->Name, name)) continue;
      UnclosedAtEnd = "<" + std::string(name) + ">";
      return;
    }
  }
}

size_t TWPCustomXMLInterface::RawTextEnd(size_t i, std::string_view element) const {
  const char* const buf = buffer_.data();  // ends in zero bytes: the look-ahead stops on them
  for (; buf[i] != 0; ++i) {
    if (buf[i] == '<' && buf[i + 1] == '/' && StartsWithText(buf + i + 2, element)) return i;
  }
  return i;
}

void TWPCustomXMLInterface::AddEmbeddedStyleSheet(std::string_view raw) {
  std::string sheet = EmbeddedSheetText(raw);
  // A block without rules adds no entry: it would stand in front of the page's real sheet.
  if (sheet.empty()) return;
  TWPXMLStyleSheet& entry = styleSheets_.Add();
  entry.Mode = TWPXMLStyleSheetMode::wpcssEmbedInHTML;
  entry.Sheet = std::move(sheet);
}

std::string TWPCustomXMLInterface::ZeroBytesNote() const {
  if (DroppedZeroBytes == 0) return {};
  return DroppedZeroBytes == 1 ? "a zero byte in the page was dropped"
                               : std::to_string(DroppedZeroBytes) + " zero bytes in the page were dropped";
}

void TWPCustomXMLInterface::HandleEndTag(const std::string& name, bool written) {
  // An empty name ("</>") matches no entry, so it closes everything that is open.
  const bool isOpen = !name.empty() && openCount_.count(LowerCase(name)) != 0;
  if (!name.empty() && !isOpen) {
    ReportError(wpxmlErrNoOpenElement);
    return;
  }
  while (!stack_.empty()) {
    const bool matches = !name.empty() && SameText(stack_.back().Name, name);
    if (!matches) ReportError(wpxmlErrClosedByOuterEnd);
    const std::string popped = PopElement();
    closingByOwnEndTag_ = matches && written;
    EndElement(popped);
    closingNode_ = nullptr;
    closingByOwnEndTag_ = false;
    if (matches) break;
  }
}

void TWPCustomXMLInterface::PushElement(const std::string& name) {
  TWPXMLOneLevel* parentNode = stack_.empty() ? nullptr : stack_.back().Node;
  stack_.push_back({name, parentNode});
  ++openCount_[LowerCase(name)];
}

std::string TWPCustomXMLInterface::PopElement() {
  std::string name = std::move(stack_.back().Name);
  closingNode_ = stack_.back().Node;
  stack_.pop_back();
  const auto it = openCount_.find(LowerCase(name));
  if (it != openCount_.end() && --it->second == 0) openCount_.erase(it);
  return name;
}

void TWPCustomXMLInterface::ClearElementStack() {
  stack_.clear();
  openCount_.clear();
}

std::unique_ptr<TWPXMLAttributeList> TWPCustomXMLInterface::ParseAttributes(std::string_view text) {
  auto list = std::make_unique<TWPXMLAttributeList>();
  auto addPair = [&list](std::string_view pair) {
    size_t from = 0;
    while (from < pair.size() && IsBlank(static_cast<unsigned char>(pair[from]))) ++from;
    pair.remove_prefix(from);
    if (pair.empty()) return;
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos) {
      // A bare word ("border", "nowrap") has no value, but being there says something.
      while (IsBlank(static_cast<unsigned char>(pair.back()))) pair.remove_suffix(1);
      list->push_back(std::string(pair) + "=");
      return;
    }
    const std::string_view name = pair.substr(0, eq);
    std::string value(pair.substr(eq + 1));
    if (value == "\"\"" || value == "''") {
      value.clear();
    } else if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
      value = value.substr(1, value.size() - 2);
    } else {
      if (!value.empty() && value.front() == '"') value.erase(0, 1);
      if (!value.empty() && value.back() == '"') value.pop_back();
    }
    if (value.find('&') != std::string::npos) DecodeEntities(value, TEntityDecoding::Attribute);
    if (value.empty()) return;
    std::string line;
    line.reserve(name.size() + 1 + value.size());
    line.append(name).append(1, '=').append(value);
    list->push_back(std::move(line));
  };

  // The quote that opened the value being read: a double quote anywhere, a single one only as
  // the first byte of a value (an apostrophe inside a word opens nothing); 0 outside quotes.
  char quote = 0;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) {
        addPair(text.substr(start, i + 1 - start));
        start = i + 1;
        quote = 0;
      }
    } else if (c == '"' || (c == '\'' && i > 0 && text[i - 1] == '=')) {
      quote = c;
    } else if (IsTagSpace(c)) {
      addPair(text.substr(start, i - start));
      start = i + 1;
    }
  }
  addPair(text.substr(start));
  return list;
}

void TWPCustomXMLInterface::StartElement(const std::string& name, std::unique_ptr<TWPXMLAttributeList>& attributes,
                                         bool emptyElement) {
  if (OnStartElement) OnStartElement(*this, name, attributes.get(), emptyElement);
}

void TWPCustomXMLInterface::EndElement(const std::string& name) {
  if (OnEndElement) OnEndElement(*this, name);
}

void TWPCustomXMLInterface::Comment(const std::string& text) {
  if (OnComment) OnComment(*this, text);
}

void TWPCustomXMLInterface::Text(const std::string& text) {
  if (OnText) OnText(*this, text);
}

void TWPCustomXMLInterface::ReportError(int code) {
  if (OnError) OnError(*this, code, Position);
}

void TWPCustomXMLInterface::EndOfParse() {
  if (OnEndOfParse) OnEndOfParse(*this);
}

void TWPCustomXMLInterface::Clear() {
  styleSheets_.Clear();
  Encoding = "windows-1250";
}

}  // namespace kelvra
