#include "readers/rtf/rtf_reader.h"

#include <algorithm>
#include <cstring>

#include "model/engine_defaults.h"
#include "model/engine_texts.h"
#include "model/rtf_text.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "readers/reader_classes.h"

namespace kelvra {

namespace {

// Paragraph flags a paragraph of its own must not take over from the template.
constexpr uint32_t kFlagsNotCopied = pfNoLines | pfProtected | pfMergeFirst | pfMergeLast;

// The paragraph properties that pass from the template to a paragraph that ends or begins.
void TakeTemplate(TParagraph& par, const TParagraph& tpl, bool withRightIndent) {
  par.Align = tpl.Align;
  par.IndentLeft = tpl.IndentLeft;
  par.IndentFirst = tpl.IndentFirst;
  if (withRightIndent) par.IndentRight = tpl.IndentRight;
  par.SpaceBefore = tpl.SpaceBefore;
  par.SpaceAfter = tpl.SpaceAfter;
  par.SpaceBetween = tpl.SpaceBetween;
  par.Color = tpl.Color;
  par.Shading = tpl.Shading;
  std::memcpy(par.Tabs, tpl.Tabs, sizeof par.Tabs);
  CopyBorders(par, tpl);
}

}  // namespace

bool TWPRtfReader::KeepsAttributes() const { return Engine && Engine->KeepsAttrs(); }

TAttr TWPRtfReader::StoreRtfChar(uint8_t ch) {
  if (PendingChar) {
    const uint8_t pending = PendingChar;
    PendingChar = 0;
    InsertObjectChar(pending);
  }
  TextInserted = true;
  // A full line continues in a new line record of the same paragraph.
  if (!CurrentLine || LineCount > static_cast<int32_t>(CurrentLine->Capacity) - 4) {
    PTLine line = CurrentLine;
    Engine->InsertLine(line, FirstLineCapacity > 0 ? FirstLineCapacity : 6);
    if (!CurrentLine && CurrentPar && !CurrentPar->FirstLine) CurrentPar->FirstLine = line;
    CurrentLine = line;
    LineCount = 0;
    if (CurrentPar) CurrentPar->Flags |= pfNeedReformat;
  }
  CurrentLine->Text[LineCount] = ch;
  TAttr entry = CurrentAttr;
  if (CurrentLine->Attrs) {
    const TLoadOptions options = Header->LoadOptions;
    if (options & Bit(loIgnoreFonts)) CurrentAttr.Font = LoadFontNr;
    if (options & Bit(loIgnoreFontSize)) CurrentAttr.Size = LoadFontSize;
    entry = CurrentAttr;
    if (ch == TextCodeObject) entry.Flags |= Bit(afsIsObject);
    if (FHyphenNext || HyphenNext) {
      entry.Flags |= Bit(afsHyphen);
      FHyphenNext = false;
      HyphenNext = false;
    }
    CurrentLine->Attrs[LineCount] = entry;
  }
  ++LineCount;
  ++ParCount;
  CurrentLine->Text[LineCount] = 0;
  CurrentLine->Len = static_cast<uint16_t>(LineCount);
  return entry;
}

void TWPRtfReader::ParagraphEnd(int32_t id) {
  TextInserted = false;
  const bool pageBreak = id == rprPage;
  if (pageBreak && (CurrentLineEmpty() || FInTable)) {
    // A page break at the start of a paragraph marks it instead of making another one; in a
    // table row it cannot split the row's cells and moves to the row's first cell.
    MarkPageBreakBefore();
    return;
  }
  if (id == rprPar && FInTable) {
    FCellParMark = {true, GroupDepth(), ParTemplate};
    InsertRtfChar(rchLine);
    return;
  }
  TParagraph& ending = *CurrentPar;
  // A cell keeps its own right indent: the row's cells share one template.
  TakeTemplate(ending, ParTemplate, !FInTable);
  ending.Number = ParTemplate.Number;
  ending.NumLevel = ParTemplate.NumLevel;
  TrimParagraphLines();
  ending.EndAttr = CurrentAttr;
  ParIndex = ending.Index;

  PTParagraph par = CurrentPar;
  Engine->InsertParagraph(par, Engine->LineGrid ? 400 : (FirstLineCapacity > 0 ? FirstLineCapacity : 6));
  par->Index = ++ParIndex;
  par->Flags = pfNeedReformat;
  par->EndAttr = CurrentAttr;
  TakeTemplate(*par, ParTemplate, true);
  if (pageBreak) par->Flags |= pfPageBreakBefore;
  CurrentPar = par;
  CurrentLine = par->FirstLine;
  LineCount = 0;
  ParCount = 0;
  PendingChar = 0;
  FTabSetBegun = false;
}

void TWPRtfReader::TakeTemplateWhileEmpty() {
  if (!CurrentPar || !CurrentLineEmpty()) return;
  CurrentPar->Color = ParTemplate.Color;
  CurrentPar->Shading = ParTemplate.Shading;
  CurrentPar->Number = ParTemplate.Number;
  CurrentPar->NumLevel = ParTemplate.NumLevel;
}

void TWPRtfReader::FinishParagraphs(PTParagraph first) {
  for (PTParagraph par = first; par; par = par->Next) {
    par->Flags |= pfNeedReformat;
    if (par->IndentRight < 0) par->IndentRight = 0;
  }
}

void TWPRtfReader::SkipByteOrderMark() {
  // Editors that save as UTF-8 put the mark before "{\rtf"; it is no text of the document.
  static constexpr uint8_t kMark[] = {0xEF, 0xBB, 0xBF};
  SyncStreamPosition();
  const int64_t at = Stream->Position();
  uint8_t bytes[sizeof kMark] = {};
  if (Stream->Read(bytes, sizeof bytes) != static_cast<int64_t>(sizeof bytes) ||
      !std::equal(std::begin(bytes), std::end(bytes), std::begin(kMark)))
    Stream->SetPosition(at);
}

int TWPRtfReader::ReadFromStream(TStream& stream, PTParagraph& first) {
  FHeaderHasText = false;
  FFooterHasText = false;
  Status = 0;
  StopReason.clear();
  PendingChar = 0;
  if (!Header || !Engine) throw EWPEngineModeError(GetVCLString(meWrongArgumentError));

  // The page settings are changed on a copy that holds portrait values.
  const bool takesPageSize = !Inserting && !(Header->LoadOptions & Bit(loIgnorePageSize));
  PageCopy = Header->PageBlock;
  if (takesPageSize && PageCopy.Landscape) {
    std::swap(PageCopy.Width, PageCopy.Height);
    PageCopy.Landscape = false;
  }
  Engine->LineGrid = 0;
  const bool attachedHere = Stream == nullptr;
  if (attachedHere) AttachStream(&stream);

  const int64_t left = std::max<int64_t>(0, Stream->Size() - Stream->Position());
  Engine->BeginProgress(static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX)));
  CurrentAttr.Size = static_cast<uint8_t>(EngineDefaults().DefaultFontSize);
  CurrentAttr.Color = 0;
  CurrentAttr.BGColor = 0;

  first = nullptr;
  ResetTableState();
  ResetStructureState();
  try {
    if (!CurrentPar) {
      PTParagraph par = nullptr;
      Engine->InsertParagraph(par, 400);
      const PTLine ownLine = par->FirstLine;
      const uint32_t ownId = par->UniqueId;
      *par = ParTemplate;
      par->FirstLine = ownLine;
      par->UniqueId = ownId;
      par->Next = nullptr;
      par->Prev = nullptr;
      par->Attachments = nullptr;
      par->CellInfo = nullptr;
      par->Flags &= ~kFlagsNotCopied;
      par->Index = ParIndex;
      CurrentPar = par;
      FTabSetBegun = false;
    } else {
      FTabSetBegun = true;
    }
    CurrentLine = CurrentPar->FirstLine;
    LineCount = CurrentLine ? CurrentLine->Len : 0;
    ParCount = 0;
    FirstLineCapacity = 60;
    if (CurrentLine && CurrentLine->Capacity < 400) Engine->SetLineCapacity(CurrentLine, 400);
    first = CurrentPar;

    SkipByteOrderMark();
    ReadRtf();
    StopReason = TruncationReason();
    // A file cut off short of its closing braces (the commonest truncation) reads to its end
    // without fault; only the groups left open tell that the rest of it is missing.
    if (const int32_t open = GroupsOpenAtEnd(); StopReason.empty() && open > 0)
      StopReason = "the file ends inside " + std::to_string(open) + (open == 1 ? " open group" : " open groups");
    // Every group is closed by now; a header still open could not be ended by one.
    if (FInHeaderFooter) EndHeaderFooter(FHFIsHeader);
  } catch (...) {
    SyncStreamPosition();
    AbandonHeaderFooter();
    FinishParagraphs(first);
    FinishTables(first);
    AfterRead(first);
    Engine->EndProgress();
    if (attachedHere) Stream = nullptr;
    Status = 5;
    throw;
  }

  FinishParagraphs(first);
  FinishTables(first);
  GiveTitlePageItsOwnHeaderFooter();
  AfterRead(first);
  Engine->EndProgress();
  SyncStreamPosition();
  if (attachedHere) Stream = nullptr;
  // Hostile page numbers stop here, before layout sees them.
  if (takesPageSize) Header->PageBlock = ClampedPageGeometry(PageCopy);
  return Status;
}

void RegisterRtfReader() {
  ReaderClasses().Register("TWPRTFReader", [] { return std::make_unique<TWPRtfReader>(); });
}

}  // namespace kelvra
