#pragma once
// The RTF reader: the scanner's syntax on the reader base's byte source and insertion cursor.
// Registered for creation by name as "TWPRTFReader".
//
// The font, colour and style tables, the remaining character, paragraph and section properties,
// tables, headers, footers, fields, pictures and lists plug in here by overriding the scanner's
// ApplyProperty (property ids), BeginDestination (destination ids), DestinationText (text of
// their destinations), EndDestination and the group hooks, falling back to the scanner for the
// ids they do not take.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/text_header.h"
#include "platform/streams.h"
#include "readers/picture_objects.h"
#include "readers/rtf/rtf_field_instructions.h"
#include "readers/rtf/rtf_style_def.h"
#include "readers/rtf/rtf_scanner.h"
#include "readers/text_reader.h"

namespace kelvra {

class TWPRTFNumberingStyle;

// The border spacing in points a "brsp" parameter (twips) gives: a negative spacing is none, and
// what the byte cannot hold is its largest.
inline uint8_t BorderSpacePoints(int32_t parameter) {
  return static_cast<uint8_t>(std::clamp(parameter, int32_t{0}, int32_t{255 * 20}) / 20);
}

// Copies a paragraph's border values (sides, width, colours, spacing) between the records that
// hold them: paragraphs, the paragraph template and the borders a cell's paragraph drew itself.
template <class To, class From>
void CopyBorders(To& to, const From& from) {
  static_assert(sizeof to.BorderColors == sizeof from.BorderColors && sizeof to.BorderSpaces == sizeof from.BorderSpaces);
  to.BrdLines = from.BrdLines;
  to.BrdWidth = from.BrdWidth;
  std::memcpy(to.BorderColors, from.BorderColors, sizeof to.BorderColors);
  to.BrdSpace = from.BrdSpace;
  std::memcpy(to.BorderSpaces, from.BorderSpaces, sizeof to.BorderSpaces);
}

// The bullet of the Western code page, which every text face holds: list levels print it for
// bullets they cannot show as written.
inline constexpr uint8_t kWesternBullet = 0x95;

// The percentage a "shading" parameter (hundredths of a percent) gives a paragraph or a cell;
// nothing shades more than fully.
inline uint8_t RtfShadingPercent(int32_t parameter) {
  return static_cast<uint8_t>(std::clamp(parameter, int32_t{0}, int32_t{10000}) / 100);
}

class TWPRtfReader : public TWPTextReader, protected TRtfScanner, public TRTFPictureSource {
 public:
  TWPRtfReader() = default;
  std::string ClassName() const override { return "TWPRtfReader"; }

  int ReadFromStream(TStream& stream, PTParagraph& first) override;

  // Called after every read, also after a failure.
  virtual void AfterRead(PTParagraph /*first*/) {}

  using TRtfScanner::IsInDestination;

  // The document font index of an RTF font: an existing entry of the same name and a fitting
  // character set, else the first free entry (added is then true). A full table gives 0.
  int32_t AddFontToTable(const std::string& name, int32_t charset, bool& added);

  // The stylesheet entry read for a paragraph style number, or nullptr.
  const TWPReadStyleDef* FindStyleDef(int32_t number) const;

  // Also the templates the open groups saved, the stylesheet's and a header or footer chain
  // still being read.
  uint64_t HeldTabSets() const override;

  // ---- pictures and object data (rtf_pictures.cpp) ----
  const TRTFPictureState& PictureState() const override { return FPicture; }
  // Inserts the picture the picture state and data describe (a linked file when fileName or
  // the state names one); the INCLUDEPICTURE and IMPORT fields call it too.
  void ReadPicture(const std::string& fileName, int32_t goalWidth, int32_t goalHeight);

 protected:
  // ---- pictures and object data (rtf_pictures.cpp) ----
  void PictureHexDigit(uint8_t digit) override;
  void FinishPicture() override;
  void PictureBinaryData(std::span<const uint8_t> bytes) override;
  bool ApplyPictureProperty(int32_t id, int32_t parameter);
  // "shppict" and "nonshppict": a shape's picture and its alternative.
  uint8_t BeginShapePicture(int32_t id);
  void BeginPictureDestination(int32_t id);
  uint8_t PictureText(int32_t ch);

