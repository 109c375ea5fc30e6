#pragma once
// The host and the print step the converter uses until the document host and the document export
// are part of the build. The host only checks that each file can be opened for reading (a file
// held open for writing by another program fails as the real load would) and keeps no text; the
// print step has the export component write the empty host: one empty page of the host's default
// page size. Both go once the real host and export are wired into the main window.
#include "app/conversion_loop.h"
#include "pdfexport/custom_pdf_export.h"

namespace kelvra::app {

class TInterimHost final : public ConversionHost {
 public:
  void Clear() override {}
  void LoadFromFile(const std::string& fileName) override;
};

class TEmptyDocumentPrint final : public ConversionExport {
 public:
  explicit TEmptyDocumentPrint(TWPCustomPDFExport& exportPDF) : exportPDF_(exportPDF) {}
  void Print(const std::string& pdfFileName) override;

 private:
  TWPCustomPDFExport& exportPDF_;
};

}  // namespace kelvra::app
