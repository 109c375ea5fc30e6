/*
 * Drives the external PDF engine library through its C entry points. It binds the library once,
 * creates a fresh engine instance in each BeginDoc, sends the properties, then takes pages,
 * template pages, drawing actions and the page metafile, and EndDoc finishes, copies or saves,
 * releases and finalises the document. Every call into the library goes through a Send* wrapper.
 * The wrapper clears EngineReason first and afterwards rethrows any exception that PDFEngineEvent
 * caught while the library was on the stack. ActionHandle is set only while a page is open or a
 * document event runs. Actions sent on it at other times are dropped, because SendAction returns 0
 * for a null handle.
 */
#include "pdfexport/custom_pdf_export.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "pdfexport/engine_library.h"
#include "platform/display_list.h"
#include "platform/exceptions.h"
#include "platform/handle_table.h"
#include "platform/printers.h"
#include "platform/shell_open.h"
#include "platform/win_math.h"

namespace kelvra {

namespace {

// Used whenever a resolution is not positive, and written back into DefaultXDpi/DefaultYDpi after
// each EndDoc.
constexpr int32_t kDefaultDpi = 72;
// The interface level the export announces after the string properties.
constexpr int32_t kInterfaceLevel = 200;

// The string list's comma text: items holding blanks, control characters, commas or quotes are
// quoted, with quotes doubled.
std::string CommaText(const std::vector<std::string>& items) {
  // Example: {"Arial", "Times New Roman", ""} gives Arial,"Times New Roman","", and a"b gives
  // "a""b".
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    const std::string& item = items[i];
    const bool quote = item.empty() || std::any_of(item.begin(), item.end(), [](char c) {
                         return static_cast<unsigned char>(c) <= ' ' || c == ',' || c == '"';
                       });
    if (!quote) {
      out += item;
      continue;
    }
    out += '"';
    for (char c : item) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

// Runs a step unless an earlier one failed, and keeps the first failure.
template <class F>
void Attempt(std::exception_ptr& failure, F&& step) {
  // Once a step has failed, every later Attempt is skipped.
  if (failure) return;
  try {
    step();
  } catch (...) {
    failure = std::current_exception();
  }
}

// Runs a step that must happen whatever failed before it, and keeps the first failure.
template <class F>
void Always(std::exception_ptr& failure, F&& step) {
  try {
    step();
  } catch (...) {
    // Runs even after a failure, but a later exception never replaces the first one.
    if (!failure) failure = std::current_exception();
  }
}

}  // namespace

std::string FormatPDFDate(TDateTime date) {
  // The time of day is floored away, and month and day are zero-padded: month 3 is written "03".
  const std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(date)};
  char text[32];
  std::snprintf(text, sizeof text, "D:%d%.2u%.2u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return text;
}

void PDFEngineEvent(void* component, int32_t kind, int32_t value, const char* text) {
  // component is the `this` that BeginDoc passed to Initialize; a null component is ignored.
  auto* self = static_cast<TWPCustomPDFExport*>(component);
  if (!self) return;
  // The library called us; an exception must not unwind through it. It is kept and raised
  // once the library call returns.
  try {
    switch (kind) {
      case wpcbMessage:
        // A failing step names the reason the library gave last.
        self->EngineReason = text ? std::string(text) : std::string();
        if (self->OnError) self->OnError(self, value, self->EngineReason);
        break;
      case wpcbInputPageCount:
        // Stored for the owner to read; the library reports it during its own call.
        self->InputPageCount = value;
        break;
      default:  // reading input PDF files: no reading event exists in this system
        break;
    }
  } catch (...) {
    // Only the first exception is kept; Send* rethrows it after the library call returns.
    if (!self->PendingEventFailure) self->PendingEventFailure = std::current_exception();
  }
}

TWPCustomPDFExport::TWPCustomPDFExport() {
  // Both dates are today; FormatPDFDate sends only their day.
  Info.Producer = "ZEDozed";
  Info.CreationDate = Info.ModificationDate = Today();
}

TWPCustomPDFExport::~TWPCustomPDFExport() {
  // The instance is finalised while the library is still bound; the library is detached last.
  UpdateReferenceDC(false);
  if (LibraryReady && EngineHandle) PDFEngine().Finalize(EngineHandle);
  EngineHandle = ActionHandle = nullptr;
  FreeMetafileCanvas();
  ReleaseEngineLibrary();
}

// ---------------------------------------------------------------------------------------------
// Binding

void TWPCustomPDFExport::LoadEngineLibrary(const std::string& name) {
  // The module is loaded only if it is not loaded yet. This component binds to it once, and a
  // second call returns here. If the entry points cannot be resolved, the binding is undone before
  // the throw.
  if (!PDFEngineModule()) LoadPDFEngineModule(name);
  if (AttachedModule) return;
  AttachPDFEngine();
  AttachedModule = PDFEngineModule();
  if (!ResolvePDFEngineEntryPoints()) {
    ReleaseEngineLibrary();
    throw Exception(PDFEngineNotCompatibleMessage(name));
  }
  LibraryReady = true;
  BegunDocuments = 0;
}

void TWPCustomPDFExport::ReleaseEngineLibrary() {
  // Does nothing when this component never bound the library.
  if (!AttachedModule) return;
  DetachPDFEngine();
  AttachedModule = nullptr;
  LibraryReady = false;
}

void TWPCustomPDFExport::RaisePendingEventFailure() {
  if (!PendingEventFailure) return;
  // PendingEventFailure is cleared before the rethrow, so the same failure is raised only once.
  std::exception_ptr failure = std::exchange(PendingEventFailure, nullptr);
  std::rethrow_exception(failure);
}

int32_t TWPCustomPDFExport::SendAction(TWPPDFHandle handle, int32_t code, int32_t value, void* pointer) {
  // Without a handle or a bound library the call is skipped and 0 is returned.
  if (!handle || !LibraryReady) return 0;
  EngineReason.clear();  // a failure names only what the library said during its call
  const int32_t result = PDFEngine().Action(handle, code, value, pointer);
  RaisePendingEventFailure();
  return result;
}

void TWPCustomPDFExport::SendInitializePage(const TWPPDFPageRecord& record) {
  if (!EngineHandle || !LibraryReady) return;
  EngineReason.clear();
  PDFEngine().InitializePage(EngineHandle, 0, &record);
  RaisePendingEventFailure();
}

uint8_t TWPCustomPDFExport::SendPaintItem(TPaintItem& item, const TRect& rect, const char* chars,
                                          int32_t count, const int32_t* advances) {
  if (!EngineHandle || !LibraryReady) return 0;
  // The library gets a copy: whatever it does to the rectangle stays out of the painter's.
  TWPPDFRect copy{rect.Left, rect.Top, rect.Right, rect.Bottom};
  EngineReason.clear();
  const uint8_t result = PDFEngine().WPTEXEC(EngineHandle, &item, &copy, chars, count, advances);
  RaisePendingEventFailure();
  return result;
}

void TWPCustomPDFExport::SendIntProperty(int32_t id, int32_t value) {
  if (!EngineHandle || !LibraryReady) return;
  EngineReason.clear();
  PDFEngine().SetIProp(EngineHandle, id, value);
  RaisePendingEventFailure();
}

void TWPCustomPDFExport::SendStrProperty(int32_t id, const std::string& text) {
  if (!EngineHandle || !LibraryReady) return;
  EngineReason.clear();
  PDFEngine().SetSProp(EngineHandle, id, text.c_str());
  RaisePendingEventFailure();
}

void TWPCustomPDFExport::SetActionText(char (&field)[WPPDFActionTextSize], std::string_view text) {
  // At most 255 bytes are copied and the field always ends in NUL: a 300-byte target keeps its
  // first 255 bytes.
  const size_t n = std::min(text.size(), WPPDFActionTextSize - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// ---------------------------------------------------------------------------------------------
// Properties that reach an existing instance at once

void TWPCustomPDFExport::SetJPEGQuality(TWPJPEGQuality value) {
  JPEGQuality_ = value;
  // Only the low 7 bits are sent, so the value lies in 0..127.
  SendIntProperty(wpipJPEGQuality, static_cast<int32_t>(value) & 0x7F);
}

void TWPCustomPDFExport::SetModes(TWPDevModes value) {
  Modes_ = value;
  SendIntProperty(wpipModes, value);
}

void TWPCustomPDFExport::SetOptions(TWPDFOptions value) {
  Options_ = value;
  SendIntProperty(wpipOptions, value);
}

void TWPCustomPDFExport::SendProperties() {
  SendIntProperty(wpipEncodeStreamMethod, EncodeStreamMethod);
  SendIntProperty(wpipCompressStreamMethod, CompressStreamMethod);
  SendIntProperty(wpipPageMode, PageMode);
  SendIntProperty(wpipZoomMode, ZoomMode);
  SendIntProperty(wpipFontMode, FontMode);
  SendIntProperty(wpipConvertJPEGData, ConvertJPEGData ? 1 : 0);
  SendIntProperty(wpipEncryption, Encryption);
  SendIntProperty(wpipSecurity, Security);
  SendIntProperty(wpipJPEGQuality, JPEGQuality_);
  SendIntProperty(wpipCreateThumbnails, CreateThumbnails ? 1 : 0);
  SendIntProperty(wpipModes, Modes_);
  SendIntProperty(wpipOptions, Options_);
  SendIntProperty(wpipPDFReadMode, PDFReadMode);
  // Any reading mode other than standard forces input file mode 2.
  SendIntProperty(wpipInputfileMode, PDFReadMode != wpdfStandard ? 2 : static_cast<int32_t>(InputfileMode));
  // Only the wpOnEmbedFonts bit of ExtraMessages is passed on.
  SendIntProperty(wpipExtraMessages, ExtraMessages & wpOnEmbedFonts);

  SendStrProperty(wpspAuthor, Info.Author);
  SendStrProperty(wpspCreationDate, FormatPDFDate(Info.CreationDate));
  SendStrProperty(wpspModificationDate, FormatPDFDate(Info.ModificationDate));
  SendStrProperty(wpspProducer, Info.Producer);
  SendStrProperty(wpspTitle, Info.Title);
  SendStrProperty(wpspSubject, Info.Subject);
  SendStrProperty(wpspKeywords, Info.Keywords);
  SendStrProperty(wpspExcludedFonts, CommaText(ExcludedFonts));
  SendStrProperty(wpspUserPassword, UserPassword);
  SendStrProperty(wpspOwnerPassword, OwnerPassword);
  SendStrProperty(wpspInputFile, InputFile);

  SendIntProperty(wpipInterfaceLevel, kInterfaceLevel);
}

// ---------------------------------------------------------------------------------------------
// Document

std::string TWPCustomPDFExport::FailureText(std::string_view what, const std::string& file) const {
  // Example: "Error in EndDoc!", file "out.pdf" and reason "disk full" give "Error in EndDoc!
  // out.pdf: disk full"; without a file the result is "Error in EndDoc! disk full".
  std::string text(what);
  if (!file.empty()) text += " " + file;
  if (!EngineReason.empty()) text += (file.empty() ? " " : ": ") + EngineReason;
  return text;
}

void TWPCustomPDFExport::BeginDoc() {
  ExportFailed = false;
  InputPageCount = 0;
  PageXDpi = DefaultXDpi;
  PageYDpi = DefaultYDpi;
  if (Filename.empty() && !InMemoryMode && PDFReadMode == wpdfStandard)
    throw Exception("No filename or InMemoryMode was specified!");
  if (Begun) return;

  LoadEngineLibrary(PDFEngineLibraryName);
  // A new instance for every document; one left over from a failed document goes first.
  if (LibraryReady && EngineHandle) PDFEngine().Finalize(EngineHandle);
  EngineHandle = nullptr;
  if (LibraryReady) {
    EngineReason.clear();
    // `this` becomes the callback's component, so PDFEngineEvent can reach this export.
    EngineHandle = PDFEngine().Initialize(InitAttrSize, InitParSize, InitLineSize, 1, &PDFEngineEvent, this);
    RaisePendingEventFailure();
    if (!EngineHandle) throw Exception("Initialization of PDF Engine failed");
  }

  if (PageCountOverride != 0) PageCount = PageCountOverride;
  PagesStarted = 0;
  if (OnUpdateGauge) OnUpdateGauge(this, 0);

  // With an OutputStream or in memory mode, BeginDoc gets a nil name and EndDoc copies the bytes
  // out of the library.
  const bool toFile = !OutputStream && !InMemoryMode;
  const std::string outputName = Filename;  // an event may change Filename; the name is taken now
  DocumentFile = toFile ? outputName : std::string();
  EngineReason.clear();
  if (BeforeBeginDoc) BeforeBeginDoc(this);

  // The fresh instance needs its properties before the begin action.
  SendProperties();
  if (SendAction(EngineHandle, wpacBeginDoc, 0, toFile ? const_cast<char*>(outputName.c_str()) : nullptr) !=
      0) {
    ExportFailed = true;
    throw Exception(FailureText("Error in BeginDoc!", DocumentFile));
  }

  AbortRequested = false;
  TWPPDFPageRecord initial{};
  // PreparePageRecord as defined here only clears PageRecordPrepared. The initial record is
  // therefore sent only if AfterBeginDoc sets that flag again.
  PreparePageRecord(-1, initial, DefaultXDpi, DefaultYDpi);
  initial.HeaderFooterColor = HeaderFooterColor;
  initial.CreateThumbnail = CreateThumbnails ? 1 : 0;

  // Begun is set before AfterBeginDoc runs, so the actions the event makes pass their Begun
  // checks.
  Begun = true;
  ++BegunDocuments;
  try {
    UpdateReferenceDC(true);
    CallWithActionHandle(AfterBeginDoc);
    if (PageRecordPrepared) SendInitializePage(initial);
  } catch (...) {
    // Left begun, the component would ignore every later BeginDoc and add the next document's
    // pages to this one. The instance stays; the next BeginDoc finalises it.
    Begun = false;
    --BegunDocuments;
    ExportFailed = true;
    throw;
  }
}

void TWPCustomPDFExport::CallWithActionHandle(const TWPPDFNotifyEvent& event) {
  if (!event) return;
  // The event may draw into the document: page-level actions go to the engine during the call.
  ActionHandle = EngineHandle;
  try {
    event(this);
  } catch (...) {
    // ActionHandle is cleared on both paths, so no page-level action outlives the event.
    ActionHandle = nullptr;
    throw;
  }
  ActionHandle = nullptr;
}

void TWPCustomPDFExport::EndDoc() {
  // A document that was never begun, or that has no instance, ends as a no-op.
  if (!Begun || !EngineHandle) return;
  std::exception_ptr failure;
  Attempt(failure, [&] { CallWithActionHandle(BeforeEndDoc); });
  // A document the library could not finish or write is a failed export, not a success.
  Attempt(failure, [&] {
    const int32_t ended = SendAction(EngineHandle, wpacEndDoc, 0, nullptr);
    UpdateReferenceDC(false);
    if (ended != 0) throw Exception(FailureText("Error in EndDoc!", DocumentFile));
  });
  Attempt(failure, [&] {
    if (!OutputStream) return;
    // The size is asked for first, then the copy is made. The count written is clamped to [0,
    // size], so a negative result writes nothing.
    const int32_t size = SendAction(EngineHandle, wpacCopyToMemory, 0, nullptr);
    if (size <= 0) return;
    std::vector<char> bytes(static_cast<size_t>(size));
    const int32_t copied = SendAction(EngineHandle, wpacCopyToMemory, size, bytes.data());
    OutputStream->WriteBuffer(bytes.data(), std::clamp(copied, 0, size));
  });
  Attempt(failure, [&] {
    // The file is saved only in standard mode and only when a name is set.
    if (!Filename.empty() && PDFReadMode == wpdfStandard &&
        SendAction(EngineHandle, wpacSave, 0, const_cast<char*>(Filename.c_str())) != 0)
      throw Exception(FailureText("The PDF file could not be written:", Filename));
  });
  // Whatever failed above, the document is released and the component is idle again: a
  // component left begun would add the next document's pages to this one.
  Always(failure, [&] { SendAction(EngineHandle, wpacRelease, 0, nullptr); });
  // These resets run whatever failed, because every step above is wrapped.
  Begun = false;
  --BegunDocuments;
  FreeMetafileCanvas();
  if (LibraryReady) PDFEngine().Finalize(EngineHandle);
  // Nulling the handle keeps the destructor and the next BeginDoc from finalising it again.
  EngineHandle = ActionHandle = nullptr;
  Always(failure, [&] { RaisePendingEventFailure(); });
  DefaultXDpi = DefaultYDpi = kDefaultDpi;
  // The first failure is rethrown here, so AfterEndDoc and the auto launch run only on success.
  if (failure) std::rethrow_exception(failure);
  if (AfterEndDoc) AfterEndDoc(this);
  // The written file opened in the desktop's viewer; a viewer that cannot be started changes
  // nothing about the export.
  if (AutoLaunch && !Filename.empty() && PDFReadMode == wpdfStandard) ShellOpenFile(Filename);
}

void TWPCustomPDFExport::Abort() { AbortRequested = true; }

// ---------------------------------------------------------------------------------------------
// Pages

void TWPCustomPDFExport::PreparePageRecord(int32_t, TWPPDFPageRecord&, int32_t, int32_t) {
  PageRecordPrepared = false;
}

void TWPCustomPDFExport::StartPage(int32_t Width, int32_t Height, int32_t XDpi, int32_t YDpi, int32_t Extra) {
  ExportPageWidth = Width;
  ExportPageHeight = Height;
  PageXDpi = XDpi;
  PageYDpi = YDpi;
  // The flag is cleared so that DoStartPage sends the page record. Its value is restored
  // afterwards, on both paths.
  const bool prepared = std::exchange(PageRecordPrepared, false);
  try {
    DoStartPage(true, {}, Width, Height, XDpi, YDpi, Extra);
  } catch (...) {
    PageRecordPrepared = prepared;
    throw;
  }
  PageRecordPrepared = prepared;
}

void TWPCustomPDFExport::DoStartPage(bool IsNewPage, std::string_view Name, int32_t Width, int32_t Height,
                                     int32_t XDpi, int32_t YDpi, int32_t Extra) {
  if (!Begun) throw Exception("StartPage is only allowed within StartDoc and EndDoc!");
  // The background is fetched only for real pages. It is placed after the page has started and the
  // old canvas is gone.
  const std::string background = IsNewPage ? GetPageBackground() : std::string();
  InPage = true;
  // Page-level actions reach the engine until ClosePage clears this handle.
  ActionHandle = EngineHandle;
  // A resolution that is not positive would make every page size meaningless.
  if (XDpi <= 0) XDpi = kDefaultDpi;
  if (YDpi <= 0) YDpi = kDefaultDpi;
  PageXDpi = XDpi;
  PageYDpi = YDpi;
  if (!PageRecordPrepared) {
    // A preset record is sent as it stands; otherwise the record is rebuilt from the arguments.
    if (!PageRecordPreset) {
      PageRecord = {};
      PageRecord.Width = Width;
      PageRecord.Height = Height;
      PageRecord.XRes = XDpi;
      PageRecord.YRes = YDpi;
      PageRecord.Extra = Extra;
      PageRecord.HeaderFooterColor = HeaderFooterColor;
      PageRecord.CreateThumbnail = CreateThumbnails ? 1 : 0;
    }
    SendInitializePage(PageRecord);
  }
  if (IsNewPage) {
    ++PagesStarted;
    SendAction(EngineHandle, wpacStartPage, 0, nullptr);
  } else {
    TWPPDFActionRecord record{};
    record.Width = Width;
    record.Height = Height;
    SetActionText(record.Text1, Name);
    SendAction(EngineHandle, wpacStartTemplate, 0, record);
  }
  // A canvas left over from before is discarded, so this page's drawing starts on an empty
  // surface.
  FreeMetafileCanvas();
  if (!background.empty()) PlaceTemplate(background);
}

void TWPCustomPDFExport::EndPage() { ClosePage(wpacEndPage); }

void TWPCustomPDFExport::ClosePage(int32_t code) {
  // The page is closed in the library even when handing over its metafile failed.
  std::exception_ptr failure;
  // The recorded surface is drawn into the page before the close action. A failure in that step is
  // rethrown only after the page has been closed.
  Always(failure, [&] { FlushMetafileCanvas(); });
  ActionHandle = nullptr;
  InPage = false;
  const int32_t closed = SendAction(EngineHandle, code, 0, nullptr);
  if (failure) std::rethrow_exception(failure);
  // Only EndPage checks the library's result; the result of the template end action is not
  // checked.
  if (code == wpacEndPage && closed != 0) throw Exception(FailureText("Error in EndPage!", DocumentFile));
}

// ---------------------------------------------------------------------------------------------
// Page metafile

TCanvas& TWPCustomPDFExport::GetMetafileCanvas() {
  // The canvas is created on first use and kept until it is flushed or freed.
  if (MetafileCanvas) return *MetafileCanvas;
  // The surface records in the reference device's units (the screen's without one); the mapping
  // below lets callers draw in page pixels.
  TDeviceSpec spec;
  spec.Technology = DT_METAFILE;
  if (ReferenceDC) {
    spec.XPixelsPerInch = ReferenceDC->GetDeviceCaps(LOGPIXELSX);
    spec.YPixelsPerInch = ReferenceDC->GetDeviceCaps(LOGPIXELSY);
  }
  auto device = std::make_unique<TDisplayListDevice>(spec);
  const int32_t xDpi = PageXDpi > 0 ? PageXDpi : kDefaultDpi;
  const int32_t yDpi = PageYDpi > 0 ? PageYDpi : kDefaultDpi;
  // The frame is in 0.01 mm: 595 px at 72 dpi gives 595 / 72 * 2540 = 20990.3, rounded to 20990.
  device->SetFrameSize(static_cast<int32_t>(Round(static_cast<double>(ExportPageWidth) / xDpi * 2540)),
                       static_cast<int32_t>(Round(static_cast<double>(ExportPageHeight) / yDpi * 2540)));
  auto canvas = std::make_unique<TCanvas>(device.get());
  canvas->Font.PixelsPerInch = yDpi;
  canvas->Brush.Style = TBrushStyle::bsClear;
  // The window extent is the page dpi and the viewport extent is the device dpi, so at 72 and 96
  // one page pixel becomes 96 / 72 ≈ 1.33 device units.
  device->SetMapMode(MM_ANISOTROPIC);
  device->SetWindowExtEx(xDpi, yDpi, nullptr);
  device->SetViewportExtEx(device->GetDeviceCaps(LOGPIXELSX), device->GetDeviceCaps(LOGPIXELSY), nullptr);
  device->SetWindowOrgEx(0, 0, nullptr);
  device->SetViewportOrgEx(0, 0, nullptr);
  MetafileDevice = std::move(device);
  MetafileCanvas = std::move(canvas);
  return *MetafileCanvas;
}

const TDisplayList* TWPCustomPDFExport::PageMetafile() const {
  return MetafileDevice ? &MetafileDevice->List() : nullptr;
}

void TWPCustomPDFExport::FlushMetafileCanvas() {
  if (!MetafileCanvas) return;
  // The resolution is read before FreeMetafileCanvas destroys the device.
  const int32_t xRes = MetafileDevice->GetDeviceCaps(LOGPIXELSX);
  const int32_t yRes = MetafileDevice->GetDeviceCaps(LOGPIXELSY);
  std::shared_ptr<const TDisplayList> metafile = MetafileDevice->TakeList();
  FreeMetafileCanvas();
  // A surface nobody drew on is not sent: it would only add an empty drawing to the page.
  if (!metafile->HasDrawing()) return;
  // The library reads the list through its handle during the action; the handle is gone after.
  const int32_t handle = THandleTable::Add(THandleKind::DisplayList, metafile);
  try {
    // Position and size are sent as zeros; only the handle and the resolution are filled in.
    DrawMetafile(0, 0, 0, 0, handle, xRes, yRes);
  } catch (...) {
    THandleTable::Remove(handle);
    throw;
  }
  THandleTable::Remove(handle);
}

void TWPCustomPDFExport::FreeMetafileCanvas() {
  MetafileCanvas.reset();
  MetafileDevice.reset();
}

// ---------------------------------------------------------------------------------------------
// Drawing actions

void TWPCustomPDFExport::AddLinkArea(std::string_view Target, const TRect& Rect) {
  if (!Begun) return;
  TWPPDFActionRecord record{};
  record.X = Rect.Left;
  record.Y = Rect.Top;
  // Rectangle (10, 20, 110, 40) gives X 10, Y 20, width 100 and height 20.
  record.Width = Rect.Right - Rect.Left;
  record.Height = Rect.Bottom - Rect.Top;
  SetActionText(record.Text2, Target);
  SendAction(ActionHandle, wpacLinkArea, 0, record);
}

int32_t TWPCustomPDFExport::AddOutline(std::string_view Title, int32_t X, int32_t Y, int32_t Level,
                                       int32_t Parent) {
  if (!Begun) return 0;
  TWPPDFActionRecord record{};
  record.X = X;
  record.Y = Y;
  SetActionText(record.Text1, Title);
  // A non-zero Parent (an id returned by an earlier AddOutline) makes a child entry and Level is
  // ignored; otherwise the entry is top-level at Level.
  if (Parent != 0) {
    record.OutlineKind = wpokChild;
    record.OutlineLevel = Parent;
  } else {
    record.OutlineKind = wpokTop;
    record.OutlineLevel = Level;
  }
  // Returns the library's entry id, or 0 when no document is begun or ActionHandle is null.
  return SendAction(ActionHandle, wpacOutline, 0, record);
}

void TWPCustomPDFExport::DrawMetafile(int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t Handle,
                                      int32_t XRes, int32_t YRes) {
  if (!Begun) return;
  TWPPDFActionRecord record{};
  record.X = X;
  record.Y = Y;
  record.Width = Width;
  record.Height = Height;
  record.XRes = XRes;
  record.YRes = YRes;
  // This goes on EngineHandle, not ActionHandle, so it does not depend on a page or an event being
  // open.
  SendAction(EngineHandle, wpacDrawMetafile, Handle, record);
}

void TWPCustomPDFExport::SendPageEventAction() { SendAction(ActionHandle, wpacPageEvent, 0, nullptr); }

void TWPCustomPDFExport::StartTemplatePage(std::string_view Name, int32_t Width, int32_t Height, int32_t XDpi,
                                           int32_t YDpi) {
  DoStartPage(false, Name, Width, Height, XDpi, YDpi, 0);
}

void TWPCustomPDFExport::EndTemplatePage() { ClosePage(wpacEndTemplate); }

void TWPCustomPDFExport::PlaceTemplate(std::string_view Name) {
  // Fills the whole current page from its origin.
  PlaceTemplateAt(Name, 0, 0, ExportPageWidth, ExportPageHeight);
}

void TWPCustomPDFExport::PlaceTemplateAt(std::string_view Name, int32_t X, int32_t Y, int32_t Width,
                                         int32_t Height) {
  if (!Begun) return;
  TWPPDFActionRecord record{};
  record.X = X;
  record.Y = Y;
  record.Width = Width;
  record.Height = Height;
  SetActionText(record.Text1, Name);
  SendAction(EngineHandle, wpacPlaceTemplate, 0, record);
}

void TWPCustomPDFExport::UpdateReferenceDC(bool Create) {
  // The old device is always dropped. A new one is made only for a begin, with printer reference
  // chosen and a printer available.
  ReferenceDC.reset();
  if (!Create || CanvasReference != wprefPrinter || Printer().Empty()) return;
  std::string device, driver, port;
  Printer().GetPrinter(device, driver, port);
  // A printer whose device cannot be made leaves the screen as the reference.
  try {
    // If the printer's device cannot be made, the screen remains the reference.
    ReferenceDC = Printer().CreateDC(driver, device);
  } catch (const std::exception&) {
    ReferenceDC.reset();
  }
}

}  // namespace kelvra