  // The byte source and the document primitives the scanner works on.
  int NextByte() override { return ReadByte(); }
  void PutBackByte() override { UnreadByte(); }
  TAttr& RtfAttr() override { return CurrentAttr; }
  TParagraph& RtfTemplate() override { return ParTemplate; }
  TAttr StoreRtfChar(uint8_t ch) override;
  void ParagraphEnd(int32_t id) override;
  bool KeepsAttributes() const override;
  bool EndsParagraphs(uint8_t state) const override;
  void TakeTemplateWhileEmpty() override;

  uint8_t ApplyProperty(std::string_view word, int32_t id, int32_t parameter) override;
  uint8_t BeginDestination(int32_t id, int32_t value) override;
  uint8_t DestinationText(int32_t ch) override;
  uint8_t EndDestination(uint8_t state) override;
  void EndColorEntry() override;
  uint8_t PushGroup() override;
  void BeforeGroupRestore(const TRtfGroup& closing) override;
  void AfterGroupRestore(const TRtfGroup& closed, bool wasInTable) override;

  void EndNumberingDefinition() override;

  // After the read, when the engine's host keeps a style collection: the entries go into it,
  // and with loApplyParagraphStylesAfterReading the paragraphs from first on get their styles.
  virtual void ImportReadStyles(PTParagraph first);

  void ResolveStyles();
  // After the based-on chains: entries with a numbering level or a numbering of their own get
  // the numbering style it stands for.
  void ResolveStyleNumbering();
  void MarkStyleDifferences(PTParagraph first);

  // The page settings the page and section keywords change; written back after the read.
  TPageBlock PageCopy{};

 private:
  void ClearPictureState();
  // The picture being read is a shape's: its "pib" property or a picture of its result.
  bool PictureOfShape() const;
  void FlushPictureBuffer();
  void AddPictureNibble(int value, size_t flushAt);
  void InsertObjectCode(int32_t id);
  std::shared_ptr<TWPObject> CreatePictureObject(const std::string& className);
  TRTFPictureState FPicture;
  std::unique_ptr<TMemoryStream> FPictureStream;
  std::array<uint8_t, 4096> FPictureBuffer{};
  size_t FPictureCount = 0;
  uint8_t FHighNibble = 0;
  bool FHaveHighNibble = false;
  bool FNameBackslash = false;
  bool FPictureBackground = false;
  bool FNativeObjectRead = false;  // the next picture is the native object's alternate form
  int32_t FPictureDepth = -1;      // the group depth of the picture destination
  int32_t FShpPictDepth = -1;      // the group depth of an open shape picture
  bool FShpPictShown = false;      // the last shape picture inserted an object
  struct TFontMapEntry {
    int32_t Index = 0;   // document font index
    bool Added = false;  // the table added the name and the text has not used it yet
  };

  // Font, colour and style keywords; true when the id was one of them.
  bool ApplyTableProperty(int32_t id, int32_t parameter);
  // Paragraph, tab, border and page keywords; true when the id was one of them.
  bool ApplyParagraphProperty(int32_t id, int32_t parameter);
  void ApplyBorder(int32_t value);
  void ApplyShadingColor(bool background, int32_t parameter);
  // "wpformatted", "wplin" and "wpnpage": the line grid of the pack's own writer.
  void ApplyLineGrid(int32_t id, int32_t parameter);
  // The current paragraph, in a table row the row's first cell, starts a new page.
  void MarkPageBreakBefore();
  // A Unicode escape: the byte of a code page that holds the character, in a font entry of that
  // character set; nothing (its fallback text then stands for it) when none holds it.
  uint8_t InsertUnicodeChar(int32_t parameter);
  void AddTab(int32_t position);
  // The document font of an RTF font number (0 when the table did not declare it); counts as used.
  int32_t UseFont(int32_t number);
  // The current attribute takes the document's default font ("deff"), which counts as used.
  void UseDefaultFont();
  // The document font entry at index is used: the table entries that added its face keep it.
  void KeepFace(int32_t index);
  void EndFontEntry();
  void EndStyleEntry();
  void EndStylesheet();
  void ResolveStyleDef(TWPReadStyleDef& def);
  // The entry an entry is based on; nullptr without one.
  TWPReadStyleDef* BaseStyleDef(const TWPReadStyleDef& def) const;
  void FinishTables(PTParagraph first);
  void ResetTableState();
  // Paragraph keywords change the current paragraph too, except inside the stylesheet and in the
  // destinations (lists, font table, ...) whose groups would not undo the change.
  bool ChangesCurrentParagraph() const;
  bool InStyleEntry() const { return FInStylesheet && FStyleLevel >= 2; }

