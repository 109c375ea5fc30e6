#pragma once
// The document engine's store level: the paragraph chain with everything that belongs to one
// document (page settings, lists, named data, headers and footers, numbering styles, the name
// table), the cursor and selection, the current attribute, the character-width tables, unit
// conversion and the events through which the engine reports to its host.
//
// Four levels build the engine, each adding one layer and overriding virtual operations of the
// levels below: TWPRTFText (this store) -> TWPRTFTextIo (loading) -> TWPRTFTextPaint (layout and
// painting) -> TWPRTFTextInput (the host's engine). The virtual operations are declared in the
// order the levels extend them.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/char_width_table.h"
#include "model/par_props.h"
#include "model/records.h"
#include "platform/colors.h"
#include "platform/persistent.h"

namespace kelvra {

class TStream;
class TCanvas;
struct TRect;
class TTextHeader;
class TCharacterAttr;
class TWPTableList;
class TWPFootnoteList;
class TWPInsertpointList;
class TWPObjReferenceList;
class TWPRTFExtraDataCollection;
class TWPHeaderFooterCollection;
class TWPSpecialTextProperty;

// The attribute summary of a selection. Variation bytes are 1 where the property differs
// somewhere in the selection.
struct TWPSelAttrSummary {
  int32_t Font, Size, Color, Flags, BGColor;
  int32_t IndentFirst, IndentLeft, IndentRight, SpaceBefore, SpaceAfter, SpaceBetween, Align, ParColor, Shading,
      StyleId, Number, NumLevel, ParId;
  uint8_t IsCell;
  uint8_t BorderSides;     // BrdLines & 0x3C
  uint32_t FlagsPresent;   // OR of every character's flags
  uint32_t FlagsAbsent;    // flags no character has (of 0x300FFFFF)
  uint8_t VarFlags, VarFont, VarSize, VarColor, VarBGColor, VarAlign, VarIndentFirst, VarIndentLeft, VarIndentRight,
      VarSpaceBefore, VarSpaceAfter, VarSpaceBetween, VarParColor, VarShading, VarNumber, VarNumLevel, VarStyleId,
      VarIsCell, VarParId, VarBorderSides;
};

class TWPRTFNumberingStyleCollection;
class TWPRTFNumberingStyle;
class TWPUndoStack;
class TWPUndoObject;
class TWPParagraphUndo;
class TWPCustomStyleCollection;
class TWPObject;
class TWPObjectField;
class TBitmap;
struct TTextObj;

enum TWPMemoryFormat : uint8_t { fmRichText = 0, fmPlainText = 1 };

// TWPFormatOptions: a set of TWPFormatOption in one byte.
enum TWPFormatOption : uint8_t {
  wpfDontBreakTables = 0x1, wpfDontBreakTableRows = 0x2, wpfIgnoreKeep = 0x4, wpfIgnoreKeepN = 0x8,
  wpfAvoidWidows = 0x10, wpfAvoidOrphans = 0x20, wpfCenterOnPageVert = 0x40,
  wpfIgnoreRightMarginAfterTabstop = 0x80,
};
using TWPFormatOptions = uint8_t;

// TWPEditOptions: a set of TWPEditOption in 32 bits.
enum TWPEditOption : uint32_t {
  wpTableResizing = 0x1, wpTableColumnResizing = 0x2, wpObjectMoving = 0x4, wpObjectResizingWidth = 0x8,
  wpObjectResizingHeight = 0x10, wpObjectResizingKeepRatio = 0x20, wpObjectSelecting = 0x40,
  wpObjectDeletion = 0x80, wpSpreadsheetCursorMovement = 0x100, wpActivateUndo = 0x200,
  wpActivateUndoHotkey = 0x400, wpMoveCPOnPageUpDown = 0x800, wpUseHyphenation = 0x1000,
  wpStreamUndoOperation = 0x2000,
};
using TWPEditOptions = uint32_t;

// TProtectProps: which text editing treats as protected (a set in 32 bits).
enum TProtectProp : uint32_t {
  ppProtected = 0x1, ppHidden = 0x2, ppIsInsertpoint = 0x4, ppAutomatic = 0x8, ppIsInvisible = 0x10,
  ppParProtected = 0x20, ppProtectSelectedTextToo = 0x40, ppDontCopyProtectedAttribute = 0x80,
  ppDontUseAttrOfProtected = 0x100, ppNoEditAfterProtection = 0x200, ppInsertBetweenProtectedPar = 0x400,
  ppAllowEditAtTextEnd = 0x800, ppAllExceptForEditFields = 0x1000,
};
using TProtectProps = uint32_t;

// The value that stands for "no colour" wherever a colour is passed.
constexpr TColor wpNoColor = 0x1FFFFFFF;

// Senders are the host component (or the engine) as an identity; the host lives in a later level.
using TWPNotifyEvent = std::function<void(void* sender)>;
using TWPUndoChangeEvent = std::function<void(void* sender, TWPUndoStack* stack)>;
// Lets the host change how special text is painted: kind is the display set's (a TOneWrtStyle
// member); underline, doubleUnderline and background (a solid run brush) may be changed; the
// canvas holds the selected font, colours and brush; pos is the character's index in the line.
using TWPGetAttrColorEvent =
    std::function<void(void* sender, int kind, TCanvas* canvas, bool& underline, bool& doubleUnderline,
                       bool& background, bool hotStyleIsActive, PTParagraph par, PTLine line, int32_t pos)>;
// The display text of an object code: the host may change displayText.
using TWPOnTextCodeGetTextEvent =
    std::function<void(void* sender, std::string& displayText, const std::string& name, const std::string& extra,
                       bool isOpening, bool isClosing, TTextObj* obj, PTParagraph par, PTLine line, int32_t pos)>;
// The display text of a page reference; the host's text is used when it sets done.
using TWPOnReferenceGetText = std::function<void(void* sender, const std::string& name, bool& done,
                                                 std::string& displayText, TTextObj* obj, const std::string& format)>;
// Chooses the header (kind 0) or footer (kind 1) of page index page in place of the engine's own
// rule when it sets done; its result may be nullptr.
using TWPHeaderFooterForPageEvent = std::function<TWPSpecialTextProperty*(
    void* sender, PTParagraph par, PTLine line, int32_t page, int kind, bool lastPage, bool& done)>;
// Sizes the closing marker of an insert point (an edit field): insertPointName, the marker's
// width (twips) to change, an option whose lowest bit marks the marker user-defined (it then
// stands in for a tab after it), the width (twips) and number of the characters between the two
// markers, and where the closing marker is (pos is 1-based).
using TWPEditFieldAlignOpt = int32_t;
using TWPEditFieldGetSizeEvent =
    std::function<void(void* sender, const std::string& insertPointName, int32_t& endMarkWidthTW,
                       TWPEditFieldAlignOpt& option, int32_t currentTextWidthTW, int32_t currentTextCharCount,
                       PTParagraph par, PTLine line, int32_t pos)>;
using TWPEditFieldFocusEvent = std::function<void(void* sender, TTextObj* obj)>;
using TWPProtectionEvent = std::function<void(void* sender, PTParagraph par, PTLine line, int pos, bool& isProtected)>;
// Takes over the whole renumbering pass; the handler sets every NumberValue itself.
using TWPNumberingEvent = std::function<void(void* sender)>;
// May replace or remove the object; callAgain leaves it unprepared for the next round.
using TWPObjectPrepareEvent = std::function<void(std::shared_ptr<TWPObject>& obj, bool& callAgain)>;
using TWPTextObjectDestroyEvent = std::function<void(void* sender, TWPObject* obj)>;
// The text of a field object; the field-text hook is asked only when the handler leaves done clear.
using TWPTextFieldGetTextEvent =
    std::function<void(void* sender, TWPObjectField* field, std::string& text, bool& done)>;
// The size of a field object in twips and its baseline; -1 for a value the handler does not know.
using TWPGetFieldBoundsEvent =
    std::function<void(void* sender, TWPObjectField* field, int& width, int& height, int& base)>;
// May change the page height and the top and bottom margin (twips) of one page (0-based), for
// pagination and for page printing alike.
using TWPMeasurePageEvent =
    std::function<void(void* sender, int32_t pageNr, int32_t& pageHeight, int32_t& topMargin, int32_t& bottomMargin)>;
using TWPProtectedChangeEvent = std::function<void(void* sender, const std::string& text, int32_t insertPointId)>;
using TWPNotificationEvent = std::function<void(void* sender, int code)>;
using TWPSetGaugeValueEvent = std::function<void(void* sender, int percent)>;
using TWPSetStatusStringEvent =
    std::function<void(void* sender, int kind, const std::string& text, const std::string& text2)>;

// One node of the nested progress stack.
struct TProgressStep {
  int32_t EndPercent;
  int32_t CurrentPercent;
  int32_t Share;
  int32_t Units;
  int32_t LastPosition;
  float PercentPerUnit;
  int32_t Granularity;
};

// The six selection values and the cell count as last reported.
struct TWPSelectionState {
  PTParagraph StartPar = nullptr, EndPar = nullptr;
  PTLine StartLine = nullptr, EndLine = nullptr;
  int32_t StartPos = 0, EndPos = 0;
  int32_t CellCount = 0;
  bool operator==(const TWPSelectionState&) const = default;
};

class TWPRTFText : public TPersistent {
 public:
  TWPRTFText();
  ~TWPRTFText() override;
  std::string ClassName() const override { return "TWPRTFText"; }

