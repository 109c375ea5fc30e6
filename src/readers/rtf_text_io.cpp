/*
 * Loads documents into the engine through reader classes created by registered name, and turns
 * every write request into a class-not-found exception or a no-op. A load runs LoadFromFile, then
 * LoadFromFileStream, then LoadFromStream, which chooses and creates a reader, and then
 * ReadFromReader. ReadFromReader either takes an empty document whole or reads a separate chain
 * and links it in at the cursor. ReadRTFIntoParagraphs reads into a detached chain only; the
 * constructor's ReadChainHook uses it for header and footer text. The cursor fields, Loading,
 * WholeDocumentLoad, LoadStatus and LoadStopReason are shared across these steps.
 */
#include "readers/rtf_text_io.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "model/attr_kinds.h"
#include "model/engine_texts.h"
#include "model/id_lists.h"
#include "model/text_header.h"
#include "platform/exceptions.h"
#include "platform/file_names.h"
#include "platform/streams.h"
#include "platform/text.h"
#include "readers/layout_bounds.h"
#include "readers/reader_choice.h"
#include "readers/reader_classes.h"
#include "readers/text_reader.h"

namespace kelvra {

namespace {

// Creates a reader by class name: unknown names raise the class-not-found exception, a
// registered class that yields nothing raises the I/O class error.
std::unique_ptr<TWPCustomTextReader> CreateReader(const std::string& name) {
  std::unique_ptr<TWPCustomTextReader> reader = ReaderClasses().Create(name);
  if (!reader) throw EWPIOClassError(GetVCLString(meIOClassError) + name);
  return reader;
}

// Hands the engine's settings to a reader.
void HandOverSettings(TWPRTFTextIo& engine, TWPCustomTextReader& reader) {
  reader.BasePath = engine.HTMLFilePath;
  reader.HTMLStoreComment = engine.HTMLStoreComment;
  // The reader's load font and size start from the engine's current attribute.
  reader.LoadFontNr = engine.CurrentAttr.Font;
  reader.LoadFontSize = engine.CurrentAttr.Size;
  reader.IgnoreBorders = engine.IgnoreBordersFlag != 0;
  reader.Engine = &engine;
}

// The template copy of an engine paragraph: nothing the paragraph owns comes along.
TParagraph TemplateOf(const TParagraph& par) {
  TParagraph t = par;
  // Nulling the owned pointers leaves a template that carries properties but points at none of the
  // cursor paragraph's lines, attachments or cell info.
  t.FirstLine = nullptr;
  t.Attachments = nullptr;
  t.CellInfo = nullptr;
  t.PageWork = 0;
  return t;
}

}  // namespace

TWPRTFTextIo::TWPRTFTextIo() {
  // A null source builds identity maps.
  BuildTransferMaps(nullptr);
  TextLoadFormat = "AUTO";
  TextSaveFormat = "AUTO";
  CursorPar = FirstPar;
  CursorLine = FirstPar ? FirstPar->FirstLine : nullptr;
  CursorPos = 0;
  CellMargin = 25;
  // Header and footer items keep their text as RTF of a chain of their own.
  ReadChainHook = [this](TStream& stream, PTParagraph& first) {
    // first starts null, so on failure it never holds a chain the caller would have to free.
    first = nullptr;
    try {
      ReadRTFIntoParagraphs(*this, stream, first, nullptr);
    } catch (...) {
      // A partly read chain is freed and first reset before rethrowing.
      FreeParagraphChain(first);
      first = nullptr;
      throw;
    }
  };
  WriteChainHook = [](TStream&, PTParagraph) {
    // No writer class is registered in this system: creating one by name fails as any unknown class.
    throw EClassNotFound("TWPRTFWriter");
  };
}

void TWPRTFTextIo::Clear() {
  LinkedFiles.Clear();
  LoadStopReason.clear();
  SelectedFontIndex = -1;
  // The cursor and selection pointers are dropped before the base Clear and retaken from FirstPar
  // afterwards.
  CursorPar = nullptr;
  CursorLine = nullptr;
  SelStartPar = SelEndPar = nullptr;
  SelStartLine = SelEndLine = nullptr;
  // Progress reporting is off during the base Clear; restore turns it back on and re-places the
  // cursor whether or not that Clear throws.
  const uint8_t savedProgressOff = ProgressOff;
  ProgressOff = 1;
  auto restore = [&] {
    CursorPar = FirstPar;
    CursorLine = FirstPar ? FirstPar->FirstLine : nullptr;
    CursorPos = 0;
    ProgressOff = savedProgressOff;
  };
  try {
    TWPRTFText::Clear();
  } catch (...) {
    restore();
    throw;
  }
  restore();
  CurrentAttr = TAttr{};
  if (FirstPar) {
    FirstPar->SpaceBefore = 0;
    FirstPar->SpaceAfter = 0;
  }
  // The host is told of the change.
  ChangePending = 1;
}

// ---- virtual operations of this level: the store's share ----

void TWPRTFTextIo::ReformatFromTop() {}

// This is the reader of the streamed "Data" property. It starts from a cleared document and raises
// if "TWPRTFReader" is not registered.
void TWPRTFTextIo::ReadData(TStream& stream) {
  Clear();
  std::unique_ptr<TWPCustomTextReader> reader = CreateReader("TWPRTFReader");
  const uint8_t savedLoading = Loading;
  try {
    Loading = 1;
    ReadFromReader(&stream, reader.get());
    Loading = savedLoading;
  } catch (...) {
    Loading = savedLoading;
    // On failure the reader is freed first, then the document is cleared again, so no partial load
    // remains.
    reader.reset();
    Clear();
    throw;
  }
}

void TWPRTFTextIo::WriteData(TStream&) {
  // No writer class is registered in this system: creating one by name fails as any unknown class.
  throw EClassNotFound("TWPRTFWriter");
}

// At this level these operations return zero or do nothing.
int32_t TWPRTFTextIo::GetNumberingWidth(PTParagraph, PTLine) { return 0; }
void TWPRTFTextIo::SelectFontMetrics(const TAttr*) {}
void TWPRTFTextIo::EditorSelectObject(TTextObj*) {}
void TWPRTFTextIo::EditorUpdateAfterChange() {}
int TWPRTFTextIo::WriteToWriter(TStream&, TWPCustomTextWriter*) { return 0; }
int TWPRTFTextIo::WriteSelectionToWriter(TStream&, TWPCustomTextWriter*) { return 0; }
void TWPRTFTextIo::SaveRangeToStream(TStream&, const std::string&) {}
void TWPRTFTextIo::CopyRangeToEngine(TWPRTFText&) {}
void TWPRTFTextIo::SaveToFile(const std::string&) {}

// offset is the sum of Len over the lines before CursorLine, plus CursorPos. For example, lines of
// 40 and 35 characters with the cursor at 5 in the third line give 80. With no cursor paragraph
// both results are 0.
void TWPRTFTextIo::GetCursorNumbers(int32_t& parIndex, int32_t& offset) {
  parIndex = CursorPar ? CursorPar->Index : 0;
  offset = 0;
  if (!CursorPar) return;
  for (PTLine line = CursorPar->FirstLine; line && line != CursorLine; line = line->Next) offset += line->Len;
  offset += CursorPos;
}

void TWPRTFTextIo::SetCursorNumbers(int32_t, int32_t) {}

int32_t TWPRTFTextIo::CalcTotalTextHeight(int) {
  // The cached last page is dropped, and the height is reported as 0.
  ForgetLastPage();
  return 0;
}

void TWPRTFTextIo::DefineProperties(TFiler& filer) {
  TWPRTFText::DefineProperties(filer);
  // The last argument passes whether the document holds text.
  filer.DefineBinaryProperty(
      "Data", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); }, !IsEmpty());
}

