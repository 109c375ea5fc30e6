#include "readers/reader_classes.h"

#include <mutex>

#include "model/object_registry.h"
#include "readers/html/html_reader.h"
#include "readers/picture_objects.h"
#include "readers/rtf/rtf_reader.h"

namespace kelvra {

namespace {

std::unique_ptr<TDefaultReaderWriter> defaultNames;

// Start-up of the defaults unit: the six names as first recorded.
void StartDefaultNames() {
  defaultNames = std::make_unique<TDefaultReaderWriter>();
  defaultNames->TextWriterName = "TWPTextWriter";
  defaultNames->RTFWriterName = "TWPRTFWriter";
  defaultNames->HTMLWriterName = "TWPHTMLWriter";
  defaultNames->TextReaderName = "TWPTextReader";
  defaultNames->RTFReaderName = "TWPRTFReader";
  defaultNames->HTMLReaderName = "TWPHTMLReader";
}

// Start-up of the plain-text reader unit.
void StartTextReaderUnit() {
  ReaderClasses().Register("TWPTextReader", [] { return std::make_unique<TWPTextReader>(); });
}

// Start-up of the markup unit, which runs after the defaults: its reader and writer become the
// HTML defaults, so the older HTML reader is never created.
void StartMarkupUnit() {
  RegisterXMLTextReader();
  defaultNames->HTMLWriterName = "TWPXMLTextWriter";
  defaultNames->HTMLReaderName = "TWPXMLTextReader";
}

}  // namespace

TWPReaderRegistry& ReaderClasses() {
  static TWPReaderRegistry registry;
  return registry;
}

TDefaultReaderWriter* DefaultReaderWriter() { return defaultNames.get(); }

void StartReaderUnits() {
  static std::once_flag once;
  std::call_once(once, [] {
    StartObjectUnit();
    StartPictureObjectUnits();
    StartDefaultNames();
    StartTextReaderUnit();
    RegisterRtfReader();
    StartMarkupUnit();
  });
}

}  // namespace kelvra
