#include "readers/html/html_reader.h"

#include <algorithm>
#include <cstring>

#include "model/engine_defaults.h"
#include "model/engine_texts.h"
#include "model/html_colors.h"
#include "model/id_lists.h"
#include "model/numbering_styles.h"
#include "model/object_registry.h"
#include "model/rtf_text.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "model/wp_object.h"
#include "platform/code_pages.h"
#include "platform/exceptions.h"
#include "platform/file_names.h"
#include "platform/text.h"
#include "platform/win_math.h"
#include "readers/layout_bounds.h"
#include "readers/reader_classes.h"
#include "readers/rtf_text_io.h"
#include "readers/style_collection.h"

namespace kelvra {

namespace {

constexpr int32_t kListIndent = 360;

// The paragraph fields that styles and style attributes carry between the element state and the
// current paragraph: the indents and spaces, colour, shading, alignment and the border bytes.
void CopyStyleFields(const TParagraph& from, TParagraph& to) {
  to.IndentFirst = from.IndentFirst;
  to.IndentLeft = from.IndentLeft;
  to.IndentRight = from.IndentRight;
  to.SpaceBefore = from.SpaceBefore;
  to.SpaceAfter = from.SpaceAfter;
  to.SpaceBetween = from.SpaceBetween;
  to.Color = from.Color;
  to.Shading = from.Shading;
  to.Align = from.Align;
  to.BrdLines = from.BrdLines;
  to.BrdWidth = from.BrdWidth;
  std::memcpy(to.BorderColors, from.BorderColors, sizeof to.BorderColors);
  to.BrdSpace = from.BrdSpace;
  // A line height given as a factor needs its flag beside the value.
  to.Flags = (to.Flags & ~static_cast<uint32_t>(pfMultSpaceBetween)) | (from.Flags & pfMultSpaceBetween);
}

bool IsHeading(const std::string& name) {
  return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '9';
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements that hold blocks of text: each opens a paragraph as "div" does.
bool IsBlockElement(std::string_view name) {
  return IsOneOf(name, {"p", "div", "address", "article", "aside", "blockquote", "center", "dd", "dl", "dt",
                        "fieldset", "figcaption", "figure", "footer", "form", "header", "main", "nav", "pre",
                        "section"});
}

// Elements inside a line of text: their paragraph values go nowhere, but a background shades
// their characters.
bool IsInlineElement(std::string_view name) {
  return IsOneOf(name, {"span", "font", "a", "b", "i", "u", "s", "strike", "del", "ins", "strong", "em", "sup",
                        "sub", "code", "small", "big", "mark", "abbr", "cite", "q", "kbd", "samp", "var", "tt",
                        "label"});
}

// The colour of a "background-color" declaration, or of a "background" shorthand led by a
// colour; clNone when the style gives none.
TColor BackgroundColorOf(std::string_view style) {
  TColor color = clNone;
  size_t start = 0;
  while (start < style.size()) {
    size_t end = style.find(';', start);
    if (end == std::string_view::npos) end = style.size();
    const std::string_view declaration = style.substr(start, end - start);
    start = end + 1;
    const size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string name = LowerCase(Trim(declaration.substr(0, colon)));
    if (name != "background" && name != "background-color") continue;
    std::string value = LowerCase(Trim(declaration.substr(colon + 1)));
    value = value.substr(0, value.find(' '));
    if (const TColor c = HTMLStringToColor(value); c != clNone) color = c;
  }
  return color;
}

// The number kind of an ordered list's "type"; decimal for anything else.
TWPNumberStyle OrderedListKind(const std::string& type) {
  if (type == "a") return wp_a;
  if (type == "A") return wp_lg_a;
  if (type == "i") return wp_i;
  if (type == "I") return wp_lg_i;
  return wp_1;
}

// A paragraph opened by an element starts from the element's template, unnumbered and without
// the style of the paragraph before it.
void StartFromTemplate(TParagraph& par, const TParagraph& templ) {
  CopyStyleFields(templ, par);
  par.Number = 0;
  par.NumLevel = 0;
  par.NumberStart = 0;
  par.StyleId = 0;
}

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// White space that a page's layout never shows as written: outside preformatted text a run of it
// parts two words with one space, and at the edges of a block it is nothing.
bool IsCollapsibleSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == static_cast<unsigned char>(kSoftSpace);
}

bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return IsCollapsibleSpace(static_cast<unsigned char>(c)); });
}

// Elements that belong in a page's head: before the first other element or text they stay there.
bool IsHeadElement(const TWPXMLOneLevel& node) {
  return !node.IsText() && IsOneOf(node.LowerName(), {"title", "meta", "link", "style", "script", "base"});
}

// The alignment an "align" attribute gives a block or a cell (0 left, 1 centre, 2 right,
// 3 justified), or -1 for none.
int AlignOf(const std::string& value) {
  const std::string align = LowerCase(value);
  if (align == "left") return 0;
  if (align == "center" || align == "middle") return 1;
  if (align == "right") return 2;
  if (align == "justify") return 3;
  return -1;
}

