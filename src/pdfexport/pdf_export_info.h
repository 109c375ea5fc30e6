#pragma once
// The document information of one export: the texts go into the PDF's information dictionary,
// the dates are sent as "D:YYYYMMDD".
#include <chrono>
#include <string>

namespace kelvra {

// A local calendar date and time (the export only ever uses its date part).
using TDateTime = std::chrono::local_seconds;

// Today's date at midnight, local time.
TDateTime Today();

class TWPPDFExportInfo {
 public:
  TWPPDFExportInfo();

  // Copies all seven values.
  void Assign(const TWPPDFExportInfo& source) { *this = source; }

  std::string Author;
  TDateTime CreationDate;
  TDateTime ModificationDate;
  std::string Producer;
  std::string Title;
  std::string Subject;
  std::string Keywords;
};

}  // namespace kelvra