  // ---- virtual operations, in the order the levels extend them ----
  virtual void SetCharAttr(PTLine line, int32_t index, uint32_t mask, const TAttr& attr);
  virtual void DoProtectedText(PTParagraph par, PTLine line, bool wholePar, int32_t& pos);
  virtual bool PaintBackground(TCanvas* canvas, const TRect& rect, int32_t xOffset, int32_t yOffset,
                               PTParagraph par, PTLine line);
  virtual int GetNextChar(TAttr& attr, uint8_t& ch, TParagraph* parBuffer);
  virtual void AppendChar(const TAttr& attr, uint8_t ch, const TParagraph* par);
  virtual void SetCurrentAttr(const TAttr& attr);
  virtual void Reformat(int mode);
  virtual void ReformatAll();
  virtual void RequestRepaint();
  virtual void Clear();
  virtual void LoadFromStream(TStream& stream, std::string& resultText);
  virtual void SaveToStream(TStream& stream);
  virtual void SaveSelectionToStream(TStream& stream);
  virtual int DeleteSelection();
  virtual void UpdateTextArea(int reason);
  virtual void UpdateCanvasScaling(int reason);
  virtual PTParagraph SetParagraphText(int32_t index, const char* text, int32_t length, const TAttr* attr);
  virtual int ReplaceLineText(PTParagraph par, PTLine line, const char* text, int32_t count, int32_t pos);
  virtual bool GetObjectScreenRect(TTextObj* obj);
  virtual bool PlaceObjectWindow(TTextObj* obj);
  virtual void RepaintObject(TWPObject* obj);
  virtual void SelectEmbeddedObject(TTextObj* obj);
  virtual void UpdateStatus(int kind);
  virtual void ScrollToCursor();
  virtual void PaginateAll();
  // Two answers the levels above give the undo snapshots; outside the ordered operations above.
  // The host's paragraph style collection (the loading level holds it); none on a bare store.
  virtual TWPCustomStyleCollection* HostStyleCollection() const { return nullptr; }
  // True from the formatting level on (TWPRTFTextPaint and its descendants).
  virtual bool IsFormattingEngine() const { return false; }
  // The vertical scroll position in layout units (the painting level scrolls); 0 on a bare store.
  virtual int32_t VertScrollPosition() const { return 0; }