// Whether a table's "border" draws its frame: a bare attribute, or any value but a number 0
// ("0", "00", " 0px"); a value that is no number at all stands for 1.
bool DrawsFrame(const TWPXMLOneLevel& table) {
  const TWPXMLAttributeList* attributes = table.Attributes();
  if (!attributes || IndexOfAttribute(*attributes, "border") < 0) return false;
  const std::string value = table.GetAttribute("border");
  size_t i = 0;
  while (i < value.size() && static_cast<unsigned char>(value[i]) <= ' ') ++i;
  if (i < value.size() && value[i] == '+') ++i;
  const size_t digits = i;
  bool zero = true;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) zero = zero && value[i] == '0';
  return i == digits || !zero;
}

// A cell width as the row reads it: every number is a percentage of the row.
int32_t CellWidthOf(const TWPXMLOneLevel& cell) {
  std::string text = cell.GetAttribute("width");
  if (text.empty()) {
    const std::string style = LowerCase(cell.GetAttribute("style"));
    const size_t at = style.find("width:");
    if (at != std::string::npos) {
      text = style.substr(at + 6, 20);
      text = text.substr(0, text.find(';'));
    }
  }
  text = text.substr(0, text.find('%'));
  return MulDiv(StrToIntDef(text, 0), 255, 100);
}

// The character values of an inline element's class style ("span.note", ".note" or "note"): its
// paragraph values go nowhere inside a line.
void ApplyInlineClassStyle(const TWPStyleCollection* styles, const TWPXMLOneLevel& node, TElementState& state) {
  const std::string cls = node.GetAttribute("class");
  if (!styles || cls.empty()) return;
  TWPParStyle* style = styles->FindClass(cls);
  if (!style) style = styles->Find(node.Name() + "." + cls);
  if (!style) return;
  TParagraph ignored = state.Par;
  ApplyStyleValues(*style, state.Attr, ignored);
}

}  // namespace

TWPXMLTextReader::TWPXMLTextReader() : tree_(std::make_unique<TWPCustomXMLTree>()) {}

TWPXMLTextReader::~TWPXMLTextReader() = default;

int TWPXMLTextReader::ReadFromStream(TStream& stream, PTParagraph& first) {
  if (!Header || !Engine) throw EWPEngineModeError(GetVCLString(meWrongArgumentError));
  Status = 0;
  PendingChar = 0;
  softSpace_ = false;
  lastByte_ = 0;
  lastBytePar_ = nullptr;
  lineIsLabel_ = false;
  blockEnded_ = false;
  tree_->Clear();
  tree_->HTMLMode = true;
  tree_->TextNodes = true;
  css_ = std::make_unique<TWPCSSInterface>(Header);
  tree_->StyleSheets().Clear();
  auto* io = dynamic_cast<TWPRTFTextIo*>(Engine);
  styles_ = io ? dynamic_cast<TWPStyleCollection*>(io->StyleCollection) : nullptr;

  struct Cleanup {
    TWPXMLTextReader& r;
    ~Cleanup() {
      r.tree_->Clear();
      r.css_.reset();
      r.hasTableBelow_.clear();
      r.frames_.clear();
      r.lists_.clear();
    }
  } cleanup{*this};
  try {
    tree_->LoadFromStream(stream);
    StopReason.clear();
    if (!tree_->UnclosedAtEnd.empty()) NoteStopReason("the page ends inside an unclosed " + tree_->UnclosedAtEnd);
    NoteStopReason(tree_->ZeroBytesNote());
    NoteStopReason(tree_->UndrawableNote());
    bool loaded = false;
    const TWPXMLStyleSheetCollection& sheets = tree_->StyleSheets();
    if (styles_ && sheets.Count() > 0 && !sheets.Items(0).Sheet.empty()) {
      styles_->LoadStylesFromString(sheets.Items(0).Sheet);
      loaded = true;
    }
    PrepareStyles(loaded);
    ReadDocument(first);
  } catch (...) {
    Status = 5;
    throw;
  }
  return 0;
}

void TWPXMLTextReader::PrepareStyles(bool loaded) {
  // Styles stay in the collection from one document to the next; their font, colour, tab and
  // numbering values are indexes into the document they were compiled for, so every read binds
  // this engine and compiles each style again, the styles of an earlier document included.
  if (!styles_ || (!loaded && styles_->Count() == 0)) return;
  styles_->_InternUpdateStart(Engine);
  for (int i = 0; i < styles_->Count(); ++i) styles_->Items(i).Compile(false);
}

void TWPXMLTextReader::ReadDocument(PTParagraph& first) {
  TextInserted = false;
  StartAtFirstParagraph(first);
  CurrentPar->Flags |= pfNeedReformat;
  FindNestedElements(*tree_->Root());
  ReadElementTree(*tree_->Root());
}

void TWPXMLTextReader::FindNestedElements(TWPXMLOneLevel& root) {
  hasTableBelow_.clear();
  WalkTree(
      root, [](TWPXMLOneLevel&) { return true; },
      [this](TWPXMLOneLevel& node) {
        const TWPXMLOneLevel* parent = node.Parent();
        if (!parent || node.IsText()) return;
        if (node.IsName("table") || hasTableBelow_.contains(&node)) hasTableBelow_.insert(parent);
      });
}