  // Font state.
  std::unordered_map<int32_t, TFontMapEntry> FFontMap;
  // By document font index, the RTF numbers whose entries added that face (and may still hold
  // their added flag): a font table that names one face under thousands of numbers, and text
  // whose characters each use an entry, clear the flags without searching the whole map each time.
  std::array<std::vector<int32_t>, kFontTableSize> FFontsAdded;
  int32_t FFontNumber = 0;
  int32_t FFontCharset = -1;
  std::string FFontName;
  bool FFontTableEnded = false;
  int32_t FDefaultFont = 0;  // the RTF number of the default font ("deff")
  int32_t FDocumentCharset = 0;  // the character set of the document's code page ("ansicpg")
  // The paragraph a section break ("sect") started, by its unique id (0 = none), and whether it
  // had its page break before that.
  uint32_t FSectionStartId = 0;
  bool FSectionStartKeepsBreak = false;

  // Colour state.
  int32_t FColorCount = 0;
  uint8_t FRed = 0, FGreen = 0, FBlue = 0;
  std::array<bool, 256> FWhite{};

  // Stylesheet state: entries keyed by paragraph style number, kept in reading order.
  std::vector<std::unique_ptr<TWPReadStyleDef>> FStyleList;
  std::map<int32_t, TWPReadStyleDef*> FStyles;
  std::unique_ptr<TWPReadStyleDef> FStyleDef;
  int32_t FStyleLevel = 0;
  std::string FStyleName;