  // ---- store primitives ----
  PTParagraph AllocParagraph();
  PTLine AllocLine();
  void AllocLineText(PTLine line, int32_t n);
  void AllocLineAttrs(PTLine line, int32_t n);
  void InsertLine(PTLine& line, int32_t n);
  bool SetLineCapacity(PTLine line, int32_t n);
  void FreeLineBuffers(PTLine line) noexcept;
  void RemoveLine(PTParagraph par, PTLine line);
  void InsertParagraph(PTParagraph& par, int32_t n);
  void FreeAttachments(PTParagraph par) noexcept;
  void FreeParagraphRecord(PTParagraph& par) noexcept;
  void FreeParagraph(PTParagraph& par) noexcept;
  void FreeParagraphChain(PTParagraph first) noexcept;
  TCellInfo& GetCellInfo(PTParagraph par);
  TWPObject* GetAttachedObject(PTParagraph par) const;
  void ReleaseLineObjects(PTLine first);
  void AddRefLineObjects(PTLine first);
  void InsertStringLine(const std::string& text, const TAttr& attr);
  bool IsEmpty() const;
  void SetMemoryFormat(TWPMemoryFormat format);
  TWPMemoryFormat MemoryFormat() const;
  // The tab table's overflow handler: frees the entries nothing refers to any more.
  void ReclaimTabStops();
  // True while new lines get an attribute array (the rich-memory flag of the page settings).
  bool KeepsAttrs() const;