void TWPXMLTextReader::InsertText(std::string_view text, bool preformatted) {
  size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (!preformatted && IsCollapsibleSpace(byte)) {
      // Indentation and line breaks of the source are no part of the text: the run is one soft
      // space, which shows only between two words of one line.
      while (pos < text.size() && IsCollapsibleSpace(static_cast<unsigned char>(text[pos]))) ++pos;
      InsertChar(static_cast<uint8_t>(kSoftSpace));
      continue;
    }
    if (byte == '\n' && preformatted) {
      if (blockEnded_) StartTextAfterBlock();
      InsertLineBreak();
      ++pos;
      continue;
    }
    if (byte < 0x80) {
      InsertChar(byte);
      ++pos;
      continue;
    }
    char32_t ch = 0;
    // The tree's text is UTF-8; a stray byte is read as the engine's own code page.
    if (!NextUtf8Char(text, pos, ch)) ch = CodePageToUnicode(1252, byte);
    InsertUnicodeChar(ch);
  }
}

void TWPXMLTextReader::InsertUnicodeChar(char32_t ch) {
  // Typographic spaces are spaces to the layout; joiners and direction marks show nothing.
  if ((ch >= 0x2000 && ch <= 0x200A) || ch == 0x202F || ch == 0x205F || ch == 0x3000) {
    InsertChar(' ');
    return;
  }
  if ((ch >= 0x200B && ch <= 0x200F) || (ch >= 0x202A && ch <= 0x202E) || ch == 0x2060 || ch == 0xFEFF) return;
  InsertCodePageChar(ch);
}

void TWPXMLTextReader::InsertLineBreak() {
  InsertObjectChar(TextCodeLineBreak);
  softSpace_ = false;
  lineIsLabel_ = false;
  lastByte_ = TextCodeLineBreak;
  lastBytePar_ = CurrentPar;
}

bool TWPXMLTextReader::CurrentParEmpty() const {
  return CurrentLine == CurrentPar->FirstLine && LineCount == 0;
}

void TWPXMLTextReader::PutSoftSpace() {
  if (!softSpace_) return;
  softSpace_ = false;
  // Between two words of one paragraph only: never at its start, beside a space or a tab, or
  // after a line break.
  if (lastBytePar_ != CurrentPar || lastByte_ == ' ' || lastByte_ == TextCodeTab || lastByte_ == TextCodeLineBreak)
    return;
  const TAttr attr = CurrentAttr;
  CurrentAttr = softAttr_;
  TWPTextReader::InsertChar(' ');
  CurrentAttr = attr;
  lastByte_ = ' ';
}

void TWPXMLTextReader::StartLineInCell() {
  if (CurrentParEmpty() || lineIsLabel_ || (lastBytePar_ == CurrentPar && lastByte_ == TextCodeLineBreak)) return;
  InsertLineBreak();
}

void TWPXMLTextReader::StartTextAfterBlock() {
  blockEnded_ = false;
  if (CurrentPar->Flags & pfTableCell) {
    // A cell is one paragraph: what follows a block in it starts a line.
    StartLineInCell();
    return;
  }
  // A paragraph that received nothing yet (an empty "p" before) takes the text.
  if (TextInserted) NewParagraph();
  if (!frames_.empty()) StartFromTemplate(*CurrentPar, frames_.back().State.Par);
  KeepTextOnPage(*CurrentPar);
  TextInserted = false;
}

void TWPXMLTextReader::InsertChar(uint8_t ch) {
  if (blockEnded_) {
    // Blanks between blocks belong to neither; anything else opens its own paragraph.
    if (ch == ' ' || ch == static_cast<uint8_t>(kSoftSpace)) return;
    StartTextAfterBlock();
  }
  if (ch == static_cast<uint8_t>(kSoftSpace)) {
    // The space has the looks of the text it stands in, not of the word that follows it.
    if (!softSpace_) softAttr_ = CurrentAttr;
    softSpace_ = true;
    return;
  }
  if (ch == ' ') softSpace_ = false;
  PutSoftSpace();
  TWPTextReader::InsertChar(ch);
  lastByte_ = ch;
  lastBytePar_ = CurrentPar;
  lineIsLabel_ = false;
}

void TWPXMLTextReader::ReadElementTree(TWPXMLOneLevel& root) {
  frames_.clear();
  lists_.clear();
  frames_.emplace_back(&root, TElementState{});
  EnterElement(frames_.back());
  while (!frames_.empty()) {
    TFrame& top = frames_.back();
    if (top.NextChild < top.Node->Count()) {
      TWPXMLOneLevel* child = top.Node->Items(top.NextChild++);
      bool headGoesOn = false;
      // A head closed by its end tag ends there: nothing in it is text, whatever stands before
      // its title. Only a body put inside it is read.
      if (top.ClosedHead && !(!child->IsText() && child->IsName("body"))) continue;
      if (top.InHead) {
        // A head left open holds the body: its white space and head elements stay in the head,
        // and the first other element or text starts the body. "link" and "base" have no end
        // tag, so what follows them lies below them and is read as what follows them.
        const bool text = child->IsText() && child->Count() == 0;
        headGoesOn = !text && child->Count() > 0 && (child->IsName("link") || child->IsName("base"));
        if (!headGoesOn) {
          if (text ? IsBlank(child->Text) : IsHeadElement(*child)) continue;
          top.InHead = false;
        }
      }
      // A tag without a name ("< b" in script text) makes a nameless node that may hold
      // children: it is walked as an element, so nothing below it is lost.
      if (child->IsText() && child->Count() == 0) {
        InsertText(child->Text, top.State.Preformatted);
      } else if (!child->IsName("style") && !child->IsName("script") && !child->IsName("title")) {
        // A title names the page wherever it stands (in no head, after the body's text): a
        // browser never shows it, and the text after it is read as after any closed element.
        const TElementState state = top.State;  // copied before the stack may move
        frames_.emplace_back(child, state);
        if (headGoesOn) frames_.back().InHead = IsBlank(child->Text);
        EnterElement(frames_.back());
      }
      continue;
    }
    static const TElementState kNoParent{};
    LeaveElement(top, frames_.size() > 1 ? frames_[frames_.size() - 2].State : kNoParent);
    frames_.pop_back();
    if (!frames_.empty()) CurrentAttr = frames_.back().State.Attr;
  }
}

