#pragma once
// The reference printer: the one device per process against which every engine measures text
// (WYSIWYG), so that lines break as they will on paper. Made lazily by the host, kept until it
// is replaced or the program ends. Failures never escape: a machine without a usable printer
// keeps the no-printer flag and measures on the screen.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/canvas.h"

namespace kelvra {

struct TReferencePrinter {
  std::unique_ptr<TCanvas> Canvas;      // made at start-up; draws on DC while one is held
  std::unique_ptr<TDeviceContext> DC;   // the reference device, or none
  std::string PrinterName;              // device name of the held DC
  int32_t XPixelsPerInch = 0;           // LOGPIXELSX of the last device read
  int32_t YPixelsPerInch = 0;           // LOGPIXELSY
  bool NoPrinter = false;               // the list is empty or the printer could not be read
  bool Held = false;                    // this unit owns DC
};

// The process's reference printer state.
TReferencePrinter& ReferencePrinter();

// Start-up makes the reference canvas (without a device); exit releases a held device first.
void CreateReferenceCanvas();
void FreeReferenceCanvas();

// Makes the named printer (empty: the current printer) the reference device. "none" releases
// the device and selects no other. A character-stream printer is refused, its resolution kept.
void SelectReferencePrinter(const std::string& printerName);
void SelectDefaultReferencePrinter();
void ReleaseReferencePrinter();

}  // namespace kelvra