  // ---- engine operations ----
  void FreeAllParagraphs(bool startNew);
  void FreeOwnedObjects();
  void SetWidthTableCount(int32_t n);
  void ResetCharWidths();
  int32_t ScreenToLayout(int32_t n) const;
  int32_t LayoutToScreen(int32_t n) const;
  TColor IndexToColor(int32_t index) const;
  int32_t ColorToIndex(TColor color);
  int32_t NameToId(const std::string& name);
  std::string IdToName(int32_t id) const;
  // The id of a name already in NameTable (compared lower-cased); 0 when it is not there.
  int32_t FindNameId(const std::string& name);
  bool IsSingleDecimalTab(PTParagraph par, PTLine line) const;
  void CheckSelectionChange();
  void Notify(int code);
  TWPUndoStack* GetUndoStack();
  void ClearUndo();
  // ---- undo glue: snapshots before a change, undo and redo on the stack in use ----
  void SaveUndo(PTParagraph par, int kind, uint8_t groupKind);
  // A text object's size (15) or place (16) before a change.
  void SaveObjectUndo(TTextObj* obj, int kind, uint8_t groupKind);
  // The host's style collection (17) before a change; any other collection is not recorded.
  void SaveObjectUndo(TWPCustomStyleCollection* styles, int kind, uint8_t groupKind);
  // A whole-text snapshot (kind 14) of the document as it is now: cursor, scroll position,
  // text and time. The stack's manager link calls it.
  std::unique_ptr<TWPUndoObject> TakeSnapshot();
  // A forced whole-text snapshot; further snapshots wait until EndWholeTextUndo.
  void SaveWholeTextUndo(uint8_t groupKind);
  void EndWholeTextUndo();
  void Undo();
  void Redo();
  void BeginUndoGroup();
  bool EndUndoGroup();  // true while a group is still open
  void BreakUndo();
  void ForceUndoBreak();
  void NotifyUndoChange();
  void BeforeApplyUndo();
  void AfterApplyUndo();
  // ---- headers and footers (header_footers.cpp) ----
  void ClearHeaderFooters();
  int GetHeaderFooterCount() const;
  TWPSpecialTextProperty* GetHeaderFooter(int index) const;
  TWPSpecialTextProperty* AddHeaderFooter();
  TWPSpecialTextProperty* FindHeaderFooter(uint8_t range, uint8_t kind) const;
  TWPSpecialTextProperty* FindOrAddHeaderFooter(uint8_t range, uint8_t kind);
  // The header (kind 0) or footer (kind 1) of page index page (from 0); nullptr for none.
  // Whether it is printed at all is the page printer's decision.
  TWPSpecialTextProperty* GetHeaderFooterForPage(PTParagraph par, PTLine line, int32_t page, int kind, bool lastPage);
  // The rules of that choice (the host's event aside) for a page known to be the last one or not,
  // and, for page 0 of a document with a last-page footer, to be the only one or not: pagination
  // asks before it knows either.
  TWPSpecialTextProperty* ChooseHeaderFooter(int32_t page, int kind, bool lastPage, bool onlyPage) const;
  // Whether PrintHeaderMode prints headers and footers on page index page.
  bool PrintsHeaderFooterOn(int32_t page) const;
  // Some item that is not ignored has text.
  bool AnyHeaderFooterText() const;
  // Switches editing to the body (0), the header (1) or the footer (2) of EditRange.
  void SetEditTarget(uint8_t target);
  // Edits the item with that serial id (0 the body); true when it is edited afterwards.
  bool SelectHeaderFooterById(uint32_t id);
  // On which pages headers and footers are printed (and given room): 0 never, 1 on all pages,
  // 2 not on the first page, 3 only on the first page. The page printer's setting, kept here
  // because a document may ask for its own.
  uint8_t PrintHeaderMode = 1;
  // The page printer's own setting, which Clear gives the next document back.
  uint8_t DefaultPrintHeaderMode = 1;
  // The last paragraph of the chain that starts at first (nullptr for none).
  static PTParagraph LastParagraph(PTParagraph first);
  static PTLine LastLine(PTParagraph par);

  // ---- positions, navigation and page counting (positions.cpp) ----
  // Absolute offsets count every character and one more for each paragraph end.
  static int32_t GetLinePosition(PTLine firstLine, PTLine line);
  static PTLine GetLastLine(PTParagraph par) { return LastLine(par); }
  int32_t GetCursorOffset() const;
  void SetCursorOffset(int32_t offset);
  int32_t GetParagraphCount() const;
  // Pages of the current pagination, those holding only floats after the text's last line
  // included; 0 for a new or empty document (which still prints one page).
  int32_t GetPageCount() const;
  // The last page index is remembered until the next clear, load or pagination.
  bool IsLastPage(int32_t pageIndex);
  void ForgetLastPage() { LastPageKnown = 0; }
  PTParagraph GetParagraphByIndex(int32_t index) const;
  int32_t GetParagraphTextByIndex(int32_t index, std::string& buffer, int32_t size) const;
  void GetWordAt(PTLine firstLine, int32_t offset, std::string& word) const;
  static int32_t GetParagraphLength(PTParagraph par);
  int32_t GetParagraphLengthByIndex(int32_t index) const { return GetParagraphLength(GetParagraphByIndex(index)); }
  bool MarkParagraphsWithAttr(uint32_t mask);
  // A new paragraph holding text after the paragraph with that index (or in a lone empty
  // first paragraph); index 0 puts it in front of the document.
  PTParagraph InsertParagraphText(int32_t index, const char* text, int32_t length, const TAttr* attr);
  void DeleteParagraphByIndex(int32_t index);
  // The character and paragraph properties of the selection (or of the cursor position) and
  // which of them vary over it.
  void GetSelectionAttrs(TWPSelAttrSummary& summary, bool fill);

