#include "pdfexport/pdf_export_info.h"

#include <ctime>

namespace kelvra {

TDateTime Today() {
  // std::chrono's time zones are not available with this standard library; localtime_r gives
  // the local calendar date.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::chrono::year_month_day ymd{std::chrono::year{local.tm_year + 1900},
                                        std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                        std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
  return TDateTime{std::chrono::local_days{ymd}};
}

TWPPDFExportInfo::TWPPDFExportInfo() : CreationDate(Today()), ModificationDate(CreationDate) {}

}  // namespace kelvra