void TWPXMLTextReader::EnterElement(TFrame& frame) {
  TWPXMLOneLevel& node = *frame.Node;
  TElementState& state = frame.State;
  const std::string& name = node.LowerName();

  if (name == "center") {
    state.Par.Align = 1;
    // A cell is one paragraph: centred content centres the cell.
    if (state.TableId > 0 && (CurrentPar->Flags & pfTableCell)) CurrentPar->Align = 1;
  }
  if (name == "pre") state.Preformatted = true;
  if (name == "head") {
    frame.ClosedHead = node.ClosedByEndTag;
    frame.InHead = !frame.ClosedHead && IsBlank(node.Text);
  }
  const bool inCell = state.TableId > 0 && (CurrentPar->Flags & pfTableCell);
  if (name == "p" || name == "div" || name == "td" || name == "th" || IsHeading(name)) {
    // As "text-align" does; a class style or a style attribute of the element wins over it.
    // A cell is one paragraph: a block in it aligns the cell only when it opens the cell's text,
    // so that a later line's alignment does not move the lines before it.
    const bool blockInCell = inCell && name != "td" && name != "th";
    const int align = AlignOf(node.GetAttribute("align"));
    if (align >= 0 && (!blockInCell || CurrentParEmpty())) {
      state.Par.Align = static_cast<uint8_t>(align);
      if (blockInCell) CurrentPar->Align = static_cast<uint8_t>(align);
    }
  }

  if (name == "ul" || name == "ol") {
    StartList(frame);
  } else if (name == "table") {
    StartTable(frame);
  } else if (name == "tr" && state.TableId > 0 && (node.FindChild("td") || node.FindChild("th"))) {
    StartRow(frame);
  } else if ((name == "td" || name == "th") && state.TableId > 0) {
    StartCell(frame);
  } else if (name == "li" && state.TableId > 0) {
    StartItemInCell(frame);
  } else if (inCell && (IsBlockElement(name) || IsHeading(name) || name == "caption")) {
    StartBlockInCell(frame);
  } else if (IsBlockElement(name) || name == "li" || name == "caption" || name == "td" || name == "th" ||
             IsHeading(name)) {
    // A caption, or a block between a table's rows, is a paragraph of its own outside the cells.
    StartParagraphElement(frame);
  } else if (name == "img") {
    const std::string source = node.GetAttribute("SRC");
    std::string className = GetObjectClassForExtension(ExtractFileExt(source));
    if (className.empty()) className = "TWPOImage";
    InsertElementObject(frame, std::move(className), source);
  } else if (name == "hr") {
    InsertElementObject(frame, "TWPOHorzLine", std::string());
  } else if (name == "br") {
    InsertLineBreak();
  } else if (name == "b" || name == "strong") {
    state.Attr.Flags |= Bit(afsBold);
  } else if (name == "i" || name == "em") {
    state.Attr.Flags |= Bit(afsItalic);
  } else if (name == "u") {
    state.Attr.Flags |= Bit(afsUnderline);
  } else if (name == "s" || name == "strike" || name == "del") {
    state.Attr.Flags |= Bit(afsStrikeOut);
  } else if (name == "sup") {
    state.Attr.Flags = (state.Attr.Flags & ~Bit(afsSub)) | Bit(afsSuper);
  } else if (name == "sub") {
    state.Attr.Flags = (state.Attr.Flags & ~Bit(afsSuper)) | Bit(afsSub);
  } else if (name == "a") {
    const std::string anchor = node.GetAttribute("name");
    if (!anchor.empty()) {
      // The mark goes where the anchor stands: after the space before it.
      PutSoftSpace();
      int32_t id = 0;
      InsertTextObject(TextObjTypeBookmark, 0, id, true, false, true, std::string(), anchor);
      frame.BookmarkId = id;
    } else {
      state.Attr.Flags |= Bit(afsHyperLink);
      frame.LinkTarget = node.GetAttribute("href");
    }
  } else if (name == "font") {
    ApplyFont(frame);
  }
  if (IsInlineElement(name)) ApplyInlineClassStyle(styles_, node, state);

  ApplyStyleAttribute(frame);
  KeepTextOnPage(*CurrentPar);
  CurrentAttr = state.Attr;
  InsertText(frame.Label);
  // A block that opens the item's text goes on the label's line.
  if (!frame.Label.empty()) lineIsLabel_ = true;
  // The "content" of a meta element is data about the page, never its text.
  if (name != "meta") InsertText(node.GetAttribute("content"));
  // A line break right after the start tag of preformatted text only ends the tag's line.
  std::string_view own = node.Text;
  if (name == "pre" && own.starts_with('\n')) own.remove_prefix(1);
  if (frame.ClosedHead) own = {};
  InsertText(own, state.Preformatted);
  // Blocks inside a list item line up with the item's text, not with its label.
  if (state.ItemPar == CurrentPar && name == "li") state.Par.IndentFirst = 0;
}