  // ---- progress (nested steps turned into one percent value for the host's gauge) ----
  int32_t BeginProgress(int32_t units);
  void SetProgressShare(int32_t percent);
  void StepProgress(int32_t position);
  void EndProgress();
  void ClearProgress();
  // ---- numbering and outline levels ----
  // Gives every counted numbered paragraph its NumberValue (or leaves it to the numbering event).
  void UpdateNumbering();
  // The number text of a paragraph as painting and the writers show it, and its style.
  void GetNumberText(PTParagraph par, TWPRTFNumberingStyle*& style, std::string& text);
  void OutlineLevelDown(PTParagraph par);
  void OutlineLevelUp(PTParagraph par);
  // One outline level deeper or higher for every paragraph of the selection (or the cursor's).
  void SelectionOutlineDown();
  void SelectionOutlineUp();
  // Hides the paragraphs below collapsed outline levels, then paginates and repaints.
  void UpdateOutlineVisibility();

  // ---- the object list and object codes ----
  // Every embedded object's print mark back to -1 (before each export).
  void ResetObjectMarks();
  // Hands every object not yet prepared to the object-prepare event once.
  void PrepareObjects();
  // New size in twips of an entry of the object list; its text is laid out again.
  void SetObjectSize(TTextObj* obj, int32_t width, int32_t height);
  // The text a field or reference shows at its code (code 1, 2 or 3 at pos of line).
  void GetReferenceText(TTextObj* obj, PTParagraph par, std::string& text, uint8_t code, int32_t pos, PTLine line);
  // True while references show their codes instead of their texts (a view option of the host).
  virtual bool ShowReferenceObjects() const;
  // The id of the next object code (1 or 2) from the position whose id is among ids; the
  // position moves there. Nil par starts at the document's start, nil line at par's start.
  int32_t FindNextObjectCode(PTParagraph& par, PTLine& line, const std::vector<int32_t>& ids, int32_t& index);
  // FindNextObjectCode from the start of the document, answered from a memo of where each id's
  // first code lies: a table of contents of page references then walks the document once, not
  // once per reference on every measuring pass and painted page.
  int32_t FindFirstObjectCode(PTParagraph& par, PTLine& line, const std::vector<int32_t>& ids, int32_t& index);
  // The attribute of the tag that closes (forward) or opens (backward) the span whose tag is at
  // the position, nesting counted; the position moves there. nullptr when there is none.
  PTAttr FindMatchingTag(bool forward, PTParagraph& par, int32_t id, int32_t& index, PTLine& line);
  // Marks the matching tag for deletion; returns its paragraph or nullptr.
  PTParagraph MarkMatchingTagDeleted(bool forward, PTParagraph par, int32_t id, int32_t index, PTLine line);

  // ---- tables and cells ----
  // The id of the table the next cells belong to: the list's current table while it reuses it,
  // else a new table with the two texts and three numbers.
  int32_t NewTable(const std::string& name, const std::string& text2, int32_t n1, int32_t n2, int32_t n3);
  void SetTableData(int32_t id, const std::string& name, const std::string& text2, int32_t n1, int32_t n2,
                    int32_t n3);
  // Adds one row of n cells after par (after the last cell of its row when par is a cell); par
  // ends on the row's last cell.
  void InsertTableRow(PTParagraph& par, int32_t n, TParProps* cells);
  void ApplyParProps(PTParagraph par, const TParProps& props);
  void ClearCellSelection();
  bool SelectCellRange(PTParagraph cellA, PTParagraph cellB);
  void SplitCell(PTParagraph par, bool moveText);
  void MergeCellWithNext(PTParagraph par);
  void SplitSelectedCells();
  void MergeSelectedCells();
  void ClearAndMergeSelectedCells();
  // Every paragraph's Index from 0 along the chain.
  void RenumberParagraphs();

