// Engine copy and text transfer: one engine becomes a copy of another (page settings, insert
// points, text with its attributes and objects, cells, numbering, headers and footers), font,
// tab and colour indexes being translated between the two engines' tables; and the character
// stream through which an engine's text is read and appended character by character.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "model/header_footers.h"
#include "model/id_lists.h"
#include "model/numbering_styles.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "model/wp_object.h"
#include "platform/exceptions.h"
#include "readers/rtf_text_io.h"

namespace kelvra {

namespace {

// Copied lines stay short; formatting re-splits them anyway.
constexpr int32_t kMaxCopyLineCapacity = 500;
// Capacity of each line inserted when a copied line runs out of room.
constexpr int32_t kCopyLineGrowth = 100;
// A line never grows past what its 16-bit fields hold.
constexpr int32_t kMaxLineCapacity = 0xFFFE;

// True when any line of par holds a character; a null paragraph has none.
bool HasText(const TParagraph* par) {
  for (PTLine line = par ? par->FirstLine : nullptr; line; line = line->Next)
    if (line->Len > 0) return true;
  return false;
}

// Used to skip header and footer items whose whole chain is empty.
bool ChainHasText(PTParagraph first) {
  for (PTParagraph p = first; p; p = p->Next)
    if (HasText(p)) return true;
  return false;
}

// Closes a line being filled: the entry after the text is zero, the text terminated.
void CloseLine(PTLine line) {
  // Needs a free slot past Len; the copy loop keeps at least four.
  line->Text[line->Len] = 0;
  if (line->Attrs) line->Attrs[line->Len] = TAttr{};
}

}  // namespace

void TWPRTFTextIo::Assign(const TPersistent& source) { Assign(&source); }

// Clears this engine first, then copies only from another TWPRTFTextIo; any other type goes to the
// base class's Assign.
void TWPRTFTextIo::Assign(const TPersistent* source) {
  Clear();
  if (!source) return;
  const auto* other = dynamic_cast<const TWPRTFTextIo*>(source);
  if (!other) {
    TPersistent::Assign(*source);  // raises the platform's "cannot assign" error
    return;
  }
  if (other == this) return;
  TWPRTFTextIo& from = const_cast<TWPRTFTextIo&>(*other);
  TransferSource = &from;
  const uint8_t progressOff = ProgressOff;
  // Progress reporting stays off for the whole copy; finish puts the caller's setting back.
  ProgressOff = 1;
  // Runs on both the normal and the exception path, so TransferSource never outlives the call and
  // the engine is reformatted and renumbered either way.
  auto finish = [&] {
    TransferSource = nullptr;
    TWPRTFText::UpdateTextArea(0);
    Reformat(1);
    ProgressOff = progressOff;
    RenumberParagraphs();
  };
  try {
    // Page settings come over unless this engine's load options keep its own page size.
    if (!(Header->LoadOptions & Bit(loIgnorePageSize))) Header->Assign(*from.Header);
    InsertPoints->Assign(*from.InsertPoints);
    Header->UpdateDeviceValues();
    CopyParagraphsFrom(from.FirstPar);
    if (!(Header->LoadOptions & Bit(loIgnoreHeaderFooter))) {
      HeaderFooters->Clear();
      for (int i = 0; i < from.HeaderFooters->Count(); ++i) {
        const TWPSpecialTextProperty* item = from.HeaderFooters->Items(i);
        if (!item || !ChainHasText(item->Paragraphs)) continue;
        TWPSpecialTextProperty& copy = HeaderFooters->Add();
        copy.Kind = item->Kind;
        copy.Range = item->Range;
        copy.Name = item->Name;
        // The item's text is built as a chain of its own while the document's waits aside.
        const PTParagraph body = FirstPar;
        FirstPar = nullptr;
        // Hands the chain just built to the item and puts the body and a cursor at its start back;
        // it also runs before a rethrow, so a failing item still owns what was copied into it.
        auto restoreBody = [&] {
          PTParagraph chain = FirstPar;
          FirstPar = body;
          CursorPar = FirstPar;
          CursorLine = FirstPar ? FirstPar->FirstLine : nullptr;
          CursorPos = 0;
          return chain;
        };
        try {
          InsertParagraph(FirstPar, 10);
          CopyParagraphsFrom(item->Paragraphs);
        } catch (...) {
          copy.Paragraphs = restoreBody();
          throw;
        }
        copy.Paragraphs = restoreBody();
      }
    }
    CursorPar = FirstPar;
    CursorLine = FirstPar ? FirstPar->FirstLine : nullptr;
    CursorPos = 0;
    if (FirstPar && from.FirstPar) FirstPar->EndAttr = MapEndAttr(from.FirstPar->EndAttr);
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// Every map starts as the identity; with no source, or this engine as the source, it stays so.
void TWPRTFTextIo::BuildTransferMaps(TWPRTFTextIo* source) {
  for (int i = 0; i < 256; ++i) {
    FontMap[static_cast<size_t>(i)] = i;
    ColorMap[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  }
  for (int i = 0; i < kTabTableSize; ++i) TabMap[static_cast<size_t>(i)] = i;
  if (!source || source == this) return;
  const TTextHeader& theirs = *source->Header;
  // An unnamed source font entry maps to 0; each named one to this engine's entry for the same
  // name and character set, clamped to 0..254.
  FontMap.fill(0);
  for (int i = 0; i < kFontTableSize; ++i) {
    const std::string& name = theirs.FontTable[static_cast<size_t>(i)];
    if (name.empty()) continue;
    const int32_t index = Header->GetFontIndex(name, theirs.FontCharsets[static_cast<size_t>(i)]);
    FontMap[static_cast<size_t>(i)] = std::clamp(index, 0, 254);
  }
  // Tab entries without a positive position map to 0; a negative entry from BeginTabSet stays in
  // the map and is dropped where paragraph tab bits are translated.
  TabMap.fill(0);
  // No paragraph refers to the entries mapped so far yet: a full table must not reclaim them.
  uint64_t mapped = 0;
  // mapped holds one bit per entry handed out so far; the hold reads it while this loop runs.
  const TTabSetHold held(*this, [&mapped] { return mapped; });
  for (int i = 0; i < kTabTableSize; ++i) {
    const TTabStopEntry& tab = theirs.TabStopTable[static_cast<size_t>(i)];
    if (tab.Position <= 0) continue;
    const int32_t entry = Header->BeginTabSet(tab.Position, tab.Kind);
    TabMap[static_cast<size_t>(i)] = entry;
    if (entry >= 0) mapped |= uint64_t{1} << entry;
  }
  for (int i = 0; i < kColorTableSize; ++i) {
    const ColorTableEntry& c = theirs.ColorTable[static_cast<size_t>(i)];
    const ColorTableEntry& mine = Header->ColorTable[static_cast<size_t>(i)];
    // Only colours the source uses and whose entry differs from this engine's entry of the same
    // index are looked up; the others keep the identity.
    if (!c.Used || (c.Red == mine.Red && c.Green == mine.Green && c.Blue == mine.Blue)) continue;
    int32_t index = 0;
    // Red sits in the low byte: red 255, green 128, blue 0 gives 0x0080FF.
    const TColor color = static_cast<TColor>(c.Red | (c.Green << 8) | (c.Blue << 16));
    Header->FindColorIndex(color, FullColors != 0, index);
    // A lookup giving 0 or an index past 255 leaves the identity mapping.
    if (index > 0 && index < 256) ColorMap[static_cast<size_t>(i)] = static_cast<uint8_t>(index);
  }
}

// Fonts are always remapped; colours only when FullColors is set.
void TWPRTFTextIo::MapFontAndColors(TAttr& attr) const {
  attr.Font = static_cast<uint8_t>(FontMap[attr.Font]);
  if (FullColors) {
    attr.Color = ColorMap[attr.Color];
    attr.BGColor = ColorMap[attr.BGColor];
  }
}

TAttr TWPRTFTextIo::MapEndAttr(TAttr attr) const {
  // A paragraph end's font and colours are indexes like a character's; an unset font (255)
  // stays unset.
  const uint8_t font = attr.Font;
  MapFontAndColors(attr);
  if (font == kEndAttrFontUnset) attr.Font = kEndAttrFontUnset;
  return attr;
}

// The ids a copied character carries, made anew in this engine.
struct TWPRTFTextIo::TransferIds {
  // Lets an object's end code carry the id its start code got.
  std::unordered_map<int32_t, int32_t> objects;  // source object id -> id here
  // Consecutive cells of one source table reuse the id found for the first, so the lookup runs
  // once per table; -1 means none seen yet.
  int32_t lastSourceTable = -1;
  int32_t lastTable = 0;
};

// Requires TransferSource. A footnote or object with no id here loses its flag.
void TWPRTFTextIo::TranslateIds(TAttr& attr, uint8_t code, TransferIds& ids) {
  TWPRTFTextIo& from = *TransferSource;
  const int32_t sourceId = static_cast<int32_t>(attr.Id);
  if (attr.Flags & Bit(afsIsFootnote)) {
    int32_t id = 0;
    if (TWPListItem* item = from.Footnotes->FindItemById(sourceId)) {
      id = Footnotes->AddData(item);
      if (id) Footnotes->AddRef(id);
    }
    if (id) attr.Id = static_cast<uint32_t>(id);
    else attr.Flags &= ~Bit(afsIsFootnote);
  }
  if (attr.Flags & Bit(afsIsObject)) {
    int32_t id = 0;
    PTTextObj theirs = from.Objects->FindObjectById(sourceId);
    // An end code takes the id recorded for its start; when the start was not seen, the item
    // already registered here is looked up.
    if (theirs && code == TextCodeObjectEnd) {
      auto found = ids.objects.find(sourceId);
      if (found != ids.objects.end()) id = found->second;
      else id = Objects->FindData(from.Objects->FindItemById(sourceId));
    } else if (theirs && !theirs->Obj) {
      id = Objects->AddData(from.Objects->FindItemById(sourceId));
    } else if (theirs) {
      // An object of the same name already here is used again unless it keeps to itself (form
      // controls); otherwise this engine gets a copy of its own at the source reference's size,
      // so that nothing here refers to the source engine once the copy is done.
      PTTextObj same = theirs->Obj->ObjName.empty() ? nullptr : Objects->FindByObjName(theirs->Obj->ObjName);
      std::shared_ptr<TWPObject> object;
      if (same && same->Obj && !same->Obj->Exclusive) {
        object = same->Obj;
      } else if ((object = theirs->Obj->CreateCopy())) {
        object->Engine = this;
        object->SetWidthTW(theirs->Width);
        object->SetHeightTW(theirs->Height);
      }
      PTTextObj mine = Objects->AddObject(object);
      id = Objects->CurrentId();
      // The new entry takes the source entry's placement and size, whichever object it holds.
      mine->Kind = theirs->Kind;
      mine->Type = theirs->Type;
      mine->Width = theirs->Width;
      mine->Height = theirs->Height;
      mine->PositionMode = theirs->PositionMode;
      mine->FloatSide = theirs->FloatSide;
      mine->Wrap = theirs->Wrap;
      mine->RelX = theirs->RelX;
      mine->RelY = theirs->RelY;
      mine->Format = theirs->Format;
      mine->Name = theirs->Name;
    }
    if (id > 0) {
      // Only start and standalone codes are recorded; an end code never replaces its start's
      // entry.
      if (code != TextCodeObjectEnd) ids.objects[sourceId] = id;
      attr.Id = static_cast<uint32_t>(id);
    } else {
      attr.Flags &= ~Bit(afsIsObject);
      attr.Id = 0;
    }
  } else if ((attr.Flags & Bit(afsIsInsertpoint)) || (attr.Flags & Bit(afsAutomatic))) {
    int32_t id = 0;
    if (const TWPInsertpoint* point = from.InsertPoints->GetData(sourceId)) {
      id = InsertPoints->FindName(point->Name);
      if (!id) id = InsertPoints->Add(point->Name, point->Text2, point->Text3, point->Number);
    }
    attr.Id = static_cast<uint32_t>(id);
  }
}

// Appends the chain at first after this engine's last paragraph, one paragraph per source
// paragraph; without TransferSource, object and table ids carry over unchanged.
void TWPRTFTextIo::CopyParagraphsFrom(PTParagraph first) {
  BuildTransferMaps(TransferSource);
  if (!FirstPar) InsertParagraph(FirstPar, 10);
  PTParagraph par = LastParagraph(FirstPar);
  PTLine line = par->FirstLine;
  // A last paragraph that already holds text or more than one line is not filled further and
  // copying starts in a new one; a table cell is continued.
  if (!(par->Flags & pfTableCell) && line && (line->Len > 0 || line->Next)) {
    InsertParagraph(par, 10);
    par->Flags &= ~pfPageBreakBefore;
    line = par->FirstLine;
  }
  TransferIds ids;
  int32_t rowLeft = 0;
  for (PTParagraph src = first; src; src = src->Next) {
    int32_t length = 0;
    for (PTLine l = src->FirstLine; l; l = l->Next) length += l->Len;
    // The paragraph's length plus four, capped: 120 characters ask for 124, 2000 for 500, the rest
    // going into lines of 100 inserted as each fills.
    const int32_t wanted = std::min(length + 4, kMaxCopyLineCapacity);
    if (line->Capacity < wanted) SetLineCapacity(line, wanted);
    for (PTLine l = src->FirstLine; l; l = l->Next) {
      for (int32_t i = 0; i < l->Len; ++i) {
        // At least four slots stay free, one for CloseLine's terminator.
        if (line->Capacity - line->Len < 4) {
          CloseLine(line);
          InsertLine(line, kCopyLineGrowth);
        }
        // A source line without attributes lends every character this engine's CurrentAttr.
        TAttr attr = l->Attrs ? l->Attrs[i] : CurrentAttr;
        MapFontAndColors(attr);
        if (TransferSource) TranslateIds(attr, l->Text[i], ids);
        line->Text[line->Len] = l->Text[i];
        if (line->Attrs) line->Attrs[line->Len] = attr;
        ++line->Len;
      }
    }
    CloseLine(line);

    par->EndAttr = MapEndAttr(src->EndAttr);
    par->Align = src->Align;
    par->IndentFirst = src->IndentFirst;
    par->IndentLeft = src->IndentLeft;
    par->IndentRight = src->IndentRight;
    par->SpaceBefore = src->SpaceBefore;
    par->SpaceBetween = src->SpaceBetween;
    par->SpaceAfter = (src->Flags & pfTableCell) ? 0 : src->SpaceAfter;
    if ((src->Flags & pfTableCell) && src->CellInfo) {
      // CellLeft is the running sum of the row's widths, reset at its first cell and capped at
      // 255: widths 100, 120 and 80 give lefts 0, 100 and 220, a fourth cell 255.
      if (!(src->Flags & pfCellNotFirst)) rowLeft = 0;
      TCellInfo& cell = GetCellInfo(par);
      cell.CellWidth = src->CellInfo->CellWidth;
      cell.CellLeft = static_cast<uint8_t>(std::min(rowLeft, 255));
      rowLeft += src->CellInfo->CellWidth;
      cell.CellSpan = src->CellInfo->CellSpan;
      cell.CellSpanExtra = src->CellInfo->CellSpanExtra;
      const int32_t sourceTable = static_cast<int32_t>(src->CellInfo->TableId);
      if (sourceTable != ids.lastSourceTable) {
        ids.lastSourceTable = sourceTable;
        ids.lastTable = 0;
        if (TransferSource) {
          if (TWPListItem* table = TransferSource->Tables->FindItemById(sourceTable)) {
            ids.lastTable = Tables->FindData(table);
            if (!ids.lastTable) ids.lastTable = Tables->AddData(table);
          }
        } else {
          ids.lastTable = sourceTable;
        }
      }
      cell.TableId = static_cast<uint32_t>(ids.lastTable);
    }
    // Numbering is kept only when the source engine has a style for the paragraph, matched or
    // added here by its properties; otherwise Number is 0.
    par->Number = 0;
    if (src->Number != 0 && TransferSource) {
      if (const TWPRTFNumberingStyle* style = TransferSource->NumberStyles->GetStyleOfParagraph(*src))
        par->Number = NumberStyles->FindOrAddStyle(style->Style, style->TextB, style->TextA, style->Font,
                                                   style->Indent, style->Size, style->UsePrev, style->Group,
                                                   style->LevelInGroup);
    }
    par->NumLevel = src->NumLevel;
    // Style ids are positions in each engine's name table: the name carries over.
    par->StyleId = TransferSource && src->StyleId ? NameToId(TransferSource->IdToName(src->StyleId)) : src->StyleId;
    par->Shading = src->Shading;
    par->NumberValue = 0;
    par->ParId = 0;
    if (FullColors) {
      par->Color = ColorMap[src->Color];
      for (int k = 0; k < 4; ++k) par->BorderColors[k] = ColorMap[src->BorderColors[k]];
    } else {
      par->Color = src->Color;
      std::memcpy(par->BorderColors, src->BorderColors, sizeof(par->BorderColors));
    }
    // Each set bit i of the source's four 16-bit tab words moves to bit TabMap[i]: bit 17 (word 1,
    // bit 1) mapped to entry 5 becomes word 0, bit 5.
    uint16_t tabs[4] = {0, 0, 0, 0};
    for (int i = 0; i < kTabTableSize; ++i) {
      if (!(src->Tabs[i / 16] & (1u << (i % 16)))) continue;
      const int32_t mapped = TabMap[static_cast<size_t>(i)];
      if (mapped >= 0 && mapped < kTabTableSize) tabs[mapped / 16] |= static_cast<uint16_t>(1u << (mapped % 16));
    }
    std::memcpy(par->Tabs, tabs, sizeof(tabs));
    // Source flags with this paragraph's page-break-before added, protection removed and
    // reformatting requested.
    par->Flags = ((src->Flags | (par->Flags & pfPageBreakBefore)) & ~pfProtected) | pfNeedReformat;
    par->BrdLines = src->BrdLines;
    par->BrdWidth = src->BrdWidth;
    par->BrdSpace = src->BrdSpace;
    std::memcpy(par->BorderSpaces, src->BorderSpaces, sizeof(par->BorderSpaces));

    // A paragraph is added only when another source paragraph follows, so no empty one trails the
    // copy.
    if (src->Next) {
      InsertParagraph(par, 10);
      par->Flags &= ~pfPageBreakBefore;
      line = par->FirstLine;
    }
  }
  PrepareObjects();
}

// Returns 1 with a character in ch and attr, 0 at the end with ch 0; a paragraph boundary reads as
// 13, or 12 when the next paragraph breaks the page, and parBuffer receives each paragraph as it
// is entered.
int TWPRTFTextIo::GetNextChar(TAttr& attr, uint8_t& ch, TParagraph* parBuffer) {
  ch = 0;
  if (!CursorPar || !CursorLine) return 0;
  if (CursorPos <= 0 && CursorPar == FirstPar && CursorLine == FirstPar->FirstLine && parBuffer)
    *parBuffer = *CursorPar;
  if (CursorPos < 0) CursorPos = 0;
  // Consumed lines are skipped; a paragraph's last line is kept so its end can be seen.
  while (CursorPos >= CursorLine->Len && CursorLine->Next) {
    CursorLine = CursorLine->Next;
    CursorPos = 0;
  }
  if (CursorPos < CursorLine->Len) {
    ch = CursorLine->Text[CursorPos];
    attr = CursorLine->Attrs ? CursorLine->Attrs[CursorPos] : CurrentAttr;
    ++CursorPos;
    return 1;
  }
  // A paragraph linked to itself would never end; unlinking it makes the next call return 0.
  if (CursorPar->Next == CursorPar) {
    CursorPar->Next = nullptr;  // so that a retry ends
    throw EWPEngineError("Next paragraph error");
  }
  PTParagraph next = CursorPar->Next;
  if (!next || !next->FirstLine) return 0;
  CursorPar = next;
  CursorLine = next->FirstLine;
  CursorPos = 0;
  if (parBuffer) *parBuffer = *next;
  ch = (next->Flags & pfPageBreakBefore) ? 12 : 13;
  return 1;
}

// Appends at the document's end wherever the cursor stood: 12 or 13 starts a paragraph shaped
// after par, 0 only moves the cursor, any other byte goes into the last line with its font mapped
// through FontMap.
void TWPRTFTextIo::AppendChar(const TAttr& attr, uint8_t ch, const TParagraph* par) {
  if (!FirstPar) InsertParagraph(FirstPar, 20);
  CursorPar = LastParagraph(FirstPar);
  CursorLine = LastLine(CursorPar);
  CursorPos = CursorLine ? CursorLine->Len : 0;
  if (ch == 0 || !CursorLine) return;
  if (ch == 12 || ch == 13) {
    PTParagraph added = CursorPar;
    InsertParagraph(added, 20);
    if (par) {
      added->IndentFirst = par->IndentFirst;
      added->IndentLeft = par->IndentLeft;
      added->IndentRight = par->IndentRight;
      added->SpaceBefore = par->SpaceBefore;
      added->SpaceAfter = par->SpaceAfter;
      added->SpaceBetween = par->SpaceBetween;
      added->Number = par->Number;
      added->NumberStart = par->NumberStart;
      added->NumLevel = par->NumLevel;
      added->Color = par->Color;
      added->Shading = par->Shading;
      added->Align = par->Align;
      added->StyleId = par->StyleId;
      added->ParId = par->ParId;
      added->BrdLines = par->BrdLines;
      added->BrdWidth = par->BrdWidth;
      std::memcpy(added->BorderColors, par->BorderColors, sizeof(added->BorderColors));
      added->BrdSpace = par->BrdSpace;
      std::memcpy(added->BorderSpaces, par->BorderSpaces, sizeof(added->BorderSpaces));
      // Only the low 16 flag bits come from par; a table cell with attachments or cell data takes
      // all of them and its cell's position and width.
      added->Flags = (added->Flags & 0xFFFF0000u) | (par->Flags & 0xFFFFu);
      if ((par->Flags & pfTableCell) && (par->Attachments || par->CellInfo)) {
        added->Flags = par->Flags;
        TCellInfo& cell = GetCellInfo(added);
        if (par->CellInfo) {
          cell.CellLeft = par->CellInfo->CellLeft;
          cell.CellWidth = par->CellInfo->CellWidth;
        }
      }
      // Translated as in CopyParagraphsFrom, through the TabMap of the last BuildTransferMaps.
      uint16_t tabs[4] = {0, 0, 0, 0};
      for (int i = 0; i < kTabTableSize; ++i) {
        if (!(par->Tabs[i / 16] & (1u << (i % 16)))) continue;
        const int32_t mapped = TabMap[static_cast<size_t>(i)];
        if (mapped >= 0 && mapped < kTabTableSize) tabs[mapped / 16] |= static_cast<uint16_t>(1u << (mapped % 16));
      }
      std::memcpy(added->Tabs, tabs, sizeof(tabs));
    }
    added->Flags |= pfNeedReformat;
    if (ch == 12) added->Flags |= pfPageBreakBefore;
    else added->Flags &= ~pfPageBreakBefore;
    CursorPar = added;
    CursorLine = added->FirstLine;
    CursorPos = 0;
    return;
  }
  PTLine line = CursorLine;
  // Fewer than three free slots: the line grows by 30 while its capacity stays within 0xFFFE.
  if (line->Capacity - line->Len < 3) {
    if (line->Capacity + 30 <= kMaxLineCapacity) {
      SetLineCapacity(line, line->Capacity + 30);
    } else {
      // The line is as long as its 16-bit fields allow: the text goes on in a new line.
      InsertLine(line, 30);
      CursorLine = line;
    }
  }
  line->Text[line->Len] = ch;
  if (line->Attrs) {
    line->Attrs[line->Len] = attr;
    line->Attrs[line->Len].Font = static_cast<uint8_t>(FontMap[attr.Font]);
  }
  ++line->Len;
  // The text stays terminated after every append, in one of the slots kept free above.
  line->Text[line->Len] = 0;
  CursorPos = line->Len;
  CursorPar->Flags |= pfNeedReformat;
}

}  // namespace kelvra