void TWPXMLTextReader::LeaveElement(TFrame& frame, const TElementState& parent) {
  if (!frame.LinkTarget.empty()) {
    // The target follows the visible link text as hidden text: the PDF side finds it there.
    CurrentAttr.Flags &= ~Bit(afsHyperLink);
    CurrentAttr.Flags |= Bit(afsHidden);
    // A link is a URI: the UTF-8 of a character beyond ASCII is written in %-escapes, and a
    // control byte would be a text code.
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : frame.LinkTarget) {
      const auto b = static_cast<uint8_t>(c);
      if (b < 32) continue;
      if (b < 0x80) {
        InsertObjectChar(b);
      } else {
        InsertObjectChar('%');
        InsertObjectChar(static_cast<uint8_t>(kHex[b >> 4]));
        InsertObjectChar(static_cast<uint8_t>(kHex[b & 15]));
      }
    }
    CurrentAttr.Flags &= ~Bit(afsHidden);
    // A space at the link's end goes after its target, outside the link.
    softAttr_.Flags &= ~Bit(afsHyperLink);
  }
  if (frame.BookmarkId != 0) {
    WithObjectAttr(frame.BookmarkId, [&] { InsertObjectChar(TextCodeObjectEnd); });
  }
  if (frame.RowFlag) {
    CurrentPar->Flags &= ~static_cast<uint32_t>(pfCellHasNext);
    CellIndex = 0;
  }
  if (frame.OpensList) lists_.pop_back();
  if (frame.EndsBlock) blockEnded_ = true;
  if (frame.State.TableId > 0) {
    // The frame is the cells': a caption or a block between rows keeps none.
    if (frame.State.TableBorder && (CurrentPar->Flags & pfTableCell)) CurrentPar->BrdLines = brdOn | brdBox;
    if (frame.Node->IsName("table")) {
      // Every table is followed by a paragraph of its own, which starts from the values of the
      // element around the table, not from the last cell's shading, alignment or label.
      NewParagraph();
      CurrentPar->Flags = 0;
      StartFromTemplate(*CurrentPar, parent.Par);
      CurrentPar->BrdLines = 0;
      KeepTextOnPage(*CurrentPar);
      TextInserted = false;
      blockEnded_ = false;
    }
  }
}

void TWPXMLTextReader::StartTable(TFrame& frame) {
  TWPXMLOneLevel& node = *frame.Node;
  // The outer table of nested tables is not a table: its rows and cells read as plain elements.
  if (hasTableBelow_.contains(&node)) return;
  TElementState& state = frame.State;
  // A new table starts without a row: cells outside rows must not take another table's widths.
  CellWidthList.clear();
  CellCount = 0;
  CellIndex = 0;
  state.TableBorder = DrawsFrame(node) ? 1 : 0;
  int32_t free = 0;
  const std::string width = node.GetAttribute("width");
  if (!width.empty()) {
    const char* p = width.c_str();
    const int32_t number = ParseDecimal(p, 0);
    if (*p == '%') {
      const int32_t a = Header->PageWidth() - Header->LeftMargin() - Header->RightMargin();
      free = a - MulDiv(a, number, 100);
    }
  }
  state.TableId = Engine->Tables->Add(node.GetAttribute("name"), node.GetAttribute("command"), 0, free, 0);
}

void TWPXMLTextReader::StartRow(TFrame& frame) {
  TWPXMLOneLevel& node = *frame.Node;
  frame.RowFlag = true;
  CellIndex = 0;
  std::vector<const TWPXMLOneLevel*> cells;
  for (int i = 0; i < node.Count(); ++i) {
    const TWPXMLOneLevel* child = node.Items(i);
    if (!child->IsText() && (child->IsName("td") || child->IsName("th"))) cells.push_back(child);
  }
  CellCount = static_cast<int>(cells.size());
  CellWidthList.clear();
  int64_t total = 0;
  for (const TWPXMLOneLevel* cell : cells) {
    int32_t v = CellWidthOf(*cell);
    if (v == 0) v = 255 / CellCount;
    CellWidthList.push_back(v);
    total += v;
  }
  // Widths that do not fill the row are scaled to it (a total of 0 or less cannot be).
  if (total != 255 && total > 0 && total <= INT32_MAX) {
    for (int32_t& w : CellWidthList) w = MulDiv(w, 255, static_cast<int32_t>(total));
  }
}

void TWPXMLTextReader::StartList(TFrame& frame) {
  ++frame.State.ListDepth;
  TListCounter list;
  if (frame.Node->IsName("ol")) {
    list.Kind = OrderedListKind(frame.Node->GetAttribute("type"));
    // Numbers below 1 are not written.
    list.Next = std::max(StrToIntDef(frame.Node->GetAttribute("start"), 1), 1);
  }
  lists_.push_back(list);
  frame.OpensList = true;
}

