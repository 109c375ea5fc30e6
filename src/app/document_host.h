#pragma once
// The conversion run's view of the document host and of the document export: load and clear
// the host, and print its document into one PDF file.
#include "app/conversion_loop.h"
#include "layout/rich_text_host.h"
#include "pdfexport/pdf_export.h"

namespace kelvra::app {

class TRichTextConversionHost final : public ConversionHost {
 public:
  explicit TRichTextConversionHost(TWPRichText& rich) : rich_(rich) {}
  void Clear() override { rich_.Clear(); }
  void LoadFromFile(const std::string& fileName) override { rich_.LoadFromFile(fileName); }
  // What the reader tolerated in the document, then the pictures left out.
  std::string Warning() const override {
    const std::string reader = rich_.GetEngine()->LoadStopReason;
    const std::string pictures = rich_.GetEngine()->LinkedFiles.LeftOutWarning();
    return reader.empty() || pictures.empty() ? reader + pictures : reader + "; " + pictures;
  }

 private:
  TWPRichText& rich_;
};

class TDocumentPrint final : public ConversionExport {
 public:
  explicit TDocumentPrint(TWPPDFExport& exportPDF) : exportPDF_(exportPDF) {}
  void Print(const std::string& pdfFileName) override {
    exportPDF_.Filename = pdfFileName;
    exportPDF_.Print();
  }

 private:
  TWPPDFExport& exportPDF_;
};

}  // namespace kelvra::app
