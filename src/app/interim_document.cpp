#include "app/interim_document.h"

#include "platform/streams.h"
#include "platform/win_math.h"

namespace kelvra::app {

namespace {
// The host's default page, 8.5 x 11 inches, in device units of its 96-dpi layout.
constexpr int32_t kDpi = 96;
constexpr int32_t kPageWidthTwips = 12240;
constexpr int32_t kPageHeightTwips = 15840;
}  // namespace

void TInterimHost::LoadFromFile(const std::string& fileName) {
  TFileStream probe(fileName, fmOpenRead | fmShareDenyWrite);
}

void TEmptyDocumentPrint::Print(const std::string& pdfFileName) {
  exportPDF_.Filename = pdfFileName;
  exportPDF_.BeginDoc();
  try {
    exportPDF_.StartPage(MulDiv(kPageWidthTwips, kDpi, 1440), MulDiv(kPageHeightTwips, kDpi, 1440), kDpi, kDpi, 0);
    exportPDF_.EndPage();
  } catch (...) {
    // Close what was begun; the first failure is the one reported.
    try {
      exportPDF_.EndDoc();
    } catch (...) {
    }
    throw;
  }
  exportPDF_.EndDoc();
}

}  // namespace kelvra::app