  // ---- characters and lines ----
  // Replaces count characters at pos by length characters of text; returns length - count.
  int32_t ReplaceChars(PTParagraph par, PTLine line, int32_t pos, int32_t count, const char* text, int32_t length,
                       const TAttr* attr);
  bool InsertChar(PTParagraph par, PTLine line, const TAttr& attr, uint8_t ch, int32_t pos);
  // pos counts characters from the paragraph's start across its lines.
  void InsertString(PTParagraph par, int32_t pos, const TAttr* attr, std::string_view text);
  void SplitLineAt(PTLine line, int32_t pos);
  void ClearRange(PTParagraph par, int32_t pos, int32_t count);
  // buffer holds n + 1 bytes; the copy is zero-terminated.
  int32_t CopyText(PTParagraph par, int32_t pos, char* buffer, int32_t n);
  bool IsProtected(PTParagraph par, PTLine line, int32_t pos);
  bool DeleteChar(PTParagraph par, PTLine line, int32_t pos);
  // Nil start = start of the document, nil end = its end.
  void DeleteRange(PTParagraph fromPar, PTLine fromLine, int32_t fromPos, PTParagraph toPar, PTLine toLine,
                   int32_t toPos);
  void RemoveDeletedChars();
  void RemoveDeletedCharsOf(PTParagraph par);
  bool SplitParagraph(PTParagraph par, PTLine line, int32_t pos);
  // Links a parsed chain in at the cursor; the chain's records are used or freed.
  bool InsertParagraphs(PTParagraph& par, PTLine& line, PTParagraph chain, int32_t& pos);

  // ---- style differences (kinds: bold 0x1, italic 0x2, underline 0x4, font 0x8, size 0x10,
  // colour 0x20, background 0x40) ----
  void MarkDifferentAttrs(const TAttr& reference, uint8_t kinds, PTParagraph par);
  uint8_t GetDifferentAttrKinds(int32_t defaultFont, int32_t defaultSize, PTParagraph par, TAttr& attr);

  // ---- editing state ----
  TCellInfo* LastCellInfo = nullptr;  // the cell record GetCellInfo handed out last
  uint8_t ExactCellWidths = 0;        // rows keep their given widths (no widening to 255)
  uint32_t ProtectedProp = 0;         // TProtectProps, forwarded by the host
  uint8_t ProtectionOverride = 0;     // editing ignores protection
  uint8_t ProtectionSuspended = 0;    // character and paragraph protection checks wait
  uint8_t HiddenParsEditable = 0;
  TWPNotifyEvent OnWarningBeep;       // a refused keystroke (covered cell)
  uint8_t DeletingRange = 0;          // DeleteRange runs: double-byte pairs are not widened
  // Cursor and selection references to a paragraph or line that goes move to its replacement.
  void ReplaceParagraphRefs(PTParagraph gone, PTParagraph replacement);
  void ReplaceLineRefs(PTLine gone, PTLine replacement, int32_t shift);

  // ---- store and state ----
  PTParagraph FirstPar = nullptr;
  uint32_t ParCounter = 0;
  uint8_t Busy = 0;
  uint8_t PlainRequested = 0;
  uint8_t KeepHeaderOnClear = 0;
  uint8_t NoBorderCopy = 0;
  uint8_t FullColors = 0;
  uint8_t LineGrid = 0;
  uint8_t LineGridLock = 0;
  uint8_t DeletePending = 0;
  uint32_t ObjectFilter = 0;
  uint8_t HTMLFlag = 0;
  uint8_t LastPageKnown = 0;
  // Changes whenever a paragraph or line record is freed and whenever the body is paginated:
  // what was remembered about page starts holds only while it stays the same.
  uint32_t StoreGeneration = 0;
  // Changes whenever a paragraph record is made or freed and whenever an editing primitive
  // writes an object code: where object codes lie in which paragraph holds only while it stays
  // the same (line breaking moves codes between the lines of their paragraph, never out of it).
  uint32_t TextGeneration = 0;
  int32_t LastPageIndex = 0;
  // Pages the last pagination added after the page of the text's last line for floats still
  // waiting when the text ended: they hold only floats, and count as pages like any other.
  int32_t FloatPagesAfterText = 0;
  // Set by the painting level when it painted an embedded object; Clear resets it.
  uint8_t ObjectPainted = 0;

  // ---- cursor and selection ----
  PTParagraph CursorPar = nullptr;
  PTLine CursorLine = nullptr;
  int32_t CursorPos = 0;
  PTParagraph SelStartPar = nullptr, SelEndPar = nullptr;
  PTLine SelStartLine = nullptr, SelEndLine = nullptr;
  int32_t SelStartPos = 0, SelEndPos = 0;
  uint8_t SelMode = 0;  // the editor's selection mode
  uint8_t SelReversed = 0;
  int32_t SelCellCount = 0;
  TWPSelectionState LastSel;
  uint8_t SelChanged = 0;
  TTextObj* SelObject = nullptr;
  PTParagraph NewEmptyPar = nullptr;