  // Numbering and lists.
  struct TReadingNumberStyle {
    std::string TextB, TextA, Font;
    int32_t Size = 0;
    int32_t Kind = 0;  // the numbering styles' Style values
    int32_t Indent = 0, IndentLeft = 0, IndentFirst = 0;
    bool UsePrev = false;
    int32_t StartAt = 1;  // a list level's first number
    bool StartGiven = false;  // "levelstartat" set it
    // "loch" or "hich" came last of the character ranges: "af" names the font of Latin text,
    // which a level without a font of its own takes.
    bool LatinRange = false;
    std::string LatinFont;
    std::string LevelText, LevelNumbers;  // at most 99 bytes each
  };
  bool ApplyListProperty(int32_t id, int32_t parameter);
  void EndListLevel();
  // Writes the list level just read into the style of group and level, for the list listId.
  void StoreListLevel(int32_t group, int32_t level, int32_t listId);
  int32_t NewListId();
  // The numbering group of the list being read: 1 for the read's first list, else one above
  // every group the document holds.
  int32_t NewListGroup();
  // The style of a level (1..9) of the list the current override names, or nullptr.
  const TWPRTFNumberingStyle* ListLevelStyle(int32_t level) const;
  // The same for the list of the given id.
  const TWPRTFNumberingStyle* ListLevelStyleOf(int32_t listId, int32_t level) const;
  // Brings the level index up to the collection: styles added since are taken in.
  void IndexListLevels() const;
  // The styles of list from now carry the id to.
  void MoveListLevels(int32_t from, int32_t to);
  // The paragraph names the list override ("ls", itself or through its style): it is numbered
  // at its level of that list (level 1 before an "ilvl").
  // styleLevel is the level (0-based) the paragraph's style names, for a paragraph without an
  // "ilvl" of its own.
  void NameListOverride(int32_t override, int32_t styleLevel = 0);
  // List keywords number the current paragraph: document text, not a definition or stylesheet.
  bool ListsApplyHere() const;
  // A list paragraph takes its level's indents, except those the paragraph gives itself.
  void TakeLevelIndents(const TWPRTFNumberingStyle& level);
  // What the "lfolevel" being read says of its level's count, in whatever order it says it: a
  // restart ("listoverridestartat"), a start of its own ("levelstartat"), a replacement level
  // ended in it and the start that level gave. ApplyOverrideStart decides from all of it.
  struct TOverrideLevelStart {
    bool Restarts = false;
    std::optional<int32_t> Own;
    bool Replaced = false;
    std::optional<int32_t> OfReplacement;
  };
  TOverrideLevelStart FOverrideStart;
  // Gives the level of the override being read the start its "lfolevel" decides, on the
  // override's own copy of the list; with none, the level counts on with its list.
  void ApplyOverrideStart();
  TReadingNumberStyle FNumDef;
  int32_t FNumLevel = 0;
  bool FInListTable = false;
  int32_t FListId = 0;
  int32_t FListGroup = 0;        // the group of the list being read; 0 until its first level
  bool FListGroupsUsed = false;  // group 1 went to a list of this read
  // The list overrides in table order ("ls" n names the n-th): the list each one names, and the
  // id of the copy of that list's levels the override numbers with when it sets a start or a
  // level of its own (0 = none: it counts on with the list itself).
  struct TListOverride {
    int32_t ListId = 0;
    int32_t OwnListId = 0;
  };
  std::vector<TListOverride> FListOverrides;
  // The override being read gets its own copy of its list's levels (once); the copy's id.
  int32_t OwnOverrideList();
  // Whose level a "listlevel" group defines: a list's, the override's being read (inside one of
  // its "lfolevel" groups), or none, whose level is passed over.
  enum class TListLevelOwner : uint8_t { None, List, Override };
  TListLevelOwner FListLevelOwner = TListLevelOwner::None;
  // Inside an "lfolevel" of the override being read.
  bool InOverrideLevel() const;
  int32_t FCurrentOverride = 0;
  int32_t FParagraphLevel = -1;  // the "ilvl" of the current paragraph, -1 before one
  // The paragraph gave its own left or first-line indent since its "pard": a list level's
  // indents do not replace it.
  bool FOwnIndentLeft = false, FOwnIndentFirst = false;
  // The "lfolevel" groups of the list override being read: their count and the override (by
  // its position in the override list) they belong to.
  int32_t FOverrideLevel = 0;
  size_t FOverrideLevelOwner = 0;
  // Where ListLevelStyle finds each list's styles, by list id: the position of the list's first
  // style and of the first of each level. Every "ls" and "ilvl" of the text asks, so searching the
  // collection each time would cost the list table's size per paragraph. Styles added since are
  // taken in on the next lookup, a list that takes another id moves its entry, and a list id
  // written to a style the index holds marks the index stale.
  struct TListLevels {
    int First = -1;
    std::array<int, 10> ByLevel;
    TListLevels() { ByLevel.fill(-1); }
  };
  mutable std::unordered_map<int32_t, TListLevels> FListLevels;
  mutable int FListLevelsIndexed = 0;
  mutable bool FListLevelsStale = false;
  bool FSuppressNumberText = false;

 public:
  // The source of the random ids given to lists that carry none yet; tests make it repeatable.
  std::function<int32_t()> RandomListId;

