#pragma once
// The printer engine: paints one laid-out page of a document engine into a rectangle of a
// canvas (header, body lines, page objects, footer) at a chosen zoom. It is the single page
// painting entry; the PDF export calls it once per page in export mode, with the engine's draw
// callback installed. It also keeps the print settings and the page-range services that a print
// job would use.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "layout/rtf_text_paint.h"
#include "platform/canvas.h"
#include "platform/persistent.h"

namespace kelvra {

enum TWPPageRange : uint8_t { wprAllPages, wprPageList };
enum TWPPageSides : uint8_t { wpsAll, wpsEven, wpsOdd };
enum TWPPrintHeaderFooter : uint8_t { wprNever, wprOnAllPages, wprNotOnFirstPage, wprOnlyOnFirstPage };
// TWPPrintHeaderFooterOnLastPage: a set of these bits.
enum TWPPrintHeaderFooterOnLastPageOpt : uint8_t { wprHeader = 0x1, wprFooter = 0x2 };
using TWPPrintHeaderFooterOnLastPage = uint8_t;

// TPageModeBits of PaintPageToCanvas.
enum TPageModeBit : uint32_t {
  pmWholeSheet = 0x01,   // the rectangle is the whole sheet: text placed at the margins inside it
  pmFrame = 0x02,        // dotted frame around the text area
  pmFitWidth = 0x04,
  pmFitHeight = 0x08,
  pmAltPaintFlags = 0x10,
  pmTextAsBars = 0x20,   // text lower than 4 screen pixels drawn as bars
  pmEvents = 0x40,       // page background and PrintHeader/PrintFooter events
  pmExport = 0x80,       // the PDF export: the engine's canvas, zoom as given, origin from the margins
};
using TPageModeBits = uint32_t;

// The paint flags a page is painted with (0x1011982 with pmAltPaintFlags).
constexpr TEnginePaintFlags kPagePaintFlags = 0x1010982;
constexpr TEnginePaintFlags kPagePaintFlagsAlt = 0x1011982;

using TWPPrintEvent =
    std::function<void(void* sender, TCanvas* canvas, int x, int y, int w, int h, int pageNumber, int lineNumber)>;
using TWPPaintPageEvent = std::function<void(void* sender, TCanvas* canvas, const TRect& pageRect, int xRes,
                                             int yRes, int pageNo, PTParagraph firstPar, PTLine firstLine)>;

struct TWPPageRangePair {
  int32_t From = 0;
  int32_t To = 0;
  bool operator==(const TWPPageRangePair&) const = default;
};
constexpr int kPageRangeCount = 20;

// One paper size the host offers for printing. Only Locked entries survive the host's Loaded;
// the others would come from the current printer, and this system prints to none.
struct TWPPaperDefinition {
  std::string Name;
  int32_t Width = 0, Height = 0;  // twips
  int32_t PaperCode = -1;         // the printer driver's paper number; -1 custom
  bool Locked = false;
  bool operator==(const TWPPaperDefinition&) const = default;
};

class TWPPaperDefinitionCollection {
 public:
  TWPPaperDefinition& Add() { return items_.emplace_back(); }
  int Count() const { return static_cast<int>(items_.size()); }
  TWPPaperDefinition* Items(int index) {
    return index >= 0 && index < Count() ? &items_[static_cast<size_t>(index)] : nullptr;
  }
  void Clear() { items_.clear(); }
  void Assign(const TWPPaperDefinitionCollection& source) { items_ = source.items_; }
  // The list is streamed with the form only when the user fixed some entry.
  bool Stored() const;
  void DropUnlocked();

 private:
  std::vector<TWPPaperDefinition> items_;
};

class TWPPrinterEngine : public TPersistent {
 public:
  TWPPrinterEngine() = default;
  ~TWPPrinterEngine() override;
  std::string ClassName() const override { return "TWPPrinterEngine"; }
  void Assign(const TPersistent& source) override;

  // Paints page pageIndex (0-based) into rect of canvas; true when the page exists.
  bool PaintPageToCanvas(TCanvas* canvas, const TRect& rect, int32_t pageIndex, TPageModeBits mode, int32_t zoom);

  // Kept in the document engine; without an engine wprNever and no effect.
  TWPPrintHeaderFooter PrintHeaderFooter() const;
  void SetPrintHeaderFooter(TWPPrintHeaderFooter value);
  // Kept in the document engine's print-option byte; without an engine none.
  TWPPrintOptions PrintOptions() const { return Engine ? Engine->PrintOptions : 0; }
  void SetPrintOptions(TWPPrintOptions value) {
    if (Engine) Engine->PrintOptions = value;
  }

  // ---- services of a print job ----
  void PreparePageRanges(int32_t fromPage, int32_t toPage);
  static void ParsePageRange(const std::string& text, TWPPageRangePair* pairs, int count);
  void UpdatePhysicalOffsets(TDeviceContext& printer);
  bool PrintAborted() const { return AbortRequested; }

  int32_t NumberOfCopies = 0;
  TWPPageRange PageRange = wprAllPages;
  std::string PageList;  // numbers and from-to ranges separated by commas, e.g. 1,3,5-7
  TWPPageSides PageSides = wpsAll;
  bool PageMirror = false;
  bool RespectPhysicalMargins = false;
  int32_t PhysicalOffsetX = 0, PhysicalOffsetY = 0;  // twips; stay 0 without a print job
  std::string PrintTitle;
  PTParagraph TitleParagraph = nullptr;  // owned; released through the engine
  TWPPrintHeaderFooterOnLastPage PrintHeaderFooterOnLastPage = 0;
  bool AbortRequested = false;
  std::array<TWPPageRangePair, kPageRangeCount> PageRanges{};
  uint8_t PrintJobFlag = 0;
  TWPPrintEvent PrintHeader, PrintFooter;
  TWPPaintPageEvent OnPaintPage;
  std::function<void()> AfterPrint;  // the host's after-print step

  TWPRTFTextPaint* Engine = nullptr;  // not owned
  void* Host = nullptr;               // not owned; Sender of the events

  // Results of the last paint outside export mode.
  int32_t CurrentZoom = 0;
  int32_t PagePixelWidth = 0, PagePixelHeight = 0;
  TRect PageDeviceRect;
};

}  // namespace kelvra