  // ---- edit target ----
  uint8_t EditTarget = 0;  // 0 body, 1 header, 2 footer
  uint8_t EditRange = 0;
  uint8_t EditedRange = 0;
  uint32_t EditItemId = 0;
  struct {
    PTParagraph FirstPar = nullptr;
    PTParagraph CursorPar = nullptr;
    PTLine CursorLine = nullptr;
    int32_t CursorPos = 0;
  } SavedBody;
  uint8_t EditTargetEnabled = 0;
  // Set while a header or footer item has locked the engine onto its chain.
  uint8_t EngineLocked = 0;
  // Set by the loading level: RTF into a separate chain, and a chain out as RTF. Empty on a bare
  // store, whose header and footer "Data" then reads and writes nothing.
  std::function<void(TStream& stream, PTParagraph& first)> ReadChainHook;
  std::function<void(TStream& stream, PTParagraph first)> WriteChainHook;
  // Tab sets held outside the engine's chains while text is built elsewhere (a reader's templates
  // and detached chain); reclaiming keeps their entries. Set through TTabSetHold.
  std::function<uint64_t()> TabSetsInUse;

  // ---- owned objects ----
  std::unique_ptr<TTextHeader> Header;
  std::unique_ptr<TWPTableList> Tables;
  std::unique_ptr<TWPFootnoteList> Footnotes;
  std::unique_ptr<TWPObjReferenceList> Objects;
  std::unique_ptr<TWPInsertpointList> InsertPoints;
  std::unique_ptr<TWPRTFExtraDataCollection> ExtraData;
  std::unique_ptr<TWPHeaderFooterCollection> HeaderFooters;
  std::unique_ptr<TWPRTFNumberingStyleCollection> NumberStyles;
  std::vector<std::string> NameTable;  // lower-case names; ids are 1-based positions
  // Objects the engine frees (FreeOwnedObjects, at the latest when it is destroyed), among them
  // embedded objects whose free query answered "keep" when their last entry went.
  std::vector<std::shared_ptr<void>> OwnedObjects;
  std::vector<TTextObj*> ObjectWindows;  // refers; the entries live in Objects
  // The page background picture a document brings; readers fill it only while
  // BackgroundLoadFromFile is set, and HasBackground says it holds a picture.
  std::unique_ptr<TBitmap> Background;
  uint8_t BackgroundLoadFromFile = 0;
  uint8_t HasBackground = 0;
  // The host's attachment class: GetAttachedObject gives the first attachment it accepts.
  std::function<bool(const TWPObject& obj)> AttachmentClass;
  std::unique_ptr<TCharacterAttr> InsertPointAttr;
  std::unique_ptr<TCharacterAttr> HiddenTextAttr;
  std::unique_ptr<TCharacterAttr> AutomaticTextAttr;
  std::unique_ptr<TCharacterAttr> HyperlinkTextAttr;
  std::unique_ptr<TCharacterAttr> ProtectedTextAttr;
  std::unique_ptr<TCharacterAttr> BookmarkTextAttr;
  std::unique_ptr<TCharacterAttr> FieldObjectTextAttr;
  std::vector<TCharWidthTable> WidthTables;
  int32_t WidthTableCount = 0;
  TCharWidthTable* CurrentWidthTable = nullptr;
  int32_t CurrentWidthIndex = 0;
  int32_t WidthTablesUsed = 0;
  int32_t WidthTableCounter = 0;
  std::unique_ptr<TWPUndoStack> OwnUndoStack;

  // ---- attributes and defaults ----
  TAttr CurrentAttr{};
  TAttr DefaultAttr{};
  int32_t DefaultLineHeight = 0;
  int32_t AttachmentLineHeight = 0;
  int32_t AttachmentFontSize = 0;
  int32_t NumberIndent = 0;
  uint8_t Inserting = 0;

  // ---- layout settings ----
  TWPFormatOptions FormatOptions = 0;
  TWPEditOptions EditOptions = 0;
  int32_t Zooming = 0;
  uint8_t wpdb_Enabled = 0;
  uint8_t wpdb_OnlyNotANSIChar = 0;
  uint8_t wpdb_CalcCharWidth = 0;
  uint8_t wpdb_NoWordWrapAtSpace = 0;
  int32_t ScreenPPI = 0;
  int32_t Twips1440 = 0;
  uint8_t ScreenResMode = 0;  // 1 in rm1440 (layout units are twips), 0 in rmNormal
  uint8_t IgnoreZoom = 0;
  int32_t LayoutPPI = 0;

