#pragma once
// The export component: one conversation with the PDF engine library. It holds the export
// options, opens the output document (BeginDoc), opens and closes pages (StartPage, EndPage),
// forwards drawing actions (link areas, outline entries, metafiles, templates) and closes the
// document (EndDoc), which makes the library write the PDF file. The document export derives
// from it and adds the page loop and the draw callback.
//
// Password and option texts go to the library and nowhere else: nothing here logs or shows them.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdfengine/wppdf_abi.h"
#include "pdfexport/export_options.h"
#include "pdfexport/pdf_export_info.h"
#include "platform/canvas.h"
#include "platform/colors.h"
#include "platform/streams.h"

namespace kelvra {

class TWPCustomPDFExport;
class TDisplayListDevice;
struct TDisplayList;

using TWPPDFNotifyEvent = std::function<void(TWPCustomPDFExport* Sender)>;
using TWPDFErrorEvent = std::function<void(TWPCustomPDFExport* Sender, int32_t Num, const std::string& Text)>;
using TWPPDFUpdateGaugeEvent = std::function<void(TWPCustomPDFExport* Sender, int32_t Position)>;

// "D:YYYYMMDD" from the date's year, month and day.
std::string FormatPDFDate(TDateTime date);

// The engine callback given to WPPDF_Initialize; component is the export that made the instance.
void PDFEngineEvent(void* component, int32_t kind, int32_t value, const char* text);

class TWPCustomPDFExport {
 public:
  TWPCustomPDFExport();
  virtual ~TWPCustomPDFExport();
  TWPCustomPDFExport(const TWPCustomPDFExport&) = delete;
  TWPCustomPDFExport& operator=(const TWPCustomPDFExport&) = delete;

  // Published properties. Plain values are read when the document begins; the three with
  // setters below also reach an existing engine instance at once.
  std::string Filename;
  TWPPDFReadMode PDFReadMode = wpdfStandard;
  TWPPDFCanvasReference CanvasReference = wprefScreen;
  bool AutoLaunch = false;  // the written file is opened in the desktop's viewer
  TWPEncodeStreamMethod EncodeStreamMethod = wpEncodeNone;
  TWPCompressStreamMethod CompressStreamMethod = wpCompressNone;
  TWPPDFExportInfo Info;
  bool CreateThumbnails = false;
  bool CreateOutlines = false;
  std::vector<std::string> ExcludedFonts;
  TWPPDFPageModes PageMode = pwUseNone;
  TWPPDFZoomModes ZoomMode = pwZoomDefault;
  TWPPDFFontMode FontMode = wpUseTrueTypeFonts;
  TWPDFEncryption Encryption = 0;
  TWPDFSecurity Security = wpp40bit;
  std::string UserPassword;
  std::string OwnerPassword;
  bool InMemoryMode = false;
  TWPExtraMessages ExtraMessages = 0;
  TWPPDFInputfileMode InputfileMode = pwIgnoreInput;
  std::string InputFile;
  bool ConvertJPEGData = false;
  TColor HeaderFooterColor = clBtnShadow;

  TWPPDFNotifyEvent BeforeBeginDoc;
  TWPPDFNotifyEvent AfterBeginDoc;
  TWPPDFNotifyEvent BeforeEndDoc;
  TWPPDFNotifyEvent AfterEndDoc;
  TWPDFErrorEvent OnError;
  TWPPDFUpdateGaugeEvent OnUpdateGauge;

  TWPJPEGQuality JPEGQuality() const { return JPEGQuality_; }
  void SetJPEGQuality(TWPJPEGQuality value);
  TWPDevModes Modes() const { return Modes_; }
  void SetModes(TWPDevModes value);
  TWPDFOptions Options() const { return Options_; }
  void SetOptions(TWPDFOptions value);

  // Output into a stream instead of a file (not owned; nullptr = none).
  void SetOutputStream(TStream* stream) { OutputStream = stream; }

  // Document and page lifecycle.
  virtual void BeginDoc();
  virtual void FlushMetafileCanvas();
  virtual void EndPage();
  virtual void StartPage(int32_t Width, int32_t Height, int32_t XDpi, int32_t YDpi, int32_t Extra);
  virtual void Abort();
  virtual void EndDoc();

  // Drawing actions of the open document.
  void AddLinkArea(std::string_view Target, const TRect& Rect);
  int32_t AddOutline(std::string_view Title, int32_t X, int32_t Y, int32_t Level, int32_t Parent);
  void DrawMetafile(int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t Handle, int32_t XRes,
                    int32_t YRes);
  void DrawMetafileHandle(int32_t X, int32_t Y, int32_t Handle) { DrawMetafile(X, Y, 0, 0, Handle, 0, 0); }
  void SendPageEventAction();