 private:
  // Paragraph property state.
  uint8_t FTabKind = 0;
  bool FFirstBorder = true;
  int FBorderSide = 0;  // 0 left, 1 top, 2 right, 3 bottom
  uint16_t FBorderNamedSides = 0;  // the side bits the last side keyword named; 0 = none
  bool FBorderBetween = false;
  bool FPatternColorSet = false;  // "cbpat" or "cfpat" among the current paragraph's properties
  // In a cell's text (after "intbl", up to the next row definition, row end or "pard"): there
  // "cbpat", "cfpat" and "shading" shade the cell's paragraph, not the cell being defined.
  bool FInCellText = false;
  uint8_t FCellParColor = 0;
  uint8_t FCellParShading = 0;
  // The paragraph shaded itself before its "intbl" (since its "pard" or the end of the paragraph
  // before): the shading stays its own in the cell.
  bool FOwnParShading = false;
  // The borders a paragraph drew itself before its "intbl": a cell with borders of its own does
  // not replace them.
  struct TOwnBorders {
    bool Set = false;
    uint16_t BrdLines = 0;
    uint8_t BrdWidth = 0;
    uint8_t BorderColors[4] = {0, 0, 0, 0};
    uint8_t BrdSpace = 0;
    uint8_t BorderSpaces[4] = {0, 0, 0, 0};
  };
  TOwnBorders FOwnCellParBorders;
  // A cell's text broken by "par": the paragraph's values at that mark, and the group depth it
  // was read at. A group that closes before the cell ends takes back its keywords, not the values
  // the paragraph had at the mark ("{{\pard\intbl\qr x\par}\cell}").
  struct TCellParMark {
    bool Set = false;
    int32_t Depth = 0;
    TParagraph Values{};
  };
  TCellParMark FCellParMark;

  // ---- table rows, headers and footers, fields, bookmarks, footnotes, information ----
  // One cell of the row definition being read.
  struct TCellDef {
    int32_t Right = 0;  // boundary (twips)
    uint16_t BrdLines = 0;
    uint8_t BrdWidth = 0;
    uint8_t BorderColors[4] = {0, 0, 0, 0};
    uint8_t BrdSpace = 0;
    uint8_t Color = 0;
    uint8_t Shading = 0;
    int32_t Merge = 0;
    uint8_t VAlign = 0;  // 0 top, 1 centre, 2 bottom
  };
  static constexpr int kMaxCells = 256;
  // Row, field, insert-point and footnote keywords; true when the id was taken here.
  bool ApplyStructureProperty(int32_t id, int32_t parameter);
  bool ApplyFieldProperty(int32_t id, int32_t parameter);
  // Border, colour, shading and alignment keywords of the row definition; true when taken.
  bool ApplyCellDefinition(int32_t id, int32_t parameter);
  // Takes a cell's look onto the paragraph (and the template) where the paragraph has none of
  // its own.
  void TakeCellLookUnlessOwn(const TCellDef& cell);
  // The BrdLines of a border keyword added to lines; side tells which colour a following brdrcf
  // sets, namedSides which sides a following brdrnone clears.
  uint16_t AddBorderLines(uint16_t lines, int32_t value, int& side, uint16_t& namedSides) const;
  // The pattern colour (colour table entry) a "cbpat"-like keyword gives a colour byte.
  uint8_t WithPatternColor(uint8_t color, int32_t parameter, bool background) const;
  // "cbpat", "cfpat" and "shading" in a cell's text; true when taken.
  bool ApplyCellParagraphShading(std::string_view word, int32_t parameter);
  void CellEnd();
  void RowEnd();
  // The cells of a row ended before its definition get their widths from it.
  void PlaceCellsBeforeDefinition();
  void StoreTableData();
  int32_t NewReadTable(const std::string& name, int32_t n1, int32_t n2, int32_t n3);
  // Destinations of this group: true when the id was taken here (the result is then in result).
  bool BeginStructureDestination(int32_t id, int32_t value, uint8_t& result);
  // Text of those destinations; true when taken.
  bool StructureText(int32_t ch);
  void EndStructureDestination(uint8_t state);
  void InsertRtfChar(int32_t ch) override;
  void BeginInfoItem(std::string_view name) override;
  void EndHeaderFooter(bool header);
  // A read that fails inside a header or footer: its chain is dropped, the body cursor restored.
  void AbandonHeaderFooter();
  // After the read: a title page with running headers or footers but none of its own gets
  // empty ones.
  void GiveTitlePageItsOwnHeaderFooter();
  void EndInfoValue();
  void EndBookmark();
  void ReadField();
  // The state of the group around a field instruction that is being read.
  uint8_t StateAroundInstruction() const;
  void InsertLinkedPicture(const std::string& fileName);
  void InsertFieldResultChar(uint8_t ch);
  // Inserts one character with its own attribute, the current attribute left as it was.
  void InsertCharWith(int32_t ch, const TAttr& attr);
  void ResetStructureState();

