// The RTF reader's structures around the text: headers and footers read into chains of their own,
// fields (references, hyperlinks, symbols, merge fields), insert points, bookmarks, footnotes and
// the document information.
#include <algorithm>
#include <cstring>
#include <memory>

#include "model/extra_data.h"
#include "model/header_footers.h"
#include "model/id_lists.h"
#include "model/rtf_text.h"
#include "model/text_objects.h"
#include "platform/scoped_value.h"
#include "platform/text.h"
#include "readers/rtf/rtf_reader.h"

#include "model/field_objects.h"

namespace kelvra {

namespace {

// Bounds on texts a hostile document could grow without end.
constexpr size_t kMaxInstruction = 32 * 1024;
constexpr size_t kMaxName = 255;
constexpr size_t kMaxInfoValue = 64 * 1024;
constexpr size_t kMaxFootnoteText = 64 * 1024;

// Paragraph flags a header or footer chain's first paragraph does not take from the template.
constexpr uint32_t kHeaderFlagsCleared = pfNoLines | pfProtected | pfMergeFirst | pfMergeLast | pfNoWordWrap;

constexpr const char* kInfoNames[] = {"Title", "Subject", "Author", "Keywords", "Operator", "DocComm"};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The first word of s (after blanks) as written; rest receives what follows it.
std::string FirstWord(const std::string& s, std::string& rest) {
  size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  size_t e = i;
  while (e < s.size() && static_cast<unsigned char>(s[e]) > ' ') ++e;
  rest = s.substr(e);
  return s.substr(i, e - i);
}

size_t SkipBlanks(const std::string& s, size_t i) {
  while (i < s.size() && IsBlank(s[i])) ++i;
  return i;
}

// A quoted text at i (a doubled quote stands for one quote) or, unquoted, up to a blank.
std::string NameAt(const std::string& s, size_t i, bool quotedOnly) {
  i = SkipBlanks(s, i);
  std::string out;
  if (i < s.size() && s[i] == '"') {
    size_t end = i;
    return QuotedTextAt(s, i, end);
  }
  if (quotedOnly) return out;
  while (i < s.size() && static_cast<unsigned char>(s[i]) > ' ') out.push_back(s[i++]);
  return out;
}

// The fields whose text the layout computes (page numbers and counts, date and time, paragraph
// numbers).
bool IsComputedField(const std::string& upperName) {
  static constexpr const char* kComputed[] = {"PAGE", "NEXTPAGE", "PRIORPAGE", "NUMPAGES", "DATE", "TIME", "PARNUM"};
  return std::any_of(std::begin(kComputed), std::end(kComputed), [&](const char* n) { return upperName == n; });
}

}  // namespace

std::string LinkedPictureName(const std::string& rest) {
  size_t i = SkipBlanks(rest, 0);
  // One switch directly before the name is passed over (its word, then the blanks after it).
  if (i < rest.size() && rest[i] != '"') {
    size_t e = i;
    while (e < rest.size() && !IsBlank(rest[e])) ++e;
    const size_t next = SkipBlanks(rest, e);
    if (next < rest.size() && e > i && rest[i] == '\\') i = next;
  }
  std::string raw;
  if (i < rest.size() && rest[i] == '"') {
    for (++i; i < rest.size() && rest[i] != '"'; ++i) raw.push_back(rest[i]);
  } else {
    for (; i < rest.size() && !IsBlank(rest[i]); ++i) raw.push_back(rest[i]);
  }
  // Paths come with their backslashes doubled (or more): a run stands for one.
  std::string name;
  for (char c : raw)
    if (c != '\\' || name.empty() || name.back() != '\\') name.push_back(c);
  return name;
}

uint8_t TWPRtfReader::StateAroundInstruction() const {
  // While the instruction's group is still open, what the field inserts belongs to the text
  // around it.
  return FState == rdsFieldInstruction && !FGroups.Empty() ? FGroups.Top().State : FState;
}

void TWPRtfReader::InsertLinkedPicture(const std::string& fileName) {
  // The picture a native object was just read for is that object's alternative.
  if (FNativeObjectRead || fileName.empty()) return;
  FPicture.FileName = fileName;
  const TRestore<bool> including(FIncludingPicture, true);
  const TRestore<uint8_t> state(FState, StateAroundInstruction());
  ReadPicture(fileName, FPicture.GoalWidth, FPicture.GoalHeight);
  FPicture.FileName.clear();
  FPicture.GoalWidth = 0;
  FPicture.GoalHeight = 0;
}

void TWPRtfReader::ResetStructureState() {
  FCells.fill(TCellDef{});
  FBoundaries = FCellCount = FCellIndex = FAccWidth = FMaxBoundary = 0;
  FCellsBeforeDefinition = 0;
  FRowAlign = 0;
  FRowLeft = FCellGap = FLeftPos = FRightGap = 0;
  FTableId = FPendingTableId = 0;
  FTableName.clear();
  FPendingTableName.clear();
  FTblLeft = FTblRight = 0;
  FCellBordersSeen = false;
  FRowStarted = false;
  FCellBorderSide = 0;
  FCellNamedSides = 0;
  FHFSaved = {};
  FInHeaderFooter = false;
  FHFRange = 0;
  FHFChain = nullptr;
  FHFDepth = -1;
  FSpecialRanges = false;
  FFields.clear();
  FInstruction.clear();
  FFieldSwitches.clear();
  FQuoted = FEscape = FSwitchLetterNext = false;
  FFieldAttr = TAttr{};
  FFieldFormat.clear();
  FIncludingPicture = false;
  FCurrentInsertPoint = 0;
  FBookmarkName.clear();
  FBookmarkStart = false;
  FFootnoteId = 0;
  FFootnoteMark.clear();
  FInfoName.clear();
  FInfoValue.clear();
  FPropType = 0;
}

// ---------------------------------------------------------------------------------------------
// Keywords

bool TWPRtfReader::ApplyFieldProperty(int32_t id, int32_t parameter) {
  switch (id) {
    case rprWpspecialhf:
      FSpecialRanges = true;
      return true;
    case rprWpprheadfoot:
      // Only when the caller lets documents decide where their headers and footers print; a
      // number that names no such setting leaves it alone.
      if ((Header->LoadOptions & Bit(loPrintHeaderFooterParameter)) && parameter >= 0 && parameter <= 3)
        Engine->PrintHeaderMode = static_cast<uint8_t>(parameter);
      return true;
    case rprProptype:
      FPropType = parameter;
      return true;
    case rprWpfnnr:
      if (TWPFootnote* note = Engine->Footnotes->GetData(FFootnoteId)) note->Number = parameter;
      return true;
    case rprDateField: {
      if (!KeepsAttributes() || !CurrentPar) return true;
      static constexpr const char* kNames[] = {"", "DATE", "DATE", "DATE", "TIME", "PAGE"};
      if (parameter < 1 || parameter > 5) return true;
      FInstruction = kNames[parameter];
      FFieldAttr = CurrentAttr;
      ReadField();
      FInstruction.clear();
      return true;
    }
    case rprInspnt: {
      if (!CurrentPar || !ChangesCurrentParagraph()) return true;
      if (parameter == 0) {
        CurrentAttr.Flags &= ~Bit(afsIsInsertpoint);
        CurrentAttr.Id = 0;
        return true;
      }
      const std::string name = "TAG" + std::to_string(parameter);
      TWPInsertpointList& points = *Engine->InsertPoints;
      int32_t ip = points.FindName(name);
      if (ip == 0) ip = points.Add(name, "", "", 0);
      CurrentAttr.Flags |= Bit(afsIsInsertpoint);
      CurrentAttr.Flags &= ~Bit(afsAutomatic);
      CurrentAttr.Id = static_cast<uint32_t>(ip);
      TRtfScanner::InsertRtfChar('%');
      FCurrentInsertPoint = ip;
      return true;
    }
    case rprChftn: {
      // The footnote's reference mark: its number, which the footnote that follows takes as its
      // mark, so that no character of the text before it has to stand in for the mark. Inside
      // the footnote's own text the mark is not repeated.
      if (!HoldsDocumentText(FState) || !KeepsAttributes()) return true;
      for (char digit : std::to_string(Engine->Footnotes->Count() + 1)) HandleDestinationText(digit);
      return true;
    }
    case rprInaut:
      if (parameter != 0) {
        CurrentAttr.Flags |= Bit(afsAutomatic);
        CurrentAttr.Flags &= ~Bit(afsIsInsertpoint);
      } else {
        CurrentAttr.Flags &= ~Bit(afsAutomatic);
      }
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Destinations

bool TWPRtfReader::BeginStructureDestination(int32_t id, int32_t value, uint8_t& result) {
  result = rrContinue;
  switch (id) {
    case rdstHeader:
    case rdstFooter: {
      const bool header = id == rdstHeader;
      const bool seen = header ? FHeaderHasText : FFooterHasText;
      // Outside every group a header has no group whose end would end it: the keyword is
      // ignored, and its text is body text as any text before the document's first brace.
      if (GroupDepth() == 0) return true;
      const bool take = !FInHeaderFooter && !Inserting && !(Header->LoadOptions & Bit(loIgnoreHeaderFooter)) &&
                        (!seen || PageCopy.TitlePage || PageCopy.FacingPages || FSpecialRanges);
      if (!take || !CurrentPar) {
        FState = rdsSkip;
        return true;
      }
      uint8_t range = wpraOnAllPages;
      if (value == 'f') {
        range = PageCopy.TitlePage ? wpraOnFirstPage : wpraOnAllPages;
      } else if (value == 'l') {
        range = FSpecialRanges ? wpraNotOnFirstAndLastPages : PageCopy.FacingPages ? wpraOnEvenPages : wpraOnAllPages;
      } else if (value == 'r') {
        range = FSpecialRanges ? wpraOnLastPage : PageCopy.FacingPages ? wpraOnOddPages : wpraOnAllPages;
      }
      FHFSaved = {CurrentPar, CurrentLine, LineCount, ParCount};
      FHFSavedIndex = ParIndex;
      FHFSavedInserted = TextInserted;
      PTParagraph par = nullptr;
      Engine->InsertParagraph(par, FirstLineCapacity > 0 ? FirstLineCapacity : 60);
      const PTLine ownLine = par->FirstLine;
      const uint32_t ownId = par->UniqueId;
      *par = ParTemplate;
      par->FirstLine = ownLine;
      par->UniqueId = ownId;
      par->Next = par->Prev = nullptr;
      par->Attachments = nullptr;
      par->CellInfo = nullptr;
      par->Index = 0;
      par->Flags &= ~kHeaderFlagsCleared;
      par->Flags |= pfNeedReformat;
      CurrentPar = par;
      CurrentLine = par->FirstLine;
      LineCount = 0;
      ParCount = 0;
      ParIndex = 0;
      TextInserted = false;
      FHFChain = par;
      FHFRange = range;
      FHFDepth = GroupDepth();
      FHFIsHeader = header;
      FInHeaderFooter = true;
      FState = header ? rdsHeader : rdsFooter;
      return true;
    }
    case rdstWptable:
      FPendingTableName.clear();
      FTblLeft = FTblRight = 0;
      return false;
    case rdstBkmkstart:
    case rdstBkmkend:
      FBookmarkName.clear();
      FBookmarkStart = id == rdstBkmkstart;
      return false;
    case rdstField:
      // Fields nested deeper than any document nests them are read as part of the one around.
      if (KeepsAttributes() && FFields.size() < kMaxOpenFields) {
        TOpenField field;
        field.Depth = GroupDepth();
        FFields.push_back(std::move(field));
      }
      return false;
    case rdstFldinst:
      if (KeepsAttributes()) {
        FInstruction.clear();
        FFieldSwitches.clear();
        FQuoted = FEscape = FSwitchLetterNext = false;
        FFieldAttr = CurrentAttr;
      }
      return false;
    case rdstWpfldfrm:
      FFieldFormat.clear();
      return false;
    case rdstFootnote:
      if (FState != rdsSkip && KeepsAttributes()) {
        FFootnoteId = Engine->Footnotes->Add("", '#', 1);
        TWPFootnote& note = *Engine->Footnotes->GetData(FFootnoteId);
        if (CurrentLine && LineCount > 0) {
          const int32_t at = LineCount - 1;
          const uint8_t mark = CurrentLine->Text[at];
          TAttr* entry = CurrentLine->Attrs ? &CurrentLine->Attrs[at] : nullptr;
          // An object code before the footnote keeps its object id: the footnote then has no mark.
          if (entry && (entry->Flags & Bit(afsIsObject))) {
            note.Flag = '?';
          } else {
            note.Flag = mark;
            if (entry) {
              entry->Flags |= Bit(afsIsFootnote);
              entry->Flags &= ~Bit(afsSuper);
              entry->Id = static_cast<uint32_t>(FFootnoteId);
            }
          }
        } else {
          note.Flag = '?';
        }
        FFootnoteMark.assign(1, static_cast<char>(note.Flag));
      }
      return false;
    case rdstInfoItem:
      FInfoValue.clear();
      if (value >= 0 && value < 6) {
        FInfoName = kInfoNames[value];
      } else if (value != 1000) {
        FInfoName.clear();
      }
      return false;
    case rdstPropname:
      FInfoName.clear();
      return false;
    default:
      return false;
  }
}

void TWPRtfReader::BeginInfoItem(std::string_view name) {
  FInfoName.assign(name.substr(0, kMaxName));
  FInfoValue.clear();
}

bool TWPRtfReader::StructureText(int32_t ch) {
  if (ch < 0 || ch > 255) return FState == rdsFieldInstruction;
  const char c = static_cast<char>(ch);
  switch (FState) {
    case rdsFieldInstruction:
      if (FInstruction.size() >= kMaxInstruction) return true;
      if (FEscape) {
        if (ch > 32) {
          // The switch is dropped from the text; its letter and place are kept.
          if (FSwitchLetterNext) FFieldSwitches.push_back({c, FInstruction.size()});
          FSwitchLetterNext = false;
          return true;
        }
        FEscape = false;
      }
      if (c == '"') {
        FQuoted = !FQuoted;
      } else if (ch <= 32 && FInstruction.empty()) {
        return true;
      } else if (c == '\\' && !FQuoted) {
        FEscape = true;
        FSwitchLetterNext = true;
        return true;
      }
      FInstruction.push_back(c);
      return true;
    case rdsFieldFormat:
      if (FFieldFormat.size() < kMaxName) FFieldFormat.push_back(c);
      return true;
    case rdsBookmarkName:
      if (FBookmarkName.size() < kMaxName && ch >= 32) FBookmarkName.push_back(c);
      return true;
    case rdsTableName:
      if (FPendingTableName.size() < kMaxName) FPendingTableName.push_back(c);
      return true;
    case rdsMergeParName:
      return true;
    case rdsCellName:
    case rdsCellComment:
      if (CurrentPar) {
        TCellInfo& info = Engine->GetCellInfo(CurrentPar);
        std::string& text = FState == rdsCellName ? info.CellName : info.CellComment;
        if (text.size() < kMaxName) text.push_back(c);
        CurrentPar->Flags |= pfTableCell;
      }
      return true;
    case rdsPropName:
      if (FInfoName.size() < kMaxName) FInfoName.push_back(c);
      return true;
    case rdsInfoValue:
      if (FInfoValue.empty() && ch <= 32) return true;
      if (FInfoValue.size() < kMaxInfoValue) FInfoValue.push_back(c);
      return true;
    case rdsFootnote: {
      TWPFootnote* note = Engine->Footnotes->GetData(FFootnoteId);
      if (!note || c == '\t' || note->Text.size() >= kMaxFootnoteText) return true;
      if (note->Text.empty()) {
        if (c == ' ') return true;
        // The note's text often repeats its mark first.
        if (!FFootnoteMark.empty() && c == FFootnoteMark[0]) {
          FFootnoteMark.clear();
          return true;
        }
      }
      note->Text.push_back(c);
      return true;
    }
    default:
      return false;
  }
}

void TWPRtfReader::EndStructureDestination(uint8_t state) {
  switch (state) {
    case rdsHeader:
    case rdsFooter:
      if (FInHeaderFooter) EndHeaderFooter(state == rdsHeader);
      break;
    case rdsFieldInstruction: {
      if (TOpenField* field = CurrentField()) field->Hyperlink = false;
      const TAttr saved = CurrentAttr;
      CurrentAttr = FFieldAttr;
      ReadField();
      // The field may have inserted with the field attribute; the text goes on with its own.
      CurrentAttr = saved;
      FInstruction.clear();
      break;
    }
    case rdsBookmarkName:
      EndBookmark();
      break;
    case rdsInfoValue:
      EndInfoValue();
      break;
    case rdsTableName:
      FPendingTableId = NewReadTable(FPendingTableName, FTblLeft, FTblRight, 0);
      break;
    case rdsFootnote:
      FFootnoteMark.clear();
      break;
    default:
      break;
  }
}

void TWPRtfReader::EndField() {
  TOpenField field = std::move(FFields.back());
  FFields.pop_back();
  if (!field.LinkedPicture.empty() && !field.ResultHasObject) InsertLinkedPicture(field.LinkedPicture);
  if (!field.Hyperlink) return;
  // The target follows the result as hidden text, which the link painting reads.
  TAttr hidden = CurrentAttr;
  hidden.Flags |= Bit(afsHidden);
  hidden.Flags &= ~Bit(afsHyperLink);
  for (char c : field.HyperlinkTarget) InsertCharWith(static_cast<uint8_t>(c), hidden);
}

bool TWPRtfReader::EndsParagraphs(uint8_t state) const {
  if (TRtfScanner::EndsParagraphs(state)) return true;
  // The result of a field that shows its text may hold whole paragraphs (a table of contents).
  if (state != rdsFieldResult || FFields.empty()) return false;
  const TOpenField& field = FFields.back();
  return field.ShowsResult || field.Hyperlink;
}

void TWPRtfReader::EndHeaderFooter(bool header) {
  PTParagraph chain = FHFChain;
  PTParagraph last = TWPRTFText::LastParagraph(chain);
  if (!TextInserted && last && last != chain && !(last->Flags & pfTableCell) &&
      (!last->FirstLine || (last->FirstLine->Len == 0 && !last->FirstLine->Next))) {
    Engine->FreeParagraph(last);
  }
  for (PTParagraph p = chain; p; p = p->Next) {
    p->Flags |= pfNeedReformat;
    if (p->IndentRight < 0) p->IndentRight = 0;
  }
  CurrentPar = FHFSaved.Par;
  CurrentLine = FHFSaved.Line;
  LineCount = FHFSaved.LineCount;
  ParCount = FHFSaved.ParCount;
  ParIndex = FHFSavedIndex;
  TextInserted = FHFSavedInserted;
  FHFSaved = {};
  FHFChain = nullptr;
  FInHeaderFooter = false;
  if (TWPSpecialTextProperty* item = Engine->FindOrAddHeaderFooter(FHFRange, header ? wpIsHeader : wpIsFooter)) {
    item->SetParagraphs(chain);
  } else {
    Engine->FreeParagraphChain(chain);
  }
}

void TWPRtfReader::GiveTitlePageItsOwnHeaderFooter() {
  if (!PageCopy.TitlePage || Inserting || (Header->LoadOptions & Bit(loIgnoreHeaderFooter))) return;
  // A title page has a header and footer of its own: where the document gives it none, it has
  // none, rather than the running one.
  for (const uint8_t kind : {uint8_t{wpIsHeader}, uint8_t{wpIsFooter}}) {
    bool running = false;
    for (int i = 0; i < Engine->GetHeaderFooterCount(); ++i) {
      const TWPSpecialTextProperty* item = Engine->HeaderFooters->Items(i);
      if (item->Kind == kind && item->Range != wpraOnFirstPage && item->Range != wpraIgnored) running = true;
    }
    if (running && !Engine->FindHeaderFooter(wpraOnFirstPage, kind)) Engine->FindOrAddHeaderFooter(wpraOnFirstPage, kind);
  }
}

void TWPRtfReader::AbandonHeaderFooter() {
  if (!FInHeaderFooter) return;
  PTParagraph chain = FHFChain;
  CurrentPar = FHFSaved.Par;
  CurrentLine = FHFSaved.Line;
  LineCount = FHFSaved.LineCount;
  ParCount = FHFSaved.ParCount;
  ParIndex = FHFSavedIndex;
  FHFSaved = {};
  FHFChain = nullptr;
  FInHeaderFooter = false;
  Engine->FreeParagraphChain(chain);
}

void TWPRtfReader::EndBookmark() {
  if (FBookmarkName.empty() || !CurrentPar || !KeepsAttributes()) return;
  int32_t id = 0;
  InsertTextObject(TextObjTypeBookmark, 0, id, true, !FBookmarkStart, true, "", FBookmarkName);
  FBookmarkName.clear();
}

void TWPRtfReader::EndInfoValue() {
  if (FInfoName.empty()) return;
  TWPRTFExtraDataCollection& data = *Engine->ExtraData;
  TWPRTFExtraDataItem* item = data.FindItem(FInfoName, TWPRTFExtraDataCollection::kTextMode);
  if (item && !(item->Options & Bit(wpxLoadFromRTF))) item = nullptr;
  else if (!item && !(Header->LoadOptions & Bit(loDontAddRTFVariables))) item = &data.Add();
  if (item) {
    item->Name = FInfoName;
    item->Mode = TWPRTFExtraDataCollection::kTextMode;
    item->Text = FInfoValue;
    switch (FPropType) {
      case 3:
        item->SubType = wpxNumber;
        break;
      case 11:
        item->SubType = wpxBoolean;
        break;
      case 30:
        item->SubType = wpxString;
        break;
      case 64:
        item->SubType = wpxDate;
        break;
      default:
        item->SubType = wpxDefault;
        break;
    }
  }
  FInfoValue.clear();
}

// ---------------------------------------------------------------------------------------------
// Fields

void TWPRtfReader::InsertCharWith(int32_t ch, const TAttr& attr) {
  const TAttr saved = CurrentAttr;
  CurrentAttr = attr;
  try {
    TRtfScanner::InsertRtfChar(ch);
  } catch (...) {
    CurrentAttr = saved;
    throw;
  }
  CurrentAttr = saved;
}

void TWPRtfReader::InsertRtfChar(int32_t ch) {
  if (FSuppressNumberText && HoldsDocumentText(FState)) return;
  if (FState != rdsFieldResult || FInNumberingDefinition || FInStylesheet) {
    TRtfScanner::InsertRtfChar(ch);
    return;
  }
  FTextInserted = true;
  TOpenField* field = CurrentField();
  if (!field) {
    TRtfScanner::InsertRtfChar(ch);  // a result without its field (a stray "fldrslt")
  } else if (field->Hyperlink) {
    TAttr attr = CurrentAttr;
    attr.Flags |= Bit(afsHyperLink);
    InsertCharWith(ch, attr);
  } else if (field->PendingInsertPoint) {
    if (ch < 1 || ch > 255 || ch == 10 || ch == 13) return;
    TAttr attr = CurrentAttr;
    attr.Id = static_cast<uint32_t>(field->PendingInsertPoint);
    if (field->PendingFirst) {
      attr.Flags |= Bit(afsIsInsertpoint);
      attr.Flags &= ~Bit(afsAutomatic);
      field->PendingFirst = false;
    } else {
      attr.Flags |= Bit(afsAutomatic);
      attr.Flags &= ~Bit(afsIsInsertpoint);
    }
    InsertCharWith(ch, attr);
  } else if (field->ShowsResult) {
    TRtfScanner::InsertRtfChar(ch);
  }
  // A field the layout computes shows its own text: its cached result is dropped.
}

void TWPRtfReader::ReadField() {
  std::string rest;
  const std::string name = FirstWord(FInstruction, rest);
  const std::string word = UpperCase(name);
  if (word.empty() || !CurrentPar) return;
  TOpenField* open = CurrentField();
  if (word == "PRIVATE") return;
  if (word == "PAGEREF") {
    int32_t id = 0;
    // Cut as the bookmark's own name is, so that a long name still finds its bookmark.
    InsertTextObject(TextObjTypePageRef, 0, id, false, false, false, FFieldFormat,
                     NameAt(rest, 0, false).substr(0, kMaxName));
    FFieldFormat.clear();
    return;
  }
  if (word == "HYPERLINK") {
    if (!open) return;
    open->HyperlinkTarget = HyperlinkTarget(FInstruction, FInstruction.size() - rest.size(), FFieldSwitches);
    open->Hyperlink = true;
    return;
  }
  if (word == "SYMBOL") {
    size_t i = SkipBlanks(rest, 0);
    int32_t code = 0;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') {
      code = std::min(code * 10 + (rest[i] - '0'), 100000);
      ++i;
    }
    const auto skipBlanksQuotes = [&] {
      while (i < rest.size() && (IsBlank(rest[i]) || rest[i] == '"')) ++i;
    };
    skipBlanksQuotes();
    if (i < rest.size() && rest[i] == '\\') {
      ++i;
      if (i < rest.size() && rest[i] == 'f') ++i;
      skipBlanksQuotes();
    }
    std::string font;
    while (i < rest.size() && rest[i] != '"') font.push_back(rest[i++]);
    skipBlanksQuotes();
    int32_t size = 0;
    if (i + 1 < rest.size() && rest[i] == '\\' && rest[i + 1] == 's') {
      i = SkipBlanks(rest, i + 2);
      while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') {
        size = std::min(size * 10 + (rest[i] - '0'), 255);
        ++i;
      }
    }
    const TAttr saved = CurrentAttr;
    if (!font.empty()) {
      const int32_t index = Header->GetFontIndexAnyCharset(font);
      if (index >= 0) {
        CurrentAttr.Font = static_cast<uint8_t>(index);
        KeepFace(index);
      }
    }
    if (size > 0) CurrentAttr.Size = static_cast<uint8_t>(size);
    if (code > 0 && code < 256) {
      const TRestore<uint8_t> state(FState, StateAroundInstruction());
      TRtfScanner::InsertRtfChar(code);
    }
    CurrentAttr.Font = saved.Font;
    CurrentAttr.Size = saved.Size;
    return;
  }
  if (word == "MERGEFIELD") {
    const std::string field = NameAt(rest, 0, false);
    if (field.empty()) return;
    TWPInsertpointList& points = *Engine->InsertPoints;
    int32_t ip = points.FindName(field);
    if (ip == 0) ip = points.Add(field, "", "", 0);
    if (open) {
      open->PendingInsertPoint = ip;
      open->PendingFirst = true;
    }
    return;
  }
  if (word == "INCLUDEPICTURE" || word == "IMPORT") {
    // The picture a native object was just read for is that object's alternative.
    const std::string file = FNativeObjectRead ? std::string() : LinkedPictureName(rest);
    if (open) {
      // Writers store the picture in the result as well: inserting both would show it twice.
      open->LinkedPicture = file;
      FPicture.GoalWidth = 0;
      FPicture.GoalHeight = 0;
    } else {
      InsertLinkedPicture(file);
    }
    return;
  }
  if (!IsComputedField(word)) {
    // A value this system does not compute (document properties, sequence numbers,
    // references, tables of contents, form fields): the result the writer stored is the text.
    // A reference with "\h" links to the bookmark it names.
    if (!open) return;
    open->ShowsResult = true;
    const bool linked = std::any_of(FFieldSwitches.begin(), FFieldSwitches.end(),
                                    [](const TFieldSwitch& sw) { return sw.Letter == 'h'; });
    if (word == "REF" && linked) {
      const std::string bookmark = NameAt(rest, 0, false).substr(0, kMaxName);
      if (!bookmark.empty()) {
        open->Hyperlink = true;
        open->HyperlinkTarget = "#" + bookmark;
      }
    }
    return;
  }
  // A computed field is a field object: its name, and its mask (quoted, or up to a control
  // character).
  size_t i = SkipBlanks(rest, 0);
  std::string mask;
  if (i < rest.size() && rest[i] == '"') {
    mask = NameAt(rest, i, true);
  } else {
    while (i < rest.size() && static_cast<unsigned char>(rest[i]) >= 32) mask.push_back(rest[i++]);
  }
  auto field = std::make_shared<TWPObjectField>();
  field->FieldName = name;
  field->FieldMask = mask;
  Engine->Objects->AddObject(field);
  WithObjectAttr(Engine->Objects->CurrentId(), [&] { InsertObjectChar(TextCodeObject); });
}

}  // namespace kelvra