  // Template pages: drawn once, placed on pages by name.
  void StartTemplatePage(std::string_view Name, int32_t Width, int32_t Height, int32_t XDpi, int32_t YDpi);
  void EndTemplatePage();
  void PlaceTemplate(std::string_view Name);
  void PlaceTemplateAt(std::string_view Name, int32_t X, int32_t Y, int32_t Width, int32_t Height);

  // The page's drawing surface, addressed in page pixels and created on first use in a page;
  // what is drawn on it reaches the library as one metafile when the page ends.
  TCanvas& GetMetafileCanvas();

  // (Re)creates the reference device: the current printer for wprefPrinter, none (the screen)
  // otherwise.
  void UpdateReferenceDC(bool Create);

  // Binding to the library (used by BeginDoc).
  void LoadEngineLibrary(const std::string& name);
  void ReleaseEngineLibrary();

  // State for callers and tests.
  bool IsBegun() const { return Begun; }
  bool IsInPage() const { return InPage; }
  bool HasExportFailed() const { return ExportFailed; }
  bool IsAbortRequested() const { return AbortRequested; }
  bool IsLibraryReady() const { return LibraryReady; }
  bool IsAttached() const { return AttachedModule != nullptr; }
  bool HasEngineInstance() const { return EngineHandle != nullptr; }
  int32_t GetInputPageCount() const { return InputPageCount; }

 protected:
  // Fills the page record of a page about to start; here it only marks it unprepared.
  virtual void PreparePageRecord(int32_t PageIndex, TWPPDFPageRecord& Record, int32_t XDpi, int32_t YDpi);
  void DoStartPage(bool IsNewPage, std::string_view Name, int32_t Width, int32_t Height, int32_t XDpi,
                   int32_t YDpi, int32_t Extra);
  // What is drawn on the page's metafile canvas so far (nullptr without a canvas).
  const TDisplayList* PageMetafile() const;
  // The template placed under every page; none in this system.
  virtual std::string GetPageBackground() { return {}; }

  // Library calls. A nil handle (no instance, no open page) sends nothing. An exception thrown by
  // an event handler inside the engine callback is raised here, after the library call returned.
  int32_t SendAction(TWPPDFHandle handle, int32_t code, int32_t value, void* pointer);
  int32_t SendAction(TWPPDFHandle handle, int32_t code, int32_t value, TWPPDFActionRecord& record) {
    return SendAction(handle, code, value, static_cast<void*>(&record));
  }
  void SendInitializePage(const TWPPDFPageRecord& record);
  uint8_t SendPaintItem(TPaintItem& item, const TRect& rect, const char* chars, int32_t count,
                        const int32_t* advances);
  // Copies text into an action record's text field: at most 255 bytes and a NUL.
  static void SetActionText(char (&field)[WPPDFActionTextSize], std::string_view text);

  // The three integers WPPDF_Initialize receives; the document export sets them.
  int32_t InitAttrSize = 0;
  int32_t InitParSize = 0;
  int32_t InitLineSize = 0;

  TWPPDFHandle ActionHandle = nullptr;  // the engine handle while a page is open, else nil
  TWPPDFHandle EngineHandle = nullptr;  // nil = no instance
  bool AbortRequested = false;
  bool Begun = false;
  bool InPage = false;
  bool ExportFailed = false;
  int32_t InputPageCount = 0;
  int32_t DefaultXDpi = 72;
  int32_t DefaultYDpi = 72;
  bool PageRecordPrepared = false;
  bool PageRecordPreset = false;
  int32_t PageCountOverride = 0;
  int32_t PagesStarted = 0;
  int32_t PageCount = 0;
  TWPPDFPageRecord PageRecord{};
  int32_t ExportPageWidth = 0;
  int32_t ExportPageHeight = 0;
  int32_t PageXDpi = 72;
  int32_t PageYDpi = 72;

 private:
  friend void PDFEngineEvent(void* component, int32_t kind, int32_t value, const char* text);

  void SendProperties();
  void SendIntProperty(int32_t id, int32_t value);
  void SendStrProperty(int32_t id, const std::string& text);
  void RaisePendingEventFailure();
  void FreeMetafileCanvas();
  void ClosePage(int32_t code);
  void CallWithActionHandle(const TWPPDFNotifyEvent& event);

  TWPJPEGQuality JPEGQuality_ = wpNoJPEG;
  TWPDevModes Modes_ = wpClipRectSupport;
  TWPDFOptions Options_ = 0;

  bool LibraryReady = false;
  int BegunDocuments = 0;
  void* AttachedModule = nullptr;
  TStream* OutputStream = nullptr;
  std::unique_ptr<TDeviceContext> ReferenceDC;  // the printer pages are measured for; nullptr = screen
  std::unique_ptr<TDisplayListDevice> MetafileDevice;
  std::unique_ptr<TCanvas> MetafileCanvas;
  std::exception_ptr PendingEventFailure;
};

}  // namespace kelvra
