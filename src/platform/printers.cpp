/*
 * Keeps a list of printer descriptions with a current index, and makes device contexts for them.
 * The constructor installs the one virtual printer. SetPrinters replaces the list and resets the
 * index to the first entry, or -1 for an empty list, which PrinterIndex and GetPrinter then
 * report. CreateDC finds a printer by name, checks an optional driver name, and uses the entry's
 * factory or else a measuring device built from its Spec.
 */
#include "platform/printers.h"

#include "platform/text.h"

namespace kelvra {

TPrinter::TPrinter() { SetPrinters({VirtualPrinter()}); }

TPrinterInfo TPrinter::VirtualPrinter() {
  TPrinterInfo info;
  info.Device = "Kelvra Virtual Printer";
  info.Driver = "kelvra";
  info.Port = "nul:";
  info.Spec.XPixelsPerInch = 600;
  info.Spec.YPixelsPerInch = 600;
  info.Spec.Technology = DT_RASPRINTER;
  info.Spec.Width = 5100;  // 8.5 x 11 inches
  info.Spec.Height = 6600;
  return info;
}

void TPrinter::SetPrinters(std::vector<TPrinterInfo> printers) {
  printers_ = std::move(printers);
  index_ = printers_.empty() ? -1 : 0;
}

std::vector<std::string> TPrinter::Printers() const {
  std::vector<std::string> names;
  names.reserve(printers_.size());
  for (const auto& p : printers_) names.push_back(p.Device);
  return names;
}

void TPrinter::SetPrinterIndex(int index) {
  if (index >= 0 && index < static_cast<int>(printers_.size())) index_ = index;
}

int TPrinter::IndexOf(const std::string& device) const {
  for (size_t i = 0; i < printers_.size(); ++i)
    if (SameText(printers_[i].Device, device)) return static_cast<int>(i);
  return -1;
}

void TPrinter::GetPrinter(std::string& device, std::string& driver, std::string& port) const {
  if (index_ < 0) {
    device.clear();
    driver.clear();
    port.clear();
    return;
  }
  // index_ is only set by SetPrinters and SetPrinterIndex, which keep it inside the list or at -1,
  // so this lookup needs no further bound check.
  const TPrinterInfo& p = printers_[index_];
  device = p.Device;
  driver = p.Driver;
  port = p.Port;
}

std::unique_ptr<TDeviceContext> TPrinter::CreateDC(const std::string& driver, const std::string& device) const {
  const int i = IndexOf(device);
  if (i < 0) return nullptr;
  const TPrinterInfo& p = printers_[i];
  // An empty driver name matches any driver.
  if (!driver.empty() && !SameText(driver, p.Driver)) return nullptr;
  if (p.Factory) return p.Factory();
  return std::make_unique<TMeasuringDevice>(p.Spec);
}

TPrinter& Printer() {
  // A function-local static, created on the first call and shared by every later caller.
  static TPrinter printer;
  return printer;
}

}  // namespace kelvra
