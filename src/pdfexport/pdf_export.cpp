#include "pdfexport/pdf_export.h"

#include <exception>
#include <utility>

#include "model/text_header.h"
#include "platform/exceptions.h"
#include "platform/win_math.h"

namespace kelvra {

namespace {

// The record sizes of the document store, as the library expects them announced.
constexpr int32_t kAttrRecordSize = 20;
constexpr int32_t kParRecordSize = 116;
constexpr int32_t kLineRecordSize = 56;

}  // namespace

TWPPDFExport::TWPPDFExport() = default;

TWPPDFExport::~TWPPDFExport() {
  // A page loop that never reached its end must not leave the engine calling into a dead export.
  if (Source && Source->GetEngine() && Source->GetEngine()->ExportReference == this) {
    Source->GetEngine()->DrawCallback = nullptr;
    Source->GetEngine()->ExportReference = nullptr;
  }
}

TWPRTFTextPaint& TWPPDFExport::Engine() const { return *Source->GetEngine(); }

void TWPPDFExport::BeginDoc() {
  InitAttrSize = kAttrRecordSize;
  InitParSize = kParRecordSize;
  InitLineSize = kLineRecordSize;
  TWPCustomPDFExport::BeginDoc();
}

void TWPPDFExport::EndDoc() {
  std::exception_ptr failure;
  try {
    TWPCustomPDFExport::EndDoc();
  } catch (...) {
    failure = std::current_exception();
  }
  // The export cleared marks in the document; whatever shows it is redrawn either way.
  if (Source) Source->Invalidate();
  if (failure) std::rethrow_exception(failure);
}

void TWPPDFExport::PreparePageRecord(int32_t PageIndex, TWPPDFPageRecord& Record, int32_t XDpi, int32_t YDpi) {
  TWPCustomPDFExport::PreparePageRecord(PageIndex, Record, XDpi, YDpi);
  if (!Source || !Source->GetEngine()) {
    PageRecordPrepared = false;
    return;
  }
  TWPRTFTextPaint& engine = Engine();
  // Outline entries and export marks are made afresh by every run.
  for (PTParagraph par = engine.FirstPar; par; par = par->Next) {
    par->Flags &= ~pfOutlineDone;
    for (PTLine line = par->FirstLine; line; line = line->Next) line->Flags &= ~lfExportMark;
  }
  engine.HorzScrollOffset = 0;
  Source->ReformatDocument();

  Record = {};
  if (XDpi == 0) XDpi = 72;
  if (YDpi == 0) YDpi = 72;
  // The stored page is already oriented: landscape swapped its sides.
  const TTextHeader& header = Source->Header();
  Record.Width = MulDiv(header.PageBlock.Width, XDpi, 1440);
  Record.Height = MulDiv(header.PageBlock.Height, YDpi, 1440);
  Record.XRes = XDpi;
  Record.YRes = YDpi;
  ExportPageWidth = Record.Width;
  ExportPageHeight = Record.Height;
  PageRecordPrepared = true;
  PageRecord = Record;
}

void TWPPDFExport::PrintPages(int32_t FirstPage, int32_t LastPage) {
  if (!Source || !Source->GetEngine()) throw Exception("No text source was specified!");
  TWPRTFTextPaint& engine = Engine();
  if (engine.PaintFlags == pfOff) engine.CheckFormatState(0);
  PageCount = engine.GetPageCount();
  engine.ResetObjectMarks();
  DefaultXDpi = Source->Header().ResX;
  DefaultYDpi = Source->Header().ResY;

  if (!Begun) {
    try {
      BeginDoc();
    } catch (...) {
      ExportFailed = true;
      throw;
    }
    // The document is ended whatever happened to its pages, so the library writes what it has;
    // the first failure is the one the caller hears of.
    std::exception_ptr failure;
    try {
      if (!ExportFailed) PrintPages(FirstPage, LastPage);
    } catch (...) {
      failure = std::current_exception();
    }
    try {
      EndDoc();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    if (failure) {
      ExportFailed = true;
      std::rethrow_exception(failure);
    }
    return;
  }
  if (!EngineHandle) return;

  try {
    RunPageLoop(FirstPage, LastPage);
  } catch (...) {
    ExportFailed = true;
    throw;
  }
}

void TWPPDFExport::InstallRun() {
  TWPRTFTextPaint& engine = Engine();
  engine.ExportReference = this;
  run_ = TRunState{};
  run_.Bullets = ReplaceBullets;
  run_.XDpi = DefaultXDpi;
  run_.YDpi = DefaultYDpi;
  PageXDpi = DefaultXDpi;
  PageYDpi = DefaultYDpi;

  PageRecord = {};
  PreparePageRecord(-1, PageRecord, PageXDpi, PageYDpi);
  PageRecord.HeaderFooterColor = HeaderFooterColor;
  PageRecord.CreateThumbnail = CreateThumbnails ? 1 : 0;
  run_.Outlines = CreateOutlines;
  run_.OutlineLevels = OutlineLevels;
  engine.DrawCallback = &PDFDrawCallback;
}

void TWPPDFExport::RemoveRun() {
  if (Source && Source->GetEngine()) {
    Engine().DrawCallback = nullptr;
    Engine().ExportReference = nullptr;
  }
  PageRecordPrepared = false;
  // Pages started outside a run build their record from their own arguments again.
  PageRecordPreset = false;
}

void TWPPDFExport::RunPageLoop(int32_t FirstPage, int32_t LastPage) {
  struct TRunEnd {
    TWPPDFExport& self;
    ~TRunEnd() { self.RemoveRun(); }
  } runEnd{*this};
  InstallRun();

  if (FirstPage < 0) FirstPage = 0;
  const int32_t pages = Engine().GetPageCount();
  if (LastPage >= pages) LastPage = pages - 1;
  // An empty document still gives its one empty page.
  if (LastPage < 0) LastPage = 0;
  for (int32_t page = FirstPage; page <= LastPage; ++page) {
    if (AbortRequested) break;
    ExportPage(page);
  }
}

void TWPPDFExport::CallPageEvent(const TWPPDFPrintPageEvent& event, int32_t Page, int32_t FromPos,
                                 int32_t Length) {
  TWPRTFTextPaint& engine = Engine();
  // The event may draw on the page through the export; the document itself paints normally.
  engine.DrawCallback = nullptr;
  try {
    event(this, Page, FromPos, Length);
  } catch (...) {
    engine.DrawCallback = &PDFDrawCallback;
    throw;
  }
  engine.DrawCallback = &PDFDrawCallback;
  engine.HorzScrollOffset = 0;
}

void TWPPDFExport::ExportPage(int32_t Page) {
  GetPageBackground();
  PageRecordPrepared = false;
  PageRecordPreset = true;
  DoStartPage(true, {}, PageRecord.Width, PageRecord.Height, PageRecord.XRes, PageRecord.YRes, PageRecord.Extra);

  int32_t fromPos = 0, length = 0;
  if (OnBeforePrintPage || OnAfterPrintPage) PageCharRange(Page, fromPos, length);

  if (OnBeforePrintPage) {
    CallPageEvent(OnBeforePrintPage, Page, fromPos, length);
    FlushMetafileCanvas();
    SendPageEventAction();
  }

  try {
    const TTextHeader& header = Source->Header();
    const TRect rect{0, 0, MulDiv(header.DevPageWidth, PageRecord.XRes, header.ResX),
                     MulDiv(header.DevPageHeight, PageRecord.YRes, header.ResY)};
    PaintPage(Page, rect);
    if (OnUpdateGauge && PageCount > 0) OnUpdateGauge(this, MulDiv(PagesStarted, 100, PageCount));
  } catch (...) {
    // The page is closed so the document ended after this keeps it; the painting failure is
    // the one that reaches the caller.
    try {
      EndPage();
    } catch (...) {
    }
    ActionHandle = EngineHandle;
    throw;
  }

  if (OnAfterPrintPage) {
    SendPageEventAction();
    CallPageEvent(OnAfterPrintPage, Page, fromPos, length);
  }
  EndPage();
  ActionHandle = EngineHandle;
}

}  // namespace kelvra

namespace kelvra {

void TWPPDFExport::PaintPage(int32_t Page, const TRect& rect) {
  // The engine's own canvas, whole page, in export mode: every item reaches the callback.
  Source->PrintParameter().PaintPageToCanvas(nullptr, rect, Page, pmExport, 100);
}

void TWPPDFExport::PageCharRange(int32_t Page, int32_t& FromPos, int32_t& Length) const {
  const TWPRTFTextPaint& engine = Engine();
  PTParagraph par = nullptr;
  PTLine line = nullptr;
  FromPos = 0;
  Length = 0;
  engine.GetPageStart(Page, par, line, FromPos);
  if (line) Length = engine.GetPageCharCount(par, line);
}

}  // namespace kelvra