  // Row state.
  std::array<TCellDef, kMaxCells> FCells{};
  int32_t FBoundaries = 0;   // boundaries read
  int32_t FCellCount = 0;    // the cell whose definition keywords apply next
  int32_t FCellIndex = 0;    // the cell the text is in
  int32_t FCellsBeforeDefinition = 0;  // cells of the row ended while it had no boundaries
  int32_t FAccWidth = 0;     // 1/255 of the row
  int32_t FMaxBoundary = 0;
  uint8_t FRowAlign = 0;
  int32_t FRowLeft = 0, FCellGap = 0, FLeftPos = 0, FRightGap = 0;
  int32_t FTableId = 0;
  std::string FTableName;
  int32_t FPendingTableId = 0;  // from the last wptable destination
  std::string FPendingTableName;
  int32_t FTblLeft = 0, FTblRight = 0;
  bool FCellBordersSeen = false;
  bool FRowStarted = false;
  int FCellBorderSide = 0;
  uint16_t FCellNamedSides = 0;

  // Header and footer state.
  TSavedCursor FHFSaved;
  int32_t FHFSavedIndex = 0;
  bool FHFSavedInserted = false;
  bool FInHeaderFooter = false;
  uint8_t FHFRange = 0;
  PTParagraph FHFChain = nullptr;
  // The group that opened the header or footer: closing it ends the text whatever state a later
  // keyword of the same group left behind.
  int32_t FHFDepth = -1;
  bool FHFIsHeader = false;
  bool FSpecialRanges = false;

  // Field state: the instruction being read, and the fields whose groups are open, the innermost
  // last (a table of contents holds a field per entry).
  struct TOpenField {
    int32_t Depth = 0;  // the group depth of the field's group
    bool Hyperlink = false;
    std::string HyperlinkTarget;
    int32_t PendingInsertPoint = 0;
    bool PendingFirst = false;
    bool ShowsResult = false;  // a field this system does not compute shows its result text
    // An included picture's file, inserted when the field ends unless its result held an object
    // (the picture as the writer stored it, which stands in for the file).
    std::string LinkedPicture;
    bool ResultHasObject = false;
  };
  static constexpr size_t kMaxOpenFields = 64;
  // The innermost open field, or nullptr.
  TOpenField* CurrentField() { return FFields.empty() ? nullptr : &FFields.back(); }
  // The field group closes: a hyperlink's target follows its result, an included picture whose
  // result held none takes its place.
  void EndField();
  std::vector<TOpenField> FFields;
  std::string FInstruction;
  std::vector<TFieldSwitch> FFieldSwitches;
  bool FQuoted = false, FEscape = false, FSwitchLetterNext = false;
  TAttr FFieldAttr{};
  std::string FFieldFormat;
  bool FIncludingPicture = false;  // an INCLUDEPICTURE or IMPORT field inserts its picture
  int32_t FCurrentInsertPoint = 0;

  // Bookmark, footnote and information state.
  std::string FBookmarkName;
  bool FBookmarkStart = false;
  int32_t FFootnoteId = 0;
  std::string FFootnoteMark;
  std::string FInfoName, FInfoValue;
  int32_t FPropType = 0;

  // Passes over a UTF-8 byte-order mark where the read starts.
  void SkipByteOrderMark();
  // The steps after the byte loop that every read takes, also after a failure.
  void FinishParagraphs(PTParagraph first);
  bool CurrentLineEmpty() const { return !CurrentLine || (LineCount == 0 && !CurrentLine->Prev); }
};

// The file name of an INCLUDEPICTURE or IMPORT instruction from what follows its keyword: one
// switch before it passed over, quoted or up to a blank, runs of backslashes made one.
std::string LinkedPictureName(const std::string& rest);

// Start-up of the RTF reader unit: registers the reader under "TWPRTFReader".
void RegisterRtfReader();

}  // namespace kelvra
