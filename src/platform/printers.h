#pragma once
// The printer list: names, the current printer, its device/driver/port names, and device
// contexts made for a printer. Linux offers the converter no printer, so the list holds one
// virtual 600-dpi printer, always present and current; the engine measures against it. Tests
// install an empty list or printers of their own (a resolution, a technology, a device that
// cannot be created).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/measuring_device.h"

namespace kelvra {

struct TPrinterInfo {
  std::string Device;  // the printer's name in the list
  std::string Driver;
  std::string Port;
  TDeviceSpec Spec;
  // Makes the printer's device context; unset gives a measuring device of Spec. A factory that
  // returns nullptr stands for a printer whose device cannot be created.
  std::function<std::unique_ptr<TDeviceContext>()> Factory;
};

class TPrinter {
 public:
  TPrinter();  // the virtual reference printer

  // The virtual printer: 600 dpi in x and y, a raster printer, a letter sheet with no margins.
  static TPrinterInfo VirtualPrinter();

  // Replaces the list; the first printer becomes current (none for an empty list).
  void SetPrinters(std::vector<TPrinterInfo> printers);
  const std::vector<TPrinterInfo>& PrinterList() const { return printers_; }
  std::vector<std::string> Printers() const;
  bool Empty() const { return printers_.empty(); }

  // -1 when the list is empty.
  int PrinterIndex() const { return index_; }
  // An index outside the list leaves the current printer unchanged.
  void SetPrinterIndex(int index);
  // Index of the printer of that name (ASCII case ignored), or -1.
  int IndexOf(const std::string& device) const;

  // Names of the current printer; empty texts when there is none.
  void GetPrinter(std::string& device, std::string& driver, std::string& port) const;

  // A device context for the named printer (the driver must match when given); nullptr when the
  // printer is not in the list or its device cannot be made.
  std::unique_ptr<TDeviceContext> CreateDC(const std::string& driver, const std::string& device) const;

 private:
  std::vector<TPrinterInfo> printers_;
  int index_ = -1;
};

// The process-wide printer object the engine measures and prints with.
TPrinter& Printer();

}  // namespace kelvra