void TWPXMLTextReader::StartCell(TFrame& frame) {
  NewParagraph();
  PendingChar = 0;
  blockEnded_ = false;
  frame.OwnsParagraph = true;
  TParagraph& par = *CurrentPar;
  // A cell starts from the values of the row around it; a cell is no list item, even where a
  // table follows one.
  StartFromTemplate(par, frame.State.Par);
  par.Flags |= pfTableCell | pfCellHasNext;
  TCellInfo& cell = Engine->GetCellInfo(&par);
  // A cell outside any counted row (a cell directly in its table) takes the row as one cell.
  const int32_t count = std::max(CellCount, 1);
  const int32_t width = CellIndex < static_cast<int>(CellWidthList.size())
                            ? CellWidthList[static_cast<size_t>(CellIndex)]
                            : 255 / count;
  cell.CellWidth = static_cast<uint8_t>(std::clamp(width, 0, 255));
  cell.TableId = static_cast<uint32_t>(frame.State.TableId);
  if (CellIndex > 0 && par.Prev && par.Prev->CellInfo) {
    const TCellInfo& prev = *par.Prev->CellInfo;
    cell.CellLeft = static_cast<uint8_t>(std::min(prev.CellLeft + prev.CellWidth, 255));
    par.Flags |= pfCellNotFirst;
  }
  ++CellIndex;
  ApplyClassStyle(frame, frame.Node->LowerName());
  // The blocks inside the cell are lines of it: their values start from the cell's shading.
  frame.State.Par.Color = CurrentPar->Color;
  frame.State.Par.Shading = CurrentPar->Shading;
  if (frame.State.TableBorder || Contains(LowerCase(frame.Node->GetAttribute("style")), "border-width:1px")) {
    CurrentPar->BrdLines = brdOn | brdBox;
  }
}

void TWPXMLTextReader::StartParagraphElement(TFrame& frame) {
  const TElementState& state = frame.State;
  const bool listItem = frame.Node->IsName("li") && state.ListDepth > 0;
  blockEnded_ = false;
  frame.OwnsParagraph = true;
  frame.EndsBlock = true;
  // Without text since the current paragraph was opened, the element takes that paragraph (the
  // list opens the document or follows a table, or an empty element came before).
  const bool reused = !TextInserted;
  if (TextInserted) {
    NewParagraph();
    TextInserted = false;
  }
  TParagraph& par = *CurrentPar;
  // The first block inside a list item leaves the item's paragraph, and its label, as they are.
  if (!(reused && &par == state.ItemPar && !listItem)) StartFromTemplate(par, state.Par);
  if (listItem) {
    SetListNumbering(par, state);
    // The item's own style values apply over its indents, not instead of them.
    frame.State.Par.IndentLeft = par.IndentLeft;
    frame.State.Par.IndentFirst = par.IndentFirst;
    frame.State.ItemPar = &par;
  }
  ApplyClassStyle(frame, frame.Node->LowerName());
}

void TWPXMLTextReader::StartItemInCell(TFrame& frame) {
  // A cell is one paragraph: the item is a line of it, and the row goes on after it.
  blockEnded_ = false;
  frame.EndsBlock = true;
  StartLineInCell();
  if (frame.State.ListDepth > 0) frame.Label = NextListLabel();
}

void TWPXMLTextReader::StartBlockInCell(TFrame& frame) {
  blockEnded_ = false;
  frame.EndsBlock = true;
  // The block's values are the cell's: the cell is one paragraph.
  frame.OwnsParagraph = true;
  StartLineInCell();
  // A heading's words look as its style says, in a cell as outside one; the style's paragraph
  // values stay out of the cell, which its other lines share.
  if (IsHeading(frame.Node->LowerName())) {
    if (TWPParStyle* style = FindClassStyle(*frame.Node, frame.Node->LowerName())) {
      TParagraph ignored = frame.State.Par;
      ApplyStyleValues(*style, frame.State.Attr, ignored);
    }
  }
}

std::string TWPXMLTextReader::NextListLabel() {
  TListCounter& list = lists_.back();
  if (list.Kind == wp_bullet) return "\xE2\x80\xA2 ";
  return NumberToText(list.Take(), list.Kind) + ". ";
}

void TWPXMLTextReader::SetListNumbering(TParagraph& par, const TElementState& state) {
  TListCounter& list = lists_.back();
  par.NumLevel = 0;
  if (list.Kind == wp_bullet) {
    const TWPEngineDefaults& defaults = EngineDefaults();
    par.Number = Engine->NumberStyles->FindOrAddStyle(
        wp_bullet, std::string(1, static_cast<char>(defaults.BulletChar)), std::string(), defaults.BulletFont,
        kListIndent, 0, false, 0, 0);
  } else {
    // Each list counts on its own, whatever lists lie around it or came before: every item
    // carries its number.
    par.Number =
        Engine->NumberStyles->FindOrAddStyle(list.Kind, std::string(), ".", std::string(), kListIndent, 0, false, 0, 0);
    par.NumberStart = list.Take();
  }
  par.StyleDiffers = Bit(pakNumber) | Bit(pakNumLevel);
  // A hostile nesting depth must not wrap the indent around.
  par.IndentLeft = static_cast<int16_t>(std::min<int64_t>(int64_t{kListIndent} * state.ListDepth, 32767));
  par.IndentFirst = -kListIndent;
}