// ---- the load chain ----

void TWPRTFTextIo::LoadFromFile(const std::string& fileName) {
  // The file opens before anything else runs, so an open failure raises with the engine unchanged.
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromFileStream(stream, fileName);
}

void TWPRTFTextIo::LoadFromFileStream(TStream& stream, const std::string& fileName) {
  // A base path the caller has already set is kept. Only a path taken from the file here is
  // cleared afterwards.
  const bool pathSetHere = HTMLFilePath.empty();
  if (pathSetHere) HTMLFilePath = ExtractFilePath(fileName);
  // The extension is kept with its dot, for example "notes.rtf" gives ".RTF". It stays set only
  // while the load runs.
  LoadExtension = UpperCase(ExtractFileExt(fileName));
  DocumentFolder = ExtractFilePath(fileName);
  auto restore = [&] {
    LoadExtension.clear();
    if (pathSetHere) HTMLFilePath.clear();
    ScrollToCursor();
  };
  try {
    LoadFromStream(stream);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TWPRTFTextIo::SaveTextAsRTF(TMemoryStream&) {
  // Reader units are started even though the raise follows.
  StartReaderUnits();
  // Creating the RTF writer by name fails as any unregistered class; the stream is not emptied
  // for a text that cannot be written.
  throw EClassNotFound(DefaultReaderWriter()->RTFWriterName);
}

void TWPRTFTextIo::RestoreTextFromRTF(TStream* stream) {
  const std::string savedFormat = TextLoadFormat;
  // The reader choice sees the load format "RTF". The former format comes back on both the success
  // and the failure path.
  TextLoadFormat = "RTF";
  try {
    Clear();
    if (stream) {
      // Reading starts at the stream's beginning, whatever position it was left at. A null stream
      // leaves just the cleared document.
      stream->SetPosition(0);
      LoadFromStream(*stream);
    }
  } catch (...) {
    TextLoadFormat = savedFormat;
    throw;
  }
  TextLoadFormat = savedFormat;
}

void TWPRTFTextIo::LoadFromStream(TStream& stream, std::string&) {
  // Status 5 is preset, so any exit before the reader's status is copied reports failure.
  LoadStatus = 5;
  LoadStopReason.clear();
  LinkedFiles.Clear();
  try {
    StartReaderUnits();
    // Exceptions from choosing or creating the reader are not caught here, except out-of-memory
    // and EOSError.
    const std::string name = ChooseReaderName(stream, LoadExtension, TextLoadFormat, *DefaultReaderWriter());
    std::unique_ptr<TWPCustomTextReader> reader = CreateReader(name);
    try {
      ReadFromReader(&stream, reader.get());
      BoundLayoutValues(*this);
      LoadStatus = reader->Status;
      LoadStopReason = reader->StopReason;
    } catch (const EOSError&) {
      throw;
    } catch (const std::bad_alloc&) {
      throw;
    } catch (...) {
      // A fault of the document ends the load quietly; ReadFromReader has cleared the document.
      LoadStatus = 5;
    }
  } catch (const std::bad_alloc&) {
    // The system's failures are not the document's: the load fails instead of leaving an empty
    // document that would pass for the file's content.
    LoadStatus = 5;
    // Out-of-memory is converted to EOSError, so callers catch one system failure type.
    throw EOSError(ENOMEM);
  } catch (const EOSError&) {
    LoadStatus = 5;
    throw;
  }
}

void TWPRTFTextIo::ReadFromReader(TStream* stream, TWPCustomTextReader* reader) {
  if (reader) HandOverSettings(*this, *reader);
  // Status 6 stays set when this method returns early or throws. LoadFromStream replaces it with
  // the reader's status after a good read.
  LoadStatus = 6;
  ClearProgress();
  BeginProgress(100);
  SetProgressShare(50);
  const TAttr savedAttr = CurrentAttr;
  if (!stream || !reader) return;
  reader->Header = Header.get();
  reader->CurrentAttr = CurrentAttr;

  // An empty document outside an undo group is taken whole. Otherwise the text is inserted at the
  // cursor.
  const bool wholeDocument = IsEmpty() && !UndoGroup;
  const uint8_t savedLoading = Loading;
  try {
    if (wholeDocument) {
      if (!FullColors)
        for (int i = 1; i <= 15; ++i) Header->ColorTable[i].Used = false;
      WholeDocumentLoad = 1;
      Loading = 1;
      Footnotes->Clear();
      if (!CursorPar) CursorPar = FirstPar;
      // In this branch the reader fills CursorPar itself, starting from a property copy of it.
      reader->ParTemplate = TemplateOf(*CursorPar);
      reader->CurrentPar = CursorPar;
      reader->ParIndex = 0;
      reader->Inserting = Pasting != 0;
      reader->CurrentAttr = CurrentAttr;
      {
        const TTabSetHold held(*this, [reader] { return reader->HeldTabSets(); });
        reader->ReadFromStream(*stream, CursorPar);
      }
      bool accept = true;
      if (AfterReadHook) AfterReadHook(HostComponent, accept, CursorPar);
      // A vetoed read clears the document.
      if (!accept) Clear();
      Header->UpdateDeviceValues();
      CursorPos = 0;
      if (SaveForUNDO) SaveForUNDO(HostComponent);
      // The cursor goes to the end of the last paragraph read.
      CursorPar = LastParagraph(FirstPar);
      CursorLine = LastLine(CursorPar);
      CursorPos = CursorLine ? CursorLine->Len : 0;
      // Loading is restored before Header->Changed, so that notice is not held back.
      Loading = savedLoading;
      Header->Changed();
    } else {
      // A selection is deleted first, so the read text replaces it.
      DeleteSelection();
      if (!CursorPar) CursorPar = FirstPar;
      if (!CursorLine) CursorLine = CursorPar ? CursorPar->FirstLine : nullptr;
      // The text is read into a chain of its own, then linked in at the cursor.
      reader->CurrentPar = nullptr;
      reader->ParIndex = CursorPar ? CursorPar->Index : 0;
      if (CursorPar) {
        reader->ParTemplate = TemplateOf(*CursorPar);
        // Inserted paragraphs take the cursor paragraph's properties but none of its flags.
        reader->ParTemplate.Flags = 0;
      }
      reader->Inserting = true;
      PTParagraph first = nullptr;
      try {
        // The chain is read apart from the body: its tabs are the reader's to keep.
        const TTabSetHold held(*this, [reader, &first] { return reader->HeldTabSets() | GetChainTabSet(first); });
        reader->ReadFromStream(*stream, first);
      } catch (...) {
        FreeParagraphChain(first);
        throw;
      }
      if (first) {
        // Text is refused at a protected cursor position, and the refused chain is freed paragraph
        // by paragraph.
        bool accept = !IsProtected(CursorPar, CursorLine, CursorPos);
        if (accept && AfterReadHook) AfterReadHook(HostComponent, accept, first);
        if (accept && CursorPar) {
          for (PTParagraph p = first; p; p = p->Next) {
            // Each Take flag copies that group of the cursor paragraph's properties onto every
            // inserted paragraph.
            if (InsertTakeBorders) {
              p->BrdLines = CursorPar->BrdLines;
              p->BrdWidth = CursorPar->BrdWidth;
              std::memcpy(p->BorderColors, CursorPar->BorderColors, sizeof(p->BorderColors));
              p->BrdSpace = CursorPar->BrdSpace;
            }
            if (InsertTakeColors) {
              p->Color = CursorPar->Color;
              p->Shading = CursorPar->Shading;
            }
            if (InsertTakeIndents) {
              p->IndentFirst = CursorPar->IndentFirst;
              p->IndentLeft = CursorPar->IndentLeft;
              p->IndentRight = CursorPar->IndentRight;
            }
          }
          const PTParagraph former = CursorPar;
          // Undo snapshots are kept only inside an undo group and outside table cells. The kind 2
          // snapshot is taken before the insert. After heights are recalculated, a kind 9 snapshot
          // is taken for each paragraph from the former cursor paragraph up to the new one.
          const bool snapshots = UndoGroup && !(CursorPar->Flags & pfTableCell);
          if (snapshots) SaveUndo(CursorPar, 2, UndoGroupKind);
          InsertParagraphs(CursorPar, CursorLine, first, CursorPos);
          if (snapshots) {
            CalcTotalTextHeight(0);
            for (PTParagraph p = former; p && p != CursorPar; p = p->Next) SaveUndo(p, 9, UndoGroupKind);
          }
        } else {
          while (first) FreeParagraph(first);
        }
      }
    }
    if (KeepsAttrs()) CurrentAttr = savedAttr;
    StepProgress(50);
    PrepareObjects();
    UpdateNumbering();
    // A whole document is reformatted entirely, while an insert uses Reformat(1).
    if (wholeDocument) ReformatAll(); else Reformat(1);
    ForgetLastPage();
    CalcTotalTextHeight(0);
    EndProgress();
  } catch (...) {
    Loading = savedLoading;
    WholeDocumentLoad = 0;
    // A failed whole-document load leaves an empty document. A failed insert leaves the body as it
    // is.
    if (wholeDocument) Clear();
    LoadStatus = 6;
    throw;
  }
  if (wholeDocument) {
    // Formatting may have replaced the line records: take the cursor line afresh, at the end of
    // the last paragraph.
    CursorLine = LastLine(CursorPar);
    CursorPos = CursorLine ? CursorLine->Len : 0;
    WholeDocumentLoad = 0;
  }
}

int ReadRTFIntoParagraphs(TWPRTFTextIo& engine, TStream& stream, PTParagraph& first, TWPCustomTextReader* reader) {
  std::unique_ptr<TWPCustomTextReader> own;
  if (!reader) {
    StartReaderUnits();
    own = ReaderClasses().Create("TWPRTFReader");
    // Return value 6 means no reader could be created, 0 means the read finished. Reader
    // exceptions propagate.
    if (!own) return 6;
    reader = own.get();
  }
  HandOverSettings(engine, *reader);
  engine.LoadStatus = 6;
  reader->Header = engine.Header.get();
  reader->CurrentAttr = engine.CurrentAttr;
  // Only the owned pointers of the template are cleared. The rest of the template stays as the
  // reader holds it.
  reader->ParTemplate.FirstLine = nullptr;
  reader->ParTemplate.Attachments = nullptr;
  reader->ParTemplate.CellInfo = nullptr;
  reader->ParTemplate.PageWork = 0;
  reader->CurrentPar = nullptr;
  reader->ParIndex = 0;
  reader->Inserting = true;
  {
    const TTabSetHold held(engine, [reader, &first] { return reader->HeldTabSets() | GetChainTabSet(first); });
    reader->ReadFromStream(stream, first);
  }
  // Objects are prepared for the engine as a whole, not only for the new chain.
  engine.PrepareObjects();
  return 0;
}

}  // namespace kelvra
