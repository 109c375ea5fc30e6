#pragma once
// Creating readers by class name, and the default reader and writer class name of each format.
// The readers library fills both in one explicit start-up function, StartReaderUnits, which the
// program (and every test program that loads documents) calls once before the first load.
#include <memory>
#include <string>

#include "platform/class_registry.h"
#include "readers/text_reader.h"

namespace kelvra {

using TWPReaderRegistry = TClassRegistry<TWPCustomTextReader>;

// The process-wide registry of reader classes (names compared without regard to case).
TWPReaderRegistry& ReaderClasses();

// The default class names per format that the load operation (and the writer side) use.
class TDefaultReaderWriter {
 public:
  std::string TextWriterName;
  std::string RTFWriterName;
  std::string HTMLWriterName;
  std::string TextReaderName;
  std::string RTFReaderName;
  std::string HTMLReaderName;
};

// The one default-names object; nullptr before StartReaderUnits.
TDefaultReaderWriter* DefaultReaderWriter();

// Start-up of the reader units, in dependency order: the default names, the plain-text reader,
// the RTF reader, then the markup reader, whose start-up makes "TWPXMLTextReader" the HTML
// reader. Runs once; later calls do nothing.
void StartReaderUnits();

}  // namespace kelvra
