#pragma once
// The document export: turns the document of a host into one PDF document. For every laid-out
// page it starts a PDF page, lets the page printer paint that page in export mode with a draw
// callback installed in the document engine, and ends the page. The callback completes each
// painted item (run background, per-character widths) and turns bookmarks, outline paragraphs
// and hyperlinks into named destinations, outline entries and link areas on the way to the
// PDF engine library.
#include <cstdint>
#include <functional>

#include "layout/rich_text_host.h"
#include "model/text_objects.h"
#include "pdfexport/custom_pdf_export.h"

namespace kelvra {

class TWPPDFExport;
class TWPObject;

// Number is the 0-based page index; FromPos and Length the character range of the page (both 0
// when no page event is assigned, since finding them costs a walk of the document).
using TWPPDFPrintPageEvent =
    std::function<void(TWPPDFExport* Sender, int32_t Number, int32_t FromPos, int32_t Length)>;
// Called for every embedded object before it is drawn; Abort set keeps it off the page.
using TWPPDFPrintObjectEvent = std::function<void(TWPCustomPDFExport* Sender, TWPRTFTextPaint* Memo,
                                                  PTTextObj PObj, TWPObject* Obj, const TRect& R, bool& Abort)>;

// The engine's draw hook while a page is exported (see TDrawCallback).
uint8_t PDFDrawCallback(TWPRTFText* sender, TPaintItem& item, TRect& rect, const char* chars, int32_t count,
                        const int32_t* widths);

class TWPPDFExport : public TWPCustomPDFExport {
 public:
  TWPPDFExport();
  ~TWPPDFExport() override;

  // The host whose document is exported; not owned.
  TWPCustomRtfEdit* Source = nullptr;
  // A single WingDings character (a bullet) is written as character 149 of "Arial".
  bool ReplaceBullets = false;
  TWPPDFPrintPageEvent OnBeforePrintPage;
  TWPPDFPrintPageEvent OnAfterPrintPage;
  TWPPDFPrintObjectEvent OnPrintObject;
  // Metafile pictures go to the library as the painter hands them instead of onto the page's
  // metafile surface.
  bool ConvertMetafileToBitmaps = false;

  void BeginDoc() override;
  void EndDoc() override;
  // Exports every page.
  void Print() { PrintPages(0, 2147483647); }
  // Exports pages FirstPage to LastPage (0-based; clipped to the document, at least page 0).
  // Begins and ends the document itself when none is begun.
  void PrintPages(int32_t FirstPage, int32_t LastPage);

  // Named destinations are placed at the painter's coordinates.
  static int32_t MapPageX(int32_t x) { return x; }
  static int32_t MapPageY(int32_t y) { return y; }

 protected:
  void PreparePageRecord(int32_t PageIndex, TWPPDFPageRecord& Record, int32_t XDpi, int32_t YDpi) override;

  // Outline entries titled by the paragraph text and nested by its first character, instead of
  // entries at the paragraph's outline level. Never switched on by this converter.
  bool OutlineLevels = false;

  // The start and the end of one page-loop run: the draw callback and the run's state are
  // installed in the source's engine, and taken out again.
  void InstallRun();
  void RemoveRun();

 private:
  friend uint8_t PDFDrawCallback(TWPRTFText* sender, TPaintItem& item, TRect& rect, const char* chars,
                                 int32_t count, const int32_t* widths);

  TWPRTFTextPaint& Engine() const;
  void RunPageLoop(int32_t FirstPage, int32_t LastPage);
  void ExportPage(int32_t Page);
  // Paints page Page of the source into rect through the installed draw callback.
  void PaintPage(int32_t Page, const TRect& rect);
  // The first character position of page Page and the characters on it.
  void PageCharRange(int32_t Page, int32_t& FromPos, int32_t& Length) const;
  void CallPageEvent(const TWPPDFPrintPageEvent& event, int32_t Page, int32_t FromPos, int32_t Length);

  uint8_t DrawItem(TWPRTFTextPaint& engine, TPaintItem& item, TRect& rect, const char* chars, int32_t count,
                   const int32_t* widths);
  void LineStartItem(TWPRTFTextPaint& engine, TPaintItem& item, const TRect& rect);
  void AddOutlineFor(TWPRTFTextPaint& engine, TPaintItem& item, const TRect& rect);
  // True when the item was drawn onto the page's metafile surface (or dropped by OnPrintObject).
  bool ObjectItem(TWPRTFTextPaint& engine, TPaintItem& item, const TRect& rect);

  // State of one page-loop run.
  struct TRunState {
    int32_t OutlineIds[3] = {0, 0, 0};  // last entries of levels 1, 2 and 3
    bool Bullets = false;
    bool Outlines = false;
    bool OutlineLevels = false;
    int32_t XDpi = 72, YDpi = 72;
  } run_;
};

}  // namespace kelvra
