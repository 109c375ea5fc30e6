/*
 * Keeps one process-wide reference printer. The canvas is made once. A selected printer's device
 * context is attached to the canvas and marked as held, and releasing detaches the canvas before
 * the context is freed. Selecting a printer first releases any held device, and a failure while
 * reading the printer sets the no-printer flag instead of reaching the caller.
 */
#include "model/reference_printer.h"

#include "platform/printers.h"
#include "platform/text.h"

namespace kelvra {

TReferencePrinter& ReferencePrinter() {
  // A function-local static, made on the first call and shared by every caller.
  static TReferencePrinter state;
  return state;
}

void CreateReferenceCanvas() {
  TReferencePrinter& r = ReferencePrinter();
  if (!r.Canvas) r.Canvas = std::make_unique<TCanvas>();
}

void FreeReferenceCanvas() {
  // The device is released while the canvas still exists, because releasing makes the canvas drop
  // its handle.
  ReleaseReferencePrinter();
  ReferencePrinter().Canvas.reset();
}

void ReleaseReferencePrinter() {
  TReferencePrinter& r = ReferencePrinter();
  if (!r.Canvas || !r.Held) return;
  try {
    // The canvas lets go of the handle before the context is freed, so it never points at a freed
    // device.
    r.Canvas->SetHandle(nullptr);
    r.DC.reset();
  } catch (...) {
    // Releasing a device must never fail the caller.
  }
  r.Held = false;
  r.PrinterName.clear();
  r.DC.reset();
}

void SelectReferencePrinter(const std::string& printerName) {
  TReferencePrinter& r = ReferencePrinter();
  TPrinter& printer = Printer();
  r.NoPrinter = printer.Empty();
  if (r.NoPrinter || !r.Canvas) return;
  if (r.Held) ReleaseReferencePrinter();
  try {
    if (!printerName.empty()) {
      // Any held device was already released above, so "none" leaves no printer held.
      if (SameText(printerName, "none")) return;
      // A name that is not in the list leaves the current printer in place.
      const int index = printer.IndexOf(printerName);
      if (index >= 0) printer.SetPrinterIndex(index);
    }
    std::string device, driver, port;
    printer.GetPrinter(device, driver, port);
    if (device.empty()) {
      r.NoPrinter = true;
      return;
    }
    std::unique_ptr<TDeviceContext> dc = printer.CreateDC(driver, device);
    if (!dc) return;
    r.XPixelsPerInch = dc->GetDeviceCaps(LOGPIXELSX);
    r.YPixelsPerInch = dc->GetDeviceCaps(LOGPIXELSY);
    // A character-stream printer has no fonts to measure with.
    if (dc->GetDeviceCaps(TECHNOLOGY) == DT_CHARSTREAM) return;
    r.DC = std::move(dc);
    r.PrinterName = device;
    r.Canvas->SetHandle(r.DC.get());
    r.Held = true;
  } catch (...) {
    r.NoPrinter = true;
  }
}

void SelectDefaultReferencePrinter() { SelectReferencePrinter(std::string()); }

}  // namespace kelvra