  // ---- progress and undo ----
  uint8_t ProgressOff = 0;
  std::vector<TProgressStep> ProgressStack;  // back() is the top step
  uint8_t UndoSuppressed = 0;
  int32_t UndoLock = 0;
  uint8_t UndoGroup = 0;  // an undo group of the editor is open
  uint8_t UndoGroupKind = 0;
  bool UndoReformatRequested = false;  // an applied snapshot needs a reformat
  bool NoCursorSnapshot = false;       // snapshots leave the cursor out
  bool ForcingSnapshot = false;        // a whole-text snapshot must not merge
  // Milliseconds for the whole-text merge window; unset: the system's steady clock.
  std::function<int64_t()> UndoClock;
  std::string StatusFile;              // the file named by status kinds 20 and 21
  int32_t CursorX = 0, CursorY = 0;    // the cursor's layout position for the status bar

  // ---- host links ----
  void* HostComponent = nullptr;
  void* HostControl = nullptr;
  TWPUndoStack* ExternalUndoStack = nullptr;
  // Set while the host component is being loaded from its stored form; progress reports wait.
  bool HostLoading = false;
  // Set while the host component is being destroyed; it is then told of no freed objects.
  bool HostDestroying = false;

  // ---- events ----
  TWPUndoChangeEvent OnUndoChange;
  TWPNotifyEvent OnUpdateParAttr;
  TWPGetAttrColorEvent OnGetAttrColor;
  TWPNotifyEvent OnEditTargetChange;
  TWPNotifyEvent OnChangeSelection;
  TWPOnTextCodeGetTextEvent OnCodeGetText;
  TWPHeaderFooterForPageEvent OnGetHeaderFooterForPage;
  TWPEditFieldGetSizeEvent OnEditFieldGetSize;
  TWPEditFieldFocusEvent OnEditFieldFocus;
  TWPOnReferenceGetText OnReferenceGetText;
  TWPProtectionEvent OnIsProtected;
  // After a reformat and after Clear; the sender is the engine itself (a TWPRTFText*).
  TWPNotifyEvent OnAfterReformat;
  TWPNumberingEvent OnNumbering;
  TWPObjectPrepareEvent OnPrepareObject;
  TWPTextObjectDestroyEvent OnTextObjectDestroying;
  TWPTextFieldGetTextEvent OnTextFieldGetText;
  TWPGetFieldBoundsEvent OnTextFieldGetBounds;
  TWPMeasurePageEvent OnMeasurePage;
  TWPNotifyEvent SaveForUNDO;
  TWPProtectedChangeEvent OnProtectedChange;
  TWPNotificationEvent OnNotification;
  TWPSetGaugeValueEvent OnSetGaugeValue;
  TWPSetStatusStringEvent OnSetStatusString;

 private:
  void ReportProgress(int32_t percent);
  // A new snapshot object of this engine with the cursor and scroll position (unless
  // NoCursorSnapshot); the caller records its contents.
  std::unique_ptr<TWPParagraphUndo> NewUndoObject(int kind, int32_t parIndex, uint8_t groupKind);
  // The rich-text switch; undoes its own partial work when memory runs out.
  void MakeAttrArrays();

  // NameTable's ids by name (the first of equal names), for names up to nameIdsIndexed_; names
  // appended since are taken in on the next lookup, a shorter table rebuilds it.
  std::unordered_map<std::string, int32_t> nameIds_;
  size_t nameIdsIndexed_ = 0;

  // Where the first code (1 or 2) of each object id lies: its paragraph, its offset in the
  // paragraph's text and its order in the document. Built by one walk; it holds while
  // TextGeneration stays the same, and every answer is checked against the text before use.
  struct TCodeSpot {
    PTParagraph Par = nullptr;
    int32_t Offset = 0;
    int64_t Order = 0;
  };
  struct TObjectCodeMemo {
    bool Valid = false;
    uint32_t Generation = 0;
    PTParagraph First = nullptr;
    std::unordered_map<int32_t, TCodeSpot> Spots;
  };
  void BuildObjectCodeMemo();
  TObjectCodeMemo objectCodeMemo_;
};

// Keeps the tab entries that sets() names from being reclaimed while the hold lives; holds nest.
class TTabSetHold {
 public:
  TTabSetHold(TWPRTFText& engine, std::function<uint64_t()> sets);
  ~TTabSetHold();
  TTabSetHold(const TTabSetHold&) = delete;
  TTabSetHold& operator=(const TTabSetHold&) = delete;

 private:
  TWPRTFText& engine_;
  std::function<uint64_t()> outer_;
};

// Moves count entries (overlapping ranges allowed); nothing for a nil array or count <= 0.
void MoveAttrs(TAttr* dest, int32_t destIndex, const TAttr* source, int32_t count, int32_t sourceIndex);

}  // namespace kelvra