void TWPXMLTextReader::KeepTextOnPage(TParagraph& par) const {
  // Whatever styles, style attributes and list depths ask for, the indents leave the text its
  // least room on the page, as every document's do, and no line starts left of the margin: text
  // beyond the edges of the page would be lost, with every later paragraph that inherits the
  // indents. A cell's paragraph is bounded to its cell once the document is read.
  const int64_t width = int64_t{Header->PageWidth()} - Header->LeftMargin() - Header->RightMargin();
  BoundIndents(par, IndentRoom(static_cast<int32_t>(std::clamp<int64_t>(width, 0, INT32_MAX)), false), 0, 0);
}

TWPParStyle* TWPXMLTextReader::FindClassStyle(const TWPXMLOneLevel& node, const std::string& tagName) const {
  if (!styles_) return nullptr;
  const std::string cls = node.GetAttribute("class");
  TWPParStyle* style = styles_->FindClass(cls);
  if (!style) style = styles_->Find(cls.empty() ? node.Name() : node.Name() + "." + cls);
  if (!style) style = styles_->Find(tagName);
  return style;
}

void TWPXMLTextReader::ApplyClassStyle(TFrame& frame, const std::string& tagName) {
  TWPXMLOneLevel& node = *frame.Node;
  TElementState& state = frame.State;
  if (TWPParStyle* style = FindClassStyle(node, tagName)) {
    CopyStyleFields(*CurrentPar, state.Par);
    ApplyStyleValues(*style, state.Attr, state.Par);
    CopyStyleFields(state.Par, *CurrentPar);
    CurrentPar->StyleId = Engine->NameToId(style->Name());
  }
  const std::string bgcolor = node.GetAttribute("bgcolor");
  if (!bgcolor.empty()) {
    const TColor color = HTMLStringToColor(bgcolor);
    // An unreadable colour leaves the paragraph alone instead of entering "no colour" as one.
    if (color != wpNoColor) {
      CurrentPar->Color = static_cast<uint8_t>(Header->GetColorIndex(color));
      CurrentPar->Shading = 100;
    }
  }
}

void TWPXMLTextReader::ApplyFont(TFrame& frame) {
  TWPXMLOneLevel& node = *frame.Node;
  TAttr& attr = frame.State.Attr;
  const std::string face = node.GetAttribute("name");
  if (!face.empty()) attr.Font = static_cast<uint8_t>(Header->GetFontIndexAnyCharset(face));
  const std::string size = node.GetAttribute("size");
  if (!size.empty()) {
    const int32_t s = StrToIntDef(size, 3);
    if (s >= 1 && s <= 7) attr.Size = static_cast<uint8_t>(FontSizeOfHTMLSize[s]);
  }
  // The colour is tested for "no colour" before it becomes an index: an index never equals it.
  const std::string color = node.GetAttribute("color");
  if (!color.empty()) {
    const TColor c = HTMLStringToColor(color);
    if (c != wpNoColor) attr.Color = static_cast<uint8_t>(Header->GetColorIndex(c));
  }
  const std::string bgcolor = node.GetAttribute("bgcolor");
  if (!bgcolor.empty()) {
    const TColor c = HTMLStringToColor(bgcolor);
    if (c != wpNoColor) attr.BGColor = static_cast<uint8_t>(Header->GetColorIndex(c));
  }
}

void TWPXMLTextReader::ApplyStyleAttribute(TFrame& frame) {
  TWPXMLOneLevel& node = *frame.Node;
  TElementState& state = frame.State;
  const std::string style = node.GetAttribute("style");
  if (style.empty()) return;
  uint8_t otherSet = 0;
  TWPCharAttrKinds charSet = 0;
  TWPParAttrKinds parSet = 0;
  if (IsInlineElement(node.LowerName())) {
    TParagraph ignored = state.Par;
    css_->ApplyDeclarations(style, &ignored, otherSet, charSet, parSet, &state.Attr);
    if (const TColor background = BackgroundColorOf(style); background != clNone)
      state.Attr.BGColor = static_cast<uint8_t>(Header->GetColorIndex(background));
    return;
  }
  css_->ApplyDeclarations(style, &state.Par, otherSet, charSet, parSet, &state.Attr);
  // The values are the template of the paragraphs inside the element; the current paragraph
  // takes them only when it is the element's own, or nothing was written into it yet.
  if (parSet != 0 && (frame.OwnsParagraph || CurrentParEmpty())) CopyStyleFields(state.Par, *CurrentPar);
}

