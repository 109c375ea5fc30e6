/*
 * Implements the store level of the document engine. The constructor builds every owned list and
 * the special-text attributes and leaves one empty paragraph; the destructor tears them down in a
 * fixed order. Most virtual operations here do nothing or answer false, zero or empty, for the
 * later levels to override, while GetNextChar and AppendChar throw. Clear, FreeAllParagraphs and
 * ResetCharWidths bring the engine back to an empty document. The unit, colour and name helpers
 * convert between layout values and their stored forms, and the undo stack is either the host's or
 * one made on demand and wired back to this engine.
 */
#include "model/rtf_text.h"

#include <algorithm>
#include <ctime>
#include <cstring>
#include <exception>

#include "model/character_attr.h"
#include "model/engine_defaults.h"
#include "model/extra_data.h"
#include "model/header_footers.h"
#include "model/id_lists.h"
#include "model/numbering_styles.h"
#include "model/reference_printer.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "model/undo_stack.h"
#include "platform/exceptions.h"
#include "platform/file_names.h"
#include "platform/pictures/bitmap.h"
#include "platform/printers.h"
#include "platform/text.h"
#include "platform/win_math.h"

namespace kelvra {

namespace {
// Layout units are device units of a fixed 96-pixel-per-inch canvas; nothing reads the real
// screen, so output never depends on the machine.
constexpr int32_t kScreenPixelsPerInch = 96;
}  // namespace

TWPRTFText::TWPRTFText() {
  FormatOptions = wpfDontBreakTableRows;
  NumberStyles = std::make_unique<TWPRTFNumberingStyleCollection>(this);
  HTMLFlag = 1;
  EditRange = 0;
  FirstPar = nullptr;
  HeaderFooters = std::make_unique<TWPHeaderFooterCollection>(this);
  Header = std::make_unique<TTextHeader>();
  Tables = std::make_unique<TWPTableList>();
  Footnotes = std::make_unique<TWPFootnoteList>();
  Objects = std::make_unique<TWPObjReferenceList>(this);
  InsertPoints = std::make_unique<TWPInsertpointList>();
  Background = std::make_unique<TBitmap>();
  // 1440 twips make one inch.
  Twips1440 = 1440;
  ScreenPPI = kScreenPixelsPerInch;
  InsertPointAttr = std::make_unique<TCharacterAttr>(afsIsInsertpoint);
  InsertPointAttr->SetTextColor(clRed);
  Zooming = 100;
  ExtraData = std::make_unique<TWPRTFExtraDataCollection>(this);
  HiddenTextAttr = std::make_unique<TCharacterAttr>(afsHidden);
  HiddenTextAttr->SetHidden(true);
  AutomaticTextAttr = std::make_unique<TCharacterAttr>(afsAutomatic);
  HyperlinkTextAttr = std::make_unique<TCharacterAttr>(afsHyperLink);
  HyperlinkTextAttr->SetUnderlineColor(clBlue);
  HyperlinkTextAttr->SetUnderline(tsTRUE);
  ProtectedTextAttr = std::make_unique<TCharacterAttr>(afsProtected);
  BookmarkTextAttr = std::make_unique<TCharacterAttr>(afsBookmark);
  FieldObjectTextAttr = std::make_unique<TCharacterAttr>(afsIsObject);
  BookmarkTextAttr->SetUnderlineColor(clGreen);
  BookmarkTextAttr->SetUnderline(tsTRUE);
  EditTargetEnabled = 1;
  EditOptions = wpObjectDeletion;
  // A machine whose printer list is empty measures on the screen; the reference printer's flag
  // says so before any host selects a reference device.
  if (Printer().Empty()) ReferencePrinter().NoPrinter = true;
  Header->UsedUnit = UnitIn;
  Header->RichMemory = true;
  // The tab table calls ReclaimTabStops when it runs out of entries; the callback captures this
  // engine.
  Header->OnTabOverflow = [this] { ReclaimTabStops(); };
  // The configured default size is narrowed to the attribute's one-byte size field.
  CurrentAttr.Size = static_cast<uint8_t>(EngineDefaults().DefaultFontSize);
  SetMemoryFormat(fmRichText);
  DefaultLineHeight = 16;
  // Builds the width-table cache and resets its first table, which SetCharAttr and ResetCharWidths
  // read.
  SetWidthTableCount(EngineDefaults().FontCacheSize);
  AttachmentLineHeight = 283;
  AttachmentFontSize = 11;
  Inserting = 1;
  NumberIndent = -360;
  // The store always starts with one paragraph; FirstPar is passed by reference and receives it.
  InsertParagraph(FirstPar, 40);
  wpdb_Enabled = 0;
  wpdb_CalcCharWidth = 0;
  wpdb_NoWordWrapAtSpace = 0;
  NumberStyles->ResetToDefaults();
}

TWPRTFText::~TWPRTFText() {
  try {
    // Clearing may reach the host's undo event; any failure is swallowed because the destructor
    // must not throw.
    ClearUndo();
  } catch (...) {
  }
  // Window references go first, since their entries live in Objects, which is freed below.
  ObjectWindows.clear();
  Header.reset();
  ClearHeaderFooters();
  FreeOwnedObjects();
  HeaderFooters.reset();
  Tables.reset();
  Footnotes.reset();
  Objects.reset();
  InsertPoints.reset();
  ExtraData.reset();
  FreeParagraphChain(FirstPar);
  FirstPar = nullptr;
  NumberStyles.reset();
  ProgressStack.clear();
  OwnUndoStack.reset();
}

// ---- virtual operations: the store's own behaviour ----

void TWPRTFText::SetCharAttr(PTLine line, int32_t index, uint32_t, const TAttr& attr) {
  // Only a store with edit targets disabled, an attribute array and an index inside the line's
  // capacity takes the attribute; every other call does nothing.
  if (EditTargetEnabled || !line || !line->Attrs || index < 0 || index >= line->Capacity) return;
  const TCharWidthTable& table = WidthTables.front();
  uint8_t ch = line->Text[index];
  // A tab is given the width of a space.
  if (ch == TextCodeTab) ch = ' ';
  line->Attrs[index] = attr;
  // Width, height and ascent always come from the first width table and override what the passed
  // attribute carried.
  line->Attrs[index].Width = static_cast<uint16_t>(table.Widths[ch]);
  line->Attrs[index].Height = static_cast<uint16_t>(table.LineHeight);
  line->Attrs[index].Ascent = static_cast<uint16_t>(table.Ascent);
}

void TWPRTFText::DoProtectedText(PTParagraph par, PTLine line, bool wholePar, int32_t& pos) {
  if (!OnProtectedChange || !par) return;
  // With no line, or when the whole paragraph is asked for, the handler gets the paragraph's first
  // line with id 0, and pos is unchanged.
  if (wholePar || !line) {
    OnProtectedChange(this, std::string(LineText(par->FirstLine)), 0);
    return;
  }
  // The run of characters around the position whose flags agree apart from the display styles.
  constexpr uint32_t kStyleBits = Bit(afsBold) | Bit(afsItalic) | Bit(afsHyperLink) | Bit(afsSuper) |
                                  Bit(afsSub) | Bit(afsUnderline) | Bit(afsStrikeOut);
  const int32_t len = line->Len;
  // An out-of-range position reports empty text with id 0 and leaves pos unchanged.
  if (!line->Attrs || pos < 0 || pos >= len) {
    OnProtectedChange(this, std::string(), 0);
    return;
  }
  // Example: at pos 5, where characters 2 to 8 share the same non-style flags, from stops at 2 and
  // to at 9, giving a 7-character run; a bold or italic change inside it does not split the run.
  const uint32_t flags = line->Attrs[pos].Flags & ~kStyleBits;
  int32_t from = pos;
  while (from > 0 && (line->Attrs[from - 1].Flags & ~kStyleBits) == flags) --from;
  int32_t to = pos;
  while (to < len && (line->Attrs[to].Flags & ~kStyleBits) == flags && to - from < 254) ++to;
  // An insert point directly before automatic text belongs to that text's run: the run then
  // reports the insert point's id.
  const auto isInsertPoint = [&](int32_t i) { return (line->Attrs[i].Flags & Bit(afsIsInsertpoint)) != 0; };
  const auto isAutomatic = [&](int32_t i) { return (line->Attrs[i].Flags & Bit(afsAutomatic)) != 0; };
  // Either the run takes in the insert point just before it, or, when pos is on an insert point,
  // it grows forward over the automatic run after it; only one of the two applies.
  if (isAutomatic(pos) && from > 0 && isInsertPoint(from - 1)) {
    --from;
  } else if (isInsertPoint(pos) && to < len && isAutomatic(to)) {
    const uint32_t automatic = line->Attrs[to].Flags & ~kStyleBits;
    while (to < len && (line->Attrs[to].Flags & ~kStyleBits) == automatic && to - from < 254) ++to;
  }
  // With several insert points in the run, the last one's id is reported; 0 when there is none.
  int32_t insertPointId = 0;
  for (int32_t i = from; i < to; ++i)
    if (line->Attrs[i].Flags & Bit(afsIsInsertpoint)) insertPointId = static_cast<int32_t>(line->Attrs[i].Id);
  OnProtectedChange(this, std::string(reinterpret_cast<const char*>(line->Text) + from, static_cast<size_t>(to - from)),
                    insertPointId);
  // pos ends one past the reported run.
  pos = to;
}

// The bare store paints, formats, loads and saves nothing; the painting and loading levels
// override these.
bool TWPRTFText::PaintBackground(TCanvas*, const TRect&, int32_t, int32_t, PTParagraph, PTLine) { return false; }

// Reading and appending characters have no store-level meaning; calling them on a bare store
// throws.
int TWPRTFText::GetNextChar(TAttr&, uint8_t&, TParagraph*) { throw Exception("Abstract Error"); }

void TWPRTFText::AppendChar(const TAttr&, uint8_t, const TParagraph*) { throw Exception("Abstract Error"); }

void TWPRTFText::SetCurrentAttr(const TAttr& attr) { CurrentAttr = attr; }

void TWPRTFText::Reformat(int) {}
void TWPRTFText::ReformatAll() {}
void TWPRTFText::RequestRepaint() {}

void TWPRTFText::LoadFromStream(TStream&, std::string& resultText) { resultText.clear(); }
void TWPRTFText::SaveToStream(TStream&) {}
void TWPRTFText::SaveSelectionToStream(TStream&) {}
int TWPRTFText::DeleteSelection() { return 0; }
void TWPRTFText::UpdateTextArea(int) {}
void TWPRTFText::UpdateCanvasScaling(int) {}

bool TWPRTFText::GetObjectScreenRect(TTextObj*) { return false; }
bool TWPRTFText::PlaceObjectWindow(TTextObj*) { return false; }
void TWPRTFText::RepaintObject(TWPObject*) {}
void TWPRTFText::SelectEmbeddedObject(TTextObj*) {}

void TWPRTFText::UpdateStatus(int kind) {
  if (!OnSetStatusString) return;
  std::string text;
  // 0 gives the top progress step's per-unit percentage rounded, 5 insert mode, 8 and 9 the cursor
  // in screen units, 10 and 11 local date and time, 12 and 13 the 1-based page and paragraph, 15
  // the current font name, 20 and 21 the status file and its folder; other kinds give empty text.
  switch (kind) {
    case 0:
      if (!ProgressStack.empty()) text = IntToStr(Round(ProgressStack.back().PercentPerUnit)) + "%";
      break;
    case 5:
      if (Inserting) text = "INS";
      break;
    case 8:
      text = IntToStr(LayoutToScreen(CursorX));
      break;
    case 9:
      text = IntToStr(LayoutToScreen(CursorY));
      break;
    case 10:
    case 11: {
      const std::time_t now = std::time(nullptr);
      std::tm local{};
      char buffer[64];
      // %x and %X are the locale's date and time forms; a failed conversion leaves text empty.
      if (localtime_r(&now, &local) && std::strftime(buffer, sizeof buffer, kind == 10 ? "%x" : "%X", &local))
        text = buffer;
      break;
    }
    case 12:
      if (CursorLine) text = IntToStr(CursorLine->Page + 1);
      break;
    case 13:
      if (CursorPar) text = IntToStr(CursorPar->Index + 1);
      break;
    case 15:
      text = Header->FontTable[CurrentAttr.Font];  // a byte index: always inside the table
      break;
    case 20:
      text = StatusFile;
      break;
    case 21:
      text = ExtractFilePath(StatusFile);
      break;
    default:
      break;
  }
  // Once a handler is set, it is called for every kind, with empty text when nothing applies.
  OnSetStatusString(HostComponent, kind, text, std::string());
}

void TWPRTFText::ScrollToCursor() {}
void TWPRTFText::PaginateAll() {}

// ---- Clear ----

void TWPRTFText::Clear() {
  // A busy engine ignores Clear entirely.
  if (Busy) return;
  // The first failure is kept and rethrown only after the engine is rebuilt, so a throwing list
  // still leaves a usable empty document.
  std::exception_ptr failure;
  try {
    ObjectPainted = 0;
    SetEditTarget(0);
    Tables->Clear();
    Footnotes->Clear();
    LineGrid = 0;
    NumberStyles->ResetToDefaults();
    ClearHeaderFooters();
    Header->ClearFontTable();
    ExtraData->ClearForNewDocument();
    InsertPoints->Clear();
    Objects->Clear();
    ObjectWindows.clear();
    SelObject = nullptr;
    // With KeepHeaderOnClear set, the undo history, page settings, print mode and name table
    // survive the clear.
    if (!KeepHeaderOnClear) ClearUndo();
    FreeAllParagraphs(false);
    ResetCharWidths();
    DefaultAttr = TAttr{};
    // The new default attribute keeps the current font but takes the engine's default size.
    DefaultAttr.Font = CurrentAttr.Font;
    DefaultAttr.Size = static_cast<uint8_t>(EngineDefaults().DefaultFontSize);
    ParCounter = 0;
  } catch (...) {
    failure = std::current_exception();
  }
  // Whatever failed above, the engine ends as one empty paragraph on fresh page settings.
  if (!KeepHeaderOnClear) {
    // Nothing a document set may reach the next document of a batch: not its orientation, page
    // block, header and footer printing, nor the names its paragraphs referred to.
    Header->SetLandscape(false);
    Header->Reset();
    PrintHeaderMode = DefaultPrintHeaderMode;
    NameTable.clear();
    nameIds_.clear();
    nameIdsIndexed_ = 0;
  }
  // Rich memory is off exactly when plain text was requested.
  Header->RichMemory = !PlainRequested;
  Header->ClearTabs();
  Header->RunningTabSet = 0;
  Header->NoTabRounding = false;
  // Frees the chain again for the case where the try block failed before FreeAllParagraphs ran.
  if (FirstPar) FreeAllParagraphs(false);
  FirstPar = nullptr;
  // The cursor ends at position 0 of one fresh paragraph, which is flagged for reformatting.
  InsertParagraph(FirstPar, 100);
  FirstPar->Flags |= pfNeedReformat;
  CursorPar = FirstPar;
  CursorLine = FirstPar->FirstLine;
  CursorPos = 0;
  Reformat(1);
  if (failure) std::rethrow_exception(failure);
}

void TWPRTFText::FreeAllParagraphs(bool startNew) {
  // The next document of a batch must not see this one's last page, nor its pages of floats.
  ForgetLastPage();
  FloatPagesAfterText = 0;
  FreeParagraphChain(FirstPar);
  FirstPar = nullptr;
  // Without startNew the chain stays empty and the cursor points at nothing, so a caller must
  // insert a paragraph before using the cursor.
  if (startNew) {
    InsertParagraph(FirstPar, 100);
    FirstPar->Flags |= pfNeedReformat;
  }
  CursorPar = FirstPar;
  CursorLine = FirstPar ? FirstPar->FirstLine : nullptr;
  CursorPos = 0;
  // Every selection reference is cleared because it could point into the freed chain.
  SelStartPar = SelEndPar = nullptr;
  SelStartLine = SelEndLine = nullptr;
  SelStartPos = SelEndPos = 0;
  SelCellCount = 0;
  SelObject = nullptr;
  NewEmptyPar = nullptr;
}

void TWPRTFText::FreeOwnedObjects() {
  for (auto& obj : OwnedObjects) {
    auto owned = std::move(obj);  // the entry is nil before its object goes
    owned.reset();
  }
  OwnedObjects.clear();
}

// ---- width tables and units ----

void TWPRTFText::SetWidthTableCount(int32_t n) {
  // At least one table is kept, since SetCharAttr and ResetCharWidths use the front table.
  WidthTableCount = std::max(n, 1);
  WidthTables.assign(static_cast<size_t>(WidthTableCount), TCharWidthTable{});
  ResetCharWidths();
}

void TWPRTFText::ResetCharWidths() {
  // Only the first table is reset and made current; the other tables are left as they are.
  CurrentWidthIndex = 1;
  WidthTablesUsed = 0;
  WidthTableCounter = 0;
  CurrentWidthTable = &WidthTables.front();
  *CurrentWidthTable = TCharWidthTable{};
  // Every character gets width 16, with line height 16 and ascent 14 screen pixels converted to
  // layout units.
  CurrentWidthTable->Widths.fill(16);
  CurrentWidthTable->LineHeight = ScreenToLayout(16);
  CurrentWidthTable->Ascent = ScreenToLayout(14);
}

int32_t TWPRTFText::ScreenToLayout(int32_t n) const {
  // In twips mode zoom is ignored: at 96 screen and 1440 layout pixels per inch, 16 screen pixels
  // become 240 layout units.
  if (ScreenResMode == 1) return MulDiv(n, LayoutPPI, ScreenPPI);
  if (Zooming == 100 || IgnoreZoom) return n;
  // Otherwise layout units are screen pixels at 100 percent: at zoom 200, 16 screen pixels are 8
  // layout units.
  return MulDiv(n, 100, Zooming);
}

int32_t TWPRTFText::LayoutToScreen(int32_t n) const {
  if (ScreenResMode == 1) return MulDiv(n, ScreenPPI, LayoutPPI);
  if (Zooming == 100 || IgnoreZoom) return n;
  return MulDiv(n, Zooming, 100);
}

// ---- colours and names ----

TColor TWPRTFText::IndexToColor(int32_t index) const {
  // Indexes outside 0 to 254 give 0.
  if (index < 0 || index > 254) return 0;
  const ColorTableEntry& entry = Header->ColorTable[static_cast<size_t>(index)];
  // Red is the low byte, then green, then blue: red 255, green 128, blue 0 gives 0x0080FF.
  return static_cast<TColor>(entry.Red | (entry.Green << 8) | (entry.Blue << 16));
}

int32_t TWPRTFText::ColorToIndex(TColor color) {
  // "No colour" and any colour the table cannot supply both map to index 0.
  if (color == wpNoColor) return 0;
  int32_t index = 0;
  if (!Header->FindColorIndex(color, FullColors != 0, index)) return 0;
  return index;
}

int32_t TWPRTFText::FindNameId(const std::string& name) {
  // A table shorter than what was already indexed forces a full rebuild of the lookup map.
  if (nameIdsIndexed_ > NameTable.size()) {
    nameIds_.clear();
    nameIdsIndexed_ = 0;
  }
  for (; nameIdsIndexed_ < NameTable.size(); ++nameIdsIndexed_)
    nameIds_.try_emplace(NameTable[nameIdsIndexed_], static_cast<int32_t>(nameIdsIndexed_) + 1);
  const auto it = nameIds_.find(LowerCase(name));
  return it == nameIds_.end() ? 0 : it->second;
}

int32_t TWPRTFText::NameToId(const std::string& name) {
  if (name.empty()) return 0;
  if (const int32_t id = FindNameId(name)) return id;
  // A new name is stored lower-cased, and its id is the new table size: with three names, the next
  // gets id 4.
  NameTable.push_back(LowerCase(name));
  return static_cast<int32_t>(NameTable.size());
}

std::string TWPRTFText::IdToName(int32_t id) const {
  // Ids outside 1 to the table size give an empty string.
  if (id < 1 || id > static_cast<int32_t>(NameTable.size())) return {};
  return NameTable[static_cast<size_t>(id - 1)];
}

bool TWPRTFText::IsSingleDecimalTab(PTParagraph par, PTLine line) const {
  // Only a paragraph's first line can qualify.
  if (!par || !line || par->FirstLine != line) return false;
  int decimals = 0;
  for (int i = 0; i < 64; ++i) {
    // Tabs holds 64 membership bits in 16-bit words: stop 37 is bit 5 of word 2.
    if (!(par->Tabs[i / 16] & (1u << (i % 16)))) continue;
    const TTabStopEntry& tab = Header->TabStopTable[static_cast<size_t>(i)];
    // A stop at device position 0 is not counted.
    if (tab.DevPosition != 0 && tab.Kind == tkDecimal) ++decimals;
  }
  return decimals == 1;
}

void TWPRTFText::CheckSelectionChange() {
  // With no handler, nothing is compared and LastSel stays as it was.
  if (!OnChangeSelection) return;
  const TWPSelectionState now{SelStartPar, SelEndPar, SelStartLine, SelEndLine, SelStartPos, SelEndPos, SelCellCount};
  if (now != LastSel) {
    LastSel = now;
    // SelChanged is only set here, never cleared.
    SelChanged = 1;
  }
}

void TWPRTFText::Notify(int code) {
  if (OnNotification) OnNotification(HostComponent, code);
}

// ---- undo, headers and footers, edit target ----

TWPUndoStack* TWPRTFText::GetUndoStack() {
  // A host stack takes precedence: a stack the engine made itself is dropped, together with its
  // history.
  if (ExternalUndoStack) {
    OwnUndoStack.reset();
    return ExternalUndoStack;
  }
  if (!OwnUndoStack) {
    OwnUndoStack = std::make_unique<TWPUndoStack>();
    // The stack asks the engine for whole-text snapshots and lets it prepare for and finish
    // every step that holds its snapshots.
    OwnUndoStack->SetManager(HostComponent, {[this] { return TakeSnapshot(); }, [this] { BeforeApplyUndo(); },
                                             [this] { AfterApplyUndo(); }});
    // A snapshot added to the engine's own stack reaches the host's undo-change event.
    OwnUndoStack->OnChange = [this](TWPUndoStack*) { NotifyUndoChange(); };
  }
  return OwnUndoStack.get();
}

void TWPRTFText::ClearUndo() {
  // The engine's own stack is cleared whole unless it is locked; a host stack loses only this
  // host's entries, and only when not locked for it.
  TWPUndoStack* stack = OwnUndoStack ? OwnUndoStack.get() : ExternalUndoStack;
  if (OwnUndoStack) {
    if (!stack->IsLocked()) stack->Clear();
  } else if (stack && !stack->IsLockedFor(HostComponent)) {
    stack->ClearHost(HostComponent);  // a shared stack keeps the other hosts' history
  }
  // The undo-change event fires even when nothing was cleared, unless undo reporting is
  // suppressed.
  if (!UndoSuppressed && OnUndoChange && stack) OnUndoChange(HostComponent, stack);
}

}  // namespace kelvra
