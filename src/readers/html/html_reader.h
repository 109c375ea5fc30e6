#pragma once
// The HTML reader: the whole stream goes to the element tree, the document's first style block
// goes into the host's paragraph style collection, and the tree is walked once, depth first,
// turning elements into paragraphs, character attributes, list numbering, table cells, objects,
// line breaks, hyperlinks and bookmarks. Elements it does not know are transparent; script, style
// and title elements are skipped; text outside every element is read as body text. The tree
// holds UTF-8 text: every character is stored as the byte of a code page that holds it, in a
// font entry of that character set.
// Registered for creation by name as "TWPXMLTextReader".
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "model/numbering_styles.h"
#include "model/records.h"
#include "readers/html/css_interface.h"
#include "readers/html/element_tree.h"
#include "readers/text_reader.h"

namespace kelvra {

class TWPParStyle;
class TWPStyleCollection;

// HTML font sizes 1 to 7 in points.
inline constexpr int FontSizeOfHTMLSize[8] = {0, 8, 10, 12, 14, 18, 24, 36};

// What every element receives from its parent and hands on to its children.
struct TElementState {
  TAttr Attr{};
  // The values a paragraph opened inside the element starts from: what enclosing elements, class
  // styles and style attributes gave, never what the paragraph before it happened to have.
  TParagraph Par{};
  int32_t TableId = 0;
  uint8_t TableBorder = 0;
  int32_t ListDepth = 0;
  bool Preformatted = false;  // inside "pre": line breaks and blanks show as written
  const TParagraph* ItemPar = nullptr;  // the paragraph the innermost list item opened
};

class TWPXMLTextReader : public TWPTextReader {
 public:
  TWPXMLTextReader();
  ~TWPXMLTextReader() override;
  std::string ClassName() const override { return "TWPXMLTextReader"; }

  int ReadFromStream(TStream& stream, PTParagraph& first) override;
  // Soft spaces (kSoftSpace) wait here for the next character; see InsertText.
  void InsertChar(uint8_t ch) override;

  TWPCustomXMLTree& Tree() { return *tree_; }

 private:
  // One element being walked: its state and what it must finish after its children.
  struct TFrame {
    TFrame(TWPXMLOneLevel* node, const TElementState& state) : Node(node), State(state) {}
    TWPXMLOneLevel* Node;
    TElementState State;
    int NextChild = 0;
    bool RowFlag = false;
    bool OwnsParagraph = false;  // the element opened (or took) the current paragraph
    bool EndsBlock = false;      // text after the element does not join the paragraph before it
    bool OpensList = false;      // a "ul" or "ol": its counter goes with it
    bool InHead = false;         // a "head" whose body has not started: head elements are skipped
    bool ClosedHead = false;     // a "head" its end tag closes: everything in it is head
    std::string Label;           // a list item's label written into its table cell
    std::string LinkTarget;
    int32_t BookmarkId = 0;
  };
  // A list being walked: how its items are numbered and the next item's number.
  struct TListCounter {
    TWPNumberStyle Kind = wp_bullet;
    int32_t Next = 1;
    // The next item's number, counted; at the top of the range the count stays there.
    int32_t Take() {
      const int32_t number = Next;
      if (Next < INT32_MAX) ++Next;
      return number;
    }
  };

  void ReadDocument(PTParagraph& first);
  // The tree walk with a stack of its own: deeply nested pages must not exhaust the call stack.
  void ReadElementTree(TWPXMLOneLevel& root);
  // Steps before the children; fills the frame.
  void EnterElement(TFrame& frame);
  // Steps after the children; parent is the state of the enclosing element.
  void LeaveElement(TFrame& frame, const TElementState& parent);
  void StartTable(TFrame& frame);
  void StartRow(TFrame& frame);
  void StartCell(TFrame& frame);
  void StartList(TFrame& frame);
  void StartParagraphElement(TFrame& frame);
  // A list item inside a table cell: a line of the cell, led by its label.
  void StartItemInCell(TFrame& frame);
  // A block or heading inside a table cell: a line of the cell, and the row goes on after it.
  void StartBlockInCell(TFrame& frame);
  // A new line of the current cell, unless nothing or a line break was stored last.
  void StartLineInCell();
  // The collection's style for the element: its class, then name.class (or the name), then tagName.
  TWPParStyle* FindClassStyle(const TWPXMLOneLevel& node, const std::string& tagName) const;
  void ApplyClassStyle(TFrame& frame, const std::string& tagName);
  void ApplyFont(TFrame& frame);
  void ApplyStyleAttribute(TFrame& frame);
  void InsertElementObject(TFrame& frame, std::string className, const std::string& source);
  // Inserts UTF-8 text, each character as the byte of a code page that holds it. Outside
  // preformatted text every run of white space is one soft space; in it a line feed is a line
  // break and blanks stay as written.
  void InsertText(std::string_view text, bool preformatted = false);
  // One character that is not ASCII: its code-page byte in a font entry whose character set
  // holds it, a space for the typographic spaces, nothing for the invisible marks, else '?'.
  void InsertUnicodeChar(char32_t ch);
  void InsertLineBreak();
  // Stores a waiting soft space when it parts two words of one line; drops it otherwise.
  void PutSoftSpace();
  // Text after a closed block: a paragraph of its own (in a table cell, a line of its own).
  void StartTextAfterBlock();
  bool CurrentParEmpty() const;
  // Numbering and indents of a list item's paragraph.
  void SetListNumbering(TParagraph& par, const TElementState& state);
  // The next label of the innermost list ("3. ", a bullet), counted as an item.
  std::string NextListLabel();
  // Indents that leave the text no room on the page are narrowed.
  void KeepTextOnPage(TParagraph& par) const;
  // Marks the elements below which a "table" lies, in one pass over the tree.
  void FindNestedElements(TWPXMLOneLevel& root);
  // Compiles the collection's styles against this document's tables.
  void PrepareStyles(bool loaded);

  std::unique_ptr<TWPCustomXMLTree> tree_;
  std::unique_ptr<TWPCSSInterface> css_;
  TWPStyleCollection* styles_ = nullptr;
  // The current table row: cell widths in 1/255 of the row, the next cell, the cells counted.
  std::vector<int32_t> CellWidthList;
  int CellIndex = 0;
  int CellCount = 0;
  std::string LastPictureSource;
  std::string LastPictureClass;
  // A soft space waits for the next character; the last byte stored, and in which paragraph.
  bool softSpace_ = false;
  uint8_t lastByte_ = 0;
  const TParagraph* lastBytePar_ = nullptr;
  TAttr softAttr_{};          // the looks of the waiting soft space
  bool lineIsLabel_ = false;  // the cell's line so far holds only a list item's label
  std::unordered_set<const TWPXMLOneLevel*> hasTableBelow_;
  std::vector<TFrame> frames_;       // the elements being walked, the root first
  std::vector<TListCounter> lists_;  // the lists being walked, the innermost last
  bool blockEnded_ = false;          // a block closed since the last text
};

// Registers the reader class by name.
void RegisterXMLTextReader();

}  // namespace kelvra