void TWPXMLTextReader::InsertElementObject(TFrame& frame, std::string className, const std::string& source) {
  const size_t eq = className.find('=');
  if (eq != std::string::npos) className = className.substr(eq + 1, 100);
  // Every class the walk asks for is registered with the object units; a page must not be able
  // to end its own load by naming something else.
  if (!ObjectClassRegistry().IsRegistered(className)) return;
  std::shared_ptr<TWPObject> obj = CreateObjectByClassName(className);
  if (!obj) return;
  LastPictureClass = className;
  LastPictureSource = source;
  obj->Engine = Engine;
  obj->StreamName = source;  // the host reads the linked file after the load
  TWPObjReferenceList& objects = *Engine->Objects;
  TTextObj* entry = objects.AddObject(obj);
  const int32_t id = objects.CurrentId();
  obj->TextObject = entry;

  const TWPXMLOneLevel& node = *frame.Node;
  const std::string width = node.GetAttribute("width");
  const std::string height = node.GetAttribute("height");
  const std::string align = LowerCase(node.GetAttribute("align"));
  const int32_t a = Header->PageWidth() - Header->LeftMargin() - Header->RightMargin();
  // A rule has no file and no aspect: a side it leaves out keeps its own length, and its width
  // may be a share of the text width.
  const bool rule = className == "TWPOHorzLine";
  const bool placed = !rule && (align == "left" || align == "center" || align == "right");
  // A picture's length in twips: pixels at 96 per inch ("200", "200px") or a share of the text
  // width ("50%"); 0 when it gives none (empty, 0 or less, no number).
  auto pictureLength = [&](const std::string& text, bool share) -> int32_t {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    int64_t v = 0;
    const size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && v < 1000000) v = v * 10 + (text[i++] - '0');
    if (i == digits || v <= 0) return 0;
    if (i < text.size() && text[i] == '%')
      return share ? static_cast<int32_t>(int64_t{std::max(a, 0)} * std::min<int64_t>(v, 1000) / 100) : 0;
    return static_cast<int32_t>(std::min<int64_t>(v * 1440 / 96, INT32_MAX));
  };
  // A side given alone: the other keeps the picture's aspect. A picture placed without a width
  // is placed by its own. Either needs the picture's own size before layout places or fits it,
  // so the host reads the file now rather than after the load.
  int32_t w = rule ? 0 : pictureLength(width, true), h = rule ? 0 : pictureLength(height, false);
  if (!rule && ((w > 0) != (h > 0) || (placed && w == 0)) && Engine->OnPrepareObject && !obj->Prepared) {
    bool callAgain = false;
    Engine->OnPrepareObject(entry->Obj, callAgain);
    if (entry->Obj != obj) Engine->Objects->NamesChanged();
    if (entry->Obj) entry->Obj->Prepared = !callAgain;
  }
  TWPObject& shown = entry->Obj ? *entry->Obj : *obj;
  // The object took a size of its own when its picture was read.
  if (!rule && (w > 0) != (h > 0) && shown.SizeSet) {
    const int64_t naturalWidth = shown.GetNaturalWidth(), naturalHeight = shown.GetNaturalHeight();
    if (naturalWidth > 0 && naturalHeight > 0) {
      if (w > 0) h = static_cast<int32_t>(std::clamp<int64_t>(w * naturalHeight / naturalWidth, 1, INT32_MAX));
      else w = static_cast<int32_t>(std::clamp<int64_t>(h * naturalWidth / naturalHeight, 1, INT32_MAX));
    }
  }
  if (rule) {
    // A side a rule leaves out keeps its own length.
    entry->Width = width.empty() ? shown.WidthTW() : MulDiv(StrToIntDef(width, 0), 1440, 96);
    entry->Height = height.empty() ? shown.HeightTW() : MulDiv(StrToIntDef(height, 0), 1440, 96);
  } else {
    // A side still left out is 0 when the other is given: the picture's own aspect ratio sets
    // it once its file is read. Without either (or with sizes that are no lengths) the picture
    // keeps its own size.
    entry->Width = w > 0 ? w : h > 0 ? 0 : shown.WidthTW();
    entry->Height = h > 0 ? h : w > 0 ? 0 : shown.HeightTW();
  }
  const int32_t percent = !width.empty() && width.back() == '%' ? StrToIntDef(width.substr(0, width.size() - 1), 0) : 0;
  if (rule && !width.empty()) {
    if (percent >= 100) {
      entry->Width = shown.WidthTW();
    } else if (percent > 0) {
      entry->Width = MulDiv(a, percent, 100);
    }
    // A rule of its own width no longer spans the text width; one of the whole width still does.
    if (percent < 100) shown.SetUsePageWidth(false);
    // It stays the line it stands on; an alignment places it within that line.
    if (percent < 100 && (align == "center" || align == "right")) entry->PositionMode = align == "center" ? 1 : 2;
  }
  if (rule ? !width.empty() || !height.empty() : w > 0 || h > 0) {
    shown.SetWidthTW(entry->Width);
    shown.SetHeightTW(entry->Height);
  }

  // A rule is the line it stands in, never a picture placed beside text.
  if (placed) {
    entry->Kind = 1;
    entry->RelY = 0;
    entry->RelX = align == "left" ? 0 : align == "center" ? (a - entry->Width) / 2 : a - entry->Width;
    entry->FloatSide = align == "left" ? 1 : align == "right" ? 2 : 3;
  }
  // A placed object needs its anchor in the text as much as an inline one: layout and painting
  // find objects only through their codes.
  WithObjectAttr(id, [&] { InsertChar(TextCodeObject); });
}

void RegisterXMLTextReader() {
  ReaderClasses().Register("TWPXMLTextReader", [] { return std::make_unique<TWPXMLTextReader>(); });
}

}  // namespace kelvra
